#include "tables/records/AdvStrTblNStyled.h"

#include <algorithm>

#include "doc/model/Doc.h"

namespace {

bool SizingOrMoving(const IGridView* grid) {
  if (!grid) return false;
  const TGridState state = grid->GridState();
  return state == gsRowSizing || state == gsColSizing || state == gsColMoving;
}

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
  const bool result = TAdvStrtblN::GetDisplayColor(row, col, font, back);
  return TintRangeCell(*this, row, col, back) || result;
}

void TAdvStrTblN::OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) {
  const int id = TransDisplayCol(Col);
  TStrRec* rec = GetRowRec(Row);
  const TTableField* field = GetFieldByID(id);
  bool drawn = false;
  if (State & gdFixed) {
    DrawStyledFixedCell(*this, Canvas, Col, Row, Rect);
    drawn = true;
  }
  if (!drawn && rec && field && field->DisplayType == dstCheck)
    drawn = DrawCheckBoxCell(*this, Canvas, rec, Col, Row, Rect, State, EnDrawCellCheckBox(Row, Col), FChBoxSize,
                             [&] { TAdvStrtblN::OnDrawCell(Canvas, Col, Row, Rect, State); });
  if (!drawn) TAdvStrtblN::OnDrawCell(Canvas, Col, Row, Rect, State);
  if (FUseTreeTheme && rec && id == FExpandCol && !(State & gdFixed))
    DrawTreeNodeCell(Canvas, rec, GetDisplayData(Row, Col), true, HasCheckBox() && EnDrawCheckBox(rec), FImageList,
                     Rect, Col, Row);
  Canvas.Pen().Width = 1;
}

void TAdvStrTblN::DrawTreeNodeCell(TCanvas& canvas, const TStrRec* rec, std::string_view text, bool imageAfterCheck,
                                   bool withCheck, const TTreeImageList* imageList, const TRect& rect, int, int) {
  if (!rec) return;
  const TRect cell{rect.Left, rect.Top, rect.Right, rect.Bottom + 1};
  const int level = std::clamp(rec->deep, 1, kTreeLevels);
  const int glyphLeft = cell.Left + kTreeLevelWidth * (level - 1) + 4;
  const int glyphRight = glyphLeft + 13;
  const auto* adv = ObjectAs<TAdvStrRec>(rec);
  const int imageWidth =
      imageList && adv && adv->ImageIndex >= 0 && adv->ImageIndex < imageList->Count ? imageList->Width : 0;
  const int afterGlyph = glyphRight + 5;
  int slotLeft = afterGlyph, textLeft = afterGlyph + imageWidth;
  if (withCheck) {
    slotLeft = imageAfterCheck ? afterGlyph : afterGlyph + imageWidth;
    textLeft = afterGlyph + kCheckBoxWidth + imageWidth;
  }
  // The themed parts take the place of the plain glyph and check box of the record's own level
  // column, so the fill starts there (ancestor lines to the left stay).
  canvas.FillRect(TRect{glyphLeft - 4, cell.Top, cell.Right, cell.Bottom});
  if (auto theme = TableTheme(); theme && (rec->status == dsClose || rec->status == dsExpand)) {
    const int top = cell.Top + (cell.Height() - 9) / 2;
    theme->DrawTreeGlyph(canvas, TRect{glyphLeft, top, glyphLeft + 9, top + 9}, rec->status == dsExpand);
  }
  if (withCheck) {
    TRect box;
    DrawCheckBoxText(canvas, TRect{slotLeft, cell.Top, slotLeft + kCheckBoxWidth, cell.Bottom}, adv && adv->CheckBox,
                     box, false, false, tdaMid, {}, 13);
  }
  TRect textRect{textLeft + 3, cell.Top, cell.Right, cell.Bottom};
  const TBrush brush = canvas.Brush();
  canvas.Brush().Style = bsClear;
  canvas.DrawText(text, textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  canvas.Brush() = brush;
}

bool TAdvStrTblN::EnableDrag() { return !FInCellSizeing; }

void TAdvStrTblN::MouseMoveWithState(TShiftState shift, int x, int y, bool sizing) {
  if (shift & ssLeft) FInCellSizeing = sizing;
  TAdvStrtblN::OnMouseMove(shift, x, y);
}

void TAdvStrTblN::OnMouseMove(TShiftState Shift, int X, int Y) {
  MouseMoveWithState(Shift, X, Y, SizingOrMoving(FShowGrid));
}

void TAdvStrTblN::OnMouseWheelDown(TShiftState, TPoint, bool& Handled) {
  if (MouseWheelDown()) Handled = true;
}

void TAdvStrTblN::OnMouseWheelUp(TShiftState, TPoint, bool& Handled) {
  if (MouseWheelUp()) Handled = true;
}

void TAdvStrTblN::OnMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TAdvStrtblN::OnMouseUp(Button, Shift, X, Y);
  if (FShowGrid) FShowGrid->Invalidate();
}

bool TAdvStrTblN::MouseWheelDown() { return WheelScrollLine(FShowGrid, FEnMouseWheelCurRow, true); }

bool TAdvStrTblN::MouseWheelUp() { return WheelScrollLine(FShowGrid, FEnMouseWheelCurRow, false); }
