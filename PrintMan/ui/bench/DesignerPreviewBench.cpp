// The designer's preview of a template over sample data of 10 000 items: the preview button of
// the designer view builds the printable table (the sample parsed, the template laid out into
// the page model) and hands it to the preview window, here a launcher that only counts the
// laid-out rows.
//
// Floor: the headless layout of the same template over the same data (the data parsed and laid
// out into a page model), in the same run. Goal: the designer's preview within 1.2 times it.
//
//   QT_QPA_PLATFORM=offscreen build/PrintMan/ui/designer_preview_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <string>

#include "../../bench/UserDefBenchData.h"
#include "../../tests/UserDefFixture.h"
#include "PrintMan/service/PrintLaunchers.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/ui/UDefRptTblView.h"
#include "doc/model/ObjManager.h"
#include "platform/process/Bindings.h"
#include "print/tables/PrnTable.h"
#include "testsupport/RatioReporter.h"
#include "testsupport/QtTestApp.h"

namespace {

using namespace userdef_bench;

void BM_DesignerPreview(benchmark::State& state) {
  EnsureQtApp();
  RegisterPrintManPages(GlobalObjManager());
  printman::TUserDefReport t(nullptr);
  userdef_fixture::Build(t, kSample);
  Widen(t);
  t.TemplateSource = MakeData();
  TUDefRptTblView view;
  view.SetTable(&t);
  size_t rows = 0;
  Bindings().Bind<BPreviewPrintTable>([&rows](TPrintTableBase* table, bool) {
    rows = RowsOf(static_cast<printman::TUserDefPrintTable*>(table)->Context());
  });
  for (auto _ : state) {
    view.BtnPreViewClick();
    benchmark::DoNotOptimize(rows);
  }
  Bindings().Unbind<BPreviewPrintTable>();
  view.SetTable(nullptr);
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DesignerPreview)->Unit(benchmark::kMillisecond);

void BM_FloorHeadlessLayout(benchmark::State& state) { TimeHeadlessLayout(state); }
BENCHMARK(BM_FloorHeadlessLayout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter("DesignerPreview", "designer preview", 1.2);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  return 0;
}
