#include "macro/lang/Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Token {
  TWordType type;
  std::string text;
  uint16_t code = 0;
  bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << "{" << int(t.type) << ", \"" << t.text << "\", " << t.code << "}";
}

std::vector<Token> Tokens(std::string_view text) {
  TParser p;
  p.SetBuf(text);
  std::vector<Token> out;
  while (p.GetWord() != wtNone) out.push_back({p.WordType(), p.AsString(), p.AsWord()});
  return out;
}

TEST(Parser, KeywordTableOrder) {
  EXPECT_EQ(MacroKeyWords[kwAssign - 1], ":=");
  EXPECT_EQ(MacroKeyWords[kwElseIf - 1], "ELSEIF");
  EXPECT_EQ(MacroKeyWords[kwDownTo - 1], "DOWNTO");
  EXPECT_EQ(MacroKeyWords[kMacroKeyWordCount + opPower - 1], "^");
  EXPECT_EQ(MacroKeyWords[kMacroKeyWordCount + opAnd - 1], " AND ");
  EXPECT_EQ(MacroKeyWords[kMacroKeyWordCount + opColon - 1], ":");
}

TEST(Parser, TokenTable) {
  struct Case {
    const char* source;
    std::vector<Token> tokens;
  } cases[] = {
      {"a <  = b", {{wtVarName, "A"}, {wtOption, "<=", opLe}, {wtVarName, "B"}}},
      {"x : = 1", {{wtVarName, "X"}, {wtKeyWord, "", kwAssign}, {wtFloat, "1"}}},
      {"a<>b", {{wtVarName, "A"}, {wtOption, "<>", opNe}, {wtVarName, "B"}}},
      {"a < b", {{wtVarName, "A"}, {wtOption, "<", opLt}, {wtVarName, "B"}}},
      {"a >= b > c", {{wtVarName, "A"}, {wtOption, ">=", opGe}, {wtVarName, "B"},
                      {wtOption, ">", opGt}, {wtVarName, "C"}}},
      {"1E-5", {{wtFloat, "1E-5"}}},
      {"1E+5", {{wtFloat, "1E"}, {wtOption, "+", opAdd}, {wtFloat, "5"}}},
      {"1.2.3", {{wtFloat, "1.2"}, {wtFloat, ".3"}}},
      {"a:b", {{wtVarName, "A:B"}}},
      {"a : b", {{wtVarName, "A"}, {wtOption, ":", opColon}, {wtVarName, "B"}}},
      {"x|y~z", {{wtVarName, "X|Y~Z"}}},
      {"|", {{wtUnKnown, ""}}},
      {"Sum (x)", {{wtFunName, "SUM"}, {wtOption, "(", opOpen}, {wtVarName, "X"},
                   {wtOption, ")", opClose}}},
      {"Tab [1]", {{wtAryName, "TAB"}, {wtOption, "[", opOpenBracket}, {wtFloat, "1"},
                   {wtOption, "]", opCloseBracket}}},
      {"abc", {{wtVarName, "ABC"}}},
      {"金额abc", {{wtVarName, "金额ABC"}}},
      {"é", {{wtVarName, "é"}}},
      {"\"\\'hi\\'\"", {{wtString, "\"hi\""}}},
      {"\"a\\\\b\"", {{wtString, "a\\b"}}},
      {"\"a\\b\"", {{wtString, "a\\b"}}},
      {"\"a\\\"", {{wtString, "a\\"}}},
      {"\"abc", {{wtUnKnown, "abc"}}},
      {"x ; note", {{wtVarName, "X"}, {wtRem, ""}}},
      {"if Then ELSEIF downto", {{wtKeyWord, "IF", kwIf}, {wtKeyWord, "THEN", kwThen},
                                 {wtKeyWord, "ELSEIF", kwElseIf}, {wtKeyWord, "DOWNTO", kwDownTo}}},
      {"a and b Or c xor not d mod e",
       {{wtVarName, "A"}, {wtOption, " AND ", opAnd}, {wtVarName, "B"}, {wtOption, " OR ", opOr},
        {wtVarName, "C"}, {wtOption, " XOR ", opXor}, {wtOption, " NOT ", opNot},
        {wtVarName, "D"}, {wtOption, " MOD ", opMod}, {wtVarName, "E"}}},
      {"&(),-*/=^+[]", {{wtOption, "&", opInsert}, {wtOption, "(", opOpen}, {wtOption, ")", opClose},
                        {wtOption, ",", opComma}, {wtOption, "-", opSub}, {wtOption, "*", opMul},
                        {wtOption, "/", opDiv}, {wtOption, "=", opEq}, {wtOption, "^", opPower},
                        {wtOption, "+", opAdd}, {wtOption, "[", opOpenBracket},
                        {wtOption, "]", opCloseBracket}}},
      {"#a @b _c {d} e$1", {{wtVarName, "#A"}, {wtVarName, "@B"}, {wtVarName, "_C"},
                            {wtVarName, "{D}"}, {wtVarName, "E$1"}}},
      {"$a", {{wtUnKnown, ""}, {wtVarName, "A"}}},
      {"\xC2\x80", {{wtUnKnown, ""}}},
      {"a\xC2\x80" "b", {{wtVarName, "A"}, {wtUnKnown, ""}, {wtVarName, "B"}}},
      {"1e5x", {{wtFloat, "1e5"}, {wtVarName, "X"}}},
      {"", {}},
      {" \t ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
}

TEST(Parser, ZeroCharacterEndsTheText) {
  EXPECT_EQ(Tokens(std::string_view("a\0b", 3)), (std::vector<Token>{{wtVarName, "A"}}));
  EXPECT_EQ(Tokens(std::string_view("\"ab\0cd\"", 7)), (std::vector<Token>{{wtUnKnown, "ab"}}));
}

TEST(Parser, AsStringExWritesLiteralsBack) {
  TParser p;
  p.SetBuf("\"\\'hi\\' a\\\\b\"");
  ASSERT_EQ(p.GetWord(), wtString);
  EXPECT_EQ(p.AsString(), "\"hi\" a\\b");
  EXPECT_EQ(p.AsStringEx(), "\"\\'hi\\' a\\b\"");
  p.SetBuf("name");
  p.GetWord();
  EXPECT_EQ(p.AsStringEx(), "NAME");
}

TEST(Parser, NumberConversions) {
  TParser p;
  struct Case {
    const char* text;
    double asFloat;
    int32_t asInteger;
  } cases[] = {{"2.5", 2.5, 0}, {"42", 42, 42}, {"1E", 0, 0}, {"2EE", 0, 0},
               {".5", 0.5, 0},  {"1E-5", 1e-5, 0}, {"1.", 1, 0}};
  for (const auto& c : cases) {
    p.SetBuf(c.text);
    ASSERT_EQ(p.GetWord(), wtFloat) << c.text;
    EXPECT_DOUBLE_EQ(p.AsFloat(), c.asFloat) << c.text;
    EXPECT_EQ(p.AsInteger(), c.asInteger) << c.text;
  }
  p.SetBuf("true");
  p.GetWord();
  EXPECT_TRUE(p.AsBoolean());
  p.SetBuf("\"True\"");
  p.GetWord();
  EXPECT_TRUE(p.AsBoolean());
  p.SetBuf("yes");
  p.GetWord();
  EXPECT_FALSE(p.AsBoolean());
}

TEST(Parser, ReWordReadsTheSameTokenAgain) {
  TParser p;
  p.SetBuf("IF x THEN");
  ASSERT_EQ(p.GetWord(), wtKeyWord);
  p.ReWord();
  ASSERT_EQ(p.GetWord(), wtKeyWord);
  EXPECT_EQ(p.AsWord(), kwIf);
  EXPECT_EQ(p.GetWord(), wtVarName);
}

TEST(Parser, InsertMacroPutsTextBeforeTheRest) {
  TParser p;
  p.SetBuf("X 2");
  p.GetWord();  // X; the blanks after it are read while looking for "(" or "["
  p.InsertMacro("1+");
  std::vector<std::string> texts;
  while (p.GetWord() != wtNone) texts.push_back(p.AsString());
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "+", "2"}));
}

TEST(Parser, PositionAndFirstChar) {
  TParser p;
  EXPECT_EQ(p.GetWord(), wtNone);  // a new tokenizer has no text
  p.SetBuf("ab 中");
  p.GetWord();
  EXPECT_EQ(p.FirstChar(), U'a');
  size_t after = p.Position();
  p.GetWord();
  EXPECT_EQ(p.FirstChar(), U'中');
  p.SetPosition(after);
  EXPECT_EQ(p.GetWord(), wtVarName);
  EXPECT_EQ(p.AsString(), "中");
}

}  // namespace
