// Small records of the settings layer: a local resource file known to the print manager, the
// program summary written into saved containers, and a condition on a bid file's root.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/records/RecordFields.h"

// A local resource file; its GUID identifies it in the print manager's register.
class TLclFileRec : public TFieldRecord<TLclFileRec> {
  LUMTREX_CLASS(TLclFileRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("FileName", &Self::FileName);
    v.Elem("FileNameExt", &Self::FileNameExt);
    v.Elem("LocalPath", &Self::LocalPath);
    v.Elem("OwnerType", &Self::OwnerType);
    v.Elem("OwnerName", &Self::OwnerName);
    v.Elem("ResPath", &Self::ResPath);
    v.Elem("ClassifyDefIDs", &Self::ClassifyDefIDs);
  }
  // The fields, and the reference to the attached data.
  void AssignFrom(const TDataPacket* source) override;
  // Empties the fields and drops the reference.
  void Clear() override;

  std::string FileName;     // without folder and extension
  std::string FileNameExt;  // with extension, no folder
  std::string LocalPath;    // the folder
  int32_t OwnerType = 0;    // 1 system, 2 user
  std::string OwnerName;
  std::string ResPath;
  std::string ClassifyDefIDs;
  // The file's content when attached (not owned, never stored).
  TDataPacket* RefData = nullptr;
};

// The program summary a saved container carries (as XML text).
class TSoftSummerRec : public TFieldRecord<TSoftSummerRec> {
  LUMTREX_CLASS(TSoftSummerRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("OemVersion", &Self::OemVersion);
    v.Elem("SysCaption", &Self::SysCaption);
  }
  std::string OemVersion;
  std::string SysCaption;
};

// A condition by name and value.
class TProfileConditionRec : public TFieldRecord<TProfileConditionRec> {
  LUMTREX_CLASS(TProfileConditionRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("ConditionName", &Self::ConditionName);
    v.Elem("ConditionValue", &Self::ConditionValue);
  }
  std::string ConditionName;
  std::string ConditionValue;
};
