// Reads an Excel 2007 package (.xlsx, .xlsm) into a workbook: sheets with their cells (shared
// and inline texts with their runs, numbers, Booleans, errors, formulas with the values saved
// with them), cell formats and fonts, merged areas, rows and columns, page setup, header and
// footer, page breaks, hyperlinks, defined names and pictures. Files of other spreadsheet
// programs are taken as they come (prefixed element names, missing cell references, shared
// formulas, dates as texts).
#pragma once

#include <string>

#include "sheetserver/book/SheetLog.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// Reads the package `fileName` into `book`, which is emptied first (ClearForRead) and is
// meant to be a scratch workbook: on failure it holds part of the file. Raises ESheetError
// naming the part and what is wrong with it, or platform::EZipError for a broken archive or a
// part that inflates past its cap. What the model does not hold (charts, comments, data
// validation, conditional formats, pivot tables, macros, sheet-level names, array formulas,
// other drawings) is left out and counted in `notes`.
void ReadXlsx(const std::string& fileName, TWorkbook& book, TReadNotes& notes);

}  // namespace sheetserver
