// Opens a synthetic bid file of about 100 MB (`bid_dump --make-large` writes the same kind) in
// the offscreen main window until the project tree and the first table show, against the floor
// of the same run: the load thread's RunBidLoad of the same file into a bare document set.
// Making the window and freeing the project are outside the timed part on both sides.
//
//   QT_QPA_PLATFORM=offscreen build/shell/ui/main_form_open_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>

#include <QApplication>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "biddata/tests/BidFixture.h"
#include "base/core/settings/SysDir.h"
#include "biddata/BidLoadInputs.h"
#include "biddata/load/BidLoader.h"
#include "biddata/load/LoadThread.h"
#include "biddata/ui/LoadThreadProgressView.h"
#include "doc/model/SjDoc.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/ProgramStartup.h"
#include "shell/ui/ZivFilerChildHost.h"
#include "testsupport/QtTestApp.h"

namespace {

// UTF-8 text; about 100 MB in code page 936. LUMTREX_BENCH_MB sets another size for a quick run.
int64_t TargetBytes() {
  const char* mb = std::getenv("LUMTREX_BENCH_MB");
  return (mb && std::atoi(mb) > 0 ? int64_t{std::atoi(mb)} : int64_t{128}) << 20;
}
constexpr int kUnits = 8;

struct TBenchFile {
  std::string Folder = std::filesystem::temp_directory_path() / ("main-form-bench-" + std::to_string(::getpid()));
  std::string Bid = Folder + "/large.ZWQ";
  TBenchFile() {
    std::filesystem::create_directories(Folder);
    bid_fixture::BuildLargeBidFile(Bid, TargetBytes(), kUnits);
  }
  ~TBenchFile() {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

TBenchFile& File() {
  static TBenchFile file;
  return file;
}

void Start() {
  static bool started = [] {
    EnsureQtApp();
    RunStartup(ProgramModules(), Bindings());
    // The synthetic file is of the fixture's layout: the fixture's node dictionary and
    // captions read it, beside the program's macro library; the templates stay the
    // installation's.
    const std::string sys = File().Folder + "/sys";
    bid_fixture::WriteSystemFolder(sys);
    std::filesystem::copy_file(SysDir().System() + "RunLib.MAS", sys + "/RunLib.MAS",
                               std::filesystem::copy_options::overwrite_existing);
    SysDir().SetSystem(sys + "/");
    return true;
  }();
  (void)started;
}

void BM_RunBidLoadFloor(benchmark::State& state) {
  Start();
  const std::string& bid = File().Bid;
  TZivLoadSjdataThread thread(ProcessLoadMainThread());
  if (thread.Suspended()) thread.Resume();
  // One untimed load first: the file in the page cache and the loader's one-time set-up (node
  // dictionary, templates) are paid before either side is timed.
  // The open command's files: the system folder's dictionary and templates.
  auto context = [&bid] { return TBidLoadContext(bid, SysDir().System() + kBidDictionaryName, SysDir().MbDef()); };
  // The busy form and the process's inputs as the main window's load has them.
  auto asTheWindow = [](TBidLoadContext& c) {
    c.Progress = [](bool show, int32_t number) { ShowZivProgressView(show, number, 0); };
    TakeProcessLoadInputs(c);
  };
  {
    TSjDoc warm;
    TBidLoadContext warmContext = context();
    asTheWindow(warmContext);
    RunBidLoad(thread, warmContext, warm);
  }
  for (auto _ : state) {
    auto set = std::make_unique<TSjDoc>();
    TBidLoadContext timed = context();
    asTheWindow(timed);
    if (!RunBidLoad(thread, timed, *set)) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(set->Count());
    // Freeing the project is no part of opening it.
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  thread.ShutdownAndWait(std::chrono::seconds(10));
}
BENCHMARK(BM_RunBidLoadFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MainWindowOpen(benchmark::State& state) {
  Start();
  const std::string& bid = File().Bid;
  for (auto _ : state) {
    // The window exists before the user opens a file, and closing it is no part of the open.
    state.PauseTiming();
    auto view = std::make_unique<TMainFormView>();
    state.ResumeTiming();
    view->OpenBidFile(bid);
    QApplication::processEvents();
    TZivFilerChildHost* child = view->ActiveForm();
    const char* missing = !child                                        ? "no document window"
                          : child->TreeView1->topLevelItemCount() == 0 ? "no project tree"
                          : !child->Frm()->CurTable()                  ? "no first table"
                                                                       : nullptr;
    if (missing) {
      state.SkipWithError(missing);
      break;
    }
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
