#include "platform/NumberText.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

#include "testsupport/CommaLocale.h"
#include "platform/Exception.h"

using namespace platform;

TEST(NumberText, GeneralFormWith15Digits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1 + 0.2, "0.3"},     {0, "0"},           {-0.0, "0"},
      {100, "100"},           {-3.1, "-3.1"},     {1.0 / 3, "0.333333333333333"},
      {0.0001, "0.0001"},     {0.00001, "1E-5"},  {1.5e-7, "1.5E-7"},
      {123456789012345.0, "123456789012345"},     {1e15, "1E15"},
      {1.25e20, "1.25E20"},   {2.5, "2.5"},       {123.456, "123.456"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

TEST(NumberText, IgnoresTheProcessLocale) {
  TCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made";
  EXPECT_EQ(FloatToStr(2.5), "2.5");
  EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
  EXPECT_EQ(FloatToStrFixed(2.5, 2), "2.50");
  EXPECT_EQ(FloatToStrFixed(0.125, 2), "0.13");
  EXPECT_EQ(TryStrToFloat("2.5").value_or(0), 2.5);
  EXPECT_EQ(TryStrToFloat("1.5e999").value_or(0), HUGE_VAL);
  EXPECT_EQ(TryStrToFloat("-1.5e999").value_or(0), -HUGE_VAL);
  EXPECT_EQ(TryStrToFloat("1.5e-999").value_or(1), 0.0);
}

TEST(NumberText, FixedRoundsHalfAwayFromZeroOnTheStoredValue) {
  EXPECT_EQ(FloatToStrFixed(0.125, 2), "0.13");
  EXPECT_EQ(FloatToStrFixed(-0.125, 2), "-0.13");
  EXPECT_EQ(FloatToStrFixed(2.675, 2), "2.67");  // stored just below 2.675
  EXPECT_EQ(FloatToStrFixed(9.995, 2), "9.99");
  EXPECT_EQ(FloatToStrFixed(99.5, 0), "100");
  EXPECT_EQ(FloatToStrFixed(-0.001, 2), "0.00");
  EXPECT_EQ(FloatToStrFixed(1234.5, 3), "1234.500");
}

TEST(NumberText, ReadsRealsStrictly) {
  EXPECT_EQ(TryStrToFloat(" 12.5 "), 12.5);
  EXPECT_EQ(TryStrToFloat("-.5"), -0.5);
  EXPECT_EQ(TryStrToFloat("1e3"), 1000);
  EXPECT_EQ(TryStrToFloat("+7."), 7);
  for (const char* bad : {"", " ", "abc", "1,5", "1e", "--1", "0x10", "inf", "nan", "12abc", "."})
    EXPECT_FALSE(TryStrToFloat(bad).has_value()) << bad;
}

TEST(NumberText, ReadsIntegers) {
  EXPECT_EQ(TryStrToInt("0x1F"), 31);
  EXPECT_EQ(TryStrToInt("$FF"), 255);
  EXPECT_EQ(TryStrToInt(" -42 "), -42);
  EXPECT_EQ(TryStrToInt("$FFFFFFFF"), -1);
  EXPECT_FALSE(TryStrToInt("12abc").has_value());
  EXPECT_EQ(StrToInt(" 5 "), 5);
  try {
    StrToInt("5 min");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'5 min' is not a valid integer value");
  }
  EXPECT_FALSE(TryStrToInt("2147483648").has_value());
  EXPECT_EQ(TryStrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808").has_value());
}
