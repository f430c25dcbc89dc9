#include "shell/ShellModule.h"

#include "doc/model/ObjManager.h"
#include "shell/PrjUserInfoManager.h"
#include "shell/ResourceListTables.h"
#include "shell/SourceDebugFormZivFiler.h"

void RegisterAppMacroHost(TBindings& bindings) {
  bindings.Bind<BObjMacroHostClass>(
      [](std::shared_ptr<const TMacroHostEnv> env) { return std::make_unique<TSourceDebugForm>(std::move(env)); });
}

void RegisterZivFilerMacroHost(TBindings& bindings) {
  bindings.Bind<BObjMacroHostClass>([](std::shared_ptr<const TMacroHostEnv> env) {
    return std::make_unique<TSourceDebugFormZivFiler>(std::move(env));
  });
}

void RegisterShellPages() {
  RegisterPrjUserInfoTable(GlobalObjManager());
  RegisterResourceListTables(GlobalObjManager());
}
