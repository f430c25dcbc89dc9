/*
 * Carries table groups between an abstract view interface and Qt. What the group wants comes in
 * through the interface methods. What the user does goes out through callbacks such as OnChange,
 * OnTabDrop and OnDragDrop, which may be unset and are tested before each call. Page and tree
 * changes that could echo back as signals run with FSilent set, so the group isn't told of its own
 * work. A drop moves nothing by itself: it is only reported, and a new order arrives through
 * MovePage or TreeChanged. Nodes and tables are held as borrowed pointers.
 */
#include "tables/ui/GroupViews.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "doc/ui/PopupMenu.h"
#include "tables/ui/ViewDocking.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


// The mime type of a tab dragged inside one page control.
constexpr const char* kTabMime = "application/x-lumtrex-group-tab";
// Compared with the Manhattan length of the move: two pixels right and one down make 3 and start a
// drag, two pixels right alone do not.
constexpr int kDragThreshold = 3;

// The Qt menu is built anew from the source at each popup, so later changes to the source show the
// next time. exec blocks until the menu closes, which is why the menu can live on the stack. A
// null source pops up nothing.
void PopupMenuAt(TTablePopupMenu* source, const QPoint& globalPos) {
  if (!source) return;
  QMenu menu;
  BuildQtPopupMenu(*source, menu);
  menu.exec(globalPos);
}

}  // namespace

// -- TViewSite -----------------------------------------------------------------------------------

TViewSite::TViewSite(QWidget* parent, bool stacked) : QWidget(parent) {
  // Only a stacked site gets a layout that shows one view at a time. Otherwise FStack stays null
  // and BringToFront does nothing.
  if (stacked) {
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);
  }
}

// The views docked here belong to their tables, which free them: they leave before Qt would
// free them with the site.
TViewSite::~TViewSite() {
  for (QObject* child : children()) {
    if (auto* widget = qobject_cast<QWidget*>(child); widget && dynamic_cast<ITableView*>(widget)) {
      widget->hide();
      widget->setParent(nullptr);
    }
  }
}

void TViewSite::DockInto(ITableView* site) { DockWidgetInto(this, site); }

// A null view, or one that isn't in the stack, is ignored and the current view stays in front.
void TViewSite::BringToFront(QWidget* view) {
  if (FStack && view && FStack->indexOf(view) >= 0) FStack->setCurrentWidget(view);
}

// -- TGroupPageControlView -----------------------------------------------------------------------

TGroupPageControlView::TGroupPageControlView(QWidget* parent) : TPageControl(parent) {
  setAcceptDrops(true);
  // Presses on the tabs reach the tab bar, presses beside them reach the control itself, so the
  // filter has to sit on both for the group's menu to open in either place.
  tabBar()->installEventFilter(this);
  installEventFilter(this);
  connect(this, &QTabWidget::currentChanged, this, Guarded([this](int) {
    if (!FSilent && OnChange) OnChange();
  }));
  // OnEnter is called only when focus crosses from outside to inside. Moving between two widgets
  // within the control, or leaving it, reports nothing.
  FFocusWatch.Start(this, [this](QWidget* old, QWidget* now) {
    if (now && (now == this || isAncestorOf(now)) && !(old && (old == this || isAncestorOf(old))) && OnEnter)
      OnEnter();
  });
}

TGroupPageControlView::~TGroupPageControlView() {
  // A page change during teardown must not call back into the group, so the flag is set and the
  // callback dropped before the bases go.
  FSilent = true;
  OnChange = nullptr;
}

template <class F>
void TGroupPageControlView::Silently(F&& change) {
  // The former value is put back rather than false, so a silent change nested in another doesn't
  // end the outer silence early.
  const bool was = FSilent;
  FSilent = true;
  change();
  FSilent = was;
}

void TGroupPageControlView::DockInto(ITableView* site) { DockWidgetInto(this, site); }

