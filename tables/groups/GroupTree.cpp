#include "tables/groups/GroupTree.h"

#include <algorithm>

#include "base/core/services/UiServices.h"
#include "doc/model/Doc.h"
#include "macro/lang/FuncTable.h"
#include "platform/ScopeExit.h"

namespace {

constexpr const char* kTreeCaptionWarning = "警告";


bool Ask(const char* question) {
  return MessageBoxService()->MessageBox(question, kTreeCaptionWarning, TMsgDlgButtons::mbYesNo,
                                         TMsgDlgType::mtWarning) == TModalResult::mrYes;
}

// The entries of a node with children, in the order they are deleted: the node first, then
// each child from the last to the first, each after its own descendants.
void CollectSubtree(TGroupTreeNode* node, std::vector<TGroupTableRec*>& out) {
  for (int i = node->Count() - 1; i >= 0; --i) CollectSubtree(node->Item(i), out);
  out.push_back(node->Data);
}

}  // namespace

std::unique_ptr<IGroupTreeView> NewGroupTreeView(ITableView* owner) {
  TGroupTreeViewFactory factory = Bindings().Get<BGroupTreeViewFactory>();
  return factory ? factory(owner) : nullptr;
}

TGroupTree::TGroupTree(TDoc* doc) : TGroupBase(doc) {
  Filter = "树式组数据文件[*.TGRP]|*.TGRP";
  DefaultExt = ".TGRP";
  Head.FileID = "TREEGROUP";
  Head.Version = 101;
  Head.Name = "树式组";
  TableName = "TREEGROUP";
  SetTableType(kTableType);
}

TGroupTree::~TGroupTree() {
  FMousNode = nullptr;
  FNodes.Clear();
}

TObject* TGroupTree::CreateInstance(TObject* owner) { return new TGroupTree(ObjectAs<TDoc>(owner)); }

void TGroupTree::SetTreeWidth(int32_t value) {
  FTreeWidth = std::clamp(value, kMinTreeWidth, kMaxTreeWidth);
  if (FTreeView) FTreeView->SetTreeWidth(FTreeWidth);
}

void TGroupTree::ShowTreeChanges() {
  if (FTreeView) FTreeView->TreeChanged(FNodes);
}

// -- View ----------------------------------------------------------------------------------------

std::unique_ptr<ITableView> TGroupTree::CreateView(ITableView* owner) {
  std::unique_ptr<IGroupTreeView> view = NewGroupTreeView(owner);
  if (!view) return nullptr;
  FTreeView = view.get();
  view->SetPopupMenu(MyMenu());
  view->SetGroupMenu(MyMenu());
  view->SetTreeWidth(FTreeWidth);
  view->OnEnter = [this] { ViewEnter(); };
  view->OnChange = [this](TGroupTreeNode* node) { SelectNode(node); };
  view->OnEdited = [this](TGroupTreeNode* node, const std::string& text) {
    if (!FNodes.Contains(node)) return;
    node->Text = text;
    if (TBaseTable* table = GetRecTable(node->Data)) {
      table->Head.Name = text;
      table->SetChanged(true);  // the new label is saved with the table
    }
  };
  view->OnMouseUp = [this](TGroupTreeNode* node) { SetMousNode(node); };
  view->OnDragOver = [this](TGroupTreeNode* dragged, TGroupTreeNode* target) {
    return AcceptNodeDrop(dragged, target);
  };
  view->OnDragDrop = [this](TGroupTreeNode* dragged, TGroupTreeNode* target) { NodeDragDrop(dragged, target); };
  return view;
}

void TGroupTree::FreeView() {
  TGroupBase::FreeView();
  FTreeView = nullptr;
  FMousNode = nullptr;
  FNodes.Clear();
}

void TGroupTree::SetCurTable(TBaseTable* table) {
  if (table && FView && FTreeView) {
    if (!table->View()) PlaceChildView(table, FTreeView->ChildSite());
    FTreeView->BringToFront(table->View());
  }
  SetCurTableEx(table, FInHideShow);
}

void TGroupTree::FormGroupView() { RebuildTree(nullptr); }

