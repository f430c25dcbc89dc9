// The clipboard table of the application macro host: a tab-separated range pasted from a
// spreadsheet, read into rows of cell texts, with per-column counts of the cell types (empty,
// text, number, unit of measure, code) and the searches macros use to find which column holds
// what. The macro functions CLIPFORMTABLE ... CLIPFINDFIRSTTYPECOL and CHECKSTRTYPE work on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cell types, the result of CHECKSTRTYPE and the index of the column counters.
enum TClipCellType : int32_t {
  cctEmpty = 0,   // nothing left after trimming
  cctText = 1,
  cctNumber = 2,
  cctUnit = 3,    // a unit of measure of kClipUnitList
  cctCode = 4,    // digits that begin with "0"
};
inline constexpr int kClipCellTypeCount = 5;

// The units of measure, each between two "|" (a double "|" separates groups); a text is a unit
// when "|" + the text in lower case + "|" occurs in it.
extern const std::string_view kClipUnitList;

// The cell type of a text: blanks and control characters around it are ignored; a unit of
// measure (letters A to Z compared in lower case); digits, where the last character of a text of
// 5 or more may be another character ("0101B" is a code, "12345B" a number), are a code when
// they begin with "0", else a number; digits with "+", ",", "-" and "." are a number; anything
// else is text.
TClipCellType ClipCellType(std::string_view text);

class TClipTable {
public:
  // Empties the table and reads `text`: TAB ends a cell, CR (with a LF right after it) or a LF
  // alone ends a cell and its row. A cell that starts with a double quote runs to a double quote
  // followed by the end, a TAB or a line break, so it may hold TABs and line breaks; it loses
  // its quotes and each doubled quote inside becomes one. Trailing blanks and control characters
  // of every cell are dropped. The last row counts without a final line break; an empty text
  // gives no row.
  void FormTable(std::string_view text);
  void Clear();

  // FMaxRow: the number of rows. FMaxCol: the cell count of the widest row.
  int32_t MaxRow() const noexcept { return static_cast<int32_t>(FRowStart.size()) - 1; }
  int32_t MaxCol() const noexcept { return FMaxCol; }
  // The cell at row and column (from 1) without blanks and control characters around it; empty
  // outside the table and beyond the end of a shorter row. The view lives until the next
  // FormTable or Clear.
  std::string_view Cell(int32_t row, int32_t col) const noexcept;

  // Counts the cell types of every column over every row (a missing cell of a short row counts
  // as empty). The counters stay valid until the next FormTable.
  void AnsysTable();
  // The count of a type in a column (from 1); 0 outside.
  int32_t TypeCount(int32_t col, int32_t type) const noexcept;

  // The first cell, rows from the first and in each row columns from `startCol`, whose text
  // (trimmed, every blank and control character dropped) matches the pattern ("%" any run of
  // characters): "row,col" (from 1); empty when none.
  std::string FindKeyStr(int32_t startCol, std::string_view pattern) const;
  // The column from `startCol` with the highest share of the type among its filled cells (types 1
  // to 4; equal shares keep the left column) when the type's share there reaches `ratio`: "1,col";
  // empty when none qualifies or the type lies outside 0 to 4.
  std::string FindTypeCol(int32_t startCol, int32_t type, double ratio) const;
  // The first column from `startCol` holding the type whose share among its cells of types 1 to
  // 3 reaches `ratio`: "1,col"; empty when none.
  std::string FindFirstTypeCol(int32_t startCol, int32_t type, double ratio) const;

private:
  std::vector<std::string> FCells;     // the cell texts, row after row
  std::vector<uint32_t> FRowStart{0};  // each row's first cell in FCells, then the end
  int32_t FMaxCol = 0;
  std::vector<std::array<int32_t, kClipCellTypeCount>> FDynTypes;  // per column
};
