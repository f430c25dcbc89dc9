// The Qt side of the print engine, bound in one step of a GUI program's start-up.
#pragma once

#include "platform/Bindings.h"

// Binds the print progress box (TRunPrintDlg).
void InstallPrintUi(TBindings& bindings);
