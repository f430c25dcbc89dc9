#include "base/core/text/PyCode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Encodes one code point as UTF-8.
std::string Utf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

}  // namespace

TEST(PyCode, InitialsOfCommonCharacters) {
  struct Case {
    const char* text;
    const char* initials;
  } cases[] = {
      {"一丁七万三上下中人", "ydqwssxzr"},
      {"工程造价", "gczj"},
      {"行长重朝还", "xzzch"},
  };
  for (const Case& c : cases) EXPECT_EQ(TPyCode::GetPyStart(c.text, true), c.initials) << c.text;
}

TEST(PyCode, TableCoversTheWholeRangeWithInitialLetters) {
  int withoutInitial = 0;
  for (char32_t ch = 0x4E00; ch <= 0x9FA5; ++ch) {
    char letter = TPyCode::Initial(ch);
    if (letter == 0) {
      ++withoutInitial;
      continue;
    }
    ASSERT_TRUE(letter >= 'a' && letter <= 'z') << std::hex << uint32_t(ch);
    ASSERT_TRUE(letter != 'i' && letter != 'u' && letter != 'v') << std::hex << uint32_t(ch);
  }
  EXPECT_EQ(withoutInitial, 3);  // 桛, 烪 and 瓼 have no Mandarin reading
  EXPECT_EQ(TPyCode::Initial(0x4DFF), 0);
  EXPECT_EQ(TPyCode::Initial(0x9FA6), 0);
  EXPECT_EQ(TPyCode::Initial(0x5159), 's');  // 兙 shíkè
}

TEST(PyCode, GetPyStartKeepsOrDropsOtherCharacters) {
  EXPECT_EQ(TPyCode::GetPyStart("A1造价-x", true), "A1zj-x");
  EXPECT_EQ(TPyCode::GetPyStart("A1造价-x", false), "zj");
  EXPECT_EQ(TPyCode::GetPyStart("，造。" + Utf8(0x685B), true), "，z。" + Utf8(0x685B));
  EXPECT_EQ(TPyCode::GetPyStart("，造。", false), "z");
  EXPECT_EQ(TPyCode::GetPyStart("", true), "");
  // Broken UTF-8 passes byte by byte and never reads past the end.
  EXPECT_EQ(TPyCode::GetPyStart("\xE9\xBE", true), "\xE9\xBE");
  EXPECT_EQ(TPyCode::GetPyStart("a\xE4\x41\x42", true), "a\xE4\x41\x42");
  EXPECT_EQ(TPyCode::GetPyStart("\xE4\xB8\x80\xFF", false), "y");
}

TEST(PyCode, MatchTextPartsInOrder) {
  struct Case {
    const char* pattern;
    const char* text;
    bool anywhere;
    int position;
  } cases[] = {
      {"a b", "xaxb", true, 2},
      {"b a", "ab", true, 0},
      {"ab", "AB", true, 0},  // letter case significant
      {"a  b", "ab", true, 1},  // empty parts skipped
      {"b b", "ab", true, 0},   // each part after the previous one
      {"b b", "abb", true, 2},
      {"", "abc", true, 0},
      {"a", "", true, 0},
      {"   ", "abc", true, 0},
      {"程 单", "工程量清单", true, 2},  // positions count characters
      {"a c", "abc", false, 1},
      {"b c", "abc", false, 0},  // must start the text
      {" b c", "abc", false, 2}, // unless the pattern begins with the separator
      {"a b", "abc", false, 0},  // must end the text
      {"a b ", "abc", false, 1},
      {"abc", "abc", false, 1},
      {"bc", "bcbc", false, 0},  // starts and ends the text: the whole text
      {"b", "b", false, 1},
      {"a a", "a", false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchTextParts(c.pattern, c.text, ' ', c.anywhere), c.position)
        << '"' << c.pattern << "\" in \"" << c.text << "\" anywhere " << c.anywhere;
}

TEST(PyCode, MatchTextOrPinyin) {
  struct Case {
    const char* pattern;
    const char* text;
    int position;
  } cases[] = {
      {"zj", "造价", 1},
      {"ZJ", "工程造价", 3},
      {"zj", "xZJy", 2},        // the text itself, case ignored
      {"Zj", "某地区zj标准", 4},
      {"gc zj", "工程量清单造价", 1},
      {"zj gc", "工程造价", 0},  // parts keep their order
      {"造价 标准", "2024年造价信息标准", 6},
      {"x", "造价", 0},
      {"", "造价", 0},
      {"zj", "", 0},
      {"ZJ", "ZJ", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchTextOrPinyin(c.pattern, c.text, ' '), c.position)
        << '"' << c.pattern << "\" in \"" << c.text << '"';
}
