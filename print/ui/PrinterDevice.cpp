#include "print/ui/PrinterDevice.h"

#include <QPageLayout>
#include <QPageSize>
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

void TPrinterDevice::SetUserPaperSize(int32_t width, int32_t length) {
  if (Printing()) return;
  const bool user = width > 0 && length > 0;
  FPaperWidth = user ? width : 0;
  FPaperLength = user ? length : 0;
}

// The page size in dots: the user paper when one is set (portrait, turned for landscape), else
// the printer's page, turned when the orientation asked differs from the printer's.
TSize TPrinterDevice::PageSize() {
  TPrinterPageInfo page = PrinterInfoService()->PageInfo(PrinterName());
  if (FPaperWidth > 0) {
    auto dots = [](int32_t tenthMM, int32_t dpi) { return static_cast<int>(tenthMM * dpi / 254.0 + 0.5); };
    TSize size{dots(FPaperWidth, page.DpiX), dots(FPaperLength, page.DpiY)};
    if (FOrientation == kLandscape) std::swap(size.cx, size.cy);
    return size;
  }
  bool turned = FOrientation >= 0 &&
                (FOrientation == kLandscape) != (page.Orientation == TPrinterOrientation::poLandscape);
  return turned ? TSize{page.PageHeight, page.PageWidth} : TSize{page.PageWidth, page.PageHeight};
}

int32_t TPrinterDevice::GetPageWidth() {
  if (Printing()) return FJob->Printer.width();
  return PageSize().cx;
}

int32_t TPrinterDevice::GetPageHeight() {
  if (Printing()) return FJob->Printer.height();
  return PageSize().cy;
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
  if (FPaperWidth > 0)
    printer.setPageSize(QPageSize(QSizeF(FPaperWidth / 10.0, FPaperLength / 10.0), QPageSize::Millimeter,
                                  QString(), QPageSize::ExactMatch));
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
