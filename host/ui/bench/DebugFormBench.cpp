// A loop of a million iterations run by a TSupperMacro on its own and with the macro editor
// and debugger window attached (no breakpoint), in the same run: the window's running event
// (after every line) must cost little.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <memory>

#include "base/core/services/MainThreadDispatcher.h"
#include "macro/funcs/SupperMacro.h"
#include "host/ui/DebugForm.h"
#include "platform/process/Bindings.h"

namespace {

const std::vector<std::string> kLoop = {
    "S := 0",
    "FOR I := 1 TO 1000000 DO",
    "  S := S + I",
    "NEXT",
    "RETURN S",
};

// Pending Qt events, as the GUI binds them.
class TQtEvents : public IProcessEventsService {
public:
  void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
};

double gAlone = 0, gAttached = 0;

void RunLoop(benchmark::State& state, bool attached, double& seconds) {
  TSupperMacro macro;
  std::unique_ptr<TDebugForm> form;
  if (attached) {
    form = std::make_unique<TDebugForm>();
    form->SetMacro(&macro);
  }
  macro.SetMacros(kLoop);
  Variant value;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!macro.RunFunc(value)) {
      state.SkipWithError(macro.ErrorMessage().c_str());
      break;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(value);
  }
  if (value.AsString() != "500000500000") state.SkipWithError("wrong sum");
}

void BM_LoopAlone(benchmark::State& state) { RunLoop(state, false, gAlone); }
void BM_LoopWithDebugWindow(benchmark::State& state) { RunLoop(state, true, gAttached); }
BENCHMARK(BM_LoopAlone)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopWithDebugWindow)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  static int qtArgc = 1;
  static char name[] = "debug_form_bench";
  static char* qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);
  Bindings().Bind<BProcessEvents>(std::make_shared<TQtEvents>());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gAlone > 0 && gAttached > 0)
    std::printf("with the window / alone, last run: %.2f (%.1f ms / %.1f ms)\n", gAttached / gAlone,
                gAttached * 1000, gAlone * 1000);
  return 0;
}
