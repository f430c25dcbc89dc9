#include "host/ui/MacroLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QFont>

TMacroLexer::TMacroLexer(const TMacroKeywordSet& keywords, QObject* parent)
    : QsciLexerCustom(parent), FKeywords(keywords) {}

QString TMacroLexer::description(int style) const {
  switch (static_cast<TMacroTokenKind>(style)) {
    case TMacroTokenKind::Default: return QStringLiteral("Default");
    case TMacroTokenKind::Comment: return QStringLiteral("Comment");
    case TMacroTokenKind::String: return QStringLiteral("String");
    case TMacroTokenKind::Keyword: return QStringLiteral("Keyword");
    case TMacroTokenKind::Identifier: return QStringLiteral("Identifier");
    case TMacroTokenKind::Number: return QStringLiteral("Number");
    case TMacroTokenKind::Symbol: return QStringLiteral("Symbol");
  }
  return {};
}

QColor TMacroLexer::defaultColor(int style) const {
  return QColor::fromRgb(MacroTokenStyle(static_cast<TMacroTokenKind>(style)).Color);
}

QFont TMacroLexer::defaultFont(int style) const {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  // Scintilla sizes styles in points: a font 13 pixels high is 10 points at 96 dpi.
  font.setPointSize(10);
  font.setBold(MacroTokenStyle(static_cast<TMacroTokenKind>(style)).Bold);
  return font;
}

QColor TMacroLexer::defaultPaper(int) const { return Qt::white; }

// Styles whole lines: a token never spans a line break.
void TMacroLexer::styleText(int start, int end) {
  QsciScintilla* ed = editor();
  if (!ed) return;
  const int firstLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
  const int lastLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end));
  const int lineStart = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstLine));
  startStyling(lineStart);
  std::string bytes;
  for (int line = firstLine; line <= lastLine; ++line) {
    const long from = ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
    const long to = ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
    const long next = line + 1 < ed->lines() ? ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1) : to;
    bytes.assign(static_cast<size_t>(to - from) + 1, '\0');  // room for the terminating zero
    if (to > from) ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, bytes.data());
    bytes.pop_back();
    TokenizeMacroLine(bytes, FKeywords, FTokens);
    for (const TMacroToken& t : FTokens) setStyling(t.Length, static_cast<int>(t.Kind));
    if (next > to) setStyling(static_cast<int>(next - to), static_cast<int>(TMacroTokenKind::Default));
  }
}
