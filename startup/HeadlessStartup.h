// The start-up of programs without windows (test tools, benchmarks, fuzzers): every module's
// registrations, in the order of the layers. The GUI program names the same steps first in
// its own list.
#pragma once

#include <span>

#include "startup/Startup.h"

// The steps: signals (a write past the file size limit fails instead of ending the process),
// memory (the working sets are kept), macro (the COM layer's log lines go to the
// program's log), doc (document classes, storages, the data saver, the user's identity, the
// clipboard count of the tables), tables (table pages), biddata (bid records, tables, the data
// dictionary).
extern const TStartupStep kSignalsStep;
extern const TStartupStep kMemoryStep;
extern const TStartupStep kMacroStep;
extern const TStartupStep kDocStep;
extern const TStartupStep kTablesStep;
extern const TStartupStep kBidDataStep;

// The steps above, in that order.
std::span<const TStartupStep> HeadlessStartup();

// Runs HeadlessStartup() on `bindings`.
void RunHeadlessStartup(TBindings& bindings);
