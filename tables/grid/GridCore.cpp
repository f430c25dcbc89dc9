#include "tables/grid/GridCore.h"

#include <algorithm>

#include "platform/text/CodePage.h"

namespace {

// The largest column or row count the size bookkeeping accepts.
constexpr int kMaxGridCount = 134217726;

[[noreturn]] void InvalidOp(const char* text) { throw EInvalidGridOperation(text); }

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

TGridRect GridRectOf(TGridCoord a, TGridCoord b) noexcept {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

TGridCore::TGridCore() {
  FTopLeft = {FFixedCols, FFixedRows};
  FCurrent = FTopLeft;
  FAnchor = FCurrent;
}

TGridCore::~TGridCore() = default;

// ---------------------------------------------------------------------------------------------
// Dimensions

void TGridCore::ChangeSize(int newColCount, int newRowCount) {
  if (newColCount > kMaxGridCount || newRowCount > kMaxGridCount) InvalidOp(SGridTooLarge);
  FColCount = newColCount;
  FRowCount = newRowCount;
  if (FFixedCols > newColCount) FFixedCols = newColCount - 1;
  if (FFixedRows > newRowCount) FFixedRows = newRowCount - 1;
  if (!FColWidths.empty()) FColWidths.resize(size_t(FColCount), FDefaultColWidth);
  if (!FTabStops.empty()) FTabStops.resize(size_t(FColCount), 1);
  if (!FRowHeights.empty()) FRowHeights.resize(size_t(FRowCount), FDefaultRowHeight);
  TGridCoord coord = FCurrent;
  if (coord.Y >= FRowCount) coord.Y = FRowCount - 1;
  if (coord.X >= FColCount) coord.X = FColCount - 1;
  if (!(coord == FCurrent)) MoveCurrent(coord.X, coord.Y, true, true);
  if (!(FAnchor == coord)) MoveAnchor(coord);
  if (FTopLeft.X >= FColCount || FTopLeft.Y >= FRowCount) {
    TGridCoord old = FTopLeft;
    FTopLeft.X = std::min(FTopLeft.X, FColCount - 1);
    FTopLeft.Y = std::min(FTopLeft.Y, FRowCount - 1);
    TopLeftMoved(old);
  }
  InvalidateGrid();
  UpdateScrollRange();
}

void TGridCore::SetColCount(int value) {
  if (value == FColCount) return;
  if (value < 1) value = 1;
  if (value <= FFixedCols) SetFixedCols(value - 1);
  ChangeSize(value, FRowCount);
  if (HasOption(goRowSelect)) {
    FAnchor.X = FColCount - 1;
    InvalidateGrid();
  }
}

void TGridCore::SetRowCount(int value) {
  if (value == FRowCount) return;
  if (value < 1) value = 1;
  if (value <= FFixedRows) SetFixedRows(value - 1);
  ChangeSize(FColCount, value);
}

void TGridCore::Initialize() {
  FTopLeft = {FFixedCols, FFixedRows};
  FCurrent = FTopLeft;
  FAnchor = FCurrent;
  if (HasOption(goRowSelect)) FAnchor.X = FColCount - 1;
  LayoutChanged();
}

void TGridCore::NormalizeGrayCols() {
  FShowGrayCols = Clamp(FShowGrayCols, 0, FFixedCols);
  FShowFixedCols = FShowGrayCols >= FFixedCols;
}

void TGridCore::SetFixedCols(int value) {
  if (value == FFixedCols) return;
  if (value < 0) InvalidOp(SIndexOutOfRange);
  if (value >= FColCount) InvalidOp(SFixedColTooBig);
  FFixedCols = value;
  NormalizeGrayCols();
  Initialize();
  InvalidateGrid();
}

void TGridCore::SetFixedRows(int value) {
  if (value == FFixedRows) return;
  if (value < 0) InvalidOp(SIndexOutOfRange);
  if (value >= FRowCount) InvalidOp(SFixedRowTooBig);
  FFixedRows = value;
  FShowGrayRows = value;
  Initialize();
  InvalidateGrid();
}

void TGridCore::SetDefaultColWidth(int value) {
  FColWidths.clear();
  FDefaultColWidth = value;
  ColWidthsChanged();
  InvalidateGrid();
}

void TGridCore::SetDefaultRowHeight(int value) {
  FRowHeights.clear();
  FDefaultRowHeight = value;
  RowHeightsChanged();
  InvalidateGrid();
}

int TGridCore::ColWidths(int index) const noexcept {
  if (FColWidths.empty() || index < 0 || index >= FColCount) return FDefaultColWidth;
  return FColWidths[size_t(index)];
}

int TGridCore::RowHeights(int index) const noexcept {
  if (FRowHeights.empty() || index < 0 || index >= FRowCount) return FDefaultRowHeight;
  return FRowHeights[size_t(index)];
}

void TGridCore::SetColWidths(int index, int value) {
  if (index < 0 || index >= FColCount) InvalidOp(SIndexOutOfRange);
  if (FColWidths.empty()) FColWidths.assign(size_t(FColCount), FDefaultColWidth);
  if (FColWidths[size_t(index)] == value) return;
  FColWidths[size_t(index)] = value;
  ColWidthsChanged();
}

void TGridCore::SetRowHeights(int index, int value) {
  if (index < 0 || index >= FRowCount) InvalidOp(SIndexOutOfRange);
  if (FRowHeights.empty()) FRowHeights.assign(size_t(FRowCount), FDefaultRowHeight);
  if (FRowHeights[size_t(index)] == value) return;
  FRowHeights[size_t(index)] = value;
  RowHeightsChanged();
}

bool TGridCore::TabStops(int index) const noexcept {
  if (FTabStops.empty() || index < 0 || index >= FColCount) return true;
  return FTabStops[size_t(index)] != 0;
}

void TGridCore::SetTabStops(int index, bool value) {
  if (index < 0 || index >= FColCount) InvalidOp(SIndexOutOfRange);
  if (FTabStops.empty()) FTabStops.assign(size_t(FColCount), 1);
  FTabStops[size_t(index)] = value ? 1 : 0;
}

void TGridCore::SetGridLineWidth(int value) {
  if (value == FGridLineWidth) return;
  FGridLineWidth = value;
  ColWidthsChanged();
  RowHeightsChanged();
  InvalidateGrid();
}

int TGridCore::GridWidth() const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.GridBoundary;
}

int TGridCore::GridHeight() const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.GridBoundary;
}

