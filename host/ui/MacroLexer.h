// The editor's lexer for MiniMacro source: one per window, shared by its editors, styled with
// the tokens of MacroSyntax.h.
#pragma once

#include <Qsci/qscilexercustom.h>

#include "host/ui/MacroSyntax.h"

class TMacroLexer : public QsciLexerCustom {
public:
  // The keyword list is the window's (not owned).
  TMacroLexer(const TMacroKeywordSet& keywords, QObject* parent);
  const char* language() const override { return "MiniMacro"; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QFont defaultFont(int style) const override;
  QColor defaultPaper(int style) const override;
  void styleText(int start, int end) override;

private:
  const TMacroKeywordSet& FKeywords;
  std::vector<TMacroToken> FTokens;
};
