#include "tables/groups/GroupTabSheet.h"

#include <unordered_set>

#include "base/core/services/UiServices.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "macro/lang/FuncTable.h"
#include "tables/groups/TableDialogs.h"

namespace {

constexpr const char* kCaptionWarning = "警告";
constexpr int kPositions = 4;  // tab positions 0 .. 3
constexpr int kStyles = 3;     // tab styles 0 .. 2

}  // namespace

std::unique_ptr<IGroupPageControl> NewGroupPageControl(ITableView* owner) {
  TGroupPageControlFactory factory = Bindings().Get<BGroupPageControlFactory>();
  return factory ? factory(owner) : nullptr;
}

TGroupTabSheet::TGroupTabSheet(TDoc* doc) : TGroupBase(doc) {
  Filter = "页式组数据文件[*.SGRP]|*.SGRP";
  DefaultExt = ".SGRP";
  Head.FileID = "TABGROUP";
  Head.Version = 101;
  Head.Name = "页式组";
  TableName = "TABGROUP";
  SetTableType(kTableType);
}

TObject* TGroupTabSheet::CreateInstance(TObject* owner) { return new TGroupTabSheet(ObjectAs<TDoc>(owner)); }

void TGroupTabSheet::SetHeadPos(int32_t value) {
  FHeadPos = value;
  if (FPageControl && value >= 0 && value < kPositions) FPageControl->SetTabPosition(value);
}

void TGroupTabSheet::SetTabStyle(int32_t value) {
  FTabStyle = value;
  if (FPageControl && value >= 0 && value < kStyles) FPageControl->SetTabStyle(value);
}

int32_t TGroupTabSheet::CurPageNo() const {
  const TBaseTable* cur = Child();
  if (!cur) return 0;
  const std::string key = UpperCaseAscii(cur->TableName);
  for (int32_t i = 0; i < TableCount(); ++i)
    if (UpperCaseAscii(Entry(i)->TableName()) == key) return i;
  return 0;
}

int32_t TGroupTabSheet::PageOfTable(const TBaseTable* table) const {
  if (!FPageControl || !table) return -1;
  for (int i = 0; i < FPageControl->PageCount(); ++i)
    if (FPageControl->PageTable(i) == table) return i;
  return -1;
}

// -- View ----------------------------------------------------------------------------------------

std::unique_ptr<ITableView> TGroupTabSheet::CreateView(ITableView* owner) {
  std::unique_ptr<IGroupPageControl> control = NewGroupPageControl(owner);
  if (!control) return nullptr;
  FPageControl = control.get();
  control->SetPopupMenu(MyMenu());
  control->SetGroupMenu(MyMenu());
  control->OnEnter = [this] { ViewEnter(); };
  control->OnChange = [this] { PageChange(); };
  control->OnTabDrop = [this](int x, int y) { TabDragDrop(x, y); };
  control->SetTabStyle(2);  // flat buttons until a stored style replaces them
  SetTabStyle(FTabStyle);
  SetHeadPos(FHeadPos);
  return control;
}

void TGroupTabSheet::FreeView() {
  TGroupBase::FreeView();
  FPageControl = nullptr;
}

// Builds one tab per child table. Every entry whose table has a later entry too is removed
// first, so the last entry of a table stays; entries of missing tables are kept.
void TGroupTabSheet::FormGroupView() {
  if (!FView || !FPageControl || !FPageControl->HasParent()) return;
  IGroupPageControl& pc = *FPageControl;
  if (pc.PageCount() == 0) pc.AddPage();

  std::unordered_set<TBaseTable*> later;
  const auto children = ValidChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (!later.insert(it->second).second) RemoveEntry(it->first);

  // The current table's page comes back after the rebuild. (Its entry position, CurPageNo,
  // is no page position once a missing table's entry comes before it.)
  TBaseTable* remembered = Child();
  int used = 0;
  bool activeSet = false;
  for (auto& [entry, table] : ValidChildren()) {
    if (!table->GetView(FPageControl)) throw Exception("创建表格视图错");
    const int page = used < pc.PageCount() ? used : pc.AddPage();
    ++used;
    pc.SetPageCaption(page, table->Head.Name);
    const bool visible = !table->StatusBit(psIsHide);
    pc.SetPageVisible(page, visible);
    pc.SetPageTable(page, table);
    PlaceChildView(table, pc.PageSite(page));
    if (visible && !activeSet) {
      pc.SetActivePageIndex(page);
      activeSet = true;
    }
  }
  for (int page = used; page < pc.PageCount(); ++page) {
    pc.SetPageVisible(page, false);
    pc.SetPageTable(page, nullptr);
  }
  if (!activeSet) {
    pc.SetPopupMenu(MyMenu());
    pc.SetPageVisible(pc.PageCount() - 1, false);
    pc.SetActivePageIndex(pc.PageCount() - 1);
  } else {
    pc.SetPopupMenu(nullptr);
  }
  // A hidden table never becomes the one shown.
  const int rememberedPage = PageOfTable(remembered);
  if (rememberedPage >= 0 && pc.PageVisible(rememberedPage)) pc.SetActivePageIndex(rememberedPage);
  PageChange();
}

