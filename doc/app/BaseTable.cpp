#include "doc/app/BaseTable.h"

#include <algorithm>
#include <cmath>

#include "platform/files/FileLookup.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "macro/lang/FuncTable.h"
#include "macro/lang/Macro.h"
#include "platform/ScopeExit.h"

namespace {

constexpr bool RateInRange(int32_t rate) { return rate >= 25 && rate <= 300; }

}  // namespace

// -- Menu items ---------------------------------------------------------------------------------

int TTableMenuItem::IndexOf(const TTableMenuItem* item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item) return static_cast<int>(i);
  return -1;
}

TTableMenuItem* TTableMenuItem::Add(std::unique_ptr<TTableMenuItem> item) {
  return Insert(Count(), std::move(item));
}

TTableMenuItem* TTableMenuItem::Insert(int index, std::unique_ptr<TTableMenuItem> item) {
  item->FParent = this;
  index = std::clamp(index, 0, Count());
  return FItems.insert(FItems.begin() + index, std::move(item))->get();
}

bool TTableMenuItem::Remove(const TTableMenuItem* item) {
  const int at = IndexOf(item);
  if (at < 0) return false;
  FItems.erase(FItems.begin() + at);
  return true;
}

TTableMenuItem* TTableMenuItem::FindByTag(int32_t tag) {
  for (auto& item : FItems) {
    if (item->Tag == tag) return item.get();
    if (TTableMenuItem* found = item->FindByTag(tag)) return found;
  }
  return nullptr;
}

void TTableMenuItem::ForEach(const std::function<void(TTableMenuItem&)>& body) {
  for (auto& item : FItems) {
    body(*item);
    item->ForEach(body);
  }
}

// -- Component monitor ---------------------------------------------------------------------------

TMonitoredComponent::~TMonitoredComponent() {
  // A monitor may drop itself while it is told, so work on a copy.
  const std::vector<TMonComponent*> monitors = FMonitors;
  for (TMonComponent* monitor : monitors) monitor->Notification(this);
}

void TMonitoredComponent::FreeNotification(TMonComponent* monitor) {
  if (std::find(FMonitors.begin(), FMonitors.end(), monitor) == FMonitors.end())
    FMonitors.push_back(monitor);
}

void TMonitoredComponent::RemoveFreeNotification(TMonComponent* monitor) {
  std::erase(FMonitors, monitor);
}

TMonComponent::~TMonComponent() {
  for (TMonitoredComponent** ref : FMonComponentList)
    if (*ref) (*ref)->RemoveFreeNotification(this);
}

void TMonComponent::AddMonComponent(TMonitoredComponent*& component) {
  if (std::find(FMonComponentList.begin(), FMonComponentList.end(), &component) !=
      FMonComponentList.end())
    return;
  FMonComponentList.push_back(&component);
  if (component) component->FreeNotification(this);
}

void TMonComponent::Notification(TMonitoredComponent* component) {
  auto it = std::find_if(FMonComponentList.begin(), FMonComponentList.end(),
                         [component](TMonitoredComponent** ref) { return *ref == component; });
  if (it != FMonComponentList.end()) {
    **it = nullptr;
    FMonComponentList.erase(it);
  }
  if (OnComponentFree) OnComponentFree(component);
}

// -- Menu actions --------------------------------------------------------------------------------

void TMenuActions::Add(int32_t id, const std::string& caption, const std::string& action,
                       bool visible, int32_t tp, const std::string& tblName) {
  Actions.push_back({id, caption, action, visible, tp, tblName});
}

void TMenuActions::AddByDef(int32_t id, const std::string& def, const std::string& tblName) {
  std::string caption, action;
  int32_t tp = 0;
  const size_t first = def.find(',');
  if (first != std::string::npos) {
    caption = def.substr(0, first);
    const size_t second = def.find(',', first + 1);
    if (second == std::string::npos) {
      action = def.substr(first + 1);
    } else {
      const std::string type = def.substr(first + 1, second - first - 1);
      try {
        size_t used = 0;
        const long n = std::stol(type, &used);
        if (used == type.size()) tp = static_cast<int32_t>(n);
      } catch (const std::exception&) {
        tp = 0;
      }
      action = def.substr(second + 1);
    }
  }
  Add(id, caption, action, !caption.empty() || !action.empty(), tp, tblName);
}

