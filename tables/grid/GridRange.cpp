// Range editing of a grid table: fill, move, the clipboard as tab-separated text and the
// range statistics on the status line.
#include <algorithm>
#include <cstdlib>

#include "base/core/services/UiServices.h"
#include "platform/ScopeExit.h"
#include "platform/text/NumberText.h"
#include "tables/grid/ExcelTable.h"
#include "tables/grid/GridTable.h"

namespace {

constexpr const char* kReplaceTargetQuestion = "是否替换目标单元格内容？";
constexpr const char* kCaptionWarning = "警告";

bool Contains(const TGridRect& r, int col, int row) { return r.Contains(col, row); }

// How many cells `v` lies before `lo` or after `hi`; 0 between them.
int DistanceOutside(int v, int lo, int hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0); }

}  // namespace

void TGridTable::SetRangeCell(int row, int col, const std::string& text) {
  const bool was = FInBatchUpdate;
  FInBatchUpdate = true;
  FStatRange = {-1, -1, -1, -1};
  auto restore = platform::ScopeExit([this, was] { FInBatchUpdate = was; });
  if (EnableEdit(row, col)) UpdataCell(row, col, text);
}

void TGridTable::CopyRangeCell(int SrcCol, int SrcRow, int DstCol, int DstRow) {
  SetRangeCell(DstRow, DstCol, GetOrgData(SrcRow, SrcCol));
}

bool TGridTable::BeforeExtendCell1(const TGridRect&, const TGridRect&) { return false; }

void TGridTable::SetMouseRange1(const TGridRect& range) {
  FRangeCol1 = std::min(range.Left, range.Right);
  FRangeCol2 = std::max(range.Left, range.Right);
  FRangeRow1 = std::min(range.Top, range.Bottom);
  FRangeRow2 = std::max(range.Top, range.Bottom);
}

// Four passes, one per side the target adds. k counts the target rows (columns) of a pass and
// steps on only with ExtendRangeIncSou, so the sources run through the range and on into the
// rows just filled, repeating the block.
void TGridTable::ExtendRangeTo(const TGridRect& target) {
  if (FRangeRow1 < 0) return;
  const TGridRect r = MouseRange1();
  if (!BeforeExtendCell1(r, target)) {
    const int step = FExtendRangeIncSou ? 1 : 0;
    int k = 0;
    for (int row = r.Top - 1; row >= target.Top; --row, k += step)
      for (int c = r.Left; c <= r.Right; ++c) CopyRangeCell(c, r.Bottom - k, c, row);
    k = 0;
    for (int row = r.Bottom + 1; row <= target.Bottom; ++row, k += step)
      for (int c = r.Left; c <= r.Right; ++c) CopyRangeCell(c, r.Top + k, c, row);
    k = 0;
    for (int col = r.Left - 1; col >= target.Left; --col, k += step)
      for (int row = r.Top; row <= r.Bottom; ++row) CopyRangeCell(r.Right - k, row, col, row);
    k = 0;
    for (int col = r.Right + 1; col <= target.Right; ++col, k += step)
      for (int row = r.Top; row <= r.Bottom; ++row) CopyRangeCell(r.Left + k, row, col, row);
  }
  SetMouseRange1(target);
}

// A target reaching into the titles or past the table is refused as a whole: writing there
// would be refused cell by cell after the source had been erased, losing its texts.
void TGridTable::MoveRangeTo(const TGridRect& target, bool copy) {
  if (FRangeRow1 < 0) return;
  const TGridRect r = MouseRange1();
  if (r == target) return;
  if (target.Top < FTitleRows || target.Left < 0 || target.Bottom >= FTitleRows + GetRowCount() ||
      target.Right >= CountFields(false))
    return;
  const int rows = r.Bottom - r.Top + 1;
  const int cols = r.Right - r.Left + 1;
  std::vector<std::string> block;
  block.reserve(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) block.push_back(GetOrgData(r.Top + i, r.Left + j));
  if (!copy) {
    bool occupied = false;
    for (int row = target.Top; row <= target.Bottom && !occupied; ++row)
      for (int col = target.Left; col <= target.Right && !occupied; ++col)
        occupied = !Contains(r, col, row) && !GetOrgData(row, col).empty();
    if (occupied && MessageBoxService()->MessageBox(kReplaceTargetQuestion, kCaptionWarning, TMsgDlgButtons::mbYesNo,
                                                    TMsgDlgType::mtWarning) == TModalResult::mrNo)
      return;
    for (int row = r.Top; row <= r.Bottom; ++row)
      for (int col = r.Left; col <= r.Right; ++col)
        if (!Contains(target, col, row)) SetRangeCell(row, col, std::string());
  }
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      SetRangeCell(target.Top + i, target.Left + j, block[static_cast<size_t>(i * cols + j)]);
}

void TGridTable::CheckExtendCell(TShiftState, int X, int Y) { ExtendRangeTo(ExtendTarget(X, Y)); }

