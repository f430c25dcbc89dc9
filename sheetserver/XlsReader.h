// Reads a binary workbook (BIFF8, the "Workbook" stream of a compound file) into a workbook.
#pragma once

#include <string>
#include <string_view>

#include "sheetserver/SheetLog.h"
#include "sheetserver/Workbook.h"

namespace sheetserver {

void ReadXls(const std::string& fileName, TWorkbook& book, TReadNotes& notes);

}  // namespace sheetserver
