// A macro loop of 10^6 iterations with arithmetic, a user function call and array accesses.
// The same loop in Lua for comparison (lua5.4, `time lua5.4 loop.lua`):
//   local function f(x) return x + 1 end
//   local a, s = {}, 0
//   for i = 1, 1000000 do
//     a[i % 10 + 1] = i * 2
//     local y = f(a[i % 10 + 1])
//     s = s + y
//   end
//   print(s)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "macro/Macro.h"

namespace {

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

BENCHMARK_MAIN();
