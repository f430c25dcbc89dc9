#include "base/core/services/PrinterInfo.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/core/services/UiServices.h"
#include "base/core/settings/SysIni.h"
#include "platform/Exception.h"

namespace {

constexpr const char* kEnvVirtualPrinter = "LUMTREX_VIRTUAL_PRINTER";
constexpr const char* kPrintSection = "System\\Print";
constexpr const char* kVirtualPrinterValue = "VirtualPrinter";
constexpr int32_t kVirtualDpi = 600;
constexpr double kA4WidthMM = 210;
constexpr double kA4HeightMM = 297;
constexpr int32_t kVirtualMargin = 100;

// The user's choice of this session: -1 none yet, else 0 or 1.
std::atomic<int> gSessionVirtualPrinter{-1};

int32_t MMToDots(double mm, int32_t dpi) {
  return static_cast<int32_t>(std::lround(mm * dpi / 25.4));
}

// Printer information without a printing system: the virtual printer alone.
class TVirtualOnlyPrinterInfo : public IPrinterInfo {
public:
  std::vector<std::string> Printers() override {
    if (!VirtualPrinterEnabled()) return {};
    return {kVirtualPrinterName};
  }
  std::string DefaultPrinterName() override {
    return VirtualPrinterEnabled() ? kVirtualPrinterName : "";
  }
  TPrinterPageInfo PageInfo(const std::string& printerName) override {
    if (VirtualPrinterEnabled() && (printerName.empty() || printerName == kVirtualPrinterName))
      return VirtualPrinterPageInfo();
    throw Exception(kNoDefaultPrinter);
  }
};

}  // namespace

BPrinterInfo::Type BPrinterInfo::Default() { return std::make_shared<TVirtualOnlyPrinterInfo>(); }

std::shared_ptr<IPrinterInfo> PrinterInfoService() { return Bindings().Get<BPrinterInfo>(); }

bool HasDefaultPrinter() {
  return !PrinterInfoService()->DefaultPrinterName().empty();
}

bool VirtualPrinterEnabled() {
  if (const char* env = std::getenv(kEnvVirtualPrinter)) {
    if (std::strcmp(env, "1") == 0) return true;
    if (std::strcmp(env, "0") == 0) return false;
  }
  if (const int chosen = gSessionVirtualPrinter.load(); chosen >= 0) return chosen == 1;
  return RegSysIni().ReadBoolean(kPrintSection, kVirtualPrinterValue, false);
}

void SetVirtualPrinterEnabled(bool enabled) {
  gSessionVirtualPrinter = enabled ? 1 : 0;
  RegSysIni().WriteBoolean(kPrintSection, kVirtualPrinterValue, enabled);
}

bool OfferVirtualPrinter() {
  if (HasDefaultPrinter()) return true;
  if (!PrinterInfoService()->Printers().empty()) return false;
  if (MessageBoxService()->MessageBox(kOfferVirtualPrinter, kCaptionConfirm,
                                      TMsgDlgButtons::mbYesNo, TMsgDlgType::mtConfirmation) !=
      TModalResult::mrYes)
    return false;
  SetVirtualPrinterEnabled(true);
  return HasDefaultPrinter();
}

bool EnsureDefaultPrinter() {
  if (OfferVirtualPrinter()) return true;
  MessageBoxService()->MessageBox(kNoDefaultPrinterHint, "警告", TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
  return false;
}

TPrinterPageInfo VirtualPrinterPageInfo() {
  TPrinterPageInfo page;
  page.PrinterName = kVirtualPrinterName;
  page.DpiX = page.DpiY = kVirtualDpi;
  page.PaperName = "A4";
  page.PaperWidthMM = kA4WidthMM;
  page.PaperHeightMM = kA4HeightMM;
  page.Orientation = TPrinterOrientation::poPortrait;
  page.PageWidth = MMToDots(kA4WidthMM, kVirtualDpi);
  page.PageHeight = MMToDots(kA4HeightMM, kVirtualDpi);
  page.PrintableLeft = page.PrintableTop = kVirtualMargin;
  page.PrintableWidth = page.PageWidth - 2 * kVirtualMargin;
  page.PrintableHeight = page.PageHeight - 2 * kVirtualMargin;
  return page;
}