int TGridCore::VisibleColCount() const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Horz.LastFullVisibleCell - LeftCol() + 1;
}

int TGridCore::VisibleRowCount() const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return info.Vert.LastFullVisibleCell - TopRow() + 1;
}

// ---------------------------------------------------------------------------------------------
// Layout properties of the grey fixed area: each re-initialises the current and top-left cell.

void TGridCore::SetShowFixedCols(bool value) {
  if (value == FShowFixedCols) return;
  FShowFixedCols = value;
  Initialize();
  InvalidateGrid();
}

void TGridCore::SetShowFixedEdit(bool value) {
  if (value == FShowFixedEdit) return;
  FShowFixedEdit = value;
  Initialize();
  InvalidateGrid();
}

void TGridCore::SetFirstHorzLine(bool value) {
  if (value == FFirstHorzLine) return;
  FFirstHorzLine = value;
  Initialize();
  InvalidateGrid();
}

void TGridCore::SetShowGrayCols(int value) {
  if (value == FShowGrayCols) return;
  FShowGrayCols = value;
  NormalizeGrayCols();
  Initialize();
  InvalidateGrid();
}

void TGridCore::SetShowGrayRows(int value) {
  if (value == FShowGrayRows) return;
  FShowGrayRows = Clamp(value, 0, FFixedRows);
  Initialize();
  InvalidateGrid();
}

void TGridCore::SetCanModify(bool value) {
  if (value == HasOption(goEditing)) return;
  SetEditorMode(false);
  if (value) {
    FOptions |= goEditing;
  } else {
    FOptions &= TGridOptions(~goEditing);
  }
}

void TGridCore::SetOptions(TGridOptions value) {
  if (value == FOptions) return;
  if (value & goRowSelect) value &= TGridOptions(~goAlwaysShowEditor);
  FOptions = value;
  if (!FEditorMode) {
    if (value & goAlwaysShowEditor) {
      FEditorMode = true;
    } else {
      HideEditor();
    }
  }
  if (value & goRowSelect) MoveCurrent(FCurrent.X, FCurrent.Y, true, false);
  InvalidateGrid();
  UpdateEdit();
}

void TGridCore::SetEditorMode(bool value) {
  if (value) {
    ShowEditor();
  } else {
    HideEditor();
  }
}

