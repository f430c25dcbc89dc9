#include "tables/gen/AppMacroHost.h"

#include "base/core/services/WindsorContainer.h"
#include "tables/gen/GenTableUi.h"

ComPtr<IAppMacroHost> AppMacroHost() {
  IWindsorContainer& container = WindsorContainer();
  if (!container.HasService(IAppMacroHost::StaticInterface())) return {};
  return container.Resolve<IAppMacroHost>();
}

ComPtr<IGenTableUi> GenTableUi() {
  IWindsorContainer& container = WindsorContainer();
  if (!container.HasService(IGenTableUi::StaticInterface())) return {};
  return container.Resolve<IGenTableUi>();
}
