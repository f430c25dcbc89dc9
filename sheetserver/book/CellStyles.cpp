/*
 * Gives equal fonts, number format texts and cell formats one shared index, and converts point
 * sizes and colours to the units the records use. Each intern method looks its value up in a hash
 * map; a new value is appended to the matching vector, and its position there becomes the index.
 * No method removes or alters an entry, so an index stays valid while the table grows.
 */
#include "sheetserver/book/CellStyles.h"

#include <cmath>
#include <cstdlib>

namespace sheetserver {
namespace {

// The standard palette of the binary format, entries 8 to 63, as 0xRRGGBB. Entries 0 to 7
// repeat the first eight.
constexpr uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

void Mix(size_t& h, size_t v) noexcept { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }

}  // namespace

size_t TStyleTable::FontHash::operator()(const TXlsFont& f) const noexcept {
  size_t h = std::hash<std::string>()(f.Name);
  Mix(h, static_cast<size_t>(f.Height));
  // Flags take bits 0 to 2, the underline bits 3 and 4, the colour bits 8 to 15, so none overlap.
  Mix(h, (f.Bold ? 1u : 0u) | (f.Italic ? 2u : 0u) | (f.StrikeOut ? 4u : 0u) |
             (static_cast<unsigned>(f.Underline) << 3) | (static_cast<unsigned>(f.Color) << 8));
  return h;
}

size_t TStyleTable::FormatHash::operator()(const TCellFormat& f) const noexcept {
  size_t h = f.Font;
  Mix(h, f.NumFmt);
  Mix(h, static_cast<size_t>(f.HAlign) | (static_cast<size_t>(f.VAlign) << 4) |
             (static_cast<size_t>(f.Wrap) << 8) | (static_cast<size_t>(f.SolidFill) << 9) |
             (static_cast<size_t>(f.FillColor) << 10));
  size_t sides = 0;
  // Eleven bits a side: eight of colour below three of line style.
  for (int i = 0; i < 4; ++i)
    sides = (sides << 11) | (static_cast<size_t>(f.Border[i]) << 8) | f.BorderColor[i];
  Mix(h, sides);
  return h;
}

// The tables start empty, so each call yields index 0, and the default format's Font and NumFmt,
// both 0, point at the entries made before it.
TStyleTable::TStyleTable(TXlsFont defaultFont) {
  InternFont(defaultFont);
  InternNumFmt("");
  InternFormat(TCellFormat{});
}

uint32_t TStyleTable::InternFont(const TXlsFont& font) {
  auto [it, added] = FFontIndex.try_emplace(font, static_cast<uint32_t>(FFonts.size()));
  if (added) FFonts.push_back(font);
  return it->second;
}

uint32_t TStyleTable::InternNumFmt(std::string_view text) {
  auto [it, added] = FNumFmtIndex.try_emplace(std::string(text), static_cast<uint32_t>(FNumFmts.size()));
  if (added) FNumFmts.emplace_back(text);
  return it->second;
}

uint32_t TStyleTable::InternFormat(const TCellFormat& format) {
  auto [it, added] = FFormatIndex.try_emplace(format, static_cast<uint32_t>(FFormats.size()));
  if (added) FFormats.push_back(format);
  return it->second;
}

int32_t FontHeightOf(double points) {
  // 10.3 points give 21.1, cut to 21 halves, a height of 210. NaN fails the range test below,
  // which is negated for that reason.
  double halves = std::trunc(points * 2 + 0.5);
  if (!(halves >= 2 && halves <= 818)) throw ESheetError("Font size out of range (1 to 409 points)");
  return static_cast<int32_t>(halves) * 10;
}

// Indices from 64 wrap round, so 64 gives the same black as 8.
uint32_t PaletteRgb(uint8_t index) { return kPalette[index >= 8 ? (index - 8) % 56 : index]; }

uint8_t NearestPaletteIndex(uint32_t colorRef) {
  int r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
  int best = 8, bestDistance = 1 << 30;
  for (int i = 8; i < 64; ++i) {
    uint32_t rgb = kPalette[i - 8];
    int d = std::abs(r - static_cast<int>(rgb >> 16)) + std::abs(g - static_cast<int>((rgb >> 8) & 0xFF)) +
            std::abs(b - static_cast<int>(rgb & 0xFF));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace sheetserver
