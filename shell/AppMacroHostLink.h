// The application macro host as the rest of the program reaches it: the main window's host
// (TSourceDebugFormZivFiler with the macro library "RunLib") is what the general row tables'
// calculation hooks (IAppMacroHost, a service of the container) and the batch print's optional
// functions (BBatchMacroHost: "GetFastSelectMenus", "GetFastSelectItems", "GetExcelSheetName1")
// run in. The main window binds its host (BAppMacroHost) while it lives; the links answer "no
// such function" while none is bound.
#pragma once

#include <span>
#include <string_view>

#include "platform/objects/Interface.h"
#include "platform/process/Bindings.h"
#include "tables/gen/AppMacroHost.h"

class TObjDebugMacro;

// The main window's macro host (not owned); none while the program starts or ends.
struct BAppMacroHost {
  using Type = TObjDebugMacro*;
  static constexpr std::string_view Name = "AppMacroHost";
  static Type Default() { return nullptr; }
};

// IAppMacroHost over the bound host.
class TAppMacroHostLink : public TInterfacedObject, public IAppMacroHost {
  LUMTREX_CLASS(TAppMacroHostLink, TInterfacedObject, IAppMacroHost)
public:
  bool HasFunction(std::string_view name) override;
  void SetObject(TDataPageBase* page) override;
  bool CallFunction(std::string_view name, std::span<const Variant> args, Variant& result) override;
};

// Registers the link as the IAppMacroHost service (one shared instance) and binds the batch
// print's macro host (BBatchMacroHost) to a link to the host bound when a run asks for it.
void RegisterAppMacroHostLinks(TBindings& bindings);
