// The shared evaluator: one expression engine for the whole program, without variables or
// event handlers, through which tables, bid data and reports evaluate quantity formulas and
// plain expressions. GUI thread only: an evaluation and the CalHasError after it must not be
// separated by another evaluation.
#pragma once

#include <string_view>

#include "platform/objects/Variant.h"

// Evaluates a quantity formula: text in square brackets (notes) and every character at or
// below the blank but the line feed are dropped, line breaks join the lines with "+". Returns
// the value as a real (the empty value reads as 0), 0 when the evaluation failed. A value that
// does not read as a number (a text) raises EConvertError.
double CalFormula(std::string_view text);
// CalFormula for values that read as 0 on any error: a value that does not read as a number
// gives 0 too, and CalHasError then answers true. Never raises.
double CalFormulaOrZero(std::string_view text);
// The value of a plain number text: decimal digits with at most one point and at least one
// digit, after an optional "-" (a signed zero excepted). Such a text evaluates to this value in
// CalFormula and in every page calculator, so callers may skip the tokenizer; false for every
// other text.
bool TryPlainNumber(std::string_view text, double& value);
// Evaluates the text; the integer 0 when the evaluation failed.
Variant CalExpression(std::string_view text);
// True when the last evaluation of the shared evaluator failed.
bool CalHasError();
