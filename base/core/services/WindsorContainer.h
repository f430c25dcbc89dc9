// The process-wide service container: modules register an implementing class under a key and a
// service interface at start-up; any code later resolves the service by interface, by key or
// by both and gets an interface reference. A singleton component hands out one kept instance,
// a transient one a new instance per request.
#pragma once

#include <any>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/objects/Interface.h"

enum TLifeStyle { lsSingleton = 0, lsTransient = 1 };

// Construction arguments of a component: each holds exactly one simple type (an integer or
// enumeration type, char, bool, a floating-point type or std::string).
using TSvcArguments = std::vector<std::any>;

// A constructor a class offers to the container: the types of its parameters, in order, and
// how to call it with the arguments of its simple parameters.
struct TSvcConstructor {
  std::vector<std::type_index> Params;  // every parameter's type (references and const removed)
  std::vector<bool> Simple;             // per parameter: takes part in argument matching
  TObject* (*Invoke)(const TSvcArguments& simpleArgs) = nullptr;  // raises what it raises
};

namespace platform {

template <class T>
using SvcParam = std::remove_cvref_t<T>;

template <class T>
constexpr bool IsSvcSimple = std::is_arithmetic_v<SvcParam<T>> || std::is_enum_v<SvcParam<T>> ||
                             std::is_same_v<SvcParam<T>, std::string>;

// The place of parameter `position` among the simple parameters of Args.
template <class... Args>
constexpr size_t SvcSimpleIndex(size_t position) {
  constexpr bool simple[] = {IsSvcSimple<Args>..., false};
  size_t index = 0;
  for (size_t i = 0; i < position; ++i)
    if (simple[i]) ++index;
  return index;
}

// The argument of parameter `I` among Args: its simple argument, or a value-initialised one
// for a parameter that is not simple.
template <size_t I, class... Args>
SvcParam<std::tuple_element_t<I, std::tuple<Args...>>> SvcArgument(const TSvcArguments& args) {
  using P = SvcParam<std::tuple_element_t<I, std::tuple<Args...>>>;
  if constexpr (IsSvcSimple<P>) {
    return std::any_cast<P>(args.at(SvcSimpleIndex<Args...>(I)));
  } else {
    return P{};
  }
}

template <class T, class... Args, size_t... I>
TObject* InvokeSvcConstructor(const TSvcArguments& args, std::index_sequence<I...>) {
  return new T(SvcArgument<I, Args...>(args)...);
}

}  // namespace platform

// The constructor T(Args...), for RegisterSvcConstructors.
template <class T, class... Args>
TSvcConstructor SvcConstructor() {
  return {{std::type_index(typeid(platform::SvcParam<Args>))...},
          {platform::IsSvcSimple<Args>...},
          [](const TSvcArguments& args) -> TObject* {
            return platform::InvokeSvcConstructor<T, Args...>(args,
                                                              std::index_sequence_for<Args...>());
          }};
}

// Declares the constructors a class itself declares, in declaration order. A class that
// declares none offers those of its ancestors; a class without any is created by its factory.
void RegisterSvcConstructors(const TClassInfo& Implement, std::vector<TSvcConstructor> ctors);

// Notes a service interface that code linked into the program asks the container for; true.
bool NoteAskedService(const TInterfaceInfo& (*service)()) noexcept;
// Every service interface that code linked into this program asks for through the typed
// forms of IWindsorContainer (Resolve<I>, HasService<I>), by name: what a check of the
// program's start-up expects registered.
std::vector<const TInterfaceInfo*> AskedServices();

// One registration as GetServiceList reports it.
struct TServiceItem {
  std::string Key;
  const TClassInfo* Implement = nullptr;
};

// One registration in full, as RemoveComponent hands it back: AddComponent with these values
// registers it again.
struct TComponentItem {
  std::string Key;
  const TInterfaceInfo* Service = nullptr;
  const TClassInfo* Implement = nullptr;
  TLifeStyle LifeStyle = lsSingleton;
  TSvcArguments Arguments;
};

