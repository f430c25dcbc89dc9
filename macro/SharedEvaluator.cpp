#include "macro/SharedEvaluator.h"

#include "macro/Express.h"
#include "base/core/text/TextHelpers.h"

namespace {

// Created on first use and freed when the program ends.
TExpress& SharedEvaluator() {
  static TExpress evaluator;
  return evaluator;
}

}  // namespace

double CalFormula(std::string_view text) {
  Variant value;
  if (!SharedEvaluator().Cal(JoinLinesStripBrackets(text), value)) return 0;
  return value.AsDouble();
}

Variant CalExpression(std::string_view text) {
  Variant value;
  if (!SharedEvaluator().Cal(text, value)) return Variant(int32_t{0});
  return value;
}

bool CalHasError() { return SharedEvaluator().ErrorNum() != 0; }
