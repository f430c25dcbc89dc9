// The print preview over a 200-page grid print table (PGRID): the first layout on the printer
// against a zoom change and a resize, which keep that layout; and a PDF export through the
// preview against printing the table on the PDF device directly. The printer is a canvas
// device of A4 at 600 dpi. A zoom change and a resize include drawing the page shown. Compare with --benchmark_repetitions=5 on a busy machine.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <fstream>

#include "PrintMan/preview/PreviewModel.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/text/CodePage.h"
#include "platform/gfx/Canvas.h"
#include "print/devices/PrintEnvStores.h"
#include "print/devices/PrintRun.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/devices/PdfDevice.h"
#include "tables/tests/TestGridTable.h"
#include "testsupport/TestFolders.h"

namespace {

constexpr int kTargetPages = 200;

// The fixture: folders, a page setup, a grid of enough rows for 200 pages, its print table and
// the printer stand-in as the preview's printer.
struct TFixture {
  TFixture() : OldIni(SysIni().IniFileName), OldSystem(SysDir().System()) {
    SysIni().IniFileName = User.Root / "X.INI";
    SysDir().SetSystem(User.Root.Path() + "/");
    std::ofstream(User.Root / "X_PD.ini", std::ios::binary)
        << platform::Utf8ToCp936("[PRINTER0]\r\nTOP=1.5\r\nBOTTOM=1.5\r\nLEFT=1.5\r\nRIGHT=1.5\r\n");
    Image = QImage(64, 64, QImage::Format_RGB32);
    Image.setDotsPerMeterX(qRound(600 / 0.0254));
    Image.setDotsPerMeterY(qRound(600 / 0.0254));
    Canvas = std::make_unique<TCanvas>(Image);
    Printer = ComPtr<IPrintDevice>(new TCanvasDevice(Canvas.get(), 4961, 7016));
    Grid.TableName = "清单";
    Fill(400);
    printman::TPreviewModel probe;
    probe.SetPrinter(Printer);
    probe.SetTable(&Table);
    probe.ReCalSize(1000, 700, 96);
    Fill(400 * kTargetPages / std::max(probe.PageCount(), 1) + 1);
    Model.SetPrinter(Printer);
    Model.PrintEnvNow = PrintEnvFromStores;  // an export starts from the stores, as the window's does
    Model.SetTable(&Table);
    Model.ReCalSize(1000, 700, 96);
  }
  ~TFixture() {
    SysIni().IniFileName = OldIni;
    SysDir().SetSystem(OldSystem);
  }
  void Fill(int rows) {
    Grid.Rows = rows;
    for (int r = 1; r <= rows; ++r) {
      Grid.SetCell(r, 0, "现浇混凝土矩形柱" + std::to_string(r));
      Grid.SetCell(r, 1, std::to_string(r * 3.5));
      Grid.SetCell(r, 2, "m3");
    }
    Table.SetDataTable(&Grid);
    Table.Initial();
  }

  testing_support::TempUserFolders User;
  std::string OldIni, OldSystem;
  QImage Image;
  std::unique_ptr<TCanvas> Canvas;
  ComPtr<IPrintDevice> Printer;
  TTestGridTable Grid{nullptr, 3};
  TP_GridTable Table{nullptr};
  printman::TPreviewModel Model;
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_PreviewFirstLayout(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) {
    f.Model.SetTable(&f.Table);
    f.Model.ReCalSize(1000, 700, 96);
  }
  state.counters["pages"] = f.Model.PageCount();
}
BENCHMARK(BM_PreviewFirstLayout)->Unit(benchmark::kMillisecond);

void BM_PreviewZoomChange(benchmark::State& state) {
  TFixture& f = Fixture();
  int i = 0;
  for (auto _ : state) {
    f.Model.SetZoomText(++i % 2 ? "50" : "100");
    f.Model.ReCalSize(1000, 700, 96);
    benchmark::DoNotOptimize(f.Model.RenderCurrent());
  }
  state.counters["pages"] = f.Model.PageCount();
}
BENCHMARK(BM_PreviewZoomChange)->Unit(benchmark::kMillisecond);

void BM_PreviewResize(benchmark::State& state) {
  TFixture& f = Fixture();
  int i = 0;
  for (auto _ : state) {
    f.Model.ReCalSize(++i % 2 ? 1600 : 900, 700, 96);
    benchmark::DoNotOptimize(f.Model.RenderCurrent());
  }
}
BENCHMARK(BM_PreviewResize)->Unit(benchmark::kMillisecond);

void BM_PdfThroughPreview(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string file = f.User.Root / "preview.pdf";
  auto all = [](const std::string&) { return std::make_optional(printman::TOutputRange{}); };
  for (auto _ : state) {
    f.Model.ExportToFile(file, printman::ekPdf, all);
    f.Model.ReCalSize(1000, 700, 96);
  }
}
BENCHMARK(BM_PdfThroughPreview)->Unit(benchmark::kMillisecond)->Iterations(3);

// The export alone: the preview's re-layout on the printer that follows it runs untimed.
void BM_PdfThroughPreviewExportOnly(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string file = f.User.Root / "preview2.pdf";
  auto all = [](const std::string&) { return std::make_optional(printman::TOutputRange{}); };
  for (auto _ : state) {
    f.Model.ExportToFile(file, printman::ekPdf, all);
    state.PauseTiming();
    f.Model.ReCalSize(1000, 700, 96);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PdfThroughPreviewExportOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PdfDeviceDirect(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string file = f.User.Root / "direct.pdf";
  for (auto _ : state) {
    ComPtr<TPdfEmfDevice> pdf(new TPdfEmfDevice(file));
    TPrintRun run{ComPtr<IPrintDevice>(pdf.Get())};
    f.Table.Print(run, false, 0, 0, true);
    pdf->Finish();
    f.Table.SetCanvas(f.Printer.Get(), f.Printer->GetPageHeight(), f.Printer->GetPageWidth());
  }
}
BENCHMARK(BM_PdfDeviceDirect)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LUMTREX_VIRTUAL_PRINTER", "1", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