const TMenuAction* TMenuActions::Lookup(const std::string* tblName, int32_t id) const {
  for (const TMenuAction& a : Actions) {
    if (a.ID != id) continue;
    if (tblName ? platform::SameTextAscii(a.TableName, *tblName) : a.TableName.empty()) return &a;
  }
  return nullptr;
}

bool TMenuActions::Find(int32_t id, std::string& caption, std::string& action, bool& visible,
                        int32_t& tp) const {
  const TMenuAction* a = Lookup(nullptr, id);
  if (!a) return false;
  caption = a->Caption, action = a->Action, visible = a->Visible, tp = a->MType;
  return true;
}

std::string TMenuActions::GetAction(int32_t id) const {
  const TMenuAction* a = Lookup(nullptr, id);
  return a ? a->Action : std::string();
}

bool TMenuActions::FindByNameID(const std::string& tblName, int32_t id, std::string& caption,
                                std::string& action, bool& visible, int32_t& tp) const {
  const TMenuAction* a = Lookup(&tblName, id);
  if (!a) return false;
  caption = a->Caption, action = a->Action, visible = a->Visible, tp = a->MType;
  return true;
}

std::string TMenuActions::GetActionByNameID(const std::string& tblName, int32_t id) const {
  const TMenuAction* a = Lookup(&tblName, id);
  return a ? a->Action : std::string();
}

// -- The table -----------------------------------------------------------------------------------

TBaseTable::TBaseTable(TDoc* doc)
    : TDataPageBase(doc), FMonComponent(std::make_unique<TMonComponent>()) {
  FViewRate = 100;
}

TBaseTable::~TBaseTable() { FreeView(); }

TObject* TBaseTable::CreateInstance(TObject* owner) { return new TBaseTable(ObjectAs<TDoc>(owner)); }

bool TBaseTable::CallMacroHook(std::string_view name, std::span<const Variant> args,
                               Variant& result) {
  if (!FMacroLoaded || Macro().Runing() || Macro().GetFuncEnter(name) == 0) return false;
  return Macro().CallFunc(name, args, result);
}

void TBaseTable::UpdataSys() {}
bool TBaseTable::EnUnChange() { return false; }
void TBaseTable::UnChange() {}

bool TBaseTable::SetStyle() {
  auto hook = Bindings().Get<BTableStyleHook>();
  return hook ? hook(this) : false;
}

void TBaseTable::OnEnter() { RunMacroIfPresent("ONENTER"); }
void TBaseTable::OnExit() { RunMacroIfPresent("ONEXIT"); }
void TBaseTable::OnPageChanged() {}

void TBaseTable::FreeView() {
  if (FView) FView->SetVisible(false);
  if (FMyView) {
    SetView(nullptr);
    FMyView.reset();
  }
  FreeMenu();
}

void TBaseTable::SetViewTitle() {}

void TBaseTable::FormView() {
  if (FView) FView->Invalidate();
}

void TBaseTable::UpToView() {}
void TBaseTable::DownFromView() {}
bool TBaseTable::BtnEnabled(uint8_t) { return true; }

void TBaseTable::FreeViewEnvent() {
  if (FView) FView->SetVisible(false);
  SetPopupMenu(nullptr);
  OnTextChange = nullptr;
  OnEnableEdit = nullptr;
  OnDisableEdit = nullptr;
  OnResetCell = nullptr;
  OnAfterPostCell = nullptr;
  OnSelectCell = nullptr;
  OnBeforeMenuClick = nullptr;
  OnPopMenuPopup = nullptr;
  OnBeforeMenuClickEx = nullptr;
  OnPopMenuPopupEx = nullptr;
  OnAfterReCalc = nullptr;
}

