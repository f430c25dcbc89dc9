// Benchmarks that write workbooks register the built spreadsheet server for a user folder of
// their own (the registration file the program reads at run time).
#pragma once

#include "platform/com/ComRegistry.h"
#include "platform/objects/Guid.h"
#include "print/devices/ExcelDevice.h"

namespace print_bench {

// Registers the library at `library` as the workbook class; false when the file cannot be written.
inline bool RegisterSpreadsheetServer(const char* library) {
  platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID, library};
  return platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry);
}

}  // namespace print_bench
