#include <mutex>
#include <vector>

#include "platform/com/ComCreate.h"
#include "platform/com/ComHost_p.h"

namespace platform::com {
namespace {

struct TActiveEntry {
  uint32_t Registration;
  CLSID Clsid;
  ComPtr<IUnknown> Object;
};

std::mutex gActiveLock;
std::vector<TActiveEntry> gActive;
uint32_t gNextRegistration = 1;

}  // namespace

HRESULT RegisterActiveObject(IUnknown* object, const CLSID& clsid, uint32_t flags,
                             uint32_t* registration) noexcept {
  if (const TComHostServices* host = detail::AttachedHost())
    return host->RegisterActiveObject(object, clsid, flags, registration);
  if (!object || !registration) return E_INVALIDARG;
  try {
    std::lock_guard<std::mutex> guard(gActiveLock);
    *registration = gNextRegistration++;
    gActive.push_back(TActiveEntry{*registration, clsid, ComPtr<IUnknown>(object)});
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT RevokeActiveObject(uint32_t registration) noexcept {
  if (const TComHostServices* host = detail::AttachedHost())
    return host->RevokeActiveObject(registration);
  ComPtr<IUnknown> released;  // released after the lock is left: its destructor may call back
  {
    std::lock_guard<std::mutex> guard(gActiveLock);
    for (auto it = gActive.begin(); it != gActive.end(); ++it) {
      if (it->Registration == registration) {
        released = std::move(it->Object);
        gActive.erase(it);
        return S_OK;
      }
    }
  }
  return E_INVALIDARG;
}

HRESULT GetActiveObject(const CLSID& clsid, IUnknown** object) noexcept {
  if (const TComHostServices* host = detail::AttachedHost())
    return host->GetActiveObject(clsid, object);
  if (!object) return E_POINTER;
  *object = nullptr;
  std::lock_guard<std::mutex> guard(gActiveLock);
  for (auto it = gActive.rbegin(); it != gActive.rend(); ++it) {
    if (it->Clsid == clsid) {
      it->Object->_AddRef();
      *object = it->Object.Get();
      return S_OK;
    }
  }
  return MK_E_UNAVAILABLE;
}

}  // namespace platform::com
