/*
 * Lets a TGridTable work through a Qt grid. BindTable fills the grid's event hooks with calls to
 * the table and Unhook empties them, so a view serves one table at a time. Repaint requests and
 * count changes first drop the texts the table keeps, then reach the grid; range cursors and the
 * drop marker are painted over the finished cells. A row drag runs from BeginDrag through DragOver
 * to EndDrag in the view where it began, which asks the table of whichever view lies under the
 * pointer.
 */
#include "tables/ui/GridTableView.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "doc/ui/PopupMenu.h"
#include "platform/ScopeExit.h"
#include "tables/grid/GridTable.h"
#include "base/ui/controls/HintExtend.h"
#include "tables/ui/PickListBox.h"
#include "tables/ui/ViewDocking.h"
#include "tables/ui/TableTheme.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// The timer is idle after construction and ticks repeatedly once enabled, until it is disabled or
// destroyed.
class TQtGridTimer : public IGridTimer {
public:
  TQtGridTimer(int interval, std::function<void()> tick) {
    FTimer.setInterval(interval);
    FTimer.setSingleShot(false);
    QObject::connect(&FTimer, &QTimer::timeout, Guarded([tick = std::move(tick)] { tick(); }));
  }
  void SetEnabled(bool value) override {
    if (value) {
      // Enabling a timer that already runs restarts its interval from zero.
      FTimer.start();
    } else {
      FTimer.stop();
    }
  }
  bool Enabled() const override { return FTimer.isActive(); }
  int Interval() const override { return FTimer.interval(); }

private:
  QTimer FTimer;
};

}  // namespace

// One object is both grid and view, so the view base gets a reference to the grid base of this
// same object.
TGridTableView::TGridTableView(QWidget* parent)
    : TAdvDrawGrid(parent), TCoreGridView(static_cast<TGridCore&>(*this)), FHintExt(new THintExtend(this)) {}

TGridTableView::~TGridTableView() {
  // Unhook clears FTable, so the pointer is copied first. The table is told last, when no hook
  // leads to it any more.
  if (TGridTable* table = FTable) {
    Unhook();
    table->GridViewDestroyed(this);
  }
}

void TGridTableView::DockInto(ITableView* site) {
  // A site that is not a widget, or is null, leaves the view where it is.
  if (dynamic_cast<QWidget*>(site)) DockWidgetInto(this, site);
}

std::unique_ptr<IGridTimer> TGridTableView::CreateTimer(int interval, std::function<void()> tick) {
  return std::make_unique<TQtGridTimer>(interval, std::move(tick));
}

TPoint TGridTableView::CursorPos() const {
  // The point is relative to the viewport and may lie outside it, with negative coordinates when
  // the pointer is left of or above the grid.
  const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
  return {p.x(), p.y()};
}

void TGridTableView::Unhook() {
  // A running drag is cancelled while FTable is still set, so the table being unbound still gets
  // its OnEndDrag.
  if (FDragging) EndDrag(false);
  SetHintCheck(nullptr);
  OnColumnMoved = nullptr;
  OnClick = nullptr;
  OnGetDisplayText = nullptr;
  OnGetEditText = nullptr;
  OnSetEditText = nullptr;
  OnKeyDown = nullptr;
  OnMouseDown = nullptr;
  OnMouseMove = nullptr;
  OnDblClick = nullptr;
  OnDrawCell = nullptr;
  OnTopLeftChanged = nullptr;
  OnColSized = nullptr;
  OnRowSized = nullptr;
  OnEnter = nullptr;
  OnExit = nullptr;
  OnBeforePaint = nullptr;
  OnAfterPaint = nullptr;
  OnMouseLeftDown = nullptr;
  OnMouseUp = nullptr;
  OnDrawFocusRect = nullptr;
  OnGetFocusRect = nullptr;
  OnMouseWheelDown = nullptr;
  OnMouseWheelUp = nullptr;
  OnShowEditor = nullptr;
  OnHideEditor = nullptr;
  OnBeforeExit = nullptr;
  OnKeyPress = nullptr;
  OnKeyUp = nullptr;
  OnGetCellStyle = nullptr;
  FTable = nullptr;
}

