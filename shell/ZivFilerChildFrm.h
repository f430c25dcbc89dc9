// TZivFilerChildFrm, the document window of an opened bid file: a project tree (one node per
// document of the document set, nested by document level) and one tab per visible table of the
// current document's current group. The core keeps the rules (tree nesting, tab building, page
// changes, hiding, showing and dragging tabs); the Qt window (shell/ui) draws them through
// IZivFilerWindow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/ChildBaseForm.h"

class TDoc;

// One node of the project tree, in tree order.
struct TDocTreeNode {
  TDoc* Doc = nullptr;
  int32_t Parent = -1;      // index of the parent node, -1 at the top
  int32_t Level = 0;        // tree level (0 at the top)
  bool Collapsed = false;   // the document's status-set bit 10
};

// The nodes of the documents of `set`, in order: a document of the kept level follows the kept
// node as its sibling, a deeper one becomes its child, a shallower one follows the nearest
// ancestor whose tree level is not above the document's level.
std::vector<TDocTreeNode> BuildDocTree(TAllDoc& set);

// What the core asks of the window that draws the tree and the tabs.
class IZivFilerWindow {
public:
  virtual ~IZivFilerWindow() = default;
  virtual void ShowDocTree(const std::vector<TDocTreeNode>& nodes) = 0;
  // Selects the first node of the document (none: no selection).
  virtual void SelectTreeDoc(TDoc* doc) = 0;
  virtual int32_t TabCount() const = 0;
  // The site of the tab sheet at `index`; index == TabCount() appends a sheet.
  virtual ITableView* TabSite(int32_t index) = 0;
  virtual void SetTab(int32_t index, const std::string& caption, bool visible, TBaseTable* table) = 0;
  virtual TBaseTable* TabTable(int32_t index) const = 0;
  virtual bool TabVisible(int32_t index) const = 0;
  virtual void SetTabVisible(int32_t index, bool visible) = 0;
  virtual int32_t ActiveTab() const = 0;
  virtual void SetActiveTab(int32_t index) = 0;
};

class TZivFilerChildFrm : public TMDIChildBaseForm {
  LUMTREX_CLASS(TZivFilerChildFrm, TMDIChildBaseForm)
public:
  explicit TZivFilerChildFrm(IChildWindow* window = nullptr, IZivFilerWindow* view = nullptr);
  void SetView(IZivFilerWindow* view) noexcept { FView = view; }

  void InitialNewDoc(TDoc*) override {}
  void AfterLoadFile() override;
  void ActivateTable(TBaseTable* page) override;
  void SetDocView() override;
  void SetCurPageNo(int32_t pageNo) override;
  // Rebuilds the project tree and selects its first node.
  void SetDocTree();
  // Selects the tab of the table named exactly `tblName`; true when another tab became active.
  bool ChangePageTo(const std::string& tblName);
  // Clears the table's IsHide and shows its tab; true when a tab was found.
  bool TblShowTable(TBaseTable* table);
  // Hides the tab at `index` and marks the table hidden.
  void HideTableTab(int32_t index);
  // The tab at `from` was dragged to `to` (the window has moved the sheet already): the
  // document's table list follows the tab order.
  void TabMoved(int32_t from, int32_t to);
  // The active tab changed: the document's current page and the current table follow it.
  void PageControlChange();
  // The user selected the node of `doc` in the tree.
  void TreeNodeChanged(TDoc* doc);
  void NilCurDocAndTable() { ForgetCurDoc(); }
  bool InSetDocTree() const noexcept { return FInSetDocTree; }
  // The table the tab menu would delete from the document (nothing while read-only).
  TBaseTable* TabTableAt(int32_t index) const { return FView ? FView->TabTable(index) : nullptr; }

private:
  IZivFilerWindow* FView = nullptr;
  bool FInSetDocTree = false;
  bool FInDragPage = false;
};

// The program's document-window class, product string and file filters.
void RegisterZivFilerChildForm();
