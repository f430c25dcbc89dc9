#include "sheetserver/XlsReader.h"

namespace sheetserver {

void ReadXls(const std::string& fileName, TWorkbook&, TReadNotes&) { throw ESheetError("not yet " + fileName); }

}  // namespace sheetserver
