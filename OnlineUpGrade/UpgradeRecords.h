// The records of the online upgrade: the installed modules reported to the upgrade service,
// the files it offers and the download progress of each module as the upgrade window shows
// it. They follow the packet protocol of TDataPacket through their field lists (Fields, in
// stream order; RecordFields.h). In XML each field is a child element named as the field,
// holding its value as text; an empty text or a 0 number writes no element.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/records/RecordFields.h"

// One installed module as reported to the upgrade service (all fields texts).
class TUpgradeFilePara : public TFieldRecord<TUpgradeFilePara> {
  LUMTREX_CLASS(TUpgradeFilePara, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("UserName", &Self::UserName);
    v.Elem("RelativePath", &Self::RelativePath);
    v.Elem("SoftClassify", &Self::SoftClassify);
    v.Elem("SoftName", &Self::SoftName);
    v.Elem("SoftVersion", &Self::SoftVersion);
    v.Elem("FileName", &Self::FileName);
    v.Elem("UserIp", &Self::UserIp);
    v.Elem("UserKey", &Self::UserKey);
  }

  std::string UserName;      // sent empty
  std::string RelativePath;  // "" the program, "Dek" quota and bill libraries, "Jgk" prices
  std::string SoftClassify;  // module identifier
  std::string SoftName;      // module name (the program: its file version)
  std::string SoftVersion;   // installed version "a.b.c.d"
  std::string FileName;      // sent empty
  std::string UserIp;        // sent empty
  std::string UserKey;       // sent empty
};

// One file the service offers.
class TUpgradeFileRec : public TFieldRecord<TUpgradeFileRec> {
  LUMTREX_CLASS(TUpgradeFileRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("FileName", &Self::FileName);
    v.Elem("FileVersion", &Self::FileVersion);
    v.Elem("FileSize", &Self::FileSize);
    v.Elem("FileHash", &Self::FileHash);
    v.Elem("RelativePath", &Self::RelativePath);
    v.Elem("SoftClassify", &Self::SoftClassify);
  }

  std::string FileName;      // name to store it under ("ExeUpData.zip": the program)
  std::string FileVersion;   // version the module is raised to
  int64_t FileSize = 0;      // size in bytes
  std::string FileHash;      // MD5 as hexadecimal text
  std::string RelativePath;  // the file's name on the service, passed back when downloading
  std::string SoftClassify;  // module identifier
};

// Download progress of one module. Sizes are 64-bit in memory; the stream form keeps its
// 32-bit fields (sizes above 2 GiB are cut to their low 32 bits there).
// The sizes are 32-bit integers in the stream form and 64-bit in memory, so that a sum of large
// files cannot overflow.
class TDownLoadFileRec : public TFieldRecord<TDownLoadFileRec> {
  LUMTREX_CLASS(TDownLoadFileRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("FileName", &Self::FileName);
    v.Own("FileSize", Int32InStream(&Self::FileSize));
    v.Own("ReceiveSize", Int32InStream(&Self::ReceiveSize));
    v.Elem("ItemIndex", &Self::ItemIndex);
    v.Elem("FileHash", &Self::FileHash);
    v.Elem("ErrorMsg", &Self::ErrorMsg);
    v.Elem("SoftClassify", &Self::SoftClassify);
  }

  std::string FileName;      // highest offered version of the module (column "升级到")
  int64_t FileSize = 0;      // total size of the module's offered files
  int64_t ReceiveSize = 0;   // bytes counted as received
  int32_t ItemIndex = 0;     // position of the module's first offered file (carried)
  std::string FileHash;      // not filled by the upgrade
  std::string ErrorMsg;      // failure text; empty while all is well
  std::string SoftClassify;  // module identifier
};

class TUpgradeFileParaList : public TNorDataList {
  LUMTREX_CLASS(TUpgradeFileParaList, TNorDataList)
public:
  TUpgradeFileParaList();
  TUpgradeFilePara* Item(int32_t index) const { return ItemAs<TUpgradeFilePara>(index); }
};

class TUpgradeFileList : public TNorDataList {
  LUMTREX_CLASS(TUpgradeFileList, TNorDataList)
public:
  TUpgradeFileList();
  TUpgradeFileRec* Item(int32_t index) const { return ItemAs<TUpgradeFileRec>(index); }
};

class TDownLoadFileList : public TNorDataList {
  LUMTREX_CLASS(TDownLoadFileList, TNorDataList)
public:
  TDownLoadFileList();
  TDownLoadFileRec* Item(int32_t index) const { return ItemAs<TDownLoadFileRec>(index); }
};
