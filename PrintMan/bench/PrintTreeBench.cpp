// The whole view of the report tree for a large batch: 100 unit projects with 200 checked
// reports each (20100 rows), rebuilt with a previous order of the same size in which every
// document lists its reports in reverse, so every report row moves.
//
// Floor: the same rebuild without a previous order, in the same run. Goal: within twice the
// floor.
//
//   build/PrintMan/print_tree_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "PrintMan/tree/PrintRptsTbl.h"
#include "PrintMan/tree/PrintTreeTbl.h"
#include "PrintMan/bench/SavedOrder.h"
#include "base/core/records/DataList.h"
#include "doc/model/Doc.h"

namespace {

constexpr int kDocs = 100;
constexpr int kReports = 200;
constexpr int kTables = 20;

struct TBatch {
  std::vector<std::unique_ptr<TDoc>> Docs;
  TNorDataList DocRows;
  TNorDataList Catalogue;
  TNorDataList Saved;

  TBatch() {
    std::string tables;
    for (int t = 0; t < kTables; ++t) tables += "T" + std::to_string(t) + ",";
    for (int d = 0; d < kDocs; ++d) {
      auto& doc = Docs.emplace_back(std::make_unique<TDoc>());
      doc->Head.Name = "单位" + std::to_string(d);
      doc->SetAttrib("TableNames", tables);
      auto row = std::make_unique<TPrintRptsTblRec>();
      row->DocName = doc->Head.Name;
      row->Doc = doc.get();
      row->DocGUID = doc->UniqIDStr();
      row->deep = 2;
      row->rtype = dtData;
      row->CheckBox = true;
      DocRows.Add(std::move(row));
    }
    for (int r = 0; r < kReports; ++r) {
      auto rec = std::make_unique<TPrintTreeTblRec>();
      rec->ReportName = "报表" + std::to_string(r);
      rec->PrintDef = "f" + std::to_string(r);
      rec->RefTable = "T" + std::to_string(r % kTables);
      rec->PrintTblType = 1;
      rec->CheckBox = true;
      rec->rtype = dtData;
      Catalogue.Add(std::move(rec));
    }
    // The previous order differs from the catalogue's.
    TPrintTreeTbl tree(nullptr);
    tree.FormAllPrints(&Catalogue, &DocRows, nullptr);
    AppendReversedOrder(tree, Saved);
  }
};

TBatch& Batch() {
  static TBatch batch;
  return batch;
}

void BM_FormAllPrintsWithPreviousOrder(benchmark::State& state) {
  TBatch& batch = Batch();
  TPrintTreeTbl tree(nullptr);
  for (auto _ : state) {
    tree.FormAllPrints(&batch.Catalogue, &batch.DocRows, &batch.Saved);
    benchmark::DoNotOptimize(tree.RecCount());
  }
  // The reports of the first document came out reversed.
  if (tree.TreeRec(1)->ReportName != "报表199") state.SkipWithError("previous order not applied");
  state.counters["rows"] = tree.RecCount();
}
BENCHMARK(BM_FormAllPrintsWithPreviousOrder)->Unit(benchmark::kMillisecond);

void BM_Floor_FormAllPrints(benchmark::State& state) {
  TBatch& batch = Batch();
  TPrintTreeTbl tree(nullptr);
  for (auto _ : state) {
    tree.FormAllPrints(&batch.Catalogue, &batch.DocRows, nullptr);
    benchmark::DoNotOptimize(tree.RecCount());
  }
  state.counters["rows"] = tree.RecCount();
}
BENCHMARK(BM_Floor_FormAllPrints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
