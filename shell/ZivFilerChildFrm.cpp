#include "shell/ZivFilerChildFrm.h"

#include "base/core/records/PacketSwitches.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "biddata/load/BidLoader.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "platform/ScopeExit.h"
#include "shell/ViewMessages.h"
#include "tables/grid/GridTable.h"
#include "tables/groups/GroupBase.h"
#include "tables/groups/TableDialogs.h"

namespace {

// The document's status-set bit that makes its tree node start collapsed.
constexpr int kDocCollapsedBit = 10;
// Asks a table whether it is a group of tables.
constexpr int32_t kMsgIsGroup = 6;
// Asks a group whether it holds the table named in sp1.
constexpr int32_t kMsgGroupHolds = 1073;

// Brings a table of the current document to the front (LParam its view ID).
constexpr int32_t kMsgShowTable = 3130;
// The tab menu's "删除当前表格" stays disabled for a table with this status bit.
constexpr int kNoDeleteStatusBit = 24;
constexpr const char* kGcFileFilter = "分项工程文件[*.FGCX]|*.FGCX";
constexpr const char* kGcFileExt = ".FGCX";

}  // namespace

int32_t TreeNodeImageIndex(bool hasChildren, bool expanded, bool readOnly) {
  if (hasChildren) return readOnly ? 3 : expanded ? 0 : 1;
  return readOnly ? 4 : 2;
}

TTreeMenuState TreeMenuStateFor(bool readOnly, bool hasNode, int32_t nodeCount, bool topWithChildren,
                                bool isFirst) {
  TTreeMenuState state;
  state.Enabled = !readOnly && hasNode;
  state.CanRename = hasNode;
  state.CanDelete = hasNode && nodeCount > 1 && !(topWithChildren && isFirst);
  return state;
}

std::vector<TDocTreeNode> BuildDocTree(TAllDoc& set) {
  std::vector<TDocTreeNode> nodes;
  const int32_t count = set.Count();
  nodes.reserve(static_cast<size_t>(count));
  int32_t kept = -1;
  for (int32_t i = 0; i < count; ++i) {
    TDoc* doc = set.DocByIndex(i);
    if (!doc) continue;
    TDocTreeNode node{doc, -1, 0, doc->GetStatusSetBit(kDocCollapsedBit)};
    if (kept >= 0) {
      const TDocTreeNode& last = nodes[static_cast<size_t>(kept)];
      const int32_t keptLevel = last.Level;
      if (doc->Level == keptLevel) {
        node.Parent = last.Parent;
      } else if (doc->Level > keptLevel) {
        node.Parent = kept;
      } else {
        int32_t at = last.Parent;
        while (at >= 0 && nodes[static_cast<size_t>(at)].Level > doc->Level) at = nodes[static_cast<size_t>(at)].Parent;
        node.Parent = at >= 0 ? nodes[static_cast<size_t>(at)].Parent : -1;
      }
    }
    node.Level = node.Parent < 0 ? 0 : nodes[static_cast<size_t>(node.Parent)].Level + 1;
    nodes.push_back(node);
    kept = static_cast<int32_t>(nodes.size()) - 1;
  }
  return nodes;
}

TZivFilerChildFrm::TZivFilerChildFrm(IChildWindow* window, IZivFilerWindow* view)
    : TMDIChildBaseForm(window), FView(view) {}

void TZivFilerChildFrm::AfterLoadFile() {
  TMDIChildBaseForm::AfterLoadFile();
  SetDocTree();
}

void TZivFilerChildFrm::ActivateTable(TBaseTable* page) { TMDIChildBaseForm::ActivateTable(page); }

void TZivFilerChildFrm::SetDocTree() {
  if (!FView) return;
  FInSetDocTree = true;
  auto done = platform::ScopeExit([&] { FInSetDocTree = false; });
  std::vector<TDocTreeNode> nodes = BuildDocTree(*FSjDoc);
  FView->ShowDocTree(nodes);
  FView->SelectTreeDoc(nodes.empty() ? nullptr : nodes.front().Doc);
}

void TZivFilerChildFrm::SetDocView() {
  if (!FView || !FCurDoc) return;
  int32_t pos = 0;
  for (int32_t j = 0; j < FCurDoc->PageCount(); ++j) {
    auto* table = ObjectAs<TBaseTable>(GetGroupTable(j));
    if (!table) continue;
    ITableView* view = GetTableView(table);
    if (!view) throw Exception("创建表格视图错");
    ITableView* site = FView->TabSite(pos);
    FView->SetTab(pos, table->Head.Name, !table->StatusBit(psIsHide), table);
    SetTableView(table, site, nullptr);
    // The table draws into its view from now on; the window is its only form view.
    if (table->View() != view) table->SetView(view);
    table->ClearFormView();
    table->AddFormView(FViewHandle);
    table->SetViewTitle();
    table->FormView();
    // The grid tables of a group report to this window as well.
    if (auto* group = ObjectAs<TGroupBase>(table))
      for (auto& [entry, child] : group->ValidChildren(true))
        if (ObjectAs<TGridTable>(child)) {
          child->ClearFormView();
          child->AddFormView(FViewHandle);
        }
    ++pos;
  }
  for (int32_t k = pos; k < FView->TabCount(); ++k) {
    FView->SetTab(k, {}, false, nullptr);
  }
  PageControlChange();
}

