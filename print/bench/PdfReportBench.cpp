// The table report through the PDF device: pages per second and file size.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "print/bench/TableReport.h"
#include "print/devices/PdfDevice.h"
#include "testsupport/TestFolders.h"

namespace {

void BM_PdfReport(benchmark::State& state) {
  testing_support::TempFolder folder;
  std::string file = folder / "report.pdf";
  for (auto _ : state) {
    ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
    print_bench::DrawReport(*device);
    device->Finish();
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(double(print_bench::kPages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = double(std::filesystem::file_size(file));
}
BENCHMARK(BM_PdfReport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