void TBaseTable::CopyClick() {}
void TBaseTable::PasteClick() {}
void TBaseTable::CutClick() {}
void TBaseTable::DelSelectClick() {}
int32_t TBaseTable::SelectAll() { return 0; }
int32_t TBaseTable::UnSelectAll() { return 0; }

void TBaseTable::SendUndoRequest(int32_t msg) {
  if (!FParentDoc) return;
  TData* target = FParentDoc->Parent();
  if (!target) target = FParentDoc;
  target->SendMessageToForm(msg, 0, 0);
}

void TBaseTable::Undo() { SendUndoRequest(WM_TABLEUNDO); }
void TBaseTable::ReDo() { SendUndoRequest(WM_TABLEREDO); }
bool TBaseTable::Insert() { return false; }
bool TBaseTable::Delete() { return false; }
bool TBaseTable::AppendLine() { return true; }
bool TBaseTable::HaveSelected() { return false; }
void TBaseTable::PopMenuClick(TTableMenuItem*) {}
void TBaseTable::MenuPopup(TTablePopupMenu*) {}
void TBaseTable::BeforeMenuPopup(TTablePopupMenu*) {}
void TBaseTable::CopyToClipboard() {}
void TBaseTable::SearchClick() {}

void TBaseTable::DoVerb(int32_t verb) {
  switch (verb) {
    case -1: CopyClick(); break;
    case -2: PasteClick(); break;
    case -3: CutClick(); break;
    case -4: DelSelectClick(); break;
    case -5: SelectAll(); break;
    case -6: UnSelectAll(); break;
    case -7: Undo(); break;
    case -8: ReDo(); break;
    case -9: Insert(); break;
    case -10: Delete(); break;
    case -11: SearchClick(); break;
    default: break;
  }
}

void TBaseTable::EditCell(const std::string&) {}
void TBaseTable::PostCell() {}

std::string TBaseTable::GetStatusStr() {
  if (!FStatusBarText.empty()) return FStatusBarText;
  Variant result;
  if (CallMacroHook("GetStatusStr", {}, result)) return result.AsString();
  return {};
}

bool TBaseTable::DoPrint() { return false; }
bool TBaseTable::DoPreView() { return false; }

bool TBaseTable::EnableDrag() { return false; }
bool TBaseTable::AcceptDrag(TObject*, int32_t, int32_t) { return false; }
bool TBaseTable::DragDrop(TObject*, int32_t, int32_t, uint32_t) { return false; }
void TBaseTable::DragOverView(TObject*, int32_t, int32_t) {}
void TBaseTable::SetView(ITableView* view) { FView = view; }
std::unique_ptr<ITableView> TBaseTable::CreateView(ITableView*) { return nullptr; }

void TBaseTable::SetPopupMenu(TTablePopupMenu* menu) {
  FPopupMenu = menu;
  if (menu) menu->AutoHotkeys = false;
}

void TBaseTable::MenuItemClick(TTableMenuItem* sender) {
  bool done = false;
  if (OnBeforeMenuClickEx) OnBeforeMenuClickEx(this, sender, done);
  if (!done && OnBeforeMenuClick) OnBeforeMenuClick(sender, done);
  if (!done) {
    Variant result;
    const Variant args[] = {Variant(sender ? sender->Tag : 0)};
    done = CallMacroHook("OnPopMenuClick", args, result) && result.AsBoolean();
  }
  if (!done) PopMenuClick(sender);
}

void TBaseTable::PopupMenuPopup(TTablePopupMenu* sender) {
  MenuPopup(sender);
  RunMacroIfPresent("OnMenuPopup");
  bool done = false;
  if (OnPopMenuPopupEx) OnPopMenuPopupEx(this, sender, done);
  if (!done && OnPopMenuPopup) OnPopMenuPopup(this);
  BeforeMenuPopup(sender);
}

std::unique_ptr<TTablePopupMenu> TBaseTable::CreatePopMenu() { return nullptr; }
void TBaseTable::SetHintStyle(THintStyle value) { FHintStyle = value; }

