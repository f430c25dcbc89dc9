// The mouse side of a grid table: presses (current cell, click selection, popup menu, pick
// button, range hit), moves (row drags, range selection, fill and move outlines with
// automatic scrolling), releases, and the drag-over and drop of rows dragged between grids.
#include <algorithm>
#include <cstdlib>

#include "base/core/services/UiServices.h"
#include "base/core/text/DateHelpers.h"
#include "doc/app/DragState.h"
#include "platform/ScopeExit.h"
#include "tables/grid/GridTable.h"

namespace {

// GetTimeMSec counts within the hour; a press held across the full hour still measures right.
constexpr int32_t kMSecPerHour = 3600000;
// A row drag starts only for a press held longer than the first and shorter than the second.
constexpr int32_t kDragMinHeld = 150;
constexpr int32_t kDragMaxHeld = 3000;
// Moving further than this from the press (either axis) means the user selects, not drags.
constexpr int kSelectSlack = 3;

int32_t HeldSince(int32_t pressed) { return ((GetTimeMSec() - pressed) % kMSecPerHour + kMSecPerHour) % kMSecPerHour; }

}  // namespace

// -- The view's interaction parts ------------------------------------------------------------------

void TGridTable::BindInteraction(IGridView* grid) {
  FreePickWin();
  FPickBtn = grid->CreatePickButton();
  if (FPickBtn) {
    FPickBtn->Tag = -1;
    FPickBtn->OnClick = [this] { SeleBtnClick(); };
    const int h = grid->DefaultRowHeight();
    FPickBtn->SetBounds({0, 0, 15, h});
    FPickBtn->SetVisible(false);
  }
  FPickCell = {-1, -1};
  FStatRange = {-1, -1, -1, -1};
  if (FEnabledRangeEdit) {
    FStatTimer = grid->CreateTimer(100, [this] { StatTimerTick(); });
    FRectCursor = std::make_unique<TRectCursor>(grid);
    FExtendCursor = std::make_unique<TExtendCursor>(grid);
  }
}

void TGridTable::ReleaseInteraction() {
  FRectCursor.reset();
  FExtendCursor.reset();
  FStatTimer.reset();
  FreePickWin();
  FPickBtn.reset();
  if (FShowGrid) {
    FShowGrid->SetHintCheck(nullptr);
    if (DragSource && DragSource == FShowGrid->Control()) DragSource = nullptr;
  }
}

// -- Presses ------------------------------------------------------------------------------------------

// A right click inside the range only opens the popup menu, so the range stays for the
// menu's commands.
void TGridTable::RangeMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FEnabledRangeEdit && FShowGrid && Button == mbRight && FPopupMenu && !ReadOnly() &&
      !FShowGrid->EditorMode() && FRangeRow1 >= 0) {
    int col = -1, row = -1;
    FShowGrid->MouseToCell(X, Y, col, row);
    if (MouseRange1().Contains(col, row)) {
      FShowGrid->PopupMenuAt(*FPopupMenu, X, Y);
      return;
    }
  }
  OnMouseDown(Button, Shift, X, Y);
}

void TGridTable::OnMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  MouseDownTime = GetTimeMSec();
  SelectRange = false;
  MouseX = X;
  MouseY = Y;
  LastMouseCol = FMouseCol;
  LastMouseRow = FMouseRow;
  if (!FShowGrid) return;
  IGridView& g = *FShowGrid;
  g.MouseToCell(X, Y, FMouseCol, FMouseRow);
  if (Button == mbRight && FMouseRow > 0 && FMouseCol >= g.ShowGrayCols()) {
    g.SetRow(FMouseRow);
    const int col = g.ShowFixedEdit() ? FMouseCol : std::max(FMouseCol, g.FixedCols());
    if (col < g.ColCount()) g.SetCol(col);
  }
  g.SetFocus();
  // The pressed button counts as held, whatever the window system reports with the press.
  CellClick(FMouseRow, FMouseCol, Button == mbLeft ? TShiftState(Shift | ssLeft) : Shift);
  if (!FShowGrid) return;  // the click may have released the view
  if (Button == mbRight && FPopupMenu && !ReadOnly() && FMouseRow > 0) g.PopupMenuAt(*FPopupMenu, X, Y);
  // A table without a menu of its own still copies and finds from the grid's menu.
  else if (Button == mbRight && !FPopupMenu && FMouseRow > 0) g.PopupMenuAt(GridMenu(), X, Y);

  FreePickWin();
  FCurPickWinType = 0;
  if (!ReadOnly() && FMouseRow >= 0 && FMouseCol >= 0) {
    const int id = TransDisplayCol(FMouseCol);
    FCurPickWinType = PickWinType(FMouseRow, id);
    if (FCurPickWinType < 1 || FCurPickWinType > 3) FCurPickWinType = EnabledPickList(FMouseRow, id) ? 1 : 0;
  }
  if (FPickBtn) {
    if (FCurPickWinType > 0) {
      FPickRow = FMouseRow;
      FPickCol = FMouseCol;
      FPickCell = {FMouseCol, FMouseRow};
      PlacePickWin();
      if (FPickBtn->Tag != FCurPickWinType) {
        FPickBtn->SetGlyph(FCurPickWinType == 3 ? "DETAILBTN" : "DRAGDOWN");
        FPickBtn->Tag = FCurPickWinType;
      }
      FPickBtn->SetVisible(true);
    } else {
      FPickBtn->SetVisible(false);
    }
  }
  if (FEnabledRangeEdit) {
    FMouseType = RangeHitTest(X, Y);
    SetRangeCursorShape(FMouseType);
  }
}