// A hidden tab may stay active when no tab is visible; its table is then not made current.
void TGroupTabSheet::PageChange() {
  const int active = FPageControl ? FPageControl->ActivePageIndex() : -1;
  const bool shown = active >= 0 && active < FPageControl->PageCount() && FPageControl->PageVisible(active);
  SetCurTable(shown ? GetChildTable(active) : nullptr);
}

void TGroupTabSheet::HideTab(int32_t page) {
  TBaseTable* table = GetChildTable(page);
  if (!table) return;
  table->SetStatusBit(psIsHide, true);
  SetChanged(true);
  if (!FPageControl || page >= FPageControl->PageCount()) return;
  IGroupPageControl& pc = *FPageControl;
  const bool wasActive = pc.ActivePageIndex() == page;
  pc.SetPageVisible(page, false);
  if (!wasActive) return;
  int next = 0;
  for (int i = page - 1; i >= 0; --i) {
    if (pc.PageVisible(i)) {
      next = i;
      break;
    }
  }
  pc.SetActivePageIndex(next);
  if (next == 0) {
    for (int i = 0; i < pc.PageCount(); ++i) {
      if (pc.PageVisible(i)) {
        pc.SetActivePageIndex(i);
        break;
      }
    }
  }
  PageChange();
}

void TGroupTabSheet::ShowHiddenTable(int32_t line) {
  if (line < 0 || line >= static_cast<int32_t>(FHideTables.size())) return;
  const auto& [position, table] = FHideTables[static_cast<size_t>(line)];
  if (!ChildAlive(table)) return;  // deleted since the menu opened
  table->SetStatusBit(psIsHide, false);
  const int page = std::stoi(position);
  if (FPageControl && page < FPageControl->PageCount()) FPageControl->SetPageVisible(page, true);
}

bool TGroupTabSheet::SelectTableByName(const std::string& name) {
  const auto children = ValidChildren();
  int found = -1;
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i].second->TableName == name) {
      found = static_cast<int>(i);
      break;
    }
  }
  TBaseTable* cur = Child();
  if (found < 0) {
    if (cur) cur->FormView();
    return false;
  }
  TBaseTable* table = children[static_cast<size_t>(found)].second;
  if (!FPageControl || found >= FPageControl->PageCount()) {
    // No tabs to bring forward: the table becomes current as it is.
    table->SetStatusBit(psIsHide, false);
    if (table == cur)
      cur->FormView();
    else
      SetCurTable(table);
    return true;
  }
  IGroupPageControl& pc = *FPageControl;
  if (pc.ActivePageIndex() == found) {
    if (cur) cur->FormView();
    return true;
  }
  if (!pc.PageVisible(found)) {
    pc.SetPageVisible(found, true);
    table->SetStatusBit(psIsHide, false);
  }
  pc.SetActivePageIndex(found);
  PageChange();
  return true;
}

void TGroupTabSheet::TabDragDrop(int32_t x, int32_t y) {
  if (!FPageControl) return;
  IGroupPageControl& pc = *FPageControl;
  const int old = pc.ActivePageIndex();
  const int target = pc.TabAt(x, y);
  if (old < 0 || target < 0 || target == old) {
    if (old >= 0) pc.SetActivePageIndex(old);
    return;
  }
  pc.MovePage(old, target);
  pc.SetActivePageIndex(target);
  MoveTableRecAt(old, target);
  PageChange();
}

// -- Menu ----------------------------------------------------------------------------------------

