#include <gtest/gtest.h>

#include <QImage>

#include "tables/grid/CellDisplay.h"
#include "testsupport/QtTestApp.h"

namespace {

class CellDrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    image = QImage(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  int Count(QRgb color, const QRect& area) const {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == color;
    return n;
  }
  // The bounding box of the pixels that are not white.
  QRect Ink(const QRect& area) const {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
  }
  QImage image;
};

TEST_F(CellDrawTest, CheckBoxTicksByValue) {
  const QRgb black = qRgb(0, 0, 0), grey = qRgb(0x80, 0x80, 0x80);
  struct Case {
    const char* value;
    bool box, blackTick, greyTick;
  } cases[] = {{"T", true, true, false},  {"是", true, true, false}, {"TT", true, false, true},
               {"F", true, false, false}, {"", false, false, false}};
  for (const Case& c : cases) {
    image.fill(Qt::white);
    {
      TCanvas canvas(image);
      DrawCheckBox(canvas, {0, 0, 40, 30}, c.value);
    }
    // Box centred: x 15..25, y 10..20.
    const QRect inside(17, 12, 7, 7);
    EXPECT_EQ(Count(grey, QRect(15, 10, 10, 1)) > 5, c.box) << c.value;
    EXPECT_EQ(Count(black, inside) > 3, c.blackTick) << c.value;
    EXPECT_EQ(Count(grey, inside) > 3, c.greyTick) << c.value;
  }
  image.save(PngPath("CheckBox"));
}

TEST_F(CellDrawTest, CheckCellPutsTheCaptionBesideTheBox) {
  {
    TCanvas canvas(image);
    DrawCheckCell(canvas, {0, 0, 120, 30}, tdaLeft, "T", "已审");
  }
  image.save(PngPath("CheckCell"));
  // fh 12: the box from x 3 to 13, the caption from x 16 on.
  const QRect box = Ink(QRect(0, 0, 15, 30));
  EXPECT_EQ(box.left(), 3);
  EXPECT_FALSE(Ink(QRect(16, 0, 60, 30)).isEmpty());
  EXPECT_TRUE(Ink(QRect(60, 0, 60, 30)).isEmpty());
}

TEST_F(CellDrawTest, RadioCellMarksTheChosenOption) {
  auto markedBand = [&](const char* value) {
    image = QImage(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      TCanvas canvas(image);
      DrawRadioCell(canvas, {0, 0, 120, 60}, tdaLeft, "甲|乙|丙", value);
    }
    // lh 13, the bands start at (60 - 39 + 1) / 2 = 11; the dot of a marked option is black.
    for (int i = 0; i < 3; ++i) {
      if (Count(qRgb(0, 0, 0), QRect(3, 11 + 13 * i, 10, 13)) > 4) return i;
    }
    return -1;
  };
  EXPECT_EQ(markedBand("1"), 1);
  image.save(PngPath("RadioCell"));
  EXPECT_EQ(markedBand("x"), 0);
  EXPECT_EQ(markedBand("7"), -1);
}

TEST_F(CellDrawTest, SplitTextIsCentredAsABlock) {
  {
    TCanvas canvas(image);
    canvas.Brush().Color = clWhite;
    DrawCellText(canvas, {0, 0, 120, 60}, tdaMid, "上\r\n下", true);
  }
  image.save(PngPath("SplitText"));
  const QRect ink = Ink(image.rect());
  ASSERT_FALSE(ink.isEmpty());
  // Two lines of 14 pixels: from y (60 - 28 + 1) / 2 = 16 to 44, centred about x 60.
  EXPECT_GE(ink.top(), 16);
  EXPECT_LE(ink.bottom(), 44);
  EXPECT_GT(ink.height(), 16);
  EXPECT_LE(std::abs((ink.left() + ink.right()) / 2 - 60), 2);

  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    DrawCellText(canvas, {0, 0, 120, 60}, tdaMid, "上\r\n下", false);
  }
  EXPECT_LT(Ink(image.rect()).height(), 16);
}

// A centred caption wider than its cell (a long name in the project information) starts at the
// cell's left margin, as a left-aligned one: its beginning reads, only its end is cut.
TEST_F(CellDrawTest, ACentredTextTooWideForItsCellStartsAtTheLeftMargin) {
  const TRect cell{10, 5, 70, 35};
  const std::string caption = "招标人法定代表人或其授权人";
  QImage drawn;
  for (TDataAlign align : {tdaMid, tdaLeft}) {
    image.fill(Qt::white);
    {
      TCanvas canvas(image);
      canvas.Font().Height = -12;
      canvas.Brush().Color = clWhite;
      ASSERT_GT(canvas.TextWidth(caption), cell.Right - cell.Left);
      DrawCellText(canvas, cell, align, caption, false);
    }
    if (align == tdaMid) drawn = image;
  }
  EXPECT_EQ(drawn, image) << "drawn as the left-aligned text";
  drawn.save(PngPath("CentredTooWide"));
  // A caption that fits stays centred.
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    canvas.Font().Height = -12;
    canvas.Brush().Color = clWhite;
    DrawCellText(canvas, cell, tdaMid, "名称", false);
  }
  const QRect ink = Ink(QRect(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top));
  EXPECT_LE(std::abs((ink.left() + ink.right()) / 2 - (cell.Left + cell.Right) / 2), 2);
}

// A right-aligned number ends a quarter of the font height inside the cell's right edge (the
// edge itself lies outside the cell), the same margin a left-aligned text keeps on its left:
// the drawing equals the text put at exactly that place.
TEST_F(CellDrawTest, RightAlignedNumbersKeepTheCellMargin) {
  const TRect cell{10, 5, 110, 35};
  const std::string number = "22467.90";
  for (int height : {-12, -16, -20}) {
    int x = 0, fh = 0;
    image.fill(Qt::white);
    {
      TCanvas canvas(image);
      canvas.Font().Height = height;
      canvas.Brush().Color = clWhite;
      DrawCellText(canvas, cell, tdaRight, number, false);
      fh = std::abs(height);
      x = cell.Right - fh / 4 - canvas.TextWidth(number);
    }
    QImage drawn = image;
    image.fill(Qt::white);
    {
      TCanvas canvas(image);
      canvas.Font().Height = height;
      canvas.Brush().Color = clWhite;
      canvas.TextRect(cell, x, cell.Top + (cell.Bottom - cell.Top - fh) / 2, number);
    }
    EXPECT_EQ(drawn, image) << "font height " << fh;
    if (height == -16) drawn.save(PngPath("RightAlignedNumber"));
  }
}

}  // namespace