void TGridCore::ShowEditor() {
  FEditorMode = true;
  UpdateEdit();
}

void TGridCore::HideEditor() {
  FEditorMode = false;
  HideEdit();
}

void TGridCore::SetClientSize(int width, int height) {
  if (width == FClientWidth && height == FClientHeight) return;
  FClientWidth = width;
  FClientHeight = height;
  UpdateScrollRange();
  UpdateEdit();
}

void TGridCore::SetRightToLeft(bool value) {
  if (value == FRightToLeft) return;
  FRightToLeft = value;
  InvalidateGrid();
  UpdateEdit();
}

// ---------------------------------------------------------------------------------------------
// Geometry

void TGridCore::CalcFixedInfo(TGridDrawInfo& info) const {
  auto fixedAxis = [&](TGridAxisDrawInfo& axis, TGridOptions lineOptions, int fixedCount,
                       int firstCell, int cellCount, auto extent) {
    axis.EffectiveLineWidth = (FOptions & lineOptions) ? FGridLineWidth : 0;
    axis.FixedBoundary = 0;
    for (int i = 0; i < fixedCount; ++i) axis.FixedBoundary += extent(i) + axis.EffectiveLineWidth;
    axis.FixedCellCount = fixedCount;
    axis.FirstGridCell = firstCell;
    axis.GridCellCount = cellCount;
    axis.GetExtent = extent;
  };
  fixedAxis(info.Horz, goFixedVertLine | goVertLine, FFixedCols, FTopLeft.X, FColCount,
            [this](int i) { return ColWidths(i); });
  fixedAxis(info.Vert, goFixedHorzLine | goHorzLine, FFixedRows, FTopLeft.Y, FRowCount,
            [this](int i) { return RowHeights(i); });
}

void TGridCore::CalcDrawInfoXY(TGridDrawInfo& info, int width, int height) const {
  CalcFixedInfo(info);
  auto calcAxis = [](TGridAxisDrawInfo& axis, int extent) {
    axis.GridExtent = extent;
    axis.GridBoundary = axis.FixedBoundary;
    axis.FullVisBoundary = axis.FixedBoundary;
    axis.LastFullVisibleCell = axis.FirstGridCell;
    for (int i = axis.FirstGridCell; i < axis.GridCellCount; ++i) {
      axis.GridBoundary += axis.GetExtent(i) + axis.EffectiveLineWidth;
      if (axis.GridBoundary > axis.GridExtent + axis.EffectiveLineWidth) {
        axis.GridBoundary = axis.GridExtent;
        break;
      }
      axis.LastFullVisibleCell = i;
      axis.FullVisBoundary = axis.GridBoundary;
    }
  };
  calcAxis(info.Horz, width);
  calcAxis(info.Vert, height);
}

void TGridCore::CalcDrawInfo(TGridDrawInfo& info) const {
  CalcDrawInfoXY(info, FClientWidth, FClientHeight);
}

TGridCoord TGridCore::CalcCoordFromPoint(int X, int Y, const TGridDrawInfo& info) const {
  auto calc = [](const TGridAxisDrawInfo& axis, int n) {
    int start, stop, line;
    if (n < axis.FixedBoundary) {
      start = 0;
      stop = axis.FixedCellCount - 1;
      line = 0;
    } else {
      start = axis.FirstGridCell;
      stop = axis.GridCellCount - 1;
      line = axis.FixedBoundary;
    }
    if (n < 0) return -1;
    for (int i = start; i <= stop; ++i) {
      line += axis.GetExtent(i) + axis.EffectiveLineWidth;
      if (n < line) return i;
    }
    return -1;
  };
  return {calc(info.Horz, MirrorX(X)), calc(info.Vert, Y)};
}

