#include "platform/com/Dispatch.h"

#include "platform/text/AsciiCase.h"
#include <new>

namespace {

void FillException(EXCEPINFO* info, HRESULT code, const std::string& source,
                   const std::string& description) {
  if (!info) return;
  *info = EXCEPINFO{};
  info->bstrSource = source;
  info->bstrDescription = description;
  info->scode = code;
}

// The kind of call a member runs for `flags`: a method when asked as a method, else a get or
// a put. Scripts often ask "method or get"; a member that is only a property then answers the
// get.
uint16_t KindFor(uint16_t flags, uint16_t memberKinds) {
  if ((flags & DISPATCH_METHOD) && (memberKinds & DISPATCH_METHOD)) return DISPATCH_METHOD;
  if ((flags & DISPATCH_PROPERTYGET) && (memberKinds & DISPATCH_PROPERTYGET))
    return DISPATCH_PROPERTYGET;
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) &&
      (memberKinds & DISPATCH_PROPERTYPUT))
    return DISPATCH_PROPERTYPUT;
  return 0;
}

}  // namespace

const TDispMember* TDispatchObject::FindMember(DISPID id) const noexcept {
  for (const TDispMember& m : DispMembers())
    if (m.Id == id) return &m;
  return nullptr;
}

HRESULT TDispatchObject::GetIDsOfNames(const IID& riid, const std::string* names, uint32_t count,
                                       LCID, DISPID* dispIds) noexcept {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (!names || !dispIds) return E_POINTER;
  for (uint32_t i = 0; i < count; ++i) dispIds[i] = DISPID_UNKNOWN;
  // Members take no named parameters: only the member name itself can be known.
  for (const TDispMember& m : DispMembers()) {
    if (platform::SameTextAscii(m.Name, names[0])) {
      dispIds[0] = m.Id;
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

// Checks the argument block before anything is read from it: the counts against each other
// and a cap, the arrays present where the counts say so, and the only named argument the
// members take (the new value of a put, which must be rgvarg[0]).
HRESULT TDispatchObject::Invoke(DISPID dispId, const IID& riid, LCID, uint16_t flags,
                                DISPPARAMS* params, Variant* result, EXCEPINFO* excepInfo,
                                uint32_t* argErr) noexcept {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!params) return E_INVALIDARG;
  if (params->cArgs > kMaxArgs || params->cNamedArgs > params->cArgs) return E_INVALIDARG;
  if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
  if (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;
  const TDispMember* member = FindMember(dispId);
  if (!member) return DISP_E_MEMBERNOTFOUND;
  uint16_t kind = KindFor(flags, member->Kinds);
  if (kind == 0) return DISP_E_MEMBERNOTFOUND;
  if (kind == DISPATCH_PROPERTYPUT) {
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
      if (argErr) *argErr = 0;
      return params->cNamedArgs == 0 ? DISP_E_PARAMNOTOPTIONAL : DISP_E_NONAMEDARGS;
    }
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  int count = static_cast<int>(params->cArgs);
  if (count < member->MinArgs || (member->MaxArgs >= 0 && count > member->MaxArgs))
    return DISP_E_BADPARAMCOUNT;
  try {
    TDispCall call;
    call.Kind = kind;
    call.Args.reserve(params->cArgs);
    for (uint32_t i = params->cArgs; i > 0; --i) call.Args.push_back(params->rgvarg[i - 1]);
    member->Run(*this, call);
    if (result) *result = std::move(call.Result);
    return S_OK;
  } catch (const EComError& e) {
    if (e.Code() != DISP_E_EXCEPTION) return e.Code();
    FillException(excepInfo, e.Code(), DispSource(), e.Message());
    return DISP_E_EXCEPTION;
  } catch (const EConvertError& e) {
    FillException(excepInfo, DISP_E_TYPEMISMATCH, DispSource(), e.what());
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    FillException(excepInfo, E_FAIL, DispSource(), e.what());
    return DISP_E_EXCEPTION;
  }
}
