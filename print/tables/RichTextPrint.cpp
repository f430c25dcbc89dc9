#include "print/tables/RichTextPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

#include "doc/model/Doc.h"
#include "platform/ScopeExit.h"
#include "platform/gfx/Canvas.h"
#include "print/devices/PrintUnits.h"
#include "print/tables/RichEditTable.h"
#include "print/tables/RichTextDocument.h"
#include "print/tables/RichTextRanges.h"

using print_units::Round;

namespace {

// Layout units are pixels at 96 per inch (see NewRichTextDocument): 15 twips each.
constexpr double kPrintTwipsPerUnit = 15.0;
constexpr double kMmPerInch = 25.4;
// Spreadsheet alignment codes of the page's text cell.
constexpr int32_t kXlTop = -4160, kXlJustify = -4130;
constexpr const char* kExcelDeviceName = "Excel";

}  // namespace

TP_RichText::TP_RichText(TDoc* doc) : TPrintTable(doc) { PageTypeNum = kPageSetupNumber; }

TP_RichText::~TP_RichText() = default;

TObject* TP_RichText::CreateInstance(TObject* owner) { return new TP_RichText(ObjectAs<TDoc>(owner)); }

void TP_RichText::SetDataTable(TDataPageBase* value) {
  TPrintTable::SetDataTable(value);
  FData = ObjectAs<TRichEditTable>(value);
  if (!FData && ParentDoc()) FData = ObjectAs<TRichEditTable>(ParentDoc()->TableByType(TRichEditTable::kTableType));
  // The text is laid out from the page's RTF on demand: no editor window needs to be opened.
  if (!FData) throw Exception(kNoDataFile);
}

void TP_RichText::SetCanvas(IPrintDevice* device, int32_t pageHeight, int32_t pageWidth) {
  FCanvasWidth = pageWidth;
  FCanvasHeight = pageHeight;
  TPrintTable::SetCanvas(device, pageHeight, pageWidth);
}

TP_RichText::TTwipsRect TP_RichText::FormatRect(int32_t ppi) const {
  const double p = ppi > 0 ? ppi : 96;
  const double left = GetPageLeft(), top = GetPageTop();
  return {Round((left / p + FLeftSpace / kMmPerInch) * 1440), Round((top / p + FTopSpace / kMmPerInch) * 1440),
          Round(((left + FPageWidth) / p - FRightSpace / kMmPerInch) * 1440),
          Round(((top + FPageHeight) / p - FBottomSpace / kMmPerInch) * 1440)};
}

// The whole text is laid out once at the width of the page rectangle; a page begins at the first
// line whose bottom would pass the rectangle's height, so no line is ever cut.
int32_t TP_RichText::ScanTable() {
  if (!FData) throw Exception(kNoDataFile);
  FPageStart.clear();
  FPageTop.clear();
  const int32_t ppi = FDevice ? FDevice->GetFont().PixelsPerInch : 96;
  const TTwipsRect r = FormatRect(ppi);
  FLayoutWidth = std::max(1.0, (r.Right - r.Left) / kPrintTwipsPerUnit);
  const double height = std::max(1.0, (r.Bottom - r.Top) / kPrintTwipsPerUnit);
  FText = FData->CreateTextDocument(FLayoutWidth);
  (void)FText->size();  // lays the whole text out
  FPageStart.push_back(0);
  FPageTop.push_back(0);
  double pageTop = 0;
  for (QTextBlock block = FText->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    const double y0 = layout->position().y();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const double top = y0 + line.y();
      if (top + line.height() <= pageTop + height || top <= pageTop) continue;
      if (static_cast<int32_t>(FPageStart.size()) >= kMaxPrintPages) throw Exception(TooManyPagesText());
      pageTop = top;
      FPageStart.push_back(block.position() + line.textStart());
      FPageTop.push_back(top);
    }
  }
  PageCount = static_cast<int32_t>(FPageStart.size());
  EnsurePageSlots(PageCount);
  return PageCount;
}

std::string TP_RichText::PageText(int32_t n) {
  if (!FData || n < 1 || n > static_cast<int32_t>(FPageStart.size())) return {};
  const int32_t end = n < static_cast<int32_t>(FPageStart.size()) ? FPageStart[static_cast<size_t>(n)] : -1;
  return FData->GetTextRange(FPageStart[static_cast<size_t>(n - 1)], end);
}