void TGridTable::CheckMoveCell(TShiftState Shift, int X, int Y) {
  MoveRangeTo(MoveTarget(X, Y), (Shift & ssCtrl) != 0);
}

TGridRect TGridTable::ExtendTarget(int X, int Y) {
  const TGridRect r = MouseRange1();
  int col = -1, row = -1;
  if (FShowGrid) {
    FShowGrid->MouseToCell(X, Y, col, row);
    if (col < 0 || row < 0) {
      // Into the client area, at most to the bottom-right of the last fully visible cell.
      const TRect last = FShowGrid->CellRect(FShowGrid->LeftCol() + FShowGrid->VisibleColCount() - 1,
                                             FShowGrid->TopRow() + FShowGrid->VisibleRowCount() - 1);
      const int x = std::clamp(X, 0, std::max(0, std::min(FShowGrid->ClientWidth(), last.Right) - 1));
      const int y = std::clamp(Y, 0, std::max(0, std::min(FShowGrid->ClientHeight(), last.Bottom) - 1));
      FShowGrid->MouseToCell(x, y, col, row);
    }
  }
  if (col < 0 || row < 0) {
    col = r.Right;
    row = r.Bottom;
  }
  TGridRect t = r;
  if (DistanceOutside(col, r.Left, r.Right) < DistanceOutside(row, r.Top, r.Bottom)) {
    t.Top = std::min(t.Top, row);
    t.Bottom = std::max(t.Bottom, row);
  } else {
    t.Left = std::min(t.Left, col);
    t.Right = std::max(t.Right, col);
  }
  return t;
}

TGridRect TGridTable::MoveTarget(int X, int Y) {
  TGridRect t = MouseRange1();
  int col = -1, row = -1;
  if (FShowGrid) FShowGrid->MouseToCell(X, Y, col, row);
  if (col < 0 || row < 0) return t;
  const int dx = col - FRefCellCol, dy = row - FRefCellRow;
  t.Left += dx;
  t.Right += dx;
  t.Top += dy;
  t.Bottom += dy;
  return t;
}

// The texts as the grid shows them, cells separated by TAB and rows by CR, as a spreadsheet
// takes them. Only a text that would break that shape (a TAB or line break in it, or a leading
// quote) is quoted, its quotes doubled, as spreadsheets copy such cells.
void TGridTable::CopyRangeClick() {
  if (!FShowGrid || FRangeRow1 < 0) return;
  std::string text;
  for (int row = FRangeRow1; row <= FRangeRow2; ++row) {
    if (row > FRangeRow1) text += '\r';
    for (int col = FRangeCol1; col <= FRangeCol2; ++col) {
      if (col > FRangeCol1) text += '\t';
      std::string cell = GetDisplayData(row, col);
      if (cell.find_first_of("\t\r\n") != std::string::npos || (!cell.empty() && cell.front() == '"'))
        cell = QuoteExcelCell(cell);
      text += cell;
    }
  }
  ClipboardService()->SetText(text);
}

void TGridTable::CutRangeClick() {
  CopyRangeClick();
  EraseRange();
}

void TGridTable::EraseRange() {
  if (FRangeRow1 < 0) return;
  for (int row = FRangeRow1; row <= FRangeRow2; ++row)
    for (int col = FRangeCol1; col <= FRangeCol2; ++col) SetRangeCell(row, col, std::string());
}

// Only the part that lands inside the table is written, so a huge clipboard text costs no
// more than the table's own cells.
void TGridTable::PasteRangeClick() {
  if (FRangeRow1 < 0) return;
  TExcelTable parsed;
  parsed.FormTable(ClipboardService()->GetText());
  const int rows = std::min(parsed.MaxRow(), FTitleRows + GetRowCount() - FRangeRow1);
  const int cols = std::min(parsed.MaxCol(), CountFields(false) - FRangeCol1);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) SetRangeCell(FRangeRow1 + i, FRangeCol1 + j, parsed.GetCell(j, i));
}

std::string TGridTable::RangeStatisticsText() {
  if (FRangeRow1 < 0) return {};
  int count = 0;
  double sum = 0;
  for (int row = FRangeRow1; row <= FRangeRow2; ++row)
    for (int col = FRangeCol1; col <= FRangeCol2; ++col) {
      const std::string text = GetCellText(row, col);
      if (text.empty()) continue;
      ++count;
      sum += platform::TryStrToFloat(text).value_or(0.0);
    }
  if (count == 0) return {};
  const std::string counted = "计数：" + std::to_string(count);
  if (sum == 0) return counted;
  return "平均值：" + platform::FloatToStrFixed(sum / count, 2) + "  " + counted + "  合计：" +
         platform::FloatToStrFixed(sum, 2);
}

void TGridTable::ReportRangeStatistics() {
  const std::string text = RangeStatisticsText();
  if (!text.empty()) SendMessageToForm(WM_RANGESTATISTICS, 0, reinterpret_cast<intptr_t>(text.c_str()));
}

