#include "print/ui/RichEditEx.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/gfx/QtColor.h"
#include "print/tables/RichTextRanges.h"
#include "print/ui/RichFindDialogs.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// Indents are kept in layout pixels (96 to the inch); the editor counts them in points.
constexpr double kPixelsPerPoint = 96.0 / 72.0;


QTextDocument::FindFlags FindFlags(TRichSearchType options) {
  QTextDocument::FindFlags flags;
  if (options & stWholeWord) flags |= QTextDocument::FindWholeWords;
  if (options & stMatchCase) flags |= QTextDocument::FindCaseSensitively;
  if (options & stBackward) flags |= QTextDocument::FindBackward;
  return flags;
}

// Runs `body` for every paragraph the cursor's selection touches.
template <class F>
void ForEachBlock(const QTextCursor& cursor, F&& body) {
  QTextDocument* doc = cursor.document();
  QTextBlock block = doc->findBlock(cursor.selectionStart());
  const QTextBlock last = doc->findBlock(cursor.selectionEnd());
  for (; block.isValid(); block = block.next()) {
    body(block);
    if (block == last) break;
  }
}

}  // namespace

QPoint PlaceFindDialog(const QRect& dialog, const QRect& text, int screenHeight) {
  QRect r = dialog;
  if (r.contains(text.topLeft()) || r.contains(text.bottomRight())) {
    if (text.top() > r.height() + 20)
      r.moveTop(text.top() - 20 - r.height());
    else if (text.top() + r.height() < screenHeight)
      r.moveTop(text.top() + 40);
  }
  return r.topLeft();
}

TRichEditEx::TRichEditEx(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(true);
  document()->setDefaultFont(QFont(QStringLiteral("宋体"), 10));
  connect(document(), &QTextDocument::undoCommandAdded, this, Guarded(this, &TRichEditEx::StepAdded));
  connect(document(), &QTextDocument::contentsChanged, this, Guarded([this] { Reconcile(); }));
}

TRichEditEx::~TRichEditEx() = default;

// -- Ranges and lines ----------------------------------------------------------------------------

void TRichEditEx::SetSelection(int StartPos, int EndPos, bool ScrollCaret) {
  const int length = TextLength();
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(StartPos, 0, length));
  cursor.setPosition(std::clamp(EndPos < 0 ? length : EndPos, 0, length), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  if (ScrollCaret) ensureCursorVisible();
}

int TRichEditEx::SelStart() const { return textCursor().selectionStart(); }
int TRichEditEx::SelLength() const {
  const QTextCursor c = textCursor();
  return c.selectionEnd() - c.selectionStart();
}

int TRichEditEx::TextLength() const { return RichTextLength(*document()); }

void TRichEditEx::SetTextCursor(const QTextCursor& cursor, bool scrollCaret) {
  setTextCursor(cursor);
  if (scrollCaret) ensureCursorVisible();
}

std::string TRichEditEx::GetTextRange(int StartPos, int EndPos) const {
  return RichTextRange(*document(), StartPos, EndPos);
}

int TRichEditEx::GetLineIndex(int line) const {
  (void)document()->documentLayout()->documentSize();  // lays the whole text out
  return RichTextLineIndex(*document(), line < 0 ? CaretPos().y() : line);
}

int TRichEditEx::GetLineLength(int index) const {
  (void)document()->documentLayout()->documentSize();
  return RichTextLineLength(*document(), index < 0 ? textCursor().position() : index);
}

QPoint TRichEditEx::CaretPos() const {
  (void)document()->documentLayout()->documentSize();
  const QTextCursor cursor = textCursor();
  const QTextBlock current = cursor.block();
  int before = 0;
  for (QTextBlock block = document()->begin(); block.isValid() && block != current; block = block.next())
    before += block.layout() ? std::max(block.layout()->lineCount(), 1) : 1;
  const int inBlock = cursor.position() - current.position();
  const QTextLine line = current.layout() ? current.layout()->lineForTextPosition(inBlock) : QTextLine();
  if (!line.isValid()) return QPoint(inBlock, before);
  return QPoint(inBlock - line.textStart(), before + line.lineNumber());
}

