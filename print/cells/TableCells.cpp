/*
 * Gives data fields and table cells their binary form, and draws a cell on a print device. Loading
 * fills a copy and moves it over the object after the last read, so an exception on the way leaves
 * the object as it was. Enum bytes are range-checked before they are cast. Each save and load pair
 * must keep the same field order, since the values carry no tags. Drawing strokes the borders
 * first and then prints the caption in a font scaled from the one the device currently holds.
 */
#include "print/cells/TableCells.h"

#include "base/core/streams/Streams.h"
#include "base/core/text/TextHelpers.h"
#include "platform/Exception.h"
#include "print/devices/PrintUnits.h"

namespace {

constexpr const char* kBadCellStream = "错误的文件类型";

TFieldAlign ReadAlign(TStream& s) {
  uint8_t b = 0;
  StreamReadByte(s, b);
  if (b > ftBottom) throw EReadError(kBadCellStream);
  return static_cast<TFieldAlign>(b);
}

// btNoChange is the highest byte accepted, so a side holding it can be read back.
TBoundType ReadBound(TStream& s) {
  uint8_t b = 0;
  StreamReadByte(s, b);
  if (b > btNoChange) throw EReadError(kBadCellStream);
  return static_cast<TBoundType>(b);
}

// The print border of one letter of a border code.
TBoundType CellBoundOfLetter(char c) {
  // Only capitals match; SetBoundS raises the case of its code before calling this.
  switch (c) {
    case 'D': return btDouble;
    case 'N': return btNone;
    case 'S': return btSingle;
    default: return btNoChange;
  }
}

// btNoChange leaves the side as it is, which lets a caller set some borders and keep the others.
void Replace(TBoundType& side, TBoundType value) {
  if (value != btNoChange) side = value;
}

// Puts the device font's height and name back when the scope ends.
class TFontKeeper {
public:
  // Keeps a reference to the device's own font, so the device must outlive the keeper.
  explicit TFontKeeper(IPrintDevice& device)
      : FFont(device.GetFont()), FHeight(FFont.Height), FName(FFont.Name) {}
  ~TFontKeeper() {
    FFont.Height = FHeight;
    FFont.Name = FName;
  }
  TFontKeeper(const TFontKeeper&) = delete;
  TFontKeeper& operator=(const TFontKeeper&) = delete;

private:
  TFont& FFont;
  int FHeight;
  std::string FName;
};

}  // namespace

// Half a pixel is added before Round: a line that works out at 3.2 pixels hands it 3.7.
int32_t PenPixels(int32_t pixelsPerInch, double mm) {
  return static_cast<int32_t>(print_units::Round(pixelsPerInch * mm / print_units::kInchMm + 0.5));
}

// -- TDataField --------------------------------------------------------------------------------

TDataField TDataField::CreateField(std::string_view name, int32_t width, TFieldAlign align) {
  TDataField f;
  f.Name = name;
  f.Width = width;
  f.Align = align;
  return f;
}

void TDataField::SaveToStream(TStream& s) const {
  // The marker comes first so that LoadFromStream can tell this form from the one without Visible.
  StreamWriteInt(s, kDataFieldMarker);
  StreamWriteBool(s, Visible);
  StreamWriteStr(s, Name);
  StreamWriteInt(s, FLeft);
  StreamWriteInt(s, FWidth);
  StreamWriteInt(s, FNum);
  StreamWriteByte(s, static_cast<uint8_t>(Align));
}

void TDataField::LoadFromStream(TStream& s) {
  TDataField read = *this;
  const int64_t start = s.Position();
  int32_t marker = 0;
  StreamReadInt(s, marker);
  // Without the marker the bytes just read belong to the name, so reading starts over from there
  // and Visible keeps the value it had before the load.
  if (marker == kDataFieldMarker) {
    StreamReadBool(s, read.Visible);
  } else {
    s.SetPosition(start);  // the older form: no marker, no visibility
  }
  StreamReadStr(s, read.Name);
  StreamReadInt(s, read.FLeft);
  StreamReadInt(s, read.FWidth);
  StreamReadInt(s, read.FNum);
  read.Align = ReadAlign(s);
  *this = std::move(read);
}

void TDataField::AssignFrom(const TDataField& source) {
  Name = source.Name;
  FLeft = source.FLeft;
  FWidth = source.FWidth;
  FNum = source.FNum;
  Align = source.Align;
  Visible = source.Visible;
}

// -- TTableCell --------------------------------------------------------------------------------

