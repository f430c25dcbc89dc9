#include "shell/ShellModule.h"

#include "doc/ObjManager.h"
#include "shell/PrjUserInfoManager.h"
#include "shell/SourceDebugFormZivFiler.h"

void RegisterAppMacroHost() {
  TObjDebugMacro::SetHostClass([] { return std::make_unique<TSourceDebugForm>(); });
}

void RegisterZivFilerMacroHost() {
  TObjDebugMacro::SetHostClass([] { return std::make_unique<TSourceDebugFormZivFiler>(); });
}

void RegisterShellPages() { RegisterPrjUserInfoTable(GlobalObjManager()); }