void TRichEditEx::ReplaceSel(const QString& text) {
  QTextCursor cursor = textCursor();
  RichTextInsert(cursor, text.toStdString());
  setTextCursor(cursor);
}

// -- Undo and redo -------------------------------------------------------------------------------
// QTextDocument announces each new undo step (a merged run of typing is one step) but not
// what made it; the edits of this control name the kind while they run. Each kind is kept with
// the document's undo count at the end of its step, so an undo or redo made on the document
// directly (the page does so) is followed by comparing counts: steps above the count are on the
// redo side, the others on the undo side.

template <class F>
void TRichEditEx::WithKind(TUndoName kind, F&& edit) {
  const TUndoName saved = FPendingKind;
  FPendingKind = kind;
  edit();
  FPendingKind = saved;
}

void TRichEditEx::StepAdded() {
  const int state = document()->availableUndoSteps();
  FRedoSteps.clear();
  while (!FUndoSteps.empty() && FUndoSteps.back().State >= state) FUndoSteps.pop_back();
  FUndoSteps.push_back({state, FPendingKind});
}

void TRichEditEx::Reconcile() const {
  const int state = document()->availableUndoSteps();
  while (!FUndoSteps.empty() && FUndoSteps.back().State > state) {
    FRedoSteps.push_back(FUndoSteps.back());
    FUndoSteps.pop_back();
  }
  while (!FRedoSteps.empty() && FRedoSteps.back().State <= state) {
    FUndoSteps.push_back(FRedoSteps.back());
    FRedoSteps.pop_back();
  }
  if (!document()->isRedoAvailable()) FRedoSteps.clear();
  if (!document()->isUndoAvailable()) FUndoSteps.clear();
}

bool TRichEditEx::CanUndo() const { return document()->isUndoAvailable(); }
bool TRichEditEx::CanRedo() const { return document()->isRedoAvailable(); }
bool TRichEditEx::CanPaste() const { return canPaste(); }

int32_t TRichEditEx::UndoName() const {
  Reconcile();
  if (FUndoSteps.empty() || FUndoSteps.back().State != document()->availableUndoSteps()) return unUnknown;
  return FUndoSteps.back().Kind;
}

int32_t TRichEditEx::RedoName() const {
  Reconcile();
  return FRedoSteps.empty() ? unUnknown : FRedoSteps.back().Kind;
}

void TRichEditEx::Undo() {
  if (CanUndo()) undo();
}

void TRichEditEx::Redo() {
  if (CanRedo()) redo();
}

void TRichEditEx::CutSel() {
  WithKind(unCut, [this] { cut(); });
}

void TRichEditEx::PasteSel() { paste(); }

void TRichEditEx::DeleteSel() {
  WithKind(unDelete, [this] {
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
  });
}

void TRichEditEx::ClearUndo() {
  document()->clearUndoRedoStacks();
  FUndoSteps.clear();
  FRedoSteps.clear();
}

void TRichEditEx::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    if (event->matches(QKeySequence::Undo)) {
      Undo();
      event->accept();
      return;
    }
    if (event->matches(QKeySequence::Redo)) {
      Redo();
      event->accept();
      return;
    }
    TUndoName kind = unUnknown;
    if (event->matches(QKeySequence::Cut)) {
      kind = unCut;
    } else if (event->matches(QKeySequence::Paste)) {
      kind = FPendingKind;  // the paste names itself
    } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
               event->matches(QKeySequence::DeleteStartOfWord) ||
               event->matches(QKeySequence::DeleteEndOfWord)) {
      kind = unDelete;
    } else if (!event->text().isEmpty()) {
      kind = unTyping;
    }
    WithKind(kind, [&] { QTextEdit::keyPressEvent(event); });
  });
}

void TRichEditEx::dropEvent(QDropEvent* event) {
  WithKind(unDragDrop, [&] { QTextEdit::dropEvent(event); });
}

