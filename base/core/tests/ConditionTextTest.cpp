#include "base/core/text/ConditionText.h"

#include <gtest/gtest.h>

TEST(ConditionText, FetchTokenStr) {
  std::string text = "a--b--c";
  EXPECT_EQ(FetchTokenStr(text, "--"), "a");
  EXPECT_EQ(text, "b--c");
  text = "abc";
  EXPECT_EQ(FetchTokenStr(text, "~"), "abc");
  EXPECT_EQ(text, "");
  text = "工程~量";
  EXPECT_EQ(FetchTokenStr(text, "~"), "工程");
  EXPECT_EQ(text, "量");
  text = "a😀b|c";  // outside code page 936: "?" in the token
  EXPECT_EQ(FetchTokenStr(text, "|"), "a?b");
}

TEST(ConditionText, NumericAndRanges) {
  EXPECT_FALSE(IsNumericStr(" 12"));
  EXPECT_TRUE(IsNumericStr("1.2.3"));
  EXPECT_FALSE(IsNumericStr(""));
  EXPECT_FALSE(IsNumericStr("1a"));
  EXPECT_TRUE(IsRangeText("10~20", "~"));
  EXPECT_FALSE(IsRangeText("10", "~"));
  EXPECT_FALSE(IsRangeText("abc~20", "~"));
  EXPECT_EQ(MakeRangeCondition("10~20", "~"), ">=10 and <=20");
  EXPECT_EQ(MakeRangeCondition("abc~20", "~"), "abc~20");
}

TEST(ConditionText, JoinConditionParts) {
  EXPECT_EQ(JoinConditionParts("OR", "color=1"), "(COL) OR (=1)");
  EXPECT_EQ(JoinConditionParts("OR", "a or b OR c"), "(A ) OR ( B ) OR ( C)");
  EXPECT_EQ(JoinConditionParts("AND", "x"), "(X)");
}

TEST(ConditionText, ExpandConditionText) {
  EXPECT_EQ(ExpandConditionText("JE", ">=5 or 3"), "((JE>=5 ) OR ( 3))");
  EXPECT_EQ(ExpandConditionText("JE", "〉1 and 〈=9"), "((JE>1 ) AND ( JE<=9))");
  EXPECT_EQ(ExpandConditionText("F", "=2"), "((F=2))");
}
