// TPrjUserInfoManagertbl, the small page of a project's system document that remembers which
// document (by its unique ID text) and which table were current, so a document window shows
// the same document first when the project opens again. It has no view; its two values travel
// as page attributes inside the page's ordinary stream form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doc/model/DataPage.h"

class TObjManager;

class TPrjUserInfoManagertbl : public TDataPageBase {
  LUMTREX_CLASS(TPrjUserInfoManagertbl, TDataPageBase)
public:
  static constexpr int32_t kType = 198;
  static constexpr int32_t kFileVersion = 101;
  static constexpr const char* kTableName = "SYSUSERM";
  static constexpr const char* kFileID = "SYSUSERM";
  static constexpr const char* kDefaultExt = ".PRJUSERM";
  static constexpr const char* kFilter = "工程用户信息管理[*.PRJUSERM]|*.PRJUSERM";
  static constexpr const char* kCurDocAttrib = "G#CURDOCGUID";
  static constexpr const char* kCurTableAttrib = "G#CURTABLENAME";

  explicit TPrjUserInfoManagertbl(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "工程用户信息管理"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // Stores both values as page attributes, then the base page's stream form.
  void SaveToStream(TStream& stream) const override;
  // The base page's stream form, then both values from the attributes (empty when absent).
  void LoadFromStream(TStream& stream) override;
  // Clears both values, then the base page.
  void ClearAll() override;

  std::string CurDocGUID;    // unique ID text of the current document
  std::string CurTableName;  // TableName of the current table
};

// Registers the page class under type 198 (the start-up list calls it once).
void RegisterPrjUserInfoTable(TObjManager& registry);
