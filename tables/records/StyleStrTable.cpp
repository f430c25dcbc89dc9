#include "tables/records/StyleStrTable.h"

#include <algorithm>

#include "doc/model/Doc.h"
#include "platform/gfx/MeasureCanvas.h"

TStyleStrTable::TStyleStrTable(TDoc* doc) : TStrTable(doc) { SetDisRangeMove(true); }

TStyleStrTable::~TStyleStrTable() = default;

TObject* TStyleStrTable::CreateInstance(TObject* owner) { return new TStyleStrTable(ObjectAs<TDoc>(owner)); }

bool TStyleStrTable::IsBreakCol(int) { return false; }

bool TStyleStrTable::EnDrawCellCheckBox(int, int) { return true; }

void TStyleStrTable::SetViewTitle() {
  if (FShowGrid)
    if (TCanvas* canvas = MeasureCanvas(FShowGrid->Font()))
      FMaxRowHeight = 20 * canvas->TextHeight("ABC") + FOffsetV;
  TStrTable::SetViewTitle();
  if (FShowGrid) FShowGrid->SetDefaultRowHeight(kStyledRowHeight);
}

bool TStyleStrTable::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  const bool result = TStrTable::GetDisplayColor(row, col, font, back);
  return TintRangeCell(*this, row, col, back) || result;
}

void TStyleStrTable::OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) {
  bool drawn = false;
  if (State & gdFixed) {
    DrawStyledFixedCell(*this, Canvas, Col, Row, Rect);
    drawn = true;
  } else {
    if (Row != FCacheRow) {
      AutoRowHeight(Row);
      FCacheRow = Row;
    }
    drawn = DrawBreakCell(Canvas, Rect, Row, Col);
  }
  if (!drawn)
    if (TStrRec* rec = GetRowRec(Row)) {
      const TTableField* field = GetFieldByID(TransDisplayCol(Col));
      if (field && field->DisplayType == dstCheck)
        drawn = DrawCheckBoxCell(*this, Canvas, rec, Col, Row, Rect, State, EnDrawCellCheckBox(Row, Col), FChBoxSize,
                                 [&] { TStrTable::OnDrawCell(Canvas, Col, Row, Rect, State); });
    }
  if (!drawn) TStrTable::OnDrawCell(Canvas, Col, Row, Rect, State);
  Canvas.Pen().Width = 1;
}

void TStyleStrTable::OnMouseWheelDown(TShiftState, TPoint, bool& Handled) {
  if (WheelScrollLine(FShowGrid, FEnMouseWheelCurRow, true)) Handled = true;
}

void TStyleStrTable::OnMouseWheelUp(TShiftState, TPoint, bool& Handled) {
  if (WheelScrollLine(FShowGrid, FEnMouseWheelCurRow, false)) Handled = true;
}

// The text is drawn in the column less FOffSetH on each side, so the height is measured at
// that width too: a row sized for a wider measure would cut off its last line.
int TStyleStrTable::CalcTextHeight(int col, std::string_view text, uint32_t flags) {
  if (!FShowGrid) return kStyledRowHeight;
  const int fallback = FShowGrid->DefaultRowHeight();
  if (col < 0 || col >= FShowGrid->ColCount() || FShowGrid->ColWidths(col) <= 0) return fallback;
  TCanvas* canvas = MeasureCanvas(FShowGrid->Font());
  if (!canvas) return fallback;
  TRect r{0, 0, std::max(1, FShowGrid->ColWidths(col) - 2 * FOffSetH), fallback};
  return canvas->DrawText(text, r, flags | DT_CALCRECT);
}

int TStyleStrTable::RowHeightForText(int col, std::string_view text, uint32_t flags) {
  const int h = CalcTextHeight(col, text, flags);
  const int normal = FShowGrid ? FShowGrid->DefaultRowHeight() : kStyledRowHeight;
  if (normal >= h) return normal;
  const int highest = FShowGrid ? FShowGrid->ClientHeight() - 20 : h + 2 * FOffsetV;
  if (h >= highest) return std::max(highest, normal);
  const int height = h < FMaxRowHeight ? h + 2 * FOffsetV : FMaxRowHeight;
  return std::max(normal, std::min(height, highest));
}

void TStyleStrTable::AutoRowHeight(int row) {
  if (!FShowGrid || row < 0 || row >= FShowGrid->RowCount()) return;
  int height = FShowGrid->DefaultRowHeight();
  if (GetRowRec(row)) {
    for (int c = FShowGrid->ShowGrayCols(); c < FShowGrid->ColCount(); ++c)
      if (IsBreakCol(TransDisplayCol(c)))
        height = std::max(height, RowHeightForText(c, GetDisplayData(row, c), static_cast<uint32_t>(FTextFlag)));
  }
  if (FShowGrid->RowHeights(row) != height) FShowGrid->SetRowHeights(row, height);
}

bool TStyleStrTable::DrawBreakCell(TCanvas& canvas, const TRect& rect, int row, int col) {
  if (!IsBreakCol(TransDisplayCol(col))) return false;
  TColor font = canvas.Font().Color, back = canvas.Brush().Color;
  const TStrRec* rec = GetRowRec(row);
  if (rec && rec->Selected) {
    font = clWhite;
    back = clBlue;
  } else {
    GetDisplayColor(row, col, font, back);
  }
  canvas.Font().Color = font;
  canvas.Brush() = TBrush{back, bsSolid};
  canvas.FillRect(rect);
  const std::string text = GetDisplayData(row, col);
  const uint32_t flags = static_cast<uint32_t>(FTextFlag);
  TRect measure{rect.Left + FOffSetH, rect.Top, rect.Right - FOffSetH, rect.Bottom};
  const int height = canvas.DrawText(text, measure, flags | DT_CALCRECT);
  const int top = rect.Top + std::max(0, (rect.Height() - height) / 2);
  TRect box{rect.Left + FOffSetH, top, rect.Right - FOffSetH, std::min(rect.Bottom, top + height)};
  canvas.Brush().Style = bsClear;
  canvas.DrawText(text, box, flags);
  canvas.Brush().Style = bsSolid;
  return true;
}
