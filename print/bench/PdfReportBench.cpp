// Draws a 200-page table report (40 rows x 8 columns of Chinese text and numbers per page,
// lines between the cells) through the PDF device and reports pages per second and file size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "print/PdfDevice.h"
#include "testsupport/TestFolders.h"

namespace {

constexpr int kPages = 200, kRows = 40, kCols = 8;

void DrawReport(IPrintDevice& device) {
  const int left = 300, top = 400, rowH = 150, colW = 540;
  const char* names[] = {"挖一般土方", "混凝土垫层", "砖基础", "现浇构件钢筋", "矩形柱", "有梁板"};
  device.SetTitle("分部分项工程量清单与计价表");
  device.BeginDoc();
  for (int page = 0; page < kPages; ++page) {
    if (page > 0) device.NewPage();
    device.SetFont("", 0, -60);
    device.SetPenWidth(1);
    for (int r = 0; r <= kRows; ++r) {
      device.MoveTo(left, top + r * rowH);
      device.LineTo(left + kCols * colW, top + r * rowH);
    }
    for (int c = 0; c <= kCols; ++c) {
      device.MoveTo(left + c * colW, top);
      device.LineTo(left + c * colW, top + kRows * rowH);
    }
    for (int r = 0; r < kRows; ++r) {
      int n = page * kRows + r;
      for (int c = 0; c < kCols; ++c) {
        TRect cell{left + c * colW, top + r * rowH, left + (c + 1) * colW - 1, top + (r + 1) * rowH - 1};
        std::string text = c == 0   ? std::to_string(n + 1)
                           : c < 3 ? std::string(names[(n + c) % 6])
                           : c == 3 ? "m3"
                                    : std::to_string((n * 37 + c * 101) % 100000) + ".25";
        device.TextRect(text, cell, c < 3 ? ftLeft : ftRight, ftCenter, false, false);
      }
    }
  }
  device.EndDoc();
}

void BM_PdfReport(benchmark::State& state) {
  testing_support::TempFolder folder;
  std::string file = folder / "report.pdf";
  for (auto _ : state) {
    ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
    DrawReport(*device);
    device->Finish();
  }
  state.counters["pages_per_s"] =
      benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = double(std::filesystem::file_size(file));
}
BENCHMARK(BM_PdfReport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LUMTREX_VIRTUAL_PRINTER", "1", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
