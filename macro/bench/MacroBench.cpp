// Evaluation of an arithmetic expression with variables, and compilation of a long macro.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "macro/lang/Express.h"
#include "macro/lang/MacroFile.h"

namespace {

// An engine that answers the variables A to E from a small table.
class TBenchExpress : public TExpress {
public:
  bool GetVarValue(const std::string& name, Variant& value) override {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'E') {
      value = Variant(static_cast<double>(name[0] - 'A' + 1));
      return true;
    }
    return TExpress::GetVarValue(name, value);
  }
};

// 20 operators: + - * / ^ MOD and brackets over the variables A to E.
constexpr const char* kExpression =
    "A + B * C - D / E + (A + B) * (C - D) / E ^ 2 + A * B - C MOD 2 + D * E - A / B + C * D";

void BM_EvaluateExpression(benchmark::State& state) {
  TBenchExpress engine;
  Variant value;
  for (auto _ : state) {
    engine.Cal(kExpression, value);
    benchmark::DoNotOptimize(value);
  }
  if (engine.ErrorNum() != 0) state.SkipWithError("evaluation failed");
}
BENCHMARK(BM_EvaluateExpression)->Iterations(1000000)->Unit(benchmark::kNanosecond);

std::vector<std::string> MakeSource(int lines) {
  std::vector<std::string> source;
  source.reserve(static_cast<size_t>(lines));
  source.push_back("FUNCTION F(A, B)");
  source.push_back("RETURN A + B");
  while (static_cast<int>(source.size()) + 10 <= lines) {
    source.push_back("FOR I := 1 TO N DO");
    source.push_back("  IF I MOD 2 = 0 THEN");
    source.push_back("    X := X + I * 2 ; even");
    source.push_back("  ELSE");
    source.push_back("    Y := F(X, \"text\")");
    source.push_back("  ENDIF");
    source.push_back("  WHILE X > 100 DO");
    source.push_back("    X := X / 2");
    source.push_back("  ENDDO");
    source.push_back("NEXT");
  }
  while (static_cast<int>(source.size()) < lines) source.push_back("Z := 1");
  return source;
}

void BM_CompileMacro(benchmark::State& state) {
  std::vector<std::string> source = MakeSource(10000);
  TMacroFile macro;
  for (auto _ : state) {
    int32_t err = macro.AnsysMacro(source);
    if (err != 0) state.SkipWithError("compilation failed");
    benchmark::DoNotOptimize(macro.Macro().data());
  }
  state.counters["lines"] = static_cast<double>(macro.Macro().size());
}
BENCHMARK(BM_CompileMacro)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
