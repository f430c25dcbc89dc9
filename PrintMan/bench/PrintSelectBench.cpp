// Opening the batch print dialog's model on a large project: 100 unit projects, a selection
// tree of 200 ticked reports, and a saved selection file holding the document ticks, the tree
// ticks and a whole-view order of 20 100 rows in which every document lists its reports in
// reverse. One iteration loads the selection file, matches documents by GUID and reports by
// name, and rebuilds the whole view in the saved order.
//
// Floor: the whole-view rebuild with the same previous order alone (FormAllPrints), in the
// same run. Goal: within 1.5 times the floor.
//
//   build/PrintMan/print_select_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PrintMan/tree/PrintSelectModel.h"
#include "PrintMan/bench/SavedOrder.h"
#include "base/core/records/DataList.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"

namespace {

constexpr int kDocs = 100;
constexpr int kReports = 200;
constexpr int kTables = 20;

struct TBench {
  TAllDoc Project;
  printman::TPrintSelectModel Model;
  TNorDataList Saved;  // the saved whole-view order as the floor uses it
  std::string File;

  TBench() {
    std::string tables;
    for (int t = 0; t < kTables; ++t) tables += "T" + std::to_string(t) + ",";
    for (int d = 0; d < kDocs; ++d) {
      auto doc = std::make_unique<TDoc>(&Project);
      doc->Head.Name = "单位" + std::to_string(d);
      doc->Level = 1;
      doc->SetAttrib("TableNames", tables);
      Project.AddDoc(std::move(doc));
    }
    Model.SetDefs(Project.DocByIndex(0), nullptr);
    for (int32_t i = 0; i < Model.DocList().RecCount(); ++i) Model.DocList().Row(i)->CheckBox = true;
    for (int r = 0; r < kReports; ++r) {
      auto rec = std::make_unique<TPrintTreeTblRec>();
      rec->ReportName = "报表" + std::to_string(r);
      rec->PrintDef = "f" + std::to_string(r);
      rec->RefTable = "T" + std::to_string(r % kTables);
      rec->PrintTblType = 1;
      rec->CheckBox = true;
      rec->rtype = dtData;
      Model.Tree().recs()->AddItem(std::move(rec));
    }
    Model.Tree().ReSetLineNum();
    // The saved order differs from the catalogue's.
    TPrintTreeTbl& zt = Model.WholeView();
    Model.SelFileName = File = (std::filesystem::temp_directory_path() /
                                ("print-select-bench-" + std::to_string(::getpid()) + ".PrintRptsTbl")).string();
    Model.PageChange(true);  // the whole view in catalogue order
    TNorDataList reversed;
    AppendReversedOrder(zt, reversed);
    for (int32_t i = 0; i < reversed.Count(); ++i) {
      auto copy = std::make_unique<TPrintTreeTblRec>();
      copy->AssignFrom(reversed.GetItem(i));
      copy->CheckBox = static_cast<TPrintTreeTblRec*>(reversed.GetItem(i))->CheckBox;
      Saved.Add(std::move(copy));
    }
    zt.recs()->ClearItems();
    for (int32_t i = 0; i < reversed.Count(); ++i) {
      auto copy = std::make_unique<TPrintTreeTblRec>();
      copy->AssignFrom(reversed.GetItem(i));
      copy->CheckBox = static_cast<TPrintTreeTblRec*>(reversed.GetItem(i))->CheckBox;
      zt.recs()->AddItem(std::move(copy));
    }
    zt.ReSetLineNum();
    // Stored as the dialog stores it on closing (the whole view tab active: kept as it is).
    Model.SaveOnClose();
  }
  ~TBench() { std::filesystem::remove(File); }
};

TBench& Bench() {
  static TBench bench;
  return bench;
}

void BM_OpenModelWithSavedSelection(benchmark::State& state) {
  TBench& b = Bench();
  for (auto _ : state) {
    b.Model.LoadDefaultSelection();
    b.Model.RebuildWholeView();
    benchmark::DoNotOptimize(b.Model.WholeView().RecCount());
  }
  TPrintTreeTbl& zt = b.Model.WholeView();
  if (zt.RecCount() != kDocs * (kReports + 1) || zt.TreeRec(1)->ReportName != "报表199")
    state.SkipWithError("saved order not applied");
  state.counters["rows"] = zt.RecCount();
}
BENCHMARK(BM_OpenModelWithSavedSelection)->Unit(benchmark::kMillisecond);

void BM_Floor_FormAllPrintsWithPreviousOrder(benchmark::State& state) {
  TBench& b = Bench();
  TPrintTreeTbl tree(nullptr);
  for (auto _ : state) {
    tree.FormAllPrints(b.Model.Tree().recs(), b.Model.DocList().recs(), &b.Saved);
    benchmark::DoNotOptimize(tree.RecCount());
  }
  if (tree.TreeRec(1)->ReportName != "报表199") state.SkipWithError("previous order not applied");
  state.counters["rows"] = tree.RecCount();
}
BENCHMARK(BM_Floor_FormAllPrintsWithPreviousOrder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
