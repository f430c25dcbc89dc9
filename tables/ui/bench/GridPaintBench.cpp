// Paints a full-screen viewport (1920 x 1080, about 40 rows by 20 columns visible) of a grid
// of a million rows offscreen, and scrolls it by a page: the time of one paint of the screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "tables/ui/CustomGrid.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "grid_paint_bench";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

void BM_PaintFullScreen(benchmark::State& state) {
  App();
  TDrawGrid grid;
  grid.SetBorderStyle(bsNone);
  grid.SetScrollBars(ssNone);
  grid.SetColCount(30);
  grid.SetRowCount(1000000);
  grid.SetDefaultColWidth(95);
  grid.SetDefaultRowHeight(26);
  grid.resize(1920, 1080);
  int cells = 0;
  std::string text;
  grid.OnDrawCell = [&](TObject*, int c, int r, const TRect& rect, TGridDrawState) {
    ++cells;
    text = std::to_string(r) + "-" + std::to_string(c) + " 单价";
    TRect box = rect.Inflate(-2, 0);
    grid.Canvas()->Brush().Style = bsClear;
    grid.Canvas()->DrawText(text, box, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  };
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  int page = 0;
  for (auto _ : state) {
    // Scroll one page, then paint the whole viewport.
    grid.SetTopRow(1 + (page++ % 1000) * 40);
    grid.viewport()->render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["cells/paint"] = double(cells) / double(state.iterations());
}
BENCHMARK(BM_PaintFullScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