TRect TGridCore::GridRectToScreenRect(const TGridRect& range, bool includeLine) const {
  TRect result;
  if (range.Left > range.Right || range.Top > range.Bottom) return result;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  if (range.Left > info.Horz.LastFullVisibleCell + 1) return result;
  if (range.Top > info.Vert.LastFullVisibleCell + 1) return result;

  auto linePos = [](const TGridAxisDrawInfo& axis, int line) {
    int pos = 0, start;
    if (line < axis.FixedCellCount) {
      start = 0;
    } else {
      if (line >= axis.FirstGridCell) pos = axis.FixedBoundary;
      start = axis.FirstGridCell;
    }
    for (int i = start; i < line; ++i) {
      pos += axis.GetExtent(i) + axis.EffectiveLineWidth;
      if (pos > axis.GridExtent) return 0;
    }
    return pos;
  };
  auto calcAxis = [&](const TGridAxisDrawInfo& axis, int lo, int hi, int& screenLo, int& screenHi) {
    if (lo >= axis.FixedCellCount && lo < axis.FirstGridCell) {
      if (hi < axis.FirstGridCell) return false;
      lo = axis.FirstGridCell;
    }
    if (hi > axis.LastFullVisibleCell) {
      hi = axis.LastFullVisibleCell;
      if (hi < axis.GridCellCount - 1) ++hi;
      if (linePos(axis, hi) == 0) --hi;
    }
    screenLo = linePos(axis, lo);
    screenHi = linePos(axis, hi);
    if (screenHi == 0) {
      screenHi = screenLo + axis.GetExtent(lo);
    } else {
      screenHi += axis.GetExtent(hi);
    }
    if (screenHi > axis.GridExtent) screenHi = axis.GridExtent;
    if (includeLine) screenHi += axis.EffectiveLineWidth;
    return true;
  };
  if (!calcAxis(info.Horz, range.Left, range.Right, result.Left, result.Right)) return TRect{};
  if (!calcAxis(info.Vert, range.Top, range.Bottom, result.Top, result.Bottom)) return TRect{};
  if (FRightToLeft) {
    int left = FClientWidth - result.Right;
    result.Right = FClientWidth - result.Left;
    result.Left = left;
  }
  return result;
}

TRect TGridCore::CellRect(int ACol, int ARow) const {
  return GridRectToScreenRect({ACol, ARow, ACol, ARow}, false);
}

void TGridCore::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

TGridCoord TGridCore::MouseCoord(int X, int Y) const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord c = CalcCoordFromPoint(X, Y, info);
  if (c.X == -1) c.Y = -1;
  if (c.Y == -1) c.X = -1;
  return c;
}

TGridCoord TGridCore::CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const {
  auto maxCell = [](const TGridAxisDrawInfo& axis, int start) {
    int result = start;
    int line = axis.GridExtent + axis.EffectiveLineWidth;
    for (int i = start; i >= axis.FixedCellCount; --i) {
      int extent = axis.GetExtent(i);
      if (extent > 0) {
        line -= extent + axis.EffectiveLineWidth;
        if (line < axis.FixedBoundary) {
          if (result == start && axis.GetExtent(start) <= 0) result = i;
          break;
        }
        result = i;
      }
    }
    return result;
  };
  return {maxCell(info.Horz, coord.X), maxCell(info.Vert, coord.Y)};
}

// A press grabs a border when it lies within a few pixels of it: column borders in the fixed
// rows, row borders in the fixed columns. With ShowFixedEdit the borders of the fixed columns
// can be grabbed too: the columns are then counted from column 0 at x = 0.
void TGridCore::CalcSizingState(int X, int Y, TGridState& state, int& index, int& sizingPos,
                                int& sizingOfs) const {
  state = gsNormal;
  index = -1;
  sizingPos = 0;
  sizingOfs = 0;
  if (!HasOption(goColSizing | goRowSizing)) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  info.Horz.GridExtent = FClientWidth;
  info.Vert.GridExtent = FClientHeight;
  const int x = MirrorX(X);

  auto axisState = [&](const TGridAxisDrawInfo& axis, int pos, TGridState newState) {
    int line = axis.FixedBoundary;
    int range = axis.EffectiveLineWidth, back = 0;
    if (range < 7) {
      range = 7;
      back = (range - axis.EffectiveLineWidth) >> 1;
    }
    for (int i = axis.FirstGridCell; i < axis.GridCellCount; ++i) {
      line += axis.GetExtent(i);
      if (line > axis.GridBoundary) break;
      if (pos >= line - back && pos <= line - back + range) {
        state = newState;
        sizingPos = line;
        sizingOfs = line - pos;
        index = i;
        return;
      }
      line += axis.EffectiveLineWidth;
    }
    if (axis.GridBoundary == axis.GridExtent && pos >= axis.GridExtent - back &&
        pos <= axis.GridExtent) {
      state = newState;
      sizingPos = axis.GridExtent;
      sizingOfs = axis.GridExtent - pos;
      index = axis.LastFullVisibleCell + 1;
    }
  };

  const bool colArea = FShowFixedEdit ? x > 0 : x > info.Horz.FixedBoundary;
  if (colArea && HasOption(goColSizing)) {
    if (Y >= info.Vert.FixedBoundary) return;
    if (FShowFixedEdit && x <= info.Horz.FixedBoundary + 2) {
      // The fixed columns counted as ordinary ones, from column 0 at x = 0.
      TGridAxisDrawInfo all = info.Horz;
      all.FixedBoundary = 0;
      all.FixedCellCount = 0;
      all.FirstGridCell = 0;
      all.GridBoundary = std::min(info.Horz.FixedBoundary + 2 + info.Horz.EffectiveLineWidth,
                                  all.GridExtent);
      axisState(all, x, gsColSizing);
      if (state != gsNormal && index >= FFixedCols) state = gsNormal, index = -1;
      if (state != gsNormal) return;
    }
    axisState(info.Horz, x, gsColSizing);
  } else if (Y > info.Vert.FixedBoundary && HasOption(goRowSizing)) {
    if (x >= info.Horz.FixedBoundary) return;
    axisState(info.Vert, Y, gsRowSizing);
  }
}

