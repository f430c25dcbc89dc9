#include "PrintMan/sources/PrintDataSourceModule.h"

#include "PrintMan/sources/PrintDataSourceQz.h"
#include "platform/process/Bindings.h"
#include "print/devices/PrintEnvStores.h"

void RegisterPrintDataSource(TBindings& bindings) {
  bindings.Bind<printman::BPrintDataSourceClass>(&printman::TPrintDataSource_QZ::Class);
}

std::shared_ptr<const TPrintEnv> PrintEnvWithDataSourceFromStores() {
  auto env = std::make_shared<TPrintEnv>(*PrintEnvFromStores());
  env->PrintDataSourceClass = [] { return Bindings().Get<printman::BPrintDataSourceClass>(); };
  return env;
}
