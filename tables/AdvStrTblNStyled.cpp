#include "tables/AdvStrTblNStyled.h"

#include "base/doc/Doc.h"

namespace {

constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t SB_LINEUP = 0;
constexpr uint32_t SB_LINEDOWN = 1;

}  // namespace

TAdvStrTblN::TAdvStrTblN(TDoc* doc) : TAdvStrtblN(doc) { SetDisRangeMove(true); }

TAdvStrTblN::~TAdvStrTblN() = default;

TObject* TAdvStrTblN::CreateInstance(TObject* owner) { return new TAdvStrTblN(ObjectAs<TDoc>(owner)); }

bool TAdvStrTblN::EnDrawCheckBox(const TStrRec*) { return true; }

bool TAdvStrTblN::EnDrawCellCheckBox(int, int) { return true; }

void TAdvStrTblN::SetViewTitle() {
  TAdvStrtblN::SetViewTitle();
  if (FShowGrid) FShowGrid->SetDefaultRowHeight(kStyledRowHeight);
}

bool TAdvStrTblN::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  bool result = TAdvStrtblN::GetDisplayColor(row, col, font, back);
  if (!EnabledRangeEdit()) return result;
  const TGridRect range = MouseRange1();
  if (!range.Contains(col, row) || (col == range.Left && row == range.Top)) return result;
  back = static_cast<TColor>(static_cast<uint32_t>(ColorToRGB(back)) & kRangeTint);
  return true;
}

bool TAdvStrTblN::EnableDrag() { return !FInCellSizeing; }

void TAdvStrTblN::MouseMoveWithState(TShiftState shift, int x, int y, bool sizing) {
  if (shift & ssLeft) FInCellSizeing = sizing;
  OnMouseMove(shift, x, y);
}

bool TAdvStrTblN::MouseWheelDown() {
  if (!FEnMouseWheelCurRow || !FShowGrid || !FShowGrid->Focused()) return false;
  FShowGrid->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  return true;
}

bool TAdvStrTblN::MouseWheelUp() {
  if (!FEnMouseWheelCurRow || !FShowGrid || !FShowGrid->Focused()) return false;
  FShowGrid->Perform(WM_VSCROLL, SB_LINEUP, 0);
  return true;
}
