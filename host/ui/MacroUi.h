// The Qt side of the macro language, bound in one step of a GUI program's start-up.
#pragma once

#include "platform/process/Bindings.h"

// Binds the macro editor and debugger window as the window every macro host opens
// (BDebugFormFactory). Call on the GUI thread after the QApplication exists.
void InstallMacroUi(TBindings& bindings);
