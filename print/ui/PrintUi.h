// The Qt side of the print engine, bound in one step of a GUI program's start-up.
#pragma once

#include "platform/process/Bindings.h"

// Binds the print progress box (TRunPrintDlg), the editor window of rich-text pages
// (TRichTextEditForm) and the printer device of print runs (TPrinterDevice).
void InstallPrintUi(TBindings& bindings);
