// The window side of the report module, bound once at start-up.
#pragma once

class TBindings;

// Binds the view every cell grid report shows itself in and the print preview launchers
// (BPreviewPrintTable, BPreviewReport).
void InstallPrintManUi(TBindings& bindings);
