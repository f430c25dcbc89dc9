// TStyleStrTable: the style-drawn record table of the first generation, base of the general row
// table. On TStrTable it adds the common look of the style-drawn tables (gradient titles,
// check-box columns, the tint of the selected range, scrolling by line with the mouse wheel,
// row height 17) and word-wrapped "break" columns whose rows grow to fit their text, up to
// FMaxRowHeight.
#pragma once

#include "tables/records/StrTable.h"
#include "tables/records/TableStyleDraw.h"

class TStyleStrTable : public TStrTable {
  LUMTREX_CLASS(TStyleStrTable, TStrTable)
public:
  // Sets DisRangeMove.
  explicit TStyleStrTable(TDoc* doc);
  ~TStyleStrTable() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Operations added, in their order ------------------------------------------------------
  // Whether logical column `col` is a break column: false here.
  virtual bool IsBreakCol(int col);
  // Whether a cell of a check-box column shows a check box: true here.
  virtual bool EnDrawCellCheckBox(int row, int col);

  // -- Overrides ------------------------------------------------------------------------------
  // With a grid: FMaxRowHeight := 20 text lines of "ABC" in the grid's font + FOffsetV; then the
  // grid table's title set-up and the default row height 17.
  void SetViewTitle() override;
  // The grid table's colours, then the tint of the selected range.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // Fixed cells as gradient titles; a data cell's row first gets its automatic height (once per
  // row while its cells are drawn), then break columns and check-box columns draw themselves
  // and the rest goes to the record table.
  void OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) override;
  void OnMouseWheelDown(TShiftState Shift, TPoint MousePos, bool& Handled) override;
  void OnMouseWheelUp(TShiftState Shift, TPoint MousePos, bool& Handled) override;

  // -- Break columns --------------------------------------------------------------------------
  // The height `text` needs with DrawText `flags` in display column `col` (measured at the
  // width the text is drawn in: the column less 2 x FOffSetH); the default row height when the
  // column is not shown or there is no grid.
  int CalcTextHeight(int col, std::string_view text, uint32_t flags);
  // The row height for the text: the default when that suffices, else the measured height plus
  // 2 x FOffsetV up to FMaxRowHeight, never more than the grid's client height - 20.
  int RowHeightForText(int col, std::string_view text, uint32_t flags);
  // Sets the grid row's height to what its break columns need (the default at least).
  void AutoRowHeight(int row);
  // Draws a cell of a break column (white on blue for a selected record, else the display
  // colours; the text word-wrapped inside FOffSetH, centred vertically); false for other columns.
  bool DrawBreakCell(TCanvas& canvas, const TRect& rect, int row, int col);

  // -- Properties -----------------------------------------------------------------------------
  int32_t ChBoxSize() const noexcept { return FChBoxSize; }
  void SetChBoxSize(int32_t value) noexcept { FChBoxSize = value; }
  bool EnMouseWheelCurRow() const noexcept { return FEnMouseWheelCurRow; }
  void SetEnMouseWheelCurRow(bool value) noexcept { FEnMouseWheelCurRow = value; }
  int32_t TextFlag() const noexcept { return FTextFlag; }
  int32_t OffSetH() const noexcept { return FOffSetH; }
  int32_t OffsetV() const noexcept { return FOffsetV; }
  int32_t MaxRowHeight() const noexcept { return FMaxRowHeight; }
  int32_t CacheRow() const noexcept { return FCacheRow; }

protected:
  int32_t FChBoxSize = 13;
  bool FEnMouseWheelCurRow = true;
  int32_t FTextFlag = DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS;
  int32_t FOffSetH = 2;
  int32_t FOffsetV = 4;
  int32_t FMaxRowHeight = 0;
  int32_t FCacheRow = 0;
};
