#include "print/tables/RichTextRanges.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

int32_t RichTextLength(const QTextDocument& doc) { return std::max(0, doc.characterCount() - 1); }

std::string RichTextRange(const QTextDocument& doc, int32_t start, int32_t end) {
  const int32_t length = RichTextLength(doc);
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, length);
  if (start >= end) return {};
  QTextCursor cursor(const_cast<QTextDocument*>(&doc));
  cursor.setPosition(start);
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  const QString text = cursor.selectedText();
  QString out;
  out.reserve(text.size() + text.size() / 16);
  for (QChar c : text) {
    if (c == QChar::ParagraphSeparator) out += QLatin1Char('\r');
    else if (c == QChar::LineSeparator) out += QLatin1String("\r\n");
    else out += c;
  }
  return out.toStdString();
}

void RichTextInsert(QTextCursor& cursor, std::string_view text) {
  QString in = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  QString out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    const QChar c = in[i];
    if (c == QLatin1Char('\r')) {
      if (i + 1 < in.size() && in[i + 1] == QLatin1Char('\n')) ++i;
      out += QChar::ParagraphSeparator;
    } else if (c == QLatin1Char('\n')) {
      out += QChar::ParagraphSeparator;
    } else if (c == QLatin1Char('\v')) {
      out += QChar::LineSeparator;
    } else {
      out += c;
    }
  }
  cursor.insertText(out);
}

namespace {

// Calls `visit(block, line)` for every laid-out line in order until it answers true.
template <class F>
bool ForEachLine(const QTextDocument& doc, F visit) {
  doc.documentLayout();  // lays the document out when nothing has yet
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout) continue;
    for (int i = 0; i < layout->lineCount(); ++i)
      if (visit(block, layout->lineAt(i))) return true;
  }
  return false;
}

}  // namespace

int32_t RichTextLineIndex(const QTextDocument& doc, int32_t line) {
  if (line < 0) return -1;
  int32_t n = 0, found = -1;
  ForEachLine(doc, [&](const QTextBlock& block, const QTextLine& l) {
    if (n++ != line) return false;
    found = block.position() + l.textStart();
    return true;
  });
  return found;
}

int32_t RichTextLineLength(const QTextDocument& doc, int32_t index) {
  if (index < 0 || index > RichTextLength(doc)) return -1;
  const QTextBlock block = doc.findBlock(index);
  if (!block.isValid()) return -1;
  doc.documentLayout();
  const QTextLayout* layout = block.layout();
  if (!layout || layout->lineCount() == 0) return 0;
  const QTextLine line = layout->lineForTextPosition(index - block.position());
  if (!line.isValid()) return 0;
  int32_t length = line.textLength();
  // A line that ends in a soft break counts without it.
  const QString text = block.text();
  const int end = line.textStart() + line.textLength();
  if (length > 0 && end <= text.size() && text[end - 1] == QChar::LineSeparator) --length;
  return length;
}
