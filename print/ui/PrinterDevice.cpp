#include "print/ui/PrinterDevice.h"

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "base/core/services/PrinterInfo.h"
#include "print/devices/PdfDevice.h"
#include "print/devices/PrintUnits.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"

namespace {

Exception JobFailed(const std::string& printer) {
  std::string text = kPrintJobFailed;
  text.replace(text.find("%s"), 2, printer);
  return Exception(text);
}

Exception CannotWritePdf(const std::string& file, int systemError) {
  std::string text = kPdfCannotWrite;
  text.replace(text.find("%s"), 2, file);
  return Exception(WithSystemReason(std::move(text), systemError));
}

// Why a write into the file `fd` (of `size` bytes) that Qt does not explain failed: what a
// further write past its end answers (a full disk, a file too large), else EIO. What it wrote
// goes with the file, which is never kept.
int FurtherWriteFails(int fd, off_t size) {
  static const std::string block(size_t{1} << 16, '\0');
  int error = 0;
  for (off_t at = size; error == 0 && at < size + (off_t{1} << 20);) {
    const ssize_t n = ::pwrite(fd, block.data(), block.size(), at);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) at += n;
  }
  return error == 0 ? EIO : error;
}

// Why Qt could not go on writing the file `path` (a page it could not begin): FurtherWriteFails.
int WriteFailureOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = FurtherWriteFails(fd, ::lseek(fd, 0, SEEK_END));
  ::close(fd);
  return error;
}

