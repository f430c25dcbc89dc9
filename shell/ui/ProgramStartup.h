// The start-up of LumtrexPrinter: the GUI program's list of every module, then the shell's own
// steps in their order (start-up init, shell pages, the bid document window, the working
// folder, the bid tables' settings, the application macro host).
#pragma once

#include <span>

#include "startup/Startup.h"

std::span<const TStartupStep> ProgramStartup();