int TGridCore::SizedExtent(TGridState state, int index, int pos) const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfo& axis = state == gsColSizing ? info.Horz : info.Vert;
  int start = 0;
  if (state == gsColSizing && FShowFixedEdit && index < FFixedCols) {
    // A fixed column: measured from x = 0 with the fixed columns counted as ordinary ones.
    for (int i = 0; i < index; ++i) start += axis.GetExtent(i) + axis.EffectiveLineWidth;
  } else {
    for (int i = 0; i < axis.FixedCellCount; ++i) start += axis.GetExtent(i) + axis.EffectiveLineWidth;
    for (int i = axis.FirstGridCell; i < index; ++i) start += axis.GetExtent(i) + axis.EffectiveLineWidth;
  }
  return pos - start;
}

// ---------------------------------------------------------------------------------------------
// Moves

TGridRect TGridCore::Selection() const noexcept {
  TGridRect sel = GridRectOf(FCurrent, FAnchor);
  if (HasOption(goRowSelect)) {
    sel.Left = FShowFixedEdit ? FShowGrayCols : FFixedCols;
    sel.Right = FColCount - 1;
  }
  return sel;
}

void TGridCore::SetSelection(const TGridRect& value) {
  TGridRect old = Selection();
  FAnchor = value.TopLeft();
  FCurrent = value.BottomRight();
  SelectionMoved(old);
}

void TGridCore::SelectionMoved(const TGridRect& oldSel) {
  TGridRect sel = Selection();
  if (sel == oldSel) return;
  InvalidateRange(oldSel);
  InvalidateRange(sel);
}

void TGridCore::MoveCurrent(int ACol, int ARow, bool moveAnchor, bool show) {
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) InvalidOp(SIndexOutOfRange);
  if (!SelectCell(ACol, ARow)) return;
  TGridRect old = Selection();
  TGridCoord oldCurrent = FCurrent;
  FCurrent = {ACol, ARow};
  if (!HasOption(goAlwaysShowEditor)) HideEditor();
  if (moveAnchor || !HasOption(goRangeSelect)) {
    FAnchor = FCurrent;
    if (HasOption(goRowSelect)) FAnchor.X = FColCount - 1;
  }
  if (HasOption(goRowSelect)) FCurrent.X = FShowFixedEdit ? FShowGrayCols : FFixedCols;
  if (show) ClampInView(FCurrent);
  SelectionMoved(old);
  InvalidateCell(oldCurrent.X, oldCurrent.Y);
  InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TGridCore::MoveAnchor(const TGridCoord& newAnchor) {
  if (!HasOption(goRangeSelect)) {
    MoveCurrent(newAnchor.X, newAnchor.Y, true, true);
    return;
  }
  TGridRect old = Selection();
  FAnchor = newAnchor;
  if (HasOption(goRowSelect)) FAnchor.X = FColCount - 1;
  ClampInView(newAnchor);
  SelectionMoved(old);
}

