// The two building blocks of cell report tables: TDataField, one column, and TTableCell, one
// free rectangular cell of the head (or added by script). Positions and sizes are stored in
// quarter units (a quarter of a character cell); the layout fills the pixel geometry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/Canvas.h"
#include "print/devices/OutToExcel.h"  // TBoundType, the print border kinds
#include "print/devices/PrintDevice.h"

class TStream;

// The line widths in millimetres a print table draws its borders with: double borders with
// Double, single ones with Single. Each print table holds its own pair.
struct TPrintLineWidths {
  double Double = 0.15;
  double Single = 0.15;
};

// The marker that opens the stream form of a field written with its visibility.
inline constexpr int32_t kDataFieldMarker = 0xF8F8F8;

// One column of a cell report table.
class TDataField {
public:
  // Width 0, left aligned, visible.
  TDataField() = default;
  // A field named `name` whose pixel Width is `width`, with the alignment.
  static TDataField CreateField(std::string_view name, int32_t width, TFieldAlign align);

  // int32 kDataFieldMarker, Visible, Name, FLeft, FWidth, FNum, Align (one byte).
  void SaveToStream(TStream& stream) const;
  // Reads either form: with the marker, or the older one without marker and Visible (Visible
  // then stays as it is). Raises EReadError for a truncated stream or an alignment byte above
  // ftBottom; the field is then unchanged.
  void LoadFromStream(TStream& stream);
  // Copies Name, FLeft, FWidth, FNum, Align and Visible.
  void AssignFrom(const TDataField& source);

  int32_t FWidth = 0;  // quarter units
  int32_t FLeft = 0;   // quarter units from the table's left
  TFieldAlign Align = ftLeft;
  std::string Name;
  int32_t FNum = 0;    // source column number
  bool Visible = true;
  int32_t Width = 0;   // pixels (layout)
  int32_t Left = 0;    // pixels (layout)
  // (Left, 0, Left + Width, 0).
  TRect CellRect() const noexcept { return TRect{Left, 0, Left + Width, 0}; }
  int32_t FCol = 0;    // stored, not read by the table
  std::string Exp;     // stored, not read by the table
  bool Merged = false; // covered by the cell on its left in the line being drawn
  std::string pardef;  // stored; the title-cell definitions keep a field's border code here
};

// One head cell or free cell of a cell report table.
class TTableCell {
public:
  // Rate 100, fheight 12, left border single, top border double, centred, font size 4,
  // visible, white background, black text.
  TTableCell() = default;
  // A cell at (left, top) of width x height quarters showing `text`: left and top borders
  // single, right and bottom none, centred, font size 4, visible.
  static TTableCell CreateCell(int32_t left, int32_t top, int32_t width, int32_t height,
                               std::string_view text);

  // Each border other than btNoChange replaces that side.
  void SetBound(TBoundType top, TBoundType bottom, TBoundType left, TBoundType right);
  // The text upper-cased and padded with four blanks; characters 1 to 4 give top, bottom,
  // left and right: "D" double, "N" none, "S" single, anything else leaves the side.
  void SetBoundS(std::string_view text);
  void SetRate(int32_t value) noexcept { rate = value; }
  // Sets the caption as defined and as displayed.
  void SetCaption(std::string_view value);
  const std::string& Caption() const noexcept { return ftext; }

  // ftext, fleft, ftop, fwidth, fheight, four border bytes (left, right, top, bottom), Align
  // (one byte), FontSize, FontName, Visible.
  void SaveToStream(TStream& stream) const;
  // Reads that form; FHide becomes not Visible and text the caption. Raises EReadError for a
  // truncated stream or a border or alignment byte out of range; the cell is then unchanged.
  void LoadFromStream(TStream& stream);
  // Copies fleft, ftop, fwidth, fheight, the borders, ftext, Align, FontSize, FontName, FHide
  // and Visible (not the displayed text, colours or pixel geometry).
  void AssignFrom(const TTableCell& source);

  // Draws the cell's borders and its displayed text on the device, its pixel rectangle shifted
  // by (xOffset, yOffset). Double borders take a pen of `widths.Double` millimetres, single
  // ones `widths.Single`. The text goes in with the device font scaled by FontSize / 4 and
  // named FontName (when set), centred vertically and wrapped; the font is put back after.
  // Nothing for an invisible cell. `design` marks drawing for the design surface.
  void Draw(IPrintDevice& device, int32_t yOffset, int32_t xOffset, bool design,
            const TPrintLineWidths& widths) const;

  // The pixel rectangle (left, top, left + width, top + height).
  TRect CellRect() const noexcept { return TRect{left, top, left + width, top + height}; }
  // True when (x, y) lies in the pixel rectangle, edges included.
  bool Select(int32_t x, int32_t y) const noexcept {
    return left <= x && x <= left + width && top <= y && y <= top + height;
  }
  // The design surface's look of the cell (DrawTable.cpp): only when `design`, its background
  // (its back colour when it is the cell worked on, blue when selected) and a black frame of
  // pen width 3 inset by 2 pixels (`inFrame` or the cell worked on) or a grey one of width 1
  // on its rectangle, shifted by (xof, yof).
  void DrawFrame(TCanvas& canvas, bool inFrame, int32_t xof, int32_t yof, bool design) const;

  int32_t rate = 100;
  int32_t fleft = 0, ftop = 0, fwidth = 0, fheight = 12;  // quarter units; ftop < 0 anchors to a line
  TBoundType bdtLeft = btSingle, bdtRight = btNone, bdtTop = btDouble, bdtBottom = btNone;
  std::string ftext;  // caption as defined
  TFieldAlign Align = ftMid;
  int32_t FontSize = 4;  // quarters of the current font size
  std::string FontName;  // empty: the current font
  bool Visible = true;
  bool FHide = false;    // hidden because a hidden column covers it
  std::string text;      // caption as displayed
  int32_t left = 0, top = 0, width = 0, height = 0;  // pixels (layout)
  bool Selected = false;
  TColor BackColor = clWhite;
  bool ReadOnly = false;
  bool Curing = false;
  TColor FontColor = clBlack;
  TFontStyles FontStyle = 0;
  int32_t oriFontSize = 0;
};

// The device pen width in pixels of a line `mm` millimetres wide at `pixelsPerInch`:
// Round(pixelsPerInch x mm / 25.41 + 0.5), halves to even.
int32_t PenPixels(int32_t pixelsPerInch, double mm);