void TGroupTree::RebuildTree(const TGroupTableRec* requested) {
  if (!FTreeView || !FTreeView->HasParent()) return;
  const TGroupTableRec* mouseEntry = FMousNode ? FMousNode->Data : nullptr;
  FMousNode = nullptr;
  FNodes.Clear();
  TGroupTreeNode* prev = nullptr;
  TGroupTreeNode* requestedNode = nullptr;
  int prevLevel = 0;
  for (auto& [entry, table] : ValidChildren()) {
    if (table->StatusBit(psIsHide)) continue;
    const int level = entry->Deep();
    TGroupTreeNode* node;
    if (!prev || level == prevLevel) {
      node = FNodes.Add(prev, table->Head.Name, entry);
    } else if (level > prevLevel) {
      node = FNodes.AddChild(prev, table->Head.Name, entry);
    } else {
      TGroupTreeNode* up = prev;
      while (up && level < up->Level()) up = up->Parent();
      node = FNodes.Add(up, table->Head.Name, entry);
    }
    prev = node;
    prevLevel = node->Level();
    if (entry == requested) requestedNode = node;
  }
  FNodes.FullExpand();
  FMousNode = FNodes.FindByData(mouseEntry);
  ShowTreeChanges();
  SelectNode(requested ? requestedNode : FNodes.First());
}

void TGroupTree::SelectNode(TGroupTreeNode* node) {
  if (node && !FNodes.Contains(node)) return;
  FNodes.Selected = node;
  ShowTreeChanges();
  SetCurTable(node ? GetRecTable(node->Data) : nullptr);
}

void TGroupTree::SyncEntries() {
  int32_t position = 0;
  for (TGroupTreeNode* node : FNodes.InOrder()) {
    if (!node->Data) continue;
    node->Data->SetDeep(node->Level());
    MoveTableRecAt(IndexOfEntry(node->Data), position++);
  }
}

void TGroupTree::DeleteNode(TGroupTreeNode* node) {
  if (!node || !FNodes.Contains(node)) return;
  std::vector<TGroupTableRec*> entries;
  TGroupTreeNode* next;
  if (node->HasChildren()) {
    if (!Ask(kGroupDeleteSubtreeQuestion)) return;
    next = node->GetNextSibling();
    if (!next) next = node->GetPrevSibling();
    entries.push_back(node->Data);
    for (int i = node->Count() - 1; i >= 0; --i) CollectSubtree(node->Item(i), entries);
  } else {
    next = FNodes.GetNext(node);
    if (!next) next = FNodes.GetPrev(node);
    if (!Ask(kGroupDeleteQuestion)) return;
    entries.push_back(node->Data);
  }
  // Tables first, entries after: each entry is looked up again, as deleting one frees it.
  std::vector<TBaseTable*> tables;
  for (TGroupTableRec* entry : entries) tables.push_back(GetRecTable(entry));
  if (FMousNode == node || (FMousNode && FMousNode->HasAsParent(node))) FMousNode = nullptr;
  FNodes.Delete(node);
  SelectNode(next);
  for (TBaseTable* table : tables)
    if (table) DeleteTable(table);
  FMousNode = next;
  ShowTreeChanges();
}

void TGroupTree::HideNode(TGroupTreeNode* node) {
  if (!node || !FNodes.Contains(node)) return;
  TBaseTable* table = GetRecTable(node->Data);
  const bool wasSelected = FNodes.Selected == node || (FNodes.Selected && FNodes.Selected->HasAsParent(node));
  TGroupTreeNode* next = nullptr;
  if (wasSelected) {
    next = node->GetNextSibling();
    if (!next) next = FNodes.GetPrev(node);
  }
  if (table) table->SetStatusBit(psIsHide, true);
  SetChanged(true);
  if (FMousNode == node || (FMousNode && FMousNode->HasAsParent(node))) FMousNode = nullptr;
  FNodes.Delete(node);
  // The hidden table must not stay the one shown.
  if (wasSelected) SelectNode(next);
  ShowTreeChanges();
  if (table) {
    table->FreeViewEnvent();
    table->FreeView();
  }
}

bool TGroupTree::AcceptNodeDrop(const TGroupTreeNode* dragged, const TGroupTreeNode* target) const {
  return dragged && target && dragged != target && !target->HasAsParent(dragged) && FNodes.Contains(dragged) &&
         FNodes.Contains(target);
}

void TGroupTree::NodeDragDrop(TGroupTreeNode* dragged, TGroupTreeNode* target) {
  if (!AcceptNodeDrop(dragged, target)) return;
  FNodes.MoveBefore(dragged, target);
  SyncEntries();
  SetChanged(true);
  ShowTreeChanges();
}

