/*
 * Walks a font's GSUB and GPOS tables and flags the glyphs at which a default-on lookup can start.
 * ContextGlyphs creates one flag vector and passes it through both tables, so the second adds to
 * what the first marked. MarkTable goes from the default features to the lookups they list, then
 * through each lookup's subtables to a coverage table, whose glyphs are set. Reads go through a
 * TableReader whose failure flag sticks, so one bad offset turns the whole answer into nullopt
 * instead of a partial set.
 */
#include "platform/gfx/GlyphContexts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Features the shaper turns on for horizontal left-to-right text whatever the script (fractions
// only around a fraction slash, which plain texts leave out).
constexpr std::array<std::string_view, 19> kDefaultFeatures = {
    "ccmp", "locl", "rlig", "rvrn", "ltra", "ltrm", "liga", "clig", "calt", "rclt",
    "abvm", "blwm", "mark", "mkmk", "curs", "dist", "kern", "rand", "trak"};

// Big-endian reads inside one table; a read past its end fails the whole table.
class TableReader {
public:
  explicit TableReader(const QByteArray& data) : FData(data) {}
  bool Ok() const noexcept { return FOk; }
  uint16_t Fail() {
    FOk = false;
    return 0;
  }
  uint16_t U16(size_t at) {
    // Comparing `at` with the size first keeps the unsigned subtraction from wrapping. In a table
    // of 10 bytes, 8 passes and 9 fails.
    if (at > size_t(FData.size()) || size_t(FData.size()) - at < 2) return Fail();
    const auto* p = reinterpret_cast<const unsigned char*>(FData.constData()) + at;
    return uint16_t(p[0] << 8 | p[1]);
  }
  uint32_t U32(size_t at) { return uint32_t(U16(at)) << 16 | U16(at + 2); }
  std::string_view Tag(size_t at) {
    if (at > size_t(FData.size()) || size_t(FData.size()) - at < 4) {
      Fail();
      return {};
    }
    return {FData.constData() + at, 4};
  }

private:
  // Held by reference, and Tag returns views into it, so the byte array must outlive both.
  const QByteArray& FData;
  bool FOk = true;
};

// Marks the glyphs of the coverage table at `at`.
void MarkCoverage(TableReader& t, size_t at, std::vector<bool>& glyphs) {
  const auto mark = [&](uint32_t from, uint32_t to) {
    // The counter is 32 bits wide so that a range ending at 0xFFFF still ends the loop. Glyphs
    // beyond the vector are ignored, not an error.
    for (uint32_t g = from; g <= to && g < glyphs.size(); ++g) glyphs[g] = true;
  };
  const uint16_t format = t.U16(at), count = t.U16(at + 2);
  for (uint32_t i = 0; i < count && t.Ok(); ++i) {
    if (format == 1) {
      const uint16_t g = t.U16(at + 4 + 2 * i);
      mark(g, g);
    } else if (format == 2) {
      mark(t.U16(at + 4 + 6 * i), t.U16(at + 6 + 6 * i));
    } else {
      t.Fail();  // an unknown format
    }
  }
}

// Marks the glyphs a subtable of `type` starts at: its (first input) coverage.
void MarkSubtable(TableReader& t, size_t at, uint16_t type, bool gpos, int depth, std::vector<bool>& glyphs) {
  const uint16_t extension = gpos ? 9 : 7, context = gpos ? 7 : 5, chained = gpos ? 8 : 6;
  const uint16_t format = t.U16(at);
  if (type == extension) {
    // An extension may not lead to another extension, which limits the recursion to one level.
    if (depth > 0 || format != 1) {
      t.Fail();
      return;
    }
    MarkSubtable(t, at + t.U32(at + 4), t.U16(at + 2), gpos, depth + 1, glyphs);
    return;
  }
  size_t coverage = at + t.U16(at + 2);
  if (type == context && format == 3) {
    if (t.U16(at + 2) == 0) return;
    coverage = at + t.U16(at + 6);
  } else if (type == chained && format == 3) {
    // The input sequence follows the backtrack offsets of two bytes each: with two of them its
    // count is at 4 + 2 * 2 = 8.
    const size_t input = at + 4 + 2 * size_t(t.U16(at + 2));
    if (t.U16(input) == 0) return;
    coverage = at + t.U16(input + 2);
  }
  if (t.Ok()) MarkCoverage(t, coverage, glyphs);
}

bool MarkTable(const QByteArray& data, bool gpos, std::vector<bool>& glyphs) {
  if (data.isEmpty()) return true;
  TableReader t(data);
  const size_t features = t.U16(6), lookups = t.U16(8);
  // One flag per lookup, so a lookup shared by several features is walked once.
  std::vector<bool> used(t.U16(lookups), false);
  const uint16_t featureCount = t.U16(features);
  for (size_t i = 0; i < featureCount && t.Ok(); ++i) {
    const size_t record = features + 2 + 6 * i;
    // The script list is not consulted: a default feature counts whichever script or language it
    // belongs to.
    if (std::find(kDefaultFeatures.begin(), kDefaultFeatures.end(), t.Tag(record)) == kDefaultFeatures.end())
      continue;
    const size_t feature = features + t.U16(record + 4);
    const uint16_t count = t.U16(feature + 2);
    for (size_t k = 0; k < count && t.Ok(); ++k) {
      const uint16_t index = t.U16(feature + 4 + 2 * k);
      if (index < used.size()) used[index] = true;
    }
  }
  for (size_t i = 0; i < used.size() && t.Ok(); ++i) {
    if (!used[i]) continue;
    const size_t lookup = lookups + t.U16(lookups + 2 + 2 * i);
    const uint16_t type = t.U16(lookup), subtables = t.U16(lookup + 4);
    for (size_t k = 0; k < subtables && t.Ok(); ++k)
      MarkSubtable(t, lookup + t.U16(lookup + 6 + 2 * k), type, gpos, 0, glyphs);
  }
  return t.Ok();
}

}  // namespace

std::optional<std::vector<bool>> ContextGlyphs(const QByteArray& gsub, const QByteArray& gpos, int glyphCount) {
  std::vector<bool> glyphs(size_t(std::max(0, glyphCount)), false);
  if (!MarkTable(gsub, false, glyphs) || !MarkTable(gpos, true, glyphs)) return std::nullopt;
  return glyphs;
}