// 0 when the PDF that Qt wrote into `path` is whole and on the disk: it ends with its trailer,
// whose "startxref" names where its cross-reference table begins. Qt does not tell a write
// that failed (a full disk, a file too large): FurtherWriteFails gives the reason then, else
// the system's error number of the sync or the close.
int WholePdfOnDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  char tail[64] = {};
  const off_t from = std::max<off_t>(0, size - static_cast<off_t>(sizeof tail - 1));
  const ssize_t got = size > 0 ? ::pread(fd, tail, static_cast<size_t>(size - from), from) : 0;
  const std::string_view end(tail, got > 0 ? static_cast<size_t>(got) : 0);
  const size_t mark = end.rfind("startxref\n");
  bool whole = mark != std::string_view::npos && end.ends_with("%%EOF\n");
  if (whole) {
    const long long at = std::atoll(std::string(end.substr(mark + 10)).c_str());
    char xref[4] = {};
    whole = at > 0 && at < size && ::pread(fd, xref, sizeof xref, at) == 4 && std::memcmp(xref, "xref", 4) == 0;
  }
  int error = 0;
  if (!whole) {
    error = FurtherWriteFails(fd, size);
  } else if (::fsync(fd) != 0) {
    error = errno;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

struct TPrinterDevice::Job {
  QPrinter Printer{QPrinter::HighResolution};
  QPainter Painter;
  std::unique_ptr<TCanvas> Canvas;
  int32_t Depth = 1;  // BeginDoc calls not yet ended by EndDoc
  // Printed into a file: the file beside it that Qt writes, which takes the file's name when
  // the job ended whole.
  std::string Aside;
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

TPrinterDevice::TPrinterDevice(std::shared_ptr<IPrinterInfo> printers)
    : FPrinters(printers ? std::move(printers) : BPrinterInfo::Default()) {}

TPrinterDevice::~TPrinterDevice() {
  if (FJob && FJob->Painter.isActive()) {
    FJob->Canvas.reset();
    FJob->Printer.abort();
    FJob->Painter.end();
  }
  if (FJob && !FJob->Aside.empty()) RemoveQuietly(FJob->Aside);
}

std::string TPrinterDevice::PrinterName() {
  std::vector<std::string> printers = FPrinters->Printers();
  if (FPrinterIndex >= 0 && FPrinterIndex < static_cast<int32_t>(printers.size()))
    return printers[FPrinterIndex];
  return FPrinters->DefaultPrinterName();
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
  FOrientation = orientation == kPortrait ? kPortrait : kLandscape;
}

void TPrinterDevice::SetUserPaperSize(int32_t width, int32_t length) {
  const bool user = width > 0 && length > 0;
  FPaperWidth = user ? width : 0;
  FPaperLength = user ? length : 0;
}

// The page size in dots of the layout resolution: the user paper when one is set (portrait,
// turned for landscape), else the printer's page, turned when the orientation asked differs
// from the printer's. Layout and jobs both take it, so a job's page is the page the tables
// were laid out on, in dots as the PDF export's.
TSize TPrinterDevice::PageSize() {
  TPrinterPageInfo page = FPrinters->PageInfo(PrinterName());
  if (FPaperWidth > 0) {
    auto dots = [](int32_t tenthMM) { return static_cast<int>(tenthMM * kPdfResolution / 254.0 + 0.5); };
    TSize size{dots(FPaperWidth), dots(FPaperLength)};
    if (FOrientation == kLandscape) std::swap(size.cx, size.cy);
    return size;
  }
  auto dots = [](int32_t printerDots, int32_t dpi) {
    return static_cast<int>(print_units::Round(double(printerDots) * kPdfResolution / std::max(dpi, 1)));
  };
  const TSize size{dots(page.PageWidth, page.DpiX), dots(page.PageHeight, page.DpiY)};
  bool turned = FOrientation >= 0 &&
                (FOrientation == kLandscape) != (page.Orientation == TPrinterOrientation::poLandscape);
  return turned ? TSize{size.cy, size.cx} : size;
}

int32_t TPrinterDevice::GetPageWidth() { return PageSize().cx; }

int32_t TPrinterDevice::GetPageHeight() { return PageSize().cy; }

// The page the next page of a job is printed on: the printer's paper (or the user paper) in
// the orientation asked for, at the layout resolution, the whole paper addressable; its size in
// dots is PageSize(). (Qt hands CUPS a PDF, which the printer's filters render at its own
// resolution.)
void TPrinterDevice::ApplyPageLayout(QPrinter& printer) {
  const TPrinterPageInfo page = FPrinters->PageInfo(PrinterName());
  if (!Printing()) printer.setResolution(kPdfResolution);
  const QSizeF mm = FPaperWidth > 0 ? QSizeF(FPaperWidth / 10.0, FPaperLength / 10.0)
                                    : QSizeF(std::min(page.PaperWidthMM, page.PaperHeightMM),
                                             std::max(page.PaperWidthMM, page.PaperHeightMM));
  const QPageSize size(mm, QPageSize::Millimeter, QString(),
                       FPaperWidth > 0 ? QPageSize::ExactMatch : QPageSize::FuzzyMatch);
  const TSize dots = PageSize();
  printer.setPageLayout(QPageLayout(size, dots.cx > dots.cy ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(), QPageLayout::Millimeter));
}

// Sets `printer` up for a job of this device on the printer `name`; false when that printer
// prints no paper.
bool TPrinterDevice::ConfigureJob(QPrinter& printer, const std::string& name) {
  if (!FOutputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(FJob->Aside));
  } else {
    if (name.empty() || name == kVirtualPrinterName) return false;
    printer.setPrinterName(QString::fromStdString(name));
  }
  printer.setDocName(QString::fromStdString(FTitle));
  printer.setFullPage(true);
  ApplyPageLayout(printer);
  return true;
}

void TPrinterDevice::BeginDoc() {
  if (Printing()) {
    ++FJob->Depth;
    return;
  }
  std::string name = PrinterName();
  FJob = std::make_unique<Job>();
  QPrinter& printer = FJob->Printer;
  // A file is printed beside its target, which an earlier file of the name keeps until the
  // job ended whole (what killed prints left there goes first).
  if (!FOutputFile.empty()) {
    platform::RemoveStaleAsideFiles(std::filesystem::path(FOutputFile).parent_path().string());
    const int fd = platform::CreateAsideFile(FOutputFile, FJob->Aside);
    if (fd < 0) {
      const int error = errno;
      FJob.reset();
      throw CannotWritePdf(FOutputFile, error);
    }
    ::close(fd);
  }
  if (!ConfigureJob(printer, name) || !FJob->Painter.begin(&printer)) {
    const std::string aside = std::move(FJob->Aside);
    FJob.reset();
    if (aside.empty()) throw JobFailed(name);
    const int error = WriteFailureOf(aside);
    RemoveQuietly(aside);
    throw CannotWritePdf(FOutputFile, error);
  }
  FJob->Canvas = std::make_unique<TCanvas>(FJob->Painter);
  if (FInfo) CarryDrawingState(*FInfo->Canvas, *FJob->Canvas);
}

// Outside a job the canvas measures at the layout resolution, the job's; it starts no job.
TCanvas* TPrinterDevice::GetCanvas() {
  if (Printing()) return FJob->Canvas.get();
  if (!FInfo) {
    const int dpi = kPdfResolution;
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

// A page begun in a job takes the orientation and paper asked for since the page before. Qt
// begins no page of a file it could not write (a disk that filled up): the job ends there, its
// file goes, and the failure names the file and the reason.
void TPrinterDevice::NewPage() {
  if (!Printing()) return;
  ApplyPageLayout(FJob->Printer);
  if (FJob->Printer.newPage()) return;
  if (FJob->Aside.empty()) throw JobFailed(PrinterName());
  const int error = WriteFailureOf(FJob->Aside);
  Abort();
  throw CannotWritePdf(FOutputFile, error);
}

void TPrinterDevice::Abort() {
  if (!Printing()) return;
  if (FInfo) CarryDrawingState(*FJob->Canvas, *FInfo->Canvas);
  FJob->Canvas.reset();
  FJob->Printer.abort();
  FJob->Painter.end();
  if (!FJob->Aside.empty()) RemoveQuietly(FJob->Aside);
  FJob.reset();
}

void TPrinterDevice::EndDoc() {
  if (!Printing() || --FJob->Depth > 0) return;
  if (FInfo) CarryDrawingState(*FJob->Canvas, *FInfo->Canvas);
  FJob->Canvas.reset();
  bool ended = FJob->Painter.end();
  const std::string aside = std::move(FJob->Aside);
  FJob.reset();
  if (aside.empty()) {
    if (!ended) throw JobFailed(PrinterName());
    return;
  }
  int error = ended ? WholePdfOnDisk(aside) : EIO;
  if (error == 0) {
    std::error_code ec;
    std::filesystem::rename(aside, FOutputFile, ec);
    if (!ec) return;
    error = ec.value();
  }
  RemoveQuietly(aside);
  throw CannotWritePdf(FOutputFile, error);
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
  FOutputFile = outputFile;
  if (!outputFile.empty()) return;
  const std::vector<std::string> printers = FDevice->Printers().Printers();
  const auto at = std::find(printers.begin(), printers.end(), printerName);
  if (at != printers.end()) FDevice->SetPrinterIndex(static_cast<int32_t>(at - printers.begin()));
}

TPrintDialogChoice::~TPrintDialogChoice() {
  if (FDevice) FDevice->SetOutputFile(FOutputBefore);
}
