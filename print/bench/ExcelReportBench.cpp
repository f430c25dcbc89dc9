// The table report through the spreadsheet device into an .xlsx written by the registered
// spreadsheet server: pages per second and file size. With LUMTREX_KEEP_XLSX set, the last
// workbook is copied there (to compare with other converters by hand).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "print/bench/TableReport.h"
#include "print/devices/ExcelDevice.h"
#include "testsupport/TestFolders.h"
#include "print/bench/SpreadsheetServerSetup.h"

namespace {

void BM_ExcelReport(benchmark::State& state) {
  testing_support::TempUserFolders user;
  if (!print_bench::RegisterSpreadsheetServer(TABULEX_LIBRARY_PATH)) {
    state.SkipWithError("cannot register the spreadsheet server");
    return;
  }
  testing_support::TempFolder folder;
  std::string file = folder / "report.xlsx";
  for (auto _ : state) {
    ComPtr<TExcelDevice> device(new TExcelDevice(file, false));
    print_bench::DrawReport(*device);
    device->Save();
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(double(print_bench::kPages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = double(std::filesystem::file_size(file));
  if (const char* keep = std::getenv("LUMTREX_KEEP_XLSX"))
    std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
}
BENCHMARK(BM_ExcelReport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
