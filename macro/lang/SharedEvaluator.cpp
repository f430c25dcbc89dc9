#include "macro/lang/SharedEvaluator.h"

#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "macro/lang/Express.h"
#include "base/core/text/TextHelpers.h"
#include "platform/Exception.h"
#include "platform/text/NumberText.h"

namespace {

// Created on first use and freed when the program ends.
TExpress& SharedEvaluator() {
  static TExpress evaluator;
  return evaluator;
}

// Texts prepared for the shared evaluator, by the text the caller gave, so that a formula
// evaluated again is not read again. Holds the most recently used kCapacity texts.
class TPreparedTexts {
public:
  static constexpr size_t kCapacity = 512;

  // The prepared form of `text`; `prepare` makes the text to prepare from it when it is new.
  template <class Prepare>
  const TExprTokens& Get(std::string_view text, Prepare prepare) {
    if (auto it = FIndex.find(text); it != FIndex.end()) {
      FEntries.splice(FEntries.begin(), FEntries, it->second);
      return it->second->second;
    }
    if (FEntries.size() >= kCapacity) {
      FIndex.erase(FEntries.back().first);
      FEntries.pop_back();
    }
    FEntries.emplace_front(std::string(text), TExprTokens(prepare(text)));
    FIndex.emplace(FEntries.front().first, FEntries.begin());
    return FEntries.front().second;
  }

private:
  using TEntry = std::pair<std::string, TExprTokens>;
  std::list<TEntry> FEntries;  // the most recently used first; nodes never move
  std::unordered_map<std::string_view, std::list<TEntry>::iterator> FIndex;  // keys point into FEntries
};

TPreparedTexts& Formulas() {
  static TPreparedTexts cache;
  return cache;
}

TPreparedTexts& Expressions() {
  static TPreparedTexts cache;
  return cache;
}

// Set when the last CalFormulaOrZero met a value that is not a number; every evaluation clears it.
bool gConversionFailed = false;
// Set when the last CalFormula read a plain number without the evaluator, which then holds the
// error state of an older evaluation.
bool gPlainNumber = false;

}  // namespace

bool TryPlainNumber(std::string_view text, double& value) {
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  size_t digits = 0, points = 0;
  for (size_t k = i; k < text.size(); ++k) {
    const char c = text[k];
    if (c >= '0' && c <= '9') ++digits;
    else if (c != '.' || ++points > 1) return false;
  }
  if (digits == 0) return false;
  std::optional<double> read = platform::TryStrToFloat(text);
  if (!read || (i == 1 && *read == 0)) return false;
  value = *read;
  return true;
}

double CalFormula(std::string_view text) {
  gConversionFailed = false;
  double plain = 0;
  if ((gPlainNumber = TryPlainNumber(text, plain))) return plain;
  const TExprTokens& formula = Formulas().Get(text, [](std::string_view t) { return JoinLinesStripBrackets(t); });
  Variant value;
  if (!SharedEvaluator().Cal(formula, value)) return 0;
  return value.AsDouble();
}

double CalFormulaOrZero(std::string_view text) {
  try {
    return CalFormula(text);
  } catch (const EConvertError&) {
    gConversionFailed = true;
    return 0;
  }
}

Variant CalExpression(std::string_view text) {
  gConversionFailed = false;
  gPlainNumber = false;
  const TExprTokens& expression = Expressions().Get(text, [](std::string_view t) { return std::string(t); });
  Variant value;
  if (!SharedEvaluator().Cal(expression, value)) return Variant(int32_t{0});
  return value;
}

bool CalHasError() { return !gPlainNumber && (gConversionFailed || SharedEvaluator().ErrorNum() != 0); }
