#include "sheetserver/book/SheetParts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "sheetserver/book/SheetLog.h"
#include "sheetserver/book/XmlText.h"

namespace sheetserver {
namespace {

// Merged areas named one by one in the log before the rest is only counted.
constexpr size_t kMaxLoggedMerges = 50;

std::string AreaText(const TCellArea& a) {
  std::string out;
  AppendCellRef(out, a.Row1, a.Col1);
  if (a.Row1 != a.Row2 || a.Col1 != a.Col2) {
    out += ':';
    AppendCellRef(out, a.Row2, a.Col2);
  }
  return out;
}

}  // namespace

// Areas are filed by blocks of rows, so each is compared only with those near it.
std::vector<TCellArea> MergesToWrite(const TSheet& sheet) {
  constexpr int32_t kBlock = 64;
  std::vector<TCellArea> kept;
  std::unordered_map<int32_t, std::vector<size_t>> byBlock;
  size_t dropped = 0;
  for (const TCellArea& given : sheet.Merges()) {
    TCellArea a{std::min(given.Row1, given.Row2), std::min(given.Col1, given.Col2),
                std::max(given.Row1, given.Row2), std::max(given.Col1, given.Col2)};
    const char* why = nullptr;
    if (a.Row1 == a.Row2 && a.Col1 == a.Col2) why = "covers a single cell";
    for (int32_t b = a.Row1 / kBlock; !why && b <= a.Row2 / kBlock; ++b) {
      auto it = byBlock.find(b);
      if (it == byBlock.end()) continue;
      for (size_t k : it->second) {
        const TCellArea& o = kept[k];
        if (o == a) {
          why = "repeats an earlier one";
          break;
        }
        if (a.Row1 <= o.Row2 && o.Row1 <= a.Row2 && a.Col1 <= o.Col2 && o.Col1 <= a.Col2) {
          why = "overlaps an earlier one";
          break;
        }
      }
    }
    if (why) {
      if (++dropped <= kMaxLoggedMerges)
        LogWarning("Close", "Sheet \"" + sheet.Name() + "\": the merged area " + AreaText(a) + " " + why +
                                " and is not written");
      continue;
    }
    for (int32_t b = a.Row1 / kBlock; b <= a.Row2 / kBlock; ++b) byBlock[b].push_back(kept.size());
    kept.push_back(a);
  }
  if (dropped > kMaxLoggedMerges)
    LogWarning("Close", "Sheet \"" + sheet.Name() + "\": " + std::to_string(dropped) + " merged areas are not written in all");
  return kept;
}

std::vector<TPageBreak> BreaksToWrite(const TSheet& sheet) {
  std::vector<TPageBreak> breaks;
  for (const TPageBreak& b : sheet.RowBreaks()) {
    if (b.Row < 0) {
      LogWarning("Close", "Sheet \"" + sheet.Name() + "\": a page break before the first row is not written");
      continue;
    }
    breaks.push_back(b);
  }
  std::stable_sort(breaks.begin(), breaks.end(), [](const TPageBreak& a, const TPageBreak& b) { return a.Row < b.Row; });
  breaks.erase(std::unique(breaks.begin(), breaks.end(),
                           [](const TPageBreak& a, const TPageBreak& b) { return a.Row == b.Row; }),
               breaks.end());
  if (breaks.size() > kMaxPageBreaks) {
    LogWarning("Close", "Sheet \"" + sheet.Name() + "\": only the first " + std::to_string(kMaxPageBreaks) + " of " +
                            std::to_string(breaks.size()) + " page breaks are written");
    breaks.resize(kMaxPageBreaks);
  }
  return breaks;
}

int32_t PrintScaleToWrite(const TSheet& sheet) {
  const int32_t given = sheet.PageSetup.Scale;
  const int32_t scale = std::clamp(given, 10, 400);
  if (scale != given)
    LogWarning("Close", "Sheet \"" + sheet.Name() + "\": the print scale " + std::to_string(given) +
                            "% is written as " + std::to_string(scale) + "%");
  return scale;
}

namespace {

struct TBuiltinNumFmt {
  std::string_view Text;
  int Id;
};
// The number formats both file formats know by number; the first entry of a number is the text
// it reads as.
constexpr TBuiltinNumFmt kBuiltinNumFmts[] = {
    {"", 0},
    {"General", 0},
    {"0", 1},
    {"0.00", 2},
    {"#,##0", 3},
    {"#,##0.00", 4},
    {"0%", 9},
    {"0.00%", 10},
    {"0.00E+00", 11},
    {"# ?/?", 12},
    {"# ?\?/??", 13},
    {"mm-dd-yy", 14},
    {"d-mmm-yy", 15},
    {"d-mmm", 16},
    {"mmm-yy", 17},
    {"h:mm AM/PM", 18},
    {"h:mm:ss AM/PM", 19},
    {"h:mm", 20},
    {"h:mm:ss", 21},
    {"m/d/yy h:mm", 22},
    {"#,##0 ;(#,##0)", 37},
    {"#,##0 ;[Red](#,##0)", 38},
    {"#,##0.00;(#,##0.00)", 39},
    {"#,##0.00;[Red](#,##0.00)", 40},
    {"mm:ss", 45},
    {"[h]:mm:ss", 46},
    {"mmss.0", 47},
    {"##0.0E+0", 48},
    {"@", 49},
};

// ORDER: THorzAlign, TVertAlign, TBorderLine.
constexpr std::string_view kHorzAlignNames[] = {"general", "left",    "center",           "right",
                                                "fill",    "justify", "centerContinuous", "distributed"};
constexpr std::string_view kVertAlignNames[] = {"top", "center", "bottom", "justify", "distributed"};
constexpr std::string_view kBorderLineNames[] = {"", "thin", "double", "medium", "thick"};
constexpr uint8_t kBorderLineCodes[] = {0, 1, 6, 2, 5};
static_assert(std::size(kHorzAlignNames) == static_cast<size_t>(THorzAlign::Distributed) + 1);
static_assert(std::size(kVertAlignNames) == static_cast<size_t>(TVertAlign::Distributed) + 1);
static_assert(std::size(kBorderLineNames) == static_cast<size_t>(TBorderLine::Thick) + 1);
static_assert(std::size(kBorderLineCodes) == std::size(kBorderLineNames));

// Width in pixels of a digit of the default font (宋体 12 points at 96 dpi).
constexpr int kDigitWidthPx = 8;
constexpr int64_t kEmuPerPixel = 9525;
constexpr int64_t kEmuPerTwip = 635;

}  // namespace

int BuiltinNumFmtId(std::string_view text) noexcept {
  for (const TBuiltinNumFmt& e : kBuiltinNumFmts)
    if (e.Text == text) return e.Id;
  return -1;
}

bool BuiltinNumFmtText(int id, std::string& text) {
  for (const TBuiltinNumFmt& e : kBuiltinNumFmts)
    if (e.Id == id) {
      text = e.Text;
      return true;
    }
  return false;
}

std::string_view HorzAlignName(THorzAlign a) noexcept { return kHorzAlignNames[static_cast<size_t>(a)]; }
std::string_view VertAlignName(TVertAlign a) noexcept { return kVertAlignNames[static_cast<size_t>(a)]; }

THorzAlign HorzAlignOfName(std::string_view name, THorzAlign fallback) noexcept {
  for (size_t i = 0; i < std::size(kHorzAlignNames); ++i)
    if (kHorzAlignNames[i] == name) return static_cast<THorzAlign>(i);
  return fallback;
}

TVertAlign VertAlignOfName(std::string_view name, TVertAlign fallback) noexcept {
  for (size_t i = 0; i < std::size(kVertAlignNames); ++i)
    if (kVertAlignNames[i] == name) return static_cast<TVertAlign>(i);
  return fallback;
}

uint8_t BorderLineCode(TBorderLine line) noexcept { return kBorderLineCodes[static_cast<size_t>(line)]; }

// Line styles without a kind of their own here (dashed, dotted, ...) read as thin.
TBorderLine BorderLineOfCode(uint32_t code) noexcept {
  for (size_t i = 0; i < std::size(kBorderLineCodes); ++i)
    if (kBorderLineCodes[i] == code) return static_cast<TBorderLine>(i);
  return TBorderLine::Thin;
}

std::string_view BorderLineName(TBorderLine line) noexcept { return kBorderLineNames[static_cast<size_t>(line)]; }

TBorderLine BorderLineOfName(std::string_view name) noexcept {
  if (name == "none") return TBorderLine::None;
  for (size_t i = 0; i < std::size(kBorderLineNames); ++i)
    if (kBorderLineNames[i] == name) return static_cast<TBorderLine>(i);
  return TBorderLine::Thin;
}

int64_t ColumnEmu(const TSheet& sheet, int32_t col) {
  const TColRecord* c = sheet.FindCol(col);
  int32_t width = c ? c->Width : kDefaultColWidth;
  int64_t px = static_cast<int64_t>(std::floor((width + 128.0 / kDigitWidthPx) / 256.0 * kDigitWidthPx));
  return px * kEmuPerPixel;
}

int64_t RowEmu(const TSheet& sheet, int32_t row) {
  const TRowRecord* r = sheet.FindRow(row);
  return static_cast<int64_t>(r ? r->Height : kDefaultRowHeightTwips) * kEmuPerTwip;
}

}  // namespace sheetserver
