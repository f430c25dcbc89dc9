#include "platform/com/testobject/TestAutomationObject.h"

#include "platform/com/ComServer.h"
#include "platform/com/ErrorInfo.h"

namespace {

TTestAutomationObject& Self(TDispatchObject& o) { return static_cast<TTestAutomationObject&>(o); }

std::string ArgText(const Variant& v) {
  std::string text = std::to_string(v.VarType()) + ":";
  try {
    if (!v.IsObject() && !v.IsArray() && !v.IsNull() && v.VarType() != varError) text += v.AsString();
  } catch (const std::exception&) {
    text += "?";
  }
  return text;
}

Variant& ItemAt(TDispCall& call, TDispatchObject& self) {
  int32_t index = call.Args.at(0).AsInteger();
  if (index < 0 || index > 3) throw EComError(DISP_E_BADINDEX, "Index out of range");
  return Self(self).FItems[index];
}

const TDispMember kMembers[] = {
    {"M", 1, DISPATCH_METHOD, 0, -1,
     [](TDispatchObject&, TDispCall& call) { call.Result = Variant(static_cast<int32_t>(call.Args.size())); }},
    {"Value", 2, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, 0, 1,
     [](TDispatchObject& self, TDispCall& call) {
       if (call.Kind == DISPATCH_PROPERTYPUT) {
         if (call.Args.size() != 1) throw EComError(DISP_E_BADPARAMCOUNT, "One value");
         Self(self).FValue = call.Args[0];
       } else {
         if (!call.Args.empty()) throw EComError(DISP_E_BADPARAMCOUNT, "No index");
         call.Result = Self(self).FValue;
       }
     }},
    {"Item", 3, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, 1, 2,
     [](TDispatchObject& self, TDispCall& call) {
       if (call.Kind == DISPATCH_PROPERTYPUT) {
         if (call.Args.size() != 2) throw EComError(DISP_E_BADPARAMCOUNT, "Index and value");
         ItemAt(call, self) = call.Args[1];
       } else {
         if (call.Args.size() != 1) throw EComError(DISP_E_BADPARAMCOUNT, "One index");
         call.Result = ItemAt(call, self);
       }
     }},
    {"Fail", 4, DISPATCH_METHOD, 0, 0,
     [](TDispatchObject&, TDispCall&) {
       platform::com::SetErrorInfo(0, ComPtr<IErrorInfo>(new TErrorInfo("TestAutomation", "Test failure")).Get());
       throw Exception("Test failure");
     }},
    {"LastCall", 5, DISPATCH_PROPERTYGET, 0, 0,
     [](TDispatchObject& self, TDispCall& call) { call.Result = Variant(Self(self).LastCallText()); }},
};

}  // namespace

std::span<const TDispMember> TTestAutomationObject::DispMembers() const { return kMembers; }

HRESULT TTestAutomationObject::Invoke(DISPID dispId, const IID& riid, LCID lcid, uint16_t flags,
                                      DISPPARAMS* params, Variant* result, EXCEPINFO* excepInfo,
                                      uint32_t* argErr) noexcept {
  try {
    FPrevious = FLast;
    FLast = std::to_string(dispId) + ";" + std::to_string(flags) + ";";
    if (params && params->rgvarg && params->cArgs <= kMaxArgs) {
      for (uint32_t i = 0; i < params->cArgs; ++i) {
        if (i > 0) FLast += "|";
        FLast += ArgText(params->rgvarg[i]);
      }
    }
    FLast += ";";
    if (params && params->rgdispidNamedArgs && params->cNamedArgs <= params->cArgs &&
        params->cNamedArgs <= kMaxArgs) {
      for (uint32_t i = 0; i < params->cNamedArgs; ++i) {
        if (i > 0) FLast += "|";
        FLast += std::to_string(params->rgdispidNamedArgs[i]);
      }
    }
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return TDispatchObject::Invoke(dispId, riid, lcid, flags, params, result, excepInfo, argErr);
}

#ifdef LUMTREX_TEST_COM_SERVER
// The entry points of the test server library.
LUMTREX_COM_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
  if (!clsid || !iid || !out) return E_POINTER;
  *out = nullptr;
  if (*clsid != *platform::StringToGuid(kTestObjectClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<IClassFactory> factory(new TClassFactory<TTestAutomationObject>());
  return factory->QueryInterface(*iid, out);
}

LUMTREX_COM_SERVER_ATTACH()
#endif
