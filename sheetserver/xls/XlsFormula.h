// Formula texts of the workbook model (the Excel 2007 notation, without "=") compiled to the
// tokens of the binary format (BIFF8), and those tokens decompiled back: references (relative
// and absolute, 3-D to other sheets), numbers, texts, Booleans, error values, the arithmetic,
// text and comparison operators, unary minus, plus and percent, parentheses, defined names, and
// one table of common functions serving both directions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheetserver/book/SheetTypes.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// A formula the binary format cannot hold; the message names the token and why.
class EXlsFormula : public ESheetError {
public:
  using ESheetError::ESheetError;
};

// What formulas of one workbook being written refer to: its sheets and defined names, and the
// 3-D reference entries (one per sheet referred to, in the order of first use) that the file's
// EXTERNSHEET record lists.
class TXlsReferences {
public:
  explicit TXlsReferences(const TWorkbook& book);

  // The index of the sheet with that name (compared without regard to case), or -1.
  int FindSheet(std::string_view name) const;
  // The 1-based number of the defined name (compared without regard to case), or 0.
  uint16_t FindName(std::string_view name) const;
  // The entry of the sheet, added at its first use.
  uint16_t EntryOf(int sheet);
  // The sheet of every entry, in entry order.
  const std::vector<int>& Entries() const noexcept { return FEntries; }

private:
  std::unordered_map<std::string, int> FSheets;       // upper-cased name -> index
  std::unordered_map<std::string, uint16_t> FNames;   // upper-cased name -> 1-based number
  std::unordered_map<int, uint16_t> FEntryOfSheet;
  std::vector<int> FEntries;
};

enum class TFormulaPlace : uint8_t {
  Cell,  // a cell's formula: its value is asked for
  Name,  // a defined name's definition: references are kept as references, and need their sheet
};

// The longest token string a formula may have in the binary format.
inline constexpr size_t kMaxFormulaTokens = 1800;

// The tokens of `formula`; raises EXlsFormula naming the token the binary format cannot take.
std::string CompileXlsFormula(std::string_view formula, TFormulaPlace place, TXlsReferences& refs);

// What the tokens of a workbook being read refer to: the sheet of each 3-D reference entry (""
// for one outside the workbook) and each defined name by its 1-based number ("" for one that
// is not kept).
struct TXlsFormulaNames {
  std::vector<std::string> EntrySheets;
  std::vector<std::string> Names;
};

// The formula text (without "=") of BIFF8 tokens; "" when a token lies outside the
// decompiler's reach (an array constant, an external name, a function outside the table) or
// the tokens are malformed. The relative references of a shared formula count from the
// 0-based cell (row, col).
std::string DecompileXlsFormula(std::string_view tokens, const TXlsFormulaNames& names, int32_t row, int32_t col);

}  // namespace sheetserver
