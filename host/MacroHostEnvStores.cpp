#include "host/MacroHostEnvStores.h"

#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "platform/process/Bindings.h"

std::shared_ptr<const TMacroHostEnv> MacroHostEnvFromProcess() {
  auto env = std::make_shared<TMacroHostEnv>();
  const TSysDir& dirs = SysDir();
  env->WorkDir = dirs.Work();
  env->SystemDir = dirs.System();
  env->DbfDir = dirs.SysDBF();
  env->TemplateDir = dirs.MbDef();
  env->TmpDir = dirs.Tmp();
  env->JgbDir = dirs.Jgb();
  env->Links = Bindings().Get<BHostProjectLinks>();
  env->HostClass = Bindings().Get<BObjMacroHostClass>();
  env->XmlManager = ResolveXmlManager();
  env->ErrorBox = MessageBoxService();
  return env;
}
