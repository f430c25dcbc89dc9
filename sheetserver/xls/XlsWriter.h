// Writes a workbook in the binary Excel 97 format (BIFF8): a compound file with one "Workbook"
// stream holding the workbook globals (fonts, number formats, cell formats, sheets, defined
// names, the picture store, shared texts) and one substream per sheet (rows, cells, column
// widths, page setup, page breaks, drawings, merged areas, hyperlinks).
#pragma once

#include <cstdint>
#include <string>

#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// The rows and columns a sheet of the format holds.
inline constexpr int32_t kXlsRows = 65536;
inline constexpr int32_t kXlsCols = 256;

// Writes `book` to `fileName` (aside, then renamed: a failure leaves no file and an existing
// file untouched). What the format cannot hold fails the whole write with ESheetError naming
// the sheet and cell: a row past 65,536 or a column past 256, a text longer than 32,767
// characters, a header or footer longer than 255, more cell formats than the format takes, a
// formula outside the compiler's reach. Merged areas that repeat or overlap an earlier one,
// page breaks before the first row or beyond the count a sheet takes, and print scales
// outside 10 to 400 percent are left out or bounded, with a line in the log.
void WriteXls(const TWorkbook& book, const std::string& fileName);

}  // namespace sheetserver
