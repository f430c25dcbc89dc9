#include "print/ui/SpinEditEx.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>

#include "base/core/text/NumberHelpers.h"
#include "platform/text/NumberText.h"
#include "base/ui/kit/GuardedSlot.h"

TSpinEditEx::TSpinEditEx(QWidget* parent) : QLineEdit(parent) {
  auto makeButton = [this](Qt::ArrowType arrow) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setCursor(Qt::ArrowCursor);
    return b;
  };
  FUp = makeButton(Qt::UpArrow);
  FDown = makeButton(Qt::DownArrow);
  FUp->setObjectName("up");
  FDown->setObjectName("down");
  connect(FUp, &QToolButton::clicked, this, Guarded(this, &TSpinEditEx::UpClick));
  connect(FDown, &QToolButton::clicked, this, Guarded(this, &TSpinEditEx::DownClick));
  setTextMargins(0, 0, kButtonWidth, 0);
  setText("0");
  PlaceButtons();
}

double TSpinEditEx::Value() const {
  auto v = platform::TryStrToFloat(text().trimmed().toStdString());
  return v ? *v : FMinValue;
}

double TSpinEditEx::CheckValue(double v) const {
  if (FMinValue == FMaxValue) return v;
  if (v < FMinValue) return FMinValue;
  if (v > FMaxValue) return FMaxValue;
  return v;
}

void TSpinEditEx::SetValue(double v) {
  setText(QString::fromStdString(platform::FloatToStr(CheckValue(v))));
}

void TSpinEditEx::UpClick() {
  if (isReadOnly()) {
    QApplication::beep();
    return;
  }
  SetValue(Value() + FIncrement);
}

void TSpinEditEx::DownClick() {
  if (isReadOnly()) {
    QApplication::beep();
    return;
  }
  SetValue(Value() - FIncrement);
}

void TSpinEditEx::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    switch (event->key()) {
      case Qt::Key_Up:
        UpClick();
        return;
      case Qt::Key_Down:
        DownClick();
        return;
      default:
        break;
    }
    // Cut and paste only while the text may be edited.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
      if (!FEditorEnabled || isReadOnly()) {
        QApplication::beep();
        return;
      }
      QLineEdit::keyPressEvent(event);
      return;
    }
    const QString typed = event->text();
    if (typed.isEmpty()) {  // navigation and modifier keys
      QLineEdit::keyPressEvent(event);
      return;
    }
    const QChar c = typed.at(0);
    const bool control = c.unicode() < 32 || c.unicode() == 127;
    bool allowed;
    if (!FEditorEnabled)
      allowed = control && c != QChar('\b') && event->key() != Qt::Key_Backspace;
    else
      allowed = (control && c != QChar('\r')) || c.isDigit() || c == '+' || c == '-' || c == '.';
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // Enter is left to the dialog (its default button).
      event->ignore();
      return;
    }
    if (!allowed) {
      QApplication::beep();
      return;
    }
    QLineEdit::keyPressEvent(event);
  });
}

void TSpinEditEx::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (FAutoSelect && event->reason() != Qt::MouseFocusReason) selectAll();
}

void TSpinEditEx::focusOutEvent(QFocusEvent* event) {
  // A value outside the limits is rewritten on leaving.
  const double v = Value();
  if (CheckValue(v) != v) SetValue(v);
  QLineEdit::focusOutEvent(event);
}

void TSpinEditEx::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceButtons();
}

void TSpinEditEx::PlaceButtons() {
  const int h = height();
  const int x = width() - kButtonWidth;
  FUp->setGeometry(x, 0, kButtonWidth, h / 2);
  FDown->setGeometry(x, h / 2, kButtonWidth, h - h / 2);
}

QSize TSpinEditEx::sizeHint() const {
  QSize s = QLineEdit::sizeHint();
  return {s.width(), std::max(s.height(), kButtonHeight)};
}

QSize TSpinEditEx::minimumSizeHint() const {
  QSize s = QLineEdit::minimumSizeHint();
  return {s.width() + kButtonWidth, std::max(s.height(), kButtonHeight)};
}