std::unique_ptr<TTablePopupMenu> TGroupTabSheet::CreatePopMenu() {
  auto menu = std::make_unique<TTablePopupMenu>();
  AddMenuItem(menu.get(), cmdTabAddNewTable, "增加新表格...", true);
  AddMenuItem(menu.get(), cmdTabDeleteTable, "删除表格", true);
  AddMenuItem(menu.get(), cmdTabRenameTable, "表格更名", true);
  AddMenuItem(menu.get(), cmdTabSaveTable, "保存表格", true);
  AddMenuItem(menu.get(), cmdTabLoadTable, "调入表格", true);
  AddMenuItem(menu.get(), cmdTabSaveTemplate, "保存表格模板", true);
  AddMenuItem(menu.get(), cmdTabSeparator, "-", true);
  AddMenuItem(menu.get(), cmdTabHideTable, "隐藏表格", true);
  TTableMenuItem* show = AddMenuItem(menu.get(), cmdTabShowTable, "显示表格", true);
  for (int k = 0; k < kHideMenuItemsUsed; ++k) {
    FTblHideMenuItems[static_cast<size_t>(k)] =
        AddSubMenuItem(show, cmdTabShowTableFirst + k, "表" + std::to_string(k + 1), true);
  }
  AddMenuItem(menu.get(), cmdTabSetStyle, "设置表格风格", true);
  AddMenuItem(menu.get(), cmdTabPrintDesign, "打印报表设计", true);
  for (int32_t id : {cmdTabReserved1, cmdTabReserved2, cmdTabReserved3}) AddMenuItem(menu.get(), id, "", false);
  return menu;
}

void TGroupTabSheet::MenuPopup(TTablePopupMenu* sender) {
  if (!IsOwnMenu(sender)) {
    TGroupBase::MenuPopup(sender);
    return;
  }
  TTableMenuItem* show = sender->Items.FindByTag(cmdTabShowTable);
  FillHideTables(show);
  TTableMenuItem& items = sender->Items;
  if (ReadOnly()) {
    for (int i = 0; i < items.Count(); ++i) items.Item(i)->Enabled = false;
    return;
  }
  const bool hasCurrent = Child() != nullptr;
  for (int i = 0; i < items.Count(); ++i) items.Item(i)->Enabled = hasCurrent;
  if (TTableMenuItem* item = items.FindByTag(cmdTabAddNewTable)) item->Enabled = true;
  if (TTableMenuItem* item = items.FindByTag(cmdTabDeleteTable)) item->Enabled = hasCurrent;
  if (show) show->Enabled = !FHideTables.empty();
}

void TGroupTabSheet::BeforeMenuPopup(TTablePopupMenu* sender) {
  if (!IsOwnMenu(sender)) TGroupBase::BeforeMenuPopup(sender);
}

void TGroupTabSheet::PopMenuClick(TTableMenuItem* sender) {
  const int32_t tag = sender ? sender->Tag : 0;
  if (tag >= cmdTabShowTableFirst && tag < cmdTabShowTableFirst + kHideMenuItemsUsed) {
    ShowHiddenTable(tag - cmdTabShowTableFirst);
    return;
  }
  TBaseTable* cur = Child();
  switch (tag) {
    case cmdTabAddNewTable:
      if (AddNewTable()) FormGroupView();
      return;
    case cmdTabDeleteTable: DeleteActiveTable(); return;
    case cmdTabRenameTable: RenameActiveTable(); return;
    case cmdTabSaveTable: SaveTableClick(); return;
    case cmdTabLoadTable: LoadTableClick(); return;
    case cmdTabSaveTemplate: SaveTemplateClick(); return;
    case cmdTabHideTable:
      if (FPageControl) HideTab(FPageControl->ActivePageIndex());
      return;
    case cmdTabSetStyle:
      if (cur && cur->SetStyle()) {
        cur->SetViewTitle();
        cur->FormView();
        cur->SetChanged(true);
      }
      return;
    case cmdTabPrintDesign:
    case cmdTabSeparator:
    case cmdTabShowTable:
    case cmdTabReserved1:
    case cmdTabReserved2:
    case cmdTabReserved3: return;
    default: TGroupBase::PopMenuClick(sender); return;
  }
}

