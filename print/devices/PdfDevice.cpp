#include "print/devices/PdfDevice.h"

#include <QDateTime>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "base/core/services/LogServer.h"
#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "print/devices/PdfFinish_p.h"
#include "print/devices/PrintUnits.h"

namespace {

std::string CannotWrite(const std::string& fileName, int systemError = 0) {
  std::string text = kPdfCannotWrite;
  text.replace(text.find("%s"), 2, fileName);
  return WithSystemReason(std::move(text), systemError);
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The drawn file as Qt's PDF writer's device: a file this process creates, written through a
// buffer of its own, which keeps the system's error number of the first write that failed (the
// writer does not look at what its writes return).
class TDrawnFile : public QIODevice {
public:
  ~TDrawnFile() override {
    if (FFd >= 0) ::close(FFd);
  }
  // Creates a new file beside `target` (platform::CreateAsideFile), names it in `path` and
  // opens the device; 0 or the system's error number.
  int Create(const std::string& target, std::string& path) {
    FFd = platform::CreateAsideFile(target, path);
    if (FFd < 0) return errno;
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return 0;
  }
  // Writes what is buffered and closes the file; 0 or the system's error number of the first
  // write or of the close that failed.
  int Finish() {
    Flush();
    QIODevice::close();
    if (FFd >= 0 && ::close(FFd) != 0 && FError == 0) FError = errno;
    FFd = -1;
    return FError;
  }
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (FError != 0) return -1;
    FBuffer.append(data, static_cast<size_t>(size));
    if (FBuffer.size() >= kBufferSize) Flush();
    return FError != 0 ? -1 : size;
  }

private:
  static constexpr size_t kBufferSize = size_t{1} << 16;
  void Flush() {
    size_t done = 0;
    while (FError == 0 && done < FBuffer.size()) {
      const ssize_t n = ::write(FFd, FBuffer.data() + done, FBuffer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) FError = n < 0 ? errno : EIO;
      else done += static_cast<size_t>(n);
    }
    FBuffer.clear();
  }
  int FFd = -1;
  int FError = 0;
  std::string FBuffer;
};

}  // namespace

struct TPdfEmfDevice::Writer {
  TDrawnFile File;
  QPdfWriter Pdf{&File};
  QPainter Painter;
  // The widths of texts measured before: reports print the same texts page after page.
  TTextShapeCache Widths;
  std::unique_ptr<TCanvas> Canvas;
};

TPdfEmfDevice::TPdfEmfDevice(std::string pdfFileName, const TPrintEnv& env) : FFileName(std::move(pdfFileName)) {
  TPrinterPageInfo page = env.PrinterPage();
  FPageWidth = static_cast<int32_t>(print_units::Round(double(page.PageWidth) * kPdfResolution / page.DpiX));
  FPageHeight = static_cast<int32_t>(print_units::Round(double(page.PageHeight) * kPdfResolution / page.DpiY));
  FPrinterOrientation = FOrientation =
      page.Orientation == TPrinterOrientation::poLandscape ? kLandscape : kPortrait;
  // What exports killed half-way left in the folder goes before this one starts its own files.
  platform::RemoveStaleAsideFiles(std::filesystem::path(FFileName).parent_path().string());
  FWriter = std::make_unique<Writer>();
  FWriter->Pdf.setResolution(kPdfResolution);
  FWriter->Pdf.setCreator(kPdfCreator);
  ApplyPageGeometry();
}

TPdfEmfDevice::~TPdfEmfDevice() {
  if (!FClosed) {
    TLogUtils::Warn("", "PDF", "PDF文件未完成即释放, 已删除: " + FFileName);
    Discard();
  }
}

void TPdfEmfDevice::ApplyPageGeometry() {
  int32_t w = FPageWidth, h = FPageHeight;
  if (FOrientation != FPrinterOrientation) std::swap(w, h);
  const double toPoints = 72.0 / kPdfResolution;
  QSizeF portrait(std::min(w, h) * toPoints, std::max(w, h) * toPoints);
  QPageLayout layout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                     w > h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
  FWriter->Pdf.setPageLayout(layout);
}

