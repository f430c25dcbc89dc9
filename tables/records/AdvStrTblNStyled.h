// TAdvStrTblN: the style-drawn tree table of the second generation, base of every bid table
// and of the report option table. On TAdvStrtblN it adds the check-box size, scrolling by line
// with the mouse wheel, themed tree drawing as an option, the tint of the selected cell range
// and the guard that keeps records from being dragged while a row or column is being sized.
// (TAdvStrtblN, one letter apart, is the plain second-generation tree table.)
#pragma once

#include "tables/records/AdvStrtblNew.h"
#include "tables/records/TableStyleDraw.h"

class TAdvStrTblN : public TAdvStrtblN {
  LUMTREX_CLASS(TAdvStrTblN, TAdvStrtblN)
public:
  // Sets DisRangeMove.
  explicit TAdvStrTblN(TDoc* doc);
  ~TAdvStrTblN() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Operations added, in their order ------------------------------------------------------
  // Whether the tree column shows a check box for a record: true here.
  virtual bool EnDrawCheckBox(const TStrRec* rec);
  // Whether a cell of a check-box column shows a check box: true here.
  virtual bool EnDrawCellCheckBox(int row, int col);

  // -- Overrides ------------------------------------------------------------------------------
  // The tree table's set-up, then the grid's default row height 17.
  void SetViewTitle() override;
  // Fixed cells as gradient titles, check-box columns as check boxes, the rest by the tree
  // table; with UseTreeTheme the expand column's cells of records drawn themed on top.
  void OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) override;
  // With the left button held, notes whether the grid is sizing rows or columns or moving a
  // column; then the grid table's handling.
  void OnMouseMove(TShiftState Shift, int X, int Y) override;
  void OnMouseWheelDown(TShiftState Shift, TPoint MousePos, bool& Handled) override;
  void OnMouseWheelUp(TShiftState Shift, TPoint MousePos, bool& Handled) override;
  // The themed tree cell of a record: glyph box, check-box slot (18 pixels, after the image or,
  // with imageAfterCheck, directly after the glyph), the text area filled with the canvas's
  // brush, the theme's tree glyph for a group, the record's check box (edge 13) and the text on
  // one line from 3 pixels inside the text area.
  void DrawTreeNodeCell(TCanvas& canvas, const TStrRec* rec, std::string_view text, bool imageAfterCheck,
                        bool withCheck, const TTreeImageList* imageList, const TRect& rect, int col, int row);
  // The tree table's colours; inside the selected range (range editing on), except its first
  // cell, the background ANDed with 0xFFDBB7.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // Not while a row or column is being sized or a column moved.
  bool EnableDrag() override;
  // With the left button held, notes whether the grid is sizing or moving (`sizing`, as the
  // view reports its state), then the grid table's handling.
  void MouseMoveWithState(TShiftState shift, int x, int y, bool sizing);
  // The grid table's handling, then the grid repaints.
  void OnMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Mouse wheel: with EnMouseWheelCurRow on and the grid focused, one line down (up); true
  // when handled.
  bool MouseWheelDown();
  bool MouseWheelUp();

  int32_t ChBoxSize() const noexcept { return FChBoxSize; }
  void SetChBoxSize(int32_t value) noexcept { FChBoxSize = value; }
  bool EnMouseWheelCurRow() const noexcept { return FEnMouseWheelCurRow; }
  void SetEnMouseWheelCurRow(bool value) noexcept { FEnMouseWheelCurRow = value; }
  bool UseTreeTheme() const noexcept { return FUseTreeTheme; }
  void SetUseTreeTheme(bool value) noexcept { FUseTreeTheme = value; }
  bool InCellSizeing() const noexcept { return FInCellSizeing; }

protected:
  bool CheckBoxShown(const TStrRec* rec) override { return EnDrawCheckBox(rec); }

  int32_t FChBoxSize = 13;
  bool FEnMouseWheelCurRow = true;
  bool FUseTreeTheme = false;
  bool FInCellSizeing = false;
};
