#include "macro/lang/SharedEvaluator.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/AllocationProbe.h"

namespace {

TEST(SharedEvaluator, CalFormula) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"2*[length]3.5", 7},
      {"1.5\n2", 3.5},
      {"1.5\r\n\r\n2", 3.5},      // a run of line breaks adds once
      {"1.5\n2\n", 3.5},          // the "+" of a final line break is dropped
      {" 3 * [a] ( 1 + [b]1 )", 6},  // blanks and notes dropped
      {"\"12\"", 12},             // a numeric text reads as a number
      {"TRUE", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(CalFormula(c.text), c.value);
    EXPECT_FALSE(CalHasError());
  }
}

TEST(SharedEvaluator, CalFormulaFailures) {
  EXPECT_EQ(CalFormula("1+"), 0);
  EXPECT_TRUE(CalHasError());
  EXPECT_EQ(CalFormula("[only a note]"), 0);
  EXPECT_TRUE(CalHasError());
  EXPECT_EQ(CalFormula("X*2"), 0);  // the shared evaluator knows no variables
  EXPECT_TRUE(CalHasError());
  // A value that does not read as a number raises to the caller.
  EXPECT_THROW(CalFormula("\"abc\""), EConvertError);
  EXPECT_FALSE(CalHasError());
}

// Values read as "0 on error" never raise: a text value gives 0 and reports the failure; a
// good value afterwards clears the report.
TEST(SharedEvaluator, CalFormulaOrZero) {
  struct Case {
    const char* text;
    double value;
    bool error;
  } cases[] = {
      {"\"abc\"", 0, true}, {"1+", 0, true}, {"2.5", 2.5, false}, {"\"12\"", 12, false}, {"", 0, true},  // an empty formula is an evaluation failure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -1;
    EXPECT_NO_THROW(v = CalFormulaOrZero(c.text));
    EXPECT_DOUBLE_EQ(v, c.value);
    EXPECT_EQ(CalHasError(), c.error);
  }
  CalFormulaOrZero("\"abc\"");
  EXPECT_DOUBLE_EQ(CalFormula("3"), 3);
  EXPECT_FALSE(CalHasError());
}

// Plain number texts skip the tokenizer and read as the evaluator reads them; every other text
// takes the evaluator's way.
TEST(SharedEvaluator, PlainNumbersReadAsTheEvaluatorReadsThem) {
  struct Case {
    const char* text;
    bool plain;
  } cases[] = {{"12.5", true},  {"007", true},   {"-3.25", true}, {".5", true},  {"5.", true},
               {"0", true},     {"-0", false},   {"-", false},    {".", false},  {"1.2.3", false},
               {"1e3", false},  {"+1", false},   {" 1", false},   {"1,5", false}, {"", false},
               {"99999999999999999999", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double plain = -1;
    EXPECT_EQ(TryPlainNumber(c.text, plain), c.plain);
    const std::string bracketed = std::string("(") + c.text + ")";
    const double slow = CalFormulaOrZero(bracketed);
    const bool slowError = CalHasError();
    if (!c.plain) continue;
    EXPECT_EQ(plain, slow);
    EXPECT_EQ(CalFormula(c.text), slow);
    EXPECT_FALSE(slowError);
    EXPECT_FALSE(CalHasError());
  }
  CalFormulaOrZero("1+");
  ASSERT_TRUE(CalHasError());
  CalFormula("4");
  EXPECT_FALSE(CalHasError()) << "a plain number clears the error of an earlier evaluation";
}

TEST(SharedEvaluator, CalExpression) {
  Variant v = CalExpression("SIN(90)");
  EXPECT_FALSE(CalHasError());
  EXPECT_DOUBLE_EQ(v.AsDouble(), 1);
  EXPECT_EQ(CalExpression("\"a\" + \"b\"").AsString(), "ab");
  v = CalExpression("X");
  EXPECT_TRUE(CalHasError());
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInteger(), 0);
  // The next evaluation resets the error state.
  CalExpression("1");
  EXPECT_FALSE(CalHasError());
}

}  // namespace

namespace {

// A formula evaluated again is not read again: the second evaluation allocates nothing. Many
// different formulas in between (more than are kept) change no result.
TEST(SharedEvaluator, FormulasAreReadOnce) {
  const std::string formula = "2*[length]3.5\n(1+2)*4\n10/4 - 2.5";
  EXPECT_DOUBLE_EQ(CalFormula(formula), 19);
  EXPECT_DOUBLE_EQ(CalExpression("SIN(30) * 4").AsDouble(), 2);
  {
    TAllocationProbe probe;
    EXPECT_DOUBLE_EQ(CalFormula(formula), 19);
    EXPECT_DOUBLE_EQ(CalExpression("SIN(30) * 4").AsDouble(), 2);
    EXPECT_EQ(probe.Count(), size_t{0});
  }
  for (int i = 0; i < 2000; ++i) {
    std::string text = std::to_string(i) + "+1";
    ASSERT_DOUBLE_EQ(CalFormula(text), i + 1);
    ASSERT_EQ(CalExpression(text).AsInteger(), i + 1);
  }
  EXPECT_DOUBLE_EQ(CalFormula(formula), 19);
  EXPECT_EQ(CalFormula("1+"), 0);
  EXPECT_TRUE(CalHasError());
  EXPECT_EQ(CalFormula("1+"), 0);  // a failing formula kept fails again
  EXPECT_TRUE(CalHasError());
  EXPECT_THROW(CalFormula("\"abc\""), EConvertError);
  EXPECT_THROW(CalFormula("\"abc\""), EConvertError);
}

}  // namespace
