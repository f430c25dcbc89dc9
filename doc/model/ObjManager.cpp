#include "doc/model/ObjManager.h"

#include <algorithm>

#include "base/core/services/LogServer.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/DataPage.h"
#include "doc/model/Doc.h"
#include "platform/files/FileLookup.h"

// -- TObjManager ------------------------------------------------------------------------------

bool TObjManager::RegisterObj(int32_t tableID, TClassRef cls, int32_t status) {
  if (FNum >= kCapacity - 1) {
    // The class stays unknown; its data will read as raw pages, so say why.
    TLogUtils::Error("", "RegisterObj",
                     "class registry full: " + std::to_string(tableID) + " " +
                         (cls ? cls->Name() : std::string()) + " not registered");
    return false;
  }
  for (int i = 0; i <= FNum; ++i) {
    if (FIDArray[i] != tableID) continue;
    if (cls && cls != FClassArray[i])
      throw Exception("重复的类ID:" + std::to_string(tableID));
    FStatus[i] = status;
    return false;
  }
  ++FNum;
  FClassArray[FNum] = cls;
  FIDArray[FNum] = tableID;
  FStatus[FNum] = status;
  return true;
}

TClassRef TObjManager::GetByID(int32_t tableID) const {
  for (int i = 0; i <= FNum; ++i)
    if (FIDArray[i] == tableID) return FClassArray[i];
  return nullptr;
}

TClassRef TObjManager::GetByName(std::string_view tblName) const {
  for (int i = 0; i <= FNum; ++i) {
    TClassRef cls = FClassArray[i];
    if (!cls || !cls->InheritsFrom(TDataPageBase::StaticClass())) continue;
    if (TableTypeNameOf(*cls) == tblName) return cls;
  }
  return nullptr;
}

std::unique_ptr<TObject> TObjManager::CreateObject(int32_t id, TObject* owner) const {
  TClassRef cls = GetByID(id);
  if (!cls || !cls->CanCreate()) return nullptr;
  return cls->Create(owner);
}

std::unique_ptr<TDataPageBase> TObjManager::CreateTable(int32_t tp, TDoc* doc) const {
  TClassRef cls = GetByID(tp);
  if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TDataPageBase::StaticClass()))
    return nullptr;
  return cls->CreateAs<TDataPageBase>(doc);
}

int32_t TObjManager::GetClassList(const TClassInfo& cls, std::vector<TClassRef>& classList) const {
  classList.clear();
  for (int i = 0; i <= FNum; ++i)
    if (FClassArray[i] && FClassArray[i]->InheritsFrom(cls) && !(FStatus[i] & kStatusUnlisted))
      classList.push_back(FClassArray[i]);
  return static_cast<int32_t>(classList.size());
}

int32_t TObjManager::GetClassListIntf(const TGUID& iid, std::vector<TClassRef>& classList) const {
  classList.clear();
  for (int i = 0; i <= FNum; ++i)
    if (FClassArray[i] && FClassArray[i]->FindInterface(iid) && !(FStatus[i] & kStatusUnlisted))
      classList.push_back(FClassArray[i]);
  return static_cast<int32_t>(classList.size());
}

int32_t TObjManager::GetClassListEx(const TClassInfo& cls, std::vector<TClassRef>& classList,
                                    std::vector<int32_t>& idList, int32_t option) const {
  classList.clear();
  idList.clear();
  for (int i = 0; i <= FNum; ++i)
    if (FClassArray[i] && FClassArray[i]->InheritsFrom(cls) && (FStatus[i] & option)) {
      classList.push_back(FClassArray[i]);
      idList.push_back(FIDArray[i]);
    }
  return static_cast<int32_t>(classList.size());
}

int32_t TObjManager::GetClassID(std::string_view className) const {
  for (int i = 0; i <= FNum; ++i)
    if (FClassArray[i] && FClassArray[i]->Name() == className) return FIDArray[i];
  return 0;
}

