// A syntax check of formula texts (cell formulas and definitions of defined names) in the
// notation of the Excel 2007 format: operators, numbers, texts, error values, references with
// optional sheet names, names, function calls and array constants. It reads; it does not
// compute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sheetserver {

// The longest formula a workbook takes, in bytes.
inline constexpr size_t kMaxFormulaLength = 8192;

// Why `formula` (without a leading "=") cannot be read, with the position; "" when it can.
std::string FormulaSyntaxFault(std::string_view formula);

// The formula with its relative references moved by `dRow` rows and `dCol` columns, as a
// formula shared by a group of cells reads in each of them; a reference moved off the sheet
// becomes #REF!.
std::string ShiftFormulaReferences(std::string_view formula, int32_t dRow, int32_t dCol);

}  // namespace sheetserver
