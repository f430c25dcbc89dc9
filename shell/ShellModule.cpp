#include "shell/ShellModule.h"

#include "shell/SourceDebugFormZivFiler.h"

void RegisterAppMacroHost() {
  TObjDebugMacro::SetHostClass([] { return std::make_unique<TSourceDebugForm>(); });
}

void RegisterZivFilerMacroHost() {
  TObjDebugMacro::SetHostClass([] { return std::make_unique<TSourceDebugFormZivFiler>(); });
}