int32_t TObjManager::GetClassID(const TClassInfo& cls) const {
  for (int i = 0; i <= FNum; ++i)
    if (FClassArray[i] == &cls) return FIDArray[i];
  return 0;
}

TClassRef TObjManager::GetByIndex(int position) const {
  return position >= 0 && position < kCapacity ? FClassArray[position] : nullptr;
}

int32_t TObjManager::GetStatusByIndex(int position) const {
  return position >= 0 && position < kCapacity ? FStatus[position] : 0;
}

void TObjManager::SetPageTraits(const TClassInfo& cls, TPageClassTraits traits) {
  for (auto& entry : FTraits)
    if (entry.first == &cls) {
      entry.second = traits;
      return;
    }
  FTraits.emplace_back(&cls, traits);
}

std::string_view TObjManager::TableTypeNameOf(const TClassInfo& cls) const {
  for (const auto& entry : FTraits)
    if (entry.first == &cls && entry.second.TableTypeName) return entry.second.TableTypeName();
  // A page class registered without its facts answers its nearest recorded ancestor's name,
  // as a class that does not override the class-level name does.
  if (const TClassInfo* parent = cls.Parent()) return TableTypeNameOf(*parent);
  return {};
}

TClassRef TObjManager::DependTableOf(const TClassInfo& cls) const {
  for (const auto& entry : FTraits)
    if (entry.first == &cls && entry.second.DependTable) return entry.second.DependTable();
  if (const TClassInfo* parent = cls.Parent()) return DependTableOf(*parent);
  return nullptr;
}

// -- TClassManager ----------------------------------------------------------------------------

void TClassManager::RegisterClass(const TClassInfo& cls) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  if (std::find(FClassList.begin(), FClassList.end(), &cls) != FClassList.end()) return;
  if (GetClass(cls.Name())) throw EFilerError("重复类注册 " + cls.Name());
  FClassList.push_back(&cls);
}

void TClassManager::RegisterClasses(std::initializer_list<const TClassInfo*> classes) {
  for (const TClassInfo* cls : classes) RegisterClass(*cls);
}

void TClassManager::RegisterClassAlias(const TClassInfo& cls, std::string_view alias) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  RegisterClass(cls);
  FClassAliasList.emplace_back(UpperCaseAscii(alias), &cls);
}

void TClassManager::UnRegisterClass(const TClassInfo& cls) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  auto it = std::find(FClassList.begin(), FClassList.end(), &cls);
  if (it != FClassList.end()) FClassList.erase(it);
}

void TClassManager::UnRegisterClasses(std::initializer_list<const TClassInfo*> classes) {
  for (const TClassInfo* cls : classes) UnRegisterClass(*cls);
}

TClassRef TClassManager::GetClass(std::string_view name) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (TClassRef cls : FClassList)
    if (platform::SameTextAscii(cls->Name(), name)) return cls;
  const std::string upper = UpperCaseAscii(name);
  for (const auto& [alias, cls] : FClassAliasList)
    if (platform::SameTextAscii(alias, upper)) return cls;
  return nullptr;
}

const TClassInfo& TClassManager::FindClass(std::string_view name) const {
  TClassRef cls = GetClass(name);
  if (!cls) throw EClassNotFound("未能找到对象 " + std::string(name) + " 定义");
  return *cls;
}

int32_t TClassManager::GetClassList(const TClassInfo& cls, std::vector<TClassRef>& classList) const {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  classList.clear();
  for (TClassRef c : FClassList)
    if (c->InheritsFrom(cls)) classList.push_back(c);
  return static_cast<int32_t>(classList.size());
}

// -- Shared instances -------------------------------------------------------------------------

TObjManager& GlobalObjManager() {
  static TObjManager instance;
  return instance;
}

TClassManager& GlobalClassManager() {
  static TClassManager instance;
  return instance;
}
