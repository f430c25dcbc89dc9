// TZivFilerChildFrm, the document window of an opened bid file: a project tree (one node per
// document of the document set, nested by document level) and one tab per visible table of the
// current document's current group. The core keeps the rules (tree nesting, tab building, page
// changes, hiding, showing and dragging tabs); the Qt window (shell/ui) draws them through
// IZivFilerWindow.
#pragma once

#include <cstdint>
#include <functional>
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

// The picture of a project-tree node (index into the tree's image list): with children 3 when
// the document is read-only, else 0 expanded and 1 collapsed; without children 4 read-only, else 2.
int32_t TreeNodeImageIndex(bool hasChildren, bool expanded, bool readOnly);

// What the project-tree menu allows for the node under the mouse.
struct TTreeMenuState {
  bool Enabled = false;    // the whole menu
  bool CanRename = false;  // "重命名(&R)"
  bool CanDelete = false;  // "删除工程(&D)"
};
// `hasNode`: a node lies under the mouse; `topWithChildren`: it is a top-level node with
// children; `isFirst`: it is the tree's first node.
TTreeMenuState TreeMenuStateFor(bool readOnly, bool hasNode, int32_t nodeCount, bool topWithChildren,
                                bool isFirst);

// What the tab menu allows, and the hidden tables "显示表格" lists (at most eight).
struct TTabMenuState {
  bool Enabled = true;     // false while the document set is read-only
  bool CanDelete = false;  // "删除当前表格"
  bool CanHide = false;    // "隐藏表格": more than one tab table shown
  bool CanShow = false;    // "显示表格": at least one hidden
  bool HasTable = false;   // style, save, load, template, rename
  std::vector<TBaseTable*> Hidden;
};
inline constexpr int32_t kMaxHiddenMenuItems = 8;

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
  // 3130 (LParam a table's view ID): shows that table of the current document; 3131 (LParam a
  // document's ID): selects its tree node and makes it current.
  intptr_t HandleViewMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override;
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

  // "保存工程...": the current document alone to a sub-project file (".FGCX").
  void GcSaveItemClick(TObject* sender) override;
  // "调入工程...": the current document from a sub-project file; it keeps its unique ID.
  void GcLoadKeepingID();
  // The tab menu's state for the current tabs.
  TTabMenuState TabMenuState() const;
  // "删除当前表格": asks, then deletes the active tab's table from the document (a group that
  // still has sub-tables is refused). True when a table was deleted.
  bool DeleteActiveTable();
  // "增加新表格...": the table choice dialog; the chosen table (blank or from its template) is
  // added to the current document and group. True when a table was added.
  bool SelectNewTable();
  // The table choice of "增加新表格..." for a document: the class, with the template file (empty
  // for a plain table), the table name and the display name; none when cancelled. The window
  // gives the program's dialog; unset, the general table-type choice asks.
  std::function<const TClassInfo*(TDoc* doc, std::string& fileName, std::string& tableName, std::string& title)>
      TableChooser;
  // "表格更名": asks for the active table's display name.
  void RenameActiveTable();

private:
  IZivFilerWindow* FView = nullptr;
  bool FInSetDocTree = false;
  bool FInDragPage = false;
};

// The program's document-window class, product string and file filters.
void RegisterZivFilerChildForm();
