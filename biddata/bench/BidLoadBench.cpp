// Loads a synthetic bid file of 100 MiB of XML in its unit files, GB2312 as the archive holds them
// (another size in MiB through BID_LOAD_BENCH_MB, e.g. 25, 400 or 512; only when asked, CI runs
// 100), in the layout the shipped node dictionary reads, with that dictionary and the shipped
// templates (share/, as the program reads them), and measures the
// floor a load cannot beat in the same run: inflating every entry, converting it from code page
// 936 to UTF-8, parsing it with the XML layer and touching every attribute. Each runs on files
// of eight unit projects: /0 rows that repeat one set of values, /1 names, codes, texts and
// numbers that differ row by row as in a real bid file (a repetitive file inflates and fills its
// tables faster and hides what real files cost); BM_Floor and BM_Load also on /2, the varied
// rows spread over many unit projects of the size a real project's have (about 2.3 MiB each, 44
// at 100 MiB: what each unit project costs beside its rows). BM_Load fills the standard documents made from the installed
// ".MBDX" templates (the program's own tables and rows); BM_LoadStandIn and BM_LoadLeanRows fill
// stand-in tables (tests/FakeBidTables.h), which leaves the loader's own cost; the stand-ins
// know the tests' node dictionary, so these two read files of the tests' layout (its size
// counted in UTF-8, about 1.3 times the XML the archive holds) with it. The counter xml_MB is
// MiB of XML as the archive holds it.
// Each side first runs once untimed (a warm-up): the first use of memory a process has never
// touched costs the system's page faults (in a virtual machine, the host's too), which a program
// pays once and not for every file it opens, and which would otherwise fall on whichever side ran
// first. BID_LOAD_BENCH_COLD=1 leaves the warm-up out: with one repetition of one side per
// process, the figures of a fresh process.
// BID_LOAD_BENCH_FILE=FILE.ZWQ loads that file in place of the generated varied one (/1), e.g. one
// of make_sample_bid --seed N --copies N or bid_dump --make-large ... --varied (rows are then not
// counted).
// Counters: XML bytes, rows, peak resident memory of the run (VmHWM, reset before it), the
// resident memory when it began and the difference (what the run itself added). BM_Load also
// gives the memory relief's checks per load and the highest working set they read (what the
// relief compares with its limit "MaxMrySize", 1000 MB by default).
//
//   build/biddata/bid_load_bench --benchmark_filter="BM_(Floor|Load)/[12]" --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true
//   BID_LOAD_BENCH_MB=512 build/biddata/bid_load_bench --benchmark_filter='BM_(Floor|Load)/[12]'
// (the peak memory counter is per process: run a side alone for its peak).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "biddata/tests/BidFixture.h"
#include "biddata/tests/FakeBidTables.h"
#include "doc/model/SjDoc.h"
#include "biddata/load/BidLoader.h"
#include "biddata/BidModule.h"
#include "platform/text/CodePage.h"
#include "platform/process/MemoryPolicy.h"
#include "platform/xml/XmlDom.h"
#include "platform/files/ZipArchive.h"
#include "startup/HeadlessStartup.h"