void TGridCore::MoveTopLeft(int ALeft, int ATop) {
  ALeft = Clamp(ALeft, FFixedCols, std::max(FFixedCols, FColCount - 1));
  ATop = Clamp(ATop, FFixedRows, std::max(FFixedRows, FRowCount - 1));
  if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
  TGridCoord old = FTopLeft;
  FTopLeft = {ALeft, ATop};
  TopLeftMoved(old);
}

void TGridCore::SetLeftCol(int value) {
  if (value != FTopLeft.X) MoveTopLeft(value, FTopLeft.Y);
}

void TGridCore::SetTopRow(int value) {
  if (value != FTopLeft.Y) MoveTopLeft(FTopLeft.X, value);
}

void TGridCore::SetCol(int value) {
  if (value != FCurrent.X) FocusCell(value, FCurrent.Y, true);
}

void TGridCore::SetRow(int value) {
  if (value != FCurrent.Y) FocusCell(FCurrent.X, value, true);
}

void TGridCore::FocusCell(int ACol, int ARow, bool moveAnchor) {
  MoveCurrent(ACol, ARow, moveAnchor, true);
  UpdateEdit();
  Click();
}

// Scrolls so that `coord` is fully visible. LeftCol never goes below FixedCols (so a current
// cell inside the fixed columns does not scroll) and TopRow never below FixedRows.
void TGridCore::ClampInView(const TGridCoord& coord) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  if (coord.X <= info.Horz.LastFullVisibleCell && coord.Y <= info.Vert.LastFullVisibleCell &&
      coord.X >= LeftCol() && coord.Y >= TopRow()) {
    return;
  }
  TGridCoord old = FTopLeft;
  TGridCoord maxTopLeft = CalcMaxTopLeft(coord, info);
  if (coord.X < LeftCol()) {
    FTopLeft.X = std::max(coord.X, FFixedCols);
  } else if (coord.X > info.Horz.LastFullVisibleCell) {
    FTopLeft.X = maxTopLeft.X;
  }
  if (coord.Y < TopRow()) {
    FTopLeft.Y = std::max(coord.Y, FFixedRows);
  } else if (coord.Y > info.Vert.LastFullVisibleCell) {
    FTopLeft.Y = maxTopLeft.Y;
  }
  FTopLeft.X = std::max(FTopLeft.X, FFixedCols);
  FTopLeft.Y = std::max(FTopLeft.Y, FFixedRows);
  if (!(FTopLeft == old)) TopLeftMoved(old);
}