void TGridTable::OnMouseLeftDown(TMouseButton, TShiftState, int X, int Y, bool& Handle) {
  if (!FEnabledRangeEdit || !FShowGrid) return;
  FMouseType = RangeHitTest(X, Y);
  FShowGrid->MouseToCell(X, Y, FRefCellCol, FRefCellRow);
  if (FMouseType == mcrExtendCell || FMouseType == mcrMoveCell) Handle = true;
}

// -- Moves --------------------------------------------------------------------------------------------

void TGridTable::OnMouseMove(TShiftState Shift, int X, int Y) {
  FMouseShift = Shift;
  if (!(Shift & ssLeft) || !FShowGrid || FBeforeBeginDrag) return;
  IGridView& g = *FShowGrid;
  if (!SelectRange) {
    const int32_t held = HeldSince(MouseDownTime);
    if (held > kDragMinHeld && held < kDragMaxHeld) {
      int col = -1, row = -1;
      g.MouseToCell(X, Y, col, row);
      if (EnableDrag() && row >= g.FixedRows() && !ReadOnly()) {
        FBeforeBeginDrag = true;
        g.BeginDrag();
        g.SetEditorMode(false);
        DragSource = g.Control();
        DragRows.clear();
        GetSelect(DragRows);
        DragTable = this;
        DragTableType = TableType();
        if (OnBeforeDrag) OnBeforeDrag(this);
      }
      return;
    }
  }
  if (std::abs(X - MouseX) > kSelectSlack || std::abs(Y - MouseY) > kSelectSlack) SelectRange = true;
}

// While a fill, move or selection follows the mouse, the drag timer scrolls toward it: up over
// a title row, down below the last visible row.
void TGridTable::SetDragTimerForRange(int row, int Y) {
  if (!FDragTimer || !FShowGrid) return;
  const IGridView& g = *FShowGrid;
  FDragTimer->Tag = 1;
  const bool up = row < g.FixedRows();
  const bool down = row >= g.TopRow() + g.VisibleRowCount() && Y < g.ClientHeight() + 12;
  if (up || down) GridScrollUp = up;
  FDragTimer->SetEnabled(up || down);
}

void TGridTable::RangeMouseMove(TShiftState Shift, int X, int Y) {
  if (!FEnabledRangeEdit || !FShowGrid) return OnMouseMove(Shift, X, Y);
  IGridView& g = *FShowGrid;
  if (FMouseType == mcrDefault) {
    SetRangeCursorShape(RangeHitTest(X, Y));
    OnMouseMove(Shift, X, Y);
    return;
  }
  // A selection dragged below the grid keeps to its last row instead of losing the mouse.
  if (FMouseType == mcrSelectCell) Y = std::min(Y, g.ClientHeight() - 5);
  int col = -1, row = -1;
  g.MouseToCell(X, Y, col, row);
  if (row < g.ShowGrayRows() || row >= g.RowCount() || col < g.ShowGrayCols() || col >= g.ColCount()) return;
  TGridRect t;
  switch (FMouseType) {
    case mcrExtendCell:
      t = ExtendTarget(X, Y);
      ShowExtendCursor(t.Left, t.Top, t.Right, t.Bottom);
      break;
    case mcrMoveCell:
      t = MoveTarget(X, Y);
      ShowExtendCursor(t.Left, t.Top, t.Right, t.Bottom);
      break;
    case mcrSelectCell:
      SetMouseRange1(GridRectOf({FRefCellCol, FRefCellRow}, {col, row}));
      ShowSelectCursor(FRangeCol1, FRangeRow1, FRangeCol2, FRangeRow2);
      break;
    case mcrDefault:
      break;
  }
  SetDragTimerForRange(row, Y);
}

// -- Releases -----------------------------------------------------------------------------------------

