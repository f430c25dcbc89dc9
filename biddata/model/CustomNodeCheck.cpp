#include "biddata/model/CustomNodeCheck.h"

#include <memory>

#include "base/core/settings/SettingsRecords.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "biddata/model/ConfigListFile.h"
#include "platform/text/AsciiCase.h"

TTableAssignRecList::TTableAssignRecList() { SetNewRecordClass<TCustomRecDataRec>(); }

TCustomNodeCheckRec::TCustomNodeCheckRec() {
  RecAssignAttrList.SetNewRecordClass<TCustomRecDataRec>();
  Conditions.SetNewRecordClass<TProfileConditionRec>();
}

bool TextInCommaList(std::string_view text, std::string_view list) {
  std::string rest(list);
  while (!rest.empty()) {
    std::string item = FetchToken(rest, ',');
    if (platform::SameTextAscii(item, text)) return true;
  }
  return false;
}

bool CheckProfileConditions(const TNorDataList& conditions, platform::XmlNode bidRoot) {
  if (!bidRoot) return true;
  for (TDataPacket* item : conditions) {
    const auto* condition = ObjectAs<TProfileConditionRec>(item);
    if (!condition) continue;
    if (!TextInCommaList(bidRoot.AttributeValue(condition->ConditionName), condition->ConditionValue))
      return false;
  }
  return true;
}

bool TCustomNodeCheckRec::CheckIsNeedCheck(platform::XmlNode bidRoot) const {
  const bool holds = CheckProfileConditions(Conditions, bidRoot);
  if (Ini.empty()) return holds;
  std::string value;
  const std::string kind = platform::UpperCaseAscii(Ini);
  try {
    if (kind == "INI") value = SysIni().ReadString(Sect, KeyName, DefaultV);
    else if (kind == "REG") value = RegSysIni().ReadString(Sect, KeyName, DefaultV);
  } catch (const std::exception&) {
    // A value of another type than text cannot switch the check on.
    value.clear();
  }
  return holds && value == "1";
}

// -- TCustomNodeCheckManager --------------------------------------------------------------------

TCustomNodeCheckManager::TCustomNodeCheckManager() { SetNewRecordClass<TCustomNodeCheckRec>(); }

std::string TCustomNodeCheckManager::GetDefaultFile() const { return SystemConfigFile(kCustomNodeCheckFile); }

void TCustomNodeCheckManager::LoadFile(const std::string& fileName) { LoadConfigList(*this, fileName); }

void TCustomNodeCheckManager::Collect(std::vector<TCustomNodeCheckRec*>& list, int32_t kindA, int32_t kindB,
                                      bool byTable, std::string_view tblName, std::string_view tblType,
                                      platform::XmlNode bidRoot) const {
  for (TDataPacket* item : *this) {
    auto* check = ObjectAs<TCustomNodeCheckRec>(item);
    if (!check || (check->CheckType != kindA && check->CheckType != kindB)) continue;
    if (byTable && (!platform::SameTextAscii(check->TableName, tblName) ||
                    !platform::SameTextAscii(check->TableType, tblType)))
      continue;
    if (check->CheckIsNeedCheck(bidRoot)) list.push_back(check);
  }
}

void TCustomNodeCheckManager::GetCustomDocNodeList(std::vector<TCustomNodeCheckRec*>& list,
                                                   platform::XmlNode bidRoot) const {
  Collect(list, kCheckDoc, kCheckDoc, false, {}, {}, bidRoot);
}

void TCustomNodeCheckManager::GetCustomTblNodeList(std::vector<TCustomNodeCheckRec*>& list,
                                                   std::string_view tblName, std::string_view tblType,
                                                   platform::XmlNode bidRoot) const {
  Collect(list, kCheckTable, kCheckTable2, true, tblName, tblType, bidRoot);
}

void TCustomNodeCheckManager::GetCustomRecNodeList(std::vector<TCustomNodeCheckRec*>& list,
                                                   std::string_view tblName, std::string_view tblType,
                                                   platform::XmlNode bidRoot) const {
  Collect(list, kCheckRec, kCheckRec2, true, tblName, tblType, bidRoot);
}

TCustomNodeCheckManager& CustomNodeCheckMgr() { return SharedConfig<TCustomNodeCheckManager>(); }

void CreateCustomNodeCheckManager() {
  auto manager = std::make_unique<TCustomNodeCheckManager>();
  manager->LoadFile(manager->GetDefaultFile());
  SharedConfigSlot<TCustomNodeCheckManager>() = std::move(manager);
}

void FreeCustomNodeCheckManager() { SharedConfigSlot<TCustomNodeCheckManager>().reset(); }
