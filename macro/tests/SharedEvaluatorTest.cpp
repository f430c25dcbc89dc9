#include "macro/SharedEvaluator.h"

#include <gtest/gtest.h>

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
