// The entry points of libTabulex.so: the class object of ExcelFile, whether the library may be
// unloaded, its registration in the user's class registration file, and its attachment to the
// loading program. The library's own start-up runs once, at the first entry point called.
#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <string>

#include "platform/com/ComRegistry.h"
#include "platform/com/ComServer.h"
#include "sheetserver/ExcelFile.h"
#include "sheetserver/book/SheetLog.h"
#include "startup/Startup.h"

namespace sheetserver {
namespace {

std::atomic<int32_t> gLocks{0};

// The class object: a new, independent ExcelFile per CreateInstance; LockServer counts.
class TExcelFileFactory : public TInterfacedObject, public IClassFactory {
  LUMTREX_CLASS(TExcelFileFactory, TInterfacedObject, IClassFactory)
public:
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) noexcept override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      ComPtr<TExcelFile> object(new TExcelFile());
      return object->QueryInterface(iid, out);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT LockServer(bool lock) noexcept override {
    if (lock) ++gLocks;
    else --gLocks;
    return S_OK;
  }
};

const CLSID& ExcelFileClsid() {
  static const CLSID clsid = *platform::StringToGuid(kExcelFileClsid);
  return clsid;
}

// The library's start-up: the lines of its copy of the COM layer (a refused registration file
// while it registers itself) go to its own log.
constexpr TStartupStep kTabulexStartup[] = {
    {"com log",
     [](TBindings& bindings) {
       bindings.Bind<platform::com::BComLogHandler>(
           [](int, const std::string& message) { LogWarning("COM", message); });
     }},
};

// Never raises: without its start-up the library still works, its COM lines on standard error.
void EnsureStarted() noexcept {
  static std::once_flag once;
  std::call_once(once, [] {
    try {
      RunStartup(kTabulexStartup);
    } catch (...) {
    }
  });
}

// The full path of this library.
std::string OwnLibraryPath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  return ::realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

}  // namespace
}  // namespace sheetserver

using namespace sheetserver;

LUMTREX_COM_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
  EnsureStarted();
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!clsid || !iid) return E_POINTER;
  if (*clsid != ExcelFileClsid()) return CLASS_E_CLASSNOTAVAILABLE;
  try {
    ComPtr<IClassFactory> factory(new TExcelFileFactory());
    return factory->QueryInterface(*iid, out);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

LUMTREX_COM_EXPORT HRESULT DllCanUnloadNow() {
  return TExcelFile::LiveObjects() == 0 && gLocks.load() == 0 ? S_OK : S_FALSE;
}

// Registers ExcelFile with this library's path in the user's registration file. When the file
// cannot be written, errno tells why (as after a failed system call) for the caller's message.
LUMTREX_COM_EXPORT HRESULT DllRegisterServer() {
  EnsureStarted();
  try {
    std::string path = OwnLibraryPath();
    if (path.empty()) return E_FAIL;
    platform::com::TClassRegistration entry{ExcelFileClsid(), kExcelFileProgID, path};
    return platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry) ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

LUMTREX_COM_EXPORT HRESULT DllUnregisterServer() {
  EnsureStarted();
  try {
    return platform::com::RemoveClassRegistration(platform::com::UserRegistrationFile(), ExcelFileClsid()) ? S_OK
                                                                                                          : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

// The loading program hands over its thread slots and active-object table; the library's own
// start-up runs first, as at every entry point.
LUMTREX_COM_EXPORT void ComServerAttach(const TComHostServices* host) {
  EnsureStarted();
  ::platform::com::AttachToHost(host);
}