void TRichEditEx::insertFromMimeData(const QMimeData* source) {
  const TUndoName kind = FPendingKind == unDragDrop ? unDragDrop : unPaste;
  WithKind(kind, [&] { QTextEdit::insertFromMimeData(source); });
}

// -- Searching -----------------------------------------------------------------------------------

bool TRichEditEx::CanFindNext() const { return FLastFind && !FLastFind->FindText().isEmpty(); }

void TRichEditEx::PrepareDialog(TFindDialog* dialog, const QString& SearchStr) {
  if (!SearchStr.isEmpty()) dialog->SetFindText(SearchStr);
  dialog->show();
  dialog->raise();
}

// A new dialog takes over the other dialog's search text; its find button searches and its
// closing gives the focus back.
void TRichEditEx::SetUpDialog(TFindDialog* dialog, const TFindDialog* other) {
  dialog->setWindowFlag(Qt::Dialog);
  if (other) dialog->SetFindText(other->FindText());
  connect(dialog, &TFindDialog::Find, this, Guarded([this, dialog] { SearchFromDialog(dialog, true, true); }));
  connect(dialog, &TFindDialog::Closed, this, Guarded([this, dialog] { DialogClosed(dialog); }));
}

TFindDialog* TRichEditEx::FindDialog(const QString& SearchStr) {
  if (!FFindDialog) {
    FFindDialog = new TFindDialog(this);
    SetUpDialog(FFindDialog, FReplaceDialog);
  }
  PrepareDialog(FFindDialog, SearchStr);
  return FFindDialog;
}

TReplaceDialog* TRichEditEx::ReplaceDialog(const QString& SearchStr, const QString& ReplaceStr) {
  if (!FReplaceDialog) {
    FReplaceDialog = new TReplaceDialog(this);
    SetUpDialog(FReplaceDialog, FFindDialog);
    connect(FReplaceDialog, &TReplaceDialog::Replace, this, Guarded([this] { ReplaceFromDialog(FReplaceDialog); }));
    connect(FReplaceDialog, &TReplaceDialog::ReplaceAll, this, Guarded([this] { ReplaceAllFromDialog(FReplaceDialog); }));
  }
  if (!ReplaceStr.isEmpty()) FReplaceDialog->SetReplaceText(ReplaceStr);
  PrepareDialog(FReplaceDialog, SearchStr);
  return FReplaceDialog;
}

void TRichEditEx::DialogClosed(TFindDialog* dialog) {
  DoCloseFindDialog(dialog);
  setFocus();
  if (hasFocus()) activateWindow();
}

void TRichEditEx::DoCloseFindDialog(TFindDialog*) {}

void TRichEditEx::DoFindTextNotFound(TFindDialog* dialog) { emit FindTextNotFound(dialog->FindText()); }

bool TRichEditEx::FindNext() {
  if (!CanFindNext()) return false;
  return SearchFromDialog(FLastFind, false, true);
}

int TRichEditEx::FindText(const QString& SearchStr, int StartPos, int Length, TRichSearchType Options) {
  if (SearchStr.isEmpty()) return -1;
  const int total = TextLength();
  const int span = std::abs(Length);
  StartPos = std::clamp(StartPos, 0, total);
  const QTextCursor found = document()->find(SearchStr, StartPos, FindFlags(Options));
  if (found.isNull()) return -1;
  if (Options & stBackward) {
    if (found.selectionStart() < std::max(0, StartPos - span)) return -1;
  } else if (found.selectionEnd() > std::min(total, StartPos + span)) {
    return -1;
  }
  if (Options & stSetSelection) {
    setTextCursor(found);
    ensureCursorVisible();
  }
  return found.selectionStart();
}

