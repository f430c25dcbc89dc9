#include "host/ui/MacroUi.h"

#include "host/ui/DebugForm.h"

void InstallMacroUi(TBindings& bindings) { bindings.Bind<BDebugFormFactory>(TDebugFormFactory(&CreateDebugForm)); }