// Null when the index is outside the pages or the page is not a site; PageTable and SetPageTable
// rely on this instead of checking ranges.
TViewSite* TGroupPageControlView::Site(int index) const { return qobject_cast<TViewSite*>(widget(index)); }

int TGroupPageControlView::AddPage() {
  int index = -1;
  // The first page added to an empty tab widget becomes current and emits currentChanged, hence
  // the silence. The tab widget takes ownership of the new site.
  Silently([&] { index = addTab(new TViewSite, QString()); });
  return index;
}

std::string TGroupPageControlView::PageCaption(int index) const { return tabText(index).toStdString(); }

void TGroupPageControlView::SetPageCaption(int index, const std::string& caption) { setTabText(index, Q(caption)); }

void TGroupPageControlView::SetPageVisible(int index, bool visible) {
  // Hiding the current tab makes Qt pick another one, which would otherwise look like the user's
  // choice.
  Silently([&] { setTabVisible(index, visible); });
}

// The table is kept on the site rather than in a list by index, so it stays with its page when
// tabs are moved.
TBaseTable* TGroupPageControlView::PageTable(int index) const {
  TViewSite* site = Site(index);
  return site ? site->Table : nullptr;
}

void TGroupPageControlView::SetPageTable(int index, TBaseTable* table) {
  if (TViewSite* site = Site(index)) site->Table = table;
}

void TGroupPageControlView::SetActivePageIndex(int index) {
  Silently([&] { setCurrentIndex(index); });
}

void TGroupPageControlView::MovePage(int from, int to) {
  // Moving the tab on the bar makes the tab widget move its page along. With tabs A, B, C, a move
  // from 0 to 2 gives B, C, A.
  Silently([&] { tabBar()->moveTab(from, to); });
}

void TGroupPageControlView::SetTabPosition(int position) {
  static constexpr QTabWidget::TabPosition kPositions[] = {QTabWidget::North, QTabWidget::South, QTabWidget::West,
                                                           QTabWidget::East};
  // 0 to 3 stand for top, bottom, left and right; other values leave the tabs where they are.
  if (position >= 0 && position < 4) setTabPosition(kPositions[position]);
}

// Tabs, buttons with a frame, or flat buttons without one.
void TGroupPageControlView::SetTabStyle(int style) {
  // Each known style sets both the document mode and the style sheet, so nothing of the previous
  // style remains whatever the order of switching. Other values change nothing.
  switch (style) {
    case 0:
      setDocumentMode(false);
      tabBar()->setStyleSheet(QString());
      break;
    case 1:
      setDocumentMode(true);
      tabBar()->setStyleSheet(QStringLiteral(
          "QTabBar::tab { border: 1px outset #8a8c95; padding: 3px 8px; margin: 1px; background: #ececec; }"
          "QTabBar::tab:selected { border-style: inset; background: #d8d8d8; }"));
      break;
    case 2:
      setDocumentMode(true);
      tabBar()->setStyleSheet(QStringLiteral(
          "QTabBar::tab { border: none; padding: 3px 8px; margin: 1px; background: transparent; }"
          "QTabBar::tab:selected { background: #d0d8e8; }"));
      break;
    default: break;
  }
}

// Takes coordinates of the control, the same that OnTabDrop receives, and maps them to the bar.
// The result is -1 where there is no tab.
int TGroupPageControlView::TabAt(int x, int y) const {
  return tabBar()->tabAt(tabBar()->mapFrom(this, QPoint(x, y)));
}

bool TGroupPageControlView::SetHostTabCaption(const std::string& caption) {
  // For a group that itself sits on a page of an outer tab widget. QTabWidget keeps its pages in
  // an inner QStackedWidget, so the host is three parents up: page, stack, tab widget. If a link
  // is missing, the answer is false and no caption changes.
  QWidget* page = parentWidget();
  QWidget* stack = page ? page->parentWidget() : nullptr;
  auto* host = stack && qobject_cast<QStackedWidget*>(stack) ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  if (!host || host->indexOf(page) < 0) return false;
  host->setTabText(host->indexOf(page), Q(caption));
  return true;
}

