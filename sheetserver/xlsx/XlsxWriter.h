// Writes a workbook as an Excel 2007 package (.xlsx; .xlsm with the macro-enabled content
// type): workbook, styles, shared texts, one part per sheet streamed row by row, drawings and
// pictures, hyperlinks, defined names and print settings.
#pragma once

#include <string>

#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// Writes `book` to `fileName` (aside, then renamed: a failure leaves no file and an existing
// file untouched). Merged areas that repeat or overlap an earlier one, page breaks before the
// first row or beyond the count a sheet takes, and print scales outside 10 to 400 percent are
// left out of the file or bounded, with a line in the log. Raises ESheetError on failure.
void WriteXlsx(const TWorkbook& book, const std::string& fileName, bool macroEnabled);

}  // namespace sheetserver
