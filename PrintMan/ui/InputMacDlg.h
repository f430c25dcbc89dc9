// The macro text dialog "输入宏定义": a script editor with highlighting, cut, copy and paste,
// a syntax check by the script compiler (compiling only, never running) and "保存退出", which
// closes with OK only when the check passes. The status bar shows the caret, the modified
// mark and the insert mode (the Insert key toggles 插入 / 修改).
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QRegularExpression>
#include <string>
#include <vector>

class QLabel;
class QToolButton;

// Keywords (the script's own and the caller's) bold navy; identifiers are runs of "_", digits
// and Latin letters; comments from "//" grey.
class TMacroHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
public:
  explicit TMacroHighlighter(QTextDocument* document);
  // Adds keywords (compared ignoring case).
  void AddKeywords(const std::vector<std::string>& words);

protected:
  void highlightBlock(const QString& text) override;

private:
  QSet<QString> FKeywords;
  QRegularExpression FIdent{QStringLiteral("[_0-9A-Za-z]+")};
};

// The editor: the Insert key switches between inserting and overwriting.
class TMacroEdit : public QPlainTextEdit {
  Q_OBJECT
public:
  using QPlainTextEdit::QPlainTextEdit;

signals:
  void overwriteToggled();

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TInputMacDlg : public QDialog {
  Q_OBJECT
public:
  explicit TInputMacDlg(QWidget* parent = nullptr);

  // The editor's lines.
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  // Runs the check; shows "错误(第n行): …" for a failure. An empty text or one blank line
  // passes without compiling.
  bool SyntaxCheck();
  void CutBtnClick();
  void CopyBtnClick();
  void PasteBtnClick();
  void SynCheckBtnClick();
  void QuitBtnClick();
  // Caret, modified mark, insert mode, and whether paste is possible.
  void UpdateStatus();

  TMacroEdit* mwEdit = nullptr;
  TMacroHighlighter* SynGen1 = nullptr;
  QToolButton* CutBtn = nullptr;
  QToolButton* CopyBtn = nullptr;
  QToolButton* PasteBtn = nullptr;
  QToolButton* SynCheckBtn = nullptr;
  QToolButton* QuitBtn = nullptr;
  QLabel* StatusPanels[3] = {};

protected:
  void showEvent(QShowEvent* event) override;
};

// Edits `lines` (keywords, when given, are highlighted too); true and the edited lines on OK,
// else false and the lines unchanged.
bool EditMacroText(std::vector<std::string>& lines, const std::vector<std::string>& keywords = {});
