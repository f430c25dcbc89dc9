#include "base/core/text/NumberHelpers.h"

#include <gtest/gtest.h>

#include "testsupport/CommaLocale.h"

TEST(NumberHelpers, ZeroPadInt) {
  EXPECT_EQ(ZeroPadInt(42, 5), "00042");
  EXPECT_EQ(ZeroPadInt(987654, 3), "654");
  EXPECT_EQ(ZeroPadInt(7, 0), "");
  EXPECT_EQ(ZeroPadInt(1, 20), "0000000000000001");  // fifteen zeros and the number at most
}

TEST(NumberHelpers, RoundFloatWithItsBias) {
  struct Case {
    int decimals;
    double x, rounded;
  };
  const Case cases[] = {
      {2, 2.345, 2.35}, {2, -2.345, -2.35}, {0, 2.4999996, 3}, {0, 2.4999, 2},
      {-1, 7.5, 8},     {1, 0.04, 0.0},     {3, 1.0005, 1.001}, {2, 1e10 + 0.125, 1e10 + 0.13},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundFloat(c.decimals, c.x), c.rounded) << c.x;
}

TEST(NumberHelpers, ComparisonsAndSwap) {
  EXPECT_TRUE(FloatEqual(1.0, 1.00009));
  EXPECT_FALSE(FloatEqual(1.0, 1.0002));
  EXPECT_EQ(MaxFloat(1.5, -2), 1.5);
  EXPECT_EQ(MinFloat(1.5, -2), -2);
  EXPECT_EQ(MaxInteger(3, 4), 4);
  EXPECT_EQ(MinInteger(3, 4), 3);
  int a = 1, b = 2;
  SwapInt(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

TEST(NumberHelpers, TextToNumbers) {
  TCommaLocale comma;
  EXPECT_EQ(StrToFloatSafe("  2.5"), 2.5);
  EXPECT_EQ(StrToFloatSafe("2.5 "), 0);
  EXPECT_EQ(StrToFloatSafe("2,5"), 0);
  EXPECT_EQ(StrToFloatSafe("abc"), 0);
  EXPECT_EQ(StrToFloatSafe("-1e3"), -1000);
  EXPECT_EQ(StrToIntRound("2.5"), 2);
  EXPECT_EQ(StrToIntRound("3.5"), 4);
  EXPECT_EQ(StrToIntRound("-2.5"), -2);
  EXPECT_EQ(StrToIntRound("abc"), 0);
  EXPECT_EQ(StrToIntRound("1e30"), 0);
}

TEST(NumberHelpers, FloatToStrDecDropsTrailingZeros) {
  TCommaLocale comma;
  struct Case {
    int decimals;
    double x;
    const char* text;
  };
  const Case cases[] = {
      {4, 2.5, "2.5"},    {4, 100, "100"},      {4, 0, "0"},         {4, -3.10, "-3.1"},
      {2, 0.125, "0.13"}, {2, 2.675, "2.67"},   {0, 2.5, "3"},       {0, -0.4, "0"},
      {4, -0.00001, "0"}, {3, 1e15, "1000000000000000"}, {4, 0.1 + 0.2, "0.3"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStrDec(c.decimals, c.x), c.text) << c.x;
  EXPECT_EQ(FloatToStrDef(3.75), "3.75");
  EXPECT_EQ(FloatToStrTrim(2.0), "2");
  EXPECT_EQ(FloatToStrTrim(1.23456), "1.2346");
}

TEST(NumberHelpers, FormatFloat) {
  TCommaLocale comma;
  EXPECT_EQ(FormatFloatEx(10, 2, 0), "");
  EXPECT_EQ(FormatFloatZero(10, 2, 0), "0.00");
  EXPECT_EQ(FormatFloatEx(10, 2, 2.345), "2.35");
  EXPECT_EQ(FormatFloatEx(10, 2, -2.345), "-2.35");
  EXPECT_EQ(FormatFloatEx(3, 0, 1234.5), "1235");
  EXPECT_EQ(FormatFloatEx(10, 3, 1.5), "1.500");
}

TEST(NumberHelpers, MoneyToChsUpper) {
  struct Case {
    double amount;
    const char* text;
  };
  const Case cases[] = {
      {0, "零圆整"},
      {1, "壹圆整"},
      {10.5, "壹拾圆伍角整"},
      {1001.01, "壹仟零壹圆零壹分"},
      {20000.07, "贰万圆零柒分"},
      {0.05, "伍分"},
      {-12.34, "负壹拾贰圆叁角肆分"},
      {100000000, "壹亿圆整"},
      {0.5, "伍角整"},
      {6, "陆圆整"},
      {105000.3, "壹拾万伍仟圆叁角整"},
      {1000000.02, "壹佰万圆零贰分"},
      {0.004, "零圆整"},
  };
  for (const Case& c : cases) EXPECT_EQ(MoneyToChsUpper(c.amount), c.text) << c.amount;
}
