// TAdvStrTblN: the style-drawn tree table of the second generation, base of every bid table
// and of the report option table. On TAdvStrtblN it adds the check-box size, scrolling by line
// with the mouse wheel, themed tree drawing as an option, the tint of the selected cell range
// and the guard that keeps records from being dragged while a row or column is being sized.
// (TAdvStrtblN, one letter apart, is the plain second-generation tree table.)
#pragma once

#include "tables/AdvStrtblNew.h"

// The tint the selected range's cells get: their background ANDed with it.
inline constexpr TColor kRangeTint = 0xFFDBB7;
// The default row height of style-drawn tables.
inline constexpr int kStyledRowHeight = 17;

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
  // The tree table's colours; inside the selected range (range editing on), except its first
  // cell, the background ANDed with 0xFFDBB7.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // Not while a row or column is being sized or a column moved.
  bool EnableDrag() override;
  // With the left button held, notes whether the grid is sizing or moving (`sizing`, as the
  // view reports its state), then the grid table's handling.
  void MouseMoveWithState(TShiftState shift, int x, int y, bool sizing);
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
