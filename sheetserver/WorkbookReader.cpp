#include "sheetserver/WorkbookReader.h"

#include <cstring>
#include <fstream>

#include "sheetserver/xls/XlsReader.h"
#include "sheetserver/xlsx/XlsxReader.h"

namespace sheetserver {

bool ReadWorkbookFile(const std::string& fileName, TWorkbook& book, TReadNotes& notes) {
  static constexpr char kCompoundFile[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
  char head[8] = {};
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw ESheetError("Cannot open the workbook \"" + fileName + "\"");
  in.read(head, sizeof head);
  const std::streamsize got = in.gcount();
  in.close();
  if (got == 8 && std::memcmp(head, kCompoundFile, 8) == 0) {
    ReadXls(fileName, book, notes);
    return false;
  }
  if (got >= 4 && head[0] == 'P' && head[1] == 'K' && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6))) {
    ReadXlsx(fileName, book, notes);
    return true;
  }
  throw ESheetError("The file \"" + fileName + "\" is neither a binary workbook (.xls) nor an Excel 2007 package (.xlsx)");
}

}  // namespace sheetserver
