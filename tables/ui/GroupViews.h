// The Qt views of the table groups: the page control of the tabbed group (a tab per child
// table, tabs dragged to new places, the group's menu on a right press) and the tree panel of
// the tree group (the tree, a splitter, and the area where the child tables' views stack).
// Child views dock into TViewSite widgets; when a group view goes, the child views still
// inside are handed back to their tables (unparented) rather than destroyed with it.
// InstallTablesUi (TablesUi.h) binds them as the views every group creates.
#pragma once

#include <QPoint>
#include <QTreeWidget>
#include <QWidget>

#include "base/ui/AppFocusWatch.h"
#include "base/ui/controls/PageControl.h"
#include "tables/groups/GroupTreeNodes.h"
#include "tables/groups/GroupViews.h"

class QSplitter;
class QStackedLayout;

// A widget other views dock into (a tab page, the tree panel's child area).
class TViewSite : public QWidget, public ITableView {
  Q_OBJECT
public:
  explicit TViewSite(QWidget* parent = nullptr, bool stacked = false);
  ~TViewSite() override;
  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  // Shows the docked view above the others (stacked sites only).
  void BringToFront(QWidget* view);
  TBaseTable* Table = nullptr;  // the tab page's Tag

private:
  QStackedLayout* FStack = nullptr;
};

class TGroupPageControlView : public TPageControl, public IGroupPageControl {
  Q_OBJECT
public:
  explicit TGroupPageControlView(QWidget* parent = nullptr);
  ~TGroupPageControlView() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  bool HasParent() const override { return parentWidget() != nullptr; }
  void SetGroupMenu(TTablePopupMenu* menu) override { FGroupMenu = menu; }
  int PageCount() const override { return count(); }
  int AddPage() override;
  ITableView* PageSite(int index) override { return Site(index); }
  std::string PageCaption(int index) const override;
  void SetPageCaption(int index, const std::string& caption) override;
  bool PageVisible(int index) const override { return isTabVisible(index); }
  void SetPageVisible(int index, bool visible) override;
  TBaseTable* PageTable(int index) const override;
  void SetPageTable(int index, TBaseTable* table) override;
  int ActivePageIndex() const override { return currentIndex(); }
  void SetActivePageIndex(int index) override;
  void MovePage(int from, int to) override;
  void SetPopupMenu(TTablePopupMenu* menu) override { FPopupMenu = menu; }
  TTablePopupMenu* PopupMenu() const override { return FPopupMenu; }
  void SetTabPosition(int position) override;
  void SetTabStyle(int style) override;
  int TabAt(int x, int y) const override;
  bool SetHostTabCaption(const std::string& caption) override;

  // Pops up the group's menu at a global position (what a right press does).
  void PopupGroupMenu(const QPoint& globalPos);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  TViewSite* Site(int index) const;
  // Runs a change the group makes without telling the group of it.
  template <class F>
  void Silently(F&& change);

  TTablePopupMenu* FGroupMenu = nullptr;
  TTablePopupMenu* FPopupMenu = nullptr;
  bool FSilent = false;
  QPoint FPressPos;
  bool FPressed = false;

private:
  TAppFocusWatch FFocusWatch;  // last: cut before the members and bases go
};

// The tree of the tree panel: drops go to the group, never to Qt's own item moves.
class TGroupTreeWidget : public QTreeWidget {
  Q_OBJECT
public:
  explicit TGroupTreeWidget(QWidget* parent = nullptr);
  static TGroupTreeNode* NodeOf(const QTreeWidgetItem* item);
  TGroupTreeNode* NodeAt(const QPoint& pos) const { return NodeOf(itemAt(pos)); }
  IGroupTreeView* Owner = nullptr;

protected:
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

public:
  TTablePopupMenu* Menu = nullptr;

private:
  QPoint FPressPos;
  bool FPressed = false;
};

class TGroupTreePanel : public QWidget, public IGroupTreeView {
  Q_OBJECT
public:
  explicit TGroupTreePanel(QWidget* parent = nullptr);
  ~TGroupTreePanel() override;

  void SetVisible(bool visible) override { setVisible(visible); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { update(); }
  void DockInto(ITableView* site) override;
  bool HasParent() const override { return parentWidget() != nullptr; }
  void SetGroupMenu(TTablePopupMenu* menu) override { FTree->Menu = menu; }
  void TreeChanged(const TGroupTreeNodes& nodes) override;
  void SetTreeWidth(int width) override;
  ITableView* ChildSite() override { return FSite; }
  void BringToFront(ITableView* view) override;
  void EditNode(TGroupTreeNode* node) override;
  void SetPopupMenu(TTablePopupMenu* menu) override { FTree->Menu = menu; }

  TGroupTreeWidget* Tree() const { return FTree; }
  QSplitter* Splitter() const { return FSplitter; }
  QTreeWidgetItem* ItemOf(const TGroupTreeNode* node) const;

private:
  void AddItems(QTreeWidgetItem* parentItem, const TGroupTreeNode* parent, const TGroupTreeNodes& nodes,
                QTreeWidgetItem*& selected);

  TGroupTreeWidget* FTree;
  QSplitter* FSplitter;
  TViewSite* FSite;
  bool FSilent = false;

private:
  TAppFocusWatch FFocusWatch;  // last: cut before the members and bases go
};

// The views of tabbed and tree groups in their owner's widget (the factories InstallTablesUi
// binds).
std::unique_ptr<IGroupPageControl> MakeGroupPageControlView(ITableView* owner);
std::unique_ptr<IGroupTreeView> MakeGroupTreePanel(ITableView* owner);