void TGroupPageControlView::PopupGroupMenu(const QPoint& globalPos) { PopupMenuAt(FGroupMenu, globalPos); }

// A right press pops up the group's menu; a left press and a move of three pixels with at
// least two pages start dragging the active tab.
bool TGroupPageControlView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != tabBar() && watched != this) return TPageControl::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        PopupGroupMenu(mouse->globalPosition().toPoint());
        // The press is swallowed, so a right press doesn't also reach the tab bar's own handling.
        return true;
      }
      if (mouse->button() == Qt::LeftButton && watched == tabBar()) {
        // Only a press on the bar arms a drag. The event still goes on to Qt afterwards, so the
        // pressed tab can become the current one before the drag begins.
        FPressed = true;
        FPressPos = mouse->position().toPoint();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!FPressed || !(mouse->buttons() & Qt::LeftButton) || count() < 2 || currentIndex() < 0) break;
      if ((mouse->position().toPoint() - FPressPos).manhattanLength() < kDragThreshold) break;
      // Cleared before exec, which runs its own event loop until the drop; the release may never
      // reach this filter, and a flag left set could start another drag.
      FPressed = false;
      auto* drag = new QDrag(this);
      auto* mime = new QMimeData;
      // The data names the control, not the tab: it is the control's address as decimal text.
      // Which tab is dragged follows from the current index.
      mime->setData(kTabMime, QByteArray::number(reinterpret_cast<qulonglong>(this)));
      drag->setMimeData(mime);
      drag->exec(Qt::MoveAction);
      return true;
    }
    case QEvent::MouseButtonRelease: FPressed = false; break;
    default: break;
  }
  return TPageControl::eventFilter(watched, event);
}

namespace {
// The address is compared as text and never turned back into a pointer, so a tab from another
// control simply doesn't match.
bool FromThisControl(const QMimeData* mime, const QObject* control) {
  return mime && mime->hasFormat(kTabMime) &&
         mime->data(kTabMime) == QByteArray::number(reinterpret_cast<qulonglong>(control));
}
}  // namespace

void TGroupPageControlView::dragEnterEvent(QDragEnterEvent* event) {
  if (FromThisControl(event->mimeData(), this))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TGroupPageControlView::dragMoveEvent(QDragMoveEvent* event) {
  // Positions at x of 0 or less are refused, even for the control's own tabs.
  if (FromThisControl(event->mimeData(), this) && event->position().x() > 0)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TGroupPageControlView::dropEvent(QDropEvent* event) {
  if (!FromThisControl(event->mimeData(), this)) return;
  event->acceptProposedAction();
  const QPoint at = event->position().toPoint();
  // The point is passed in the control's coordinates, ready for TabAt.
  if (OnTabDrop) OnTabDrop(at.x(), at.y());
}

// -- TGroupTreeWidget ----------------------------------------------------------------------------

TGroupTreeWidget::TGroupTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  // Items carry the editable flag, but no click or key opens the editor; EditNode does so by
  // calling editItem.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::InternalMove);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

// The item holds the node's address as a number, so the result is good only while the group keeps
// that node. A null item, or one without the data, gives null.
TGroupTreeNode* TGroupTreeWidget::NodeOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TGroupTreeNode*>(item->data(0, Qt::UserRole).value<qulonglong>()) : nullptr;
}

void TGroupTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
  // Qt's handling runs first for scrolling and the drop indicator; its verdict is then replaced by
  // the group's. Drags from other widgets are refused, and a null target means the empty area
  // below the nodes.
  QTreeWidget::dragMoveEvent(event);
  TGroupTreeNode* dragged = NodeOf(currentItem());
  TGroupTreeNode* target = NodeAt(event->position().toPoint());
  const bool ok = event->source() == this && Owner && Owner->OnDragOver && Owner->OnDragOver(dragged, target);
  if (ok)
    event->acceptProposedAction();
  else
    event->ignore();
}

