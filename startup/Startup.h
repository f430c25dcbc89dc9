// A program's start-up is one table of steps, run in order: each step starts one module (its
// registrations, or the bindings of its Qt side). Every program keeps its table in one file,
// the way a small interpreter lists its libraries in one array: the headless list of tools,
// benchmarks and fuzzers is in HeadlessStartup.h, the GUI program's in shell/ui/ProgramStartup.h.
//
// This header needs only the platform layer, so the news daemon and Tabulex use it without
// linking the start-up library.
#pragma once

#include <exception>
#include <span>
#include <string_view>

#include "platform/process/Bindings.h"

// One step: the module it starts and what it does, on the binding set of the start-up.
struct TStartupStep {
  std::string_view Name;
  void (*Run)(TBindings& bindings);
};

// Thrown by a step that has already told the user why the program cannot go on: the start-up
// ends without a further message.
struct TStartupStopped : std::exception {
  const char* what() const noexcept override { return "start-up stopped"; }
};

// Runs the steps in order on `bindings`; a step's failure passes on and ends the start-up.
inline void RunStartup(std::span<const TStartupStep> steps, TBindings& bindings = Bindings()) {
  for (const TStartupStep& step : steps) step.Run(bindings);
}
