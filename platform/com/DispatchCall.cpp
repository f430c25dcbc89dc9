#include "platform/com/DispatchCall.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::com {

namespace {

// Arguments up to this count are passed without a block on the heap.
constexpr size_t kInlineArgs = 4;

// The call itself over an argument block holding the last argument first.
Variant InvokeBlock(const Variant& object, std::string_view member, uint16_t kind, Variant* block, uint32_t count) {
  std::string name(member);
  ComPtr<IDispatch> target = object.IsObject() ? QueryAs<IDispatch>(object.AsObject()) : ComPtr<IDispatch>();
  if (!target) throw EComError(DISP_E_TYPEMISMATCH, "调用 " + name + " 的对象为空");
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = target->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
  if (hr != S_OK) throw EComError(DISP_E_UNKNOWNNAME, "未知名称: " + name);
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = count == 0 ? nullptr : block;
  params.cArgs = count;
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

}  // namespace

Variant DispInvoke(const Variant& object, std::string_view member, uint16_t kind,
                   std::span<const Variant> args) {
  std::array<Variant, kInlineArgs> inlineBlock;
  std::vector<Variant> heapBlock;
  Variant* block = inlineBlock.data();
  if (args.size() > kInlineArgs) {
    heapBlock.resize(args.size());
    block = heapBlock.data();
  }
  for (size_t i = 0; i < args.size(); ++i) block[i] = args[args.size() - 1 - i];  // the last argument first
  return InvokeBlock(object, member, kind, block, static_cast<uint32_t>(args.size()));
}

void DispPut(const Variant& object, std::string_view member, Variant&& value) {
  InvokeBlock(object, member, DISPATCH_PROPERTYPUT, &value, 1);
}

}  // namespace platform::com
