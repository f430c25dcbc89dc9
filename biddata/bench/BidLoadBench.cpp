// Loads a synthetic bid file of about 100 MB of GB2312 XML in its unit files (another size in MB
// through BID_LOAD_BENCH_MB, e.g. 512; only when asked, CI runs 100), and measures the
// floor a load cannot beat in the same run: inflating every entry, converting it from code page
// 936 to UTF-8, parsing it with the XML layer and touching every attribute. BM_Load fills the
// standard documents made from the installed ".MBDX" templates (the program's own tables and
// rows); BM_LoadStandIn and BM_LoadLeanRows fill stand-in tables (tests/FakeBidTables.h), which
// leaves the loader's own cost.
// Counters: XML bytes, rows, peak resident memory of the run (VmHWM, reset before it), the
// resident memory when it began and the difference (what the run itself added).
//
//   build/biddata/bid_load_bench --benchmark_filter=Floor
//   build/biddata/bid_load_bench --benchmark_filter=BM_Load/
//   BID_LOAD_BENCH_MB=512 build/biddata/bid_load_bench --benchmark_filter=BM_Load/
// (run them separately: the peak memory counter is per process).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BidFixture.h"
#include "FakeBidTables.h"
#include "doc/SjDoc.h"
#include "biddata/load/BidLoader.h"
#include "biddata/BidModule.h"
#include "platform/CodePage.h"
#include "platform/XmlDom.h"
#include "platform/ZipArchive.h"
#include "startup/HeadlessStartup.h"

namespace {

constexpr int kUnits = 8;

// The UTF-8 text to write: 1.28 times the size wanted in code page 936 (100 MB unless
// BID_LOAD_BENCH_MB says otherwise).
int64_t TargetBytes() {
  int64_t mb = 100;
  if (const char* text = std::getenv("BID_LOAD_BENCH_MB"); text && std::atoll(text) > 0) mb = std::atoll(text);
  return mb * (int64_t{128} << 20) / 100;
}

struct TBenchFiles {
  std::string Folder = std::filesystem::temp_directory_path() / ("bid-bench-" + std::to_string(::getpid()));
  bid_fixture::TInstalledSystem Installed{Folder, LUMTREX_SHARE_DIR};
  std::string Bid = Folder + "/large.ZWQ";
  int64_t Rows = 0;
  int64_t XmlBytes = 0;
  TBenchFiles() {
    Rows = bid_fixture::BuildLargeBidFile(Bid, TargetBytes(), kUnits);
    platform::ZipArchive zip(Bid, platform::ZipOpenMode::ReadOnly);
    for (size_t i = 0; i < zip.Count(); ++i) XmlBytes += static_cast<int64_t>(zip.Info(i).Size);
  }
  ~TBenchFiles() {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

TBenchFiles& Files() {
  static TBenchFiles files;
  return files;
}

// A number of /proc/self/status in MB ("VmHWM:", "VmRSS:").
double StatusMB(const char* key) { return static_cast<double>(bid_fixture::SelfStatusKb(key)) / 1024.0; }

// The resident memory before the measured runs: the program, its libraries and what the
// fixture's writing left with the allocator.
double gBaselineMB = 0;

void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  gBaselineMB = StatusMB("VmRSS:");
}

double PeakMB() { return StatusMB("VmHWM:"); }

void Counters(benchmark::State& state) {
  state.counters["xml_MB"] = static_cast<double>(Files().XmlBytes) / (1 << 20);
  state.counters["rows"] = static_cast<double>(Files().Rows);
  state.counters["peak_MB"] = PeakMB();
  state.counters["base_MB"] = gBaselineMB;
  state.counters["added_MB"] = PeakMB() - gBaselineMB;
  state.SetBytesProcessed(state.iterations() * Files().XmlBytes);
}

void BM_Floor(benchmark::State& state) {
  TBenchFiles& files = Files();
  ResetPeak();
  for (auto _ : state) {
    platform::ZipArchive zip(files.Bid, platform::ZipOpenMode::ReadOnly);
    size_t touched = 0;
    std::string utf8;
    for (size_t i = 0; i < zip.Count(); ++i) {
      std::string bytes = zip.Read(i);
      platform::Cp936ToUtf8(bytes, utf8);
      platform::XmlDocument doc;
      doc.LoadText(utf8);
      platform::XmlNode root = doc.Node();
      for (platform::XmlNode n = root; n;) {
        for (auto a = n.FirstAttribute(); a; a = a.Next()) touched += a.Name().size() + a.Value().size();
        if (platform::XmlNode c = n.FirstChild()) {
          n = c;
          continue;
        }
        while (n && n != root && !n.NextSibling()) n = n.Parent();
        if (!n || n == root) break;
        n = n.NextSibling();
      }
    }
    benchmark::DoNotOptimize(touched);
  }
  Counters(state);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole load into the program's tables.
void BM_Load(benchmark::State& state) {
  TBenchFiles& files = Files();
  RunStartup(HeadlessStartup());
  ResetPeak();
  for (auto _ : state) {
    auto set = std::make_unique<TSjDoc>();
    TBidLoader loader;
    if (!loader.Load(files.Bid, *set, false)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(set->Count());
    // Closing the project is not part of the load.
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  Counters(state);
  FinalizeBidDataModule();
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole load into stand-in tables; with `lean` rows keep no values.
void LoadRuns(benchmark::State& state, bool lean) {
  TBenchFiles& files = Files();
  fake_bid::TTable::LeanRows = lean;
  ResetPeak();
  for (auto _ : state) {
    fake_bid::TSjDoc set;
    TBidLoader loader;
    if (!loader.Load(files.Bid, set, false)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(set.Count());
  }
  fake_bid::TTable::LeanRows = false;
  Counters(state);
}

void BM_LoadStandIn(benchmark::State& state) { LoadRuns(state, false); }
BENCHMARK(BM_LoadStandIn)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadLeanRows(benchmark::State& state) { LoadRuns(state, true); }
BENCHMARK(BM_LoadLeanRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
