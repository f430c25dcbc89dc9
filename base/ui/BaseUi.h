// The Qt side of the base layer, bound in one step of a GUI program's start-up.
#pragma once

#include "platform/process/Bindings.h"

// Binds the Qt side of the base layer: the main-thread dispatcher (which also processes pending
// events), the message, input, warning and file dialogs, the progress windows, the clipboard,
// the busy cursor, the printer information and the custom dialog forms; registers the CJK font aliases first. Call on
// the GUI thread after the QApplication exists.
void InstallBaseUi(TBindings& bindings);
