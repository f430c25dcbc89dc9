#include "platform/com/ComCreate.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <new>

#include "platform/com/ClassTable.h"
#include "platform/com/ComHost_p.h"
#include "platform/com/ComRegistry.h"
#include "platform/com/ComServer.h"

namespace platform::com {
namespace {

std::mutex gLibrariesLock;
// Loaded server libraries by path; never closed (objects may live until the process ends).
std::map<std::string, void*> gLibraries;

std::string HexCode(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(hr));
  return buf;
}

// The handle of a server library, loaded on first use: an absolute path to a trusted file. The
// library is handed the host's services once, when it is loaded.
HRESULT LibraryOf(const std::string& library, void** handle) {
  std::lock_guard<std::mutex> guard(gLibrariesLock);
  auto it = gLibraries.find(library);
  if (it != gLibraries.end()) {
    *handle = it->second;
    return S_OK;
  }
  if (library.empty() || library.front() != '/') {
    detail::Log(kComLogError, "Class library \"" + library + "\" refused: the path is not absolute");
    return CO_E_DLLNOTFOUND;
  }
  std::string why;
  if (!IsTrustedFile(library, why)) {
    detail::Log(kComLogError, "Class library " + library + " refused: it " + why);
    return CO_E_DLLNOTFOUND;
  }
  void* loaded = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loaded) {
    const char* err = ::dlerror();
    detail::Log(kComLogError, "Class library " + library + " cannot be loaded: " + (err ? err : ""));
    return CO_E_DLLNOTFOUND;
  }
  if (auto attach = reinterpret_cast<TComServerAttach>(::dlsym(loaded, kComServerAttachName)))
    attach(&detail::OwnServices());
  gLibraries.emplace(library, loaded);
  *handle = loaded;
  return S_OK;
}

// An entry point of the library, loading it on first use.
HRESULT EntryOf(const std::string& library, const char* name, void** entry) {
  void* handle = nullptr;
  HRESULT hr = LibraryOf(library, &handle);
  if (FAILED(hr)) return hr;
  *entry = ::dlsym(handle, name);
  if (!*entry) {
    detail::Log(kComLogError, "Class library " + library + " has no " + name);
    return CO_E_ERRORINDLL;
  }
  return S_OK;
}

}  // namespace

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) noexcept {
  if (!clsid) return E_POINTER;
  try {
    if (!progId.empty() && progId.front() == '{') {
      if (std::optional<TGUID> g = StringToGuid(progId)) {
        *clsid = *g;
        return S_OK;
      }
      return CO_E_CLASSSTRING;
    }
    if (std::optional<TClassRegistration> reg = FindClassByProgID(progId)) {
      *clsid = reg->Clsid;
      return S_OK;
    }
    // The process's own classes come after the registration files.
    TComClassTable table = Bindings().Get<BComClassTable>();
    if (const TLocalClass* local = table.FindByProgID(progId)) {
      *clsid = local->Clsid;
      return S_OK;
    }
    return CO_E_CLASSSTRING;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    std::optional<TClassRegistration> reg = FindClassByClsid(clsid);
    if (!reg) return REGDB_E_CLASSNOTREG;
    void* entry = nullptr;
    HRESULT hr = EntryOf(reg->Library, kDllGetClassObjectName, &entry);
    if (FAILED(hr)) return hr;
    hr = reinterpret_cast<TDllGetClassObject>(entry)(&clsid, &iid, out);
    if (SUCCEEDED(hr) && !*out) return E_UNEXPECTED;
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    if (!FindClassByClsid(clsid)) {
      TComClassTable table = Bindings().Get<BComClassTable>();
      if (const TLocalClass* local = table.FindByClsid(clsid)) {
        if (outer) return CLASS_E_NOAGGREGATION;
        ComPtr<IDispatch> object = local->Create();
        if (!object) return E_UNEXPECTED;
        return object->QueryInterface(iid, out);
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  void* raw = nullptr;
  HRESULT hr = CoGetClassObject(clsid, IClassFactory::StaticInterface().IID(), &raw);
  if (FAILED(hr)) return hr;
  ComPtr<IClassFactory> factory = ComPtr<IClassFactory>::Attach(static_cast<IClassFactory*>(raw));
  hr = factory->CreateInstance(outer, iid, out);
  if (SUCCEEDED(hr) && !*out) return E_UNEXPECTED;
  return hr;
}

HRESULT RegisterServerLibrary(const std::string& library) noexcept {
  try {
    void* entry = nullptr;
    HRESULT hr = EntryOf(library, kDllRegisterServerName, &entry);
    if (FAILED(hr)) return hr;
    return reinterpret_cast<TDllRegisterServer>(entry)();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

ComPtr<IDispatch> CreateOleObject(std::string_view progId) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  void* raw = nullptr;
  if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, IDispatch::StaticInterface().IID(), &raw);
  if (FAILED(hr))
    throw EComError(hr, "Cannot create the object of class \"" + std::string(progId) +
                            "\" (error " + HexCode(hr) + ")");
  return ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(raw));
}

ComPtr<IDispatch> GetActiveOleObject(std::string_view progId) {
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  IUnknown* raw = nullptr;
  if (SUCCEEDED(hr)) hr = GetActiveObject(clsid, &raw);
  if (FAILED(hr))
    throw EComError(hr, "No running object of class \"" + std::string(progId) + "\"");
  ComPtr<IUnknown> object = ComPtr<IUnknown>::Attach(raw);
  ComPtr<IDispatch> dispatch = QueryAs<IDispatch>(object.Get());
  if (!dispatch) throw EComError(E_NOINTERFACE, "The running object of class \"" + std::string(progId) +
                                                    "\" has no late binding");
  return dispatch;
}

}  // namespace platform::com
