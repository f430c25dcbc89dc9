// A syntax check of formula texts (cell formulas and definitions of defined names) in the
// notation of the Excel 2007 format: operators, numbers, texts, error values, references with
// optional sheet names, names, function calls and array constants. It reads; it does not
// compute.
#pragma once

#include <string>
#include <string_view>

namespace sheetserver {

// The longest formula a workbook takes, in bytes.
inline constexpr size_t kMaxFormulaLength = 8192;

// Why `formula` (without a leading "=") cannot be read, with the position; "" when it can.
std::string FormulaSyntaxFault(std::string_view formula);

}  // namespace sheetserver
