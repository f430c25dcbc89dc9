#include "doc/app/MainFormIntf.h"

#include <algorithm>

#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "platform/files/FileLookup.h"

// -- User commands -----------------------------------------------------------------------------

void TUserCmdItem::SaveToStream(TStream& s) const {
  StreamWriteStr(s, MacroName);
  StreamWriteStr(s, Hint);
  StreamWriteInt(s, ImgNum);
}

void TUserCmdItem::LoadFromStream(TStream& s) {
  StreamReadStr(s, MacroName);
  StreamReadStr(s, Hint);
  StreamReadInt(s, ImgNum);
}

void TUserCmdItem::AssignFrom(const TUserCmdItem& source) {
  MacroName = source.MacroName;
  Hint = source.Hint;
  ImgNum = source.ImgNum;
  Item = source.Item;
  ival = source.ival;
}

TObject* TUserCmdDef::CreateInstance(TObject* owner) { return new TUserCmdDef(ObjectAs<TDoc>(owner)); }

void TUserCmdDef::SaveToStream(TStream& s) const {
  TDataPageBase::SaveToStream(s);
  StreamWriteInt(s, static_cast<int32_t>(FList.size()));
  for (const auto& item : FList) item->SaveToStream(s);
}

void TUserCmdDef::LoadFromStream(TStream& s) {
  FList.clear();
  TDataPageBase::LoadFromStream(s);
  int32_t count = 0;
  StreamReadInt(s, count);
  // Every item takes at least 12 bytes; a larger count is a damaged stream.
  if (count < 0 || count > s.Remaining() / 12) throw EReadError("读数据错误");
  for (int32_t i = 0; i < count; ++i) {
    auto item = std::make_unique<TUserCmdItem>();
    item->LoadFromStream(s);
    FList.push_back(std::move(item));
  }
}

void TUserCmdDef::AssignFrom(const TDataPageBase* source) {
  if (auto* def = ObjectAs<TUserCmdDef>(source); def && def != this) {
    FList.clear();
    for (const auto& item : def->FList) {
      auto copy = std::make_unique<TUserCmdItem>();
      copy->AssignFrom(*item);
      FList.push_back(std::move(copy));
    }
  }
  TDataPageBase::AssignFrom(source);
}

// -- The main window ---------------------------------------------------------------------------

void TMainFormIntf::SetEditJss(const std::string&) {}
std::string TMainFormIntf::GetEditJss() { return {}; }
void TMainFormIntf::EnableEdit() {}
void TMainFormIntf::DisableEdit() {}
void TMainFormIntf::SetStatusLine(const std::string&, int32_t) {}
int32_t TMainFormIntf::SetUserDefBtnImgNum(const std::string&, const std::string&, int32_t) { return -1; }
bool TMainFormIntf::SetUserDefBtnEnabled(const std::string&, bool) { return false; }
std::string TMainFormIntf::GetSysOEMVersion() { return {}; }
void TMainFormIntf::SetCaption(const std::string&) {}
void TMainFormIntf::EnabledBtn(int32_t, bool) {}
void TMainFormIntf::SetRedoUndoMsg(const std::string&, const std::string&) {}
void TMainFormIntf::UpdataBtnStatus(const TButtonTypes&) {}
void TMainFormIntf::AddHistroyFile(const std::string&) {}
void TMainFormIntf::UpdataToolBarStatus() {}
TUserCmdDef* TMainFormIntf::GetUserItemDef() { return nullptr; }
TUserCmdDef* TMainFormIntf::GetUserEvtDef() { return nullptr; }
TUserCmdDef* TMainFormIntf::GetUserHotKeyDef() { return nullptr; }
void TMainFormIntf::SetStatusProgress(const std::string&, int32_t) {}
void TMainFormIntf::SetStatusProgressPos(int32_t) {}
bool TMainFormIntf::SetSysBtnVisible(const std::string&, bool) { return false; }
void TMainFormIntf::ReInitialEnvVar() {}

namespace {
std::mutex gOemLock;
std::string gOemVersion;
}  // namespace

TMainFormIntf* MainFormIntf() { return Bindings().Get<BMainFormIntf>(); }
TViewHandle BidMainWindow() { return Bindings().Get<BBidMainWindow>(); }

std::string SysOEMVersion() {
  std::lock_guard lock(gOemLock);
  return gOemVersion;
}
void SetSysOEMVersion(std::string_view text) {
  std::lock_guard lock(gOemLock);
  gOemVersion = text;
}

void SetEditJss(const std::string& s) {
  if (auto* f = MainFormIntf()) f->SetEditJss(s);
}
std::string GetEditJss() {
  auto* f = MainFormIntf();
  return f ? f->GetEditJss() : std::string();
}
void EnableEdit() {
  if (auto* f = MainFormIntf()) f->EnableEdit();
}
void DisableEdit() {
  if (auto* f = MainFormIntf()) f->DisableEdit();
}
void SetStatusLine(const std::string& s) {
  if (auto* f = MainFormIntf()) f->SetStatusLine(s, 0);
}

// -- Panel registry ----------------------------------------------------------------------------

void TMainPanelManager::RegisterClass(const TClassInfo& cls, const std::string& hint,
                                      const std::string& bmpResName, const std::string& caption,
                                      int32_t imgIndex, TPanelDockAlign align, int32_t group) {
  std::lock_guard lock(FLock);
  for (const auto& rec : FClassList)
    if (rec->AClass->Name() == cls.Name()) throw EFilerError("重复类注册 " + cls.Name());
  FClassList.push_back(std::make_unique<TMainPanelRec>(
      TMainPanelRec{&cls, hint, imgIndex, bmpResName, caption, align, group}));
}

void TMainPanelManager::UnRegisterClass(const TClassInfo& cls) {
  std::lock_guard lock(FLock);
  auto it = std::find_if(FClassList.begin(), FClassList.end(),
                         [&](const auto& rec) { return rec->AClass->Name() == cls.Name(); });
  if (it != FClassList.end()) FClassList.erase(it);
}

void TMainPanelManager::UnRegisterClasses(std::initializer_list<const TClassInfo*> classes) {
  for (const TClassInfo* cls : classes) UnRegisterClass(*cls);
}

PMainPanelRec TMainPanelManager::GetClass(std::string_view className) {
  std::lock_guard lock(FLock);
  for (const auto& rec : FClassList)
    if (platform::SameTextAscii(rec->AClass->Name(), className)) return rec.get();
  return nullptr;
}

PMainPanelRec TMainPanelManager::FindClass(std::string_view className) {
  PMainPanelRec rec = GetClass(className);
  if (!rec) throw EClassNotFound("未能找到对象 " + std::string(className) + " 定义");
  return rec;
}

int32_t TMainPanelManager::GetClassList(const TClassInfo& cls, std::vector<PMainPanelRec>& classList) {
  std::lock_guard lock(FLock);
  classList.clear();
  for (const auto& rec : FClassList)
    if (rec->AClass->InheritsFrom(cls)) classList.push_back(rec.get());
  return static_cast<int32_t>(classList.size());
}

int32_t TMainPanelManager::Count() {
  std::lock_guard lock(FLock);
  return static_cast<int32_t>(FClassList.size());
}

TMainPanelManager& MainPanelManager() {
  static TMainPanelManager manager;
  return manager;
}
