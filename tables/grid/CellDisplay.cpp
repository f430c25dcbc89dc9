#include "tables/grid/CellDisplay.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::vector<std::string_view> SplitCellLines(std::string_view text, bool autoSplit) {
  std::vector<std::string_view> lines;
  if (!autoSplit) {
    lines.push_back(text);
    return lines;
  }
  size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
  return lines;
}

int CountCellLines(std::string_view text, bool autoSplit) {
  return static_cast<int>(SplitCellLines(text, autoSplit).size());
}

int CellTextHeight(std::string_view text, int fh, bool autoSplit) {
  const int lines = CountCellLines(text, autoSplit);
  return lines < 2 ? fh : lines * (fh + 2) + 3;
}

// The default floating-point rounding mode takes halves to the even neighbour.
int ZoomValue(int v, int viewRate) { return static_cast<int>(std::nearbyint(double(v) * viewRate / 100.0)); }

int UnZoomValue(int v, int viewRate) {
  if (viewRate == 0) return v;
  return static_cast<int>(std::nearbyint(double(v) / viewRate * 100.0));
}

namespace {
int FontHeightOf(const TCanvas& canvas) { return std::abs(canvas.Font().Height); }

int LineOffset(TDataAlign align, int width, int textWidth, int fh) {
  switch (align) {
    // A centred text wider than its cell starts where a left-aligned one does: its beginning
    // reads, and only its end is cut (centred, both ends would be).
    case tdaMid: return textWidth + fh / 2 > width ? fh / 4 : (width - textWidth) / 2;
    // `width` counts the cell's right edge, which lies outside the cell: the text ends a quarter
    // of the font height inside it, as left-aligned text starts.
    case tdaRight: return width - 1 - textWidth - fh / 4;
    default: return fh / 4;
  }
}
}  // namespace

void DrawCellText(TCanvas& canvas, const TRect& rect, TDataAlign align, std::string_view text, bool autoSplit) {
  const int w = rect.Right - rect.Left + 1;
  const int h = rect.Bottom - rect.Top;
  const int fh = FontHeightOf(canvas);
  const std::vector<std::string_view> lines = SplitCellLines(text, autoSplit);
  if (lines.size() < 2) {
    canvas.TextRect(rect, rect.Left + LineOffset(align, w, canvas.TextWidth(text), fh), rect.Top + (h - fh) / 2, text);
    return;
  }
  const int n = static_cast<int>(lines.size());
  int y = rect.Top + (h - n * (fh + 2) + 1) / 2;
  for (int i = 0; i < n; ++i, y += fh + 2) {
    const int x = rect.Left + LineOffset(align, w, canvas.TextWidth(lines[i]), fh);
    if (i == 0) {
      canvas.TextRect(rect, x, y, lines[i]);
    } else {
      canvas.TextOut(x, y, lines[i]);
    }
  }
}

std::string FitCellLine(TCanvas& canvas, const TRect& rect, std::string_view text, bool& cut) {
  // The room DrawCellText leaves a line: the cell less a quarter of the font height each side.
  const int room = rect.Right - rect.Left + 1 - FontHeightOf(canvas) / 2;
  cut = canvas.TextWidth(text) > room;
  if (!cut) return std::string(text);
  static constexpr std::string_view kMark = "…";
  size_t keep = text.size();
  while (keep > 0) {
    // Back to the start of the UTF-8 character before `keep`.
    do --keep;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80);
    std::string line(text.substr(0, keep));
    line += kMark;
    if (canvas.TextWidth(line) <= room) return line;
  }
  return std::string(kMark);
}

void DrawCheckBox(TCanvas& canvas, const TRect& rect, std::string_view value) {
  if (value.empty()) return;
  const int x = rect.Left + (rect.Width() - 10) / 2;
  const int y = rect.Top + (rect.Height() - 10) / 2;
  canvas.SaveState();
  canvas.Pen() = TPen{clGray, 1, psSolid, pmCopy};
  canvas.Brush().Style = bsClear;
  canvas.Rectangle({x, y, x + 10, y + 10});
  const bool grey = value == "TT";
  if (value == "T" || grey || value == "TRUE" || value == "是") {
    canvas.Pen().Width = 2;
    if (!grey) canvas.Pen().Color = clBlack;
    const TPoint tick[] = {{x + 2, y + 5}, {x + 4, y + 7}, {x + 8, y + 3}};
    canvas.Polyline(tick);
  }
  canvas.RestoreState();
}

namespace {
// The x offset of a check box or radio circle with a caption beside it.
int CheckOffset(TCanvas& canvas, const TRect& rect, TDataAlign align, std::string_view caption) {
  const int fh = FontHeightOf(canvas);
  if (align == tdaLeft) return fh / 4;
  const int r = rect.Right - rect.Left - canvas.TextWidth(caption) - 8;
  return align == tdaMid ? r / 2 : r - fh / 4 - 2;
}
}  // namespace

