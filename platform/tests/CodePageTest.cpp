#include "CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, Cp936RoundTripsChineseAndAscii) {
  const std::string text = "工程造价 ABC 123";
  std::string gbk = Utf8ToCp936(text);
  EXPECT_EQ(gbk.size(), 4 * 2 + 8u);
  EXPECT_EQ(static_cast<unsigned char>(gbk[0]), 0xB9);  // 工 = B9 A4
  EXPECT_EQ(static_cast<unsigned char>(gbk[1]), 0xA4);
  EXPECT_EQ(Cp936ToUtf8(gbk), text);
}

TEST(CodePage, UnmappableAndInvalidBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp936("a\xF0\x9F\x98\x80" "b"), "a?b");    // emoji has no GBK code
  EXPECT_EQ(Utf8ToCp936("a\xC3\x28" "b"), "a?(b");            // broken UTF-8
  EXPECT_EQ(Cp936ToUtf8("a\xB9"), "a?");                      // half a character at the end
  EXPECT_EQ(Cp936ToUtf8("\x80"), "\xE2\x82\xAC");             // the euro sign of code page 936
}

TEST(CodePage, Utf16RoundTripsSurrogatesAndRefusesLoneOnes) {
  const std::string text = "价\xF0\x9F\x98\x80x";
  std::u16string wide = Utf8ToUtf16(text);
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[0], u'价');
  EXPECT_EQ(wide[1], 0xD83D);
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "?");
}

TEST(CodePage, LengthsAndValidity) {
  EXPECT_EQ(Utf8Length("造价ab"), 4u);
  EXPECT_TRUE(IsValidUtf8("造价"));
  EXPECT_FALSE(IsValidUtf8("\xE9\x80"));
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // encoded surrogate
}

TEST(CodePage, ConversionsIntoABufferReuseIt) {
  std::string out = "old contents that are longer than the result";
  Utf8ToCp936("工程", out);
  EXPECT_EQ(out, "\xB9\xA4\xB3\xCC");
  std::string back = "x";
  Cp936ToUtf8(out, back);
  EXPECT_EQ(back, "工程");
  Cp936ToUtf8("abc", out);
  EXPECT_EQ(out, "abc");
}
