#include "print/ui/PrinterDevice.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"

namespace {

Exception JobFailed(const std::string& printer) {
  std::string text = kPrintJobFailed;
  text.replace(text.find("%s"), 2, printer);
  return Exception(text);
}

}  // namespace

struct TPrinterDevice::Job {
  QPrinter Printer{QPrinter::HighResolution};
  QPainter Painter;
  std::unique_ptr<TCanvas> Canvas;
};

TPrinterDevice::TPrinterDevice() = default;

TPrinterDevice::~TPrinterDevice() {
  if (FJob && FJob->Painter.isActive()) {
    FJob->Canvas.reset();
    FJob->Printer.abort();
    FJob->Painter.end();
  }
}

std::string TPrinterDevice::PrinterName() {
  std::shared_ptr<IPrinterInfo> info = PrinterInfoService();
  std::vector<std::string> printers = info->Printers();
  if (FPrinterIndex >= 0 && FPrinterIndex < static_cast<int32_t>(printers.size()))
    return printers[FPrinterIndex];
  return info->DefaultPrinterName();
}

void TPrinterDevice::SetPrinterIndex(int32_t index) {
  if (!Printing()) FPrinterIndex = index;
}

bool TPrinterDevice::Printing() const noexcept { return FJob && FJob->Painter.isActive(); }

void TPrinterDevice::SetOrientation(int32_t orientation) {
  if (!Printing()) FOrientation = orientation == kPortrait ? kPortrait : kLandscape;
}

int32_t TPrinterDevice::GetPageWidth() {
  if (Printing()) return FJob->Printer.width();
  TPrinterPageInfo page = PrinterInfoService()->PageInfo(PrinterName());
  bool turned = FOrientation >= 0 &&
                (FOrientation == kLandscape) != (page.Orientation == TPrinterOrientation::poLandscape);
  return turned ? page.PageHeight : page.PageWidth;
}

int32_t TPrinterDevice::GetPageHeight() {
  if (Printing()) return FJob->Printer.height();
  TPrinterPageInfo page = PrinterInfoService()->PageInfo(PrinterName());
  bool turned = FOrientation >= 0 &&
                (FOrientation == kLandscape) != (page.Orientation == TPrinterOrientation::poLandscape);
  return turned ? page.PageWidth : page.PageHeight;
}

void TPrinterDevice::BeginDoc() {
  if (Printing()) return;
  std::string name = PrinterName();
  FJob = std::make_unique<Job>();
  QPrinter& printer = FJob->Printer;
  if (!FOutputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(FOutputFile));
  } else {
    if (name.empty() || name == kVirtualPrinterName) throw JobFailed(name);
    printer.setPrinterName(QString::fromStdString(name));
  }
  printer.setDocName(QString::fromStdString(FTitle));
  printer.setFullPage(true);
  if (FOrientation >= 0)
    printer.setPageOrientation(FOrientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  if (!FJob->Painter.begin(&printer)) {
    FJob.reset();
    throw JobFailed(name);
  }
  FJob->Canvas = std::make_unique<TCanvas>(FJob->Painter);
}

TCanvas* TPrinterDevice::GetCanvas() {
  if (!Printing()) BeginDoc();
  return FJob->Canvas.get();
}

void TPrinterDevice::NewPage() {
  if (Printing() && !FJob->Printer.newPage()) throw JobFailed(PrinterName());
}

void TPrinterDevice::Abort() {
  if (!Printing()) return;
  FJob->Canvas.reset();
  FJob->Printer.abort();
  FJob->Painter.end();
  FJob.reset();
}

void TPrinterDevice::EndDoc() {
  if (!Printing()) return;
  FJob->Canvas.reset();
  bool ended = FJob->Painter.end();
  FJob.reset();
  if (!ended) throw JobFailed(PrinterName());
}