// The platform grid's keys: arrows, Page Up/Down, Home/End, their Ctrl forms, Tab and
// Shift+Tab round the tab stops (only with goTabs), F2. The new current cell is clamped at
// (FixedCols, FixedRows), or at (ShowGrayCols, ShowGrayRows) with ShowFixedEdit so the white
// fixed cells can be reached.
bool TGridCore::KeyDown(uint16_t key, TShiftState shift) {
  if (key == VK_TAB && !HasOption(goTabs)) return false;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const int pageWidth = std::max(1, info.Horz.LastFullVisibleCell - LeftCol());
  const int pageHeight = std::max(1, info.Vert.LastFullVisibleCell - TopRow());
  const bool rowSelect = HasOption(goRowSelect);
  TGridCoord newTopLeft = FTopLeft;
  TGridCoord newCurrent = FCurrent;
  bool handled = true;
  if (shift & ssCtrl) {
    switch (key) {
      case VK_UP: --newTopLeft.Y; break;
      case VK_DOWN: ++newTopLeft.Y; break;
      case VK_LEFT:
        if (!rowSelect) {
          newCurrent.X -= pageWidth;
          newTopLeft.X -= pageWidth;
        }
        break;
      case VK_RIGHT:
        if (!rowSelect) {
          newCurrent.X += pageWidth;
          newTopLeft.X += pageWidth;
        }
        break;
      case VK_PRIOR: newCurrent.Y = TopRow(); break;
      case VK_NEXT: newCurrent.Y = info.Vert.LastFullVisibleCell; break;
      case VK_HOME:
        newCurrent.X = FFixedCols;
        newCurrent.Y = FFixedRows;
        break;
      case VK_END:
        newCurrent.X = FColCount - 1;
        newCurrent.Y = FRowCount - 1;
        break;
      default: handled = false;
    }
  } else {
    switch (key) {
      case VK_UP: --newCurrent.Y; break;
      case VK_DOWN: ++newCurrent.Y; break;
      case VK_LEFT:
        if (rowSelect) {
          --newTopLeft.X;
        } else {
          --newCurrent.X;
        }
        break;
      case VK_RIGHT:
        if (rowSelect) {
          ++newTopLeft.X;
        } else {
          ++newCurrent.X;
        }
        break;
      case VK_NEXT:
        newCurrent.Y += pageHeight;
        newTopLeft.Y += pageHeight;
        break;
      case VK_PRIOR:
        newCurrent.Y -= pageHeight;
        newTopLeft.Y -= pageHeight;
        break;
      case VK_HOME:
        if (rowSelect) {
          newCurrent.Y = FFixedRows;
        } else {
          newCurrent.X = FFixedCols;
        }
        break;
      case VK_END:
        if (rowSelect) {
          newCurrent.Y = FRowCount - 1;
        } else {
          newCurrent.X = FColCount - 1;
        }
        break;
      case VK_TAB:
        if (!(shift & ssAlt)) {
          // Round the tab stops, wrapping at the ends of rows and of the grid.
          int guard = FColCount * 2 + 2;
          do {
            if (shift & ssShift) {
              if (--newCurrent.X < FFixedCols) {
                newCurrent.X = FColCount - 1;
                if (--newCurrent.Y < FFixedRows) newCurrent.Y = FRowCount - 1;
              }
            } else {
              if (++newCurrent.X >= FColCount) {
                newCurrent.X = FFixedCols;
                if (++newCurrent.Y >= FRowCount) newCurrent.Y = FFixedRows;
              }
            }
          } while (!TabStops(newCurrent.X) && newCurrent.X != FCurrent.X && --guard > 0);
          shift = 0;
        }
        break;
      case VK_F2: SetEditorMode(true); return true;
      default: handled = false;
    }
  }
  if (!handled) return false;
  TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info);
  newTopLeft.X = Clamp(newTopLeft.X, FFixedCols, std::max(FFixedCols, maxTopLeft.X));
  newTopLeft.Y = Clamp(newTopLeft.Y, FFixedRows, std::max(FFixedRows, maxTopLeft.Y));
  if (!(newTopLeft == FTopLeft)) MoveTopLeft(newTopLeft.X, newTopLeft.Y);
  const int lowCol = FShowFixedEdit ? FShowGrayCols : FFixedCols;
  const int lowRow = FShowFixedEdit ? FShowGrayRows : FFixedRows;
  newCurrent.X = Clamp(newCurrent.X, lowCol, FColCount - 1);
  newCurrent.Y = Clamp(newCurrent.Y, lowRow, FRowCount - 1);
  if (!(newCurrent == FCurrent)) FocusCell(newCurrent.X, newCurrent.Y, !(shift & ssShift));
  return true;
}

namespace {
template <class T>
void MoveEntry(std::vector<T>& items, int from, int to) {
  if (items.empty()) return;
  T item = items[size_t(from)];
  items.erase(items.begin() + from);
  items.insert(items.begin() + to, item);
}

// Where an index ends up when the entry at `from` moves to `to`.
void MoveAdjust(int& pos, int from, int to) {
  if (pos == from) {
    pos = to;
  } else if (from < to && pos > from && pos <= to) {
    --pos;
  } else if (from > to && pos >= to && pos < from) {
    ++pos;
  }
}
}  // namespace

void TGridCore::MoveColumn(int fromIndex, int toIndex) {
  if (fromIndex == toIndex) return;
  if (fromIndex < 0 || toIndex < 0 || fromIndex >= FColCount || toIndex >= FColCount) {
    InvalidOp(SIndexOutOfRange);
  }
  MoveEntry(FColWidths, fromIndex, toIndex);
  MoveEntry(FTabStops, fromIndex, toIndex);
  MoveAdjust(FCurrent.X, fromIndex, toIndex);
  MoveAdjust(FAnchor.X, fromIndex, toIndex);
  if (FInplaceCol >= 0) MoveAdjust(FInplaceCol, fromIndex, toIndex);
  ColumnMoved(fromIndex, toIndex);
  if (!FColWidths.empty()) ColWidthsChanged();
  UpdateEdit();
  InvalidateGrid();
}