void TGridTableView::BindTable(TGridTable* table) {
  // The old table's hooks go first, also when null is passed, which only unbinds. The hooks set
  // below hold the plain table pointer, so the table must be unbound before it is destroyed.
  Unhook();
  if (!table) return;
  FTable = table;
  OnColumnMoved = [table](TObject*, int from, int to) { table->OnColumnMoved(from, to); };
  OnClick = [table](TObject*) { table->OnClick(); };
  OnGetDisplayText = [table](TObject*, int c, int r, std::string& v) { table->OnGetDisplayText(c, r, v); };
  OnGetEditText = [table](TObject*, int c, int r, std::string& v) { table->OnGetEditText(c, r, v); };
  OnSetEditText = [table](TObject*, int c, int r, const std::string& v) { table->OnSetEditText(c, r, v); };
  OnKeyDown = [table](TObject*, uint16_t& key, TShiftState shift) { table->OnKeyDown(key, shift); };
  OnMouseDown = [table](TObject*, TMouseButton b, TShiftState s, int x, int y) { table->RangeMouseDown(b, s, x, y); };
  OnMouseMove = [table](TObject*, TShiftState s, int x, int y) { table->RangeMouseMove(s, x, y); };
  OnDblClick = [table](TObject*) { table->OnDblClick(); };
  OnDrawCell = [this, table](TObject*, int c, int r, const TRect& rect, TGridDrawState state) {
    // Without a current canvas there is nothing to draw on and the table is not asked.
    if (TCanvas* canvas = Canvas()) table->OnDrawCell(*canvas, c, r, rect, state);
  };
  OnTopLeftChanged = [table](TObject*) { table->OnTopLeftChanged(); };
  OnColSized = [table](TObject*) { table->OnColSized(); };
  OnRowSized = [table](TObject*) { table->OnRowSized(); };
  OnEnter = [table](TObject*) { table->GridEnter(); };
  OnExit = [table](TObject*) { table->GridExit(); };
  OnBeforePaint = [table](TObject*) { table->OnBeforePaint(); };
  OnAfterPaint = [table](TObject*) { table->OnAfterPaint(); };
  OnMouseLeftDown = [table](TObject*, TMouseButton b, TShiftState s, int x, int y, bool& handle) {
    table->OnMouseLeftDown(b, s, x, y, handle);
  };
  OnMouseUp = [table](TObject*, TMouseButton b, TShiftState s, int x, int y) { table->OnMouseUp(b, s, x, y); };
  OnDrawFocusRect = [table](TObject*, TCanvas* canvas, int c, int r, TRect& rect) {
    // The table can refuse the focus rectangle for a cell; the grid's rectangle is used unchanged
    // when it agrees.
    if (canvas && table->DrawRangeFocusRect(c, r)) canvas->DrawFocusRect(rect);
  };
  // The table is asked once, at binding; without such an event the hook stays empty.
  if (table->HasFocusRectEvent())
    OnGetFocusRect = [table](TObject*, int c, int r, TRect& rect) { table->OnGetFocusRect(c, r, rect); };
  OnMouseWheelDown = [table](TObject*, TShiftState s, TPoint p, bool& handled) { table->OnMouseWheelDown(s, p, handled); };
  OnMouseWheelUp = [table](TObject*, TShiftState s, TPoint p, bool& handled) { table->OnMouseWheelUp(s, p, handled); };
  OnShowEditor = [table](TObject*, TInplaceEdit*, const TRect&) { table->OnShowEditor(); };
  OnHideEditor = [table](TObject*) { table->OnHideEditor(); };
  OnBeforeExit = [table](TObject*, bool& canExit) { table->OnBeforeExit(canExit); };
  OnKeyPress = [table](TObject*, char32_t& key) { table->OnKeyPress(key); };
  OnKeyUp = [table](TObject*, uint16_t& key, TShiftState shift) { table->OnKeyUp(key, shift); };
  OnGetCellStyle = [table](TObject*, int c, int r, TCellStyle& style) { table->GetMergeCellStyle(c, r, style); };
}

// -- Range cursors and overlays ---------------------------------------------------------------------

