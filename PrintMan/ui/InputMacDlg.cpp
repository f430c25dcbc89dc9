/*
 * Edits a script as plain text, colours it line by line and lets the dialog end with OK only after
 * the script compiles. EditMacroText fills the editor through SetLines, adds the caller's
 * keywords, runs the dialog and reads Lines back. Editor signals for text, caret, insert mode and
 * modified mark all lead to UpdateStatus, which rebuilds the status bar from the editor itself, so
 * no second copy of that state is kept.
 */
#include "PrintMan/ui/InputMacDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/core/services/UiServices.h"
#include "base/ui/kit/CjkFonts.h"
#include "macro/lang/MacroErrors.h"
#include "macro/lang/MacroFile.h"
#include "macro/lang/Parser.h"
#include "base/ui/kit/GuardedSlot.h"

TMacroHighlighter::TMacroHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  // Entry 0 of the table is left out. The words go in as spelled while highlightBlock looks up
  // upper-case text, so the table's words have to be in capitals to match.
  for (int i = 1; i < kMacroKeyWordCount; ++i) FKeywords.insert(QString::fromUtf8(MacroKeyWords[size_t(i)]));
}

void TMacroHighlighter::AddKeywords(const std::vector<std::string>& words) {
  // Brought into the form highlightBlock looks up: " sum " is stored as SUM and then matches Sum
  // or sum.
  for (const std::string& w : words) FKeywords.insert(QString::fromStdString(w).trimmed().toUpper());
  // Text already in the editor was coloured without the new words, as in EditMacroText, which sets
  // the lines first.
  rehighlight();
}

void TMacroHighlighter::highlightBlock(const QString& text) {
  QTextCharFormat keyword;
  keyword.setForeground(QColor(0, 0, 128));
  keyword.setFontWeight(QFont::Bold);
  // Keywords are looked for only before the comment mark. In "if a // if" the mark is at 5, so the
  // first word can be coloured and the five characters from there on turn grey, the second "if"
  // included.
  const qsizetype comment = text.indexOf(QStringLiteral("//"));
  const QString code = comment < 0 ? text : text.left(comment);
  for (auto it = FIdent.globalMatch(code); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // The pattern takes whole runs, so a keyword inside a longer identifier does not match.
    if (FKeywords.contains(m.captured().toUpper())) setFormat(int(m.capturedStart()), int(m.capturedLength()), keyword);
  }
  if (comment >= 0) setFormat(int(comment), int(text.size() - comment), QColor(128, 128, 128));
}

void TMacroEdit::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    // Insert with a modifier goes on to the base class, which has its own shortcuts for such keys.
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
      setOverwriteMode(!overwriteMode());
      event->accept();
      // Switching the mode changes neither text nor caret, so the status bar would not hear of it
      // otherwise.
      emit overwriteToggled();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  });
}

namespace {

QToolButton* ToolButton(QWidget* parent, const char* caption, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setText(QString::fromUtf8(caption));
  b->setToolTip(QString::fromUtf8(hint));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TInputMacDlg::TInputMacDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("输入宏定义"));
  setFont(DialogFont());
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(2, 2, 2, 2);
  CutBtn = ToolButton(this, "剪切", "剪切|");
  CopyBtn = ToolButton(this, "复制", "拷贝|");
  PasteBtn = ToolButton(this, "粘贴", "粘贴|");
  SynCheckBtn = ToolButton(this, "语法检查", "语法检查");
  QuitBtn = ToolButton(this, "保存退出", "退出");
  for (QToolButton* b : {CutBtn, CopyBtn, PasteBtn, SynCheckBtn, QuitBtn}) bar->addWidget(b);
  bar->addStretch();
  layout->addLayout(bar);
  mwEdit = new TMacroEdit(this);
  mwEdit->setFont(QFont(QStringLiteral("宋体"), 10));
  mwEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  mwEdit->setTabChangesFocus(false);
  SynGen1 = new TMacroHighlighter(mwEdit->document());
  layout->addWidget(mwEdit, 1);
  auto* status = new QHBoxLayout;
  status->setContentsMargins(2, 1, 2, 1);
  const int widths[3] = {80, 80, 60};
  for (int i = 0; i < 3; ++i) {
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setFrameShape(QFrame::Panel);
    StatusPanels[i]->setFrameShadow(QFrame::Sunken);
    StatusPanels[i]->setFixedWidth(widths[i]);
    status->addWidget(StatusPanels[i]);
  }
  status->addStretch();
  layout->addLayout(status);
  resize(560, 400);

