// Class identity without typeid: every class of a family that is created by reference, found
// by name or tested for "is or descends from" carries one TClassInfo holding its name as the
// system spells it (which is also its XML element name), its parent, its factory and the
// interfaces it declares. A class joins with one line at the top of its body:
//
//   class TVqNewsRec : public TDataPacket {
//     LUMTREX_CLASS(TVqNewsRec, TDataPacket)
//     ...
//
// and an interface with LUMTREX_INTERFACE(IFoo, IParentOrVoid, "{GUID}").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Exception.h"
#include "platform/objects/Guid.h"

class TObject;

// Descriptor of an interface: its name, GUID and parent interface (none for a root).
class TInterfaceInfo {
public:
  // Raises EConvertError when `iidText` is no GUID text.
  TInterfaceInfo(std::string_view name, std::string_view iidText, const TInterfaceInfo* parent);
  TInterfaceInfo(const TInterfaceInfo&) = delete;
  TInterfaceInfo& operator=(const TInterfaceInfo&) = delete;

  const std::string& Name() const noexcept { return FName; }
  const TGUID& IID() const noexcept { return FIID; }
  const TInterfaceInfo* Parent() const noexcept { return FParent; }
  // True when this is `other` or one of its descendants.
  bool IsOrDescendsFrom(const TInterfaceInfo& other) const noexcept;

private:
  std::string FName;
  TGUID FIID;
  const TInterfaceInfo* FParent;
};

// One interface a class declares, with the cast from the object to that interface.
struct TInterfaceEntry {
  const TInterfaceInfo* Info;
  void* (*Cast)(TObject* object);
};

// Creates an object of a class; `owner` is passed to classes whose constructor takes one.
using TObjectFactory = TObject* (*)(TObject* owner);

// Descriptor of a class. One instance per class, compared by address.
class TClassInfo {
public:
  TClassInfo(std::string_view name, const TClassInfo* parent, TObjectFactory factory,
             std::vector<TInterfaceEntry> interfaces = {});
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  // The class name as the system spells it ("TDataPacket").
  const std::string& Name() const noexcept { return FName; }
  // The parent class; none for TObject.
  const TClassInfo* Parent() const noexcept { return FParent; }
  // False for abstract classes and classes without a usable constructor.
  bool CanCreate() const noexcept { return FFactory != nullptr; }
  // A new object of exactly this class; the caller owns it. Raises Exception
  // ("Cannot create instance of abstract class %s") when the class cannot be created.
  std::unique_ptr<TObject> Create(TObject* owner = nullptr) const;
  // As Create, typed: also raises Exception when this class is not T or a descendant of T.
  template <class T>
  std::unique_ptr<T> CreateAs(TObject* owner = nullptr) const;
  // True when this class is `ancestor` or descends from it.
  bool InheritsFrom(const TClassInfo& ancestor) const noexcept;
  // The interface entry declared for `iid` by this class or its nearest ancestor; none when
  // no class of the chain declares it.
  const TInterfaceEntry* FindInterface(const TGUID& iid) const noexcept;
  // The interfaces declared by this class itself (not its ancestors).
  const std::vector<TInterfaceEntry>& Interfaces() const noexcept { return FInterfaces; }

private:
  [[noreturn]] void RaiseNotA(const TClassInfo& wanted) const;
  TObject* NewObject(TObject* owner) const;

  std::string FName;
  const TClassInfo* FParent;
  TObjectFactory FFactory;
  std::vector<TInterfaceEntry> FInterfaces;
};

// Root of every class that carries a TClassInfo.
class TObject {
public:
  TObject() = default;
  virtual ~TObject() = default;

  static const TClassInfo& StaticClass();
  // The descriptor of the object's own class.
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType().Name(); }
  // True when the object's class is `ancestor` or descends from it.
  bool InheritsFrom(const TClassInfo& ancestor) const noexcept {
    return ClassType().InheritsFrom(ancestor);
  }
  template <class T>
  bool Is() const noexcept {
    return InheritsFrom(T::StaticClass());
  }
  // The object seen as the interface `iid` when its class declares it, else none. The
  // pointer does not own the object.
  void* GetInterface(const TGUID& iid);
  template <class I>
  I* GetInterface() {
    return static_cast<I*>(GetInterface(I::StaticInterface().IID()));
  }
};

// The object as T when its class is T or a descendant, else none (no typeid involved).
template <class T>
T* ObjectAs(TObject* object) noexcept {
  return object && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* ObjectAs(const TObject* object) noexcept {
  return object && object->Is<T>() ? static_cast<const T*>(object) : nullptr;
}

template <class T>
std::unique_ptr<T> TClassInfo::CreateAs(TObject* owner) const {
  if (!InheritsFrom(T::StaticClass())) RaiseNotA(T::StaticClass());
  return std::unique_ptr<T>(static_cast<T*>(NewObject(owner)));
}

namespace platform {

// The factory of T: T::CreateInstance(owner) when T has one, else `new T()` for concrete
// default-constructible classes, else none.
template <class T>
constexpr TObjectFactory ClassFactoryOf() {
  if constexpr (requires(TObject* owner) { T::CreateInstance(owner); }) {
    return [](TObject* owner) -> TObject* { return T::CreateInstance(owner); };
  } else if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    return [](TObject*) -> TObject* { return new T(); };
  } else {
    return nullptr;
  }
}

template <class T, class... Interfaces>
std::vector<TInterfaceEntry> InterfaceTableOf() {
  return {TInterfaceEntry{&Interfaces::StaticInterface(), [](TObject* o) -> void* {
                            return static_cast<Interfaces*>(static_cast<T*>(o));
                          }}...};
}

template <class Parent>
const TInterfaceInfo* InterfaceParentOf() {
  if constexpr (std::is_void_v<Parent>) {
    return nullptr;
  } else {
    return &Parent::StaticInterface();
  }
}

}  // namespace platform

// Gives a class its descriptor; place it first in the class body. Further arguments name the
// interfaces the class declares. Leaves the access at private.
#define LUMTREX_CLASS(Self, Parent, ...) LUMTREX_CLASS_NAMED(Self, Parent, #Self __VA_OPT__(, ) __VA_ARGS__)

// As LUMTREX_CLASS with the class name given as text (for names that differ from the C++ one).
#define LUMTREX_CLASS_NAMED(Self, Parent, NameText, ...)                                        \
public:                                                                                        \
  static const ::TClassInfo& StaticClass() {                                                   \
    static const ::TClassInfo info(NameText, &Parent::StaticClass(),                           \
                                   ::platform::ClassFactoryOf<Self>(),                         \
                                   ::platform::InterfaceTableOf<Self __VA_OPT__(, ) __VA_ARGS__>()); \
    return info;                                                                               \
  }                                                                                            \
  const ::TClassInfo& ClassType() const override { return StaticClass(); }                     \
                                                                                               \
private:

// Gives an interface its descriptor; Parent is the parent interface or void.
#define LUMTREX_INTERFACE(Self, Parent, IIDText)                                               \
  static const ::TInterfaceInfo& StaticInterface() {                                           \
    static const ::TInterfaceInfo info(#Self, IIDText, ::platform::InterfaceParentOf<Parent>()); \
    return info;                                                                               \
  }