void TBaseTable::OnKeyDown(uint16_t& key, uint32_t shift) {
  if (OnFormKeyDown) OnFormKeyDown(this, key, shift);
}

void TBaseTable::SetData(TDataPacket* value) { FData = value; }
bool TBaseTable::GetVisible() { return FView && FView->Visible(); }

void TBaseTable::SetVisible(bool value) {
  if (FView) FView->SetVisible(value);
}

bool TBaseTable::GetCanUndo() { return FParentDoc && FParentDoc->PageSaver().GetUndoCount() > 0; }

bool TBaseTable::GetCanRedo() { return FParentDoc && FParentDoc->PageSaver().GetRedoCount() > 0; }

bool TBaseTable::GetCanPaste() {
  auto count = Bindings().Get<BTableClipboardCount>();
  return count && count() > 0 && BtnEnabled(2);
}

std::string TBaseTable::GetUndoMessage() {
  return FParentDoc ? FParentDoc->PageSaver().GetUndoMessage() : std::string();
}

std::string TBaseTable::GetRedoMessage() {
  return FParentDoc ? FParentDoc->PageSaver().GetRedoMessage() : std::string();
}

// A table inside another one is restored with it: its steps snapshot the owner.
void TBaseTable::AddUndo(const std::string& hint, const TDataPacket* record) {
  if (FOwnerTable)
    FOwnerTable->AddUndo(hint, nullptr);
  else
    TDataPageBase::AddUndo(hint, record);
}

void TBaseTable::RemoveUndo() {
  if (FOwnerTable)
    FOwnerTable->RemoveUndo();
  else
    TDataPageBase::RemoveUndo();
}

void TBaseTable::DoResetCell() {
  if (OnResetCell) OnResetCell(this);
}

ITableView* TBaseTable::GetToolBarControl() { return nullptr; }

ITableToolButton* TBaseTable::AddToolButton(ITableView* toolBar, const std::string& glyph,
                                            const std::string& caption, const std::string& hint,
                                            TToolButtonClick onClick, bool allowAllUp, int32_t groupIndex) {
  TToolButtonFactory factory = Bindings().Get<BToolButtonFactory>();
  if (!factory || !toolBar) return nullptr;
  return factory(toolBar, glyph, caption, hint, std::move(onClick), allowAllUp, groupIndex);
}

void TBaseTable::SetViewRate(int32_t value) {
  if (RateInRange(value)) FViewRate = value;
}

int32_t TBaseTable::GetViewRate() { return RateInRange(FViewRate) ? FViewRate : 100; }
bool TBaseTable::GetInView() { return false; }

void TBaseTable::DoAfterReCalc() {
  TDataPageBase::DoAfterReCalc();
  if (OnAfterReCalc) OnAfterReCalc(this);
}

// -- Views and menus ----------------------------------------------------------------------------

ITableView* TBaseTable::GetView(ITableView* owner) {
  if (!FMyView) FMyView = CreateView(owner);
  // The own menu becomes the menu in use directly, without SetPopupMenu.
  FPopupMenu = MyMenu();
  return FMyView.get();
}

void TBaseTable::DockToWindow(ITableView* site, bool refresh) {
  ITableView* view = GetView(site);
  if (view) {
    view->DockInto(site);
    if (view->IsForm()) view->RemoveBorder();
  }
  SetView(view);
  if (view) view->SetVisible(true);
  if (!Initial()) throw Exception("致命错误, 立即退出程序");
  if (refresh) {
    SetViewTitle();
    FormView();
  }
}

TTablePopupMenu* TBaseTable::MyMenu() {
  if (!FMenuMade) {
    FMenuMade = true;
    FMyMenu = CreatePopMenu();
    RunMacroIfPresent("CreatePopMenu");
    if (FMyMenu) FMyMenu->OnPopup = [this](TTablePopupMenu* menu) { PopupMenuPopup(menu); };
  }
  return FMyMenu.get();
}

void TBaseTable::FreeMenu() {
  // The menu in use must not name the freed menu.
  if (FPopupMenu == FMyMenu.get()) FPopupMenu = nullptr;
  FMyMenu.reset();
  FMenuMade = false;
}

