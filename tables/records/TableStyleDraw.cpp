#include "tables/records/TableStyleDraw.h"

#include <algorithm>

#include "tables/records/StrRec.h"
#include "tables/records/TreeColumn.h"

namespace {

constexpr uint32_t kTitleTextFlags = DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL;

// Each pixel row of `rect` in the colour between `top` and `bottom` by its distance from the top.
void FillVerticalGradient(TCanvas& canvas, const TRect& rect, TColor top, TColor bottom) {
  const int h = rect.Height();
  if (h <= 0 || rect.Width() <= 0) return;
  auto mix = [&](int a, int b, int y) { return h == 1 ? a : a + (b - a) * y / (h - 1); };
  for (int y = 0; y < h; ++y) {
    canvas.Brush() = TBrush{RGB(mix(GetRValue(top), GetRValue(bottom), y), mix(GetGValue(top), GetGValue(bottom), y),
                                mix(GetBValue(top), GetBValue(bottom), y)),
                            bsSolid};
    canvas.FillRect(TRect{rect.Left, rect.Top + y, rect.Right, rect.Top + y + 1});
  }
}

// The check mark of a box whose mark starts at (x, y): down three pixels to the right, then up
// to the right, with a pen `size` pixels wide.
void DrawCheckMark(TCanvas& canvas, int x, int y, int size) {
  const TPen pen = canvas.Pen();
  canvas.Pen() = TPen{clBlack, size, psSolid, pmCopy};
  const TPoint points[] = {{x, y}, {x + 3, y + 3}, {x + 8, y - 2}};
  canvas.Polyline(points);
  canvas.Pen() = TPen{pen.Color, 1, pen.Style, pen.Mode};
}

}  // namespace

std::shared_ptr<ITableTheme> TableTheme() { return Bindings().Get<BTableTheme>(); }

void DrawTitleBack(TCanvas& canvas, const TRect& rect, TColor fixedColor, bool highlight) {
  canvas.Brush() = TBrush{clSilver, bsSolid};
  canvas.FrameRect(rect.Inflate(1, 1));
  const TColor base = highlight ? kDefaultCurFixedColor : ColorToRGB(fixedColor);
  const TColor top = GetHighLightColor(base, highlight ? -kTitleGradientLuma : kTitleGradientLuma);
  FillVerticalGradient(canvas, rect, top, base);
}

void DrawTitleText(TCanvas& canvas, const TRect& rect, std::string_view text, uint32_t flags) {
  if (text.empty()) return;
  TRect measure = rect;
  const int textHeight = canvas.DrawText(text, measure, flags | DT_CALCRECT);
  const int free = std::max(0, (rect.Height() - textHeight) / 2);
  TRect box{rect.Left + 1, rect.Top + free, rect.Right - 1, rect.Bottom - free};
  canvas.Brush().Style = bsClear;
  canvas.DrawText(text, box, flags);
}

void DrawGradientTitle(TCanvas& canvas, const IGridView* grid, std::string_view text, int row, bool highlight,
                       const TRect& rect, int col) {
  const TBrush brush = canvas.Brush();
  const TPen pen = canvas.Pen();
  DrawTitleBack(canvas, rect, grid ? grid->FixedColor() : clBtnFace, highlight);

  if (grid) {
    canvas.Pen() = TPen{clBlack, 1, psSolid, pmCopy};
    if (col == grid->FixedCols() && grid->ShowGrayCols() < grid->FixedCols())
      canvas.Line(rect.Left - 1, rect.Top, rect.Left - 1, rect.Bottom + 1);
    else if (row == grid->FixedRows() && grid->ShowGrayRows() < grid->FixedRows())
      canvas.Line(rect.Left, rect.Top - 1, rect.Right + 1, rect.Top - 1);
  }

  DrawTitleText(canvas, rect, text, kTitleTextFlags);
  canvas.Brush() = brush;
  canvas.Pen() = pen;
}

