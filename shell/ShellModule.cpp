#include "shell/ShellModule.h"

#include "doc/ObjManager.h"
#include "shell/PrjUserInfoManager.h"
#include "shell/ResourceListTables.h"
#include "shell/SourceDebugFormZivFiler.h"

void RegisterAppMacroHost(TBindings& bindings) {
  bindings.Bind<BObjMacroHostClass>([] { return std::make_unique<TSourceDebugForm>(); });
}

void RegisterZivFilerMacroHost(TBindings& bindings) {
  bindings.Bind<BObjMacroHostClass>([] { return std::make_unique<TSourceDebugFormZivFiler>(); });
}

void RegisterShellPages() {
  RegisterPrjUserInfoTable(GlobalObjManager());
  RegisterResourceListTables(GlobalObjManager());
}