TTableMenuItem* TBaseTable::FindMenuItem(int32_t id) {
  return FPopupMenu ? FPopupMenu->Items.FindByTag(id) : nullptr;
}

TTableMenuItem* TBaseTable::AddSubMenuItem(TTableMenuItem* parent, int32_t id,
                                           const std::string& caption, bool visible) {
  TTableMenuItem* item = parent->FindByTag(id);
  if (!item) item = parent->Add(std::make_unique<TTableMenuItem>());
  item->Caption = caption;
  item->Tag = id;
  item->OnClick = [this](TTableMenuItem* sender) { MenuItemClick(sender); };
  item->Visible = visible;
  return item;
}

TTableMenuItem* TBaseTable::AddMenuItem(TTablePopupMenu* menu, int32_t id,
                                        const std::string& caption, bool visible) {
  return AddSubMenuItem(&menu->Items, id, caption, visible);
}

void TBaseTable::SetAllMenuVisible(bool value) {
  if (FPopupMenu) FPopupMenu->Items.ForEach([value](TTableMenuItem& i) { i.Visible = value; });
}

void TBaseTable::SetAllMenuEnabled(bool value) {
  if (!FPopupMenu) return;
  for (int i = 0; i < FPopupMenu->Items.Count(); ++i) FPopupMenu->Items.Item(i)->Enabled = value;
}

void TBaseTable::SetMenuItemVisible(int32_t id, bool value) {
  if (TTableMenuItem* item = FindMenuItem(id)) item->Visible = value;
}
void TBaseTable::SetMenuItemEnabled(int32_t id, bool value) {
  if (TTableMenuItem* item = FindMenuItem(id)) item->Enabled = value;
}
void TBaseTable::SetMenuItemChecked(int32_t id, bool value) {
  if (TTableMenuItem* item = FindMenuItem(id)) item->Checked = value;
}

void TBaseTable::CreateMonComponent(const std::function<TMonitoredComponent*()>& make,
                                    TMonitoredComponent*& ref) {
  ref = nullptr;
  auto forget = platform::ScopeFail([&ref] { ref = nullptr; });
  ref = make();
  FMonComponent->AddMonComponent(ref);
}

int32_t TBaseTable::GetDefaultRowHeight() const {
  if (!RateInRange(FViewRate)) return 16;
  return static_cast<int32_t>(std::nearbyint(FViewRate * 16.0 / 100 + 0.5));
}

int32_t TBaseTable::GetDefaultFontHeight() const {
  if (!RateInRange(FViewRate)) return -12;
  return -static_cast<int32_t>(std::nearbyint(FViewRate * 12.0 / 100));
}

// -- Script functions ---------------------------------------------------------------------------

