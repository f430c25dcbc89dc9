#include "testsupport/ScopedComponent.h"

TScopedComponent::TScopedComponent(std::string_view key, IWindsorContainer& container)
    : FContainer(container), FKey(key) {
  Take(key);
}

TScopedComponent::TScopedComponent(const TInterfaceInfo& service, IWindsorContainer& container)
    : FContainer(container), FService(&service) {
  for (const TServiceItem& item : FContainer.GetServiceList(service)) Take(item.Key);
}

TScopedComponent::TScopedComponent(std::string_view key, const TInterfaceInfo& service,
                                   const TClassInfo& implement, TLifeStyle lifeStyle,
                                   IWindsorContainer& container)
    : TScopedComponent(key, container) {
  // The delegated constructor has finished by now, so if this throws the destructor still runs and
  // restores what was taken.
  FContainer.AddComponent(key, service, implement, lifeStyle);
}

TScopedComponent::TScopedComponent(const TInterfaceInfo& service, const TClassInfo& implement,
                                   TLifeStyle lifeStyle, IWindsorContainer& container)
    : TScopedComponent(service, container) {
  FKey = service.Name();
  Take(FKey);  // the name may be registered for another service
  FContainer.AddComponent(FKey, service, implement, lifeStyle);
}

TScopedComponent::~TScopedComponent() {
  if (!FKey.empty()) FContainer.RemoveComponent(FKey);
  // Both removals come before the restoring loop; clearing the service afterwards would remove the
  // restored registrations too.
  if (FService)
    for (const TServiceItem& item : FContainer.GetServiceList(*FService)) FContainer.RemoveComponent(item.Key);
  for (const TComponentItem& item : FTaken) {
    FContainer.RemoveComponent(item.Key);  // registered again in the scope under another service
    FContainer.AddComponent(item.Key, *item.Service, *item.Implement, item.LifeStyle, item.Arguments);
  }
}

void TScopedComponent::Take(std::string_view key) {
  // A key with nothing registered adds no entry, so nothing is restored for it.
  if (auto taken = FContainer.RemoveComponent(key)) FTaken.push_back(std::move(*taken));
}
