// Automation objects reached by late binding: created by ProgID, found running, and called by
// member name.
#include <memory>

#include "macro/funcs/SupperFuncs_p.h"
#include "platform/com/ComCreate.h"

namespace {

// The object a late-bound call goes to; raises for a value that is no object, an empty
// object and an object without late binding.
ComPtr<IDispatch> DispatchArg(const Variant& value) {
  if (!value.IsObject() || !value.AsObject()) throw EVariantError("Invalid variant type conversion");
  ComPtr<IDispatch> object = platform::com::QueryAs<IDispatch>(value.AsObject());
  if (!object) throw EVariantError("Invalid variant type conversion");
  return object;
}

// Frees the two arrays of the argument block when the call is over, also when it raised.
struct TDispParamsGuard {
  DISPPARAMS& params;
  ~TDispParamsGuard() {
    delete[] params.rgvarg;
    delete[] params.rgdispidNamedArgs;
    params = DISPPARAMS{};
  }
};

// The late-bound call of GETOBJPROPERTY, SETOBJPROPERTY and DOOBJMETHOD: arguments after the
// member name go from the last to the first into the argument array, texts as automation
// strings; a put names its value DISPID_PROPERTYPUT. An unknown member or a failed call is
// reported by a message, and the macro goes on.
void LateBoundCall(TSupperMacro& m, TVarList& args, Variant& result, uint16_t kind) {
  ComPtr<IDispatch> object = DispatchArg(args[0]);
  std::string name = args[1].AsString();
  DISPID id = DISPID_UNKNOWN;
  if (object->GetIDsOfNames(IID_NULL, &name, 1, 0, &id) != S_OK) {
    m.MsgBoxNoTitle("指定属性/方法不存在" + name);
    return;
  }
  m.DispParams = DISPPARAMS{};
  m.ExcepInfo = EXCEPINFO{};
  TDispParamsGuard guard{m.DispParams};
  uint32_t count = static_cast<uint32_t>(args.size() - 2);
  m.DispParams.cArgs = count;
  if (count > 0) m.DispParams.rgvarg = new Variant[count];
  for (uint32_t i = 0; i < count; ++i) {
    const Variant& arg = args[args.size() - 1 - i];
    m.DispParams.rgvarg[i] = arg.IsText() ? Variant(arg.AsString()) : arg;
  }
  if (kind == DISPATCH_PROPERTYPUT) {
    m.DispParams.rgdispidNamedArgs = new DISPID[1]{DISPID_PROPERTYPUT};
    m.DispParams.cNamedArgs = 1;
  }
  Variant returned;
  HRESULT hr = object->Invoke(id, IID_NULL, 0, kind, &m.DispParams, &returned, &m.ExcepInfo, nullptr);
  if (!returned.IsEmpty()) result = std::move(returned);
  if (hr != S_OK) {
    std::string text = "Error:" + std::to_string(hr);
    if (kind == DISPATCH_PROPERTYGET) text += "\r\n" + m.ExcepInfo.bstrDescription;
    m.MsgBoxNoTitle(text);
  }
}

void IsObj(TSupperMacro&, TVarList& args, Variant& result) {
  result = Variant(args[0].VarType() == varDispatch && args[0].AsObject() != nullptr);
}

void CreateObj(TSupperMacro&, TVarList& args, Variant& result) {
  try {
    result = Variant::FromObject(platform::com::CreateOleObject(args[0].AsString()).Get());
  } catch (const std::exception&) {
    result = Variant(false);
  }
}

void GetActiveObj(TSupperMacro&, TVarList& args, Variant& result) {
  try {
    result = Variant::FromObject(platform::com::GetActiveOleObject(args[0].AsString()).Get());
  } catch (const std::exception&) {
    result = Variant(false);
  }
}

void GetObjProperty(TSupperMacro& m, TVarList& args, Variant& result) {
  LateBoundCall(m, args, result, DISPATCH_PROPERTYGET);
}

void SetObjProperty(TSupperMacro& m, TVarList& args, Variant& result) {
  result = Variant(0);
  LateBoundCall(m, args, result, DISPATCH_PROPERTYPUT);
}

void DoObjMethod(TSupperMacro& m, TVarList& args, Variant& result) {
  result = Variant(0);
  LateBoundCall(m, args, result, DISPATCH_METHOD);
}

const TSupperFunc kComFuncs[] = {
    {"ISOBJ", 1, 1, IsObj},
    {"CREATEOBJ", 1, 1, CreateObj},
    {"GETACTIVEOBJ", 1, 1, GetActiveObj},
    {"GETOBJPROPERTY", 2, kAnyArgs, GetObjProperty},
    {"SETOBJPROPERTY", 3, kAnyArgs, SetObjProperty},
    {"DOOBJMETHOD", 2, kAnyArgs, DoObjMethod},
};

}  // namespace

std::span<const TSupperFunc> ComFuncs() { return kComFuncs; }