void TGridTable::OnMouseUp(TMouseButton, TShiftState Shift, int X, int Y) {
  FBeforeBeginDrag = false;
  if (!FEnabledRangeEdit) return;
  const TMouseCurType type = FMouseType;
  // The range drag is over: no more scrolling toward the mouse.
  if (FDragTimer) FDragTimer->SetEnabled(false);
  if (type == mcrExtendCell) {
    if (MessageBoxService()->MessageBox("是否填充目标单元格？", "警告", TMsgDlgButtons::mbYesNo,
                                        TMsgDlgType::mtWarning) == TModalResult::mrYes)
      CheckExtendCell(Shift, X, Y);
  } else if (type == mcrMoveCell) {
    CheckMoveCell(Shift, X, Y);
  }
  FMouseType = mcrDefault;
  if (FExtendCursor) FExtendCursor->hide();
  if (FRangeRow1 >= 0 && type != mcrDefault) ShowSelectCursor(FRangeCol1, FRangeRow1, FRangeCol2, FRangeRow2);
}

void TGridTable::OnDblClick() {
  if (ReadOnly()) return;
  if (FShowGrid && !FShowGrid->DblClickEdit()) FShowGrid->SetEditorMode(false);
  DoubleClick(FMouseRow, FMouseCol);
}

// -- Row drags ----------------------------------------------------------------------------------------

void TGridTable::OnDragOver(TObject* Source, int X, int Y, bool& Accept) {
  Accept = false;
  if (ReadOnly() || !Source || Source != DragSource) return;
  Accept = AcceptDrag(Source, X, Y);
  DragOverScroll(Source, X, Y);
}

void TGridTable::DragOverScroll(TObject*, int X, int Y) {
  if (!FDragTimer || !FShowGrid) return;
  int col = -1, row = -1;
  FShowGrid->MouseToCell(X, Y, col, row);
  FDragTimer->Tag = 1;
  const int top = FShowGrid->TopRow();
  if (row <= top && Y > -5) {
    GridScrollUp = true;
    FDragTimer->SetEnabled(true);
  } else if (row >= top + FShowGrid->VisibleRowCount() && Y < FShowGrid->ClientHeight() + 12) {
    GridScrollUp = false;
    FDragTimer->SetEnabled(true);
  } else {
    FDragTimer->SetEnabled(false);
  }
}

void TGridTable::OnDragDrop(TObject* Source, int X, int Y) {
  if (!FShowGrid || !Source || Source != DragSource) return;
  IGridView& g = *FShowGrid;
  g.SetEnabled(false);
  const int top = g.TopRow();
  const TShiftState shift = g.KeyboardShift() & (ssShift | ssCtrl);
  {
    auto enable = platform::ScopeExit([&g] { g.SetEnabled(true); });
    if (DragDrop(Source, X, Y, shift) && FShowGrid) {
      int col = -1, row = -1;
      g.MouseToCell(X, Y, col, row);
      if (row >= g.FixedRows() && row < g.RowCount()) g.SetRow(row);
      if (top >= g.FixedRows() && top < g.RowCount()) g.SetTopRow(top);
    }
  }
  g.SetFocus();
}

void TGridTable::OnEndDrag() {
  FBeforeBeginDrag = false;
  if (FDragTimer) FDragTimer->SetEnabled(false);
}

void TGridTable::OnDragTimer() {
  if (!FDragTimer) return;
  if (FDragTimer->Tag > 0) {
    --FDragTimer->Tag;
    return;
  }
  if (!FShowGrid) {
    FDragTimer->SetEnabled(false);
    return;
  }
  IGridView& g = *FShowGrid;
  const TPoint p = g.CursorPos();
  int col = -1, row = -1;
  g.MouseToCell(p.X, p.Y, col, row);
  auto hideCursors = [this] {
    if (FRectCursor) FRectCursor->hide();
    if (FExtendCursor) FExtendCursor->hide();
  };
  if (row >= 0 && row < g.FixedRows()) {
    if (g.TopRow() > g.FixedRows()) {
      hideCursors();
      g.SetTopRow(g.TopRow() - 1);
      g.Invalidate();
    }
  } else if ((row < 0 ? p.Y > 0 : row >= g.TopRow() + g.VisibleRowCount()) && p.Y < g.ClientHeight() + 12) {
    if (g.TopRow() < g.RowCount() - 2) {
      hideCursors();
      g.SetTopRow(g.TopRow() + 1);
      g.Invalidate();
    }
  } else {
    FDragTimer->SetEnabled(false);
  }
}

// -- Painting -----------------------------------------------------------------------------------------

// The cursors are painted over the cells after every paint, so nothing needs hiding before
// one; the frame is worked out again after each paint, so it follows scrolling and changed
// sizes, and the outline, which follows the mouse, is hidden when the grid scrolls.
void TGridTable::OnBeforePaint() {}

void TGridTable::OnAfterPaint() {
  if (FEnabledRangeEdit && FRangeRow1 >= 0) ShowSelectCursor(FRangeCol1, FRangeRow1, FRangeCol2, FRangeRow2);
}

void TGridTable::DrawRangeCursors(TCanvas& canvas) {
  if (FRectCursor) FRectCursor->Paint(canvas);
  if (FExtendCursor) FExtendCursor->Paint(canvas);
}
