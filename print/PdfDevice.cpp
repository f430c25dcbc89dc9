#include "print/PdfDevice.h"

#include <QDateTime>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
// qpdf 11: its shared pointers are std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "base/core/services/LogServer.h"
#include "base/core/services/PrinterInfo.h"
#include "platform/Exception.h"
#include "print/PrintUnits.h"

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

// A six-letter subset tag ("ABCDEF+") for the embedded font object `id`, unique in the file.
std::string SubsetTag(const std::string& name, int id, std::set<std::string>& used) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name + "#" + std::to_string(id)) h = (h ^ c) * 1099511628211ull;
  for (;;) {
    std::string tag;
    uint64_t v = h;
    for (int i = 0; i < 6; ++i, v /= 26) tag.push_back(char('A' + v % 26));
    if (used.insert(tag).second) return tag + "+";
    h = h * 6364136223846793005ull + 1442695040888963407ull;
  }
}

bool HasSubsetTag(const std::string& name) {
  if (name.size() < 7 || name[6] != '+') return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Gives every embedded font (its descriptor holds the font program) a subset tag before its
// name, in the font, its descriptor and the composite font above it, as readers expect of the
// subsets the writer embeds.
void TagFontSubsets(QPDF& pdf) {
  std::set<std::string> used;
  std::map<QPDFObjGen, std::string> tags;  // embedded font -> its tag
  std::vector<QPDFObjectHandle> composites;
  for (QPDFObjectHandle object : pdf.getAllObjects()) {
    if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")) continue;
    if (object.getKey("/Subtype").isNameAndEquals("/Type0")) {
      composites.push_back(object);
      continue;
    }
    QPDFObjectHandle descriptor = object.getKey("/FontDescriptor");
    QPDFObjectHandle base = object.getKey("/BaseFont");
    if (!descriptor.isDictionary() || !base.isName()) continue;
    if (!descriptor.hasKey("/FontFile") && !descriptor.hasKey("/FontFile2") && !descriptor.hasKey("/FontFile3")) continue;
    std::string name = base.getName().substr(1);
    if (HasSubsetTag(name)) continue;
    std::string tag = SubsetTag(name, object.getObjectID(), used);
    tags[object.getObjGen()] = tag;
    object.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + tag + name));
    QPDFObjectHandle fontName = descriptor.getKey("/FontName");
    if (fontName.isName() && !HasSubsetTag(fontName.getName().substr(1)))
      descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/" + tag + fontName.getName().substr(1)));
  }
  for (QPDFObjectHandle font : composites) {
    QPDFObjectHandle kids = font.getKey("/DescendantFonts");
    QPDFObjectHandle base = font.getKey("/BaseFont");
    if (!kids.isArray() || kids.getArrayNItems() < 1 || !base.isName()) continue;
    auto found = tags.find(kids.getArrayItem(0).getObjGen());
    if (found == tags.end() || HasSubsetTag(base.getName().substr(1))) continue;
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + found->second + base.getName().substr(1)));
  }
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
  QPDF pdf;
  pdf.processMemoryFile(from.c_str(), reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  QPDFObjectHandle root = pdf.getRoot();
  root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
  root.replaceKey("/PageLayout", QPDFObjectHandle::newName("/SinglePage"));
  TagFontSubsets(pdf);

  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (!info.isDictionary()) {
    info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  auto text = [](const std::string& s) { return QPDFObjectHandle::newUnicodeString(s); };
  info.replaceKey("/Creator", text(kPdfCreator));
  info.replaceKey("/Producer", text(kPdfProducer));
  info.replaceKey("/Title", text(FTitle));
  info.replaceKey("/Keywords", text(""));
  info.replaceKey("/Author", text(""));
  info.replaceKey("/CreationDate", QPDFObjectHandle::newString(
      QDateTime::currentDateTime().toString("'D:'yyyyMMddHHmmss").toStdString()));

  if (!FOutlines.empty()) {
    const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
    std::vector<QPDFObjectHandle> items;
    items.reserve(FOutlines.size());
    for (const TOutline& entry : FOutlines) {
      QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      item.replaceKey("/Title", text(entry.Title));
      QPDFObjectHandle dest = QPDFObjectHandle::newArray();
      dest.appendItem(pages.at(entry.Page - 1));
      dest.appendItem(QPDFObjectHandle::newName("/Fit"));
      item.replaceKey("/Dest", dest);
      items.push_back(item);
    }
    QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    // Links each parent to its children in order; every entry is shown open, so a count is
    // the number of all entries below.
    std::vector<int64_t> below(FOutlines.size(), 0);
    for (size_t i = FOutlines.size(); i-- > 0;)
      if (FOutlines[i].Parent >= 0) below[FOutlines[i].Parent] += below[i] + 1;
    std::vector<std::vector<size_t>> children(FOutlines.size() + 1);  // [0]: the top level
    for (size_t i = 0; i < FOutlines.size(); ++i) children[FOutlines[i].Parent + 1].push_back(i);
    auto link = [&](QPDFObjectHandle parent, int32_t parentIndex) {
      const std::vector<size_t>& list = children[parentIndex + 1];
      for (size_t k = 0; k < list.size(); ++k) {
        QPDFObjectHandle item = items[list[k]];
        item.replaceKey("/Parent", parent);
        if (k > 0) {
          items[list[k - 1]].replaceKey("/Next", item);
          item.replaceKey("/Prev", items[list[k - 1]]);
        }
      }
      if (!list.empty()) {
        parent.replaceKey("/First", items[list.front()]);
        parent.replaceKey("/Last", items[list.back()]);
      }
    };
    link(outlines, -1);
    int64_t total = 0;
    for (size_t i = 0; i < FOutlines.size(); ++i) {
      link(items[i], static_cast<int32_t>(i));
      if (below[i] > 0) items[i].replaceKey("/Count", QPDFObjectHandle::newInteger(below[i]));
      if (FOutlines[i].Parent < 0) total += below[i] + 1;
    }
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(total));
    root.replaceKey("/Outlines", outlines);
  }

  QPDFWriter writer(pdf, to.c_str());
  writer.setCompressStreams(true);
  writer.write();
}
