#include "platform/com/ErrorInfo.h"

#include "platform/com/ComHost_p.h"

namespace {

thread_local ComPtr<IErrorInfo> tErrorInfo;

template <class T>
HRESULT CopyOut(T* out, const T& value) noexcept {
  if (!out) return E_POINTER;
  try {
    *out = value;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

HRESULT TErrorInfo::GetGUID(TGUID* guid) noexcept { return CopyOut(guid, FGuid); }
HRESULT TErrorInfo::GetSource(std::string* source) noexcept { return CopyOut(source, FSource); }
HRESULT TErrorInfo::GetDescription(std::string* description) noexcept {
  return CopyOut(description, FDescription);
}
HRESULT TErrorInfo::GetHelpFile(std::string* helpFile) noexcept {
  return CopyOut(helpFile, std::string());
}
HRESULT TErrorInfo::GetHelpContext(uint32_t* helpContext) noexcept {
  return CopyOut(helpContext, uint32_t{0});
}

namespace platform::com {

HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info) noexcept {
  if (const TComHostServices* host = detail::AttachedHost()) return host->SetErrorInfo(reserved, info);
  tErrorInfo = ComPtr<IErrorInfo>(info);
  return S_OK;
}

HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info) noexcept {
  if (!info) return E_POINTER;
  if (const TComHostServices* host = detail::AttachedHost()) return host->GetErrorInfo(reserved, info);
  *info = nullptr;
  ComPtr<IErrorInfo> taken = std::move(tErrorInfo);
  tErrorInfo = ComPtr<IErrorInfo>();
  if (!taken) return S_FALSE;
  taken->_AddRef();
  *info = taken.Get();
  return S_OK;
}

std::string TakeErrorDescription() {
  IErrorInfo* raw = nullptr;
  if (GetErrorInfo(0, &raw) != S_OK || !raw) return {};
  ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::Attach(raw);
  std::string text;
  info->GetDescription(&text);
  return text;
}

}  // namespace platform::com
