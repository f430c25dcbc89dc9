#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, Cp936RoundTripsChineseAndAscii) {
  const std::string text = "工程造价 ABC 123";
  std::string gbk = Utf8ToCp936(text);
  EXPECT_EQ(gbk.size(), 4 * 2 + 8u);
  EXPECT_EQ(static_cast<unsigned char>(gbk[0]), 0xB9);  // 工 = B9 A4
  EXPECT_EQ(static_cast<unsigned char>(gbk[1]), 0xA4);
  EXPECT_EQ(Cp936ToUtf8(gbk), text);
  // Into a string that holds a text already: the whole text is replaced, by nothing too.
  for (const std::string& utf8 : {std::string(), std::string("ABC"), text}) {
    std::string out = "前一个很长的文本, longer than the short buffer";
    Cp936ToUtf8(Utf8ToCp936(utf8), out);
    EXPECT_EQ(out, utf8);
  }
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

// Bad bytes each become one "?"; the longest outputs per input unit (three bytes per unit,
// two units for a four-byte sequence) fill the whole room the conversions reserve.
TEST(CodePage, Utf16ConversionsAtTheirBounds) {
  struct TCase {
    std::string Utf8;
    std::u16string Wide;
  };
  const TCase cases[] = {
      {"", u""},
      {"a\xC3\x28" "b", u"a?(b"},
      {"\xE4\xBB", u"??"},
      {"\xFF\xFE", u"??"},
      {"\xED\xA0\x80", u"???"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"价格", u"价格"},
      {"x\xF0\x9F\x98", u"x???"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Utf8ToUtf16(c.Utf8), c.Wide) << c.Utf8;
  EXPECT_EQ(Utf16ToUtf8(u"价格工程"), "价格工程");
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xDE00\xD83D"), "\xF0\x9F\x98\x80?");
  EXPECT_EQ(Utf16ToUtf8(u"\xDE00" u"a\x7F\x80"), "?a\x7F\xC2\x80");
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

TEST(TextEncoding, NamesSelectTheEncodingIgnoringCaseBlanksAndQuotes) {
  const struct {
    const char* Name;
    const char* Utf8;
    std::string Bytes;
  } cases[] = {
      {"utf-8", "张", "\xE5\xBC\xA0"},
      {" UTF8 ", "张", "\xE5\xBC\xA0"},
      {"gb2312", "张", "\xD5\xC5"},
      {"GBK", "张", "\xD5\xC5"},
      {"\"cp936\"", "张", "\xD5\xC5"},
      {"unicode", "张a", std::string("\x20\x5F\x61\x00", 4)},
      {"UTF-16BE", "张a", std::string("\x5F\x20\x00\x61", 4)},
      {"ISO-8859-1", "é", "\xE9"},
      {"gb18030", "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},  // beyond code page 936
      {"big5", "中", "\xA4\xA4"},
  };
  for (const auto& c : cases) {
    TextEncoding e = TextEncoding::FromName(c.Name);
    EXPECT_EQ(e.GetBytes(c.Utf8), c.Bytes) << c.Name;
    EXPECT_EQ(e.GetString(c.Bytes), c.Utf8) << c.Name;
  }
  EXPECT_EQ(TextEncoding::FromName("GBK").Name(), "gbk");
  EXPECT_TRUE(TextEncoding().IsUtf8());
  EXPECT_EQ(TextEncoding().Name(), "utf-8");
}

TEST(TextEncoding, UnknownNamesRaise) {
  for (const char* name : {"", "no-such-charset", "utf-8//TRANSLIT", "../x", "gbk;x"}) {
    try {
      TextEncoding::FromName(name);
      ADD_FAILURE() << name;
    } catch (const EEncodingError& e) {
      EXPECT_EQ(e.Message(), std::string("Unknown encoding: ") + name);
    }
  }
}

TEST(TextEncoding, BadBytesAndUnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(TextEncoding::Utf8().GetString("a\xC3(b\xF0"), "a?(b?");
  EXPECT_EQ(TextEncoding::Cp936().GetBytes("a\xF0\x9F\x98\x80"), "a?");
  EXPECT_EQ(TextEncoding::FromName("iso-8859-1").GetBytes("a张b"), "a?b");
  EXPECT_EQ(TextEncoding::FromName("ascii").GetString("a\xFF" "b"), "a?b");
}

// Pieces split anywhere, a character's two bytes too, convert as the whole text does; a lead
// byte left without its trail byte at the very end is one "?".
TEST(CodePage, PiecesConvertAsTheWholeText) {
  const std::string texts[] = {
      Utf8ToCp936("工程造价 ABC 123，综合单价") + "\x80",
      "a\xB9" "b\xB9",                 // lead bytes before bytes that make no pair, and at the end
      "\xB9\xA4\xB9",                  // a character, then half of one
      Utf8ToCp936(std::string(20, 'x') + "价") + std::string(30, 'y'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string whole = Cp936ToUtf8(text);
    for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, text.size()}) {
      Cp936PieceConverter converter;
      std::string out(Cp936Utf8Bound(text.size() + 1) + 3 * text.size(), '\0');
      char* at = out.data();
      for (size_t i = 0; i < text.size(); i += step)
        at = converter.Convert(std::string_view(text).substr(i, step), at, false);
      at = converter.Convert({}, at, true);
      EXPECT_EQ(std::string(out.data(), at), whole) << "pieces of " << step;
    }
  }
}
