#include "tables/gen/AppMacroHost.h"

#include "base/core/services/WindsorContainer.h"

ComPtr<IAppMacroHost> AppMacroHost() {
  IWindsorContainer& container = WindsorContainer();
  if (!container.HasService(IAppMacroHost::StaticInterface())) return {};
  return container.Resolve<IAppMacroHost>();
}
