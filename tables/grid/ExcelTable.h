// TExcelTable: spreadsheet clipboard text (cells separated by TAB, rows by CR LF, cells holding
// separators or quotes wrapped in double quotes with inner quotes doubled) parsed into rows of
// cells, and the writer of that text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TExcelTable {
public:
  // No rows, both counts 0.
  void Clear();
  // Parses `text`, replacing what the table held.
  void FormTable(std::string_view text);
  // The cell trimmed of leading and trailing blanks and control characters; empty outside the
  // parsed rows or past the end of a shorter row.
  std::string GetCell(int col, int row) const;
  // The largest number of cells in a row, and the number of rows.
  int MaxCol() const noexcept { return FMaxCol; }
  int MaxRow() const noexcept { return FMaxRow; }

private:
  std::vector<std::vector<std::string>> FTable;
  int FMaxCol = 0;
  int FMaxRow = 0;
};

// One cell as the clipboard text carries it: a non-empty text in double quotes with every inner
// quote doubled, an empty text as it is.
std::string QuoteExcelCell(std::string_view text);
