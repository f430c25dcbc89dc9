// Recalculating a general row table of 10^4 rows in four levels (blocks of one level-1 row,
// four level-2 rows, three level-3 rows under each and two level-4 data rows under each of
// those). Every data row has two parameters and an amount formula; 2,000 of them refer to a
// later data row, half by number ("F<n>*2") and half by name ("ITEM<n>+1"). Amounts are reset
// before each calculation, so it takes the passes a real change takes (the formulas compute,
// then a pass finds nothing changed).
//
// The floor: the same formula texts (parameters and amounts of the data rows) evaluated once
// each with the page expression engine (GetExpValueEx) on a page whose names are a ready
// table of values. Goal: the recalculation within 3x of the floor, in the same run.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "doc/model/DataPage.h"
#include "tables/gen/GenStrtbl.h"

namespace {

constexpr int32_t kRows = 10000;
constexpr int32_t kReferring = 2000;

std::unique_ptr<TGenStrtbl> MakeTable() {
  auto table = std::make_unique<TGenStrtbl>(nullptr);
  const int32_t levels[] = {1, 2, 3, 4, 4, 3, 4, 4, 3, 4, 4};  // one level-2 group
  std::vector<int32_t> leaves;
  while (table->RecCount() < kRows) {
    for (int32_t group = 0; group < 4 && table->RecCount() < kRows; ++group) {
      for (size_t k = group == 0 ? 0 : 1; k < std::size(levels) && table->RecCount() < kRows; ++k) {
        std::unique_ptr<TStrRec> made = table->NewRecord();
        auto* rec = static_cast<TGenStrRec*>(made.get());
        const int32_t index = table->RecCount();
        rec->deep = levels[k];
        rec->xmmc1 = "ITEM" + std::to_string(index + 1);
        if (rec->deep == 4) {
          rec->cs1.Express = std::to_string(index % 7 + 1);
          rec->cs2.Express = "2";
          rec->jss = "V1*V2";
          leaves.push_back(index);
        }
        table->recs()->AddItem(std::move(made));
      }
    }
  }
  // The first data rows refer to data rows of the last part of the table.
  const size_t n = leaves.size();
  for (int32_t i = 0; i < kReferring; ++i) {
    TGenStrRec* rec = table->GenRec(leaves[static_cast<size_t>(i)]);
    const int32_t target = leaves[n - 1 - static_cast<size_t>(i) % (n - kReferring)] + 1;
    rec->jss = i % 2 == 0 ? "F" + std::to_string(target) + "*2" : "ITEM" + std::to_string(target) + "+1";
  }
  table->RowsChanged();
  return table;
}

void ResetAmounts(TGenStrtbl& table) {
  for (int32_t i = 0; i < table.RecCount(); ++i) table.GenRec(i)->zje = 0;
}

void BM_GenTableRecalc(benchmark::State& state) {
  auto table = MakeTable();
  table->ReCalc();
  for (auto _ : state) {
    ResetAmounts(*table);
    table->SetCalculated(false);
    table->ReCalc();
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_GenTableRecalc)->Unit(benchmark::kMillisecond);

// A page that answers V1, V2, F<n> and row names from ready values.
class TFloorPage : public TDataPageBase {
public:
  TFloorPage() : TDataPageBase(nullptr) {}
  bool ExpGetValue(const std::string& name, Variant& value) override {
    if (name == "V1" || name == "V2") {
      value = Variant(name == "V1" ? V1 : V2);
      return true;
    }
    if (auto it = Values.find(name); it != Values.end()) {
      value = Variant(it->second);
      return true;
    }
    return false;
  }
  std::unordered_map<std::string, double> Values;
  double V1 = 0, V2 = 0;
};

void BM_FloorEvaluateFormulasOnce(benchmark::State& state) {
  auto table = MakeTable();
  table->ReCalc();
  TFloorPage page;
  for (int32_t i = 0; i < table->RecCount(); ++i) {
    const TGenStrRec& rec = *table->GenRec(i);
    page.Values["F" + std::to_string(i + 1)] = rec.zje;
    page.Values[rec.xmmc1] = rec.zje;
  }
  double sum = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < table->RecCount(); ++i) {
      const TGenStrRec& rec = *table->GenRec(i);
      if (rec.jss.empty()) continue;
      Variant v1, v2, amount;
      page.GetExpValueEx(rec.cs1.Express, v1);
      page.GetExpValueEx(rec.cs2.Express, v2);
      page.V1 = v1.AsDouble();
      page.V2 = v2.AsDouble();
      page.GetExpValueEx(rec.jss, amount);
      sum += amount.AsDouble();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_FloorEvaluateFormulasOnce)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
