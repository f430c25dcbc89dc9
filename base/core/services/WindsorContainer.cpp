#include "base/core/services/WindsorContainer.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/process/ProcessReads.h"

namespace {

// The constructors each class declares, as RegisterSvcConstructors gave them.
struct ConstructorTable {
  std::mutex Mutex;
  std::map<const TClassInfo*, std::vector<TSvcConstructor>> Classes;
};

ConstructorTable& Constructors() {
  static ConstructorTable table;
  return table;
}

// The constructors a class offers: its own, or when it declares none, those of its ancestors
// (nearest first).
std::vector<TSvcConstructor> ConstructorsOf(const TClassInfo& cls) {
  ConstructorTable& table = Constructors();
  std::lock_guard<std::mutex> guard(table.Mutex);
  std::vector<TSvcConstructor> found;
  if (auto own = table.Classes.find(&cls); own != table.Classes.end() && !own->second.empty())
    return own->second;
  for (const TClassInfo* c = cls.Parent(); c; c = c->Parent())
    if (auto it = table.Classes.find(c); it != table.Classes.end())
      found.insert(found.end(), it->second.begin(), it->second.end());
  return found;
}

// The first constructor whose simple parameters take exactly the arguments' types, in order.
std::optional<TSvcConstructor> ChooseConstructor(const TClassInfo& cls, const TSvcArguments& args) {
  for (TSvcConstructor& ctor : ConstructorsOf(cls)) {
    std::vector<std::type_index> simple;
    for (size_t i = 0; i < ctor.Params.size(); ++i)
      if (ctor.Simple[i]) simple.push_back(ctor.Params[i]);
    if (simple.size() != args.size()) continue;
    bool same = true;
    for (size_t i = 0; i < args.size() && same; ++i)
      same = simple[i] == std::type_index(args[i].type());
    if (same) return std::move(ctor);
  }
  return std::nullopt;
}

}  // namespace

void RegisterSvcConstructors(const TClassInfo& Implement, std::vector<TSvcConstructor> ctors) {
  ConstructorTable& table = Constructors();
  std::lock_guard<std::mutex> guard(table.Mutex);
  table.Classes[&Implement] = std::move(ctors);
}

struct TWindsorContainer::TSvcComponent {
  std::string Key;
  TSvcArguments Arguments;
  const TInterfaceInfo* Service = nullptr;
  const TClassInfo* Implement = nullptr;
  ComPtr<IInterface> Instance;  // guarded by the container's lock
  TLifeStyle LifeStyle = lsSingleton;
  std::optional<TSvcConstructor> AConstructor;
  std::mutex CreateLock;  // serialises the first creation of a singleton
};

// The registrations in order; its lock is the container's lock.
struct TWindsorContainer::TComponentList {
  std::recursive_mutex Lock;
  std::vector<std::shared_ptr<TSvcComponent>> Items;

  std::shared_ptr<TSvcComponent> ByKey(std::string_view key) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    for (const auto& c : Items)
      if (c->Key == key) return c;
    return nullptr;
  }
  std::shared_ptr<TSvcComponent> ByService(const TInterfaceInfo& service) {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    for (const auto& c : Items)
      if (c->Service == &service) return c;
    return nullptr;
  }
};

namespace {

// A new object of the component's class seen as the service; empty when the class does not
// implement it. Runs without the container's lock.
template <class Component>
ComPtr<IInterface> NewInstance(const Component& c) {
  std::unique_ptr<TObject> object(c.AConstructor ? c.AConstructor->Invoke(c.Arguments)
                                                 : c.Implement->Create().release());
  if (!object || !object->GetInterface(c.Service->IID())) return {};
  auto* root = dynamic_cast<IInterface*>(object.get());
  if (!root) return {};
  ComPtr<IInterface> reference(root);
  object.release();  // the reference count owns it now
  return reference;
}

}  // namespace

TWindsorContainer::TWindsorContainer() : FList(std::make_unique<TComponentList>()) {}

TWindsorContainer::~TWindsorContainer() = default;

void TWindsorContainer::AddComponent(const TInterfaceInfo& Service, const TClassInfo& Implement,
                                     TLifeStyle LifeStyle) {
  AddComponent(Service.Name(), Service, Implement, LifeStyle, TSvcArguments{});
}

void TWindsorContainer::AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                                     const TClassInfo& Implement, TLifeStyle LifeStyle) {
  AddComponent(Key, Service, Implement, LifeStyle, TSvcArguments{});
}

void TWindsorContainer::AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                                     const TClassInfo& Implement, TLifeStyle LifeStyle,
                                     std::initializer_list<TVarRec> Arguments) {
  TSvcArguments values;
  values.reserve(Arguments.size());
  for (const TVarRec& arg : Arguments) values.push_back(arg.Value);
  AddComponent(Key, Service, Implement, LifeStyle, values);
}

