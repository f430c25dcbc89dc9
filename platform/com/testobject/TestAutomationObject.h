// A small automation object for tests of late binding. It remembers how the last call reached
// it: the member, the flags, the argument array in the order it arrived (rgvarg[0] first) and
// the named identifiers. Members:
//   M(...)          method with any arguments; returns the argument count
//   Value           property get and put (put needs the named value DISPID_PROPERTYPUT)
//   Item(i)         indexed property get and put (put: index, then the value)
//   Fail()          method that sets the thread's error info and raises "Test failure"
//                   (DISP_E_EXCEPTION)
//   LastCall        property get: the record of the previous call (see LastCallText)
#pragma once

#include <string>

#include "platform/com/Dispatch.h"

// {5B0E47A2-3C61-4F0B-9E2D-7A4C1B8E6D31}
inline constexpr const char* kTestObjectClsid = "{5B0E47A2-3C61-4F0B-9E2D-7A4C1B8E6D31}";
inline constexpr const char* kTestObjectProgID = "Velmoran.TestAutomation";

class TTestAutomationObject : public TDispatchObject {
  LUMTREX_CLASS(TTestAutomationObject, TDispatchObject)
public:
  HRESULT Invoke(DISPID dispId, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                 Variant* result, EXCEPINFO* excepInfo, uint32_t* argErr) noexcept override;

  // "<member id>;<flags>;<kind>:<text>|<kind>:<text>...;<named ids>" of the previous call,
  // the arguments as rgvarg holds them.
  const std::string& LastCallText() const noexcept { return FPrevious; }

  Variant FValue;
  Variant FItems[4];

protected:
  std::span<const TDispMember> DispMembers() const override;

private:
  std::string FLast;      // the call in progress
  std::string FPrevious;  // the call before it
};
