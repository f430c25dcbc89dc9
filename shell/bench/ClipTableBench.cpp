// The clipboard table on a pasted range of 10,000 rows × 20 columns: CLIPFORMTABLE and
// CLIPANSYSTABLE run through the interpreter of an application macro host, against the floor of
// splitting the same text at TAB and CR LF into strings, in the same run. After the benchmarks
// the ratio is printed (goal: at most 3).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/core/services/UiServices.h"
#include "host/MacroHostEnvStores.h"
#include "shell/SourceDebugForm.h"

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 20;

// A bill of quantities as a spreadsheet gives it: codes, names, units, quantities, prices,
// notes, a quoted cell with a TAB inside now and then.
std::string PastedRange() {
  static const char* const kNames[] = {"挖一般土方", "C30混凝土基础", "钢筋制作安装", "砖砌体", "抹灰"};
  static const char* const kUnits[] = {"m3", "t", "m2", "个", "10m"};
  std::string text;
  text.reserve(static_cast<size_t>(kRows) * kCols * 9);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (c) text += '\t';
      switch (c % 6) {
        case 0: text += "0101010" + std::to_string(r % 1000); break;
        case 1: text += kNames[r % 5]; break;
        case 2: text += kUnits[(r + c) % 5]; break;
        case 3: text += std::to_string(r % 977) + "." + std::to_string(c); break;
        case 4: text += r % 50 == 0 ? "\"说明\t见图\"" : std::to_string(r * 3 + c); break;
        default: text += r % 7 == 0 ? "" : "备注"; break;
      }
    }
    text += "\r\n";
  }
  return text;
}

const std::string& Text() {
  static const std::string text = PastedRange();
  return text;
}

class TFixedClipboard : public IClipboardService {
public:
  void SetText(const std::string&) override {}
  std::string GetText() override { return Text(); }
  bool HasFormat(const std::string&) override { return false; }
  void SetData(const std::string&, const std::string&) override {}
  bool GetData(const std::string&, std::string&) override { return false; }
  void Clear() override {}
};

double gHostSeconds = 0, gFloorSeconds = 0;

void BM_ClipFormAndAnsysThroughInterpreter(benchmark::State& state) {
  Bindings().Bind<BClipboard>(std::make_shared<TFixedClipboard>());
  TSourceDebugForm host(MacroHostEnvFromProcess());
  host.Macro()->SetMacros({"FUNCTION F()", "OK := CLIPFORMTABLE()", "OK := CLIPANSYSTABLE()",
                           "RETURN CLIPROWCOUNT() * 100 + CLIPCOLCOUNT()"});
  for (auto _ : state) {
    Variant result;
    if (!host.CallFunc("F", {}, result) || result.AsInteger() != kRows * 100 + kCols)
      state.SkipWithError("the macro did not read the range");
    benchmark::DoNotOptimize(result);
  }
  Bindings().Unbind<BClipboard>();
}

// The floor: the same text cut at TAB and CR LF into rows of strings.
void BM_SplitFloor(benchmark::State& state) {
  for (auto _ : state) {
    const std::string& text = Text();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\t') {
        row.emplace_back(text, start, i - start);
        start = i + 1;
      } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        row.emplace_back(text, start, i - start);
        rows.push_back(std::move(row));
        row.clear();
        start = ++i + 1;
      }
    }
    benchmark::DoNotOptimize(rows);
  }
}

}  // namespace

BENCHMARK(BM_ClipFormAndAnsysThroughInterpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitFloor)->Unit(benchmark::kMillisecond);

// Runs the benchmarks, then prints the ratio of the host's time to the floor's.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct TCollect : benchmark::ConsoleReporter {
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
        const double seconds = run.GetAdjustedRealTime() / 1e3;
        if (run.benchmark_name().find("ClipForm") != std::string::npos) gHostSeconds = seconds;
        if (run.benchmark_name().find("SplitFloor") != std::string::npos) gFloorSeconds = seconds;
      }
      ConsoleReporter::ReportRuns(runs);
    }
  } reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (gFloorSeconds > 0)
    std::printf("clipboard table %.2f ms, floor %.2f ms, ratio %.2f (goal <= 3)\n", gHostSeconds * 1e3,
                gFloorSeconds * 1e3, gHostSeconds / gFloorSeconds);
  benchmark::Shutdown();
  return 0;
}
