#include "print/ui/PrinterDevice.h"

#include <QImage>
#include <algorithm>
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

// The canvas outside a job: measures at the resolution a job would print at and draws nowhere,
// as a printer's information context does.
struct TPrinterDevice::InfoCanvas {
  QImage Image;
  std::unique_ptr<TCanvas> Canvas;
};

namespace {

// Carries font, pen and brush from one canvas to the next, as the printer's canvas keeps them
// when a job starts or ends.
void CarryDrawingState(TCanvas& from, TCanvas& to) {
  to.SetFont(from.Font());
  to.Pen() = from.Pen();
  to.Brush() = from.Brush();
}

}  // namespace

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
  if (Printing() || index == FPrinterIndex) return;
  FPrinterIndex = index;
  ForgetInfoCanvas();
}

void TPrinterDevice::SetOutputFile(std::string path) {
  if (path == FOutputFile) return;
  FOutputFile = std::move(path);
  ForgetInfoCanvas();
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

// Sets `printer` up for a job of this device on the printer `name`; false when that printer
// prints no paper.
bool TPrinterDevice::ConfigureJob(QPrinter& printer, const std::string& name) const {
  if (!FOutputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(FOutputFile));
  } else {
    if (name.empty() || name == kVirtualPrinterName) return false;
    printer.setPrinterName(QString::fromStdString(name));
  }
  printer.setDocName(QString::fromStdString(FTitle));
  printer.setFullPage(true);
  if (FPaperWidth > 0)
    printer.setPageSize(QPageSize(QSizeF(FPaperWidth / 10.0, FPaperLength / 10.0), QPageSize::Millimeter,
                                  QString(), QPageSize::ExactMatch));
  if (FOrientation >= 0)
    printer.setPageOrientation(FOrientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  return true;
}

void TPrinterDevice::BeginDoc() {
  if (Printing()) return;
  std::string name = PrinterName();
  FJob = std::make_unique<Job>();
  QPrinter& printer = FJob->Printer;
  if (!ConfigureJob(printer, name) || !FJob->Painter.begin(&printer)) {
    FJob.reset();
    throw JobFailed(name);
  }
  FJob->Canvas = std::make_unique<TCanvas>(FJob->Painter);
  if (FInfo) CarryDrawingState(*FInfo->Canvas, *FJob->Canvas);
}

// Outside a job the canvas measures at the resolution of the job to come; it starts no job.
TCanvas* TPrinterDevice::GetCanvas() {
  if (Printing()) return FJob->Canvas.get();
  if (!FInfo) {
    QPrinter printer(QPrinter::HighResolution);
    const std::string name = PrinterName();
    int dpi = ConfigureJob(printer, name) ? printer.resolution() : PrinterInfoService()->PageInfo(name).DpiY;
    if (dpi <= 0) dpi = printer.resolution();
    FInfo = std::make_unique<InfoCanvas>();
    FInfo->Image = QImage(1, 1, QImage::Format_RGB32);
    const int perMetre = static_cast<int>(dpi / 0.0254 + 0.5);
    FInfo->Image.setDotsPerMeterX(perMetre);
    FInfo->Image.setDotsPerMeterY(perMetre);
    FInfo->Canvas = std::make_unique<TCanvas>(FInfo->Image);
  }
  return FInfo->Canvas.get();
}

// The measuring canvas is made again for the next printer or output, keeping what was set on it.
void TPrinterDevice::ForgetInfoCanvas() {
  if (!FInfo) return;
  if (Printing()) {  // made again after the job
    FInfo.reset();
    return;
  }
  std::unique_ptr<InfoCanvas> old = std::move(FInfo);
  TCanvas* next = GetCanvas();
  CarryDrawingState(*old->Canvas, *next);
}

void TPrinterDevice::NewPage() {
  if (Printing() && !FJob->Printer.newPage()) throw JobFailed(PrinterName());
}

void TPrinterDevice::Abort() {
  if (!Printing()) return;
  if (FInfo) CarryDrawingState(*FJob->Canvas, *FInfo->Canvas);
  FJob->Canvas.reset();
  FJob->Printer.abort();
  FJob->Painter.end();
  FJob.reset();
}

void TPrinterDevice::EndDoc() {
  if (!Printing()) return;
  if (FInfo) CarryDrawingState(*FJob->Canvas, *FInfo->Canvas);
  FJob->Canvas.reset();
  bool ended = FJob->Painter.end();
  FJob.reset();
  if (!ended) throw JobFailed(PrinterName());
}

TPrintDialogChoice::TPrintDialogChoice(IPrintDevice* device, const QPrinter& chosen)
    : TPrintDialogChoice(device, chosen.printerName().toStdString(),
                         chosen.outputFormat() == QPrinter::PdfFormat ? chosen.outputFileName().toStdString()
                                                                      : std::string()) {}

TPrintDialogChoice::TPrintDialogChoice(IPrintDevice* device, const std::string& printerName,
                                       const std::string& outputFile)
    : FDevice(dynamic_cast<TPrinterDevice*>(device)) {
  if (!FDevice) return;
  FOutputBefore = FDevice->OutputFile();
  FDevice->SetOutputFile(outputFile);
  if (!outputFile.empty()) return;
  const std::vector<std::string> printers = PrinterInfoService()->Printers();
  const auto at = std::find(printers.begin(), printers.end(), printerName);
  if (at != printers.end()) FDevice->SetPrinterIndex(static_cast<int32_t>(at - printers.begin()));
}

TPrintDialogChoice::~TPrintDialogChoice() {
  if (FDevice) FDevice->SetOutputFile(FOutputBefore);
}
