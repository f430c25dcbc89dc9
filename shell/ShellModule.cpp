#include "shell/ShellModule.h"

#include "shell/SourceDebugFormZivFiler.h"

void RegisterAppMacroHost(TBindings& bindings) {
  bindings.Bind<BHostClass>([] { return std::make_unique<TSourceDebugForm>(); });
}

void RegisterZivFilerMacroHost(TBindings& bindings) {
  bindings.Bind<BHostClass>([] { return std::make_unique<TSourceDebugFormZivFiler>(); });
}