// The group moves the node and shows the tree again; Qt moves nothing itself.
void TGroupTreeWidget::dropEvent(QDropEvent* event) {
  TGroupTreeNode* dragged = NodeOf(currentItem());
  TGroupTreeNode* target = NodeAt(event->position().toPoint());
  // After a drag that ends as a move, Qt's startDrag removes the dragged rows. Reporting
  // IgnoreAction prevents this, and the base handler is not called either.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (event->source() == this && Owner && Owner->OnDragDrop) Owner->OnDragDrop(dragged, target);
}

void TGroupTreeWidget::mousePressEvent(QMouseEvent* event) {
  GuardedCall([&] {
    // Qt goes first so that the pressed node is already current when a drag or a drop asks for
    // currentItem.
    QTreeWidget::mousePressEvent(event);
    FPressed = event->button() == Qt::LeftButton;
    FPressPos = event->position().toPoint();
  });
}

// A selected node starts dragging once the mouse moved three pixels with the left button down.
void TGroupTreeWidget::mouseMoveEvent(QMouseEvent* event) {
  GuardedCall([&] {
    if (FPressed && (event->buttons() & Qt::LeftButton) && currentItem() &&
        (event->position().toPoint() - FPressPos).manhattanLength() >= kDragThreshold) {
      // startDrag blocks until the drop, so the flag is cleared first, and the base class doesn't
      // see this move.
      FPressed = false;
      startDrag(Qt::MoveAction);
      return;
    }
    QTreeWidget::mouseMoveEvent(event);
  });
}

void TGroupTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
  GuardedCall([&] {
    FPressed = false;
    QTreeWidget::mouseReleaseEvent(event);
    if (Owner && Owner->OnMouseUp) Owner->OnMouseUp(NodeAt(event->position().toPoint()));
  });
}

void TGroupTreeWidget::contextMenuEvent(QContextMenuEvent* event) {
  GuardedCall([&] {
    // The group hears of the node under the mouse, or null, before the menu is built, so changes
    // it makes to the menu in that callback are shown.
    if (Owner && Owner->OnMouseUp) Owner->OnMouseUp(NodeAt(event->pos()));
    PopupMenuAt(Menu, event->globalPos());
  });
}

// -- TGroupTreePanel -----------------------------------------------------------------------------

TGroupTreePanel::TGroupTreePanel(QWidget* parent)
    : QWidget(parent), FTree(new TGroupTreeWidget), FSplitter(new QSplitter(Qt::Horizontal)), FSite(new TViewSite(nullptr, true)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FSplitter);
  FSplitter->addWidget(FTree);
  FSplitter->addWidget(FSite);
  // Index 1 is the site, by the order of the two addWidget calls; extra width goes there and the
  // tree keeps its own.
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setChildrenCollapsible(false);
  FTree->setMinimumWidth(1);  // the group's width rules, not the tree's size hint
  FSplitter->setHandleWidth(4);
  FSplitter->setStyleSheet(QStringLiteral("QSplitter::handle { border-left: 1px solid #a0a0a0; border-right: 1px solid #ffffff; }"));
  FTree->Owner = this;
  connect(FTree, &QTreeWidget::currentItemChanged, this, Guarded([this](QTreeWidgetItem* item, QTreeWidgetItem*) {
    if (!FSilent && OnChange) OnChange(TGroupTreeWidget::NodeOf(item));
  }));
  // itemChanged also fires when code sets an item's text or flags, so only the FSilent test tells
  // an edit by the user from a rebuild.
  connect(FTree, &QTreeWidget::itemChanged, this, Guarded([this](QTreeWidgetItem* item, int) {
    if (!FSilent && OnEdited) OnEdited(TGroupTreeWidget::NodeOf(item), item->text(0).toStdString());
  }));
  FFocusWatch.Start(this, [this](QWidget*, QWidget* now) {
    // Only the tree itself counts here; focus moving into a child table's view doesn't report an
    // entry.
    if (now == FTree && OnEnter) OnEnter();
  });
  SetTreeWidth(150);
}

