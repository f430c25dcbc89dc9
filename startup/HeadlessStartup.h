// The start-up of programs without windows (test tools, benchmarks, fuzzers), and the first
// step of the GUI program's: every module's registrations, in the order of the layers.
#pragma once

#include <span>

#include "startup/Startup.h"

// The steps: macro (the COM layer's log lines go to the program's log), doc (document classes,
// storages, the data saver, the user's identity, the clipboard count of the tables), tables (table pages), biddata (bid records, tables, the data
// dictionary).
std::span<const TStartupStep> HeadlessStartup();

// Runs HeadlessStartup() on `bindings` (a step of longer lists).
void RunHeadlessStartup(TBindings& bindings);
