// One paint of a screen (40 rows) of the expand column of a second-generation tree table of
// 10^3 and 10^5 records: the level information of the list, then each shown row's level
// columns and their strokes.
#include <benchmark/benchmark.h>

#include "tables/AdvStrtblNew.h"
#include "tables/TreeColumn.h"

namespace {

std::unique_ptr<TAdvStrtblN> MakeTree(int64_t rows) {
  auto t = std::make_unique<TAdvStrtblN>(nullptr);
  t->AddField(10, "F0", "列", tdaLeft);
  auto list = std::make_shared<TNorDataList>();
  list->SetNewRecordClass<TAdvStrRec>();
  for (int64_t i = 0; i < rows; ++i) {
    auto rec = std::make_unique<TAdvStrRec>();
    rec->deep = i == 0 ? 1 : 2 + static_cast<int32_t>(i % 3);
    list->AddItem(std::move(rec));
  }
  t->SetRecs(list);
  return t;
}

void BM_PaintScreen(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  const int32_t first = static_cast<int32_t>(state.range(0) / 2);
  TTreeLevelInfo info;
  for (auto _ : state) {
    t->BuildLevelInfo(info);
    size_t strokes = 0;
    for (int32_t i = first; i < first + 40; ++i) {
      const TStrRec* rec = t->RecByIndex(i);
      for (const TTreeGlyph& g : TreeCellGlyphs(info, i, rec->rtype, rec->status))
        strokes += TreeGlyphStrokes(TRect{18 * (g.Column - 1), 0, 18 * g.Column, 17}, g.First, g.Flags, true).size();
    }
    benchmark::DoNotOptimize(strokes);
  }
}
BENCHMARK(BM_PaintScreen)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
