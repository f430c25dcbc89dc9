// Row lookups and whole-table operations of a second-generation tree table of N rows (a root
// group holding groups of three levels), at 10^4, 10^5 and 10^6 rows: the record of a row, the
// row of a record and the row count per call, and SelectAll, collapsing and expanding the
// root, and a full repaint's cell queries (every row, five columns) per table.
#include <benchmark/benchmark.h>

#include <random>

#include "tables/records/AdvStrtblNew.h"

namespace {

std::unique_ptr<TAdvStrtblN> MakeTree(int64_t rows) {
  auto t = std::make_unique<TAdvStrtblN>(nullptr);
  for (int i = 0; i < 5; ++i) t->AddField(10, "F" + std::to_string(i), "列", tdaLeft);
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

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {10000, 100000, 1000000}) b->Arg(n);
  b->Complexity();
}

void BM_GetRowRec(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  std::mt19937 random(1);
  const int rows = t->RowCount();
  for (auto _ : state) benchmark::DoNotOptimize(t->GetRowRec(1 + static_cast<int>(random() % rows)));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetRowRec)->Apply(Sizes);

void BM_GetRecRow(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  std::mt19937 random(2);
  const int32_t n = t->RecCount();
  for (auto _ : state) benchmark::DoNotOptimize(t->GetRecRow(t->RecByIndex(static_cast<int32_t>(random() % n))));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetRecRow)->Apply(Sizes);

void BM_RowCount(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(t->RowCount());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RowCount)->Apply(Sizes);

void BM_SelectAll(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(t->SelectAll());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SelectAll)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Collapse and expand the root, each followed by a row lookup (which rebuilds the index).
void BM_CollapseExpandRoot(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  TStrRec* root = t->RecByIndex(0);
  for (auto _ : state) {
    t->TogExpandStatus(root);
    benchmark::DoNotOptimize(t->GetRowRec(1));
    t->TogExpandStatus(root);
    benchmark::DoNotOptimize(t->GetRowRec(2));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CollapseExpandRoot)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// What drawing every row asks of the table: text, selection mark and colours per cell.
void BM_FullRepaint(benchmark::State& state) {
  auto t = MakeTree(state.range(0));
  for (auto _ : state) {
    const int rows = t->RowCount();
    for (int row = 1; row <= rows; ++row) {
      for (int col = 0; col < 5; ++col) {
        benchmark::DoNotOptimize(t->GetDisplayData(row, col));
        benchmark::DoNotOptimize(t->IsSelected(row, col));
        TColor font = 0, back = 0;
        benchmark::DoNotOptimize(t->GetDisplayColor(row, col, font, back));
      }
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FullRepaint)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
