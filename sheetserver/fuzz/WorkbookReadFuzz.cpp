// Both workbook readers on random input: a compound file goes through libgsf to the binary
// reader, a zip archive (written to a file, as the package reader opens files) to the package
// reader, anything else straight to the binary reader as a workbook stream. Every input must
// end in a result or an exception, never a crash, a hang or a leak. Among the seeds is a
// workbook whose compound file directory is damaged (libgsf's leak below).
//   build/sheetserver/sheetserver_read_fuzz sheetserver/fuzz/read_seeds
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "sheetserver/xls/CompoundFile.h"
#include "sheetserver/xls/XlsReader.h"
#include "sheetserver/xlsx/XlsxReader.h"

// libgsf (1.14.50) leaks a directory entry of a damaged compound file (123 bytes: the entry, its
// name and sorting key) inside gsf_infile_msole_new, which then fails; nothing of ours is kept.
// Its static helpers have no symbols, so the exported function is the frame to name. glib and
// libgsf are built without frame pointers: only the full unwinder finds that frame at all.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sheetserver::TWorkbook book;
  sheetserver::TReadNotes notes;
  try {
    if (bytes.substr(0, 4) == std::string_view("\xD0\xCF\x11\xE0", 4)) {
      const std::string stream = sheetserver::ReadWorkbookStreamFromBytes(bytes, "fuzz", 64 << 20);
      sheetserver::ReadXlsStream(stream, "fuzz", book, notes);
    } else if (bytes.substr(0, 2) == "PK") {
      static const std::string path = "/tmp/sheetserver-fuzz-" + std::to_string(::getpid()) + ".xlsx";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        sheetserver::ReadXlsx(path, book, notes);
      }
    } else {
      sheetserver::ReadXlsStream(bytes, "fuzz", book, notes);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
