// Late binding under random argument blocks: member identifiers, flags, argument kinds and
// counts, named identifiers and missing arrays, against the test automation object.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/com/testobject/TestAutomationObject.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  int32_t Int() { return static_cast<int32_t>(Byte() | Byte() << 8 | Byte() << 16 | Byte() << 24); }
};

Variant RandomValue(Input& in) {
  switch (in.Byte() % 12) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: return Variant(in.Int());
    case 3: return Variant(static_cast<double>(in.Int()) / 7.0);
    case 4: return Variant(in.Byte() % 2 == 0);
    case 5: {
      std::string text;
      for (int n = in.Byte() % 16; n > 0; --n) text += static_cast<char>(in.Byte());
      return Variant(text);
    }
    case 6: return Variant::FromAnsi(std::string(in.Byte() % 8, static_cast<char>(in.Byte())));
    case 7: return Variant::FromDate(in.Int() % 100000);
    case 8: return Variant::FromError(in.Int());
    case 9: return Variant::FromCurrencyUnits(in.Int());
    case 10: return Variant::CreateArray(0, in.Byte() % 4, varVariant);
    default: return Variant::FromObject(nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  ComPtr<TTestAutomationObject> object(new TTestAutomationObject());
  while (in.size > 0) {
    DISPID id = static_cast<DISPID>(in.Byte() % 8) - 1;
    uint16_t flags = in.Byte() % 16;
    uint32_t count = in.Byte() % 9;
    uint32_t named = in.Byte() % 4;
    std::vector<Variant> args;
    for (uint32_t i = 0; i < count; ++i) args.push_back(RandomValue(in));
    std::vector<DISPID> ids;
    for (uint32_t i = 0; i < named; ++i) ids.push_back(in.Byte() % 2 ? DISPID_PROPERTYPUT : in.Int());
    uint8_t shape = in.Byte();
    DISPPARAMS params;
    params.rgvarg = (shape & 1) && !args.empty() ? args.data() : nullptr;
    params.cArgs = (shape & 2) ? static_cast<uint32_t>(args.size()) : count + (shape >> 6);
    params.rgdispidNamedArgs = (shape & 4) && !ids.empty() ? ids.data() : nullptr;
    params.cNamedArgs = (shape & 8) ? static_cast<uint32_t>(ids.size()) : named;
    // The caller owns the arrays and promises their sizes; keep that promise so a fault seen is
    // the object's, not the harness's.
    if (params.rgvarg && params.cArgs > args.size()) params.cArgs = static_cast<uint32_t>(args.size());
    if (params.rgdispidNamedArgs && params.cNamedArgs > ids.size())
      params.cNamedArgs = static_cast<uint32_t>(ids.size());
    Variant result;
    EXCEPINFO info;
    uint32_t argErr = 0;
    object->Invoke(id, (shape & 16) ? IID_NULL : IDispatch::StaticInterface().IID(), 0, flags,
                   (shape & 32) ? nullptr : &params, (shape & 128) ? nullptr : &result, &info, &argErr);
    std::string names[2] = {"value", "m"};
    DISPID out[2];
    object->GetIDsOfNames(IID_NULL, names, in.Byte() % 3, 0, out);
  }
  return 0;
}
