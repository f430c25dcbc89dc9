#include "base/core/text/ChsNumerals.h"

#include <gtest/gtest.h>

TEST(ChsNumerals, LowerCaseWords) {
  const std::pair<int, const char*> cases[] = {
      {7, "七"},       {10, "十"},         {12, "十二"},         {20, "二十"},
      {100, "一百"},   {101, "一百零一"},   {110, "一百一十"},     {1001, "一千零一"},
      {1010, "一千零一十"}, {23456, "二万三千四百五十六"}, {0, ""}, {100000, "一"},
  };
  for (auto [n, text] : cases) EXPECT_EQ(IntToChsNum(n, 1), text) << n;
}

TEST(ChsNumerals, UpperCaseWords) {
  EXPECT_EQ(IntToChsNumUpper(12, 1), "拾贰");
  EXPECT_EQ(IntToChsNumUpper(105, 1), "壹佰零伍");
  EXPECT_EQ(IntToChsNumUpper(6, 1), "陸");
  EXPECT_EQ(IntToChsNumUpper(12, 2), "(拾贰)");
  EXPECT_EQ(IntToChsNumUpper(100000, 1), "壹亿");  // the sixth place word
}

TEST(ChsNumerals, OtherStyles) {
  EXPECT_EQ(IntToChsNum(42, 3), "42");
  EXPECT_EQ(IntToChsNum(42, 4), "(42)");
  EXPECT_EQ(IntToChsNum(0, 2), "()");
  EXPECT_EQ(IntToChsNum(12, 2), "(十二)");
  EXPECT_EQ(IntToChsNum(12, 5), "(十二)");
  EXPECT_EQ(IntToChsNum(20, 5), "(二十)");
  EXPECT_EQ(IntToChsNum(7, 5), "(七)");
  EXPECT_EQ(IntToChsNum(123, 5), "(一十二百三)");
  EXPECT_EQ(IntToChsNumUpper(20, 5), "(贰拾零)");
  EXPECT_EQ(IntToChsNumUpper(1002, 5), "(壹拾零佰零仟贰)");  // place words by position from the left
  EXPECT_EQ(IntToChsNum(5, 9), "");
  EXPECT_EQ(IntToChsNum(-12, 1), "十二");
}

TEST(ChsNumerals, DurationTexts) {
  EXPECT_EQ(MSecToDurationText(3723004, 4), "1小时2分3秒4毫秒");
  EXPECT_EQ(MSecToDurationText(3723004, 1), "1小时");
  EXPECT_EQ(MSecToDurationText(90000000, 1), "1天1小时");
  EXPECT_EQ(MSecToDurationText(500, 3), "");
  EXPECT_EQ(MSecToDurationText(500, 4), "500毫秒");
  EXPECT_EQ(MSecToDurationText(86400000, 0), "1天");
  EXPECT_EQ(MSecToDurationText(61000, 3), "1分1秒");
}
