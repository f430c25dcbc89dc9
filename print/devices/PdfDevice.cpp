#include "print/devices/PdfDevice.h"

#include <QDateTime>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <filesystem>

#include "base/core/services/LogServer.h"
#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "print/devices/PdfPostProcess_p.h"
#include "print/devices/PrintUnits.h"

namespace {

std::string CannotWrite(const std::string& fileName) {
  std::string text = kPdfCannotWrite;
  text.replace(text.find("%s"), 2, fileName);
  return text;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

struct TPdfEmfDevice::Writer {
  explicit Writer(const std::string& path) : Pdf(QString::fromStdString(path)) {}
  QPdfWriter Pdf;
  QPainter Painter;
  // The widths of texts measured before: reports print the same texts page after page.
  TTextShapeCache Widths;
  std::unique_ptr<TCanvas> Canvas;
};

TPdfEmfDevice::TPdfEmfDevice(std::string pdfFileName)
    : FFileName(std::move(pdfFileName)), FDrawnFile(FFileName + ".drawing") {
  TPrinterPageInfo page = PrinterInfoService()->PageInfo("");
  FPageWidth = static_cast<int32_t>(print_units::Round(double(page.PageWidth) * kPdfResolution / page.DpiX));
  FPageHeight = static_cast<int32_t>(print_units::Round(double(page.PageHeight) * kPdfResolution / page.DpiY));
  FPrinterOrientation = FOrientation =
      page.Orientation == TPrinterOrientation::poLandscape ? kLandscape : kPortrait;
  FWriter = std::make_unique<Writer>(FDrawnFile);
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

void TPdfEmfDevice::Finish() {
  if (FClosed) return;
  std::string finished = FFileName + ".writing";
  try {
    GetCanvas();  // a document without drawing still has its first page
    FWriter->Canvas.reset();
    if (!FWriter->Painter.end()) throw Exception(CannotWrite(FFileName));
    FWriter.reset();
    for (const TOutline& entry : FOutlines)
      if (entry.Page < 1 || entry.Page > FPageCount) throw Exception(kPdfBadOutlinePage);
    PostProcess(FDrawnFile, finished);
    std::error_code ec;
    std::filesystem::rename(finished, FFileName, ec);
    if (ec) throw Exception(CannotWrite(FFileName));
  } catch (const std::exception& e) {
    Discard();
    RemoveQuietly(finished);
    if (dynamic_cast<const Exception*>(&e)) throw;
    throw Exception(CannotWrite(FFileName) + ": " + e.what());
  }
  RemoveQuietly(FDrawnFile);
  FClosed = true;
}

void TPdfEmfDevice::PostProcess(const std::string& from, const std::string& to) {
  // The drawn file is read mapped into memory: read from the file, every object of a document
  // of thousands of pages cost a seek and a buffer refill.
  QFile drawn(QString::fromStdString(from));
  if (!drawn.open(QIODevice::ReadOnly)) throw Exception(CannotWrite(FFileName));
  const qint64 size = drawn.size();
  const uchar* bytes = size > 0 ? drawn.map(0, size) : nullptr;
  if (!bytes) throw Exception(CannotWrite(FFileName));
  pdf_post::TDocumentInfo info;
  info.Creator = kPdfCreator;
  info.Producer = kPdfProducer;
  info.Title = FTitle;
  info.CreationDate = QDateTime::currentDateTime().toString("'D:'yyyyMMddHHmmss").toStdString();
  std::vector<pdf_post::TOutlineEntry> outlines;
  outlines.reserve(FOutlines.size());
  for (const TOutline& entry : FOutlines) outlines.push_back({entry.Title, entry.Page, entry.Parent});
  pdf_post::WriteFinishedPdf(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size), from, to,
                             info, outlines);
}