void DrawCheckCell(TCanvas& canvas, const TRect& rect, TDataAlign align, std::string_view value,
                   std::string_view caption) {
  const int dx = CheckOffset(canvas, rect, align, caption);
  const int dy = (rect.Height() - FontHeightOf(canvas)) / 2;
  if (!caption.empty()) canvas.TextRect(rect, rect.Left + dx + 13, rect.Top + dy, caption);
  DrawCheckBox(canvas, {rect.Left + dx, rect.Top, rect.Left + dx + 10, rect.Bottom}, value);
}

void DrawRadioCell(TCanvas& canvas, const TRect& rect, TDataAlign align, std::string_view options,
                   std::string_view value) {
  std::vector<std::string_view> items;
  for (size_t start = 0;;) {
    const size_t bar = options.find('|', start);
    items.push_back(options.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  int marked = 0;
  if (std::from_chars(value.data(), value.data() + value.size(), marked).ec != std::errc{}) marked = 0;
  const int lh = FontHeightOf(canvas) + 1;
  const int count = static_cast<int>(items.size());
  const int top = rect.Top + (rect.Height() - lh * count + 1) / 2;
  for (int i = 0; i < count; ++i) {
    const TRect band{rect.Left, top + lh * i, rect.Right, top + lh * (i + 1)};
    const int dx = CheckOffset(canvas, band, align, items[i]);
    const int dy = (band.Height() - FontHeightOf(canvas)) / 2;
    if (!items[i].empty()) canvas.TextRect(band, band.Left + dx + 13, band.Top + dy, items[i]);
    const int x = band.Left + dx;
    const int y = band.Top + (band.Height() - 10) / 2;
    canvas.SaveState();
    canvas.Brush().Style = bsClear;
    canvas.Pen() = TPen{clGray, 1, psSolid, pmCopy};
    canvas.Ellipse({x - 1, y - 1, x + 10, y + 10});
    if (i == marked) {
      canvas.Pen() = TPen{clBlack, 3, psSolid, pmCopy};
      canvas.Ellipse({x + 2, y + 2, x + 7, y + 7});
    }
    canvas.RestoreState();
  }
}

void DrawRemarkMark(TCanvas& canvas, const TRect& rect) {
  const int r = rect.Right, t = rect.Top;
  canvas.SaveState();
  canvas.Pen() = TPen{clRed, 1, psSolid, pmCopy};
  const TPoint corner[] = {{r - 1, t}, {r - 1, t + 4}, {r - 5, t}, {r - 1, t}};
  canvas.Polyline(corner);
  canvas.Line(r - 3, t, r - 1, t + 2);
  canvas.Line(r - 4, t, r - 1, t + 3);
  canvas.RestoreState();
}

// ---------------------------------------------------------------------------------------------

void TMergeTitleList::AddMergeTitle(int Left, int Top, int ExpandCols, int ExpandRows, const std::string& Title,
                                    THorzAlign HorAlign, TVertAlign VertAlign) {
  FItems.push_back({Left, Top, ExpandCols, ExpandRows, Title, HorAlign, VertAlign});
}

const TMergeTitleInfos* TMergeTitleList::FindMergeTitle(int ID, int row) const noexcept {
  for (const TMergeTitleInfos& m : FItems)
    if (m.Covers(ID, row)) return &m;
  return nullptr;
}

bool TMergeTitleList::GetMergeColRows(int ALogicCol, int ALogicRow, int& extCol, int& extRow) const noexcept {
  const TMergeTitleInfos* m = FindMergeTitle(ALogicCol, ALogicRow);
  if (!m) return false;
  extCol = m->FLeft + m->FExpandCols - 1;
  extRow = m->FTop + m->FExpandRows - 1;
  return true;
}

bool TMergeTitleList::TitleText(int ID, int row, std::string& text) const {
  const TMergeTitleInfos* m = FindMergeTitle(ID, row);
  if (!m) return false;
  text = m->FLeft == ID && m->FTop == row ? m->FTitle : std::string();
  return true;
}

std::string TBottomLineTexts::GetBottomText(int ID, int colCount) const {
  if (ID < 0 || ID >= colCount || ID >= static_cast<int>(FTexts.size())) return {};
  return FTexts[static_cast<size_t>(ID)];
}

void TBottomLineTexts::SetBottomText(int ID, int colCount, const std::string& text) {
  if (ID < 0 || ID >= colCount) return;
  if (static_cast<int>(FTexts.size()) < colCount) FTexts.resize(static_cast<size_t>(colCount));
  FTexts[static_cast<size_t>(ID)] = text;
}
