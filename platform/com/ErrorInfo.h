// The calling thread's error info: a failing call leaves a description of what went wrong,
// which the caller may fetch once (fetching clears it).
#pragma once

#include <string>

#include "platform/com/Com.h"

class IErrorInfo : public virtual IUnknown {
public:
  LUMTREX_INTERFACE(IErrorInfo, IUnknown, "{1CF2B120-547D-101B-8E65-08002B2BD119}")
public:
  virtual HRESULT GetGUID(TGUID* guid) noexcept = 0;
  virtual HRESULT GetSource(std::string* source) noexcept = 0;
  virtual HRESULT GetDescription(std::string* description) noexcept = 0;
  virtual HRESULT GetHelpFile(std::string* helpFile) noexcept = 0;
  virtual HRESULT GetHelpContext(uint32_t* helpContext) noexcept = 0;

protected:
  ~IErrorInfo() = default;
};

// A plain error info holding its texts.
class TErrorInfo : public TInterfacedObject, public IErrorInfo {
  LUMTREX_CLASS(TErrorInfo, TInterfacedObject, IErrorInfo)
public:
  TErrorInfo(std::string source, std::string description, const TGUID& guid = IID_NULL)
      : FSource(std::move(source)), FDescription(std::move(description)), FGuid(guid) {}
  TErrorInfo() = default;

  HRESULT GetGUID(TGUID* guid) noexcept override;
  HRESULT GetSource(std::string* source) noexcept override;
  HRESULT GetDescription(std::string* description) noexcept override;
  HRESULT GetHelpFile(std::string* helpFile) noexcept override;
  HRESULT GetHelpContext(uint32_t* helpContext) noexcept override;

private:
  std::string FSource;
  std::string FDescription;
  TGUID FGuid{};
};

namespace platform::com {

// Replaces the calling thread's error info (null clears it). In a server library attached to
// a host, the host's slot is used, so the caller sees what the server set.
HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info) noexcept;
// Hands over the calling thread's error info and clears it: S_OK with *info set, S_FALSE and
// null when there is none.
HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info) noexcept;
// The description of the calling thread's error info, fetched (and so cleared); empty when
// there is none.
std::string TakeErrorDescription();

}  // namespace platform::com