// The page's lines drawn from the layout: the painter maps layout units to canvas pixels and
// clips to the page's band of the layout, from its first line to the next page's first.
void TP_RichText::DrawPageText(int32_t n) {
  TCanvas* canvas = FDevice ? FDevice->GetCanvas() : nullptr;
  if (!canvas || !FText || n < 1 || n > static_cast<int32_t>(FPageTop.size())) return;
  const int32_t ppi = FDevice->GetFont().PixelsPerInch;
  // A canvas of another resolution than the device font (a scaled view) gets the same page
  // scaled to it.
  const double canvasPpi = canvas->PixelsPerInch() > 0 ? canvas->PixelsPerInch() : ppi;
  const TTwipsRect r = FormatRect(ppi);
  const auto k = static_cast<size_t>(n - 1);
  const double top = FPageTop[k];
  const double bottom = k + 1 < FPageTop.size() ? FPageTop[k + 1] : FText->size().height();
  QPainter& painter = canvas->Painter();
  painter.save();
  auto restore = platform::ScopeExit([&] { painter.restore(); });
  painter.translate(r.Left / 1440.0 * canvasPpi, r.Top / 1440.0 * canvasPpi);
  const double scale = canvasPpi / 96.0;
  painter.scale(scale, scale);
  painter.translate(0, -top);
  const QRectF clip(0, top, FLayoutWidth, bottom - top);
  painter.setClipRect(clip, Qt::IntersectClip);
  QAbstractTextDocumentLayout::PaintContext context;
  // The lines drawn are those inside the band; a line touching its edge belongs to the page
  // beside (a clipped line would still put its text into a PDF).
  context.clip = clip.adjusted(0, 0.5, 0, -0.5);
  context.palette.setColor(QPalette::Text, Qt::black);
  FText->documentLayout()->draw(&painter, context);
}

int32_t TP_RichText::PageHead(int32_t top, int32_t page) {
  if (botb2.empty()) botb2 = SysBtJz;
  return PrintPageHead(top, page);
}

void TP_RichText::PrintPage(int32_t top, int32_t page, int32_t subPage) {
  PageNum = page;
  SubPageNum = subPage;
  if (!FDevice || page < 1 || page > PageCount) return;
  FDevice->GetFont().Name = "宋体";
  if (ReLoadTable(page, subPage)) SizeTitle();
  const bool excel = FDevice->GetDeviceName() == kExcelDeviceName;
  if (!excel) DrawPageText(page);
  if (botb2.empty()) botb2 = SysBtJz;
  ApplyHeaderFooterDefs();
  const int32_t top2 = PageHead(top, page);
  if (excel) {
    const double ppi = FDevice->GetFont().PixelsPerInch;
    TRect rect;
    rect.Left = static_cast<int>(Round(FLeftSpace / kMmPerInch * ppi)) + GetPageLeft();
    rect.Top = static_cast<int>(Round(FTopSpace / kMmPerInch * ppi)) + GetPageTop();
    rect.Right = static_cast<int>(Round(ppi * (FPageWidth / ppi - FRightSpace / kMmPerInch))) + GetPageLeft();
    rect.Bottom = static_cast<int>(Round(ppi * (FPageHeight / ppi - FBottomSpace / kMmPerInch))) + GetPageTop();
    FDevice->TextRect(PageText(page), rect, ftLeft, ftTop, true, true);
  }
  if (!Cells.empty()) DrawEnd(top2, TransText(botb1), TransText(botb2));
  DrawCells(-20, FAddCells, false, {}, 100);
}

void TP_RichText::PrintPageExcel(int32_t top, int32_t page, int32_t subPage) {
  PageNum = page;
  SubPageNum = subPage;
  if (page < 1 || page > PageCount) return;
  if (ReLoadTable(page, subPage)) SizeTitle();
  // The head answers its last row (top - 1 when it has none): the text takes the row after it.
  const int32_t top2 = PageHead(top, page);
  ExcelRow = top2 + 1;
  if (FOutExcel) FOutExcel->PutStr(ExcelRow, ExcelCol, PageText(page), false, kXlJustify, kXlTop);
  if (!Cells.empty()) DrawEnd(top2, TransText(botb1), TransText(botb2));
}

bool TP_RichText::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  if (name == "SETSPACE" && params.size() == 4) {
    FLeftSpace = params[0].AsDouble();
    FTopSpace = params[1].AsDouble();
    FRightSpace = params[2].AsDouble();
    FBottomSpace = params[3].AsDouble();
    value = Variant(true);
    return true;
  }
  return TPrintTable::ExpGetFunc(name, params, value);
}
