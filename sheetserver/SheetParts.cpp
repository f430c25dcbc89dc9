#include "sheetserver/SheetParts.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "sheetserver/SheetLog.h"
#include "sheetserver/XmlText.h"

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
  for (const TCellArea& given : sheet.Merges) {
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
  for (const TPageBreak& b : sheet.RowBreaks) {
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

int BuiltinNumFmtId(std::string_view text) noexcept {
  struct Entry {
    std::string_view Text;
    int Id;
  };
  static constexpr Entry kBuiltin[] = {
      {"", 0},         {"General", 0}, {"0", 1},      {"0.00", 2},      {"#,##0", 3},
      {"#,##0.00", 4}, {"0%", 9},      {"0.00%", 10}, {"0.00E+00", 11}, {"@", 49},
  };
  for (const Entry& e : kBuiltin)
    if (e.Text == text) return e.Id;
  return -1;
}

}  // namespace sheetserver