class IWindsorContainer : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IWindsorContainer, IInterface, "{8BC27133-3994-439F-862B-F0AAC88A8A1E}")

  // One constant of a registration's argument list; text constants become std::string.
  struct TVarRec {
    template <class T>
      requires(std::is_arithmetic_v<T> || std::is_enum_v<T>)
    TVarRec(T value) : Value(value) {}
    TVarRec(const char* value) : Value(std::string(value)) {}
    TVarRec(std::string value) : Value(std::move(value)) {}
    std::any Value;
  };

  // Registers under the service's type name ("IDataSaver"). Every AddComponent raises
  // Exception "Component has added" when the key is registered already.
  virtual void AddComponent(const TInterfaceInfo& Service, const TClassInfo& Implement,
                            TLifeStyle LifeStyle) = 0;
  virtual void AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                            const TClassInfo& Implement, TLifeStyle LifeStyle) = 0;
  // With construction arguments, which choose the constructor.
  virtual void AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                            const TClassInfo& Implement, TLifeStyle LifeStyle,
                            const TSvcArguments& Arguments) = 0;
  virtual void AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                            const TClassInfo& Implement, TLifeStyle LifeStyle,
                            std::initializer_list<TVarRec> Arguments) = 0;
  // The object of the component registered under the key for that service; empty when the key
  // is not registered, is registered for another service, or the class does not implement the
  // service. A constructor's error passes through.
  virtual ComPtr<IInterface> Resolve(std::string_view Key, const TInterfaceInfo& Service) = 0;
  // The first component registered for the service.
  virtual ComPtr<IInterface> Resolve(const TInterfaceInfo& Service) = 0;
  // The component registered under the key, for its own service.
  virtual ComPtr<IInterface> Resolve(std::string_view Key) = 0;
  virtual bool HasService(const TInterfaceInfo& Service) = 0;
  virtual bool HasService(std::string_view Key) = 0;
  // Key and class of every component registered for the service, in registration order.
  virtual std::vector<TServiceItem> GetServiceList(const TInterfaceInfo& Service) = 0;
  // Drops the kept instance of the component; true when it had one.
  virtual bool ReleaseService(std::string_view Key) = 0;
  virtual bool ReleaseService(const TInterfaceInfo& Service) = 0;
  // Takes the registration under the key out of the container and releases the instance it
  // keeps (an object still referenced elsewhere lives on); the key is free again. Answers the
  // registration taken out, none when the key is not registered.
  virtual std::optional<TComponentItem> RemoveComponent(std::string_view Key) = 0;

  // Typed forms: the service as its interface type. Code asks through these, so the program's
  // start-up can be checked against what it asks for (AskedServices).
  template <class I>
  ComPtr<I> Resolve() {
    (void)FAsked<I>;
    return Resolve(I::StaticInterface()).template As<I>();
  }
  template <class I>
  ComPtr<I> Resolve(std::string_view Key) {
    (void)FAsked<I>;
    return Resolve(Key, I::StaticInterface()).template As<I>();
  }
  template <class I>
  bool HasService() {
    (void)FAsked<I>;
    return HasService(I::StaticInterface());
  }

private:
  template <class I>
  static inline const bool FAsked = NoteAskedService(&I::StaticInterface);
};

class TWindsorContainer : public TInterfacedObject, public IWindsorContainer {
  LUMTREX_CLASS(TWindsorContainer, TInterfacedObject, IWindsorContainer)
public:
  TWindsorContainer();
  ~TWindsorContainer() override;

  void AddComponent(const TInterfaceInfo& Service, const TClassInfo& Implement,
                    TLifeStyle LifeStyle) override;
  void AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                    const TClassInfo& Implement, TLifeStyle LifeStyle) override;
  void AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                    const TClassInfo& Implement, TLifeStyle LifeStyle,
                    const TSvcArguments& Arguments) override;
  void AddComponent(std::string_view Key, const TInterfaceInfo& Service,
                    const TClassInfo& Implement, TLifeStyle LifeStyle,
                    std::initializer_list<TVarRec> Arguments) override;
  ComPtr<IInterface> Resolve(std::string_view Key, const TInterfaceInfo& Service) override;
  ComPtr<IInterface> Resolve(const TInterfaceInfo& Service) override;
  ComPtr<IInterface> Resolve(std::string_view Key) override;
  bool HasService(const TInterfaceInfo& Service) override;
  bool HasService(std::string_view Key) override;
  std::vector<TServiceItem> GetServiceList(const TInterfaceInfo& Service) override;
  bool ReleaseService(std::string_view Key) override;
  bool ReleaseService(const TInterfaceInfo& Service) override;
  std::optional<TComponentItem> RemoveComponent(std::string_view Key) override;
  using IWindsorContainer::HasService;
  using IWindsorContainer::Resolve;

private:
  struct TSvcComponent;
  struct TComponentList;
  std::unique_ptr<TComponentList> FList;
};

// The process-wide container, created at first use and released at the end of the process.
IWindsorContainer& WindsorContainer();