  // The tool bar buttons keep the focus in the editor.
  for (QToolButton* b : {CutBtn, CopyBtn, PasteBtn, SynCheckBtn, QuitBtn}) b->setFocusPolicy(Qt::NoFocus);
  connect(CutBtn, &QToolButton::clicked, this, Guarded([this] { CutBtnClick(); }));
  connect(CopyBtn, &QToolButton::clicked, this, Guarded([this] { CopyBtnClick(); }));
  connect(PasteBtn, &QToolButton::clicked, this, Guarded([this] { PasteBtnClick(); }));
  connect(SynCheckBtn, &QToolButton::clicked, this, Guarded([this] { SynCheckBtnClick(); }));
  connect(QuitBtn, &QToolButton::clicked, this, Guarded([this] { QuitBtnClick(); }));
  connect(mwEdit, &QPlainTextEdit::textChanged, this, Guarded([this] { UpdateStatus(); }));
  connect(mwEdit, &QPlainTextEdit::cursorPositionChanged, this, Guarded([this] { UpdateStatus(); }));
  connect(mwEdit, &TMacroEdit::overwriteToggled, this, Guarded([this] { UpdateStatus(); }));
  connect(mwEdit, &QPlainTextEdit::modificationChanged, this, Guarded([this] { UpdateStatus(); }));
  UpdateStatus();
}

std::vector<std::string> TInputMacDlg::Lines() const {
  std::vector<std::string> lines;
  for (QTextBlock b = mwEdit->document()->firstBlock(); b.isValid(); b = b.next())
    lines.push_back(b.text().toStdString());
  // An empty document still has one block, so a single empty line is returned as no lines at all.
  if (lines.size() == 1 && lines.front().empty()) lines.clear();
  return lines;
}

void TInputMacDlg::SetLines(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& l : lines) text << QString::fromStdString(l);
  mwEdit->setPlainText(text.join(QLatin1Char('\n')));
  mwEdit->document()->setModified(false);
  UpdateStatus();
}

bool TInputMacDlg::SyntaxCheck() {
  const std::vector<std::string> lines = Lines();
  auto blank = [](const std::string& s) {
    // Bytes are read unsigned, so those of UTF-8 text above 127 count as text and not as negative
    // values below the blank.
    for (unsigned char c : s)
      if (c > ' ') return false;
    return true;
  };
  if (lines.empty() || (lines.size() == 1 && blank(lines.front()))) return true;
  TMacroFile macro;
  const int32_t err = macro.AnsysMacro(lines);
  if (err == 0) return true;
  MessageBoxService()->MessageBox("错误(第" + std::to_string(macro.ErrorLineNum()) + "行): " + MacroErrorText(err),
                                  kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  return false;
}

void TInputMacDlg::CutBtnClick() {
  mwEdit->cut();
  mwEdit->setFocus();
}

void TInputMacDlg::CopyBtnClick() {
  mwEdit->copy();
  mwEdit->setFocus();
}

void TInputMacDlg::PasteBtnClick() {
  mwEdit->paste();
  mwEdit->setFocus();
}

void TInputMacDlg::SynCheckBtnClick() {
  // SyntaxCheck has already shown the error when it fails, so only success is reported here.
  if (SyntaxCheck())
    MessageBoxService()->MessageBox("语法检查通过", kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
}

void TInputMacDlg::QuitBtnClick() {
  // A failed check leaves the dialog open with the text as typed.
  if (SyntaxCheck()) accept();
}

void TInputMacDlg::UpdateStatus() {
  PasteBtn->setEnabled(mwEdit->canPaste());
  const QTextCursor c = mwEdit->textCursor();
  // Block and position count from 0: a caret before the third character of the second line gives 1
  // and 2 and shows as 2:3.
  StatusPanels[0]->setText(QStringLiteral("%1:%2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
  StatusPanels[1]->setText(mwEdit->document()->isModified() ? QStringLiteral("已更改") : QString());
  StatusPanels[2]->setText(mwEdit->overwriteMode() ? QStringLiteral("修改") : QStringLiteral("插入"));
}

void TInputMacDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  mwEdit->setFocus(Qt::ActiveWindowFocusReason);
}

bool EditMacroText(std::vector<std::string>& lines, const std::vector<std::string>& keywords) {
  TInputMacDlg dlg;
  dlg.SetLines(lines);
  if (!keywords.empty()) dlg.SynGen1->AddKeywords(keywords);
  if (dlg.exec() != QDialog::Accepted) return false;
  lines = dlg.Lines();
  return true;
}
