#include "shell/AppMacroHostLink.h"

#include <string>
#include <vector>

#include "PrintMan/batch/BatchIntf.h"
#include "base/core/services/WindsorContainer.h"
#include "doc/model/DataPage.h"
#include "host/ObjDebugMacro.h"
#include "macro/lang/Macro.h"

namespace {

TObjDebugMacro* BoundHost() { return Bindings().Get<BAppMacroHost>(); }

bool HostHasFunction(TObjDebugMacro* host, std::string_view name) {
  const TMacro* macro = host ? host->Macro() : nullptr;
  return macro && macro->GetFuncEnter(name) != 0;
}

bool HostCall(TObjDebugMacro* host, std::string_view name, std::span<const Variant> args, Variant& result) {
  return host && host->CallFunc(std::string(name), args, result);
}

// The batch print's view of the host it was made with.
class TBatchMacroHostLink : public IBatchMacroHost {
public:
  explicit TBatchMacroHostLink(TObjDebugMacro* host) : FHost(host) {}
  bool HasFunction(std::string_view name) override { return HostHasFunction(FHost, name); }
  bool CallFunc(std::string_view name, const std::vector<Variant>& args, Variant& result) override {
    return HostCall(FHost, name, args, result);
  }

private:
  TObjDebugMacro* FHost;
};

}  // namespace

bool TAppMacroHostLink::HasFunction(std::string_view name) { return HostHasFunction(BoundHost(), name); }

void TAppMacroHostLink::SetObject(TDataPageBase* page) {
  if (TObjDebugMacro* host = BoundHost()) host->SetObject(page);
}

bool TAppMacroHostLink::CallFunction(std::string_view name, std::span<const Variant> args, Variant& result) {
  return HostCall(BoundHost(), name, args, result);
}

void RegisterAppMacroHostLinks(TBindings& bindings) {
  IWindsorContainer& container = WindsorContainer();
  if (!container.HasService<IAppMacroHost>())
    container.AddComponent(IAppMacroHost::StaticInterface(), TAppMacroHostLink::StaticClass(), lsSingleton);
  bindings.Bind<BBatchMacroHost>([]() -> std::shared_ptr<IBatchMacroHost> {
    TObjDebugMacro* host = BoundHost();
    return host ? std::make_shared<TBatchMacroHostLink>(host) : nullptr;
  });
}