TGroupTreePanel::~TGroupTreePanel() {
  FSilent = true;
  OnChange = nullptr;
  OnEdited = nullptr;
}

void TGroupTreePanel::DockInto(ITableView* site) { DockWidgetInto(this, site); }

void TGroupTreePanel::SetTreeWidth(int width) {
  // The splitter may still be narrow before its first layout, so the site is granted at least 200.
  // A width of 150 in a splitter of 100 gives 150 and 200; in one of 800 it gives 150 and 650.
  const int total = std::max(FSplitter->width(), width + 200);
  FSplitter->setSizes({width, total - width});
}

void TGroupTreePanel::AddItems(QTreeWidgetItem* parentItem, const TGroupTreeNode* parent,
                               const TGroupTreeNodes& nodes, QTreeWidgetItem*& selected) {
  // A null parent stands for the top level; each deeper level comes from the recursive call, which
  // passes the same selected reference down.
  const int count = parent ? parent->Count() : nodes.TopCount();
  for (int i = 0; i < count; ++i) {
    const TGroupTreeNode* node = parent ? parent->Item(i) : nodes.Top(i);
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(FTree);
    item->setText(0, Q(node->Text));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<qulonglong>(node)));
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    if (node == nodes.Selected) selected = item;
    AddItems(item, node, nodes, selected);
    // The rebuild creates fresh items, so the open or closed state has to be restored from the
    // node.
    item->setExpanded(node->Expanded);
  }
}

void TGroupTreePanel::TreeChanged(const TGroupTreeNodes& nodes) {
  const bool was = FSilent;
  // Clearing, filling and selecting all emit signals that would otherwise reach the group as
  // choices and edits in the middle of the rebuild.
  FSilent = true;
  FTree->setUpdatesEnabled(false);
  // Deletes every item, so no QTreeWidgetItem pointer may be kept across this call; ItemOf finds
  // the new one.
  FTree->clear();
  QTreeWidgetItem* selected = nullptr;
  AddItems(nullptr, nullptr, nodes, selected);
  FTree->setCurrentItem(selected);
  if (!selected) FTree->clearSelection();
  FTree->setUpdatesEnabled(true);
  FSilent = was;
}

QTreeWidgetItem* TGroupTreePanel::ItemOf(const TGroupTreeNode* node) const {
  // Searches the whole tree comparing addresses only; a node that isn't shown gives null, and
  // EditNode then does nothing.
  for (QTreeWidgetItemIterator it(FTree); *it; ++it)
    if (TGroupTreeWidget::NodeOf(*it) == node) return *it;
  return nullptr;
}

void TGroupTreePanel::BringToFront(ITableView* view) { FSite->BringToFront(dynamic_cast<QWidget*>(view)); }

void TGroupTreePanel::EditNode(TGroupTreeNode* node) {
  if (QTreeWidgetItem* item = ItemOf(node)) FTree->editItem(item, 0);
}

// -- Installation --------------------------------------------------------------------------------

std::unique_ptr<IGroupPageControl> MakeGroupPageControlView(ITableView* owner) {
  // An owner that is null or not a widget gives a control without a parent, for which HasParent
  // answers false.
  return std::make_unique<TGroupPageControlView>(dynamic_cast<QWidget*>(owner));
}

std::unique_ptr<IGroupTreeView> MakeGroupTreePanel(ITableView* owner) {
  return std::make_unique<TGroupTreePanel>(dynamic_cast<QWidget*>(owner));
}
