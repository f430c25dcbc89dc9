// A 1,000-page batch to one PDF (100 reports of 10 pages, 30 rows x 6 columns of cells with
// their lines each, two counting passes, an outline entry per report) against the floor:
// QPdfWriter drawing the same cells (rectangle lines and texts) directly, in the same run.
// The "Pages" cases run the same at 100, 1,000 and 5,000 pages, to PDF against the floor and
// to merged .xls and .xlsx workbooks (a sheet per report), so that growth shows; compare
// them with --benchmark_repetitions and --benchmark_enable_random_interleaving.
// Beside them, the shipped report set of a large generated bid file (every bill item 16 times,
// 1,082 pages) printed to one PDF as the batch dialog does with every report ticked:
// loaded with the installation files of share/, laid out, written.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PrintMan/tests/BatchFixture.h"
#include "PrintMan/batch/BatchRunner.h"
#include "PrintMan/PrintManModule.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/settings/SysDir.h"
#include "biddata/BidLoadInputs.h"
#include "biddata/load/BidArchive.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidLoader.h"
#include "biddata/tests/SampleBid.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "platform/process/ProcessRelease.h"
#include "platform/ScopeExit.h"
#include "startup/HeadlessStartup.h"
#include "startup/Startup.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/tests/PrintStub.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "platform/Exception.h"
#include "platform/process/MemoryPolicy.h"
#include "print/devices/ExcelServer.h"
#include "print/tables/PrintTableBase.h"
#include "testsupport/TestFolders.h"
#include "print/bench/SpreadsheetServerSetup.h"

namespace {

constexpr int kReports = 100, kPagesPerReport = 10, kRows = 30, kCols = 6;
constexpr int kLeft = 300, kTop = 400, kRowH = 200, kColW = 700;

std::string CellText(int page, int r, int c) {
  static const char* const names[] = {"挖一般土方", "混凝土垫层", "砖基础", "现浇构件钢筋", "矩形柱", "有梁板"};
  const int n = page * kRows + r;
  return c == 0 ? std::to_string(n + 1) : c < 3 ? std::string(names[(n + c) % 6]) : std::to_string((n * 37 + c * 101) % 100000) + ".25";
}

// A report table of fixed pages drawing the benchmark's grid.
class TGridPages : public TPrintTableBase {
public:
  explicit TGridPages(TDoc* doc) : TPrintTableBase(doc) {}
  int32_t ScanTable() override { return PageCount = kPagesPerReport; }
  void PrintPage(int32_t, int32_t page, int32_t) override {
    IPrintDevice& device = *GetDevice();
    device.SetFont("", 0, -60);
    device.SetPenWidth(1);
    for (int r = 0; r <= kRows; ++r) {
      DevMoveTo(kLeft, kTop + r * kRowH);
      DevLineTo(kLeft + kCols * kColW, kTop + r * kRowH);
    }
    for (int c = 0; c <= kCols; ++c) {
      DevMoveTo(kLeft + c * kColW, kTop);
      DevLineTo(kLeft + c * kColW, kTop + kRows * kRowH);
    }
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c)
        DrawTextRect(device, CellText(page, r, c), kLeft + c * kColW, kTop + r * kRowH, kColW, kRowH,
                     c < 3 ? ftLeft : ftRight, ftCenter, false);
  }
};

class TBenchPrint : public TPrintStub {
public:
  TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string&, TDataPageBase* page, TPrnPageAllRec*) override {
    return MakeOwned<TPrintTableBase>(std::make_unique<TGridPages>(page->ParentDoc()));
  }
};

// `reports` reports of kPagesPerReport pages over ten projects, every one ticked.
class TBenchProject {
public:
  explicit TBenchProject(int reports) {
    for (int d = 0; d < 10; ++d) {
      auto doc = std::make_unique<TDoc>(&FProject);
      doc->Head.Name = "单位工程" + std::to_string(d + 1);
      auto page = std::make_unique<TDataPageBase>(doc.get());
      page->SetTableName("QDB");
      doc->AddTable(std::move(page));
      TDoc* added = FProject.AddDoc(std::move(doc));
      for (int r = d; r < reports; r += 10) {
        TBatchRow row;
        row.Rec = added;
        row.Checked = true;
        row.ReportName = "报表" + std::to_string(r + 1);
        row.PrintDef = "grid";
        row.RefTable = "QDB";
        row.Doc = added;
        FRows.push_back(row);
      }
    }
  }
  const std::vector<TBatchRow>& Rows() const { return FRows; }

private:
  TAllDoc FProject;
  std::vector<TBatchRow> FRows;
};

// Runs the batch of `pages` pages to `file` once per round.
void RunBatchRounds(benchmark::State& state, int pages, int32_t target, const std::string& file) {
  TBenchProject project(pages / kPagesPerReport);
  TBatchRequest request = ProcessBatchRequest(file, target, bmMerged);
  SetWholeView(request, project.Rows());
  request.Print = ComPtr<IPrint>(new TBenchPrint);
  TBatchRunner runner;
  for (auto _ : state) runner.RunBatch(request);
  state.counters["pages"] = pages;
  state.counters["file_bytes"] = double(std::filesystem::file_size(file));
}

