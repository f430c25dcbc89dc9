// Filling 2,000 fields of a 1,000-paragraph .docx through the Word functions and saving it,
// against opening, parsing, writing and zipping the same file unchanged, in the same run. The
// ratio of the two is printed at the end (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "macro/MacroModule.h"
#include "macro/funcs/WordIntf.h"
#include "platform/docx/WordDocument.h"
#include "platform/text/CodePage.h"

namespace {

namespace fs = std::filesystem;
using platform::docx::TBlock;
using platform::docx::TDocxFile;
using platform::docx::TRun;
using platform::docx::TRunKind;

constexpr int kParagraphs = 1000;

fs::path Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("lumtrex-word-bench-" + std::to_string(getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

// 1,000 paragraphs with two fields each, in a bold and a plain run.
std::string Source() {
  static const std::string path = [] {
    TDocxFile file;
    file.Body().Blocks.clear();
    auto bold = std::make_shared<platform::docx::TPropList>();
    bold->Set("w:b", "<w:b/>", false);
    for (int i = 0; i < kParagraphs; ++i) {
      TBlock b;
      std::string n = std::to_string(i);
      b.Para.Runs.push_back(TRun{TRunKind::Text, platform::Utf8ToUtf16("第" + n + "项：<#F" + std::to_string(2 * i) + "#>"), {}, bold});
      b.Para.Runs.push_back(
          TRun{TRunKind::Text, platform::Utf8ToUtf16("，金额 <#F" + std::to_string(2 * i + 1) + "#> 元。"), {}, nullptr});
      file.Body().Blocks.push_back(std::move(b));
    }
    std::string p = (Folder() / "source.docx").string();
    file.Save(p);
    return p;
  }();
  return path;
}

double gFillNs = 0, gFloorNs = 0;
// Processor time of the whole process per iteration (the zip's deflate threads included).
double gFillCpu = 0, gFloorCpu = 0;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_FillFieldsAndSave(benchmark::State& state) {
  std::string source = Source();
  std::string out = (Folder() / "filled.docx").string();
  std::vector<std::string> values;
  for (int k = 0; k < 2 * kParagraphs; ++k) values.push_back("F" + std::to_string(k) + "=值" + std::to_string(k));
  TWordIntf word;
  double cpu = ProcessCpuSeconds();
  for (auto _ : state) {
    if (!word.OpenFile(source) || !word.WorkDoc().FillByName(values) || !word.WorkDoc().SaveFile(out) ||
        !word.CloseCurDoc()) {
      state.SkipWithError("fill failed");
      return;
    }
  }
  gFillCpu = (ProcessCpuSeconds() - cpu) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FillFieldsAndSave)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_OpenParseWriteZip_Floor(benchmark::State& state) {
  std::string source = Source();
  std::string out = (Folder() / "copy.docx").string();
  double cpu = ProcessCpuSeconds();
  for (auto _ : state) {
    std::unique_ptr<TDocxFile> file = TDocxFile::Load(source);
    file->Save(out);
  }
  gFloorCpu = (ProcessCpuSeconds() - cpu) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OpenParseWriteZip_Floor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class TRatio : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.benchmark_name().find("FillFields") != std::string::npos) gFillNs = run.GetAdjustedRealTime();
      if (run.benchmark_name().find("Floor") != std::string::npos) gFloorNs = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  InitMacroModule(Bindings());
  benchmark::Initialize(&argc, argv);
  TRatio reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (gFloorNs > 0 && gFloorCpu > 0)
    std::printf("fill 2000 fields and save / open-parse-write-zip: real time %.3f, process time %.3f (goal <= 1.5)\n",
                gFillNs / gFloorNs, gFillCpu / gFloorCpu);
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
