#include "platform/com/DispatchCall.h"

#include <cstdio>
#include <string>
#include <vector>

namespace platform::com {

Variant DispInvoke(const Variant& object, std::string_view member, uint16_t kind,
                   std::span<const Variant> args) {
  std::string name(member);
  ComPtr<IDispatch> target = object.IsObject() ? QueryAs<IDispatch>(object.AsObject()) : ComPtr<IDispatch>();
  if (!target) throw EComError(DISP_E_TYPEMISMATCH, "调用 " + name + " 的对象为空");
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = target->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  if (hr != S_OK) throw EComError(DISP_E_UNKNOWNNAME, "未知名称: " + name);
  std::vector<Variant> block(args.rbegin(), args.rend());  // the last argument first
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = block.empty() ? nullptr : block.data();
  params.cArgs = static_cast<uint32_t>(block.size());
  if (kind == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  Variant result;
  EXCEPINFO info;
  hr = target->Invoke(id, IID_NULL, 0, kind, &params, &result, &info, nullptr);
  if (FAILED(hr)) {
    if (hr == DISP_E_EXCEPTION && !info.bstrDescription.empty()) throw EComError(hr, info.bstrDescription);
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
    throw EComError(hr, name + ": 调用失败 (" + code + ")");
  }
  return result;
}

}  // namespace platform::com
