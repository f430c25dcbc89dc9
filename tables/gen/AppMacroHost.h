// The application's macro host as the general row table sees it: the table runs the user
// functions BEFOREGENSTRTBLCALC and AFTERGENHSRECALC of the host's script around its
// calculation. The application registers its host in the service container under this
// interface; without one the table runs no hook. AppMacroHost() is the one place the table
// looks the host up.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/objects/Interface.h"
#include "platform/objects/Variant.h"

class TDataPageBase;

class IAppMacroHost : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IAppMacroHost, IInterface, "{5E0B7C3A-9D41-4F7E-A2C6-3B18E4D9F061}")

  // Whether the host's script has the function.
  virtual bool HasFunction(std::string_view name) = 0;
  // Makes the page the object the host's script works on.
  virtual void SetObject(TDataPageBase* page) = 0;
  // Runs the function with the arguments; false when it did not run.
  virtual bool CallFunction(std::string_view name, std::span<const Variant> args, Variant& result) = 0;
};

// The host registered in the service container; empty when none is.
ComPtr<IAppMacroHost> AppMacroHost();
