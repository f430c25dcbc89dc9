// The same loop run by MiniMacro and by lua5.4 at 10^5, 10^6 and 10^7 iterations, each timed
// inside its own process: MiniMacro by the processor time of this thread around the run, Lua by
// os.clock around the loop inside its script (the start-up of Lua and its shell is not counted).
// The two sides run in turns, round after round, each size long enough to be warm and repeated.
// After the benchmarks the ratio of the MiniMacro loop to the Lua loop (the median round of each
// side, so that a round slowed down by a busy machine does not count more than any other) is
// printed for each size (Lua is left out when lua5.4 is not installed), with the median, least
// and greatest ratio of the two runs of one round. Then a second loop, MiniMacro alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "macro/lang/Macro.h"
#include "testsupport/BenchRounds.h"

namespace {

// A user function call, MOD, array reads and additions, `count` times.
std::vector<std::string> CompareLoop(int64_t count) {
  return {
      "DIM A[100]",
      "FOR I := 1 TO 100 DO",
      "  A[I] := I",
      "NEXT",
      "S := 0",
      "FOR I := 1 TO " + std::to_string(count) + " DO",
      "  Y := F(I)",
      "  S := S + Y MOD 7 + A[(I MOD 100) + 1]",
      "NEXT",
      "RETURN S",
      "FUNCTION F(X)",
      "RETURN X * 2 + 1",
  };
}

// The same loop in Lua, run once to warm up and once timed; prints the sum and the seconds of
// the timed loop.
constexpr const char* kLuaLoop =
    "local n = tonumber(arg[1])\n"
    "local function f(x) return x * 2 + 1 end\n"
    "local function run()\n"
    "  local a = {}; for i = 1, 100 do a[i] = i end\n"
    "  local s = 0\n"
    "  for i = 1, n do s = s + f(i) % 7 + a[(i % 100) + 1] end\n"
    "  return s\n"
    "end\n"
    "run()\n"
    "local start = os.clock()\n"
    "local s = run()\n"
    "local seconds = os.clock() - start\n"
    "print(string.format('%d %.9f', s, seconds))\n";

// Seconds per loop of each side by size (the median run), for the ratios printed at the end.
std::map<int64_t, double> gMacroSeconds, gLuaSeconds;
// The ratio of each round's two runs by size, which met the same state of the machine.
std::map<int64_t, std::vector<double>> gRoundRatios;

using testing_support::MedianOf;
using testing_support::ThreadCpuSeconds;

// The sum the loop gives for `count` iterations, worked out here.
std::string ExpectedSum(int64_t count) {
  int64_t sum = 0;
  for (int64_t i = 1; i <= count; ++i) sum += (i * 2 + 1) % 7 + (i % 100) + 1;
  return std::to_string(sum);
}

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

// Runs lua5.4 on the script with the count and returns what it printed; empty when it failed.
std::string RunLua(const std::string& lua, const std::string& script, int64_t count) {
  std::string command = "'" + lua + "' '" + script + "' " + std::to_string(count);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  if (pclose(pipe) != 0) return {};
  return out;
}

// One round of each side per iteration, MiniMacro first in even rounds and Lua first in odd
// ones, so that both sides meet the same state of a shared machine; the iteration's time is
// the MiniMacro loop's. The medians of both sides go to the counters and the closing ratios.
void BM_MacroVsLua(benchmark::State& state, int64_t count) {
  const std::string lua = FindLua();
  const std::string expected = ExpectedSum(count);
  std::filesystem::path script = std::filesystem::temp_directory_path() /
                                 ("lumtrex-bench-" + std::to_string(getpid()) + ".lua");
  if (!lua.empty()) std::ofstream(script) << kLuaLoop;
  TMacro macro;
  macro.SetMacros(CompareLoop(count));
  Variant value;
  std::vector<double> macroRuns, luaRuns;
  std::string failure;
  auto runMacro = [&] {
    double start = ThreadCpuSeconds();
    if (!macro.RunFunc(value)) {
      failure = macro.ErrorMessage();
      return;
    }
    macroRuns.push_back(ThreadCpuSeconds() - start);
    if (value.AsString() != expected) failure = "wrong sum " + value.AsString() + ", expected " + expected;
  };
  auto runLua = [&] {
    if (lua.empty()) return;
    std::istringstream printed(RunLua(lua, script.string(), count));
    std::string sum;
    double seconds = 0;
    if (!(printed >> sum >> seconds)) failure = "lua5.4 failed";
    else if (sum != expected) failure = "lua5.4 printed " + sum + ", expected " + expected;
    else luaRuns.push_back(seconds);
  };
  for (auto _ : state) {
    if (macroRuns.size() % 2 == 0) {
      runMacro();
      runLua();
    } else {
      runLua();
      runMacro();
    }
    if (!failure.empty()) break;
    state.SetIterationTime(macroRuns.back());
    benchmark::DoNotOptimize(value);
  }
  if (!lua.empty()) std::filesystem::remove(script);
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  if (!macroRuns.empty()) {
    gMacroSeconds[count] = MedianOf(macroRuns);
    state.counters["minimacro_ms"] = gMacroSeconds[count] * 1000;
  }
  if (lua.empty()) {
    state.SetLabel("lua5.4 is not installed: no comparison");
  } else if (!luaRuns.empty()) {
    gLuaSeconds[count] = MedianOf(luaRuns);
    state.counters["lua_ms"] = gLuaSeconds[count] * 1000;
    state.counters["ratio"] = gMacroSeconds[count] / gLuaSeconds[count];
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(macroRuns.size(), luaRuns.size()); ++i)
      if (luaRuns[i] > 0) ratios.push_back(macroRuns[i] / luaRuns[i]);
    gRoundRatios[count] = std::move(ratios);
  }
}

void RegisterComparison() {
  for (int64_t count : {100000, 1000000, 10000000}) {
    auto* b = benchmark::RegisterBenchmark(("BM_MacroVsLua/" + std::to_string(count)).c_str(), BM_MacroVsLua, count);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    // A round of the largest size takes longer than the least time: five rounds, not one.
    if (count >= 10000000) b->Iterations(5);
    else b->MinTime(1.0);
  }
}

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
  RegisterComparison();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [count, macroSeconds] : gMacroSeconds) {
    auto lua = gLuaSeconds.find(count);
    if (lua == gLuaSeconds.end() || lua->second <= 0) continue;
    const std::vector<double>& ratios = gRoundRatios[count];
    if (ratios.empty()) continue;
    std::printf("MiniMacro / lua5.4 at %lld iterations, processor time in-process, median run: %.2f (%.2f ms / %.2f ms); "
                "round by round: median %.2f, %.2f to %.2f over %zu rounds\n",
                static_cast<long long>(count), macroSeconds / lua->second, macroSeconds * 1000,
                lua->second * 1000, MedianOf(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), ratios.size());
  }
  return 0;
}
