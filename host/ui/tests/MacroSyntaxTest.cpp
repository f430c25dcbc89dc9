/*
 * Checks the macro text scanner and the two features built on it, the outline and the HTML export.
 * One keyword set is passed to all of them, so what counts as a keyword is the same in each.
 */
#include "host/ui/MacroSyntax.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using K = TMacroTokenKind;

// Gives the tokens as text and kind so a case can be written as a literal. Default tokens, such as
// blanks, are left out. Start and Length are byte offsets into line.
std::vector<std::pair<std::string, K>> Tokens(std::string_view line) {
  static const TMacroKeywordSet keywords;
  std::vector<TMacroToken> tokens;
  TokenizeMacroLine(line, keywords, tokens);
  std::vector<std::pair<std::string, K>> out;
  for (const TMacroToken& t : tokens)
    if (t.Kind != K::Default) out.emplace_back(std::string(line.substr(t.Start, t.Length)), t.Kind);
  return out;
}

TEST(MacroSyntax, KeywordListAsShippedGapsIncluded) {
  auto words = MacroKeywords();
  EXPECT_EQ(words.size(), 327u);
  EXPECT_EQ(words.front(), ":=");
  EXPECT_EQ(words.back(), "ZIPFILEARY");
  // The list has words the language lacks (SNOW) and lacks some it has (ENDFUNC is no word).
  EXPECT_NE(std::find(words.begin(), words.end(), "SNOW"), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), "HGKDSK"), words.end());
  TMacroKeywordSet set;
  // Equal to the length of the list, so no word is lost when the set is built.
  EXPECT_EQ(set.Count(), 327u);
  EXPECT_TRUE(set.Contains("procedure"));
  EXPECT_FALSE(set.Contains("MYVAR"));
  set.Append("myFunc");
  EXPECT_TRUE(set.Contains("MYFUNC"));
}

TEST(MacroSyntax, TokensOfALine) {
  // The cases fix where a token ends. A semicolon inside quotes starts no comment, an open string
  // runs to the end of the line, and 名 is a Default token, so it is missing from the expected
  // list.
  struct Case {
    std::string line;
    std::vector<std::pair<std::string, K>> want;
  } cases[] = {
      {"X := 1 ; note \"q\"", {{"X", K::Identifier}, {":=", K::Keyword}, {"1", K::Number}, {"; note \"q\"", K::Comment}}},
      {"IF a$b THEN", {{"IF", K::Keyword}, {"a$b", K::Identifier}, {"THEN", K::Keyword}}},
      {"print \"a;b\"+C_1", {{"print", K::Keyword}, {"\"a;b\"", K::String}, {"+", K::Symbol}, {"C_1", K::Identifier}}},
      {"S := \"open", {{"S", K::Identifier}, {":=", K::Keyword}, {"\"open", K::String}}},
      {"名 := 1", {{":=", K::Keyword}, {"1", K::Number}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.want) << c.line;
}

TEST(MacroSyntax, TokensCoverTheWholeLine) {
  TMacroKeywordSet keywords;
  std::vector<TMacroToken> tokens;
  const std::string line = "  A := COPY(\"x\", 1) ; c";
  TokenizeMacroLine(line, keywords, tokens);
  int32_t at = 0;
  // Each token must start where the one before ended, blanks included. A gap would leave text
  // without a style and an overlap would style it twice. The Tokens helper can't be used, as it
  // drops the blanks.
  for (const TMacroToken& t : tokens) {
    EXPECT_EQ(t.Start, at);
    at += t.Length;
  }
  EXPECT_EQ(at, static_cast<int32_t>(line.size()));
}

TEST(MacroSyntax, OutlineListsFunctionsAndProceduresSortedIgnoringCase) {
  TMacroKeywordSet keywords;
  std::vector<std::string> lines = {"X := 1",         "procedure zeta()", "RETURN", "FUNCTION Alpha(A)",
                                    "RETURN A",       "; FUNCTION Hidden", "Function beta", "RETURN 2",
                                    "PROCEDURE zeta", "RETURN"};
  auto outline = ScanOutline(lines, keywords);
  // Four declarations give three entries, since zeta appears twice. The commented-out Hidden isn't
  // listed.
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[0].Name, "Alpha");
  EXPECT_EQ(outline[0].Line, 4);
  EXPECT_EQ(outline[1].Name, "beta");
  EXPECT_EQ(outline[2].Name, "zeta");
  EXPECT_EQ(outline[2].Line, 9);  // declared again: the later line
}

TEST(MacroSyntax, HtmlShowsKeywordsStringsAndCommentsInTheirColours) {
  TMacroKeywordSet keywords;
  std::string html = MacroSourceToHtml({"IF A<B THEN ; c & d", "  S := \"x\""}, keywords);
  EXPECT_NE(html.find("<title>Untitled</title>"), std::string::npos);
  EXPECT_NE(html.find("Courier New"), std::string::npos);
  EXPECT_NE(html.find("<span style=\"color: #000080; font-weight: bold\">IF</span>"), std::string::npos);
  // Characters with a meaning in HTML must be escaped, or A<B would open a tag.
  EXPECT_NE(html.find("A&lt;B"), std::string::npos);
  EXPECT_NE(html.find("<span style=\"color: #B9D1EA\">; c &amp; d</span>"), std::string::npos);
  EXPECT_NE(html.find("<span style=\"color: #008000\">&quot;x&quot;</span>"), std::string::npos);
  EXPECT_EQ(html.find("background"), std::string::npos);
}

}  // namespace
