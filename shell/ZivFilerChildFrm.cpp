#include "shell/ZivFilerChildFrm.h"

#include "base/core/services/UiServices.h"
#include "biddata/load/BidLoader.h"
#include "doc/Doc.h"
#include "doc/ObjManager.h"
#include "doc/SjDoc.h"
#include "platform/ScopeExit.h"
#include "tables/grid/GridTable.h"
#include "tables/groups/GroupBase.h"

namespace {

// The document's status-set bit that makes its tree node start collapsed.
constexpr int kDocCollapsedBit = 10;
// Asks a table whether it is a group of tables.
constexpr int32_t kMsgIsGroup = 6;
// Asks a group whether it holds the table named in sp1.
constexpr int32_t kMsgGroupHolds = 1073;

}  // namespace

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

void RegisterZivFilerChildForm() {
  SetProductString(kProductStringWVK);
  RegisterChildFormClass(GlobalClassManager(), TZivFilerChildFrm::StaticClass());
}
