// The editing commands of the grid report: the formatting handlers on the selected cells,
// borders, merging, rows and columns with their undo steps, the range commands, the popup
// menu, the current cell, edit permission, check-box toggling, mouse and keys, and the texts
// and colours the model answers for the view.
#include <algorithm>

#include "PrintMan/reports/GenReportBase.h"
#include "base/core/services/UiServices.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "tables/groups/TableDialogs.h"


namespace {

// CombineClick passes Force as false, so this tip is what the user sees when Combine meets a range
// that already holds merged cells.
constexpr const char* kReportCannotMergeMerged = "不能合并已合并单元";
constexpr const char* kSelectMerge = "请选择合并单元";
constexpr const char* kCountLabel = "数量";
constexpr int32_t kRowsHelpContext = 1111;
constexpr int32_t kColsHelpContext = 1112;
constexpr TColor kSelectedFont = 0xFFFFFF;
constexpr TColor kSelectedBack = 0x40FFA000;

// The popup menu's commands.
enum : int32_t {
  kMenuRowCount = 8901, kMenuColCount = 8902, kMenuInsertRow = 8903, kMenuDeleteRow = 8904,
  kMenuInsertCol = 8905, kMenuDeleteCol = 8906, kMenuErase = 8907, kMenuCut = 8908,
  kMenuCopy = 8909, kMenuPaste = 8910,
};

// Tag is the value PopMenuClick switches on. The "-" rows carry tags 8980 to 8983, which match no
// command and so end in its default branch.
struct TMenuEntry {
  int32_t Tag;
  const char* Caption;
  const char* ShortCut;
  int32_t Image;
};

// ORDER: the menu's order.
constexpr TMenuEntry kMenu[] = {
    {kMenuCut, "剪切(&T)", "Ctrl+X", 5},   {kMenuCopy, "复制(&C)", "Ctrl+C", 6},
    {kMenuPaste, "粘贴(&P)", "Ctrl+V", 7}, {8980, "-", "", -1},
    {kMenuInsertRow, "插入行", "", 0},     {kMenuDeleteRow, "删除行", "", 1},
    {8981, "-", "", -1},                   {kMenuInsertCol, "插入列", "", 2},
    {kMenuDeleteCol, "删除列", "", 3},     {8982, "-", "", -1},
    {kMenuErase, "清除单元格", "Del", 4},  {8983, "-", "", -1},
    {kMenuRowCount, "修改表格行数", "", -1}, {kMenuColCount, "修改表格列数", "", -1},
};

// kKeep means "leave this side as it is" and is filtered out by SetSide. It differs from btNodef,
// which is written into the cell and so removes what the side had.
constexpr grid::TBoundType kKeep = grid::btNoChange;
constexpr grid::TBoundType kSingle = grid::btSingle;
constexpr grid::TBoundType kDouble = grid::btDouble;

void SetSide(grid::TBoundType& side, grid::TBoundType value) {
  if (value != kKeep) side = value;
}

// A cell's value is shown with a format when it is made of digits, "-" and "." only.
bool IsPlainNumberText(const std::string& text) {
  // Only the characters are tested, not their order, and an empty text passes. GetDisplayData
  // therefore checks for an empty value before it asks.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); });
}

// The text without its last character (a whole UTF-8 sequence).
std::string DropLastChar(const std::string& text) {
  size_t end = text.size();
  if (end == 0) return text;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the loop steps back to its lead
  // byte. For a text that is one three-byte character, end goes 3, 2, 1, 0 and the result is
  // empty; for ".##" it stops at 2 and gives ".#".
  --end;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

// -- Selection --------------------------------------------------------------------------------------

TGridRect TGenReportBase::MouseRange1() const {
  // When the lower right corner falls on the origin of a merged area, the range grows to the
  // area's far corner. ExtCols and ExtRows count the cells beyond the origin: a corner at column 2
  // with ExtCols 2 moves to column 4.
  TGridRect r = TGridTable::MouseRange1();
  if (const printman::TCell* cell = GetCell(r.Right, r.Bottom); cell && cell->IsExtCell()) {
    r.Right += cell->Style().ExtCols;
    r.Bottom += cell->Style().ExtRows;
  }
  return r;
}

// Range editing takes precedence, then the view's own selection; without a view the current cell
// stands for a range of one. The corners may come in either order, which GetCellRange puts right.
TGridRect TGenReportBase::SelectRange() const {
  if (FEnabledRangeEdit) return MouseRange1();
  if (FShowGrid) return FShowGrid->Selection();
  return {FCurCol, FCurRow, FCurCol, FCurRow};
}

// The result is the member FRange, refilled by each call. A reference kept from an earlier call
// therefore shows the newest selection, so copy the range if the old one is still needed.
printman::TCellRange& TGenReportBase::GetCellRange() {
  const TGridRect r = SelectRange();
  FRange.Owner = this;
  FRange.Left = std::min(r.Left, r.Right);
  FRange.Right = std::max(r.Left, r.Right);
  FRange.Top = std::min(r.Top, r.Bottom);
  FRange.Bottom = std::max(r.Top, r.Bottom);
  return FRange;
}

// Widens the selection so that merged areas starting in it are covered whole. With only cell
// column 2, row 3 selected and ExtCols 1, ExtRows 2, the range becomes columns 2 to 3 and rows 3
// to 5.
printman::TCellRange& TGenReportBase::GetCellRangeExt() {
  printman::TCellRange& r = GetCellRange();
  // A copy is needed because r grows inside the loops; their bounds must stay those of the
  // original selection. Origins that lie only in the added part are not looked at.
  const printman::TCellRange selected = r;
  for (int row = std::max(selected.Top, 1); row <= std::min(selected.Bottom, FRowCount); ++row) {
    for (int col = std::max(selected.Left, 1); col <= std::min(selected.Right, FColCount); ++col) {
      const printman::TCell* cell = GetCell(col, row);
      if (!cell || !cell->IsExtCell()) continue;
      r.Right = std::max(r.Right, col + cell->Style().ExtCols);
      r.Bottom = std::max(r.Bottom, row + cell->Style().ExtRows);
    }
  }
  return r;
}

namespace {

// Calls `body`(cell) for the cells of the range that exist.
template <class F>
void ForEachRangeCell(const printman::TCellRange& r, int rowCount, int colCount, F&& body) {
  // The bounds are cut to 1..rowCount and 1..colCount, so the heading row and column 0 never reach
  // the body. A range without an Owner visits nothing.
  for (int row = std::max(r.Top, 1); row <= std::min(r.Bottom, rowCount); ++row)
    for (int col = std::max(r.Left, 1); col <= std::min(r.Right, colCount); ++col)
      if (printman::TCell* cell = r.Owner ? r.Owner->GetCell(col, row) : nullptr) body(*cell);
}

}  // namespace

// -- Formatting handlers ------------------------------------------------------------------------------

void TGenReportBase::Repaint() { FormView(); }

// Common path of the formatting commands: the undo step comes before the first cell is touched,
// and the repaint after the last. A null caption means the change gets no undo step.
template <class F>
void TGenReportBase::ApplyToRange(const char* undoCaption, F&& apply) {
  const printman::TCellRange& r = GetCellRange();
  if (undoCaption) AddUndo(undoCaption);
  SetChanged(true);
  ForEachRangeCell(r, FRowCount, FColCount, apply);
  Repaint();
}

// The first cell of the range decides for all of them, so a mixed selection ends up uniform. If
// the first cell has the flag, it is cleared everywhere; if it lacks the flag or does not exist,
// it is set everywhere.
template <class F>
void TGenReportBase::ToggleFlag(const char* undoCaption, printman::TCellFlag flag, F&& skip) {
  const printman::TCellRange& r = GetCellRange();
  const printman::TCell* first = r.Cell(0, 0);
  // Worked out once before any cell changes. Reading the first cell inside the loop would see the
  // flag just flipped there and give the following cells the opposite value.
  const bool on = !(first && first->Flag(flag));
  ApplyToRange(undoCaption, [&](printman::TCell& cell) {
    if (!skip(cell)) cell.SetFlag(flag, on);
  });
}

// SetStatus runs after the cells have changed, because it hands the current cell's font and
// alignment to the status handlers.
void TGenReportBase::SetHorz(const char* undoCaption, THorzAlign align) {
  ApplyToRange(undoCaption, [align](printman::TCell& cell) { cell.SetAlignH(align); });
  SetStatus();
}

void TGenReportBase::SetVert(const char* undoCaption, TVertAlign align) {
  ApplyToRange(undoCaption, [align](printman::TCell& cell) { cell.SetAlignV(align); });
  SetStatus();
}

namespace {
constexpr auto kSkipNone = [](const printman::TCell&) { return false; };
}  // namespace

void TGenReportBase::FontNameChange(const std::string& NewName) {
  ApplyToRange("字体", [&](printman::TCell& cell) { cell.Font().Name = NewName; });
}

void TGenReportBase::FontSizeChange(int NewSize) {
  ApplyToRange("字号", [NewSize](printman::TCell& cell) { cell.Font().SetSize(NewSize); });
}

void TGenReportBase::FontBoldClick(bool down) {
  // Only the bold bit is set or cleared, so italic and underline survive. The wanted state comes
  // from the caller; unlike ToggleFlag, the cells are not asked for it.
  ApplyToRange("加粗", [down](printman::TCell& cell) { cell.Font().Style = down ? (cell.Font().Style | fsBold) : (cell.Font().Style & ~fsBold); });
}

void TGenReportBase::FontItalicClick(bool down) {
  ApplyToRange("倾斜", [down](printman::TCell& cell) {
    cell.Font().Style = down ? (cell.Font().Style | fsItalic) : (cell.Font().Style & ~fsItalic);
  });
}

void TGenReportBase::FontUnderClick(bool down) {
  ApplyToRange("下划线", [down](printman::TCell& cell) {
    cell.Font().Style = down ? (cell.Font().Style | fsUnderline) : (cell.Font().Style & ~fsUnderline);
  });
}

void TGenReportBase::FontColorClick(TColor Color) {
  ApplyToRange("文字颜色", [Color](printman::TCell& cell) { cell.Font().Color = Color; });
}

void TGenReportBase::TextLeftClick(bool) { SetHorz("左对齐", halLeft); }
void TGenReportBase::BtnTextMidClick(bool) { SetHorz("居中", halCenter); }
void TGenReportBase::TextRightClick(bool) { SetHorz("右对齐", halRight); }
void TGenReportBase::TextTopClick(bool) { SetVert("上对齐", valTop); }
void TGenReportBase::TextCenterClick(bool) { SetVert("垂直居中", valCenter); }
void TGenReportBase::TextBottomClick(bool) { SetVert("下对齐", valBottom); }

void TGenReportBase::FontBackGroundClick(TColor Color) {
  ApplyToRange("背景颜色", [Color](printman::TCell& cell) { cell.SetColor(Color); });
}

// Each "#" after the leading "." stands for one decimal in GetDisplayData. A first cell with ".#"
// gives ".##" to the whole range, whatever formats the other cells had; without a format the start
// is ".", giving ".#".
void TGenReportBase::AddDecClick() {
  const printman::TCell* first = GetCellRange().Cell(0, 0);
  const std::string base = first && !first->Format().empty() ? first->Format() : std::string(".");
  const std::string format = base + "#";
  ApplyToRange("增加小数位数", [&](printman::TCell& cell) { cell.SetFormat(format); });
}

void TGenReportBase::DecDecClick() {
  const printman::TCell* first = GetCellRange().Cell(0, 0);
  const std::string base = first && !first->Format().empty() ? first->Format() : std::string(".");
  // The last character left is kept, so the format does not become empty. An empty format would
  // make GetDisplayData show the raw value instead of one with no decimals: ".#" becomes "." and
  // "." stays.
  const std::string format = base.size() > 1 ? DropLastChar(base) : base;
  ApplyToRange("减少小数位数", [&](printman::TCell& cell) { cell.SetFormat(format); });
}

void TGenReportBase::CheckBoxClick() { ToggleFlag(nullptr, printman::cfCheckBox, kSkipNone); }
void TGenReportBase::PickListClick() { ToggleFlag(nullptr, printman::cfPickList, kSkipNone); }
void TGenReportBase::DateTimeClick() { ToggleFlag(nullptr, printman::cfDateTime, kSkipNone); }
void TGenReportBase::ProtectedClick() { ToggleFlag(nullptr, printman::cfProtected, kSkipNone); }
void TGenReportBase::TextWrapClick() { ToggleFlag("自动换行", printman::cfWrap, kSkipNone); }

void TGenReportBase::DataBindClick() {
  // Cells for which InMerge() holds keep their flag as it was. The first cell still decides
  // between on and off, even when it is itself one of those skipped.
  ToggleFlag("数据绑定", printman::cfDataBind, [](const printman::TCell& cell) { return cell.InMerge(); });
  ReSetCurPos();
}

void TGenReportBase::SetDataBindClick(bool Value) {
  ApplyToRange(nullptr, [Value](printman::TCell& cell) { cell.SetFlag(printman::cfDataBind, Value); });
}

void TGenReportBase::TextFormatClick(const std::string& fmt) {
  ApplyToRange("单元格式", [&](printman::TCell& cell) { cell.SetFormat(fmt); });
}

void TGenReportBase::RowExtendClick(bool) {
  ToggleFlag("行扩展", printman::cfRowExtend, kSkipNone);
  SetStatus();
}

void TGenReportBase::DisRowExtendClick(bool) {
  ToggleFlag("禁止本行扩展", printman::cfDisRowExtend, kSkipNone);
  SetStatus();
}

// -- Borders --------------------------------------------------------------------------------------

void TGenReportBase::BtnBoundClick(int BoundType) {
  AddUndo("边框线");
  SetChanged(true);
  switch (BoundType) {
    case 0: ClearRangeBound(); break;
    case 1: SetRangeOutline(kKeep, kKeep, kKeep, kSingle); break;
    case 2: SetRangeOutline(kKeep, kSingle, kKeep, kKeep); break;
    case 3: SetRangeOutline(kSingle, kKeep, kKeep, kKeep); break;
    case 4: SetRangeOutline(kKeep, kKeep, kSingle, kKeep); break;
    case 5: SetRangeBorders(grid::btNodef, grid::btNodef, grid::btNodef, grid::btNodef); break;
    case 6: SetRangeBorders(kSingle, kSingle, kSingle, kSingle); break;
    case 7: SetRangeOutline(kSingle, kSingle, kSingle, kSingle); break;
    case 8: SetRangeOutline(kDouble, kDouble, kDouble, kDouble); break;
    case 9:
    case 10: SetRangeOutline(kKeep, kKeep, kKeep, kDouble); break;
    case 11: SetRangeOutline(kKeep, kSingle, kKeep, kSingle); break;
    default: break;
  }
  Repaint();
}

// Clears the sides of the range's own cells only. Case 5 of BtnBoundClick goes through
// SetRangeBorders instead and so also clears the facing sides of the cells around the range.
void TGenReportBase::ClearRangeBound() {
  ForEachRangeCell(GetCellRangeExt(), FRowCount, FColCount, [](printman::TCell& cell) {
    TCellStyle& s = cell.Style();
    s.BLeft = s.BTop = s.BRight = s.BBottom = grid::btNodef;
  });
}

void TGenReportBase::SetRangeBorders(grid::TBoundType left, grid::TBoundType top, grid::TBoundType right, grid::TBoundType bottom) {
  const printman::TCellRange& r = GetCellRangeExt();
  ForEachRangeCell(r, FRowCount, FColCount, [&](printman::TCell& cell) {
    TCellStyle& s = cell.Style();
    SetSide(s.BLeft, left);
    SetSide(s.BTop, top);
    SetSide(s.BRight, right);
    SetSide(s.BBottom, bottom);
  });
  // The range was widened to whole merged areas, so the neighbours are those outside the area and
  // not the cells it covers.
  SetNeighbourSides({r.Left, r.Top, r.Right, r.Bottom}, left, top, right, bottom);
}

// For columns 2 to 4 and rows 3 to 5, the cell at column 2, row 3 takes left and top, and the cell
// at column 3, row 4 takes nothing. In a range of a single cell all four tests hold.
void TGenReportBase::SetRangeOutline(grid::TBoundType left, grid::TBoundType top, grid::TBoundType right, grid::TBoundType bottom) {
  const printman::TCellRange& r = GetCellRangeExt();
  ForEachRangeCell(r, FRowCount, FColCount, [&](printman::TCell& cell) {
    TCellStyle& s = cell.Style();
    if (cell.Row == r.Top) SetSide(s.BTop, top);
    if (cell.Row == r.Bottom) SetSide(s.BBottom, bottom);
    if (cell.Col == r.Left) SetSide(s.BLeft, left);
    if (cell.Col == r.Right) SetSide(s.BRight, right);
  });
  SetNeighbourSides({r.Left, r.Top, r.Right, r.Bottom}, left, top, right, bottom);
}

// The cells just outside the rectangle take the sides that face it.
void TGenReportBase::SetNeighbourSides(const TGridRect& r, grid::TBoundType left, grid::TBoundType top, grid::TBoundType right,
                                       grid::TBoundType bottom) {
  // The line between two cells is held by both of them, so it must be written on both or they
  // disagree. The top value goes to BBottom of the row above, the left value to BRight of the
  // column before. Cells that do not exist at the report's edge are passed over.
  for (int col = std::max(r.Left, 1); col <= std::min(r.Right, FColCount); ++col) {
    if (printman::TCell* above = GetCell(col, r.Top - 1)) SetSide(above->Style().BBottom, top);
    if (printman::TCell* below = GetCell(col, r.Bottom + 1)) SetSide(below->Style().BTop, bottom);
  }
  for (int row = std::max(r.Top, 1); row <= std::min(r.Bottom, FRowCount); ++row) {
    if (printman::TCell* before = GetCell(r.Left - 1, row)) SetSide(before->Style().BRight, left);
    if (printman::TCell* after = GetCell(r.Right + 1, row)) SetSide(after->Style().BLeft, right);
  }
}

// -- Merging --------------------------------------------------------------------------------------

namespace {

// Counts both the origin of a merged area and the cells it covers, so a range that only cuts into
// an area is found as well.
bool RangeHasMerge(const printman::TCellRange& r, int rowCount, int colCount) {
  bool found = false;
  ForEachRangeCell(r, rowCount, colCount, [&](const printman::TCell& cell) { found = found || cell.IsExtCell() || cell.InMerge(); });
  return found;
}

}  // namespace

bool TGenReportBase::IsRangeCombine() { return RangeHasMerge(GetCellRange(), FRowCount, FColCount); }

// One command works both ways: a range touching any merged cell is split, otherwise it is merged.
// The undo step is added in each branch so that its caption names what is done.
void TGenReportBase::CombineClick() {
  printman::TCellRange& r = GetCellRange();
  if (RangeHasMerge(r, FRowCount, FColCount)) {
    AddUndo("取消合并单元格");
    UnCombine(r);
  } else {
    AddUndo("合并单元格");
    Combine(r, false);
  }
  Repaint();
  PlacePickWin();
  SetStatus();
}

// With Force, merged areas in the way are dissolved first; without it, such a range is refused
// with a tip and nothing changes. A range of one cell cannot be merged: if it is the origin of an
// area the command splits instead, else the tip asks for a selection.
void TGenReportBase::Combine(printman::TCellRange& r, bool Force) {
  // The product is taken in 64 bits, since the row and column counts of a large range could
  // overflow an int when multiplied.
  if (r.RowCount() * static_cast<int64_t>(r.ColCount()) > 1) {
    bool merged = RangeHasMerge(r, FRowCount, FColCount);
    if (Force && merged) {
      UnmergeTouched(r);
      merged = false;
    }
    if (merged) {
      ShowTipBox(kReportCannotMergeMerged);
      return;
    }
    printman::TCell* origin = r.Cell(0, 0);
    if (!origin) return;
    SetChanged(true);
    // Each cell stores the way back to the origin. In a range starting at column 2, the cell in
    // column 4 gets OftLeft -2, so Col + OftLeft is 2 again; the origin itself gets 0 and 0.
    ForEachRangeCell(r, FRowCount, FColCount, [&](printman::TCell& cell) {
      cell.Style().OftLeft = r.Left - cell.Col;
      cell.Style().OftTop = r.Top - cell.Row;
    });
    // The area ends where the report ends.
    origin->Style().ExtCols = std::min(r.Right, FColCount) - r.Left;
    // A range over rows 3 to 9 in a report of 6 rows gives ExtRows 3, so the area covers rows 3 to
    // 6.
    origin->Style().ExtRows = std::min(r.Bottom, FRowCount) - r.Top;
    origin->SetAlignH(halCenter);
    return;
  }
  const printman::TCell* cell = r.Cell(0, 0);
  if (cell && cell->IsExtCell())
    UnCombineClick();
  else
    ShowTipBox(kSelectMerge);
}

// Works from the origins found in r and clears each area to its full extent, also where it reaches
// beyond r. An area whose origin lies outside r is left alone; when no origin is found the tip is
// shown.
void TGenReportBase::UnCombine(const printman::TCellRange& r) {
  bool found = false;
  ForEachRangeCell(r, FRowCount, FColCount, [&](printman::TCell& origin) {
    if (!origin.IsExtCell()) return;
    found = true;
    // The style is copied because the first cell cleared is the origin itself. Reading its extents
    // live would turn them to 0 at once and end the loops before the covered cells were reached.
    const TCellStyle area = origin.Style();
    for (int row = origin.Row; row <= origin.Row + area.ExtRows; ++row) {
      for (int col = origin.Col; col <= origin.Col + area.ExtCols; ++col) {
        if (printman::TCell* cell = GetCell(col, row)) {
          TCellStyle& s = cell->Style();
          s.OftTop = s.OftLeft = s.ExtRows = s.ExtCols = 0;
        }
      }
    }
  });
  if (found)
    SetChanged(true);
  else
    ShowTipBox(kSelectMerge);
}

// Every merged area with a cell in r is cleared, also one whose origin lies outside r: a
// forced merge must not leave cells pointing to an area it overlaps.
void TGenReportBase::UnmergeTouched(const printman::TCellRange& r) {
  // An area touched by several cells is listed several times. That does no harm: after the first
  // round its extents are 0, so a repeat clears just the origin again.
  std::vector<printman::TCell*> origins;
  ForEachRangeCell(r, FRowCount, FColCount, [&](printman::TCell& cell) {
    // A covered cell leads to its origin by its offsets: column 4, row 5 with offsets -2 and -1
    // leads to column 2, row 4. Other cells are tested as possible origins themselves.
    printman::TCell* origin = cell.InMerge() ? GetCell(cell.Col + cell.Style().OftLeft, cell.Row + cell.Style().OftTop) : &cell;
    if (origin && origin->IsExtCell()) origins.push_back(origin);
  });
  for (printman::TCell* origin : origins) {
    // Copied for the same reason as in UnCombine: the loops need the extents after the origin's
    // own have been cleared.
    const TCellStyle area = origin->Style();
    for (int row = origin->Row; row <= origin->Row + area.ExtRows; ++row)
      for (int col = origin->Col; col <= origin->Col + area.ExtCols; ++col)
        if (printman::TCell* cell = GetCell(col, row)) {
          TCellStyle& s = cell->Style();
          s.OftTop = s.OftLeft = s.ExtRows = s.ExtCols = 0;
        }
  }
  SetChanged(true);
}

void TGenReportBase::UnCombineClick() {
  UnCombine(GetCellRange());
  Repaint();
}

// -- Rows and columns ---------------------------------------------------------------------------------

bool TGenReportBase::ChangeSelectedRows(bool insert) {
  // The selected rows set both the place and the number of rows to insert or delete. A selection
  // starting outside 1..FRowCount gives false before an undo step is added; an exception also ends
  // in false, and callers then do not redraw.
  const TGridRect m = MouseRange1();
  const int top = std::min(m.Top, m.Bottom);
  const int bottom = std::min(std::max(m.Top, m.Bottom), FRowCount);
  if (top < 1 || top > FRowCount) return false;
  try {
    AddUndo(insert ? "插入行" : "删除行");
    FChgRlType = 1;
    // The place stays at top in each pass while i only counts. Deleting rows 3 to 5 removes row 3
    // three times, as the rows below move up; inserting puts three rows ahead of the old row 3.
    // bottom was fixed beforehand, so the changing row count does not alter the number of passes.
    for (int i = top; i <= bottom; ++i) {
      if (insert) {
        // InsertRowAt and DeleteRowAt are given an index counted from 0, the notes a row number
        // counted from 1.
        InsertRowAt(top - 1);
        NoteInsertion(top);
      } else {
        DeleteRowAt(top - 1);
        NoteDeletion(top);
      }
      // Stays inside the loop so that the formulas are rewritten after each single noted row,
      // before the next row moves.
      RewriteAllFormulas();
    }
    DataChanged(0, 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TGenReportBase::Insert() { return ChangeSelectedRows(true); }
bool TGenReportBase::Delete() { return ChangeSelectedRows(false); }

void TGenReportBase::InsertColClick() {
  if (InsertCol()) FormView();
}

void TGenReportBase::DeleteColClick() {
  if (DeleteCol()) FormView();
}

namespace {

// The count asked for with the input-name box, read as the nearest whole number; 0 when the
// answer lies outside 1..limit - 1 or the box was cancelled.
int AskCount(const char* caption, int current, int32_t helpContext, int limit) {
  // The answer is compared in 64 bits before it is narrowed, so a huge number is turned down
  // rather than cut to a small one. The limit itself is excluded.
  const int64_t n = StrToIntRound(InNameBox(caption, kCountLabel, std::to_string(current), helpContext));
  return n > 0 && n < limit ? static_cast<int>(n) : 0;
}

}  // namespace

void TGenReportBase::ChangRowsClick() {
  // Runs before the box opens, and so before SetRowCount; it also runs when the user cancels.
  SaveRowColSize();
  const int n = AskCount("输入表格行数", FRowCount, kRowsHelpContext, kRowCountLimit);
  if (n == 0) return;
  SetRowCount(n);
  SetViewTitle();
}

void TGenReportBase::ChangeColsClick() {
  SaveRowColSize();
  const int n = AskCount("输入表格列数", FColCount, kColsHelpContext, kColCountLimit);
  if (n == 0) return;
  SetColCount(n);
  SetViewTitle();
}

void TGenReportBase::ToExcelItemClick() {
  SaveRowColSize();
  DoExportToExcel();
}

int TGenReportBase::DoExportToExcel() { return -1; }

// -- Range commands -------------------------------------------------------------------------------
// Cut copies and erases under its own undo step, not under a second one of EraseRange.

void TGenReportBase::CutRangeClick() {
  AddUndo("剪切");
  SetChanged(true);
  // The copy must come before the erase, or it would pick up the emptied cells.
  CopyRangeClick();
  TGridTable::EraseRange();
}

void TGenReportBase::PasteRangeClick() {
  AddUndo("粘贴");
  SetChanged(true);
  TGridTable::PasteRangeClick();
}

void TGenReportBase::EraseRange() {
  AddUndo("清除");
  SetChanged(true);
  TGridTable::EraseRange();
}

void TGenReportBase::CheckExtendCell(TShiftState Shift, int X, int Y) {
  AddUndo("自动填充");
  TGridTable::CheckExtendCell(Shift, X, Y);
}

void TGenReportBase::CheckMoveCell(TShiftState Shift, int X, int Y) {
  AddUndo("拖放");
  TGridTable::CheckMoveCell(Shift, X, Y);
}

// -- Popup menu -------------------------------------------------------------------------------------

std::unique_ptr<TTablePopupMenu> TGenReportBase::CreatePopMenu() {
  auto menu = std::make_unique<TTablePopupMenu>();
  // The tag set here is what ties an item to its command: PopMenuClick gets the item back and
  // looks at nothing else of it.
  for (const TMenuEntry& entry : kMenu) {
    TTableMenuItem* item = AddMenuItem(menu.get(), entry.Tag, entry.Caption, true);
    item->ShortCut = entry.ShortCut;
    item->ImageIndex = entry.Image;
  }
  return menu;
}

void TGenReportBase::PopMenuClick(TTableMenuItem* sender) {
  if (!sender) return;
  // Set for whichever item was chosen, before the command runs. ChangeSelectedRows makes no
  // SetChanged call of its own.
  SetChanged(true);
  switch (sender->Tag) {
    case kMenuRowCount: ChangRowsClick(); break;
    case kMenuColCount: ChangeColsClick(); break;
    case kMenuInsertRow:
      if (Insert()) FormView();
      break;
    case kMenuDeleteRow:
      if (Delete()) FormView();
      break;
    case kMenuInsertCol: InsertColClick(); break;
    case kMenuDeleteCol: DeleteColClick(); break;
    case kMenuErase: EraseRange(); break;
    case kMenuCut: CutRangeClick(); break;
    case kMenuCopy: CopyRangeClick(); break;
    case kMenuPaste: PasteRangeClick(); break;
    default: break;
  }
}

// -- Current cell, permission, status -----------------------------------------------------------------

bool TGenReportBase::SetCurPos(int row, int col) {
  // Compared before the fields are overwritten. The handler is told even when the position is the
  // same; only the return value says whether it moved.
  const bool moved = row != FCurRow || col != FCurCol;
  FCurRow = row;
  FCurCol = col;
  if (OnCellSelected) OnCellSelected(this, row, col);
  return moved;
}

void TGenReportBase::OnEnter() {
  TGridTable::OnEnter();
  // Gives the view back the remembered cell when the report is entered. Positions in the headings,
  // or beyond the view's present size, are not passed on.
  if (FShowGrid && FCurRow > 0 && FCurCol > 0 && FCurRow < FShowGrid->RowCount() && FCurCol < FShowGrid->ColCount())
    FShowGrid->SetCurrentCell(FCurCol, FCurRow);
}

bool TGenReportBase::EnableEdit(int row, int col) {
  const printman::TCell* cell = GetCell(col, row);
  // A check-box cell takes no typed text; MouseClick flips its value instead.
  return cell && !cell->IsProtected() && !cell->IsCheckBox();
}

void TGenReportBase::SetStatus() {
  // OnUpdateCellStatusEx gets the whole cell and takes precedence; the plain handler, with font
  // and horizontal alignment, is called only when the other is not set. The base status runs even
  // without a current cell.
  if (printman::TCell* cell = GetCell(FCurCol, FCurRow)) {
    if (OnUpdateCellStatusEx)
      OnUpdateCellStatusEx(this, cell);
    else if (OnUpdateCellStatus)
      OnUpdateCellStatus(this, cell->Font(), cell->AlignH());
  }
  TGridTable::SetStatus();
}

std::string TGenReportBase::ToggleCheckValue(const std::string& text) {
  // Only the part before the first comma is the truth value; the comma and what follows are kept.
  // Without a comma, substr(0, npos) takes the whole text as the value.
  const size_t comma = text.find(',');
  const std::string word = BoolToChsStr(!StrToBoolEx(std::string_view(text).substr(0, comma)));
  return comma == std::string::npos ? word : word + text.substr(comma);
}

void TGenReportBase::DoBeforeDrawCell(IGridView* Sender, printman::TCell* Cell, int Col, int Row, const TRect& Rect,
                                      TGridDrawState State, std::string& Text, bool& DefaulDraw) {
  if (!OnBeforeDrawCell) return;
  const TRect copy = Rect;
  OnBeforeDrawCell(Sender, Cell, Col, Row, copy, State, Text, DefaulDraw);
}

// -- Mouse and keys -----------------------------------------------------------------------------------

void TGenReportBase::MouseClick(int row, int col, TShiftState Shift) {
  printman::TCell* cell = GetCell(col, row);
  if (!cell) {
    TGridTable::MouseClick(row, col, Shift);
    // 1 stands for a press on the number column beside the data rows, 2 for one on the title row,
    // 0 for neither, such as the corner at 0, 0. GetDisplayColor reads it to highlight the row or
    // column, and OnMouseDown to decide on the menu.
    FSelRlType = (row >= FTitleRows && col == 0) ? 1 : (col > 0 && row == 0) ? 2 : 0;
    FSelRow = row;
    FSelCol = col;
    if (FSelRlType != 0) FormView();
    return;
  }
  // Of the existing cells only an unprotected check box reacts here, and not in design mode, where
  // a click must not change the value.
  if (!cell->IsCheckBox() || cell->IsProtected() || FDesignMode) return;
  FEditOldText = cell->Value();
  // The value from before the change is kept in a local copy, as AfterPostCell needs both old and
  // new after UpdataCell has run.
  const std::string old = FEditOldText;
  const std::string now = ToggleCheckValue(old);
  UpdataCell(row, col, now);
  TGridTable::AfterPostCell(row, col, now, old);
}

// The grid table opens the menu for a right press on a data row; a press on the title row
// after a whole column was selected opens it here.
void TGenReportBase::OnMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGridTable::OnMouseDown(Button, Shift, X, Y);
  if (!FShowGrid || Button != mbRight || (Shift & (ssShift | ssCtrl | ssAlt)) != 0 || !FPopupMenu) return;
  int col = -1, row = -1;
  FShowGrid->MouseToCell(X, Y, col, row);
  const bool onTitle = row >= 0 && row < FTitleRows && FSelRlType == 2;
  const bool onNumbers = col == 0 && row >= FTitleRows && FSelRlType == 1;
  // Guards against opening the menu twice. With two title rows in an editable report, a press on
  // row 1 has been served by the base call, while row 0 is still to be served here; in a read-only
  // report the number column is served here too.
  const bool openedByGrid = !ReadOnly() && row > 0;
  if ((onTitle || onNumbers) && !openedByGrid) FShowGrid->PopupMenuAt(*FPopupMenu, X, Y);
}

void TGenReportBase::OnMouseMove(TShiftState Shift, int X, int Y) {
  TGridTable::OnMouseMove(Shift, X, Y);
  if (!(Shift & ssLeft) || FEnabledRangeEdit || !FShowGrid) return;
  int col = -1, row = -1;
  FShowGrid->MouseToCell(X, Y, col, row);
  // A drag that starts or ends in the headings leaves the selection as it is. Otherwise it spans
  // from the current cell to the cell under the pointer, in either direction.
  if (row < 1 || col < 1 || FCurRow < 1 || FCurCol < 1) return;
  FShowGrid->SetSelection({FCurCol, FCurRow, col, row});
  FShowGrid->Invalidate();
}

void TGenReportBase::OnKeyDown(uint16_t& key, uint32_t shift) {
  // While the cell editor is open, Delete goes on to the base handler instead of erasing the
  // selected cells.
  if (key == VK_DELETE && !(FShowGrid && FShowGrid->EditorMode())) {
    EraseRange();
    return;
  }
  TGridTable::OnKeyDown(key, shift);
}

// -- Texts and colours for the view -------------------------------------------------------------------

std::string TGenReportBase::GetDisplayData(int row, int col) {
  // Row and column 0 have no cells; their texts, row numbers and column letters, are made from the
  // position.
  if (col == 0 && row >= 1) return std::to_string(row);
  if (row == 0 && col >= 1) return printman::ColumnLetters(col);
  printman::TCell* cell = GetCell(col, row);
  if (!cell) return {};
  const std::string& value = cell->Value();
  if (value.empty() || cell->Format().empty() || !IsPlainNumberText(value)) return value;
  // The fixed-decimals writer takes at most 18 decimals.
  const int decimals = std::min(static_cast<int>(cell->Format().size()) - 1, 18);
  // The number of decimals is the format's length less its leading character: ".##" gives 2 and
  // "." gives 0. What the characters are is not looked at.
  return FormatFloatZero(15, decimals, StrToFloatSafe(value));
}

bool TGenReportBase::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  bool selected = false;
  if (row >= 1 && col >= 1 && ((FSelRlType == 1 && row == FCurRow) || (FSelRlType == 2 && col == FCurCol))) {
    font = kSelectedFont;
    back = kSelectedBack;
    selected = true;
  }
  // The base call stands on the left of || so that it runs even for a highlighted cell, and it may
  // still replace the colours set above.
  return TGridTable::GetDisplayColor(row, col, font, back) || selected;
}
