#include "tables/ui/InplaceEdit.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "base/ui/kit/KeyState.h"
#include "base/ui/kit/GuardedSlot.h"

TInplaceEdit::TInplaceEdit(IInplaceEditHost* grid)
    : QPlainTextEdit(grid->EditorParent()), FGrid(grid), FCore(grid->EditGrid()) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setTabChangesFocus(true);
  document()->setDocumentMargin(2);
  QWidget::hide();
  connect(this, &QPlainTextEdit::textChanged, this, Guarded([this] {
    if (FCore.EditorMode() && isVisible()) {
      FCore.SetEditText(FCore.Col(), FCore.Row(), Text());
    }
  }));
}

std::string TInplaceEdit::Text() const {
  QString s = toPlainText();
  s.replace(u'\n', QStringLiteral("\r\n"));
  return s.toStdString();
}

void TInplaceEdit::SetText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  const QSignalBlocker block(this);
  setPlainText(s);
}

void TInplaceEdit::UpdateContents() {
  SetText(FCore.GetEditText(FCore.Col(), FCore.Row()));
  selectAll();
}

void TInplaceEdit::Move(const TRect& loc) {
  FLoc = loc;
  setGeometry(loc.Left, loc.Top, loc.Width(), loc.Height());
  QWidget::show();
  raise();
  BoundsChanged();
  if (FGrid->EditGridWidget()->hasFocus()) QWidget::setFocus(Qt::OtherFocusReason);
}

void TInplaceEdit::UpdateLoc(const TRect& loc) {
  FLoc = loc;
  setGeometry(loc.Left, loc.Top, loc.Width(), loc.Height());
  BoundsChanged();
}

bool TInplaceEdit::PosEqual(const TRect& loc) const { return FLoc == loc; }

void TInplaceEdit::BoundsChanged() {}

void TInplaceEdit::Deselect() {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  setTextCursor(c);
}

void TInplaceEdit::Hide() {
  if (!isVisible()) return;
  if (hasFocus()) FGrid->EditGridWidget()->setFocus(Qt::OtherFocusReason);
  QWidget::hide();
}

void TInplaceEdit::Invalidate() { viewport()->update(); }

void TInplaceEdit::SetFocus() { QWidget::setFocus(Qt::OtherFocusReason); }

int TInplaceEdit::CaretLine() const {
  const int pos = textCursor().selectionStart();
  const QTextBlock block = document()->findBlock(pos);
  int line = 0;
  for (QTextBlock b = document()->begin(); b.isValid() && b != block; b = b.next()) {
    line += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  }
  if (block.isValid() && block.layout() && block.layout()->lineCount() > 0) {
    QTextLine textLine = block.layout()->lineForTextPosition(pos - block.position());
    if (textLine.isValid()) line += textLine.lineNumber();
  }
  return line;
}

int TInplaceEdit::LineCount() const {
  int count = 0;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    count += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  }
  return std::max(1, count);
}

void TInplaceEdit::SendToGrid(QKeyEvent* event, uint16_t key) {
  FGrid->KeyDownFromEditor(key, ShiftStateOf(event->modifiers()));
  event->accept();
}

bool TInplaceEdit::event(QEvent* e) {
  // With goTabs, Tab belongs to the grid rather than to the focus chain.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && FCore.HasOption(goTabs) &&
        !(k->modifiers() & Qt::AltModifier)) {
      SendToGrid(k, VK_TAB);
      return true;
    }
  }
  return QPlainTextEdit::event(e);
}

void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    uint16_t key = VirtualKeyOf(event->key());
    const TShiftState shift = ShiftStateOf(event->modifiers());
    const bool ctrl = shift & ssCtrl;
    const bool forward = FCore.HasOption(goAlwaysShowEditor);
    const QTextCursor cursor = textCursor();
    const int length = int(toPlainText().size());
    const bool leftSide = cursor.selectionStart() == 0 &&
                          (cursor.selectionEnd() == 0 || cursor.selectionEnd() == length);
    const bool rightSide = (cursor.selectionStart() == 0 || cursor.selectionEnd() == cursor.selectionStart()) &&
                           cursor.selectionEnd() == length;
    switch (key) {
      case VK_UP:
        if (CaretLine() == 0) return SendToGrid(event, key);
        break;
      case VK_DOWN:
        if (CaretLine() + 1 == LineCount()) return SendToGrid(event, key);
        break;
      case VK_PRIOR:
      case VK_NEXT:
      case VK_ESCAPE:
        return SendToGrid(event, key);
      case VK_INSERT:
        if (shift == 0) return SendToGrid(event, key);
        if (shift == ssShift && !FCore.CanEditModify()) return event->accept();
        break;
      case VK_LEFT:
      case VK_HOME:
        if (forward && (ctrl || leftSide)) return SendToGrid(event, key);
        break;
      case VK_RIGHT:
      case VK_END:
        if (forward && (ctrl || rightSide)) return SendToGrid(event, key);
        break;
      case VK_F2:
        FGrid->FireKeyDown(key, shift);
        if (key == VK_F2) {
          Deselect();
          return event->accept();
        }
        break;
      case VK_TAB:
        if (!(shift & ssAlt)) return SendToGrid(event, key);
        break;
      case VK_DELETE:
        if (!FCore.CanEditModify()) return event->accept();
        break;
      case VK_RETURN:
        if (shift & ssAlt) {
          // A line break inside the cell.
          insertPlainText(QStringLiteral("\n"));
          return event->accept();
        }
        {
          char32_t ch = U'\r';
          FGrid->KeyPressFromEditor(ch);
        }
        return event->accept();
      default:
        break;
    }
    if (key != 0) FGrid->FireKeyDown(key, shift);
    if (key == 0 && VirtualKeyOf(event->key()) != 0) return event->accept();
    // Typed characters pass the grid's OnKeyPress first; a handler may drop them.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed[0].isPrint() && !(shift & ssCtrl)) {
      char32_t ch = typed.toUcs4().value(0);
      FGrid->KeyPressFromEditor(ch);
      if (ch == 0) return event->accept();
      if (!FCore.CanEditModify()) return event->accept();
    }
    QPlainTextEdit::keyPressEvent(event);
  });
}
