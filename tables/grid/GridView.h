// IGridView: the grid a grid table shows itself in, as the table sees it. The table never
// touches a widget: it reads and sets the grid's layout (counts, fixed and grey areas, sizes,
// top-left and current cell, options, font), asks for repaints of cells or of the whole grid,
// moves the focus, opens timers, and receives the grid's events once it is bound
// (BindTable). The Qt grid of tables/ui implements it over TAdvDrawGrid; tests use an
// in-memory view over TGridCore that records what the table asked for.
//
// TCoreGridView implements every layout call over a TGridCore, so both views share the rules
// of the grid (index checks, fixed counts, visible counts) and differ only in the window side.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "doc/app/BaseTable.h"
#include "platform/gfx/Canvas.h"
#include "platform/process/Bindings.h"
#include "tables/grid/GridCore.h"
#include "tables/grid/GridPick.h"
#include "tables/grid/GridTypes.h"

class TGridTable;
class TTablePopupMenu;

// The mouse cursors of range editing: over a range, over its fill handle, over its border.
enum : int { crSelectCell = 900, crExtendCell = 901, crMoveCell = 902 };

// The hint check a grid calls on mouse moves (see TGridTable::GetCellHint).
using TGridHintCheck = std::function<void(int X, int Y, std::string& HintStr, int& ShowID)>;

// A repeating timer of the view's thread. Disabled when made.
class IGridTimer {
public:
  virtual ~IGridTimer() = default;
  virtual void SetEnabled(bool value) = 0;
  virtual bool Enabled() const = 0;
  virtual int Interval() const = 0;
  // A counter the table keeps on the timer (the drag timer's delay ticks).
  int Tag = 0;
};

class IGridView : public ITableView {
public:
  // The grid's events go to `table` from now on (its handlers OnDrawCell, OnClick...); none
  // unhooks them all. The view does not own the table.
  virtual void BindTable(TGridTable* table) = 0;
  virtual TGridTable* BoundTable() const = 0;

  // Dimensions. A fixed count at or above its count grows the count by the missing rows or
  // columns first; a count at or below the fixed count lowers the fixed count.
  virtual int RowCount() const = 0;
  virtual void SetRowCount(int value) = 0;
  virtual int ColCount() const = 0;
  virtual void SetColCount(int value) = 0;
  virtual int FixedRows() const = 0;
  virtual void SetFixedRows(int value) = 0;
  virtual int FixedCols() const = 0;
  virtual void SetFixedCols(int value) = 0;
  // The grey part of the fixed area, and whether fixed cells may be edited.
  virtual int ShowGrayRows() const = 0;
  virtual void SetShowGrayRows(int value) = 0;
  virtual int ShowGrayCols() const = 0;
  virtual void SetShowGrayCols(int value) = 0;
  virtual bool ShowFixedCols() const = 0;
  virtual bool ShowFixedEdit() const = 0;
  virtual void SetShowFixedEdit(bool value) = 0;

  // Sizes in pixels.
  virtual int DefaultRowHeight() const = 0;
  virtual void SetDefaultRowHeight(int value) = 0;
  virtual int ColWidths(int index) const = 0;
  virtual void SetColWidths(int index, int value) = 0;
  virtual int RowHeights(int index) const = 0;
  virtual void SetRowHeights(int index, int value) = 0;
  // The client area in pixels.
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  // Position. Setting Row or Col moves the current cell as a keyboard move does, so the
  // table hears the click.
  virtual int Row() const = 0;
  virtual void SetRow(int value) = 0;
  virtual int Col() const = 0;
  virtual void SetCol(int value) = 0;
  // Moves the current cell to (ACol, ARow) in one step (one click for the table).
  virtual void SetCurrentCell(int ACol, int ARow) = 0;
  virtual int TopRow() const = 0;
  virtual void SetTopRow(int value) = 0;
  virtual int LeftCol() const = 0;
  virtual void SetLeftCol(int value) = 0;
  // Scrolling rows and columns fully visible.
  virtual int VisibleRowCount() const = 0;
  virtual int VisibleColCount() const = 0;

  // Switches.
  virtual TGridOptions Options() const = 0;
  virtual void SetOptions(TGridOptions value) = 0;
  virtual bool FullRepaint() const = 0;
  virtual void SetFullRepaint(bool value) = 0;
  virtual bool DblClickEdit() const = 0;
  virtual void SetDblClickEdit(bool value) = 0;
  // The font cells start with; the table sets its height from the zoom.
  virtual TFont Font() const = 0;
  virtual void SetFont(const TFont& value) = 0;
  virtual void SetCtl3D(bool value) = 0;
  virtual void SetShowHint(bool value) = 0;
  // Whether the grid lets the editor change the current cell.
  virtual void SetCanModify(bool value) = 0;

