// Listing 10^4 templates of the personal template folder, ordered by a DWMB.ini of 5,000 names,
// against the floor of walking the folder and reading each template's header alone, in the same
// run. After the benchmarks the ratio is printed (goal: at most 2).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/core/settings/SysDir.h"
#include "doc/DocModule.h"
#include "doc/model/SjDoc.h"
#include "shell/PrjUserInfoManager.h"
#include "shell/ShellModule.h"
#include "shell/TemplateManager.h"
#include "testsupport/RatioReporter.h"

namespace {

constexpr int kTemplates = 10000;
constexpr int kListed = 5000;

std::string Folder() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("template-list-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "work" / "模板");
    return path.string() + "/";
  }();
  return folder;
}

// 10^4 templates in ten sub-folders; a DWMB.ini in each naming every second of its files in
// reverse order.
void MakeFixture() {
  static bool done = [] {
    InitializeDataPages();
    RegisterShellPages();
    SysDir().SetWork(Folder() + "work/");
    TSjDoc project;
    TPrjUserInfoManagertbl page(project.DocByIndex(0));
    const std::string root = Folder() + "work/模板/";
    const std::string first = root + "seed.MBT";
    SaveTemplateFile(&page, first, "说明");
    for (int d = 0; d < 10; ++d) {
      const std::string dir = root + "d" + std::to_string(d) + "/";
      std::filesystem::create_directories(dir);
      std::ofstream ini(dir + "DWMB.ini");
      ini << "[MBT]\n";
      for (int i = kTemplates / 10 - 1; i >= 0; --i) {
        if (i % 2 == 0) ini << "t" << d << "_" << i << "=\n";
        std::filesystem::copy_file(first, dir + "t" + std::to_string(d) + "_" + std::to_string(i) + ".MBT");
      }
    }
    std::filesystem::remove(first);
    return true;
  }();
  (void)done;
}

void BM_FloorWalkAndReadHeaders(benchmark::State& state) {
  MakeFixture();
  for (auto _ : state) {
    size_t count = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(Folder() + "work/模板/")) {
      if (entry.path().extension() != ".MBT") continue;
      std::string description;
      ReadTemplateHeader(entry.path().string(), description);
      count += description.size() > 0;
    }
    benchmark::DoNotOptimize(count);
  }
}

void BM_ListTemplates(benchmark::State& state) {
  MakeFixture();
  static_assert(kListed * 2 == kTemplates);
  TTemplateLister lister;
  for (auto _ : state) {
    auto rows = lister.FormDataList("MBT", 2, false);
    if (rows.size() != kTemplates) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(rows.data());
  }
}

BENCHMARK(BM_FloorWalkAndReadHeaders)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ListTemplates)->Unit(benchmark::kMillisecond)->MinTime(2);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter("ListTemplates", "list", 2);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  std::filesystem::remove_all(Folder());
  return 0;
}