TCanvas* TPdfEmfDevice::GetCanvas() {
  if (FClosed) throw Exception(CannotWrite(FFileName));
  if (!FWriter->Canvas) {
    // The drawn file is made when the first page is begun.
    if (!FWriter->File.isOpen())
      if (const int error = FWriter->File.Create(FFileName, FDrawnFile)) throw Exception(CannotWrite(FFileName, error));
    if (!FWriter->Painter.begin(&FWriter->Pdf)) throw Exception(CannotWrite(FFileName));
    FWriter->Canvas = std::make_unique<TCanvas>(FWriter->Painter);
    FWriter->Canvas->SetShapeCache(&FWriter->Widths);
    FPageCount = 1;
  }
  return FWriter->Canvas.get();
}

void TPdfEmfDevice::NewPage() {
  GetCanvas();
  ApplyPageGeometry();
  if (!FWriter->Pdf.newPage()) throw Exception(CannotWrite(FFileName));
  ++FPageCount;
}

int32_t TPdfEmfDevice::GetPageWidth() {
  return FOrientation == FPrinterOrientation ? FPageWidth : FPageHeight;
}

int32_t TPdfEmfDevice::GetPageHeight() {
  return FOrientation == FPrinterOrientation ? FPageHeight : FPageWidth;
}

void TPdfEmfDevice::SetOrientation(int32_t orientation) {
  FOrientation = orientation == kPortrait ? kPortrait : kLandscape;
  // The page being drawn keeps its size once drawing started; the next pages take the new one.
  ApplyPageGeometry();
}

int32_t TPdfEmfDevice::AddOutline(std::string_view title, int32_t page, int32_t parent) {
  if (parent < -1 || parent >= static_cast<int32_t>(FOutlines.size()))
    throw Exception(kPdfBadOutlinePage);
  FOutlines.push_back({std::string(title), page, parent});
  return static_cast<int32_t>(FOutlines.size()) - 1;
}

void TPdfEmfDevice::Discard() noexcept {
  FClosed = true;
  if (FWriter) {
    FWriter->Canvas.reset();
    if (FWriter->Painter.isActive()) FWriter->Painter.end();
    FWriter.reset();
  }
  RemoveQuietly(FDrawnFile);
}

void TPdfEmfDevice::Abort() {
  if (!FClosed) Discard();
}

namespace {
std::function<void()>& DrawnHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void TPdfEmfDevice::SetDrawnHook(std::function<void()> hook) { DrawnHook() = std::move(hook); }

void TPdfEmfDevice::Finish() {
  if (FClosed) return;
  try {
    GetCanvas();  // a document without drawing still has its first page
    FWriter->Canvas.reset();
    const bool ended = FWriter->Painter.end();
    if (const int error = FWriter->File.Finish()) throw Exception(CannotWrite(FFileName, error));
    if (!ended) throw Exception(CannotWrite(FFileName));
    FWriter.reset();
    if (DrawnHook()) DrawnHook()();
    for (const TOutline& entry : FOutlines)
      if (entry.Page < 1 || entry.Page > FPageCount) throw Exception(kPdfBadOutlinePage);
    AppendFinish();
    std::error_code ec;
    std::filesystem::rename(FDrawnFile, FFileName, ec);
    if (ec) throw Exception(CannotWrite(FFileName, ec.value()));
  } catch (const std::exception& e) {
    Discard();
    if (dynamic_cast<const Exception*>(&e)) throw;
    throw Exception(CannotWrite(FFileName) + ": " + e.what());
  }
  FClosed = true;
}

void TPdfEmfDevice::AppendFinish() {
  pdf_finish::TDocumentInfo info;
  info.Creator = kPdfCreator;
  info.Producer = kPdfProducer;
  info.Title = FTitle;
  info.CreationDate = QDateTime::currentDateTime().toString("'D:'yyyyMMddHHmmss").toStdString();
  std::vector<pdf_finish::TOutlineEntry> outlines;
  outlines.reserve(FOutlines.size());
  for (const TOutline& entry : FOutlines) outlines.push_back({entry.Title, entry.Page, entry.Parent});
  const int fd = ::open(FDrawnFile.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw Exception(CannotWrite(FFileName, error));
  }
  // The finished file is on the disk before it takes the target's name: a failure to store it
  // may come only with the sync or the close (a network file system), and is the export's.
  int error = 0;
  try {
    pdf_finish::AppendFinish(fd, info, outlines);
    if (::fsync(fd) != 0) error = errno;
  } catch (const std::system_error& e) {
    error = e.code().value();
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) throw Exception(CannotWrite(FFileName, error));
}