void TZivFilerChildFrm::SetCurPageNo(int32_t pageNo) {
  if (!FView) return;
  const int32_t index = pageNo - 1;
  if (index >= 0 && index < FView->TabCount() && FView->TabTable(index) && FView->TabVisible(index))
    FView->SetActiveTab(index);
  // The table of the active tab becomes the current table (the tabs were built while table
  // changes were held back).
  PageControlChange();
}

intptr_t TZivFilerChildFrm::HandleViewMessage(int32_t msg, intptr_t, intptr_t lParam) {
  if (msg == kMsgShowTable && FCurDoc && lParam) {
    for (int32_t i = 0; i < FCurDoc->PageCount(); ++i)
      if (TDataPageBase* page = FCurDoc->Page(i); TableViewID(page) == lParam) {
        ChangePageTo(page->TableName);
        break;
      }
    ProcessPendingEvents();
  } else if (msg == WM_SHOWDOC) {
    TDoc* doc = lParam ? FSjDoc->DocByID(static_cast<int32_t>(lParam)) : nullptr;
    if (!doc || doc == FCurDoc) return 0;
    if (FView) FView->SelectTreeDoc(doc);
    SetCurDoc(doc);
    ProcessPendingEvents();
  }
  return 0;
}

void TZivFilerChildFrm::PageControlChange() {
  if (!FView) return;
  const int32_t active = FView->ActiveTab();
  TBaseTable* table = active >= 0 ? FView->TabTable(active) : nullptr;
  const int32_t p = table ? active : -1;
  if (FCurDoc) {
    FCurDoc->CurPageNo = static_cast<uint16_t>(p + 1);
    FCurDoc->CurGroupNo = static_cast<uint16_t>(FCurGroup);
  }
  ActivateTable(table);
}

bool TZivFilerChildFrm::ChangePageTo(const std::string& tblName) {
  if (!FView) return false;
  int32_t found = -1;
  for (int32_t i = 0; i < FView->TabCount() && found < 0; ++i) {
    TBaseTable* table = FView->TabTable(i);
    if (table && table->TableName == tblName) found = i;
  }
  for (int32_t i = 0; i < FView->TabCount() && found < 0; ++i) {
    TBaseTable* table = FView->TabTable(i);
    if (!table) continue;
    TDocMessage isGroup;
    isGroup.msg = kMsgIsGroup;
    table->DispatchMsg(nullptr, isGroup);
    if (isGroup.p1 != 1) continue;
    TDocMessage holds;
    holds.msg = kMsgGroupHolds;
    holds.sp1 = tblName;
    table->DispatchMsg(nullptr, holds);
    if (holds.obj) found = i;
  }
  if (found >= 0 && found != FView->ActiveTab()) {
    if (!FView->TabVisible(found)) {
      FView->SetTabVisible(found, true);
      FView->TabTable(found)->SetStatusBit(psIsHide, false);
    }
    FView->SetActiveTab(found);
    PageControlChange();
    return true;
  }
  if (FCurTable) FCurTable->FormView();
  return false;
}

bool TZivFilerChildFrm::TblShowTable(TBaseTable* table) {
  if (!table || !FView) return false;
  table->SetStatusBit(psIsHide, false);
  for (int32_t i = 0; i < FView->TabCount(); ++i)
    if (FView->TabTable(i) == table) {
      FView->SetTabVisible(i, true);
      return true;
    }
  return false;
}

void TZivFilerChildFrm::HideTableTab(int32_t index) {
  if (!FView || index < 0 || index >= FView->TabCount()) return;
  if (TBaseTable* table = FView->TabTable(index)) table->SetStatusBit(psIsHide, true);
  SetDataChanged(true);
  const bool wasActive = FView->ActiveTab() == index;
  FView->SetTabVisible(index, false);
  if (wasActive) {
    int32_t before = index - 1;
    while (before >= 0 && !FView->TabVisible(before)) --before;
    if (before < 0)
      for (before = 0; before < FView->TabCount() && !FView->TabVisible(before); ++before) {}
    if (before < FView->TabCount()) FView->SetActiveTab(before);
  }
  PageControlChange();
}

void TZivFilerChildFrm::TabMoved(int32_t from, int32_t to) {
  if (FInDragPage || !FView || !FCurDoc || from == to) return;
  FInDragPage = true;
  auto done = platform::ScopeExit([&] { FInDragPage = false; });
  // The sheets have moved already: the dragged table now sits at `to`, the one it was dropped
  // on next to it.
  TBaseTable* dragged = FView->TabTable(to);
  TBaseTable* target = FView->TabTable(from < to ? to - 1 : to + 1);
  if (dragged && target) {
    const int32_t fromPos = FCurDoc->IndexOfTable(dragged);
    const int32_t toPos = FCurDoc->IndexOfTable(target);
    if (fromPos >= 0 && toPos >= 0) FCurDoc->MoveTable(fromPos, toPos);
  }
  PageControlChange();
}