  // What the mouse is doing to the grid (sizing or moving rows and columns, selecting).
  virtual TGridState GridState() const = 0;
  // The background of the fixed cells.
  virtual TColor FixedColor() const { return clBtnFace; }

  // The in-place editor: closing it (false) keeps what it holds unposted.
  virtual bool EditorMode() const = 0;
  virtual void SetEditorMode(bool value) = 0;
  // The grid or its editor has the keyboard focus.
  virtual bool Focused() const = 0;
  virtual void SetFocus() = 0;
  // Sends a window message to the grid; the grid's answer.
  virtual int32_t Perform(uint32_t msg, uint32_t wParam, intptr_t lParam) = 0;

  // Repaints: the cells of a range (the whole grid with FullRepaint) or one cell. The
  // whole grid is ITableView::Invalidate.
  virtual void InvalidateRange(const TGridRect& range) = 0;
  virtual void InvalidateCell(int ACol, int ARow) = 0;
  // Hit test and cell rectangle, in client pixels.
  virtual void MouseToCell(int X, int Y, int& ACol, int& ARow) const = 0;
  virtual TRect CellRect(int ACol, int ARow) const = 0;
  // The mouse cursor in client pixels (it may lie outside the client area).
  virtual TPoint CursorPos() const = 0;

  // A timer of `interval` ms whose ticks call `tick`; the caller owns it and may free it at
  // any time, also after the view.
  virtual std::unique_ptr<IGridTimer> CreateTimer(int interval, std::function<void()> tick) = 0;

  // -- Interaction. The defaults do nothing, for views without a window. -------------------
  // The grid as the source of a row drag (what DragSource holds).
  virtual TObject* Control() { return nullptr; }
  // The grid's selected cells.
  virtual TGridRect Selection() const { return {Col(), Row(), Col(), Row()}; }
  // Selects from the anchor TopLeft() to BottomRight(), which becomes the current cell;
  // nothing for views without a selection.
  virtual void SetSelection(const TGridRect& value) { (void)value; }
  // The width of a column that was never sized.
  virtual int DefaultColWidth() const { return 64; }
  // Starts a row drag at once: the drag-over and drop events reach the grid under the mouse
  // until the button is released.
  virtual void BeginDrag() {}
  // The mouse cursor over the cells: 0 the default arrow, or crSelectCell, crExtendCell,
  // crMoveCell.
  virtual void SetCursorShape(int cursor) { (void)cursor; }
  // Repaints a part of the client area (pixels).
  virtual void InvalidateRect(const TRect& r) { (void)r; Invalidate(); }
  // Takes input or not (the grid is disabled during a drop).
  virtual void SetEnabled(bool value) { (void)value; }
  // The Shift and Ctrl keys held now.
  virtual TShiftState KeyboardShift() const { return 0; }
  // Opens the popup menu at the client point (X, Y).
  virtual void PopupMenuAt(TTablePopupMenu& menu, int X, int Y) { (void)menu, (void)X, (void)Y; }
  // The hint check the grid calls while it shows hints; none stops hints.
  virtual void SetHintCheck(TGridHintCheck check) { (void)check; }
  // Pick controls, owned by the caller (none when the view makes no widgets); the button
  // lies on the grid, the windows on the grid's parent.
  virtual std::unique_ptr<IGridPickButton> CreatePickButton() { return nullptr; }
  virtual std::unique_ptr<IGridPickList> CreatePickList() { return nullptr; }
  virtual std::unique_ptr<IGridPickCalendar> CreatePickCalendar() { return nullptr; }
  // Where a client point of the grid lies on its parent, and the parent's client size.
  virtual TPoint ClientToParent(TPoint p) const { return p; }
  virtual TSize ParentClientSize() const { return {ClientWidth(), ClientHeight()}; }
};

// What every view does the same way over the grid rules of TGridCore.
class TCoreGridView : public IGridView {
public:
  explicit TCoreGridView(TGridCore& core) : FCore(core) {}

  void BindTable(TGridTable* table) override { FTable = table; }
  TGridTable* BoundTable() const override { return FTable; }