namespace {

// A cross of `arm` pixels each way, `thick` wide, in `fill` with a black edge.
QCursor CrossCursor(int arm, int thick, QColor fill) {
  // The size leaves a one-pixel clear margin around the cross. For arm 8 and thick 6 the pixmap is
  // 19 wide, the centre 9 and h 3, so the upright bar spans x 6 to 12 and y 1 to 17.
  const int size = 2 * arm + 3, c = size / 2;
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(fill);
  const int h = thick / 2;
  QPolygon cross;
  // The twelve corners run clockwise from the top left of the upright bar.
  cross << QPoint(c - h, 1) << QPoint(c + h, 1) << QPoint(c + h, c - h) << QPoint(size - 2, c - h)
        << QPoint(size - 2, c + h) << QPoint(c + h, c + h) << QPoint(c + h, size - 2) << QPoint(c - h, size - 2)
        << QPoint(c - h, c + h) << QPoint(1, c + h) << QPoint(1, c - h) << QPoint(c - h, c - h);
  p.drawPolygon(cross);
  // The painter must let go of the pixmap before the cursor is made from it.
  p.end();
  return QCursor(pixmap, c, c);
}

}  // namespace

QCursor RangeEditCursor(int id) {
  // Built at the first call instead of at program start, because a QPixmap needs the application
  // object to exist.
  static const QCursor selectCell = CrossCursor(8, 6, Qt::white);
  static const QCursor extendCell = CrossCursor(7, 2, Qt::black);
  switch (id) {
    case crSelectCell:
      return selectCell;
    case crExtendCell:
      return extendCell;
    case crMoveCell:
      return QCursor(Qt::SizeAllCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

// Over a column or row border the grid's sizing cursor stays, so sizing remains visible.
void TGridTableView::SetCursorShape(int cursor) {
  const Qt::CursorShape now = viewport()->cursor().shape();
  // Only crSelectCell gives way to the sizing cursor; the other ids replace it.
  if (cursor == crSelectCell && (now == Qt::SplitHCursor || now == Qt::SplitVCursor)) return;
  viewport()->setCursor(RangeEditCursor(cursor));
}

void TGridTableView::Invalidate() {
  // The texts go before the repaint is requested, so the next paint asks the table for fresh ones.
  if (FTable) FTable->DropCellTexts();
  TCustomGrid::Invalidate();
}

void TGridTableView::InvalidateRange(const TGridRect& range) {
  // The range may be given upside down: Top 7 and Bottom 3 drop rows 3 to 7. Texts are dropped by
  // whole rows, whatever columns the range covers.
  if (FTable) FTable->DropCellTexts(std::min(range.Top, range.Bottom), std::max(range.Top, range.Bottom));
  TGridCore::InvalidateRange(range);
}

void TGridTableView::InvalidateCell(int ACol, int ARow) {
  // Even for a single cell the texts of its whole row are dropped.
  if (FTable) FTable->DropCellTexts(ARow, ARow);
  TGridCore::InvalidateCell(ACol, ARow);
}

void TGridTableView::SetRowCount(int value) {
  if (FTable) FTable->DropCellTexts();
  TCoreGridView::SetRowCount(value);
}

void TGridTableView::SetColCount(int value) {
  if (FTable) FTable->DropCellTexts();
  TCoreGridView::SetColCount(value);
}

void TGridTableView::InvalidateRect(const TRect& r) {
  viewport()->update(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TGridTableView::paintEvent(QPaintEvent* event) {
  if (FTable) {
    // Handlers called during painting can unbind or change the table, so the one told of the start
    // is remembered for the end.
    TGridTable* table = FTable;
    table->BeginViewPaint();
    // Runs when this block is left, also by an exception, and so before the overlays below are
    // drawn.
    auto end = platform::ScopeExit([this, table] {
      if (FTable == table) table->EndViewPaint();  // a table unbound meanwhile was told in SetShowGrid
    });
    TAdvDrawGrid::paintEvent(event);
  } else {
    TAdvDrawGrid::paintEvent(event);
  }
  if (!FTable && FDropMarker.IsEmpty()) return;
  // A widget takes one active painter at a time, so the overlays get theirs only after the grid
  // has finished painting. FTable is tested again because painting may have unbound it.
  QPainter painter(viewport());
  TCanvas canvas(painter);
  if (FTable) FTable->DrawRangeCursors(canvas);
  if (!FDropMarker.IsEmpty()) {
    canvas.Brush() = TBrush{clBlue, bsSolid};
    canvas.FillRect(FDropMarker);
  }
}

// -- Row drags --------------------------------------------------------------------------------------

TShiftState TGridTableView::KeyboardShift() const {
  // Reads the keys as they are held now, not as they were at the last event Qt delivered.
  // Modifiers other than Shift and Ctrl are left out.
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  return TShiftState((m & Qt::ShiftModifier ? ssShift : 0) | (m & Qt::ControlModifier ? ssCtrl : 0));
}

void TGridTableView::BeginDrag() {
  if (FDragging) return;
  FDragging = true;
  FDragAccept = false;
  FDragTarget = nullptr;
  HideEdit();
  // The drag starts as refused; the cursor changes once DragOver finds a table that accepts.
  viewport()->setCursor(Qt::ForbiddenCursor);
}

void TGridTableView::SetDropMarker(const TRect& r) {
  if (r == FDropMarker) return;
  // Both the old and the new area are repainted, so the bar vanishes from one place as it appears
  // in the other.
  InvalidateRect(FDropMarker);
  FDropMarker = r;
  InvalidateRect(FDropMarker);
}

void TGridTableView::DragOver(TGridTableView* target, TPoint local) {
  if (!FDragging) return;
  // The view the pointer has left must lose its bar, since from here on only the new target is
  // updated.
  if (FDragTarget && FDragTarget != target) FDragTarget->SetDropMarker({});
  FDragTarget = target;
  FDragPoint = local;
  // Acceptance is decided anew at each move, so a yes from an earlier place cannot carry over to a
  // point without a table.
  FDragAccept = false;
  if (target && target->FTable) {
    target->FTable->OnDragOver(Control(), local.X, local.Y, FDragAccept);
    TRect marker;
    if (FDragAccept) {
      int col = -1, row = -1;
      target->MouseToCell(local.X, local.Y, col, row);
      // A bar on the top edge of the row the drop lands on.
      if (row >= 0) {
        const TRect cell = target->CellRect(target->LeftCol(), row);
        marker = {0, cell.Top - 1, target->ClientWidth(), cell.Top + 1};
      }
    }
    // When the table refuses, marker is still empty and this wipes the bar of the previous move.
    target->SetDropMarker(marker);
  }
  viewport()->setCursor(FDragAccept ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TGridTableView::EndDrag(bool drop) {
  if (!FDragging) return;
  // Cleared before any handler is called, so a nested EndDrag, for example from Unhook, returns at
  // once.
  FDragging = false;
  // The target's drop handler may destroy or unbind a view; the guarded pointer and its FTable are
  // therefore tested again before each use.
  QPointer<TGridTableView> target = FDragTarget;
  FDragTarget = nullptr;
  viewport()->unsetCursor();
  if (target) target->SetDropMarker({});
  if (drop && FDragAccept && target && target->FTable) target->FTable->OnDragDrop(Control(), FDragPoint.X, FDragPoint.Y);
  FDragAccept = false;
  // A drag within one grid has this view as target; the test keeps its table from being told
  // twice.
  if (target && target != this && target->FTable) target->FTable->OnEndDrag();
  if (FTable) FTable->OnEndDrag();
}

namespace {

// The grid view under a screen point, and the point in its client area.
TGridTableView* GridViewAt(const QPoint& global, TPoint& local) {
  // The widget under the pointer is usually the viewport or a control inside it, so the parents
  // are climbed until a grid view appears. Without one, local is left untouched.
  for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
    if (auto* view = qobject_cast<TGridTableView*>(w)) {
      const QPoint p = view->viewport()->mapFromGlobal(global);
      local = {p.x(), p.y()};
      return view;
    }
  }
  return nullptr;
}

}  // namespace

void TGridTableView::mouseMoveEvent(QMouseEvent* event) {
  GuardedCall([&] {
    if (!FDragging) return TAdvDrawGrid::mouseMoveEvent(event);
    TPoint local;
    // While a button is held Qt keeps sending mouse events to the widget where it was pressed, so
    // the grid under the pointer must be found from the screen position.
    TGridTableView* target = GridViewAt(event->globalPosition().toPoint(), local);
    DragOver(target, local);
  });
}

void TGridTableView::mouseReleaseEvent(QMouseEvent* event) {
  GuardedCall([&] {
    if (!FDragging) return TAdvDrawGrid::mouseReleaseEvent(event);
    TPoint local;
    TGridTableView* target = GridViewAt(event->globalPosition().toPoint(), local);
    // The release point may differ from the last move, so target, point and acceptance are
    // refreshed before the drop uses them.
    DragOver(target, local);
    EndDrag(true);
  });
}

void TGridTableView::resizeEvent(QResizeEvent* event) {
  TAdvDrawGrid::resizeEvent(event);
  // The grid handles its new size first, so the table sees it already applied.
  if (FTable) FTable->OnGridResize();
}

void TGridTableView::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    // Escape cancels without a drop and goes no further; outside a drag it reaches the grid as
    // usual.
    if (FDragging && event->key() == Qt::Key_Escape) {
      EndDrag(false);
      return event->accept();
    }
    TAdvDrawGrid::keyPressEvent(event);
  });
}

// -- Popup menu, hints, pick controls -----------------------------------------------------------------

void TGridTableView::PopupMenuAt(TTablePopupMenu& source, int X, int Y) {
  auto* menu = new QMenu(this);
  // popup returns while the menu is still open, so the menu lives on the heap and deletes itself
  // when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  BuildQtPopupMenu(source, *menu, MenuImages);
  menu->popup(viewport()->mapToGlobal(QPoint(X, Y)));
}

void TGridTableView::SetHintCheck(TGridHintCheck check) {
  // An empty check takes the hint helper off the viewport, which is how Unhook switches hints off.
  if (!check) {
    FHintExt->OnHintCheck = nullptr;
    FHintExt->SetControl(nullptr);
    return;
  }
  FHintExt->OnHintCheck = [check = std::move(check)](QObject*, int X, int Y, std::string& hint, int& id) {
    check(X, Y, hint, id);
  };
  FHintExt->SetControl(viewport());
}

QWidget* TGridTableView::PickParent() const {
  // A view without a parent widget serves as its own pick parent, so callers never get null.
  return parentWidget() ? parentWidget() : const_cast<TGridTableView*>(this);
}

std::unique_ptr<IGridPickButton> TGridTableView::CreatePickButton() {
  // The button sits inside the viewport, whereas lists and calendars are children of PickParent
  // and so can reach beyond the grid's edges.
  return std::make_unique<TGridPickButton>(viewport());
}

std::unique_ptr<IGridPickList> TGridTableView::CreatePickList() { return std::make_unique<TGridPickList>(PickParent()); }

std::unique_ptr<IGridPickCalendar> TGridTableView::CreatePickCalendar() {
  return std::make_unique<TGridPickCalendar>(PickParent());
}

TPoint TGridTableView::ClientToParent(TPoint p) const {
  // With the viewport at (10, 40) in the parent, the point (5, 6) becomes (15, 46). PickParent is
  // an ancestor of the viewport in both its cases, as mapTo demands.
  const QPoint q = viewport()->mapTo(PickParent(), QPoint(p.X, p.Y));
  return {q.x(), q.y()};
}

TSize TGridTableView::ParentClientSize() const {
  const QRect r = PickParent()->contentsRect();
  // QRect's right is left + width - 1, so adding one gives the far edge counted from the parent's
  // origin: left 4 and width 200 give 204. That matches the coordinates of ClientToParent.
  return {r.right() + 1, r.bottom() + 1};
}

std::unique_ptr<IGridView> MakeGridTableView(ITableView* owner) {
  // An owner that is null or not a widget gives a view without a parent.
  return std::make_unique<TGridTableView>(dynamic_cast<QWidget*>(owner));
}