void TZivFilerChildFrm::TreeNodeChanged(TDoc* doc) {
  if (FInSetDocTree || InLoadingFile() || InSetCurDoc() || !doc || doc == FCurDoc) return;
  TBusyCursor busy;
  SetCurDoc(doc);
  UnMountOtherDocs(*FSjDoc, doc, nullptr);
}

void TZivFilerChildFrm::GcSaveItemClick(TObject*) {
  if (!FCurDoc) return;
  const std::string file = AskFileName(true, kGcFileFilter, kGcFileExt, FCurDoc->Head.Name);
  if (!file.empty()) FCurDoc->SaveToAloneFile(file);
}

void TZivFilerChildFrm::GcLoadKeepingID() {
  if (!FCurDoc) return;
  const std::string id = FCurDoc->UniqIDStr();
  GcLoadItemClick(nullptr);
  if (FCurDoc) FCurDoc->SetUniqIDStr(id);
}

TTabMenuState TZivFilerChildFrm::TabMenuState() const {
  TTabMenuState state;
  if (!FView) return state;
  int32_t shown = 0;
  for (int32_t i = 0; i < FView->TabCount(); ++i) {
    TBaseTable* table = FView->TabTable(i);
    if (!table) continue;
    if (FView->TabVisible(i)) {
      ++shown;
    } else if (static_cast<int32_t>(state.Hidden.size()) < kMaxHiddenMenuItems) {
      state.Hidden.push_back(table);
    }
  }
  const int32_t active = FView->ActiveTab();
  state.CanDelete = active >= 0 && FCurTable && !((FCurTable->StatusWord() >> kNoDeleteStatusBit) & 1u);
  state.CanHide = shown > 1;
  state.CanShow = !state.Hidden.empty();
  state.HasTable = FCurTable != nullptr;
  if (FSjDoc->ReadOnly()) state = TTabMenuState{false, false, false, false, false, state.Hidden};
  return state;
}

bool TZivFilerChildFrm::DeleteActiveTable() {
  if (!FView || !FCurDoc) return false;
  const int32_t active = FView->ActiveTab();
  TBaseTable* table = active >= 0 ? FView->TabTable(active) : nullptr;
  if (!table) return false;
  if (auto* group = ObjectAs<TGroupBase>(table); group && group->TableCount() > 0 && group->ValidTableCount() > 0) {
    MessageBoxService()->MessageBox("有子表格不能被删除！", kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
    return false;
  }
  if (MessageBoxService()->MessageBox("删除后表格不能恢复,是否继续?", kCaptionConfirm, TMsgDlgButtons::mbYesNo,
                                      TMsgDlgType::mtWarning) != TModalResult::mrYes)
    return false;
  SetDataChanged(true);
  FView->SetTabVisible(active, false);
  FView->SetTab(active, {}, false, nullptr);
  if (FCurTable == table) FCurTable = nullptr;
  FCurDoc->DeleteTable(table);
  // The tabs follow the document's tables again.
  SetDocView();
  return true;
}

bool TZivFilerChildFrm::SelectNewTable() {
  if (!FCurDoc) return false;
  std::string file, name, title;
  const TClassInfo* cls =
      TableChooser ? TableChooser(FCurDoc, file, name, title) : SelectTableType(FCurDoc, file, name, title);
  if (!cls) return false;
  SetDataChanged(true);
  std::unique_ptr<TBaseTable> table;
  if (!file.empty()) {
    // A page read from the template runs no initialisation of its own.
    TPacketSwitchGuard switches;
    PacketSwitches.SuppressPageInitial = true;
    std::unique_ptr<TObject> loaded = LoadTemplateFile(file);
    if (auto* page = ObjectAs<TBaseTable>(loaded.get())) {
      loaded.release();
      table.reset(page);
      table->SetParentDoc(FCurDoc);
    }
  } else {
    table = cls->CreateAs<TBaseTable>(FCurDoc);
  }
  if (!table) {
    MessageBoxService()->MessageBox("表格添加失败,请重新选择", kCaptionTip, TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtWarning);
    return false;
  }
  FCurDoc->SetChanged(true);
  table->SetStatus(0);
  table->TableName = name;
  table->Head.Name = title;
  table->SetCalculated(false);
  auto* added = static_cast<TBaseTable*>(FCurDoc->AddTable(std::move(table)));
  added->SetGroup(FCurGroup);
  SetDocView();
  (void)added->FisrtAppend();
  return true;
}

void TZivFilerChildFrm::RenameActiveTable() {
  if (!FCurTable || !FView) return;
  const std::string name =
      InNameBox("输入表格名称", "<" + FCurTable->TableName + ">名称", FCurTable->Head.Name, 0);
  if (name.empty()) return;
  FCurTable->Head.Name = name;
  const int32_t active = FView->ActiveTab();
  if (active >= 0) FView->SetTab(active, name, FView->TabVisible(active), FView->TabTable(active));
}

void RegisterZivFilerChildForm() {
  SetProductString(kProductStringWVK);
  RegisterChildFormClass(GlobalClassManager(), TZivFilerChildFrm::StaticClass());
}
