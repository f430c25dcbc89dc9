// What a server library needs: the class factory interface, a factory for a class with a
// default constructor, and the entry points the loader looks up with dlsym.
//
// A server library exports (C linkage, default visibility; everything else may be hidden):
//   HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out);   required
//   void ComServerAttach(const TComHostServices* host);                          optional
// LUMTREX_COM_SERVER_ATTACH() defines the second one, so the library's error info and active
// objects go to the loading program's thread slots and table. A loaded library stays loaded
// for the life of the process, so objects and factories never outlive their code.
#pragma once

#include <cstdint>

#include "platform/com/Com.h"

class IErrorInfo;

class IClassFactory : public virtual IUnknown {
public:
  LUMTREX_INTERFACE(IClassFactory, IUnknown, "{00000001-0000-0000-C000-000000000046}")
public:
  // A new object asked for as `iid` in *out. Aggregation is not supported: a non-null `outer`
  // gives CLASS_E_NOAGGREGATION.
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) noexcept = 0;
  // Kept for the contract; a loaded library is never unloaded, so it only answers S_OK.
  virtual HRESULT LockServer(bool lock) noexcept = 0;

protected:
  ~IClassFactory() = default;
};

// The factory of class T (a TInterfacedObject with a default constructor).
template <class T>
class TClassFactory : public TInterfacedObject, public IClassFactory {
  LUMTREX_CLASS_NAMED(TClassFactory, TInterfacedObject, "TClassFactory", IClassFactory)
public:
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      ComPtr<T> object(new T());
      return object->QueryInterface(iid, out);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT LockServer(bool) noexcept override { return S_OK; }
};

// The services of the loading program handed to a server library after loading.
struct TComHostServices {
  uint32_t Size;  // sizeof(TComHostServices) of the host
  HRESULT (*SetErrorInfo)(uint32_t reserved, IErrorInfo* info) noexcept;
  HRESULT (*GetErrorInfo)(uint32_t reserved, IErrorInfo** info) noexcept;
  HRESULT (*RegisterActiveObject)(IUnknown* object, const CLSID& clsid, uint32_t flags,
                                  uint32_t* registration) noexcept;
  HRESULT (*RevokeActiveObject)(uint32_t registration) noexcept;
  HRESULT (*GetActiveObject)(const CLSID& clsid, IUnknown** object) noexcept;
};

// The names the loader looks up.
inline constexpr const char* kDllGetClassObjectName = "DllGetClassObject";
inline constexpr const char* kComServerAttachName = "ComServerAttach";
inline constexpr const char* kDllRegisterServerName = "DllRegisterServer";

using TDllGetClassObject = HRESULT (*)(const CLSID* clsid, const IID* iid, void** out);
using TDllRegisterServer = HRESULT (*)();
using TComServerAttach = void (*)(const TComHostServices* host);

namespace platform::com {

// Makes this copy of the layer forward error info and active objects to `host` (what
// ComServerAttach does); null detaches.
void AttachToHost(const TComHostServices* host) noexcept;

}  // namespace platform::com

#define LUMTREX_COM_EXPORT extern "C" __attribute__((visibility("default")))

#define LUMTREX_COM_SERVER_ATTACH()                                              \
  LUMTREX_COM_EXPORT void ComServerAttach(const TComHostServices* host) {       \
    ::platform::com::AttachToHost(host);                                         \
  }
