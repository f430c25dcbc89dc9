#include "base/core/services/UiServices.h"
#include "base/core/text/TextHelpers.h"

#include <gtest/gtest.h>

#include "platform/objects/Guid.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

TEST(TextHelpers, TrimmingAndBlanks) {
  EXPECT_EQ(TrimLeftStr(" \t\x01" "a b \n"), "a b \n");
  EXPECT_EQ(TrimStr(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimStr("   "), "");
  EXPECT_EQ(RemoveBlanks(" a b\tc\n工 程"), "abc工程");
  EXPECT_EQ(RemoveCtrlChars("a\x01\tb\x1F\nc\r"), "a\tb\nc\r");
  EXPECT_EQ(RemoveCtrlChars("plain"), "plain");
}

TEST(TextHelpers, LeftAndRightCountCharacters) {
  EXPECT_EQ(LeftStrEx("工程量清单", 2), "工程");
  EXPECT_EQ(RightStrEx("工程量清单", 2), "清单");
  EXPECT_EQ(LeftStrEx("ab", 5), "ab");
  EXPECT_EQ(RightStrEx("ab", 5), "ab");
  EXPECT_EQ(LeftStrEx("ab", 0), "");
  EXPECT_EQ(RightStrEx("a工b", -1), "");
  EXPECT_EQ(RightStrEx("a工b", 2), "工b");
}

TEST(TextHelpers, StartsTextIgnoresCase) {
  EXPECT_TRUE(StartsTextEx("ab", "ABC"));
  EXPECT_TRUE(StartsTextEx("", "x"));
  EXPECT_FALSE(StartsTextEx("abcd", "abc"));
  EXPECT_TRUE(StartsTextEx("工", "工程"));
}

TEST(TextHelpers, FetchTokenAndSplit) {
  std::string text = "a,b";
  EXPECT_EQ(FetchToken(text, ','), "a");
  EXPECT_EQ(text, "b");
  text = "ab";
  EXPECT_EQ(FetchToken(text, ','), "ab");
  EXPECT_EQ(text, "");

  std::vector<std::string> list{"old"};
  SplitStrToList(list, "a,,b", ',');
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b"}));
  SplitStrToList(list, "a,", ',');
  EXPECT_EQ(list, std::vector<std::string>{"a"});
  SplitStrToList(list, "", ',');
  EXPECT_TRUE(list.empty());
  SplitStrToList(list, ",x", ',');
  EXPECT_EQ(list, (std::vector<std::string>{"", "x"}));
}

TEST(TextHelpers, ReplaceAll) {
  EXPECT_EQ(ReplaceAllStr("aXbXc", "X", "--"), "a--b--c");
  EXPECT_EQ(ReplaceAllStr("aXbx", "x", "y"), "aXby");
  EXPECT_EQ(ReplaceAllStr("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAllStr("abc", "", "z"), "abc");
}

TEST(TextHelpers, ReplaceWordsByList) {
  std::vector<std::string> words{"ab", "a", "工程"};
  std::vector<std::string> with{"1", "2", "3"};
  EXPECT_EQ(ReplaceWordsByList("xyz", words, with), "xyz");
  EXPECT_EQ(ReplaceWordsByList("AB a b", words, with), "1 2 b");
  EXPECT_EQ(ReplaceWordsByList("工程量", words, with), "3量");
  // Missing replacements delete the word.
  EXPECT_EQ(ReplaceWordsByList("zaz", {"a"}, {}), "zz");
  // A word is never tried inside a character: the second half of 价 (E4 BB B7) and the first
  // of another character do not make a match across characters.
  EXPECT_EQ(ReplaceWordsByList("价", {"\xBB\xB7"}, {"x"}), "价");
}

TEST(TextHelpers, JoinLinesStripBrackets) {
  EXPECT_EQ(JoinLinesStripBrackets("A[x]\nB\n\nC\n"), "A+B+C");
  EXPECT_EQ(JoinLinesStripBrackets("\nA \t B[c\nd]\n"), "+AB");
  EXPECT_EQ(JoinLinesStripBrackets("A[open"), "A");
  // A "+" written at the end is the formula's own and stays.
  EXPECT_EQ(JoinLinesStripBrackets("1+"), "1+");
  EXPECT_EQ(JoinLinesStripBrackets("1+\r\n"), "1+");
  EXPECT_EQ(JoinLinesStripBrackets("\n"), "");
}

TEST(TextHelpers, EscapeQuotesRoundTrips) {
  EXPECT_EQ(EscapeQuotes("say \"hi\" \\ ok"), "say \\'hi\\' \\\\ ok");
  EXPECT_EQ(UnescapeQuotes("a\\'b\\\\c\\nd\\"), "a\"b\\c\\nd\\");
  for (std::string text : {"\"\"", "\\\"\\", "a\\'b", "\\\\\\", "plain"})
    EXPECT_EQ(UnescapeQuotes(EscapeQuotes(text)), text) << text;
}

TEST(TextHelpers, HexAndGuidAndBooleans) {
  EXPECT_EQ(HexToIntStr("1aF"), 0x1AF);
  EXPECT_EQ(HexToIntStr("ffG12"), 0xFF);
  EXPECT_EQ(HexToIntStr(""), 0);
  EXPECT_EQ(HexToIntStr("1FFFFFFFF"), -1);  // the low 32 bits
  EXPECT_EQ(HexToIntStr("0x10"), 0);

  std::string braced = NewGuidStr();
  EXPECT_EQ(braced.size(), 38u);
  EXPECT_TRUE(platform::StringToGuid(braced).has_value());
  EXPECT_EQ(NewGuidStr(false).size(), 36u);
  EXPECT_NE(NewGuidStr(), NewGuidStr());

  EXPECT_EQ(BoolToStrEx(true), "TRUE");
  EXPECT_EQ(BoolToStrEx(false), "FALSE");
  EXPECT_EQ(BoolToChsStr(true), "是");
  EXPECT_EQ(BoolToChsStr(false), "否");
  for (const char* yes : {"TRUE", "true", "t", "T", "是"}) EXPECT_TRUE(StrToBoolEx(yes)) << yes;
  for (const char* no : {"", "yes", "1", " TRUE", "否", "FALSE"}) EXPECT_FALSE(StrToBoolEx(no)) << no;
}

TEST(TextHelpers, MatchWildcard) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"abcdef", "a%d%f", true}, {"abcdef", "b%", false}, {"abc", "abc", true},
      {"abc", "%", true},        {"", "a%", false},       {"", "%", true},
      {"abc", "ABC", false},     {"abc", "", false},      {"", "", true},
      {"abcabc", "%bc", false},  // the last run's first occurrence must end the text
      {"abcabc", "a%c", false},  {"xabc", "%abc", true},  {"abc", "a%%c", true},
      {"工程量清单", "工程%单", true}, {"abc", "abcd%", false}, {"ab", "%abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
  // After a run only the next 500 characters are kept.
  std::string longText = "a" + std::string(600, 'x') + "z";
  EXPECT_FALSE(MatchWildcard(longText, "a%z"));
  EXPECT_TRUE(MatchWildcard(longText, "a%x%"));
  EXPECT_FALSE(MatchWildcard(longText, "a%x"));  // the first "x" does not end the text
  EXPECT_TRUE(MatchWildcard("a" + std::string(499, 'x') + "z", "a%z"));
}

TEST(TextHelpers, MatchCodeList) {
  EXPECT_TRUE(MatchCodeList("01|02~04", "0305"));
  EXPECT_FALSE(MatchCodeList("01|02~04", "05"));
  EXPECT_TRUE(MatchCodeList("01|02~04", "0412"));  // begins with HIGH
  EXPECT_TRUE(MatchCodeList("01|02~04", "01x"));
  EXPECT_FALSE(MatchCodeList("A1", "a1x"));
  EXPECT_TRUE(MatchCodeList("a1", "A1x"));  // the pattern is upper-cased
  EXPECT_TRUE(MatchCodeList("07,09", "09"));
  EXPECT_FALSE(MatchCodeList("07,09|x", "09"));  // "|" wins: one pattern "07,09"
  EXPECT_FALSE(MatchCodeList("", "01"));
  EXPECT_FALSE(MatchCodeList("01", ""));
  // Only the first 501 patterns are tried.
  std::string many;
  for (int i = 0; i < 501; ++i) many += "Z|";
  EXPECT_FALSE(MatchCodeList(many + "01", "01"));
  EXPECT_TRUE(MatchCodeList(many.substr(2) + "01", "01"));
}

TEST(TextHelpers, Md5OfTheCodePage936Bytes) {
  EXPECT_EQ(StrToMD5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(StrToMD5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  // 工 is B9 A4 in code page 936 (digest from Python's hashlib over those two bytes).
  EXPECT_EQ(StrToMD5Hex("工"), "D9774E9A1D4EB34B81A97F7301B23165");
}

TEST(TextHelpers, ShowTipBoxAsksTheMessageBoxService) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  ShowTipBox("完成");
  auto calls = box->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, "完成");
  EXPECT_EQ(calls[0].Caption, "提示");
  EXPECT_EQ(calls[0].Buttons, TMsgDlgButtons::mbOK);
}

TEST(TextHelpers, SplitLinesAtEveryKindOfLineBreak) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\r\n"), (Lines{"a"}));
  EXPECT_EQ(SplitLines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLines("\n"), (Lines{""}));
  EXPECT_EQ(SplitLines(""), Lines{});
  // Joined back with CR LF between the lines, none after the last.
  EXPECT_EQ(JoinLinesCrLf({"a", "", "b"}), "a\r\n\r\nb");
  EXPECT_EQ(JoinLinesCrLf({}), "");
  EXPECT_EQ(SplitLines(JoinLinesCrLf({"a", "", "b"})), (Lines{"a", "", "b"}));
}
