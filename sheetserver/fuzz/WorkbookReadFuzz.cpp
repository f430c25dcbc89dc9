// Both workbook readers on random input: a compound file goes through libgsf to the binary
// reader, a zip archive (written to a file, as the package reader opens files) to the package
// reader, anything else straight to the binary reader as a workbook stream. Every input must
// end in a result or an exception, never a crash, a hang or a leak. Among the seeds is a
// workbook whose compound file directory is damaged (libgsf's own leak there is suppressed, see FuzzLibgsfLeak.h).
//   build/sheetserver/sheetserver_read_fuzz sheetserver/fuzz/read_seeds
#include <cstdint>
#include <string>

#include "sheetserver/xls/CompoundFile.h"
#include "sheetserver/xls/XlsReader.h"
#include "sheetserver/xlsx/XlsxReader.h"
#include "testsupport/FuzzLibgsfLeak.h"
#include "testsupport/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sheetserver::TWorkbook book;
  sheetserver::TReadNotes notes;
  try {
    if (bytes.substr(0, 4) == std::string_view("\xD0\xCF\x11\xE0", 4)) {
      const std::string stream = sheetserver::ReadWorkbookStreamFromBytes(bytes, "fuzz", 64 << 20);
      sheetserver::ReadXlsStream(stream, "fuzz", book, notes);
    } else if (bytes.substr(0, 2) == "PK") {
      static testing_support::TFuzzScratchFolder folder("sheetserver-fuzz");
      static const std::string path = folder.Path() + "/input.xlsx";
      testing_support::WriteFuzzFile(path, data, size);
      sheetserver::ReadXlsx(path, book, notes);
    } else {
      sheetserver::ReadXlsStream(bytes, "fuzz", book, notes);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
