// One paint of a screen (40 rows) of the expand column of a second-generation tree table of
// 10^3 and 10^5 records. BM_PaintScreen paints as the table does, with the tree information
// kept between paints (built once after the list changed); BM_PaintScreenRebuilt builds it
// afresh on every paint, to show what the cache saves. BM_PaintScreenCanvas draws the cells
// through the canvas into an image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "tables/records/AdvStrtblNew.h"
#include "tables/records/TreeColumn.h"

namespace {

constexpr int32_t kScreenRows = 40;

std::unique_ptr<TAdvStrtblN> MakeTree(int64_t rows) {
  auto t = std::make_unique<TAdvStrtblN>(nullptr);
  t->AddField(10, "F0", "列", tdaLeft);
  t->SetExpandCol(0);
  auto list = std::make_shared<TNorDataList>();
  list->SetNewRecordClass<TAdvStrRec>();
  for (int64_t i = 0; i < rows; ++i) {
    auto rec = std::make_unique<TAdvStrRec>();
    rec->deep = i == 0 ? 1 : 2 + static_cast<int32_t>(i % 3);
    rec->rtype = dtData;
    list->AddItem(std::move(rec));
  }
  t->SetRecs(list);
  t->ReSetLineNum();
  return t;
}

size_t PaintStrokes(TAdvStrtblN& t, const TTreeLevelInfo& info, int32_t first) {
  size_t strokes = 0;
  for (int32_t i = first; i < first + kScreenRows; ++i) {
    const TStrRec* rec = t.RecByIndex(i);
    for (const TTreeGlyph& g : TreeCellGlyphs(info, i, rec->rtype, rec->status))
      strokes += TreeGlyphStrokes(TRect{18 * (g.Column - 1), 0, 18 * g.Column, 17}, g.First, g.Flags, true).size();
  }
  return strokes;
}

void BM_PaintScreen(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  const int32_t first = static_cast<int32_t>(state.range(0) / 2);
  t->LevelInfo();
  for (auto _ : state) benchmark::DoNotOptimize(PaintStrokes(*t, t->LevelInfo(), first));
}
BENCHMARK(BM_PaintScreen)->Arg(1000)->Arg(100000);

void BM_PaintScreenRebuilt(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  const int32_t first = static_cast<int32_t>(state.range(0) / 2);
  TTreeLevelInfo info;
  for (auto _ : state) {
    t->BuildLevelInfo(info);
    benchmark::DoNotOptimize(PaintStrokes(*t, info, first));
  }
}
BENCHMARK(BM_PaintScreenRebuilt)->Arg(1000)->Arg(100000);

void BM_PaintScreenCanvas(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "tree_column_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
  auto t = MakeTree(state.range(0));
  const int32_t first = static_cast<int32_t>(state.range(0) / 2);
  QImage image(200, 17 * kScreenRows, QImage::Format_RGB32);
  TCanvas canvas(image);
  t->LevelInfo();
  for (auto _ : state) {
    int32_t edge = 0;
    for (int32_t i = 0; i < kScreenRows; ++i) {
      const TRect cell{0, 17 * i, 200, 17 * (i + 1)};
      edge += t->DrawExpandCell(canvas, cell, t->RecByIndex(first + i), first + i + 1, 0);
    }
    benchmark::DoNotOptimize(edge);
  }
}
BENCHMARK(BM_PaintScreenCanvas)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
