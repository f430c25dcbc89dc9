#include "print/devices/PrintRun.h"

int32_t TPrintRun::AddOutline(std::string_view title, int32_t page, int32_t parent) {
  FOutline.push_back(TOutlineItem{std::string(title), page, parent});
  return static_cast<int32_t>(FOutline.size()) - 1;
}

ComPtr<IPrintDevice> MakePrinterDevice() {
  const BPrinterDevice::Type make = Bindings().Get<BPrinterDevice>();
  return make ? make() : ComPtr<IPrintDevice>();
}
