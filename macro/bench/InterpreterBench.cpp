// Interpreter loops of 10^6 iterations, and the same loop run by lua5.4 in the same run for
// comparison (skipped when lua5.4 is not installed). After the benchmarks the ratio of the
// MiniMacro loop to the Lua loop is printed.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "macro/Macro.h"

namespace {

// A user function call, MOD, array reads and additions.
const std::vector<std::string> kCompareLoop = {
    "DIM A[100]",
    "FOR I := 1 TO 100 DO",
    "  A[I] := I",
    "NEXT",
    "S := 0",
    "FOR I := 1 TO 1000000 DO",
    "  Y := F(I)",
    "  S := S + Y MOD 7 + A[(I MOD 100) + 1]",
    "NEXT",
    "RETURN S",
    "FUNCTION F(X)",
    "RETURN X * 2 + 1",
};

constexpr const char* kLuaLoop =
    "local function f(x) return x * 2 + 1 end\n"
    "local a = {}; for i = 1, 100 do a[i] = i end\n"
    "local s = 0\n"
    "for i = 1, 1000000 do s = s + f(i) % 7 + a[(i % 100) + 1] end\n"
    "print(s)\n";

constexpr const char* kExpectedSum = "53500000";

// Seconds per run of each side of the comparison, wall clock and processor time, for the
// ratios printed at the end (processor time is steadier on a busy machine).
double gMacroSeconds = 0, gMacroCpuSeconds = 0;
double gLuaSeconds = 0, gLuaCpuSeconds = 0;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Processor time of the child processes that ended so far.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_MacroVsLua_MiniMacro(benchmark::State& state) {
  TMacro macro;
  macro.SetMacros(kCompareLoop);
  Variant value;
  auto total = std::chrono::steady_clock::duration::zero();
  int64_t runs = 0;
  double cpuStart = ThreadCpuSeconds();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!macro.RunFunc(value)) {
      state.SkipWithError(macro.ErrorMessage().c_str());
      return;
    }
    total += std::chrono::steady_clock::now() - start;
    ++runs;
    benchmark::DoNotOptimize(value);
  }
  if (value.AsString() != kExpectedSum) {
    state.SkipWithError(("wrong sum " + value.AsString()).c_str());
    return;
  }
  if (runs) {
    gMacroSeconds = Seconds(total) / static_cast<double>(runs);
    gMacroCpuSeconds = (ThreadCpuSeconds() - cpuStart) / static_cast<double>(runs);
  }
}
BENCHMARK(BM_MacroVsLua_MiniMacro)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The path of lua5.4 on PATH; empty when it is not installed.
std::string FindLua() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "lua5.4";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

// Runs lua5.4 on the script and returns what it printed; empty when it failed.
std::string RunLua(const std::string& lua, const std::string& script) {
  std::string command = "'" + lua + "' '" + script + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void BM_MacroVsLua_Lua54(benchmark::State& state) {
  std::string lua = FindLua();
  if (lua.empty()) {
    state.SkipWithError("lua5.4 is not installed: no comparison");
    for (auto _ : state) {
    }
    return;
  }
  std::filesystem::path script = std::filesystem::temp_directory_path() /
                                 ("lumtrex-bench-" + std::to_string(getpid()) + ".lua");
  std::ofstream(script) << kLuaLoop;
  auto total = std::chrono::steady_clock::duration::zero();
  int64_t runs = 0;
  std::string printed;
  double cpuStart = ChildrenCpuSeconds();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    printed = RunLua(lua, script.string());
    total += std::chrono::steady_clock::now() - start;
    ++runs;
  }
  std::filesystem::remove(script);
  if (printed != kExpectedSum) {
    state.SkipWithError(("lua5.4 printed " + printed).c_str());
    return;
  }
  if (runs) {
    gLuaSeconds = Seconds(total) / static_cast<double>(runs);
    gLuaCpuSeconds = (ChildrenCpuSeconds() - cpuStart) / static_cast<double>(runs);
  }
}
BENCHMARK(BM_MacroVsLua_Lua54)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Array writes and reads, a user function call and additions.
const std::vector<std::string> kLoop = {
    "DIM A[10]",
    "S := 0",
    "FOR I := 1 TO 1000000 DO",
    "  A[I MOD 10 + 1] := I * 2",
    "  Y := F(A[I MOD 10 + 1])",
    "  S := S + Y",
    "NEXT",
    "RETURN S",
    "FUNCTION F(X)",
    "RETURN X + 1",
};

void BM_MacroLoop(benchmark::State& state) {
  TMacro macro;
  macro.SetMacros(kLoop);
  Variant value;
  for (auto _ : state) {
    if (!macro.RunFunc(value)) {
      state.SkipWithError(macro.ErrorMessage().c_str());
      break;
    }
    benchmark::DoNotOptimize(value);
  }
  if (value.AsString() != "1000002000000") state.SkipWithError("wrong sum");
}
BENCHMARK(BM_MacroLoop)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gMacroSeconds > 0 && gLuaSeconds > 0) {
    std::printf("MiniMacro / lua5.4 on the same loop, wall clock: %.2f (%.1f ms / %.1f ms)\n",
                gMacroSeconds / gLuaSeconds, gMacroSeconds * 1000, gLuaSeconds * 1000);
    if (gLuaCpuSeconds > 0)
      std::printf("MiniMacro / lua5.4 on the same loop, processor time: %.2f (%.1f ms / %.1f ms)\n",
                  gMacroCpuSeconds / gLuaCpuSeconds, gMacroCpuSeconds * 1000, gLuaCpuSeconds * 1000);
  }
  return 0;
}
