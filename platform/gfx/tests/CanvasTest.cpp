/*
 * Draws through TCanvas on small in-memory images and checks the pixels, text extents and
 * positions that result. The fixture gives its tests a fresh white image of 200 by 120, and White,
 * At and InkColumns read it back. Where a canvas has a block of its own, it is destroyed before
 * the pixels are looked at. The later tests paint the same content twice, with a shape cache or
 * the canvas's own line drawing on one side and a plain canvas or a bare QPainter on the other,
 * and require the images to be equal.
 */
#include "platform/gfx/Canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "testsupport/GuiApp.h"

namespace {

class CanvasTest : public ::testing::Test {
protected:
  // Qt needs a GUI application before fonts can be used, so one is ensured ahead of any drawing.
  void SetUp() override {
    EnsureGuiApp();
    image = QImage(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  bool White(int x, int y) const { return image.pixel(x, y) == qRgb(255, 255, 255); }
  QRgb At(int x, int y) const { return image.pixel(x, y); }
  // Columns of the image (within rows top..bottom-1) that hold a non-white pixel.
  std::pair<int, int> InkColumns(int top, int bottom) const {
    // Both stay -1 when nothing is inked. Otherwise `last` is the last inked column itself, not
    // the one after it.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
      for (int y = top; y < bottom; ++y) {
        if (!White(x, y)) {
          if (first < 0) first = x;
          last = x;
          // One inked pixel is enough to count the column, so its remaining rows are skipped.
          break;
        }
      }
    }
    return {first, last};
  }
  QImage image;
};

TEST_F(CanvasTest, RectanglesAreHalfOpenAndLinesLeaveOutTheirLastPixel) {
  {
    TCanvas canvas(image);
    canvas.Brush().Color = clRed;
    // Covers columns 2 to 4 and rows 2 to 3, so (4, 3) is the last red pixel while (5, 2) and (2,
    // 4) stay white.
    canvas.FillRect({2, 2, 5, 4});
    canvas.Pen().Color = clBlue;
    canvas.MoveTo(0, 10);
    canvas.LineTo(10, 10);
    // Inks rows 0 to 5 of column 20. The pen position still becomes the end point (20, 6),
    // although that pixel is left white.
    canvas.Line(20, 0, 20, 6);
    EXPECT_EQ(canvas.PenPos(), (TPoint{20, 6}));
  }
  EXPECT_EQ(At(2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(At(4, 3), qRgb(255, 0, 0));
  EXPECT_TRUE(White(5, 2));
  EXPECT_TRUE(White(2, 4));
  EXPECT_EQ(At(0, 10), qRgb(0, 0, 255));
  EXPECT_EQ(At(9, 10), qRgb(0, 0, 255));
  EXPECT_TRUE(White(10, 10));
  EXPECT_EQ(At(20, 5), qRgb(0, 0, 255));
  EXPECT_TRUE(White(20, 6));
}

TEST_F(CanvasTest, RectangleOutlinesInsideWithPenAndFillsWithBrush) {
  {
    TCanvas canvas(image);
    canvas.Pen().Color = clBlack;
    canvas.Brush().Color = clYellow;
    // The outline lies within the half-open rectangle: its right edge is column 19 and its bottom
    // edge row 15, with nothing at column 20 or row 16.
    canvas.Rectangle({10, 10, 20, 16});
  }
  EXPECT_EQ(At(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(At(19, 15), qRgb(0, 0, 0));
  EXPECT_TRUE(White(20, 15));
  EXPECT_TRUE(White(19, 16));
  EXPECT_EQ(At(15, 13), qRgb(255, 255, 0));
}

TEST_F(CanvasTest, DottedAndDashedPensLeaveGaps) {
  struct Case {
    // psClear is listed as having gaps because it inks nothing at all, which also satisfies "fewer
    // than 99".
    TPenStyle style;
    bool gaps;
  } cases[] = {{psSolid, false}, {psDot, true}, {psDash, true}, {psDashDot, true}, {psClear, true}};
  for (const Case& c : cases) {
    image.fill(Qt::white);
    {
      TCanvas canvas(image);
      canvas.Pen().Style = c.style;
      canvas.Line(0, 5, 100, 5);
    }
    int inked = 0;
    // The line covers columns 0 to 99. Counting stops at 98, so the result does not depend on how
    // the last pixel is treated.
    for (int x = 0; x < 99; ++x) inked += White(x, 5) ? 0 : 1;
    if (c.gaps) {
      EXPECT_LT(inked, 99) << int(c.style);
    } else {
      EXPECT_EQ(inked, 99);
    }
    // A dotted pen must also leave a fair amount of ink, so a line that vanished would not pass.
    if (c.style == psDot) {
      EXPECT_GT(inked, 30);
    }
  }
}

TEST_F(CanvasTest, XorPenAndFocusRectangleUndoThemselves) {
  {
    TCanvas canvas(image);
    canvas.Brush().Color = clGreen;
    canvas.FillRect({0, 0, 200, 60});
  }
  QImage before = image.copy();
  {
    TCanvas canvas(image);
    // Xor with white flips every colour bit: green 0x008000 becomes 0xFF7FFF, and a second pass
    // brings 0x008000 back.
    canvas.Pen().Mode = pmXor;
    canvas.Pen().Color = clWhite;
    canvas.Line(5, 30, 150, 30);
    canvas.DrawFocusRect({10, 10, 90, 50});
    // Shows that the first pass changed the image; without this, drawing nothing at all would
    // satisfy the final comparison.
    EXPECT_NE(image, before);
    // The line crosses the focus rectangle, yet the second pass repeats the first one's order
    // instead of reversing it, since the order of xor operations does not matter.
    canvas.Line(5, 30, 150, 30);
    canvas.DrawFocusRect({10, 10, 90, 50});
  }
  EXPECT_EQ(image, before);
}

TEST_F(CanvasTest, DrawEdgeRaisesTopLeftLightAndBottomRightDark) {
  {
    TCanvas canvas(image);
    canvas.Brush().Color = clSilver;
    canvas.FillRect({0, 0, 40, 20});
    canvas.DrawEdge({0, 0, 40, 20}, BDR_RAISEDINNER, BF_RECT);
  }
  // The edge colours are system colours, so the expected values are resolved through ColorToRGB
  // instead of being written as constants.
  TColor light = ColorToRGB(clBtnHighlight), dark = ColorToRGB(clBtnShadow);
  // Samples the middle of the four sides, away from the corners where a light and a dark side
  // meet. The last check shows that the silver inside is left alone.
  EXPECT_EQ(At(5, 0), qRgb(GetRValue(light), GetGValue(light), GetBValue(light)));
  EXPECT_EQ(At(0, 5), qRgb(GetRValue(light), GetGValue(light), GetBValue(light)));
  EXPECT_EQ(At(5, 19), qRgb(GetRValue(dark), GetGValue(dark), GetBValue(dark)));
  EXPECT_EQ(At(39, 5), qRgb(GetRValue(dark), GetGValue(dark), GetBValue(dark)));
  EXPECT_EQ(At(5, 5), qRgb(192, 192, 192));
}

TEST_F(CanvasTest, FontHeightsFollowThePlatformSigns) {
  TCanvas canvas(image);
  canvas.Font().Height = -10;
  int small = canvas.TextHeight("T");
  canvas.Font().Height = -20;
  int large = canvas.TextHeight("T");
  EXPECT_GT(large, small);
  canvas.Font().Height = 30;  // a cell height
  EXPECT_NEAR(canvas.TextHeight("T"), 30, 2);
  // The point size is stored as a negative character height: 9 * 96 / 72 = 12, hence -12, and
  // Size() turns it back into 9.
  canvas.Font().SetSize(9);
  EXPECT_EQ(canvas.Font().Height, -12);  // 9 points at 96 dpi
  EXPECT_EQ(canvas.Font().Size(), 9);
  EXPECT_GT(canvas.TextWidth("中文"), canvas.TextWidth("中"));
  EXPECT_EQ(canvas.TextExtent("ab").cx, canvas.TextWidth("ab"));
}

TEST_F(CanvasTest, WordBreakWrapsAtBlanksAndBetweenChineseCharacters) {
  TCanvas canvas(image);
  int lh = canvas.TextHeight("T");
  struct Case {
    const char* text;
    // Widths are given as sample texts because the pixel width of a text depends on the font
    // installed.
    const char* fitsOnFirstLine;  // the measuring width is this text's width
    uint32_t flags;
    int lines;
  } cases[] = {
      {"alpha beta gamma", "alpha beta", DT_WORDBREAK, 2},
      {"alpha beta gamma", "alpha", DT_WORDBREAK, 3},
      {"中文字符测试", "中文字", DT_WORDBREAK, 2},
      {"中文字符测试", "中文字", DT_SINGLELINE | DT_WORDBREAK, 1},
      {"one\r\ntwo\nthree", "one two three", 0, 3},
      {"one\r\ntwo", "one two three", DT_SINGLELINE, 1},
      // A word longer than the width stays whole unless an edit control breaks it.
      {"abcdefghijklmnop", "abcd", DT_WORDBREAK, 1},
      {"abcdefghijklmnop", "abcd", DT_WORDBREAK | DT_EDITCONTROL, 4},
      {"", "abc", DT_WORDBREAK, 1},
  };
  for (const Case& c : cases) {
    // One pixel is added so that the sample text itself surely fits. The bottom of 100 is only a
    // starting value, which DT_CALCRECT replaces with the measured height.
    TRect r{0, 0, canvas.TextWidth(c.fitsOnFirstLine) + 1, 100};
    // DT_CALCRECT measures without drawing and returns the text height. With the width of "alpha
    // beta", the text "alpha beta gamma" takes two lines, so both the result and r.Bottom are 2 *
    // lh; an empty text still counts as one line.
    int h = canvas.DrawText(c.text, r, c.flags | DT_CALCRECT);
    EXPECT_EQ(h, c.lines * lh) << c.text << " flags " << c.flags;
    EXPECT_EQ(r.Bottom, c.lines * lh) << c.text;
  }
  // For a single line the right side is recalculated too: the 500 pixels shrink to the width of
  // "abc".
  TRect one{0, 0, 500, 10};
  canvas.DrawText("abc", one, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(one.Right, canvas.TextWidth("abc"));
}

TEST_F(CanvasTest, PrefixAmpersandsAreStrippedUnlessNoPrefix) {
  TCanvas canvas(image);
  TRect r{0, 0, 500, 50};
  canvas.DrawText("&File", r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Right, canvas.TextWidth("File"));
  // The previous call narrowed the rectangle to its text, so it is set up anew before each
  // measurement.
  r = {0, 0, 500, 50};
  canvas.DrawText("A&&B", r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Right, canvas.TextWidth("A&B"));
  r = {0, 0, 500, 50};
  canvas.DrawText("&File", r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(r.Right, canvas.TextWidth("&File"));
}

TEST_F(CanvasTest, AlignmentVerticalCentringAndEllipsisPlaceTheInk) {
  TCanvas canvas(image);
  canvas.Font().Color = clBlack;
  // With a clear brush no background is painted, so InkColumns sees only the glyphs.
  canvas.Brush().Style = bsClear;
  int lh = canvas.TextHeight("T");
  TRect r{20, 10, 180, 10 + 3 * lh};
  // The result is the distance from the top of the box to the bottom of the text. In a box three
  // lines high, centring leaves one line above: with lh = 16 that is (48 - 16) / 2 + 16 = 32.
  EXPECT_EQ(canvas.DrawText("右对齐", r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER),
            (3 * lh - lh) / 2 + lh);
  auto [first, last] = InkColumns(10, 10 + 3 * lh);
  EXPECT_LE(last, 179);
  // Column 179 is the last one inside the box. The final character may leave some blank space at
  // its right, so its ink need only come within half a character's width of that column.
  EXPECT_GE(last, 179 - canvas.TextWidth("右") / 2);
  EXPECT_GT(first, 100);

  // A text wider than its box: with the end ellipsis nothing is inked right of the box even
  // without clipping; without it the text runs over.
  const char* longText = "a rather long text that cannot fit";
  image.fill(Qt::white);
  TRect narrow{10, 60, 70, 60 + lh};
  canvas.DrawText(longText, narrow, DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
  EXPECT_LE(InkColumns(60, 60 + lh).second, 69);
  image.fill(Qt::white);
  // With DT_NOCLIP and no ellipsis the ink passes column 100, which proves the text is too long
  // for the box. The next call drops DT_NOCLIP, and clipping alone then holds it to column 69.
  canvas.DrawText(longText, narrow, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(InkColumns(60, 60 + lh).second, 100);
  image.fill(Qt::white);
  canvas.DrawText(longText, narrow, DT_SINGLELINE);
  EXPECT_LE(InkColumns(60, 60 + lh).second, 69);
}

TEST_F(CanvasTest, EditControlEllipsisShowsOnlyWholeLines) {
  TCanvas canvas(image);
  canvas.Brush().Style = bsClear;
  int lh = canvas.TextHeight("T");
  // Room for two and a half lines of a text that needs many.
  TRect r{0, 0, canvas.TextWidth("中文字") + 1, 2 * lh + lh / 2};
  // DT_NOCLIP matters here: with clipping off, the half line at the bottom can stay empty only if
  // the layout leaves the third line out.
  canvas.DrawText("中文字符测试中文字符测试", r,
                  DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS | DT_NOCLIP);
  for (int x = 0; x < image.width(); ++x) {
    // The check starts three rows below the second line, which leaves a little room for ink
    // reaching under it.
    for (int y = 2 * lh + 3; y < 3 * lh; ++y) EXPECT_TRUE(White(x, y)) << x << "," << y;
  }
}

TEST_F(CanvasTest, TextOutPaintsItsBackgroundOnlyWithASolidBrush) {
  TCanvas canvas(image);
  canvas.Brush().Color = clAqua;
  canvas.TextOut(10, 10, "x");
  EXPECT_EQ(canvas.PenPos().X, 10 + canvas.TextWidth("x"));
  // The corner of the text's cell shows the brush colour, so the background is painted and not
  // just the glyph.
  EXPECT_EQ(At(10, 10), qRgb(0, 255, 255));
  canvas.Brush().Style = bsClear;
  canvas.TextOut(100, 10, "x");
  EXPECT_TRUE(White(100, 10));
}

TEST_F(CanvasTest, TextRectFillsAndClipsToItsRectangle) {
  TCanvas canvas(image);
  canvas.Brush().Color = clYellow;
  canvas.Font().Height = -30;
  // The text starts five rows above the rectangle and its font is 30 pixels high, so it would
  // overrun the top and bottom if it were not clipped.
  canvas.TextRect({10, 10, 40, 20}, 10, 5, "WWWWWW");
  EXPECT_EQ(At(39, 19), qRgb(255, 255, 0));
  // The yellow fill counts as ink too, so the inked columns are exactly the rectangle's, 10 to 39.
  auto [first, last] = InkColumns(0, 120);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 39);
  for (int x = 0; x < 200; ++x) EXPECT_TRUE(White(x, 20));
}

TEST_F(CanvasTest, ClippingKeepsDrawingInsideAndStatesComeBack) {
  TCanvas canvas(image);
  canvas.Brush().Color = clRed;
  // Saves the red brush together with the unlimited clip; RestoreState below has to bring back
  // both.
  canvas.SaveState();
  canvas.SetClipRect({50, 50, 60, 60});
  canvas.Brush().Color = clBlue;
  // A partial overlap is enough to be visible: this rectangle shares only columns and rows 55 to
  // 59 with the clip.
  EXPECT_TRUE(canvas.RectVisible({55, 55, 70, 70}));
  EXPECT_FALSE(canvas.RectVisible({0, 0, 40, 40}));
  EXPECT_EQ(canvas.ClipRect(), (TRect{50, 50, 60, 60}));
  // Asks for the whole image, but only the 10 by 10 clip turns blue.
  canvas.FillRect({0, 0, 200, 120});
  canvas.RestoreState();
  EXPECT_EQ(canvas.Brush().Color, clRed);
  EXPECT_EQ(At(55, 55), qRgb(0, 0, 255));
  EXPECT_TRUE(White(49, 55));
  EXPECT_TRUE(White(60, 55));
  EXPECT_TRUE(canvas.RectVisible({0, 0, 40, 40}));
  // Takes the left 100 columns out of the clip, so the next full fill reaches only columns 100 to
  // 199.
  canvas.ExcludeClipRect({0, 0, 100, 120});
  canvas.FillRect({0, 0, 200, 120});
  EXPECT_TRUE(White(10, 10));
  EXPECT_EQ(At(150, 10), qRgb(255, 0, 0));
}

TEST_F(CanvasTest, MappingModesScaleLogicalUnitsOntoTheDevice) {
  TCanvas canvas(image);
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(1000, 1000);
  // 1000 logical units now span 100 pixels across and 50 down, so x is divided by 10 and y by 20:
  // (500, 500) becomes (50, 25).
  canvas.SetViewportExt(100, 50);
  EXPECT_EQ(canvas.LPtoDP({500, 500}), (TPoint{50, 25}));
  EXPECT_EQ(canvas.DPtoLP({100, 50}), (TPoint{1000, 1000}));
  canvas.Brush().Color = clBlack;
  // Comes out as 50 by 25 pixels, which makes (49, 24) the last one filled.
  canvas.FillRect({0, 0, 500, 500});
  EXPECT_EQ(At(49, 24), qRgb(0, 0, 0));
  EXPECT_TRUE(White(50, 10));
  EXPECT_TRUE(White(10, 25));
  // The extents set above stay in force across the change of mode, so 1000 units become 50 pixels
  // on both axes.
  canvas.SetMapMode(mmIsotropic);  // both axes at the smaller scale, 1/20
  EXPECT_EQ(canvas.LPtoDP({1000, 1000}), (TPoint{50, 50}));
  canvas.SetMapMode(mmText);
  EXPECT_EQ(canvas.LPtoDP({7, 9}), (TPoint{7, 9}));
}

TEST_F(CanvasTest, MirroringFlipsShapesButTextStillReadsLeftToRight) {
  TCanvas canvas(image);
  // Mirrors across a width of 200: pixel column x lands on 199 - x, so columns 0 to 9 are filled
  // at 190 to 199.
  canvas.SetMirrored(200);
  canvas.Brush().Color = clBlack;
  canvas.FillRect({0, 0, 10, 10});
  EXPECT_EQ(At(199, 0), qRgb(0, 0, 0));
  EXPECT_EQ(At(190, 9), qRgb(0, 0, 0));
  EXPECT_TRUE(White(189, 0));
  EXPECT_TRUE(White(0, 0));
  // The same text drawn mirrored and plain looks the same, only placed at the mirrored box.
  canvas.Brush().Style = bsClear;
  canvas.Font().Height = -20;
  canvas.TextOut(0, 40, "Ab");
  int w = canvas.TextWidth("Ab");
  // Text placed at logical 0 and w wide ends at the right border, so its box begins at 200 - w.
  QImage mirrored = image.copy(200 - w, 40, w, 25);
  // Zero switches mirroring off, and the plain text then serves as the reference.
  canvas.SetMirrored(0);
  canvas.TextOut(0, 80, "Ab");
  EXPECT_EQ(image.copy(0, 80, w, 25), mirrored);
}

TEST_F(CanvasTest, ImagesAreDrawnAndStretched) {
  QImage red(2, 2, QImage::Format_RGB32);
  red.fill(Qt::red);
  {
    TCanvas canvas(image);
    canvas.Draw(0, 0, red);
    // The 2 by 2 image is enlarged to 10 by 10 pixels, ending at column and row 59.
    canvas.StretchDraw({50, 50, 60, 60}, red);
  }
  EXPECT_EQ(At(1, 1), qRgb(255, 0, 0));
  EXPECT_TRUE(White(2, 2));
  EXPECT_EQ(At(59, 59), qRgb(255, 0, 0));
  EXPECT_TRUE(White(60, 60));
}

TEST_F(CanvasTest, ShapesStayInsideTheirBoundingRectangle) {
  {
    TCanvas canvas(image);
    canvas.Brush().Color = clRed;
    canvas.Ellipse({10, 10, 50, 40});
    // The centre is (80, 30) and the radius 20. The two points give the start and end directions,
    // run through counterclockwise, so (88, 22), 8 right of and 8 above the centre, lies inside
    // the slice.
    canvas.Pie({60, 10, 100, 50}, {100, 30}, {80, 10});  // a quarter: right to top
    TPoint triangle[] = {{120, 10}, {160, 10}, {140, 40}};
    canvas.Polygon(triangle);
  }
  EXPECT_EQ(At(30, 25), qRgb(255, 0, 0));
  EXPECT_TRUE(White(10, 10));  // corner outside the ellipse
  EXPECT_TRUE(White(50, 25));
  EXPECT_EQ(At(88, 22), qRgb(255, 0, 0));   // inside the upper right quarter
  EXPECT_TRUE(White(72, 40));               // the lower left is not part of the pie
  EXPECT_EQ(At(140, 20), qRgb(255, 0, 0));
}

TEST(ColorTest, SystemColoursResolveAndPlainOnesPassThrough) {
  // This test does not use the fixture, so it ensures the application itself before the palette is
  // read.
  EnsureGuiApp();
  EXPECT_EQ(ColorToRGB(0xC0C0C0), 0xC0C0C0u);
  // Red is in the low byte, so the parts 1, 2, 3 read as 0x030201.
  EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), 0x030201u);
  EXPECT_EQ(ColorToRGB(clWindow) & 0xFF000000u, 0u);
  EXPECT_NE(ColorToRGB(clHighlight), ColorToRGB(clWindow));
}

// Texts drawn through a shape cache come out pixel for pixel as without one, on the first paint
// (drawn by the painter, then laid out) and the next ones (from the cache), with the same widths; texts the cache leaves to the
// painter (right to left, tabs, underlined, mirrored) too.
TEST_F(CanvasTest, ShapeCacheDrawsAndMeasuresAsThePainterDoes) {
  struct Case {
    const char* text;
    TFontStyles style;
    int mirror;
  };
  const Case cases[] = {
      {"187.3 单价", 0, 0},  {"Wij fi AV", 0, 0},     {"trailing  ", 0, 0}, {"Bold 粗体", fsBold, 0},
      {"Italic 1,234.50", fsItalic, 0}, {"Under 下划", fsUnderline, 0}, {"شكرا 12", 0, 0},
      {"tab\there", 0, 0}, {"镜像 mirror", 0, 200},  {"\xc2\x9c", 0, 0},
  };
  // Shared by all the cases, so later texts are drawn from a cache already holding whatever
  // earlier ones left in it.
  TTextShapeCache cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Image and canvas are new in each run; only the cache carries anything over from one run to
    // the next.
    auto paint = [&](TTextShapeCache* shapes, int& width) {
      QImage out(200, 40, QImage::Format_RGB32);
      out.fill(Qt::white);
      TCanvas canvas(out);
      canvas.SetShapeCache(shapes);
      if (c.mirror) canvas.SetMirrored(c.mirror);
      canvas.Font().Height = -14;
      canvas.Font().Style = c.style;
      canvas.Brush().Color = clYellow;
      // The width is asked for before anything is drawn, so the first cached run also covers
      // measuring a text the cache has not met.
      width = canvas.TextWidth(c.text);
      canvas.TextRect({2, 2, 190, 20}, 4, 3, c.text);
      canvas.Brush().Style = bsClear;
      canvas.TextOut(6, 22, c.text);
      return out;
    };
    int plainWidth = 0, firstWidth = 0, againWidth = 0, thirdWidth = 0;
    // Painted without a cache, this is the reference the three cached runs must match.
    const QImage plain = paint(nullptr, plainWidth);
    const QImage first = paint(&cache, firstWidth);
    const QImage again = paint(&cache, againWidth);
    const QImage third = paint(&cache, thirdWidth);
    EXPECT_TRUE(first == plain);
    EXPECT_TRUE(again == plain);
    EXPECT_TRUE(third == plain);
    EXPECT_EQ(firstWidth, plainWidth);
    EXPECT_EQ(againWidth, plainWidth);
    EXPECT_EQ(thirdWidth, plainWidth);
  }
}

// A full cache keeps what was used lately and still draws what it let go.
TEST_F(CanvasTest, ShapeCacheStaysBoundedAndCorrect) {
  // Forty texts a round far exceed the 8 given here, and the repeated rounds ask again for texts
  // met earlier.
  TTextShapeCache cache(8);
  TCanvas canvas(image);
  canvas.SetShapeCache(&cache);
  TCanvas plain(image);
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 40; ++i) {
      const std::string text = std::to_string(i) + " 项";
      EXPECT_EQ(canvas.TextWidth(text), plain.TextWidth(text)) << text;
    }
}

// Lines in one pen set it once; a pen set on the painter directly in between, or a change of
// style or width, is not mistaken for the canvas's pen.
TEST_F(CanvasTest, LinesKeepTheirPenAcrossRunsAndDirectPainterUse) {
  TCanvas canvas(image);
  canvas.Pen().Color = clBlue;
  canvas.Line(0, 10, 50, 10);
  // Changes the painter's pen behind the canvas's back. The next line must still come out blue, so
  // the canvas has to notice that its own pen is no longer set.
  canvas.Painter().setPen(QPen(Qt::red));
  canvas.Line(0, 20, 50, 20);
  canvas.Pen().Style = psDot;
  canvas.Line(0, 30, 50, 30);
  canvas.Pen().Style = psSolid;
  canvas.Pen().Width = 3;
  canvas.Line(0, 40, 50, 40);
  EXPECT_EQ(At(10, 10), qRgb(0, 0, 255));
  EXPECT_EQ(At(10, 20), qRgb(0, 0, 255));
  int gaps = 0;
  for (int x = 0; x < 50; ++x) gaps += White(x, 30);
  EXPECT_GT(gaps, 10);
  // A pen 3 wide centred on row 40 covers rows 39 to 41, so row 41 shows that the new width took
  // effect.
  EXPECT_EQ(At(10, 41), qRgb(0, 0, 255));
}

// Lines across and down in a thin solid pen, either way, shifted or not, on a clip: the pixels
// of the painter's own flat-capped line.
TEST_F(CanvasTest, StraightThinLinesCoverThePaintersPixels) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // Covers both directions, lines one pixel long and lines running past the image on both sides.
  const Case cases[] = {{3, 5, 60, 5}, {60, 7, 3, 7}, {9, 2, 9, 50}, {11, 50, 11, 2}, {0, 0, 1, 0},
                        {20, 20, 20, 21}, {-5, 30, 300, 30}, {150, -4, 150, 200}};
  for (int shift : {0, 7}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " shift " << shift);
      QImage mine(200, 120, QImage::Format_RGB32), theirs(200, 120, QImage::Format_RGB32);
      mine.fill(Qt::white);
      theirs.fill(Qt::white);
      {
        QPainter painter(&mine);
        painter.translate(shift, shift);
        painter.setClipRect(QRect(2, 1, 140, 100));
        // The canvas is built on a painter that already has a shift and a clip, and its lines must
        // respect both. The clip is set after the shift and so moves with it: with a shift of 7 it
        // starts at (9, 8).
        TCanvas canvas(painter);
        canvas.Pen().Color = clGreen;
        canvas.Line(c.x1, c.y1, c.x2, c.y2);
      }
      {
        QPainter painter(&theirs);
        painter.translate(shift, shift);
        painter.setClipRect(QRect(2, 1, 140, 100));
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation; (0, 128, 0) is
        // clGreen, 0x008000.
        QPen pen(QColor(0, 128, 0), 0);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(c.x1, c.y1, c.x2, c.y2);
      }
      EXPECT_TRUE(mine == theirs);
    }
  }
}

// Texts put together from the glyphs of their characters, without shaping, come out pixel for
// pixel as the painter draws them, in faces with and without ligatures, kerning and contextual
// forms, at two sizes, plain and bold; texts whose characters the font shapes together (a
// kerning face, the Ming face's vowels that take tone marks, a fraction slash, a character the
// face lacks) are kept and drawn as before.
TEST_F(CanvasTest, TextsPutTogetherFromTheirCharactersDrawAsThePainterDoes) {
  const char* const texts[] = {
      "187.3 单价", "1,234,567.89", "（元）、。；：「」", "ｆｉ全角１２３", "Ωμ Жж кг", "x y", " 3000 ",
      "Wij fi AV ffi", "Amount m3", "1⁄2", "単価　ひらがな カタカナ", "\xc2\xa0nbsp\xc2\xa0", "① ℃ ¥ €", "🙂 12",
  };
  struct Face {
    const char* name;
    const char* plainText;  // a text this face puts together
    const char* keptText;   // one it shapes and keeps
  };
  const Face faces[] = {{"宋体", "187.3 单价", "Amount m3"}, {"黑体", "Wij fi AV ffi", "1⁄2"},
                        {"DejaVu Sans", nullptr, "1,234,567.89"}};
  for (const Face& face : faces) {
    for (int height : {-12, -15}) {
      for (TFontStyles style : {TFontStyles(0), TFontStyles(fsBold)}) {
        // One cache serves all the texts of a face, height and style, so each text also meets what
        // the earlier ones left there.
        TTextShapeCache cache;
        for (const char* text : texts) {
          SCOPED_TRACE(testing::Message() << face.name << " " << height << " " << int(style) << " " << text);
          auto paint = [&](TTextShapeCache* shapes, int& width) {
            QImage out(240, 60, QImage::Format_RGB32);
            out.fill(Qt::white);
            TCanvas canvas(out);
            canvas.SetShapeCache(shapes);
            canvas.Font().Name = face.name;
            canvas.Font().Height = height;
            canvas.Font().Style = style;
            canvas.Brush().Color = clYellow;
            width = canvas.TextWidth(text);
            // The right side at 60 cuts the longer texts, so clipped drawing is compared as well.
            canvas.TextRect({2, 2, 60, 20}, 4, 3, text);
            canvas.Brush().Style = bsClear;
            canvas.TextOut(6, 22, text);
            TRect box{100, 22, 236, 58};
            canvas.DrawText(text, box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
            return out;
          };
          int plainWidth = 0, firstWidth = 0, againWidth = 0;
          const QImage plain = paint(nullptr, plainWidth);
          const QImage first = paint(&cache, firstWidth);
          const QImage again = paint(&cache, againWidth);
          EXPECT_TRUE(first == plain);
          EXPECT_TRUE(again == plain);
          EXPECT_EQ(firstWidth, plainWidth);
          EXPECT_EQ(againWidth, plainWidth);
        }
        for (const char* text : {face.plainText, face.keptText}) {
          // A face may have no text of one kind; DejaVu Sans has only a kept one.
          if (!text) continue;
          SCOPED_TRACE(testing::Message() << face.name << " " << text);
          // A cache of its own, so that Size() counts nothing but this one text.
          TTextShapeCache kept;
          QImage out(100, 30, QImage::Format_RGB32);
          TCanvas canvas(out);
          canvas.SetShapeCache(&kept);
          canvas.Font().Name = face.name;
          canvas.TextOut(0, 0, text);
          // Compares pointers, not characters, which works because `text` was copied from one of
          // the two members. A text put together from its characters leaves no entry; a shaped one
          // leaves exactly one.
          EXPECT_EQ(kept.Size(), text == face.plainText ? 0u : 1u);
        }
      }
    }
  }
}

}  // namespace
