// Registrations of the process's service container that last for a scope. A guard covers a key
// or a service: it takes out what is registered there, may put a stand-in in its place, and
// when the scope ends removes whatever is registered there then and registers again what it
// took out. Tests run in one process so do not see one another's registrations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/core/services/WindsorContainer.h"

class TScopedComponent {
public:
  // Takes the registration under the key out for the scope.
  explicit TScopedComponent(std::string_view key, IWindsorContainer& container = WindsorContainer());
  // Takes every registration of the service out for the scope.
  explicit TScopedComponent(const TInterfaceInfo& service, IWindsorContainer& container = WindsorContainer());
  // Registers `implement` under `key` for the scope, in place of what is registered under it.
  TScopedComponent(std::string_view key, const TInterfaceInfo& service, const TClassInfo& implement,
                   TLifeStyle lifeStyle, IWindsorContainer& container = WindsorContainer());
  // Registers `implement` under the service's type name for the scope, in place of every
  // registration of the service: code that asks for the service gets the stand-in.
  TScopedComponent(const TInterfaceInfo& service, const TClassInfo& implement, TLifeStyle lifeStyle,
                   IWindsorContainer& container = WindsorContainer());
  // Registers again what was taken out, in its order, after the registrations that stay; a
  // singleton makes a new instance when it is next asked for.
  ~TScopedComponent();
  TScopedComponent(const TScopedComponent&) = delete;
  TScopedComponent& operator=(const TScopedComponent&) = delete;

private:
  void Take(std::string_view key);

  IWindsorContainer& FContainer;
  std::string FKey;                         // the key covered, if any
  const TInterfaceInfo* FService = nullptr;  // the service covered, if any
  std::vector<TComponentItem> FTaken;       // the registrations taken out, in registration order
};