  int RowCount() const override { return FCore.RowCount(); }
  void SetRowCount(int value) override { FCore.SetRowCount(value); }
  int ColCount() const override { return FCore.ColCount(); }
  void SetColCount(int value) override { FCore.SetColCount(value); }
  int FixedRows() const override { return FCore.FixedRows(); }
  void SetFixedRows(int value) override;
  int FixedCols() const override { return FCore.FixedCols(); }
  void SetFixedCols(int value) override;
  int ShowGrayRows() const override { return FCore.ShowGrayRows(); }
  void SetShowGrayRows(int value) override { FCore.SetShowGrayRows(value); }
  int ShowGrayCols() const override { return FCore.ShowGrayCols(); }
  void SetShowGrayCols(int value) override { FCore.SetShowGrayCols(value); }
  bool ShowFixedCols() const override { return FCore.ShowFixedCols(); }
  bool ShowFixedEdit() const override { return FCore.ShowFixedEdit(); }
  void SetShowFixedEdit(bool value) override { FCore.SetShowFixedEdit(value); }
  int DefaultRowHeight() const override { return FCore.DefaultRowHeight(); }
  void SetDefaultRowHeight(int value) override { FCore.SetDefaultRowHeight(value); }
  int ColWidths(int index) const override { return FCore.ColWidths(index); }
  void SetColWidths(int index, int value) override { FCore.SetColWidths(index, value); }
  int RowHeights(int index) const override { return FCore.RowHeights(index); }
  void SetRowHeights(int index, int value) override { FCore.SetRowHeights(index, value); }
  int ClientWidth() const override { return FCore.ClientWidth(); }
  int ClientHeight() const override { return FCore.ClientHeight(); }
  int Row() const override { return FCore.Row(); }
  void SetRow(int value) override { FCore.SetRow(value); }
  int Col() const override { return FCore.Col(); }
  void SetCol(int value) override { FCore.SetCol(value); }
  void SetCurrentCell(int ACol, int ARow) override { FCore.FocusCell(ACol, ARow, true); }
  int TopRow() const override { return FCore.TopRow(); }
  void SetTopRow(int value) override { FCore.SetTopRow(value); }
  int LeftCol() const override { return FCore.LeftCol(); }
  void SetLeftCol(int value) override { FCore.SetLeftCol(value); }
  int VisibleRowCount() const override { return FCore.VisibleRowCount(); }
  int VisibleColCount() const override { return FCore.VisibleColCount(); }
  TGridOptions Options() const override { return FCore.Options(); }
  void SetOptions(TGridOptions value) override { FCore.SetOptions(value); }
  bool FullRepaint() const override { return FCore.FullRepaint(); }
  void SetFullRepaint(bool value) override { FCore.SetFullRepaint(value); }
  bool DblClickEdit() const override { return FCore.DblClickEdit(); }
  void SetDblClickEdit(bool value) override { FCore.SetDblClickEdit(value); }
  void SetCanModify(bool value) override { FCore.SetCanModify(value); }
  TGridState GridState() const override { return FCore.GridState(); }
  bool EditorMode() const override { return FCore.EditorMode(); }
  void SetEditorMode(bool value) override { FCore.SetEditorMode(value); }
  int32_t Perform(uint32_t msg, uint32_t wParam, intptr_t) override { return FCore.Perform(msg, wParam); }
  void InvalidateRange(const TGridRect& range) override { FCore.InvalidateRange(range); }
  void InvalidateCell(int ACol, int ARow) override { FCore.InvalidateCell(ACol, ARow); }
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const override { FCore.MouseToCell(X, Y, ACol, ARow); }
  TRect CellRect(int ACol, int ARow) const override { return FCore.CellRect(ACol, ARow); }
  TObject* Control() override { return &FCore; }
  TGridRect Selection() const override { return FCore.Selection(); }
  void SetSelection(const TGridRect& value) override { FCore.SetSelection(value); }
  int DefaultColWidth() const override { return FCore.DefaultColWidth(); }

protected:
  TGridCore& FCore;
  TGridTable* FTable = nullptr;
};

// Makes the grid view a table shows; the window side binds it at start-up. Without one a
// grid table's CreateView makes no view.
using TGridViewFactory = std::function<std::unique_ptr<IGridView>(ITableView* owner)>;
struct BGridViewFactory {
  using Type = TGridViewFactory;
  static constexpr std::string_view Name = "GridViewFactory";
  static Type Default() { return {}; }
};
std::unique_ptr<IGridView> NewGridView(ITableView* owner);
