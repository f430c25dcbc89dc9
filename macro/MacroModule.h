// Start-up of the macro layer.
#pragma once

#include "platform/process/Bindings.h"

// Routes the COM layer's log lines (refused registration files and libraries) to the
// program's log, and binds the process's own COM classes ("Word.Application").
void InitMacroModule(TBindings& bindings);
