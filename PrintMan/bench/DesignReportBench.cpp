// Recreating the report catalogue over 10^4 templates in 100 folders from a warm cache: a new
// catalogue reads "ReportCache.tmp", lists the tree (no template is opened) and writes the cache
// when it ends.
//
// Floor: walking the same tree with std::filesystem and reading each file's size and
// modification time, in the same run. Goal: the catalogue within twice the floor.
//
//   build/PrintMan/design_report_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/UserDefReport.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kPerFolder = 100;

// The tree: folders "第N章" with templates "报表 N-M.pRpt", all copies of one real template.
struct TTree {
  TTree() {
    Root = Dir.Path() + "/报表/";
    const std::string sample = Dir / "sample.pRpt";
    printman::TUserDefReportBase report(nullptr);
    report.XgTable = "Q_QDB";
    report.SaveReportToFile(sample);
    std::ifstream in(sample, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int f = 1; f <= kFolders; ++f) {
      const std::string folder = Root + "第" + std::to_string(f) + "章/";
      fs::create_directories(folder);
      for (int t = 1; t <= kPerFolder; ++t)
        std::ofstream(folder + "报表 " + std::to_string(f) + "-" + std::to_string(t) + ".pRpt", std::ios::binary)
            << bytes;
    }
    CacheFile = Dir / "ReportCache.tmp";
    TDesignReport warm(CacheFile);
    warm.GetDsgReports(Root, 1);
  }
  testing_support::TempFolder Dir;
  std::string Root;
  std::string CacheFile;
};

TTree& Tree() {
  static TTree tree;
  return tree;
}

void BM_RecreateCatalogue(benchmark::State& state) {
  TTree& tree = Tree();
  for (auto _ : state) {
    TDesignReport catalogue(tree.CacheFile);
    const auto& list = catalogue.GetDsgReports(tree.Root, 1);
    if (list.size() != kFolders * (kPerFolder + 1) || catalogue.TemplateLoads() != 0) {
      state.SkipWithError("the catalogue opened templates or lost entries");
      break;
    }
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_RecreateCatalogue)->Unit(benchmark::kMillisecond);

void BM_FloorWalkSizeAndTime(benchmark::State& state) {
  TTree& tree = Tree();
  for (auto _ : state) {
    uintmax_t total = 0;
    int64_t times = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree.Root)) {
      if (!entry.is_regular_file()) continue;
      total += entry.file_size();
      times += entry.last_write_time().time_since_epoch().count();
    }
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(times);
  }
}
BENCHMARK(BM_FloorWalkSizeAndTime)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
