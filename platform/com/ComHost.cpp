#include <atomic>

#include "platform/com/ComCreate.h"
#include "platform/com/ComHost_p.h"
#include "platform/com/ErrorInfo.h"

namespace platform::com {
namespace {

std::atomic<const TComHostServices*> gHost{nullptr};

}  // namespace

void AttachToHost(const TComHostServices* host) noexcept {
  // A host built with an older, smaller table is not used.
  if (host && host->Size < sizeof(TComHostServices)) host = nullptr;
  gHost.store(host);
}

namespace detail {

const TComHostServices* AttachedHost() noexcept { return gHost.load(); }

const TComHostServices& OwnServices() noexcept {
  static const TComHostServices services{
      sizeof(TComHostServices),
      [](uint32_t r, IErrorInfo* i) noexcept { return SetErrorInfo(r, i); },
      [](uint32_t r, IErrorInfo** i) noexcept { return GetErrorInfo(r, i); },
      [](IUnknown* o, const CLSID& c, uint32_t f, uint32_t* r) noexcept {
        return RegisterActiveObject(o, c, f, r);
      },
      [](uint32_t r) noexcept { return RevokeActiveObject(r); },
      [](const CLSID& c, IUnknown** o) noexcept { return GetActiveObject(c, o); },
  };
  return services;
}

}  // namespace detail
}  // namespace platform::com
