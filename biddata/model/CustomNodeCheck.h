// Custom node checks: configurable rules read from "CustomNodeCheckItem.XML" in the system
// folder that say which bid documents, tables and rows a check addresses. Whether a check
// applies at all depends on conditions over the attributes of the bid XML root and on an
// on/off switch in the program's INI file or registry. The bid XML is always passed in by
// the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "platform/xml/XmlDom.h"

inline constexpr std::string_view kCustomNodeCheckFile = "CustomNodeCheckItem.XML";

// The kinds of a check (CheckType).
inline constexpr int32_t kCheckDoc = 1;
inline constexpr int32_t kCheckTable = 2;
inline constexpr int32_t kCheckTable2 = 3;
inline constexpr int32_t kCheckRec = 4;
inline constexpr int32_t kCheckRec2 = 5;

// One attribute assignment.
class TCustomRecDataRec : public TFieldRecord<TCustomRecDataRec> {
  LUMTREX_CLASS(TCustomRecDataRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("AttribsName", &Self::AttribsName);
    v.Elem("AttribsValue", &Self::AttribsValue);
    v.Elem("RecDeep", &Self::RecDeep);
    v.Elem("Col", &Self::Col);
    v.Elem("SM", &Self::SM);
  }

  std::string AttribsName;
  std::string AttribsValue;
  int32_t RecDeep = 0;
  int32_t Col = 0;
  std::string SM;
};

// The table assignments of a check: the list, then AssignData.
class TTableAssignRecList : public TFieldRecord<TTableAssignRecList, TNorDataList> {
  LUMTREX_CLASS(TTableAssignRecList, TNorDataList)
public:
  TTableAssignRecList();

  template <class V>
  static void Fields(V& v) {
    v.Elem("AssignData", &Self::AssignData);
  }

  std::string AssignData;
};

// One check.
class TCustomNodeCheckRec : public TFieldRecord<TCustomNodeCheckRec> {
  LUMTREX_CLASS(TCustomNodeCheckRec, TDataPacket)
public:
  TCustomNodeCheckRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("CheckType", &Self::CheckType);
    v.Elem("MBLB", &Self::MBLB);
    v.Elem("HasOrNo", &Self::HasOrNo);
    v.Elem("RecDeep", &Self::RecDeep);
    v.Elem("TableName", &Self::TableName);
    v.Elem("TableType", &Self::TableType);
    v.Packet("TableAssignRecList", &Self::TableAssignRecList);
    v.Packet("RecAssignAttrList", &Self::RecAssignAttrList);
    v.Packet("Conditions", &Self::Conditions);
    v.Elem("Ini", &Self::Ini);
    v.Elem("Sect", &Self::Sect);
    v.Elem("KeyName", &Self::KeyName);
    v.Elem("DefaultV", &Self::DefaultV);
  }

  // Whether the check applies: the conditions hold over `bidRoot` (the document element of
  // the bid XML being checked; none counts as holding) and, with an Ini kind, the switch
  // reads "1". An Ini kind other than "INI" or "REG" turns the check off.
  bool CheckIsNeedCheck(platform::XmlNode bidRoot) const;

  int32_t CheckType = 0;
  std::string MBLB;
  int32_t HasOrNo = 0;
  int32_t RecDeep = 0;
  std::string TableName;
  std::string TableType;
  TTableAssignRecList TableAssignRecList;
  TNorDataList RecAssignAttrList;  // of TCustomRecDataRec
  TNorDataList Conditions;         // of TProfileConditionRec
  std::string Ini;
  std::string Sect;
  std::string KeyName;
  std::string DefaultV;
};

// True when `text` equals one item of the comma-separated `list`, ASCII letter case ignored;
// false for an empty list.
bool TextInCommaList(std::string_view text, std::string_view list);
// True when every condition's value list holds the root's attribute of the condition's name;
// true without a root and for no conditions.
bool CheckProfileConditions(const TNorDataList& conditions, platform::XmlNode bidRoot);

// The checks, in file order.
class TCustomNodeCheckManager : public TNorDataList {
  LUMTREX_CLASS(TCustomNodeCheckManager, TNorDataList)
public:
  TCustomNodeCheckManager();
  // The system folder's "CustomNodeCheckItem.XML".
  virtual std::string GetDefaultFile() const;
  // Fills the list from the file (missing: empty; malformed: logged and empty).
  void LoadFile(const std::string& fileName);

  // Append references (owned by the manager) to `list` in file order: document checks; table
  // checks (kinds 2 and 3) and row checks (kinds 4 and 5) whose TableName and TableType equal
  // the texts ignoring case; each only when CheckIsNeedCheck(bidRoot).
  void GetCustomDocNodeList(std::vector<TCustomNodeCheckRec*>& list, platform::XmlNode bidRoot) const;
  void GetCustomTblNodeList(std::vector<TCustomNodeCheckRec*>& list, std::string_view tblName,
                            std::string_view tblType, platform::XmlNode bidRoot) const;
  void GetCustomRecNodeList(std::vector<TCustomNodeCheckRec*>& list, std::string_view tblName,
                            std::string_view tblType, platform::XmlNode bidRoot) const;

private:
  void Collect(std::vector<TCustomNodeCheckRec*>& list, int32_t kindA, int32_t kindB, bool byTable,
               std::string_view tblName, std::string_view tblType, platform::XmlNode bidRoot) const;
};

// The shared manager (CustomNodeCheckMgr); made and loaded at start-up, an empty one on first
// use otherwise.
TCustomNodeCheckManager& CustomNodeCheckMgr();
void CreateCustomNodeCheckManager();
void FreeCustomNodeCheckManager();