void TWindsorContainer::AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                                     const TClassInfo& Implement, TLifeStyle LifeStyle,
                                     const TSvcArguments& Arguments) {
  std::lock_guard<std::recursive_mutex> guard(FList->Lock);
  if (FList->ByKey(Key)) throw Exception("Component has added");
  auto c = std::make_shared<TSvcComponent>();
  c->Key = Key;
  c->Arguments = Arguments;
  c->Service = &Service;
  c->Implement = &Implement;
  c->LifeStyle = LifeStyle;
  c->AConstructor = ChooseConstructor(Implement, Arguments);
  FList->Items.push_back(std::move(c));
}

namespace {

// The component's kept instance, or a new one (kept for a singleton). Two threads resolving a
// singleton that does not exist yet wait for one another, so only one instance is kept.
template <class Component, class List>
ComPtr<IInterface> Obtain(Component& c, List& list) {
  if (c.LifeStyle != lsSingleton) return NewInstance(c);
  std::lock_guard<std::mutex> creating(c.CreateLock);
  {
    std::lock_guard<std::recursive_mutex> guard(list.Lock);
    if (c.Instance) return c.Instance;
  }
  ComPtr<IInterface> instance = NewInstance(c);
  std::lock_guard<std::recursive_mutex> guard(list.Lock);
  c.Instance = instance;
  return instance;
}

}  // namespace

ComPtr<IInterface> TWindsorContainer::Resolve(std::string_view Key, const TInterfaceInfo& Service) {
  auto c = FList->ByKey(Key);
  if (!c || c->Service != &Service) return {};
  return Obtain(*c, *FList);
}

ComPtr<IInterface> TWindsorContainer::Resolve(const TInterfaceInfo& Service) {
  auto c = FList->ByService(Service);
  return c ? Obtain(*c, *FList) : ComPtr<IInterface>();
}

ComPtr<IInterface> TWindsorContainer::Resolve(std::string_view Key) {
  auto c = FList->ByKey(Key);
  return c ? Obtain(*c, *FList) : ComPtr<IInterface>();
}

bool TWindsorContainer::HasService(const TInterfaceInfo& Service) {
  return FList->ByService(Service) != nullptr;
}

bool TWindsorContainer::HasService(std::string_view Key) { return FList->ByKey(Key) != nullptr; }

std::vector<TServiceItem> TWindsorContainer::GetServiceList(const TInterfaceInfo& Service) {
  std::lock_guard<std::recursive_mutex> guard(FList->Lock);
  std::vector<TServiceItem> items;
  for (const auto& c : FList->Items)
    if (c->Service == &Service) items.push_back({c->Key, c->Implement});
  return items;
}

namespace {

template <class Component, class List>
bool DropInstance(const std::shared_ptr<Component>& c, List& list) {
  if (!c) return false;
  ComPtr<IInterface> dropped;
  {
    std::lock_guard<std::recursive_mutex> guard(list.Lock);
    std::swap(dropped, c->Instance);
  }
  return static_cast<bool>(dropped);  // released after the lock is left
}

}  // namespace

bool TWindsorContainer::ReleaseService(std::string_view Key) {
  return DropInstance(FList->ByKey(Key), *FList);
}

bool TWindsorContainer::ReleaseService(const TInterfaceInfo& Service) {
  return DropInstance(FList->ByService(Service), *FList);
}

std::optional<TComponentItem> TWindsorContainer::RemoveComponent(std::string_view Key) {
  std::shared_ptr<TSvcComponent> removed;
  {
    std::lock_guard<std::recursive_mutex> guard(FList->Lock);
    auto& items = FList->Items;
    auto it = std::find_if(items.begin(), items.end(), [&](const auto& c) { return c->Key == Key; });
    if (it == items.end()) return std::nullopt;
    removed = std::move(*it);
    items.erase(it);
  }
  DropInstance(removed, *FList);
  return TComponentItem{removed->Key, removed->Service, removed->Implement, removed->LifeStyle,
                        removed->Arguments};
}

namespace {

struct TAskedServiceList {
  std::mutex Lock;
  std::vector<const TInterfaceInfo& (*)()> Services;
};

// Filled while the program's static objects are made; never freed.
TAskedServiceList& AskedServiceList() {
  static TAskedServiceList* const list = new TAskedServiceList();
  return *list;
}

}  // namespace

bool NoteAskedService(const TInterfaceInfo& (*service)()) noexcept {
  try {
    TAskedServiceList& list = AskedServiceList();
    std::lock_guard lock(list.Lock);
    list.Services.push_back(service);
  } catch (...) {
  }
  return true;
}

std::vector<const TInterfaceInfo*> AskedServices() {
  std::vector<const TInterfaceInfo& (*)()> services;
  {
    TAskedServiceList& list = AskedServiceList();
    std::lock_guard lock(list.Lock);
    services = list.Services;
  }
  std::vector<const TInterfaceInfo*> result;
  for (auto service : services) {
    const TInterfaceInfo* info = &service();
    if (std::find(result.begin(), result.end(), info) == result.end()) result.push_back(info);
  }
  std::sort(result.begin(), result.end(),
            [](const TInterfaceInfo* a, const TInterfaceInfo* b) { return a->Name() < b->Name(); });
  return result;
}

IWindsorContainer& WindsorContainer() {
  platform::NoteProcessRead("the service container");
  static ComPtr<IWindsorContainer> container(new TWindsorContainer);
  return *container;
}