void TGridCore::MoveRow(int fromIndex, int toIndex) {
  if (fromIndex == toIndex) return;
  if (fromIndex < 0 || toIndex < 0 || fromIndex >= FRowCount || toIndex >= FRowCount) {
    InvalidOp(SIndexOutOfRange);
  }
  MoveEntry(FRowHeights, fromIndex, toIndex);
  MoveAdjust(FCurrent.Y, fromIndex, toIndex);
  MoveAdjust(FAnchor.Y, fromIndex, toIndex);
  if (FInplaceRow >= 0) MoveAdjust(FInplaceRow, fromIndex, toIndex);
  RowMoved(fromIndex, toIndex);
  if (!FRowHeights.empty()) RowHeightsChanged();
  UpdateEdit();
  InvalidateGrid();
}

void TGridCore::DeleteColumn(int ACol) {
  if (FColCount <= 1) InvalidOp(STooManyDeleted);
  MoveColumn(ACol, FColCount - 1);
  SetColCount(FColCount - 1);
}

void TGridCore::DeleteRow(int ARow) {
  if (FRowCount <= 1) InvalidOp(STooManyDeleted);
  MoveRow(ARow, FRowCount - 1);
  SetRowCount(FRowCount - 1);
}

// ---------------------------------------------------------------------------------------------
// Invalidation

void TGridCore::InvalidateRange(const TGridRect& range) {
  if (FFullRepaint) {
    InvalidateGrid();
    return;
  }
  TRect r = GridRectToScreenRect(range, true);
  if (!r.IsEmpty()) InvalidateClientRect(r);
}

void TGridCore::InvalidateCell(int ACol, int ARow) { InvalidateRange({ACol, ARow, ACol, ARow}); }

void TGridCore::InvalidateCol(int ACol) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  InvalidateRange({ACol, 0, ACol, info.Vert.LastFullVisibleCell + 1});
}

void TGridCore::InvalidateRow(int ARow) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  InvalidateRange({0, ARow, info.Horz.LastFullVisibleCell + 1, ARow});
}

// ---------------------------------------------------------------------------------------------
// Texts and messages

std::string TGridCore::GetEditText(int, int) { return {}; }
void TGridCore::SetEditText(int, int, const std::string&) {}
std::string TGridCore::GetDisplayText(int, int) { return {}; }

namespace {
// Keeps at most `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == count) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}
}  // namespace

int32_t TGridCore::Perform(uint32_t msg, uint32_t wParam) {
  const int col = int(wParam & 0xFFFF);
  const int row = int(wParam >> 16);
  switch (msg) {
    case GM_GETDISPLAYTEXT:
      FText = GetDisplayText(col, row);
      return int32_t(platform::Utf8Length(FText));
    case GM_SETEDITTEXT:
      SetEditText(col, row, FirstCharacters(FText, 1023));
      return 1;
    case GM_GETEDITTEXT:
      FText = GetEditText(col, row);
      return int32_t(platform::Utf8Length(FText));
    case GM_FOCUSCELL:
      FocusCell(col, row, true);
      return 0;
    case GM_GETCURRENT:
      return int32_t((uint32_t(FCurrent.Y) << 16) | (uint32_t(FCurrent.X) & 0xFFFF));
    case GM_GETSIZE:
      return int32_t((uint32_t(FRowCount) << 16) | (uint32_t(FColCount) & 0xFFFF));
    case WM_VSCROLL:
      // One line up or down; the top row stays where the last row can still fill the grid.
      if (wParam == SB_LINEUP || wParam == SB_LINEDOWN) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        const int maxTop = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, info).Y;
        const int top = FTopLeft.Y + (wParam == SB_LINEDOWN ? 1 : -1);
        MoveTopLeft(FTopLeft.X, Clamp(top, FFixedRows, std::max(FFixedRows, maxTop)));
      }
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Hooks: the core alone has no window.

bool TGridCore::SelectCell(int, int) { return true; }
void TGridCore::InvalidateClientRect(const TRect&) {}
void TGridCore::InvalidateGrid() {}
void TGridCore::TopLeftMoved(const TGridCoord&) {}
void TGridCore::UpdateScrollRange() {}
void TGridCore::UpdateEdit() {}
void TGridCore::HideEdit() {}
void TGridCore::Click() {}
void TGridCore::ColWidthsChanged() {
  UpdateScrollRange();
  UpdateEdit();
}
void TGridCore::RowHeightsChanged() {
  UpdateScrollRange();
  UpdateEdit();
}
void TGridCore::ColumnMoved(int, int) {}
void TGridCore::RowMoved(int, int) {}
void TGridCore::LayoutChanged() {}