// R runs from the top-left of the range's first cell to the bottom-right of its last; "near"
// is within 2 pixels.
TMouseCurType TGridTable::RangeHitTest(int X, int Y) {
  if (!FShowGrid || FRangeRow1 < 0) return mcrDefault;
  const TRect a = FShowGrid->CellRect(FRangeCol1, FRangeRow1);
  const TRect b = FShowGrid->CellRect(FRangeCol2, FRangeRow2);
  const TRect r{a.Left, a.Top, b.Right, b.Bottom};
  auto near = [](int v, int edge) { return std::abs(v - edge) <= 2; };
  TMouseCurType type = mcrDefault;
  if (near(X, r.Right) && near(Y, r.Bottom))
    type = mcrExtendCell;
  else if (X > r.Left && X < r.Right && (near(Y, r.Top) || near(Y, r.Bottom)))
    type = mcrMoveCell;
  else if (Y > r.Top && Y < r.Bottom)
    type = (near(X, r.Left) || near(X, r.Right)) ? mcrMoveCell : (X > r.Left && X < r.Right ? mcrSelectCell : mcrDefault);
  if (type == mcrMoveCell && FDisRangeMove) type = mcrDefault;
  if (type == mcrExtendCell && ReadOnly()) type = mcrDefault;
  return type;
}

// -- Range cursors ----------------------------------------------------------------------------------

// A column left of the grid's left column becomes the left column (the first white column when
// the grid is not scrolled sideways), one beyond the last visible column the last visible one;
// rows likewise.
TGridRect TGridTable::ClampToVisible(int col1, int row1, int col2, int row2) const {
  const IGridView& g = *FShowGrid;
  const int lowCol = g.LeftCol() == g.FixedCols() ? g.ShowGrayCols() : g.LeftCol();
  const int lowRow = g.TopRow() == g.FixedRows() ? g.ShowGrayRows() : g.TopRow();
  const int highCol = std::max(lowCol, std::min(g.LeftCol() + g.VisibleColCount(), g.ColCount() - 1));
  const int highRow = std::max(lowRow, std::min(g.TopRow() + g.VisibleRowCount(), g.RowCount() - 1));
  return {std::clamp(col1, lowCol, highCol), std::clamp(row1, lowRow, highRow), std::clamp(col2, lowCol, highCol),
          std::clamp(row2, lowRow, highRow)};
}

// One pixel outside the cells, all round.
TRect TGridTable::CursorRect(const TGridRect& cells) const {
  const TRect a = FShowGrid->CellRect(cells.Left, cells.Top);
  const TRect b = FShowGrid->CellRect(cells.Right, cells.Bottom);
  return {a.Left - 1, a.Top - 1, b.Right + 1, b.Bottom + 1};
}

// The statistics wait until the frame has rested for a tick of the statistics timer, and are
// worked out again only for another range or changed cells: dragging a selection over a large
// range, or repainting it, does not sum every cell on every mouse move.
void TGridTable::ShowSelectCursor(int col1, int row1, int col2, int row2) {
  if (!FShowGrid || !FRectCursor) return;
  const TRect r = CursorRect(ClampToVisible(col1, row1, col2, row2));
  FRectCursor->Show(r.Left, r.Top, r.Right, r.Bottom);
  const TGridRect range = MouseRange1();
  if (range == FStatRange) return;
  FStatRange = range;
  if (FStatTimer) {
    FStatTimer->SetEnabled(false);
    FStatTimer->SetEnabled(true);
  } else {
    ReportRangeStatistics();
  }
}

void TGridTable::StatTimerTick() {
  if (FStatTimer) FStatTimer->SetEnabled(false);
  ReportRangeStatistics();
}

void TGridTable::ShowExtendCursor(int col1, int row1, int col2, int row2) {
  if (!FShowGrid || !FExtendCursor) return;
  const TRect r = CursorRect(ClampToVisible(col1, row1, col2, row2));
  FExtendCursor->Show(r.Left, r.Top, r.Right, r.Bottom);
}

void TGridTable::SetRangeCursorShape(TMouseCurType mode) {
  if (!FShowGrid) return;
  FShowGrid->SetCursorShape(mode == mcrExtendCell ? crExtendCell : mode == mcrMoveCell ? crMoveCell : crSelectCell);
}

// -- The grid selection -------------------------------------------------------------------------------

void TGridTable::CopyToClipboard() {
  if (!FShowGrid) return;
  const TGridRect sel = FShowGrid->Selection();
  std::string text;
  for (int row = sel.Top; row <= sel.Bottom; ++row) {
    if (row > sel.Top) text += '\r';
    for (int col = sel.Left; col <= sel.Right; ++col) {
      if (col > sel.Left) text += '\t';
      text += GetDisplayData(row, col);
    }
  }
  ClipboardService()->SetText(text);
}
