// Late binding: an object that implements IDispatch is asked for the identifier of a member by
// its name (GetIDsOfNames) and then called through that identifier (Invoke) with an argument
// block of Variants. TDispatchObject implements both from a table of members, for the objects
// of this program and for servers in their own libraries.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Com.h"
#include "platform/objects/Variant.h"

// Member identifiers with a meaning of their own.
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// Invoke flags: what kind of call is made (a property get may be combined with a method).
inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

// The argument block of one call. `rgvarg` holds the arguments from the last to the first;
// the first `cNamedArgs` of them are named by `rgdispidNamedArgs` (a property put names its
// new value DISPID_PROPERTYPUT). The caller owns both arrays.
struct DISPPARAMS {
  Variant* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  uint32_t cArgs = 0;
  uint32_t cNamedArgs = 0;
};

// What a call that failed with DISP_E_EXCEPTION tells about the failure.
struct EXCEPINFO {
  uint16_t wCode = 0;
  uint16_t wReserved = 0;
  std::string bstrSource;
  std::string bstrDescription;
  std::string bstrHelpFile;
  uint32_t dwHelpContext = 0;
  HRESULT scode = 0;
};

class IDispatch : public virtual IUnknown {
public:
  LUMTREX_INTERFACE(IDispatch, IUnknown, "{00020400-0000-0000-C000-000000000046}")
public:
  // Fills `dispIds` with the identifier of each of the `count` names (the first a member, the
  // others its parameters); names compare ignoring the case of ASCII letters. DISP_E_UNKNOWNNAME
  // when a name is not known (its identifier is DISPID_UNKNOWN). `riid` must be IID_NULL.
  virtual HRESULT GetIDsOfNames(const IID& riid, const std::string* names, uint32_t count,
                                LCID lcid, DISPID* dispIds) noexcept = 0;
  // Calls member `dispId`. `result` (may be null) receives the value; on DISP_E_EXCEPTION
  // `excepInfo` (may be null) says why; on a bad argument `argErr` (may be null) receives its
  // position in rgvarg.
  virtual HRESULT Invoke(DISPID dispId, const IID& riid, LCID lcid, uint16_t flags,
                         DISPPARAMS* params, Variant* result, EXCEPINFO* excepInfo,
                         uint32_t* argErr) noexcept = 0;

protected:
  ~IDispatch() = default;
};

// A failure a member of a TDispatchObject raises with a result code of its own; any other
// exception becomes DISP_E_EXCEPTION with its message as the description.
class EComError : public Exception {
public:
  EComError(HRESULT code, const std::string& message) : Exception(message), FCode(code) {}
  HRESULT Code() const noexcept { return FCode; }

private:
  HRESULT FCode;
};

// One call of a member: the arguments in source order (the value of a property put last),
// and the result.
struct TDispCall {
  uint16_t Kind = DISPATCH_METHOD;  // DISPATCH_METHOD, _PROPERTYGET or _PROPERTYPUT
  std::vector<Variant> Args;
  Variant Result;
};

class TDispatchObject;

// One member of a TDispatchObject's table. `Kinds` holds the DISPATCH_ flags the member
// answers; MinArgs..MaxArgs the argument counts it takes (MaxArgs -1: no limit), counting the
// new value of a property put.
struct TDispMember {
  std::string_view Name;
  DISPID Id;
  uint16_t Kinds;
  int MinArgs;
  int MaxArgs;
  void (*Run)(TDispatchObject& self, TDispCall& call);
};

// Base of objects reached by late binding. A derived class lists its members in DispMembers;
// Invoke checks the kind and the argument count, turns the argument block into a TDispCall
// and turns what the member raises into a result code and EXCEPINFO.
class TDispatchObject : public TInterfacedObject, public IDispatch {
  LUMTREX_CLASS(TDispatchObject, TInterfacedObject, IDispatch)
public:
  // The largest argument count Invoke accepts.
  static constexpr uint32_t kMaxArgs = 1024;

  HRESULT GetIDsOfNames(const IID& riid, const std::string* names, uint32_t count, LCID lcid,
                        DISPID* dispIds) noexcept override;
  HRESULT Invoke(DISPID dispId, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                 Variant* result, EXCEPINFO* excepInfo, uint32_t* argErr) noexcept override;

protected:
  // The members of the object, each with its own identifier.
  virtual std::span<const TDispMember> DispMembers() const = 0;
  // The text of the object's failures as their source ("Velmoran").
  virtual std::string DispSource() const { return "Velmoran"; }

private:
  const TDispMember* FindMember(DISPID id) const noexcept;
};
