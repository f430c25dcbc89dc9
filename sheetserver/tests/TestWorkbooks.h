// Workbooks more than one writer test fills the same way.
#pragma once

#include <string>

#include "sheetserver/ExcelBook.h"

namespace sheetserver_test {

// `rows` rows of three cells in few styles: a text (100 distinct), a number with two decimals
// aligned right, and a cell with all four borders (whose setting passes through formats that
// no cell keeps).
inline void FillRowsInFewStyles(sheetserver::TExcelBook& book, int rows) {
  for (int r = 1; r <= rows; ++r) {
    book.PutStr(r, 1, "行" + std::to_string(r % 100));
    book.PutStr(r, 2, std::to_string(r) + ".25", false, sheetserver::xlRight);
    book.SetCellBorder(r, 3, sheetserver::cbtSingle, sheetserver::cbtSingle, sheetserver::cbtSingle,
                       sheetserver::cbtSingle, false);
  }
}

}  // namespace sheetserver_test
