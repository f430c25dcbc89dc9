/*
 * Exercises the stream form, border codes and drawing of print table cells, and the stream form of
 * data fields. The stream tests write an object to bytes, load those into a fresh object and
 * compare the bytes of a second write; cut or altered copies of the same bytes then stand for
 * older and broken input. The drawing test hands a cell to a recording device and compares the
 * lines, texts and font state left there.
 */
#include "print/cells/TableCells.h"

#include <gtest/gtest.h>

#include "base/core/streams/MemoryStreams.h"
#include "platform/Exception.h"
#include "PrintTableTestSupport.h"

namespace {



// The negative argument and the non-ASCII caption and font name make the round trip cover signed
// values and multi-byte strings.
TTableCell SampleCell() {
  TTableCell c = TTableCell::CreateCell(4, -3, 40, 12, "项目$名称");
  c.bdtRight = btDouble;
  c.Align = ftRight;
  c.FontSize = 6;
  c.FontName = "黑体";
  c.Visible = false;
  return c;
}

}  // namespace

TEST(DataField, StreamRoundTripAndTheOlderFormWithoutMarker) {
  TDataField f;
  f.Name = "金额", f.FLeft = 20, f.FWidth = 24, f.FNum = 7, f.Align = ftRight, f.Visible = false;
  const std::string bytes = print_test::StreamBytes(f);
  // The marker ends in a zero byte, so the expected string needs its explicit length; built from
  // the bare literal it would stop after three bytes.
  ASSERT_EQ(bytes.substr(0, 4), std::string("\xF8\xF8\xF8\x00", 4));

  TDataField back;
  print_test::TBytesStream s(bytes);
  back.LoadFromStream(s);
  EXPECT_EQ(print_test::StreamBytes(back), bytes);
  EXPECT_FALSE(back.Visible);

  // The older form has neither marker nor visibility: Visible stays as it was.
  const std::string old = bytes.substr(5);
  // Cutting 5 bytes removed the 4-byte marker and the visibility byte behind it. Trying both start
  // values shows that Visible is really left alone and not set to a fixed default.
  for (bool visible : {true, false}) {
    TDataField o;
    o.Visible = visible;
    print_test::TBytesStream os(old);
    o.LoadFromStream(os);
    EXPECT_EQ(o.Name, "金额");
    EXPECT_EQ(o.FLeft, 20);
    EXPECT_EQ(o.FWidth, 24);
    EXPECT_EQ(o.FNum, 7);
    EXPECT_EQ(o.Align, ftRight);
    EXPECT_EQ(o.Visible, visible);
    // The old record must be read to its last byte, or the next object in a stream would start at
    // the wrong place.
    EXPECT_EQ(os.Position(), os.Size());
  }
}

TEST(TableCell, StreamRoundTripKeepsWhatIsStoredAndEveryPrefixFailsCleanly) {
  const TTableCell cell = SampleCell();
  const std::string bytes = print_test::StreamBytes(cell);
  TTableCell back;
  print_test::TBytesStream s(bytes);
  back.LoadFromStream(s);
  EXPECT_EQ(print_test::StreamBytes(back), bytes);
  EXPECT_EQ(back.text, "项目$名称");
  EXPECT_TRUE(back.FHide);  // read invisible: hidden
  EXPECT_EQ(back.bdtTop, btSingle);
  EXPECT_EQ(back.bdtRight, btDouble);

  // Cuts the record at each length from 0 to one byte short of complete. A load that fails must
  // leave the target as it was, so values read before the cut may not show up in it.
  for (size_t n = 0; n < bytes.size(); ++n) {
    TTableCell target;
    target.SetCaption("keep");
    print_test::TBytesStream prefix(bytes.substr(0, n));
    EXPECT_THROW(target.LoadFromStream(prefix), std::exception) << n;
    EXPECT_EQ(target.ftext, "keep");
    EXPECT_EQ(target.fheight, 12);
  }
  // A border byte that names no border kind is refused.
  std::string bad = bytes;
  // bdtBottom stands before Align (1 byte), FontSize (4), FontName "黑体" (2 + 4 + 1) and Visible (1).
  bad[bytes.size() - (1 + 4 + 7 + 1) - 1] = 9;
  print_test::TBytesStream bs(bad);
  TTableCell target;
  EXPECT_THROW(target.LoadFromStream(bs), EReadError);
}

