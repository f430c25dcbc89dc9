// Start-up of the macro layer.
#pragma once

#include "platform/Bindings.h"

// Routes the COM layer's log lines (refused registration files and libraries) to the
// program's log.
void InitMacroModule(TBindings& bindings);
