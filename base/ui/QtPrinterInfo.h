// Printer information over Qt PrintSupport (CUPS on Linux), with the virtual default printer
// listed last when it is on and taking the default's place when the system has none.
#pragma once

#include "base/core/services/PrinterInfo.h"

class QPrinterInfo;

class TQtPrinterInfo : public IPrinterInfo {
public:
  std::vector<std::string> Printers() override;
  std::string DefaultPrinterName() override;
  TPrinterPageInfo PageInfo(const std::string& printerName) override;
};

// The page of a printer of the system as Qt sets it up at high resolution.
TPrinterPageInfo PrinterPageInfo(const QPrinterInfo& printer);