// Letters apply to top, bottom, left and right in that order: D is double, S single, N none, and
// the lower-case d and s work too. A code shorter than four letters leaves the remaining sides as
// they were.
TEST(TableCell, BorderCodes) {
  struct Case {
    const char* code;
    TBoundType top, bottom, left, right;
  };
  // A fresh cell: top double, bottom none, left single, right none.
  const Case cases[] = {
      {"ds", btDouble, btSingle, btSingle, btNone},  // left and right unchanged
      {"NNDD", btNone, btNone, btDouble, btDouble},
      {"XYZW", btDouble, btNone, btSingle, btNone},  // other letters change nothing
      {"", btDouble, btNone, btSingle, btNone},
      {"S", btSingle, btNone, btSingle, btNone},
  };
  for (const Case& c : cases) {
    TTableCell cell;
    cell.SetBoundS(c.code);
    EXPECT_EQ(cell.bdtTop, c.top) << c.code;
    EXPECT_EQ(cell.bdtBottom, c.bottom) << c.code;
    EXPECT_EQ(cell.bdtLeft, c.left) << c.code;
    EXPECT_EQ(cell.bdtRight, c.right) << c.code;
  }
  TTableCell cell;
  // btNoChange keeps the fresh border of its side, so top stays double and right stays none.
  cell.SetBound(btNoChange, btSingle, btNone, btNoChange);
  EXPECT_EQ(cell.bdtTop, btDouble);
  EXPECT_EQ(cell.bdtBottom, btSingle);
  EXPECT_EQ(cell.bdtLeft, btNone);
  EXPECT_EQ(cell.bdtRight, btNone);
}

TEST(TableCell, DrawPutsBordersWithTheirPensAndTheTextInScaledFont) {
  print_test::TRecordingDevice device(1000, 1000, 600);
  device.GetFont().Height = -40;
  device.GetFont().Name = "宋体";
  TTableCell cell = TTableCell::CreateCell(0, 0, 0, 0, "AB");
  cell.left = 10, cell.top = 20, cell.width = 200, cell.height = 50;
  cell.bdtTop = btDouble;
  cell.bdtRight = btSingle;
  cell.FontSize = 8;  // twice the current size
  cell.FontName = "黑体";
  TPrintLineWidths widths{0.3, 0.15};
  // The vertical offset comes before the horizontal one: y starts at 1000 + 20 = 1020 and x at 5 +
  // 10 = 15, so the 200 x 50 cell ends at x 215 and y 1070.
  cell.Draw(device, 1000, 5, false, widths);

  // Pens: Round(600 x 0.3 / 25.41 + 0.5) = 8 and Round(600 x 0.15 / 25.41 + 0.5) = 4.
  const std::vector<print_test::TRecordingDevice::TLine> lines = {
      {15, 1020, 15, 1070, 4},     // left single
      {215, 1020, 215, 1070, 4},   // right single
      {15, 1020, 215, 1020, 8},    // top double
  };
  // The vectors compare in order, so the borders must be drawn left, right, top.
  EXPECT_EQ(device.Lines, lines);
  ASSERT_EQ(device.Texts.size(), 1u);
  EXPECT_EQ(device.Texts[0].Height, -80);
  EXPECT_EQ(device.Texts[0].Text, "AB");
  // Centred in the 200-pixel cell: two characters of 40 pixels at the doubled height.
  EXPECT_EQ(device.Texts[0].X, 15 + (200 - 80) / 2);
  // Draw switches to the cell's font for the text and must put the device's own back, or later
  // output would inherit it.
  EXPECT_EQ(device.GetFont().Height, -40);
  EXPECT_EQ(device.GetFont().Name, "宋体");

  device.ClearDrawing();
  cell.Visible = false;
  cell.Draw(device, 0, 0, false, widths);
  EXPECT_TRUE(device.Lines.empty());
  EXPECT_TRUE(device.Texts.empty());
}
