// Text colours on coloured cells: contrast ratios of known pairs, and the colour a grid picks
// for text on a selection that white does not read on.
#include <gtest/gtest.h>

#include "tables/ui/TextContrast.h"

namespace {

TEST(TextContrast, RatiosOfKnownPairs) {
  struct Case {
    TColor A, B;
    double Ratio;
  };
  const Case cases[] = {
      {RGB(255, 255, 255), RGB(0, 0, 0), 21.0},
      {RGB(0, 0, 0), RGB(255, 255, 255), 21.0},  // order does not matter
      {RGB(255, 255, 255), RGB(255, 255, 255), 1.0},
      {RGB(255, 255, 255), RGB(0, 0, 255), 8.59},    // white on pure blue
      {RGB(255, 255, 255), RGB(48, 140, 198), 3.69},  // white on a light selection blue
      {RGB(255, 255, 255), RGB(0, 120, 215), 4.50},  // just under 4.5
      {RGB(255, 255, 255), RGB(0, 0, 128), 16.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(ContrastRatio(c.A, c.B), c.Ratio, 0.01) << std::hex << c.B;
}

TEST(TextContrast, TextOnASelectionReadsAtFourAndAHalfToOne) {
  struct Case {
    TColor Back, Preferred, Expected;
  };
  const TColor white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  const Case cases[] = {
      {RGB(0, 0, 255), white, white},        // white reads on pure blue: kept
      {RGB(0, 0, 128), white, white},        // and on navy
      {RGB(48, 140, 198), white, black},     // not on a light blue: dark text
      {RGB(0, 120, 215), white, black},      // 4.499:1 falls short
      {RGB(255, 255, 255), RGB(48, 140, 198), black},  // light blue text on white: dark text
      {RGB(60, 60, 60), RGB(90, 90, 90), white},       // grey on dark grey: white
  };
  for (const Case& c : cases) {
    const TColor text = ReadableTextColor(c.Back, c.Preferred);
    EXPECT_EQ(text, c.Expected) << std::hex << c.Back;
    EXPECT_GE(ContrastRatio(c.Back, text), kReadableContrast) << std::hex << c.Back;
  }
}

}  // namespace