void DrawCheckBoxText(TCanvas& canvas, const TRect& rect, bool ticked, TRect& boxRect, bool mixed, bool disabled,
                      TDataAlign align, std::string_view caption, int size) {
  constexpr int gap = 2;
  const int width = size + (caption.empty() ? 0 : canvas.TextWidth(caption) + gap);
  int x = align == tdaRight ? rect.Right - width - 2
          : align == tdaMid ? rect.Left + (rect.Width() - width) / 2
                            : rect.Left + 2;
  x = std::max(x, rect.Left);
  const int y = std::max(rect.Top + (rect.Height() - size) / 2, rect.Top);
  const TRect box{x, y, x + size, y + size};
  if (auto theme = TableTheme()) {
    theme->DrawCheckBox(canvas, box, ticked, mixed, disabled);
  } else {
    const TPen pen = canvas.Pen();
    canvas.Pen() = TPen{clGray, 1, psSolid, pmCopy};
    canvas.Rectangle(box);
    canvas.Pen() = pen;
    if (ticked) DrawCheckMark(canvas, x + 3, y + size / 2, 2);
    canvas.Pen().Width = 1;
  }
  if (caption.empty()) {
    boxRect = box;
    return;
  }
  TRect text{x + size + gap, rect.Top, x + width, rect.Bottom};
  const TBrush brush = canvas.Brush();
  canvas.Brush().Style = bsClear;
  canvas.DrawText(caption, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  canvas.Brush() = brush;
  boxRect = TRect{x, rect.Top, x + width, rect.Bottom};
}

bool TintRangeCell(const TGridTable& table, int row, int col, TColor& back) {
  if (!table.EnabledRangeEdit()) return false;
  const TGridRect range = table.MouseRange1();
  if (!range.Contains(col, row) || (col == range.Left && row == range.Top)) return false;
  back = static_cast<TColor>(static_cast<uint32_t>(ColorToRGB(back)) & kRangeTint);
  return true;
}

bool WheelScrollLine(IGridView* grid, bool enabled, bool down) {
  if (!enabled || !grid || !grid->Focused()) return false;
  grid->Perform(WM_VSCROLL, down ? SB_LINEDOWN : SB_LINEUP, 0);
  return true;
}

void DrawStyledFixedCell(TGridTable& table, TCanvas& canvas, int col, int row, const TRect& rect) {
  std::string text = table.GetDisplayData(row, col);
  const TTableField* field = table.GetFieldByID(table.TransDisplayCol(col));
  if (field && field->DisplayType == dstCheck && (text.starts_with("TRUE") || text.starts_with("FALSE")))
    text.clear();
  bool highlight = false;
  if (const IGridView* grid = table.ShowGrid(); grid && table.IdCurFixedCell()) {
    const bool dataCell = grid->Row() >= table.TitleRows() && grid->Col() >= grid->FixedCols();
    highlight = dataCell && (row == grid->Row() || col == grid->Col());
  }
  DrawGradientTitle(canvas, table.ShowGrid(), text, row, highlight, rect, col);
}

bool DrawCheckBoxCell(TGridTable& table, TCanvas& canvas, const TStrRec* rec, int col, int row, const TRect& rect,
                      TGridDrawState state, bool enabled, int size, const std::function<void()>& ordinary) {
  if (!enabled) {
    TColor font = canvas.Font().Color, back = canvas.Brush().Color;
    if (rec && rec->Selected) {
      back = clBlue;
      font = clWhite;
    } else {
      table.GetDisplayColor(row, col, font, back);
    }
    canvas.Font().Color = font;
    canvas.Brush() = TBrush{back, bsSolid};
    canvas.FillRect(rect);
    return true;
  }
  const std::string stored = table.GetOrgData(row, col);
  if (stored != "TRUE" && stored != "FALSE") return false;
  if (!(state & gdFixed) && ordinary) {
    ordinary();
    // The ordinary drawing of a check-box column draws a box of its own; only its background
    // stays under the styled box.
    canvas.Brush().Style = bsSolid;
    canvas.FillRect(rect);
  }
  std::string caption = table.GetDisplayData(row, col);
  for (size_t at = caption.find(stored); at != std::string::npos; at = caption.find(stored, at))
    caption.erase(at, stored.size());
  if (caption.starts_with(",")) caption.erase(0, 1);
  const TTableField* field = table.GetFieldByID(table.TransDisplayCol(col));
  TRect box;
  DrawCheckBoxText(canvas, rect, stored == "TRUE", box, false, false, field ? field->Align : tdaLeft, caption, size);
  return true;
}