void BM_BatchToPdf(benchmark::State& state) {
  testing_support::TempFolder folder;
  RunBatchRounds(state, kReports * kPagesPerReport, btPdf, folder / "batch.pdf");
}
BENCHMARK(BM_BatchToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BatchPagesToPdf(benchmark::State& state) {
  testing_support::TempFolder folder;
  RunBatchRounds(state, static_cast<int>(state.range(0)), btPdf, folder / "batch.pdf");
}
BENCHMARK(BM_BatchPagesToPdf)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

// Workbooks need the spreadsheet server registered for a user of the bench's own.
void RunWorkbookRounds(benchmark::State& state, const char* extension) {
  testing_support::TempUserFolders user;
  if (!print_bench::RegisterSpreadsheetServer(TABULEX_LIBRARY_PATH)) {
    state.SkipWithError("cannot register the spreadsheet server");
    return;
  }
  testing_support::TempFolder folder;
  RunBatchRounds(state, static_cast<int>(state.range(0)), btExcel, folder / (std::string("batch") + extension));
}

void BM_BatchPagesToXls(benchmark::State& state) { RunWorkbookRounds(state, ".xls"); }
BENCHMARK(BM_BatchPagesToXls)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

void BM_BatchPagesToXlsx(benchmark::State& state) { RunWorkbookRounds(state, ".xlsx"); }
BENCHMARK(BM_BatchPagesToXlsx)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

// With LUMTREX_BENCH_KEEP=FOLDER, the last round's file is copied there as `name`, to look at.
void KeepCopy(const std::string& file, const char* name) {
  if (const char* folder = std::getenv("LUMTREX_BENCH_KEEP"))
    std::filesystem::copy_file(file, std::filesystem::path(folder) / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// The floor: the same lines and texts drawn by QPdfWriter on A4 pages at 600 dpi.
void DrawFloorRounds(benchmark::State& state, int pages) {
  testing_support::TempFolder folder;
  const std::string file = folder / "floor.pdf";
  for (auto _ : state) {
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    QFont font(QString::fromUtf8("宋体"));
    font.setPixelSize(60);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 4));
    for (int page = 0; page < pages; ++page) {
      if (page > 0) writer.newPage();
      for (int r = 0; r <= kRows; ++r) painter.drawLine(kLeft, kTop + r * kRowH, kLeft + kCols * kColW, kTop + r * kRowH);
      for (int c = 0; c <= kCols; ++c) painter.drawLine(kLeft + c * kColW, kTop, kLeft + c * kColW, kTop + kRows * kRowH);
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
          painter.drawText(QRect(kLeft + c * kColW, kTop + r * kRowH, kColW, kRowH),
                           (c < 3 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                           QString::fromStdString(CellText(page % kPagesPerReport + 1, r, c)));
    }
    painter.end();
  }
  state.counters["pages"] = pages;
  state.counters["file_bytes"] = double(std::filesystem::file_size(file));
  KeepCopy(file, "floor.pdf");
}

void BM_QPdfWriterFloor(benchmark::State& state) { DrawFloorRounds(state, kReports * kPagesPerReport); }
BENCHMARK(BM_QPdfWriterFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QPdfWriterFloorPages(benchmark::State& state) { DrawFloorRounds(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_QPdfWriterFloorPages)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
// The shipped report set of a bid file of 1,082 pages. The set's pages are counted from
// the PDF's page tree (one "/Type /Page" object per page).
void BM_ReportSetToPdf(benchmark::State& state) {
  testing_support::TempFolder folder;
  const std::string share = LUMTREX_SHARE_DIR "/";
  SysDir().SetSystem(share);
  static const TStartupStep steps[] = {
      {"dispatcher", [](TBindings& b) { b.Bind<BMainThreadDispatcher>(std::make_shared<TEventLoopDispatcher>()); }},
      {"headless", RunHeadlessStartup},
      {"printman", InitPrintManModule},
  };
  RunStartup(steps);
  const std::string zwq = folder / "large.ZWQ";
  sample_bid::WriteSampleZwq(zwq, {.Seed = 3, .Copies = static_cast<int>(state.range(0))});
  TBidLoadContext context(UnpackBidArchive(zwq, folder / ""), share + kBidDictionaryName, share);
  TakeProcessLoadInputs(context);
  TSjDoc set;
  TBidLoader loader;
  if (!CheckBidFile(context) || !loader.Load(context, set, false)) {
    state.SkipWithError("the generated file does not load");
    return;
  }
  PrjInfoMgr().AssignFrom(&context.Header);  // as the open command does: reports go by its data type
  batch_fixture::TCatalogueSelection selection(set);
  TBatchRunner runner;
  const std::string file = folder / "set.pdf";
  const TBatchRequest request = selection.Request(file, btPdf, bmMerged);
  for (auto _ : state) runner.RunBatch(request);
  std::ifstream pdf(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(pdf)), std::istreambuf_iterator<char>());
  int pages = 0;
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    pages += bytes.compare(at, 12, "/Type /Pages") != 0;
  state.counters["pages"] = pages;
  state.counters["file_bytes"] = double(bytes.size());
  KeepCopy(file, "set.pdf");
}
BENCHMARK(BM_ReportSetToPdf)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LUMTREX_VIRTUAL_PRINTER", "1", 0);
  platform::KeepWorkingSets();  // as every program's start-up does
  QGuiApplication app(argc, argv);
  // What writes when it is let go (the report catalogue's cache) goes before static teardown.
  auto release = platform::ScopeExit([] { platform::ReleaseProcessObjects(); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
