// Painting one 1920 x 1080 screen of the grid report view: a report of 1023 x 255 cells with
// number formats, check cells and merged areas, against the same for a 20 x 10 report (the
// large one must not cost more per screen) and against the floor: the same visible cells'
// texts drawn as plain text on the same kind of canvas. Goal: within twice the floor.
//
//   build/PrintMan/ui/gen_report_view_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>

#include "PrintMan/reports/GenReportBase.h"
#include "PrintMan/reports/GenReportViewSlot.h"
#include "PrintMan/ui/GenReportView.h"
#include "platform/process/Bindings.h"
#include "testsupport/QtTestApp.h"

namespace {

constexpr QSize kScreen{1920, 1080};

void Fill(TGenReportBase& report, int rows, int cols) {
  report.SetRowCount(rows);
  report.SetColCount(cols);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      printman::TCell* cell = report.GetCell(c, r);
      switch ((r + c) % 4) {
        case 0:
          cell->SetFormat(".##");
          report.SetCellValue(c, r, std::to_string(r * c) + ".5");
          break;
        case 1:
          cell->SetFlag(printman::cfCheckBox, true);
          report.SetCellValue(c, r, "是,已完成");
          break;
        case 2:
          report.SetCellValue(c, r, "工程量清单");
          break;
        default:
          cell->SetAlignH(halRight);
          report.SetCellValue(c, r, std::to_string(r + c));
      }
    }
  }
  // A merged area every 6 rows: two columns wide.
  for (int r = 1; r <= rows; r += 6) {
    report.GetCell(1, r)->Style().ExtCols = 1;
    report.GetCell(2, r)->Style().OftLeft = 1;
  }
}

struct TScreen {
  QWidget host;
  TGenReportBase report{nullptr};
  TGenReportView* view = nullptr;
  TScreen(int rows, int cols) {
    host.resize(kScreen);
    Bindings().Bind<BGenReportViewFactory>(TGenReportViewFactory(MakeGenReportView));
    Fill(report, rows, cols);
    std::unique_ptr<ITableView> made = report.CreateView(nullptr);
    view = dynamic_cast<TGenReportView*>(made.release());
    view->setParent(&host);
    view->setGeometry(0, 0, kScreen.width(), kScreen.height());
    report.SetView(view);
  }
  ~TScreen() {
    report.SetView(nullptr);
    delete view;
  }
};

void PaintScreen(benchmark::State& state, int rows, int cols) {
  EnsureQtApp();
  TScreen screen(rows, cols);
  QImage image(kScreen, QImage::Format_ARGB32);
  for (auto _ : state) {
    screen.view->viewport()->render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
}

void BM_ViewLargeReport(benchmark::State& state) { PaintScreen(state, 1023, 255); }
void BM_ViewSmallReport(benchmark::State& state) { PaintScreen(state, 20, 10); }

// The floor: the texts of the cells one screen shows, drawn plainly at the cells' places.
void BM_PlainTextFloor(benchmark::State& state) {
  EnsureQtApp();
  TGenReportBase report(nullptr);
  Fill(report, 1023, 255);
  const int cols = kScreen.width() / 80 + 1, rows = kScreen.height() / 20 + 1;
  QImage image(kScreen, QImage::Format_ARGB32);
  for (auto _ : state) {
    TCanvas canvas(image);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= cols; ++c) {
        const TRect rect{30 + (c - 1) * 81, 21 + (r - 1) * 21, 30 + c * 81 - 1, 21 + r * 21 - 1};
        canvas.TextRect(rect, rect.Left + 4, rect.Top + 4, report.GetDisplayData(r, c));
      }
    benchmark::DoNotOptimize(image.bits());
  }
}

BENCHMARK(BM_ViewLargeReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewSmallReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