bool TBaseTable::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TBaseTable;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"CLPCOPY", 0, 0, [](T& t, TVarList&, Variant& v) { t.CopyClick(), v = Variant(true); }},
      {"CLPPASTE", 0, 0, [](T& t, TVarList&, Variant& v) { t.PasteClick(), v = Variant(true); }},
      {"CLPCUT", 0, 0, [](T& t, TVarList&, Variant& v) { t.CutClick(), v = Variant(true); }},
      {"DELSELECTED", 0, 0, [](T& t, TVarList&, Variant& v) { t.DelSelectClick(), v = Variant(true); }},
      {"SELECTALL", 0, 0, [](T& t, TVarList&, Variant& v) { t.SelectAll(), v = Variant(true); }},
      {"UNSELECTALL", 0, 0, [](T& t, TVarList&, Variant& v) { t.UnSelectAll(), v = Variant(true); }},
      {"DISPLAY", 0, 0, [](T& t, TVarList&, Variant& v) { t.FormView(), v = Variant(true); }},
      {"SETVIEWTITLE", 0, 0, [](T& t, TVarList&, Variant& v) { t.SetViewTitle(), v = Variant(true); }},
      {"SETHINTSTYLE", 1, 1, [](T& t, TVarList& p, Variant& v) {
         const int32_t style = p[0].AsInteger();
         if (style >= 0 && style <= static_cast<int32_t>(THintStyle::hsRowCol))
           t.SetHintStyle(static_cast<THintStyle>(style));
         v = Variant(true);
       }},
      {"SETSTATUSTEXT", 1, 1, [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.FStatusBarText);
         t.FStatusBarText = p[0].AsString();
       }},
      {"STATUSNAME", 1, 1, [](T& t, TVarList& p, Variant& v) {
         const int32_t i = p[0].AsInteger();
         v = Variant(i >= 0 && i < static_cast<int32_t>(t.FStatusNames.size()) ? t.FStatusNames[static_cast<size_t>(i)]
                                                                                : std::string());
       }},
      {"VISIBLEALLMENUITEM", 1, 1, [](T& t, TVarList& p, Variant& v) { t.SetAllMenuVisible(p[0].AsBoolean()), v = Variant(true); }},
      {"ENABLEDALLMENUITEM", 1, 1, [](T& t, TVarList& p, Variant& v) { t.SetAllMenuEnabled(p[0].AsBoolean()), v = Variant(true); }},
      {"FINDMENUITEM", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.FindMenuItem(p[0].AsInteger()) != nullptr); }},
      {"SETVIEWRATE", 1, 1, [](T& t, TVarList& p, Variant& v) { t.SetViewRate(p[0].AsInteger()), v = Variant(true); }},
      {"VISIBLEMENUITEM", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetMenuItemVisible(p[0].AsInteger(), p[1].AsBoolean()), v = Variant(true);
       }},
      {"ENABLEDMENUITEM", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetMenuItemEnabled(p[0].AsInteger(), p[1].AsBoolean()), v = Variant(true);
       }},
      {"CHECKEDMENUITEM", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetMenuItemChecked(p[0].AsInteger(), p[1].AsBoolean()), v = Variant(true);
       }},
      {"SETMENUITEM", 3, 3, [](T& t, TVarList& p, Variant& v) {
         if (TTableMenuItem* item = t.FindMenuItem(p[0].AsInteger())) {
           item->Caption = p[1].AsString();
           item->Visible = true;
           item->Enabled = p[2].AsBoolean();
         }
         v = Variant(true);
       }},
      {"CREATEMENUITEM", 3, 3, [](T& t, TVarList& p, Variant& v) {
         TTablePopupMenu* menu = t.FPopupMenu ? t.FPopupMenu : t.FMyMenu.get();
         if (menu) t.AddMenuItem(menu, p[0].AsInteger(), p[1].AsString(), p[2].AsBoolean());
         v = Variant(menu != nullptr);
       }},
      // INSERTMENUITEM(anchor, id, caption, visible [, asChild]): the item of that ID (made when
      // missing: under the anchor with asChild, else before it, else at the end).
      {"INSERTMENUITEM", 4, 5, [](T& t, TVarList& p, Variant& v) {
         TTablePopupMenu* menu = t.FPopupMenu ? t.FPopupMenu : t.FMyMenu.get();
         v = Variant(menu != nullptr);
         if (!menu) return;
         const int32_t anchorID = p[0].AsInteger(), id = p[1].AsInteger();
         TTableMenuItem* item = menu->Items.FindByTag(id);
         if (!item) {
           auto made = std::make_unique<TTableMenuItem>();
           TTableMenuItem* anchor = menu->Items.FindByTag(anchorID);
           if (!anchor)
             item = menu->Items.Add(std::move(made));
           else if (p.size() == 5 && p[4].AsBoolean())
             item = anchor->Add(std::move(made));
           else
             item = anchor->Parent()->Insert(anchor->Parent()->IndexOf(anchor), std::move(made));
         }
         item->Caption = p[2].AsString();
         item->Tag = id;
         item->OnClick = [&t](TTableMenuItem* sender) { t.MenuItemClick(sender); };
         item->Visible = p[3].AsBoolean();
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, p, value) || TDataPageBase::ExpGetFunc(name, p, value);
}
