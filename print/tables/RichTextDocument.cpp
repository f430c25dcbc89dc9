#include "print/tables/RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

#include "base/core/services/LogServer.h"
#include "platform/rtf/RtfWriter.h"

using namespace platform::rtf;

namespace {

// Document units are pixels at Qt's default 96 dpi: 15 twips each.
constexpr double kTwipsPerUnit = 1440.0 / 96.0;

double TwipsToUnits(int32_t twips) { return twips / kTwipsPerUnit; }
int32_t UnitsToTwips(double units) { return static_cast<int32_t>(std::lround(units * kTwipsPerUnit)); }

QTextBlockFormat BlockFormat(const TRtfParagraph& para) {
  QTextBlockFormat format;
  switch (para.Align) {
    case TRtfAlign::Left: format.setAlignment(Qt::AlignLeft); break;
    case TRtfAlign::Center: format.setAlignment(Qt::AlignHCenter); break;
    case TRtfAlign::Right: format.setAlignment(Qt::AlignRight); break;
    case TRtfAlign::Justify: format.setAlignment(Qt::AlignJustify); break;
  }
  if (para.LeftIndent) format.setLeftMargin(TwipsToUnits(para.LeftIndent));
  if (para.RightIndent) format.setRightMargin(TwipsToUnits(para.RightIndent));
  if (para.FirstIndent) format.setTextIndent(TwipsToUnits(para.FirstIndent));
  if (para.LineSpacing != 1.0)
    format.setLineHeight(para.LineSpacing * 100.0, QTextBlockFormat::ProportionalHeight);
  return format;
}

QTextCharFormat CharFormat(const TRtfCharFormat& f) {
  QTextCharFormat format;
  if (!f.FontName.empty()) format.setFontFamilies({QString::fromStdString(f.FontName)});
  format.setFontPointSize(f.HalfPoints / 2.0);
  if (f.Bold) format.setFontWeight(QFont::Bold);
  if (f.Italic) format.setFontItalic(true);
  if (f.Underline) format.setFontUnderline(true);
  if (f.Strike) format.setFontStrikeOut(true);
  if (f.Color)
    format.setForeground(QColor(static_cast<int>(*f.Color & 0xFF), static_cast<int>(*f.Color >> 8 & 0xFF),
                                static_cast<int>(*f.Color >> 16 & 0xFF)));
  return format;
}

TRtfParagraph ParagraphOf(const QTextBlock& block) {
  TRtfParagraph para;
  const QTextBlockFormat format = block.blockFormat();
  const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignHCenter) para.Align = TRtfAlign::Center;
  else if (align & Qt::AlignJustify) para.Align = TRtfAlign::Justify;
  else if (align & Qt::AlignRight) para.Align = TRtfAlign::Right;
  para.LeftIndent = UnitsToTwips(format.leftMargin());
  para.RightIndent = UnitsToTwips(format.rightMargin());
  para.FirstIndent = UnitsToTwips(format.textIndent());
  para.Bullet = block.textList() != nullptr;
  if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight && format.lineHeight() > 0)
    para.LineSpacing = format.lineHeight() / 100.0;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (!fragment.isValid()) continue;
    QString text = fragment.text();
    text.remove(QChar::ObjectReplacementCharacter);
    if (text.isEmpty()) continue;
    const QTextCharFormat cf = fragment.charFormat();
    TRtfRun run;
    const QStringList families = cf.fontFamilies().toStringList();
    if (!families.isEmpty()) run.Format.FontName = families.first().toStdString();
    if (cf.hasProperty(QTextFormat::FontPointSize) && cf.fontPointSize() > 0)
      run.Format.HalfPoints = static_cast<int32_t>(std::lround(cf.fontPointSize() * 2));
    run.Format.Bold = cf.fontWeight() >= QFont::Bold;
    run.Format.Italic = cf.fontItalic();
    run.Format.Underline = cf.fontUnderline();
    run.Format.Strike = cf.fontStrikeOut();
    if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush) {
      const QColor c = cf.foreground().color();
      run.Format.Color = static_cast<uint32_t>(c.red() | c.green() << 8 | c.blue() << 16);
    }
    run.Text = text.toStdString();
    if (!para.Runs.empty() && para.Runs.back().Format == run.Format)
      para.Runs.back().Text += run.Text;
    else
      para.Runs.push_back(std::move(run));
  }
  return para;
}

}  // namespace

std::unique_ptr<QTextDocument> NewRichTextDocument() {
  // One 96-dpi device for every layout; fonts measure on it the same on any display.
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);  // 96 dpi
    image.setDotsPerMeterY(3780);
    return image;
  }();
  auto doc = std::make_unique<QTextDocument>();
  doc->documentLayout()->setPaintDevice(&device);
  doc->setDefaultFont(QFont(QStringLiteral("宋体"), 12));
  doc->setDocumentMargin(0);
  return doc;
}

void ModelToTextDocument(const TRtfDocument& model, QTextDocument& doc) {
  doc.clear();
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  QTextList* list = nullptr;
  bool first = true;
  for (const TRtfParagraph& para : model.Paragraphs) {
    const QTextBlockFormat format = BlockFormat(para);
    if (first) cursor.setBlockFormat(format);
    else cursor.insertBlock(format, QTextCharFormat());
    first = false;
    if (para.Bullet) {
      if (list) list->add(cursor.block());
      else list = cursor.createList(QTextListFormat::ListDisc);
    } else {
      list = nullptr;
    }
    for (const TRtfRun& run : para.Runs)
      cursor.insertText(QString::fromStdString(run.Text), CharFormat(run.Format));
  }
  cursor.endEditBlock();
  doc.setModified(false);
}

TRtfDocument TextDocumentToModel(const QTextDocument& doc) {
  TRtfDocument model;
  model.Paragraphs.reserve(static_cast<size_t>(doc.blockCount()));
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    model.Paragraphs.push_back(ParagraphOf(block));
  return model;
}

void RtfToTextDocument(std::string_view rtf, QTextDocument& doc, TRtfReadLog* log) {
  TRtfReadLog own;
  TRtfReadLog& used = log ? *log : own;
  TRtfDocument model = ReadRtf(rtf, &used);  // raises before `doc` is touched
  const std::string left = used.ToString();
  if (!left.empty()) TLogUtils::Info("", "RTF", left);
  ModelToTextDocument(model, doc);
}

std::string TextDocumentToRtf(const QTextDocument& doc) {
  return WriteRtf(TextDocumentToModel(doc));
}