void TGroupTabSheet::DeleteActiveTable() {
  if (!FPageControl) return;
  IGroupPageControl& pc = *FPageControl;
  const int old = pc.ActivePageIndex();
  TBaseTable* table = old >= 0 ? GetChildTable(old) : nullptr;
  if (!table) return;
  if (MessageBoxService()->MessageBox(kGroupDeleteQuestion, kCaptionWarning, TMsgDlgButtons::mbYesNo,
                                      TMsgDlgType::mtWarning) != TModalResult::mrYes)
    return;
  SetChanged(true);
  HideTab(old);
  DeleteTable(table);
  pc.SetPageTable(old, nullptr);  // the tab must not name the freed table
  pc.MovePage(old, pc.PageCount() - 1);
  if (ValidTableCount() == 0) {
    pc.SetActivePageIndex(old);
    pc.SetPopupMenu(MyMenu());
  }
  PageChange();
}

// The new label is stored with the child, so the child is marked changed for the next save.
void TGroupTabSheet::RenameActiveTable() {
  TBaseTable* cur = Child();
  if (!cur) return;
  const std::string text =
      InNameBox("输入表格名称", "<" + cur->TableName + ">名称", cur->Head.Name, kRenameHelpContext);
  if (text.empty()) return;
  cur->Head.Name = text;
  cur->SetChanged(true);
  if (FPageControl && FPageControl->ActivePageIndex() >= 0)
    FPageControl->SetPageCaption(FPageControl->ActivePageIndex(), text);
}

void TGroupTabSheet::LoadTableClick() {
  TGroupBase::LoadTableClick();
  TBaseTable* cur = Child();
  if (Changed() && cur && FPageControl && FPageControl->ActivePageIndex() >= 0)
    FPageControl->SetPageCaption(FPageControl->ActivePageIndex(), cur->Head.Name);
}

// -- Messages and script functions -----------------------------------------------------------------

int32_t TGroupTabSheet::DispatchMsg(TDataPageBase* sender, TDocMessage& m) {
  switch (m.msg) {
    case GM_HIDETABLE: {
      const int page = PageOfTable(TableOf(ParentDoc(), FindTableRec(m.sp1)));
      if (page >= 0) HideTab(page);
      m.p1 = page >= 0 ? 1 : 0;
      return 0;
    }
    case GM_SHOWTABLE: {
      TBaseTable* table = TableOf(ParentDoc(), FindTableRec(m.sp1));
      if (table) table->SetStatusBit(psIsHide, false);
      const int page = PageOfTable(table);
      if (page >= 0) FPageControl->SetPageVisible(page, true);
      m.p1 = page >= 0 ? 1 : 0;
      return 0;
    }
    case GM_SELECTTABLE:
      if (SelectTableByName(m.sp1)) m.obj = this;
      return 0;
    default: return TGroupBase::DispatchMsg(sender, m);
  }
}

bool TGroupTabSheet::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TGroupTabSheet;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"SETHEADPOS", 1, 1, [](T& g, TVarList& p, Variant& v) {
         v = Variant(g.FHeadPos);
         g.SetHeadPos(p[0].AsInteger());
       }},
      {"SETTABSTYLE", 1, 1, [](T& g, TVarList& p, Variant& v) {
         v = Variant(g.FTabStyle);
         g.SetTabStyle(p[0].AsInteger());
       }},
      {"DISPLAYHEAD", 0, 0, [](T& g, TVarList&, Variant& v) {
         if (g.FPageControl) g.FPageControl->SetHostTabCaption(g.Head.Name);
         v = Variant(true);
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, p, value) || TGroupBase::ExpGetFunc(name, p, value);
}

// -- Forms -----------------------------------------------------------------------------------------

void TGroupTabSheet::SaveToStream(TStream& stream) const {
  TGroupBase::SaveToStream(stream);
  StreamWriteInt(stream, FHeadPos);
  StreamWriteInt(stream, FTabStyle);
}

std::function<void()> TGroupTabSheet::LoadViewPart(TStream& stream) {
  int32_t headPos = 0, tabStyle = 0;
  StreamReadInt(stream, headPos);
  StreamReadInt(stream, tabStyle);
  return [this, headPos, tabStyle] {
    SetHeadPos(headPos);
    SetTabStyle(tabStyle);
  };
}

void TGroupTabSheet::AssignFrom(const TDataPageBase* source) {
  if (const auto* group = ObjectAs<TGroupTabSheet>(source)) {
    FHeadPos = group->FHeadPos;
    FTabStyle = group->FTabStyle;
  }
  TGroupBase::AssignFrom(source);
}
