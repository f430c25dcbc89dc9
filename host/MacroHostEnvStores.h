// The edge of the macro host: fills a host environment from the process (its folders, the
// project links and host class the start-up bound, the process's XML cache). Called where an
// operation starts (the main window, a command, what fills a print environment), never below.
#pragma once

#include <memory>

#include "host/ObjDebugMacro.h"

// The process's folders (SysDir), the bound BHostProjectLinks and BObjMacroHostClass, the
// XML cache of the service container and the bound message box, read now.
std::shared_ptr<const TMacroHostEnv> MacroHostEnvFromProcess();
