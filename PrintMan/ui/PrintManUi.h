// The window side of the report module, bound once at start-up.
#pragma once

class TBindings;

// Binds the view every cell grid report shows itself in, the print preview launchers
// (BPreviewPrintTable, BPreviewReport), the batch dialog, the designer and the table style
// dialog's services.
void InstallPrintManUi(TBindings& bindings);

// What the table style dialog asks of the report module: the report templates of the
// catalogue (BStyleTemplateCatalogue) and the macro text dialog "输入宏定义"
// (BStyleMacroTextEditor).
void InstallTableStyleServices(TBindings& bindings);
