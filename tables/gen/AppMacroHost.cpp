#include "tables/gen/AppMacroHost.h"

#include "base/core/services/WindsorContainer.h"
#include "platform/process/Bindings.h"
#include "tables/gen/GenTableUi.h"

ComPtr<IAppMacroHost> AppMacroHost() {
  IWindsorContainer& container = WindsorContainer();
  if (!container.HasService<IAppMacroHost>()) return {};
  return container.Resolve<IAppMacroHost>();
}

std::shared_ptr<IGenTableUi> GenTableUi() { return Bindings().Get<BGenTableUi>(); }
