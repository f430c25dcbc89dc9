// TCellStyle: the style of one grid cell as its owner supplies it to the drawing grid: the
// kind of each border and diagonal, the text alignment, and the cell's place in a merged
// block. The record is also stored by the page cells of the print engine, so its 24-byte
// little-endian layout is a file format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xml/XmlDom.h"

class TStream;

namespace grid {
// The kind of one border or diagonal, one byte.
enum TBoundType : uint8_t { btNodef, btNone, btDot, btDash, btSingle, btDouble, btNoChange };
}  // namespace grid

enum TVertAlign : uint8_t { valTop, valCenter, valBottom };
enum THorzAlign : uint8_t { halLeft, halCenter, halRight };

// A zero-filled record is the plain cell. A merged block is described by its origin (top-left)
// cell, whose ExtRows/ExtCols give the extent; every other cell of the block carries OftTop and
// OftLeft pointing back to the origin (both 0 or negative).
struct TCellStyle {
  grid::TBoundType BLeft = grid::btNodef;
  grid::TBoundType BTop = grid::btNodef;
  grid::TBoundType BRight = grid::btNodef;
  grid::TBoundType BBottom = grid::btNodef;
  grid::TBoundType BLTRB = grid::btNodef;  // diagonal left-top to right-bottom
  grid::TBoundType BLBRT = grid::btNodef;  // diagonal left-bottom to right-top
  TVertAlign Vert = valTop;
  THorzAlign Horz = halLeft;
  int32_t OftTop = 0;
  int32_t OftLeft = 0;
  int32_t ExtRows = 0;
  int32_t ExtCols = 0;

  // Part of a block but not its origin.
  bool IsCovered() const noexcept { return OftTop != 0 || OftLeft != 0; }
  // Takes the four sides and both diagonals of `from`; alignment and merging stay.
  void CopyBordersFrom(const TCellStyle& from) noexcept {
    BLeft = from.BLeft;
    BTop = from.BTop;
    BRight = from.BRight;
    BBottom = from.BBottom;
    BLTRB = from.BLTRB;
    BLBRT = from.BLBRT;
  }
  friend bool operator==(const TCellStyle&, const TCellStyle&) = default;
};

inline constexpr int kCellStyleSize = 24;

// The 24 bytes of the record, field by field, little-endian.
void WriteCellStyle(TStream& stream, const TCellStyle& style);
// Reads the 24 bytes; raises EReadError on a short stream and leaves `style` unchanged then.
void ReadCellStyle(TStream& stream, TCellStyle& style);

// The stored form of a report cell, the same for the cells of laid-out pages and of cell grid
// reports: Value and Format (texts), Color and CellType (int32), the 24 style bytes, FontName
// (a text), FontSize and FontColor (int32) and FontStyle (one byte). Written from views, read
// into strings.
template <class Text>
struct TCellFormOf {
  Text Value, Format;
  int32_t Color = 0, CellType = 0;
  TCellStyle Style;
  Text FontName;
  int32_t FontSize = 0, FontColor = 0;
  uint8_t FontStyle = 0;
};
using TCellFormView = TCellFormOf<std::string_view>;
using TCellForm = TCellFormOf<std::string>;
void WriteCellForm(TStream& stream, const TCellFormView& form);
// Raises EReadError on a short stream (`form` then holds what was read).
void ReadCellForm(TStream& stream, TCellForm& form);

// The twelve fields as integer attributes of `element` ("BLeft" ... "ExtCols"); zero values are
// left out unless the packet switch XmlNoDefault is on.
void CellStyleXMLEnCode(const TCellStyle& style, platform::XmlNode element);
// Reads the twelve attributes (missing or unparsable ones read 0; the one-byte fields take
// the low byte of the value read).
void CellStyleXMLDecode(TCellStyle& style, platform::XmlNode element);
// True when the left and top borders are single lines and neither the right nor the bottom
// one is single or double: the cell needs no border description of its own.
bool CellStyleIsDefault(const TCellStyle& style) noexcept;
