// Fonts and cell formats of a workbook. Both are interned: a workbook keeps one record per
// distinct font and per distinct format, and a cell refers to its format by index, so a sheet
// of a million cells in a few styles holds a few records. Changing the format of one cell makes
// (or finds) the record of the changed combination.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheetserver/book/SheetTypes.h"

namespace sheetserver {

enum class TUnderline : uint8_t { None, Single, Double };

struct TXlsFont {
  std::string Name;
  int32_t Height = 240;  // twentieths of a point
  bool Bold = false;
  bool Italic = false;
  bool StrikeOut = false;
  TUnderline Underline = TUnderline::None;
  uint8_t Color = kColorAuto;  // palette index

  friend bool operator==(const TXlsFont&, const TXlsFont&) = default;
};

enum class THorzAlign : uint8_t { General, Left, Center, Right, Fill, Justify, CenterAcross, Distributed };
enum class TVertAlign : uint8_t { Top, Center, Bottom, Justify, Distributed };
// Thin, medium and thick are the widths a spreadsheet user picks from; double is two thin lines.
enum class TBorderLine : uint8_t { None, Thin, Double, Medium, Thick };

// Sides of a cell border, in the order the format keeps them.
enum TBorderSide : uint8_t { bsLeft = 0, bsTop = 1, bsRight = 2, bsBottom = 3 };

struct TCellFormat {
  uint32_t Font = 0;       // index in the workbook's fonts
  uint32_t NumFmt = 0;     // index in the workbook's number format texts (0 is "")
  THorzAlign HAlign = THorzAlign::General;
  TVertAlign VAlign = TVertAlign::Bottom;
  bool Wrap = false;
  bool SolidFill = false;
  uint8_t FillColor = kColorAuto;
  TBorderLine Border[4] = {TBorderLine::None, TBorderLine::None, TBorderLine::None, TBorderLine::None};
  uint8_t BorderColor[4] = {kColorAuto, kColorAuto, kColorAuto, kColorAuto};

  friend bool operator==(const TCellFormat&, const TCellFormat&) = default;
};

// The interned fonts, number format texts and cell formats of one workbook. Index 0 of each is
// the default (the default font, the empty format text, the default format).
class TStyleTable {
public:
  explicit TStyleTable(TXlsFont defaultFont);

  uint32_t InternFont(const TXlsFont& font);
  uint32_t InternNumFmt(std::string_view text);
  uint32_t InternFormat(const TCellFormat& format);

  const TXlsFont& Font(uint32_t index) const { return FFonts[index]; }
  const std::string& NumFmt(uint32_t index) const { return FNumFmts[index]; }
  const TCellFormat& Format(uint32_t index) const { return FFormats[index]; }

  size_t FontCount() const noexcept { return FFonts.size(); }
  size_t NumFmtCount() const noexcept { return FNumFmts.size(); }
  size_t FormatCount() const noexcept { return FFormats.size(); }

private:
  struct FontHash {
    size_t operator()(const TXlsFont& f) const noexcept;
  };
  struct FormatHash {
    size_t operator()(const TCellFormat& f) const noexcept;
  };

  std::vector<TXlsFont> FFonts;
  std::unordered_map<TXlsFont, uint32_t, FontHash> FFontIndex;
  std::vector<std::string> FNumFmts;
  std::unordered_map<std::string, uint32_t> FNumFmtIndex;
  std::vector<TCellFormat> FFormats;
  std::unordered_map<TCellFormat, uint32_t, FormatHash> FFormatIndex;
};

// Twentieths of a point for a size in points, rounded to the nearest half point.
int32_t FontHeightOf(double points);

// The colour of palette entry `index` (0 to 63) as 0x00RRGGBB.
uint32_t PaletteRgb(uint8_t index);

// The palette entry (8 to 63) nearest to `colorRef` (0x00BBGGRR, red in the low byte): the sum
// of the absolute differences of red, green and blue decides, the lowest entry wins a tie.
uint8_t NearestPaletteIndex(uint32_t colorRef);

}  // namespace sheetserver
