// The views of the table groups as the groups see them: the page control of the tabbed group
// and the tree panel of the tree group. The groups never touch a widget; tables/ui implements
// both over Qt, tests over plain memory. The view fires the events the group binds; the group
// decides everything else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "doc/app/BaseTable.h"
#include "platform/process/Bindings.h"

// A view that may sit inside another window.
class IGroupViewBase : public ITableView {
public:
  // Whether the view sits inside a parent window (groups build nothing before).
  virtual bool HasParent() const = 0;
  // The menu the view pops up at the cursor on a right mouse press (none: no menu).
  virtual void SetGroupMenu(TTablePopupMenu* menu) = 0;
  // The view's OnEnter.
  std::function<void()> OnEnter;
};

// The page control of a tabbed group: tab pages in positions 0 .. PageCount - 1, each holding
// one child table (its Tag) and serving as the parent of that table's view.
class IGroupPageControl : public IGroupViewBase {
public:
  virtual int PageCount() const = 0;
  // Appends an empty, visible page without table; answers its position.
  virtual int AddPage() = 0;
  // The page as the parent of a child table's view.
  virtual ITableView* PageSite(int index) = 0;
  virtual std::string PageCaption(int index) const = 0;
  virtual void SetPageCaption(int index, const std::string& caption) = 0;
  // Whether the page has a tab.
  virtual bool PageVisible(int index) const = 0;
  virtual void SetPageVisible(int index, bool visible) = 0;
  // The table the page holds (its Tag); none when cleared.
  virtual TBaseTable* PageTable(int index) const = 0;
  virtual void SetPageTable(int index, TBaseTable* table) = 0;
  // The active page; -1 when none. Setting it does not fire OnChange.
  virtual int ActivePageIndex() const = 0;
  virtual void SetActivePageIndex(int index) = 0;
  // Moves the page at `from` to position `to`.
  virtual void MovePage(int from, int to) = 0;
  // The menu of the control itself (none: each child's view shows the child's menu).
  virtual void SetPopupMenu(TTablePopupMenu* menu) = 0;
  virtual TTablePopupMenu* PopupMenu() const = 0;
  // Tab position 0 top, 1 bottom, 2 left, 3 right; style 0 tabs, 1 buttons, 2 flat buttons.
  virtual void SetTabPosition(int position) = 0;
  virtual void SetTabStyle(int style) = 0;
  // The position of the tab under a point of the control; -1 when there is none.
  virtual int TabAt(int x, int y) const = 0;
  // Sets the caption of the document window's tab the control sits on directly; false when
  // its parent is no such tab.
  virtual bool SetHostTabCaption(const std::string& caption) = 0;

  // The user activated another page.
  std::function<void()> OnChange;
  // A tab of this control was dragged and dropped at a point of the control.
  std::function<void(int x, int y)> OnTabDrop;
};

using TGroupPageControlFactory = std::function<std::unique_ptr<IGroupPageControl>(ITableView* owner)>;
// The window side binds it at start-up; without one a tabbed group makes no view.
struct BGroupPageControlFactory {
  using Type = TGroupPageControlFactory;
  static constexpr std::string_view Name = "GroupPageControlFactory";
  static Type Default() { return {}; }
};
std::unique_ptr<IGroupPageControl> NewGroupPageControl(ITableView* owner);

class TGroupTreeNode;
class TGroupTreeNodes;

// The tree group's view: a panel with the tree on the left, a splitter, and the area where the
// current child table's view shows. The tree shows the group's nodes as they stand.
class IGroupTreeView : public IGroupViewBase {
public:
  // The nodes changed (added, removed, moved, renamed, expanded or selected): show them again.
  virtual void TreeChanged(const TGroupTreeNodes& nodes) = 0;
  virtual void SetTreeWidth(int width) = 0;
  // The area beside the tree, the parent of the child tables' views.
  virtual ITableView* ChildSite() = 0;
  // Shows this child view above the others.
  virtual void BringToFront(ITableView* view) = 0;
  // Starts editing the node's caption; the edited text comes back through OnEdited.
  virtual void EditNode(TGroupTreeNode* node) = 0;
  // The menu of the tree.
  virtual void SetPopupMenu(TTablePopupMenu* menu) = 0;

  // The user selected a node.
  std::function<void(TGroupTreeNode* node)> OnChange;
  // The user finished editing a caption.
  std::function<void(TGroupTreeNode* node, const std::string& text)> OnEdited;
  // A mouse button went up over a node (none: over no node).
  std::function<void(TGroupTreeNode* node)> OnMouseUp;
  // Whether a node dragged inside the tree may be dropped on `target`.
  std::function<bool(TGroupTreeNode* dragged, TGroupTreeNode* target)> OnDragOver;
  std::function<void(TGroupTreeNode* dragged, TGroupTreeNode* target)> OnDragDrop;
};

using TGroupTreeViewFactory = std::function<std::unique_ptr<IGroupTreeView>(ITableView* owner)>;
// The window side binds it at start-up; without one a tree group makes no view.
struct BGroupTreeViewFactory {
  using Type = TGroupTreeViewFactory;
  static constexpr std::string_view Name = "GroupTreeViewFactory";
  static Type Default() { return {}; }
};
std::unique_ptr<IGroupTreeView> NewGroupTreeView(ITableView* owner);
