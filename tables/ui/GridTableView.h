// TGridTableView: the Qt grid a grid table shows itself in, TAdvDrawGrid behind IGridView.
// Binding a table hooks the grid's events to the table's handlers (drawing, texts, clicks,
// keys, mouse, scrolling, sizing, focus); merged titles of the table become merged blocks of
// the grid, so a title spans its columns. InstallTablesUi makes it the view every grid table
// creates.
#pragma once

#include <QPointer>

#include "doc/ui/PopupMenu.h"
#include "tables/grid/GridView.h"
#include "tables/ui/AdvDrawGrid.h"

class THintExtend;

class TGridTableView : public TAdvDrawGrid, public TCoreGridView {
  Q_OBJECT
public:
  explicit TGridTableView(QWidget* parent = nullptr);
  // Tells a bound table that its view is gone.
  ~TGridTableView() override;

  // The grid's own members and the view's share names; the view's (which forward to the
  // grid) are the ones callers of this class get.
  using TCoreGridView::RowCount;
  using TCoreGridView::ColCount;
  using TCoreGridView::FixedRows;
  using TCoreGridView::SetFixedRows;
  using TCoreGridView::FixedCols;
  using TCoreGridView::SetFixedCols;
  using TCoreGridView::ShowGrayRows;
  using TCoreGridView::SetShowGrayRows;
  using TCoreGridView::ShowGrayCols;
  using TCoreGridView::SetShowGrayCols;
  using TCoreGridView::ShowFixedCols;
  using TCoreGridView::ShowFixedEdit;
  using TCoreGridView::SetShowFixedEdit;
  using TCoreGridView::DefaultRowHeight;
  using TCoreGridView::SetDefaultRowHeight;
  using TCoreGridView::ColWidths;
  using TCoreGridView::SetColWidths;
  using TCoreGridView::RowHeights;
  using TCoreGridView::SetRowHeights;
  using TCoreGridView::ClientWidth;
  using TCoreGridView::ClientHeight;
  using TCoreGridView::Row;
  using TCoreGridView::SetRow;
  using TCoreGridView::Col;
  using TCoreGridView::SetCol;
  using TCoreGridView::SetCurrentCell;
  using TCoreGridView::TopRow;
  using TCoreGridView::SetTopRow;
  using TCoreGridView::LeftCol;
  using TCoreGridView::SetLeftCol;
  using TCoreGridView::VisibleRowCount;
  using TCoreGridView::VisibleColCount;
  using TCoreGridView::Options;
  using TCoreGridView::SetOptions;
  using TCoreGridView::FullRepaint;
  using TCoreGridView::SetFullRepaint;
  using TCoreGridView::DblClickEdit;
  using TCoreGridView::SetDblClickEdit;
  using TCoreGridView::SetCanModify;
  using TCoreGridView::GridState;
  using TCoreGridView::EditorMode;
  using TCoreGridView::SetEditorMode;
  using TCoreGridView::Perform;
  using TCoreGridView::MouseToCell;
  using TCoreGridView::CellRect;
  using TCoreGridView::Selection;

  // ITableView
  void SetVisible(bool value) override { setVisible(value); }
  bool Visible() const override { return isVisible(); }
  // Repaints asked for from outside drop the texts the bound table keeps for painting.
  void Invalidate() override;
  // Becomes a child of the site's widget and fills it.
  void DockInto(ITableView* site) override;

  // IGridView
  void BindTable(TGridTable* table) override;
  TFont Font() const override { return TCustomGrid::Font(); }
  void SetFont(const TFont& value) override { TCustomGrid::SetFont(value); }
  void SetCtl3D(bool value) override { FCtl3D = value; }
  void SetShowHint(bool value) override { FShowHint = value; }
  bool Focused() const override { return IsActiveControl(); }
  void SetFocus() override { setFocus(Qt::OtherFocusReason); }
  void InvalidateRange(const TGridRect& range) override;
  void InvalidateCell(int ACol, int ARow) override;
  // New row or column counts mean other rows: every kept text goes.
  void SetRowCount(int value) override;
  void SetColCount(int value) override;
  std::unique_ptr<IGridTimer> CreateTimer(int interval, std::function<void()> tick) override;
  TPoint CursorPos() const override;
  TObject* Control() override { return static_cast<TGridCore*>(this); }
  void BeginDrag() override;
  void SetCursorShape(int cursor) override;
  void InvalidateRect(const TRect& r) override;
  void SetEnabled(bool value) override { setEnabled(value); }
  TShiftState KeyboardShift() const override;
  // The table's menu at (X, Y), its items' images from MenuImages.
  void PopupMenuAt(TTablePopupMenu& menu, int X, int Y) override;
  TMenuImages MenuImages;
  void SetHintCheck(TGridHintCheck check) override;
  std::unique_ptr<IGridPickButton> CreatePickButton() override;
  std::unique_ptr<IGridPickList> CreatePickList() override;
  std::unique_ptr<IGridPickCalendar> CreatePickCalendar() override;
  TPoint ClientToParent(TPoint p) const override;
  TSize ParentClientSize() const override;
  TColor FixedColor() const override { return TCustomGrid::FixedColor(); }

  bool ShowHint() const noexcept { return FShowHint; }
  THintExtend* HintExt() const noexcept { return FHintExt; }

  // A row drag started by BeginDrag, as the mouse moves it: over `target` (none: over no
  // grid) at the target's client point; the target table decides whether it accepts and the
  // accepting grid marks the row the drop lands on.
  bool Dragging() const noexcept { return FDragging; }
  void DragOver(TGridTableView* target, TPoint local);
  // The drag ends: a drop on the last accepting target, or none when cancelled.
  void EndDrag(bool drop);
  // The drop marker painted over the cells (empty when none).
  TRect DropMarker() const noexcept { return FDropMarker; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The bound table learns of every size change of the grid (OnGridResize).
  void resizeEvent(QResizeEvent* event) override;
  // The widget the pick lists and calendars float in: the grid's parent.
  QWidget* PickParent() const;

private:
  void Unhook();
  void SetDropMarker(const TRect& r);
  bool FCtl3D = true;
  bool FShowHint = false;
  THintExtend* FHintExt = nullptr;
  bool FDragging = false;
  bool FDragAccept = false;
  TPoint FDragPoint;
  QPointer<TGridTableView> FDragTarget;
  TRect FDropMarker;
};

// The cursor of a range-editing cursor id (crSelectCell, crExtendCell, crMoveCell), made once.
QCursor RangeEditCursor(int id);

// The view of a grid table in its owner's widget (the grid view factory InstallTablesUi binds).
std::unique_ptr<IGridView> MakeGridTableView(ITableView* owner);
