// Recalculation of the largest grid report: 1023 rows of 255 columns, column A a constant and
// every other cell its left neighbour plus one. Each round writes new constants into column A
// (which resets every formula of the row) and evaluates the report.
//
// Floor: the same 1023 x 254 formula texts evaluated once each by the shared evaluator, in the
// same run. Goal: the recalculation within twice the floor.
//
//   build/PrintMan/gen_report_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "PrintMan/reports/GenReportBase.h"
#include "macro/lang/SharedEvaluator.h"

namespace {

constexpr int kRows = 1023;
constexpr int kCols = 255;

// The formula of (col, row), without its "=": the left neighbour plus one.
std::string FormulaOf(int col, int row) { return printman::CellName(col - 1, row) + "+1"; }

std::unique_ptr<TGenReportBase> MakeReport() {
  auto report = std::make_unique<TGenReportBase>(nullptr);
  report->SetRowCount(kRows);
  report->SetColCount(kCols);
  for (int r = 1; r <= kRows; ++r) {
    report->SetCellValue(1, r, "1");
    for (int c = 2; c <= kCols; ++c) report->SetCellValue(c, r, "=" + FormulaOf(c, r));
  }
  report->EvaluateAll();
  return report;
}

void BM_RecalculateReport(benchmark::State& state) {
  std::unique_ptr<TGenReportBase> report = MakeReport();
  int round = 0;
  for (auto _ : state) {
    ++round;
    const std::string input = std::to_string(round);
    for (int r = 1; r <= kRows; ++r) report->SetCellValue(1, r, input);
    report->EvaluateAll();
    benchmark::DoNotOptimize(report->GetCellValue(kCols, kRows));
  }
  if (report->GetCellValue(kCols, kRows) != std::to_string(round + kCols - 1))
    state.SkipWithError("the last cell holds a wrong value");
  state.SetItemsProcessed(state.iterations() * kRows * (kCols - 1));
}
BENCHMARK(BM_RecalculateReport)->Unit(benchmark::kMillisecond);

void BM_FloorSharedEvaluator(benchmark::State& state) {
  std::vector<std::string> formulas;
  formulas.reserve(size_t(kRows) * (kCols - 1));
  for (int r = 1; r <= kRows; ++r)
    for (int c = 2; c <= kCols; ++c) formulas.push_back(FormulaOf(c, r));
  for (auto _ : state) {
    for (const std::string& formula : formulas) benchmark::DoNotOptimize(CalExpression(formula));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(formulas.size()));
}
BENCHMARK(BM_FloorSharedEvaluator)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