bool TRichEditEx::SearchFromDialog(TFindDialog* dialog, bool moveDialog, bool notFoundHook) {
  TRichSearchType options = stSetSelection;
  const int a = SelStart(), b = SelStart() + SelLength();
  int start = 0, length = 0;
  if (dialog->Down()) {
    start = std::max(a, b);
    length = TextLength() - start + 1;
  } else {
    options |= stBackward;
    start = std::min(a, b);
    length = start + 1;
  }
  if (dialog->MatchCase()) options |= stMatchCase;
  if (dialog->WholeWord()) options |= stWholeWord;
  const int found = FindText(dialog->FindText(), start, length, options);
  if (!dialog->FindText().isEmpty()) FLastFind = dialog;
  if (found < 0) {
    if (notFoundHook) DoFindTextNotFound(dialog);
    return false;
  }
  if (moveDialog && dialog->isVisible()) {
    const QPoint topLeft = viewport()->mapToGlobal(GetCharPos(SelStart()));
    QPoint bottomRight = viewport()->mapToGlobal(GetCharPos(SelStart() + SelLength()));
    bottomRight.ry() += cursorRect().height() + 20;
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    dialog->move(PlaceFindDialog(dialog->frameGeometry(), QRect(topLeft, bottomRight), screenHeight));
  }
  return true;
}

bool TRichEditEx::ReplaceFromDialog(TReplaceDialog* dialog) {
  const QString what = dialog->FindText();
  QTextCursor cursor = textCursor();
  const Qt::CaseSensitivity cs = dialog->MatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (!what.isEmpty() && cursor.hasSelection() && QString::compare(cursor.selectedText(), what, cs) == 0) {
    const int start = cursor.selectionStart();
    cursor.insertText(dialog->ReplaceText());
    // Searching up goes on before the replacement, so the new text is not found again.
    if (!dialog->Down()) cursor.setPosition(start);
    setTextCursor(cursor);
  }
  return SearchFromDialog(dialog, true, true);
}

int TRichEditEx::ReplaceAllFromDialog(TReplaceDialog* dialog) {
  const QString what = dialog->FindText();
  if (what.isEmpty()) return 0;
  TRichSearchType options = 0;
  if (dialog->MatchCase()) options |= stMatchCase;
  if (dialog->WholeWord()) options |= stWholeWord;
  const QString with = dialog->ReplaceText();
  int count = 0;
  QTextCursor block(document());
  block.beginEditBlock();
  for (int pos = 0;;) {
    QTextCursor found = document()->find(what, pos, FindFlags(options));
    if (found.isNull()) break;
    found.insertText(with);
    pos = found.position();
    ++count;
  }
  block.endEditBlock();
  FLastFind = dialog;
  if (count == 0) DoFindTextNotFound(dialog);
  return count;
}

QPoint TRichEditEx::GetCharPos(int index) const {
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(index, 0, TextLength()));
  return cursorRect(cursor).topLeft();
}

// -- Formatting ----------------------------------------------------------------------------------

void TRichEditEx::SetSelFontName(const QString& name) {
  QTextCharFormat format;
  format.setFontFamilies(QStringList{name});
  mergeCurrentCharFormat(format);
}

void TRichEditEx::SetSelFontSize(int points) {
  if (points <= 0) return;
  QTextCharFormat format;
  format.setFontPointSize(points);
  mergeCurrentCharFormat(format);
}

void TRichEditEx::SetSelBold(bool on) {
  QTextCharFormat format;
  format.setFontWeight(on ? QFont::Bold : QFont::Normal);
  mergeCurrentCharFormat(format);
}

void TRichEditEx::SetSelItalic(bool on) {
  QTextCharFormat format;
  format.setFontItalic(on);
  mergeCurrentCharFormat(format);
}

void TRichEditEx::SetSelUnderline(bool on) {
  QTextCharFormat format;
  format.setFontUnderline(on);
  mergeCurrentCharFormat(format);
}