namespace {

constexpr int kUnits = 8;

// The files of the benchmarks' argument: eight unit projects of repeated or varied rows, or the
// varied rows over many unit projects.
enum TKind : int64_t { kRepeated = 0, kVaried = 1, kManyUnits = 2 };

// Both sides keep their working sets as the program does.
[[maybe_unused]] const bool kBidBenchWorkingSetsKept = (platform::KeepWorkingSets(), true);

// The XML to write, as the archive holds it: 100 MiB unless BID_LOAD_BENCH_MB says otherwise.
int64_t TargetBytes() {
  int64_t mb = 100;
  if (const char* text = std::getenv("BID_LOAD_BENCH_MB"); text && std::atoll(text) > 0) mb = std::atoll(text);
  return mb << 20;
}

// The untimed warm-up of each side: none with BID_LOAD_BENCH_COLD=1.
double WarmUpSeconds() {
  const char* cold = std::getenv("BID_LOAD_BENCH_COLD");
  return cold && std::strcmp(cold, "1") == 0 ? 0.0 : 0.01;
}

// The files of one kind (TKind), written when first asked for.
struct TBenchFile {
  std::string Bid;
  int64_t Rows = 0;
  int64_t XmlBytes = 0;
};

struct TBenchFiles {
  std::string Folder = std::filesystem::temp_directory_path() / ("bid-bench-" + std::to_string(::getpid()));
  TBenchFile Kinds[5];
  bid_fixture::TInstalledSystem Installed{Folder};  // the tests' dictionary, for the stand-ins
  // A load context of `file` with the shipped dictionary and templates.
  static TBidLoadContext Context(const std::string& file) {
    const std::string share = LUMTREX_SHARE_DIR "/";
    return TBidLoadContext(file, share + kBidDictionaryName, share);
  }
  // The file of the shipped layout, or with `tests` of the tests' layout (not of many units).
  const TBenchFile& Kind(int64_t kind, bool tests = false) {
    const bool varied = kind != kRepeated, many = kind == kManyUnits && !tests;
    TBenchFile& f = Kinds[many ? 4 : (varied ? 1 : 0) + (tests ? 2 : 0)];
    if (f.Bid.empty()) {
      const char* given = std::getenv("BID_LOAD_BENCH_FILE");
      if (kind == kVaried && given && *given && !tests) {
        f.Bid = given;  // a file made elsewhere (make_sample_bid, bid_dump --make-large), not changed
      } else {
        f.Bid = Folder + (many ? "/many" : varied ? "/varied" : "/large") + (tests ? "-tests.ZWQ" : ".ZWQ");
        f.Rows = bid_fixture::BuildLargeBidFile(f.Bid, TargetBytes(), many ? bid_fixture::ManyUnitsOf(TargetBytes()) : kUnits,
                                                varied, tests ? bid_fixture::TLargeLayout::Fixture : bid_fixture::TLargeLayout::Shipped);
      }
      platform::ZipArchive zip(f.Bid, platform::ZipOpenMode::ReadOnly);
      for (size_t i = 0; i < zip.Count(); ++i) f.XmlBytes += static_cast<int64_t>(zip.Info(i).Size);
      // The writing held the whole file's text; what it freed goes back to the system, so that
      // the peak of a run is the run's own and not the fixture's.
      ::malloc_trim(0);
    }
    return f;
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

// The resident memory before the measured runs: the program, its libraries, its start-up and
// what earlier runs left with the allocator (the fixture's writing gives its memory back).
double gBaselineMB = 0;

void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  gBaselineMB = StatusMB("VmRSS:");
}

double PeakMB() { return StatusMB("VmHWM:"); }

void Counters(benchmark::State& state, const TBenchFile& file) {
  state.counters["xml_MB"] = static_cast<double>(file.XmlBytes) / (1 << 20);
  state.counters["rows"] = static_cast<double>(file.Rows);
  state.counters["peak_MB"] = PeakMB();
  state.counters["base_MB"] = gBaselineMB;
  state.counters["added_MB"] = PeakMB() - gBaselineMB;
  state.SetBytesProcessed(state.iterations() * file.XmlBytes);
}

void BM_Floor(benchmark::State& state) {
  const TBenchFile& file = Files().Kind(state.range(0));
  ResetPeak();
  for (auto _ : state) benchmark::DoNotOptimize(bid_fixture::ReadBidFileFloor(file.Bid));
  Counters(state, file);
}
BENCHMARK(BM_Floor)->Arg(kRepeated)->Arg(kVaried)->Arg(kManyUnits)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MinWarmUpTime(WarmUpSeconds());

// The whole load into the program's tables.
void BM_Load(benchmark::State& state) {
  const TBenchFile& file = Files().Kind(state.range(0));
  RunStartup(HeadlessStartup());
  bid_fixture::TReliefWatch relief;
  ResetPeak();
  for (auto _ : state) {
    auto set = std::make_unique<TSjDoc>();
    TBidLoadContext context = TBenchFiles::Context(file.Bid);
    context.WorkingSetProbe = relief.Probe();
    TBidLoader loader;
    if (!loader.Load(context, *set, false)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(set->Count());
    // Closing the project is not part of the load.
    state.PauseTiming();
    set.reset();
    state.ResumeTiming();
  }
  Counters(state, file);
  state.counters["relief_checks"] = static_cast<double>(relief.Checks()) /
                                    static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["relief_read_MB"] = static_cast<double>(relief.HighestKb()) / 1024.0;
  FinalizeBidDataModule();
}
BENCHMARK(BM_Load)->Arg(kRepeated)->Arg(kVaried)->Arg(kManyUnits)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MinWarmUpTime(WarmUpSeconds());

// The whole load into stand-in tables; with `lean` rows keep no values.
void LoadRuns(benchmark::State& state, bool lean) {
  const TBenchFile& file = Files().Kind(state.range(0), true);
  fake_bid::TTable::LeanRows = lean;
  ResetPeak();
  for (auto _ : state) {
    fake_bid::TSjDoc set;
    TBidLoader loader;
    if (!loader.Load(Files().Installed.Context(file.Bid), set, false)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(set.Count());
  }
  fake_bid::TTable::LeanRows = false;
  Counters(state, file);
}

void BM_LoadStandIn(benchmark::State& state) { LoadRuns(state, false); }
BENCHMARK(BM_LoadStandIn)->Arg(kRepeated)->Arg(kVaried)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LoadLeanRows(benchmark::State& state) { LoadRuns(state, true); }
BENCHMARK(BM_LoadLeanRows)->Arg(kRepeated)->Arg(kVaried)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
