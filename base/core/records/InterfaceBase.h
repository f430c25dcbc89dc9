// TInterfaceBase, the base of records, pages and documents: an owner link, notifications to
// the owner, and interface queries without reference counting. Also the reflection helpers
// the service container uses to match classes with interfaces.
#pragma once

#include <cstdint>
#include <string>

#include "platform/objects/ClassInfo.h"
#include "platform/objects/Interface.h"

// Answers IInterface queries from its class's interface table but counts no references:
// interface pointers never free it; whoever created it does.
class TInterfaceBase : public TObject, public virtual IInterface {
  LUMTREX_CLASS(TInterfaceBase, TObject, IInterface)
public:
  TInterfaceBase() = default;
  explicit TInterfaceBase(TInterfaceBase* owner) : FOwner(owner) {}
  ~TInterfaceBase() override = default;
  // Objects are copied through their own protocol (AssignFrom, Clone), never by C++ copy.
  TInterfaceBase(const TInterfaceBase&) = delete;
  TInterfaceBase& operator=(const TInterfaceBase&) = delete;

  // The owner (not owned), or none.
  TInterfaceBase* Owner() const noexcept { return FOwner; }
  void SetOwner(TInterfaceBase* owner) noexcept { FOwner = owner; }

  // A notification from `sender` about `item`; the base does nothing.
  virtual void DispatchNotify(TObject* sender, int32_t action, TObject* item);

  // The object as the interface `iid` when its class declares it (S_OK), else nullptr and
  // E_NOINTERFACE. No reference is counted.
  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override;
  // Count nothing: -1.
  int32_t _AddRef() noexcept override { return -1; }
  int32_t _Release() noexcept override { return -1; }

protected:
  TInterfaceBase* FOwner = nullptr;
};

// The reflection description of a type: a class or an interface.
class TRttiType {
public:
  explicit TRttiType(const TClassInfo& cls) noexcept : FClass(&cls) {}
  explicit TRttiType(const TInterfaceInfo& intf) noexcept : FInterface(&intf) {}

  bool IsClass() const noexcept { return FClass != nullptr; }
  bool IsInterface() const noexcept { return FInterface != nullptr; }
  // The class (none for an interface) and the interface (none for a class).
  const TClassInfo* ClassInfo() const noexcept { return FClass; }
  const TInterfaceInfo* InterfaceInfo() const noexcept { return FInterface; }
  const std::string& Name() const noexcept { return FClass ? FClass->Name() : FInterface->Name(); }
  friend bool operator==(const TRttiType&, const TRttiType&) = default;

private:
  const TClassInfo* FClass = nullptr;
  const TInterfaceInfo* FInterface = nullptr;
};

// The description of a class (one with LUMTREX_CLASS) or an interface (LUMTREX_INTERFACE).
template <class T>
TRttiType RttiGetType() {
  // A class that implements interfaces inherits their StaticInterface, so ask for the class first.
  if constexpr (requires { T::StaticClass(); }) {
    return TRttiType(T::StaticClass());
  } else {
    return TRttiType(T::StaticInterface());
  }
}

// True when `given` can stand where `wanted` is asked for: the same type; two classes where
// `given` descends from `wanted`; a class that declares (itself or through an ancestor) the
// interface `wanted`; two interfaces where `wanted` is `given` or one of its ancestors.
bool IsTypeAssignable(const TRttiType& given, const TRttiType& wanted) noexcept;
