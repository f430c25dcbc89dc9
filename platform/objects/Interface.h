// Reference-counted interfaces in the manner of the platform's component model. Every such
// interface derives virtually from IInterface (three operations: identity query and reference
// counting) and gives its name and GUID with LUMTREX_INTERFACE. A class implements them by
// deriving from TInterfacedObject and the interfaces, and by naming them in LUMTREX_CLASS, whose
// interface table answers the queries. ComPtr holds a counted reference.
//
//   class ILogServer : public virtual IInterface {
//   public:
//     LUMTREX_INTERFACE(ILogServer, IInterface, "{78EFF3B9-CD86-46B2-A8AC-1151CB50E3C1}")
//   public:
//     virtual int Add(...) = 0;
//   };
//   class TLogServerBase : public TInterfacedObject, public ILogServer {
//     LUMTREX_CLASS(TLogServerBase, TInterfacedObject, ILogServer)
//     ...
//   };
//   ComPtr<ILogServer> log(new TLogServerBase(3));   // the object lives while references do
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/objects/ClassInfo.h"

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// The root of every reference-counted interface.
class IInterface {
public:
  LUMTREX_INTERFACE(IInterface, void, "{00000000-0000-0000-C000-000000000046}")
public:
  // Stores a referenced pointer to the interface `iid` in *obj (to be taken as that interface's
  // type), or nullptr and E_NOINTERFACE.
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept = 0;
  // Adds a reference; returns the new count (-1 for objects that do not count).
  virtual int32_t _AddRef() noexcept = 0;
  // Drops a reference and frees a counted object at 0; returns the new count.
  virtual int32_t _Release() noexcept = 0;

protected:
  ~IInterface() = default;
};

using IUnknown = IInterface;

// Base of reference-counted classes: counts references atomically, deletes the object when the
// last one goes, and answers queries from the class's interface table (LUMTREX_CLASS). A new
// object starts without references: hand it to a ComPtr at once.
class TInterfacedObject : public TObject, public virtual IInterface {
  LUMTREX_CLASS(TInterfacedObject, TObject, IInterface)
public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

  HRESULT QueryInterface(const TGUID& iid, void** obj) noexcept override {
    if (!obj) return E_POINTER;
    *obj = GetInterface(iid);
    if (!*obj) return E_NOINTERFACE;
    _AddRef();
    return S_OK;
  }
  int32_t _AddRef() noexcept override { return ++FRefCount; }
  int32_t _Release() noexcept override {
    int32_t n = --FRefCount;
    if (n == 0) delete this;
    return n;
  }
  // The current number of references.
  int32_t RefCount() const noexcept { return FRefCount.load(); }

private:
  std::atomic<int32_t> FRefCount{0};
};

// A counted reference to an interface, the equivalent of an interface variable: copying adds a
// reference, destruction or Reset releases it. Empty by default.
template <class T>
class ComPtr {
public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Takes a new reference to p (which may be null).
  ComPtr(T* p) noexcept : FPtr(p) {
    if (FPtr) FPtr->_AddRef();
  }
  ComPtr(const ComPtr& other) noexcept : ComPtr(other.FPtr) {}
  ComPtr(ComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& other) noexcept : ComPtr(static_cast<T*>(other.Get())) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(FPtr, other.FPtr);
    return *this;
  }

  // Adopts a pointer that already carries a reference (what QueryInterface stores).
  static ComPtr Attach(T* p) noexcept {
    ComPtr r;
    r.FPtr = p;
    return r;
  }
  // Releases the reference and empties the pointer.
  void Reset() noexcept {
    if (T* p = std::exchange(FPtr, nullptr)) p->_Release();
  }

  T* Get() const noexcept { return FPtr; }
  T* operator->() const noexcept { return FPtr; }
  T& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }
  friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.FPtr == b.FPtr; }

  // Asks the object for the interface U; empty when it does not implement it.
  template <class U>
  ComPtr<U> As() const noexcept {
    void* out = nullptr;
    if (!FPtr || FPtr->QueryInterface(U::StaticInterface().IID(), &out) != S_OK) return {};
    return ComPtr<U>::Attach(static_cast<U*>(out));
  }

private:
  T* FPtr = nullptr;
};
