#include "PrintMan/reports/UserDefFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "PrintMan/reports/ReportCells.h"
#include "PrintMan/reports/UserDefReport.h"
#include "base/core/text/NumberHelpers.h"
#include "print/devices/LineBreaking.h"
#include "print/devices/Utf8Char.h"
#include "print/tables/PrnTable.h"

namespace printman {

namespace {

// Beside the half character the printed cell keeps free (the layout's lines keep it too, or 2
// units at the least), the column's width is rounded to screen pixels.
constexpr int32_t kFitSlack = 3;

// The text of a laid-out cell without the soft breaks of the layout (a LF without CR).
std::string WithoutSoftBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) out += text[i];
  return out;
}

// The report laid out over `root` as its printable table lays it out, measured for FitWidths.
std::vector<int32_t> NeedsOver(TUserDefReportBase& report, platform::XmlNode root, int32_t cols) {
  const int32_t base = TUserDefReportBase::kBaseFontSize;
  TPrnTable pages(nullptr);
  report.BaseFontSize = base;
  pages.SetBaseFontSize(base);
  pages.SetDefaultLineHi(static_cast<int32_t>(std::nearbyint(report.Paper.LineHeight * base)));
  report.CreatePages(root, pages, false);
  return UnbreakableWidths(pages, cols);
}

// The smallest screen width whose logical width is at least `units`.
int32_t PixelsFor(int32_t units) {
  int32_t pixels = std::max(GetScreenSize(units) - 2, 0);
  while (GetLogicSize(pixels) < units) ++pixels;
  return pixels;
}

std::string Millimetres(int32_t units) { return FloatToStrDec(1, units / 10.0); }

}  // namespace

std::vector<int32_t> UnbreakableWidths(const TPrnTable& pages, int32_t cols) {
  std::vector<int32_t> needs(static_cast<size_t>(std::max(cols, 0)) + 1, 0);
  for (const auto& block : pages.PageData)
    for (const auto& row : block->CellList)
      for (int32_t c = 1; c <= std::min(cols, row->ColCount()); ++c) {
        const ::TCell& cell = *row->Cell(c);
        if (cell.IsCombine() || cell.Style.ExtCols > 0 || cell.Value.empty()) continue;
        const int32_t full = pages.CharUnits(cell.FontSize), half = full / 2;
        const auto widthOf = [full, half](uint32_t cp) { return cp < 129 ? half : full; };
        const std::string text = WithoutSoftBreaks(cell.Value);
        for (size_t i = 0;;) {
          size_t end = i, mark = 0;
          while (end < text.size() && (mark = print_text::HardBreakAt(text, end)) == 0) ++end;
          const std::string_view para = std::string_view(text).substr(i, end - i);
          int32_t widest = 0;
          if (cell.IsWrap()) {
            widest = print_text::WidestUnbreakable(para, widthOf);
          } else {
            for (size_t k = 0; k < para.size(); k += print_text::CharLen(para, k))
              widest += widthOf(print_text::CodePointAt(para, k));
          }
          if (widest > 0) needs[static_cast<size_t>(c)] = std::max(needs[static_cast<size_t>(c)], widest + half + kFitSlack);
          if (end >= text.size()) break;
          i = end + mark;
        }
      }
  return needs;
}

std::vector<int32_t> FitWidths(const std::vector<int32_t>& widths, const std::vector<int32_t>& needs, int32_t width) {
  const size_t n = std::min(widths.size(), needs.size());
  if (n < 2) return {};
  int64_t needed = 0;
  for (size_t c = 1; c < n; ++c) needed += std::max(needs[c], 0);
  if (needed > width) return {};
  // Columns whose share would be narrower than their need take their need; the others share
  // the rest in proportion to their widths, until no share falls short.
  std::vector<char> held(n, 0);
  double scale = 0;
  int64_t free = 0;
  for (bool changed = true; changed;) {
    changed = false;
    int64_t heldSum = 0;
    free = 0;
    for (size_t c = 1; c < n; ++c) {
      if (held[c]) heldSum += needs[c];
      else free += std::max(widths[c], 0);
    }
    if (free == 0) break;
    scale = static_cast<double>(width - heldSum) / static_cast<double>(free);
    for (size_t c = 1; c < n; ++c)
      if (!held[c] && std::max(widths[c], 0) * scale < needs[c]) held[c] = changed = true;
  }
  std::vector<int32_t> fitted(n, 0);
  int64_t sum = 0;
  for (size_t c = 1; c < n; ++c) {
    fitted[c] = held[c] || free == 0 ? std::max(needs[c], 0) : static_cast<int32_t>(std::max(widths[c], 0) * scale);
    sum += fitted[c];
  }
  // What rounding left over goes to the widest column that shares (or the widest of all).
  const auto shares = [&](size_t c) { return free > 0 && !held[c]; };
  size_t widest = 1;
  for (size_t c = 2; c < n; ++c)
    if (shares(c) != shares(widest) ? shares(c) : fitted[c] > fitted[widest]) widest = c;
  fitted[widest] += static_cast<int32_t>(width - sum);
  return fitted;
}