void TRichEditEx::SetSelColor(TColor color) {
  if (color != clDefault && color != clNone) {
    QTextCharFormat format;
    format.setForeground(ToQColor(color));
    mergeCurrentCharFormat(format);
    return;
  }
  // The default colour removes the runs' own colour, so they take the text colour again.
  QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) {
    QTextCharFormat format = currentCharFormat();
    format.clearForeground();
    setCurrentCharFormat(format);
    return;
  }
  const int from = cursor.selectionStart(), to = cursor.selectionEnd();
  cursor.beginEditBlock();
  ForEachBlock(cursor, [&](const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int a = std::max(from, fragment.position());
      const int b = std::min(to, fragment.position() + fragment.length());
      if (a >= b) continue;
      QTextCharFormat format = fragment.charFormat();
      format.clearForeground();
      QTextCursor part(document());
      part.setPosition(a);
      part.setPosition(b, QTextCursor::KeepAnchor);
      part.setCharFormat(format);
    }
  });
  cursor.endEditBlock();
}

void TRichEditEx::SetParaAlignment(TParaAlign align) {
  switch (align) {
    case TParaAlign::Left: setAlignment(Qt::AlignLeft); break;
    case TParaAlign::Center: setAlignment(Qt::AlignHCenter); break;
    case TParaAlign::Right: setAlignment(Qt::AlignRight); break;
  }
}

TParaAlign TRichEditEx::ParaAlignment() const {
  const Qt::Alignment a = alignment() & Qt::AlignHorizontal_Mask;
  if (a & Qt::AlignHCenter) return TParaAlign::Center;
  if (a & Qt::AlignRight) return TParaAlign::Right;
  return TParaAlign::Left;
}

void TRichEditEx::SetParaBullet(bool on) {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  if (on) {
    if (!cursor.currentList()) {
      QTextListFormat format;
      format.setStyle(QTextListFormat::ListDisc);
      cursor.createList(format);
    }
  } else {
    ForEachBlock(cursor, [&](const QTextBlock& block) {
      if (QTextList* list = block.textList()) {
        list->remove(block);
        QTextBlockFormat format = block.blockFormat();
        format.setIndent(0);
        QTextCursor(block).setBlockFormat(format);
      }
    });
  }
  cursor.endEditBlock();
}

bool TRichEditEx::ParaBullet() const { return textCursor().currentList() != nullptr; }

int TRichEditEx::ParaFirstIndent() const {
  const QTextBlockFormat format = textCursor().blockFormat();
  return static_cast<int>(std::lround((format.leftMargin() + format.textIndent()) / kPixelsPerPoint));
}

void TRichEditEx::SetParaFirstIndent(int points) {
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  ForEachBlock(cursor, [&](const QTextBlock& block) {
    QTextBlockFormat format = block.blockFormat();
    format.setLeftMargin(points * kPixelsPerPoint - format.textIndent());
    QTextCursor(block).setBlockFormat(format);
  });
  cursor.endEditBlock();
}

void TRichEditEx::SetLineSpacing(double factor) {
  QTextBlockFormat format;
  format.setLineHeight(factor * 100, QTextBlockFormat::ProportionalHeight);
  QTextCursor cursor = textCursor();
  cursor.mergeBlockFormat(format);
}

double TRichEditEx::LineSpacing() const {
  const QTextBlockFormat format = textCursor().blockFormat();
  if (format.lineHeightType() != QTextBlockFormat::ProportionalHeight) return 1.0;
  return format.lineHeight() / 100.0;
}

QString TRichEditEx::SelFontName() const {
  const QStringList families = currentCharFormat().fontFamilies().toStringList();
  return families.isEmpty() ? document()->defaultFont().family() : families.front();
}

int TRichEditEx::SelFontSize() const {
  const double size = currentCharFormat().fontPointSize();
  return static_cast<int>(std::lround(size > 0 ? size : document()->defaultFont().pointSizeF()));
}

bool TRichEditEx::SelBold() const { return currentCharFormat().fontWeight() >= QFont::Bold; }
bool TRichEditEx::SelItalic() const { return currentCharFormat().fontItalic(); }
bool TRichEditEx::SelUnderline() const { return currentCharFormat().fontUnderline(); }