void TGroupTree::AddNodeTable(int32_t command) {
  TGroupTableRec* entry = AddNewTable();
  if (!entry) return;
  TBaseTable* table = GetRecTable(entry);
  const std::string caption = table ? table->Head.Name : entry->TableName();
  TGroupTreeNode* node = nullptr;
  switch (command) {
    case cmdTreeInsertTable: node = FNodes.Insert(FMousNode, caption, entry); break;
    case cmdTreeAddTable: {
      TGroupTreeNode* after = FMousNode ? FMousNode->GetNextSibling() : nullptr;
      node = after ? FNodes.Insert(after, caption, entry) : FNodes.Add(FMousNode, caption, entry);
      break;
    }
    default: node = FNodes.AddChildFirst(FMousNode, caption, entry); break;
  }
  if (node->Parent()) node->Parent()->Expanded = true;
  SelectNode(node);
  SyncEntries();
}

bool TGroupTree::HideShowTables(const std::string& nameList, const std::string& selectName, bool hide) {
  FInHideShow = true;
  auto lower = platform::ScopeExit([this] { FInHideShow = false; });
  bool found = false;
  size_t start = 0;
  while (start <= nameList.size()) {
    const size_t comma = nameList.find(',', start);
    const std::string name = nameList.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (name.empty()) break;
    if (TBaseTable* table = ChildTableByName(name)) {
      table->SetStatusBit(psIsHide, hide);
      found = true;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (found) RebuildTree(FindTableRec(selectName));
  return found;
}

// -- Menu ----------------------------------------------------------------------------------------

std::unique_ptr<TTablePopupMenu> TGroupTree::CreatePopMenu() {
  auto menu = std::make_unique<TTablePopupMenu>();
  AddMenuItem(menu.get(), cmdTreeInsertTable, "插入表格...", true);
  AddMenuItem(menu.get(), cmdTreeAddTable, "增加表格...", true);
  AddMenuItem(menu.get(), cmdTreeAddChildTable, "增加子表格...", true);
  AddMenuItem(menu.get(), cmdTreeDeleteTable, "删除表格", true);
  AddMenuItem(menu.get(), cmdTreeRenameTable, "表格更名", true);
  AddMenuItem(menu.get(), cmdTreeSaveTable, "保存表格", true);
  AddMenuItem(menu.get(), cmdTreeLoadTable, "调入表格", true);
  AddMenuItem(menu.get(), cmdTreeSaveTemplate, "保存表格模板", true);
  AddMenuItem(menu.get(), cmdTreeSeparator, "-", true);
  AddMenuItem(menu.get(), cmdTreeHideTable, "隐藏表格", true);
  TTableMenuItem* show = AddMenuItem(menu.get(), cmdTreeShowTable, "显示表格", true);
  for (int k = 0; k < kHideMenuItemsUsed; ++k) {
    FTblHideMenuItems[static_cast<size_t>(k)] =
        AddSubMenuItem(show, cmdTreeShowTableFirst + k, "表" + std::to_string(k + 1), true);
  }
  AddMenuItem(menu.get(), cmdTreeSetStyle, "设置表格风格", true);
  AddMenuItem(menu.get(), cmdTreePrintDesign, "打印报表设计", true);
  for (int32_t id : {cmdTreeReserved1, cmdTreeReserved2, cmdTreeReserved3}) AddMenuItem(menu.get(), id, "", false);
  return menu;
}

void TGroupTree::MenuPopup(TTablePopupMenu* sender) {
  if (!IsOwnMenu(sender)) {
    TGroupBase::MenuPopup(sender);
    return;
  }
  FillHideTables(sender->Items.FindByTag(cmdTreeShowTable));
  TTableMenuItem& items = sender->Items;
  const bool enabled = !ReadOnly() && FMousNode != nullptr;
  for (int i = 0; i < items.Count(); ++i) items.Item(i)->Enabled = enabled;
  if (ReadOnly()) return;
  for (int32_t id : {cmdTreeInsertTable, cmdTreeAddTable})
    if (TTableMenuItem* item = items.FindByTag(id)) item->Enabled = true;
}

void TGroupTree::BeforeMenuPopup(TTablePopupMenu* sender) {
  if (!IsOwnMenu(sender)) TGroupBase::BeforeMenuPopup(sender);
}

void TGroupTree::PopMenuClick(TTableMenuItem* sender) {
  const int32_t tag = sender ? sender->Tag : 0;
  if (tag >= cmdTreeShowTableFirst && tag < cmdTreeShowTableFirst + kHideMenuItemsUsed) {
    const size_t line = static_cast<size_t>(tag - cmdTreeShowTableFirst);
    if (line >= FHideTables.size() || !ChildAlive(FHideTables[line].second)) return;
    TBaseTable* table = FHideTables[line].second;
    table->SetStatusBit(psIsHide, false);
    RebuildTree(FindTableRec(table->TableName));
    return;
  }
  TBaseTable* cur = Child();
  switch (tag) {
    case cmdTreeInsertTable:
    case cmdTreeAddTable:
    case cmdTreeAddChildTable: AddNodeTable(tag); return;
    case cmdTreeDeleteTable: DeleteNode(FMousNode); return;
    case cmdTreeRenameTable:
      if (FMousNode) {
        SelectNode(FMousNode);
        if (FTreeView) FTreeView->EditNode(FMousNode);
      }
      return;
    case cmdTreeSaveTable: SaveTableClick(); return;
    case cmdTreeLoadTable: LoadTableClick(); return;
    case cmdTreeSaveTemplate: SaveTemplateClick(); return;
    case cmdTreeHideTable: HideNode(FMousNode); return;
    case cmdTreeSetStyle:
      if (cur && cur->SetStyle()) {
        cur->SetViewTitle();
        cur->FormView();
        cur->SetChanged(true);
      }
      return;
    case cmdTreePrintDesign:
    case cmdTreeSeparator:
    case cmdTreeShowTable:
    case cmdTreeReserved1:
    case cmdTreeReserved2:
    case cmdTreeReserved3: return;
    default: TGroupBase::PopMenuClick(sender); return;
  }
}

// -- Messages and script functions -----------------------------------------------------------------

int32_t TGroupTree::DispatchMsg(TDataPageBase* sender, TDocMessage& m) {
  switch (m.msg) {
    case GM_HIDETABLE:
      if (TGroupTableRec* entry = FindTableRec(m.sp1)) HideNode(FNodes.FindByData(entry));
      m.p1 = 0;
      return 0;
    case GM_SHOWTABLE: {
      TGroupTableRec* entry = FindTableRec(m.sp1);
      RebuildTree(entry);
      m.p1 = entry && FNodes.FindByData(entry) ? 1 : 0;
      return 0;
    }
    default: return TGroupBase::DispatchMsg(sender, m);
  }
}

bool TGroupTree::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TGroupTree;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"SETTREEWIDTH", 1, 1, [](T& g, TVarList& p, Variant& v) {
         v = Variant(g.FTreeWidth);
         g.SetTreeWidth(p[0].AsInteger());
       }},
      {"HIDETABLEEXS", 2, 2, [](T& g, TVarList& p, Variant& v) {
         v = Variant(g.HideShowTables(p[0].AsString(), p[1].AsString(), true));
       }},
      {"SHOWTABLEEXS", 2, 2, [](T& g, TVarList& p, Variant& v) {
         v = Variant(g.HideShowTables(p[0].AsString(), p[1].AsString(), false));
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, p, value) || TGroupBase::ExpGetFunc(name, p, value);
}

// -- Forms -----------------------------------------------------------------------------------------

void TGroupTree::SaveToStream(TStream& stream) const {
  TGroupBase::SaveToStream(stream);
  StreamWriteInt(stream, FTreeWidth);
  StreamWriteInt(stream, FRemI2);
}

// The stored width is taken as it stands, without clamping.
std::function<void()> TGroupTree::LoadViewPart(TStream& stream) {
  int32_t width = 0, remI2 = 0;
  StreamReadInt(stream, width);
  StreamReadInt(stream, remI2);
  return [this, width, remI2] {
    FTreeWidth = width;
    FRemI2 = remI2;
    if (FTreeView) FTreeView->SetTreeWidth(width);
  };
}

void TGroupTree::AssignFrom(const TDataPageBase* source) {
  if (const auto* tree = ObjectAs<TGroupTree>(source)) {
    FTreeWidth = tree->FTreeWidth;
    FRemI2 = tree->FRemI2;
  }
  TGroupBase::AssignFrom(source);
}
