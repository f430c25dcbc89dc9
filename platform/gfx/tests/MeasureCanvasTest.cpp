// The measuring canvas: text extents outside a paint, as a canvas on an image gives them.
#include "platform/gfx/MeasureCanvas.h"

#include <gtest/gtest.h>

#include <QImage>

#include "testsupport/GuiApp.h"

namespace {

TFont FontOfHeight(int height) {
  TFont font;
  font.Height = height;
  return font;
}

TEST(MeasureCanvas, MeasuresInTheGivenFontAsAnImageCanvasDoes) {
  EnsureGuiApp();
  QImage image(10, 10, QImage::Format_RGB32);
  TCanvas reference(image);
  for (int height : {-12, -30}) {
    reference.SetFont(FontOfHeight(height));
    TCanvas* canvas = MeasureCanvas(FontOfHeight(height));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->TextWidth("工程量ABC"), reference.TextWidth("工程量ABC")) << height;
    EXPECT_EQ(canvas->TextHeight("工程量ABC"), reference.TextHeight("工程量ABC")) << height;
  }
  // One canvas per thread; a caller's changes last only until the next call.
  TCanvas* first = MeasureCanvas(FontOfHeight(-12));
  first->Font().Style = fsBold;
  TCanvas* again = MeasureCanvas(FontOfHeight(-12));
  EXPECT_EQ(first, again);
  EXPECT_EQ(again->Font().Style, 0);
  const int small = again->TextWidth("ABC");
  EXPECT_LT(small, MeasureCanvas(FontOfHeight(-30))->TextWidth("ABC"));
}

// Run alone (as CTest runs every test), the process has no GUI application.
TEST(MeasureCanvas, NoneWithoutTheGuiApplication) {
  if (QCoreApplication::instance()) GTEST_SKIP() << "a GUI application exists in this process";
  EXPECT_EQ(MeasureCanvas(FontOfHeight(-12)), nullptr);
}

}  // namespace