TFitOutcome FitToPaper(TUserDefReportBase& report, platform::XmlNode root) {
  TFitOutcome outcome;
  outcome.Width = report.Paper.PrintableWidth();
  const int32_t cols = report.GetColCount();
  std::vector<int32_t> widths(static_cast<size_t>(std::max(cols, 0)) + 1, 0);
  for (int32_t c = 1; c <= cols; ++c) widths[static_cast<size_t>(c)] = GetLogicSize(report.ColWidth(c));
  // The table's cells and their type as it was, to go back to when the table does not fit.
  std::vector<std::pair<TCell*, int>> types;
  for (int32_t r = 1; r <= report.GetRowCount(); ++r)
    for (int32_t c = 1; c <= cols; ++c)
      if (TCell* cell = report.GetCell(c, r); cell && !cell->InMerge() && cell->Style().ExtCols == 0)
        types.emplace_back(cell, cell->Font().Size());
  for (;;) {
    const std::vector<int32_t> needs =
        root ? NeedsOver(report, root, cols) : std::vector<int32_t>(static_cast<size_t>(std::max(cols, 0)) + 1, 0);
    const std::vector<int32_t> fitted = FitWidths(widths, needs, outcome.Width);
    if (!fitted.empty()) {
      std::vector<int32_t> pixels(fitted.size(), 0);
      int64_t total = 0;
      for (int32_t c = 1; c <= cols; ++c) {
        pixels[static_cast<size_t>(c)] = PixelsFor(fitted[static_cast<size_t>(c)]);
        total += GetLogicSize(pixels[static_cast<size_t>(c)]);
      }
      // Screen pixels round the widths up: the columns with room above their need give a pixel
      // back until the table is no wider than the paper.
      for (bool gave = true; total > outcome.Width && gave;) {
        gave = false;
        for (int32_t c = 1; c <= cols && total > outcome.Width; ++c) {
          int32_t& p = pixels[static_cast<size_t>(c)];
          if (p > 0 && GetLogicSize(p - 1) >= needs[static_cast<size_t>(c)]) {
            total -= GetLogicSize(p) - GetLogicSize(p - 1);
            --p;
            gave = true;
          }
        }
      }
      for (int32_t c = 1; c <= cols; ++c) report.SetColSize(c, pixels[static_cast<size_t>(c)]);
      outcome.Fits = true;
      return outcome;
    }
    int32_t largest = 0;
    for (const auto& [cell, type] : types) largest = std::max(largest, cell->Font().Size());
    const int64_t needed = std::accumulate(needs.begin(), needs.end(), int64_t{0});
    if (largest <= kMinFitTypeSize || needed <= 0) {
      outcome.Needed = static_cast<int32_t>(needed);
      for (auto& [cell, type] : types) cell->Font().SetSize(type);
      return outcome;
    }
    const int32_t smaller = std::clamp(static_cast<int32_t>(largest * int64_t{outcome.Width} / needed), kMinFitTypeSize,
                                       largest - 1);
    for (const auto& [cell, type] : types)
      if (cell->Font().Size() > smaller) cell->Font().SetSize(smaller);
  }
}

std::string TableTooWideText(const TFitOutcome& outcome) {
  return "表格在纸张上放不下：即使字号减到" + std::to_string(kMinFitTypeSize) + "磅，各列的数字和编码也需要" +
         Millimetres(outcome.Needed) + "毫米宽，而纸张的可打印宽度只有" + Millimetres(outcome.Width) + "毫米。";
}

}  // namespace printman
