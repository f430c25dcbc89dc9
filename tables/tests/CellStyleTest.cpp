/*
 * Pins down the two stored forms of a cell style, the fixed binary record and the XML attributes,
 * and the test for default borders. One sample style with every field set goes through both forms
 * and is compared field by field or as a whole. The failure cases differ: a short binary stream
 * raises and leaves the target untouched, while unreadable XML text becomes zero.
 */
#include "tables/grid/CellStyle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/core/records/PacketSwitches.h"
#include "base/core/records/XmlValues.h"
#include "base/core/streams/MemoryStreams.h"

namespace {

// The six border values all differ, so two swapped borders change the result. The negative offsets
// exercise the sign, and the four different bytes of ExtRows reveal the byte order.
TCellStyle SampleStyle() {
  TCellStyle s;
  s.BLeft = grid::btDot;
  s.BTop = grid::btDash;
  s.BRight = grid::btSingle;
  s.BBottom = grid::btDouble;
  s.BLTRB = grid::btNoChange;
  s.BLBRT = grid::btNone;
  s.Vert = valBottom;
  s.Horz = halCenter;
  s.OftTop = -2;
  s.OftLeft = -1;
  s.ExtRows = 0x01020304;
  s.ExtCols = 7;
  return s;
}

TEST(CellStyle, StreamFormIsTwentyFourLittleEndianBytes) {
  TMemoryStream stream;
  WriteCellStyle(stream, SampleStyle());
  ASSERT_EQ(stream.Size(), 24);
  // Eight one-byte fields come first, then OftTop, OftLeft, ExtRows and ExtCols with four bytes
  // each, lowest byte first: -2 becomes FE FF FF FF.
  const uint8_t expected[24] = {2, 3, 4, 5, 6, 1, 2, 1,                //
                                0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //
                                4, 3, 2, 1, 7, 0, 0, 0};
  EXPECT_EQ(std::memcmp(stream.Memory(), expected, 24), 0);
  stream.SetPosition(0);
  TCellStyle read;
  ReadCellStyle(stream, read);
  EXPECT_EQ(read, SampleStyle());
}

TEST(CellStyle, ShortStreamRaisesAndKeepsTheStyle) {
  TMemoryStream stream;
  WriteCellStyle(stream, SampleStyle());
  // Cuts only the last byte of ExtCols, so a reader that filled the fields as it went would
  // already have changed BLeft before failing.
  stream.SetSize(23);
  stream.SetPosition(0);
  TCellStyle kept;
  kept.ExtCols = 3;
  EXPECT_THROW(ReadCellStyle(stream, kept), Exception);
  EXPECT_EQ(kept.ExtCols, 3);
  EXPECT_EQ(kept.BLeft, grid::btNodef);
}

TEST(CellStyle, XmlAttributesRoundTripAndZeroWritesNothing) {
  XmlDocument doc = NewXMLDocument();
  XmlNode plain = XmlAddChild(doc.Node(), "Cell");
  CellStyleXMLEnCode(TCellStyle{}, plain);
  EXPECT_FALSE(plain.FirstAttribute());

  XmlNode full = XmlAddChild(doc.Node(), "Cell");
  CellStyleXMLEnCode(SampleStyle(), full);
  EXPECT_EQ(full.AttributeValue("BLeft"), "2");
  EXPECT_EQ(full.AttributeValue("OftTop"), "-2");
  // 0x01020304 in decimal.
  EXPECT_EQ(full.AttributeValue("ExtRows"), "16909060");
  // Named and ordered as the fields.
  std::string names;
  for (platform::XmlAttribute a = full.FirstAttribute(); a; a = a.Next()) names += std::string(a.Name()) + " ";
  EXPECT_EQ(names, "BLeft BTop BRight BBottom BLTRB BLBRT Vert Horz OftTop OftLeft ExtRows ExtCols ");
  TCellStyle read;
  // A leftover value that decoding has to replace with the sample's 7.
  read.ExtCols = 99;
  CellStyleXMLDecode(read, full);
  EXPECT_EQ(read, SampleStyle());

  // An element without attributes reads as the plain cell.
  CellStyleXMLDecode(read, plain);
  // Here read still holds the sample values, so missing attributes must reset their fields instead
  // of leaving them alone.
  EXPECT_EQ(read, TCellStyle{});

  // With the write-zero switch every attribute is written.
  {
    TPacketSwitchGuard guard;
    // The switch lives outside this test, so a value left behind would also change what later XML
    // writing produces.
    PacketSwitches.XmlNoDefault = true;
    XmlNode zeros = XmlAddChild(doc.Node(), "Cell");
    CellStyleXMLEnCode(TCellStyle{}, zeros);
    EXPECT_EQ(zeros.AttributeValue("ExtCols"), "0");
  }
}

TEST(CellStyle, ByteFieldsTakeTheLowByteAndBadTextReadsZero) {
  XmlDocument doc = NewXMLDocument();
  XmlNode e = XmlAddChild(doc.Node(), "Cell");
  e.SetAttribute("BRight", "260");  // 0x104
  e.SetAttribute("Horz", "x");
  // A valid attribute beside the unreadable one must still be read.
  e.SetAttribute("ExtCols", "3");
  TCellStyle read;
  CellStyleXMLDecode(read, e);
  EXPECT_EQ(read.BRight, grid::btSingle);
  EXPECT_EQ(read.Horz, halLeft);
  EXPECT_EQ(read.ExtCols, 3);
}

TEST(CellStyle, DefaultBorders) {
  // Only the first row passes: single lines at left and top, with btNodef or btNone at right and
  // bottom. The next three rows each break one side of it, and the last fails because left and top
  // are not btSingle.
  struct Case {
    grid::TBoundType l, t, r, b;
    bool isDefault;
  } cases[] = {
      {grid::btSingle, grid::btSingle, grid::btNodef, grid::btNone, true},
      {grid::btSingle, grid::btSingle, grid::btDouble, grid::btNone, false},
      {grid::btSingle, grid::btSingle, grid::btNone, grid::btSingle, false},
      {grid::btDouble, grid::btSingle, grid::btNone, grid::btNone, false},
      {grid::btNodef, grid::btNodef, grid::btNodef, grid::btNodef, false},
  };
  for (const Case& c : cases) {
    TCellStyle s;
    s.BLeft = c.l;
    s.BTop = c.t;
    s.BRight = c.r;
    s.BBottom = c.b;
    EXPECT_EQ(CellStyleIsDefault(s), c.isDefault) << int(c.l) << int(c.t) << int(c.r) << int(c.b);
  }
}

}  // namespace