TTableCell TTableCell::CreateCell(int32_t left, int32_t top, int32_t width, int32_t height,
                                  std::string_view text) {
  TTableCell c;
  c.fleft = left;
  c.ftop = top;
  c.fwidth = width;
  c.fheight = height;
  c.bdtTop = btSingle;
  c.SetCaption(text);
  return c;
}

void TTableCell::SetBound(TBoundType top, TBoundType bottom, TBoundType left, TBoundType right) {
  Replace(bdtTop, top);
  Replace(bdtBottom, bottom);
  Replace(bdtLeft, left);
  Replace(bdtRight, right);
}

void TTableCell::SetBoundS(std::string_view code) {
  // Four blanks make every index valid for a short or empty code, and a blank changes nothing.
  // "sd" gives a single top and a double bottom and keeps left and right; letters after the fourth
  // are ignored.
  const std::string padded = UpperCaseAscii(code) + "    ";
  SetBound(CellBoundOfLetter(padded[0]), CellBoundOfLetter(padded[1]), CellBoundOfLetter(padded[2]),
           CellBoundOfLetter(padded[3]));
}

void TTableCell::SetCaption(std::string_view value) {
  // ftext is what gets streamed and text is what Draw prints, so both are set together.
  ftext = value;
  text = value;
}

void TTableCell::SaveToStream(TStream& s) const {
  StreamWriteStr(s, ftext);
  for (int32_t v : {fleft, ftop, fwidth, fheight}) StreamWriteInt(s, v);
  // The sides are stored as left, right, top, bottom, unlike the top, bottom, left, right order of
  // SetBound.
  for (TBoundType b : {bdtLeft, bdtRight, bdtTop, bdtBottom}) StreamWriteByte(s, static_cast<uint8_t>(b));
  StreamWriteByte(s, static_cast<uint8_t>(Align));
  StreamWriteInt(s, FontSize);
  StreamWriteStr(s, FontName);
  StreamWriteBool(s, Visible);
}

void TTableCell::LoadFromStream(TStream& s) {
  TTableCell read = *this;
  StreamReadStr(s, read.ftext);
  for (int32_t* v : {&read.fleft, &read.ftop, &read.fwidth, &read.fheight}) StreamReadInt(s, *v);
  for (TBoundType* b : {&read.bdtLeft, &read.bdtRight, &read.bdtTop, &read.bdtBottom}) *b = ReadBound(s);
  read.Align = ReadAlign(s);
  StreamReadInt(s, read.FontSize);
  StreamReadStr(s, read.FontName);
  StreamReadBool(s, read.Visible);
  // FHide and text are not in the stream; they are derived here from the values just read.
  read.FHide = !read.Visible;
  read.text = read.ftext;
  *this = std::move(read);
}

void TTableCell::AssignFrom(const TTableCell& source) {
  fleft = source.fleft;
  ftop = source.ftop;
  fwidth = source.fwidth;
  fheight = source.fheight;
  bdtLeft = source.bdtLeft;
  bdtRight = source.bdtRight;
  bdtTop = source.bdtTop;
  bdtBottom = source.bdtBottom;
  ftext = source.ftext;
  Align = source.Align;
  FontSize = source.FontSize;
  FontName = source.FontName;
  FHide = source.FHide;
  Visible = source.Visible;
}

void TTableCell::Draw(IPrintDevice& device, int32_t yOffset, int32_t xOffset, bool /*design*/,
                      const TPrintLineWidths& widths) const {
  if (!Visible) return;
  const int32_t l = left + xOffset, t = top + yOffset;
  const int32_t r = l + width, b = t + height;
  const int32_t ppi = device.GetPixelsPerInch();
  auto side = [&](TBoundType kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // btNone and btNoChange draw nothing. A double border is one line in the wider pen, not two
    // lines.
    if (kind != btDouble && kind != btSingle) return;
    device.GetPen().Width = PenPixels(ppi, kind == btDouble ? widths.Double : widths.Single);
    device.MoveTo(x1, y1);
    device.LineTo(x2, y2);
  };
  side(bdtLeft, l, t, l, b);
  side(bdtRight, r, t, r, b);
  side(bdtTop, l, t, r, t);
  side(bdtBottom, l, b, r, b);

  // Must be made before the font is changed, because it records the height and name to put back on
  // leaving.
  TFontKeeper keep(device);
  TFont& font = device.GetFont();
  // FontSize counts quarters of the device font's height, so 4 keeps it. Multiplying before the
  // integer division saves the fraction: height 12 with FontSize 5 gives 60 / 4 = 15.
  font.Height = font.Height * FontSize / 4;
  if (!FontName.empty()) font.Name = FontName;
  device.TextRect(text, TRect{l, t, r - 1, b - 1}, Align, ftCenter, true, false);
}
