// Paints a full-screen viewport (1920 x 1080, about 40 rows by 20 columns visible) of a grid
// of a million rows offscreen, and scrolls it by a page: the time of one paint of the screen.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "tables/grid/GridTable.h"
#include "tables/ui/CustomGrid.h"
#include "tables/ui/GridTableView.h"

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
BENCHMARK(BM_PaintFullScreen)->MinTime(1.0)->Unit(benchmark::kMillisecond);

// A grid table of 10^5 or 10^6 rows by 20 columns on its Qt view: one paint of a full screen,
// after scrolling a page (every row new) or of the same rows again (the cursor moved, the
// window uncovered: texts come from what the view kept), and how many cell texts the table is
// asked for per paint.
class TPaintTable : public TGridTable {
public:
  explicit TPaintTable(int rows) : TGridTable(nullptr), FRows(rows) {
    for (int i = 0; i < 20; ++i) AddField(12, "F" + std::to_string(i), "列" + std::to_string(i), tdaRight);
  }
  bool SetCurPos(int row, int col) override {
    FCurRow = row;
    FCurCol = col;
    return true;
  }
  bool EnableEdit(int, int) override { return false; }
  bool UpdataCell(int, int, const std::string&) override { return false; }
  std::string GetOrgData(int row, int col) override { return GetDisplayData(row, col); }
  std::string GetDisplayData(int row, int col) override {
    ++Asked;
    if (row < TitleRows()) return TGridTable::GetDisplayData(row, col);
    return std::to_string(row) + "." + std::to_string(col) + " 单价";
  }
  int GetRowCount() override { return FRows; }
  long Asked = 0;

private:
  int FRows;
};

void BM_PaintGridTable(benchmark::State& state) {
  App();
  const int rows = static_cast<int>(state.range(0));
  const bool scroll = state.range(1) != 0;
  TPaintTable table(rows);
  TGridTableView view;
  view.SetBorderStyle(bsNone);
  view.SetScrollBars(ssNone);
  view.SetRowCount(rows + 1);
  view.resize(1920, 1080);
  table.SetView(&view);
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  view.viewport()->render(&image);  // untimed: fonts and glyphs are loaded once
  const int pageRows = std::max(1, view.VisibleRowCount());
  const int pages = std::max(1, (rows - pageRows) / pageRows);
  int page = 0;
  table.Asked = 0;
  int visible = 0;
  for (auto _ : state) {
    if (scroll) view.SetTopRow(1 + (page++ % pages) * pageRows);
    view.viewport()->render(&image);
    benchmark::DoNotOptimize(image.bits());
    visible = (view.VisibleRowCount() + 1) * view.ColCount();
  }
  state.counters["cells asked/paint"] = double(table.Asked) / double(state.iterations());
  state.counters["cells shown"] = visible;
  table.SetView(nullptr);
}
BENCHMARK(BM_PaintGridTable)
    ->ArgNames({"rows", "scroll"})
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
