// Reading a workbook file in the format its content shows, whatever its name says: a compound
// file is a binary workbook (BIFF8), a zip archive an Excel 2007 package.
#pragma once

#include <string>

#include "sheetserver/book/SheetLog.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// Reads `fileName` into the scratch workbook `book`; true when it was an Excel 2007 package.
// Raises ESheetError (or a platform exception) naming what could not be read; what the model
// does not hold is counted in `notes`.
bool ReadWorkbookFile(const std::string& fileName, TWorkbook& book, TReadNotes& notes);

}  // namespace sheetserver
