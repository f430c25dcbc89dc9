// Filtering a general row table of 10^5 rows with a condition on the amount ("10-20") and a
// pinyin match on the first item text ("zj"), in three levels of rows.
//
// A pass keeps what it read of the rows (texts, numbers, initials, levels, marks) and each
// row's result until a row or the filter changes; the second benchmark changes the filters'
// texts before every pass, so that every row is tested afresh on the kept values; the third
// changes one row's text before every pass, so that every row is read again.
//
// The reference: a plain loop over values read beforehand (the amounts as numbers, the texts)
// doing the same comparisons: the range test and MatchTextOrPinyin. Goal: the filtering pass
// within 2x of the reference, in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/core/text/PyCode.h"
#include "tables/gen/GenStrtbl.h"

namespace {

constexpr int32_t kRows = 100000;
const char* const kNames[] = {"造价合计", "人工费", "材料ZJ", "机械台班", "zj调整", "土方开挖", "管理费", "利润"};

std::unique_ptr<TGenStrtbl> MakeTable() {
  auto table = std::make_unique<TGenStrtbl>(nullptr);
  const int32_t levels[] = {1, 2, 3, 3, 2, 3, 3, 3};
  for (int32_t i = 0; i < kRows; ++i) {
    std::unique_ptr<TStrRec> made = table->NewRecord();
    auto* rec = static_cast<TGenStrRec*>(made.get());
    rec->deep = levels[i % 8];
    rec->xmmc1 = std::string(kNames[(i * 7) % 8]) + std::to_string(i);
    rec->jss = std::to_string((i * 37) % 40);
    table->recs()->AddItem(std::move(made));
  }
  table->RowsChanged();
  table->ReSetLineNum();
  return table;
}

void BM_FilterPass(benchmark::State& state) {
  auto table = MakeTable();
  table->GetFilterCol(kGenColAmount)->Filter = "10-20";
  table->GetFilterCol(kGenColXmmc1)->Filter = "zj";
  for (auto _ : state) table->ApplyFilters();
  int32_t kept = 0;
  for (int32_t i = 0; i < table->RecCount(); ++i) kept += table->GenRec(i)->HasRowFlag(kRowFiltered) ? 0 : 1;
  state.counters["kept"] = kept;
}
BENCHMARK(BM_FilterPass)->Unit(benchmark::kMillisecond);

// The same with the filters' texts changed before every pass to texts of the same meaning:
// conditions read again and every row tested afresh (the rows' texts, numbers and initials
// stay kept).
void BM_FilterPassNewTexts(benchmark::State& state) {
  auto table = MakeTable();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    table->GetFilterCol(kGenColAmount)->Filter = flip ? "10-20" : ">=10 and <= 20";
    table->GetFilterCol(kGenColXmmc1)->Filter = flip ? "zj" : "zj ";
    table->ApplyFilters();
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < table->RecCount(); ++i) kept += table->GenRec(i)->HasRowFlag(kRowFiltered) ? 0 : 1;
  state.counters["kept"] = kept;
}
BENCHMARK(BM_FilterPassNewTexts)->Unit(benchmark::kMillisecond);

// A pass after one row's text changed: every row is read again (texts compared with the kept
// ones, levels, kinds and marks), only the changed row tested afresh.
void BM_FilterPassAfterEdit(benchmark::State& state) {
  auto table = MakeTable();
  table->GetFilterCol(kGenColAmount)->Filter = "10-20";
  table->GetFilterCol(kGenColXmmc1)->Filter = "zj";
  table->ApplyFilters();
  TGenStrRec* edited = table->GenRec(kRows / 2);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    edited->SetValue(kGenColXmmc1, flip ? "造价" : "人工");
    table->ApplyFilters();
  }
}
BENCHMARK(BM_FilterPassAfterEdit)->Unit(benchmark::kMillisecond);

void BM_PlainLoop(benchmark::State& state) {
  auto table = MakeTable();
  std::vector<double> amounts;
  std::vector<std::string> names;
  for (int32_t i = 0; i < table->RecCount(); ++i) {
    amounts.push_back(std::stod(table->GenRec(i)->jss));
    names.push_back(table->GenRec(i)->xmmc1);
  }
  for (auto _ : state) {
    int32_t passed = 0;
    for (size_t i = 0; i < amounts.size(); ++i)
      if (amounts[i] >= 10 && amounts[i] <= 20 && MatchTextOrPinyin("zj", names[i], ' ') > 0) ++passed;
    benchmark::DoNotOptimize(passed);
  }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
