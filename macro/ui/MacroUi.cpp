#include "macro/ui/MacroUi.h"

#include "macro/ui/DebugForm.h"

void InstallMacroUi(TBindings& bindings) { bindings.Bind<BDebugFormFactory>(TDebugFormFactory(&CreateDebugForm)); }
