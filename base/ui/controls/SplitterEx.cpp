#include "base/ui/controls/SplitterEx.h"
#include "base/ui/kit/GuardedSlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace {

enum class TArrowDirection { Up, Down, Left, Right };

// The platform's arrow: a filled triangle of `size` with its box's top left at `at`.
void DrawArrow(QPainter& painter, TArrowDirection direction, QPoint at, int size) {
  const int x = at.x(), y = at.y(), s = size;
  QPolygon arrow;
  switch (direction) {
    case TArrowDirection::Down: arrow << QPoint(x, y) << QPoint(x + 2 * s, y) << QPoint(x + s, y + s); break;
    case TArrowDirection::Up: arrow << QPoint(x, y + s) << QPoint(x + 2 * s, y + s) << QPoint(x + s, y); break;
    case TArrowDirection::Right: arrow << QPoint(x, y) << QPoint(x, y + 2 * s) << QPoint(x + s, y + s); break;
    case TArrowDirection::Left: arrow << QPoint(x + s, y) << QPoint(x + s, y + 2 * s) << QPoint(x, y + s); break;
  }
  painter.drawPolygon(arrow);
}

}  // namespace

TSplitterEx::TSplitterEx(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  SetAlign(TAlign::alLeft);
}

void TSplitterEx::SetAlign(TAlign align) {
  FAlign = align;
  SetThickness(FThickness);
}

void TSplitterEx::SetThickness(int thickness) {
  FThickness = thickness;
  if (Vertical()) {
    setMinimumSize(thickness, 0);
    setMaximumSize(thickness, QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  } else {
    setMinimumSize(0, thickness);
    setMaximumSize(QWIDGETSIZE_MAX, thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  update();
}

void TSplitterEx::SetPColor(TColor color) {
  if (color == FPColor) return;
  FPColor = color;
  update();
}

void TSplitterEx::SetLColor(TColor color) {
  if (color == FLColor) return;
  FLColor = color;
  update();
}

void TSplitterEx::SetBtnSize(int size) {
  if (size == FBtnSize || size < 20 || size > 50) return;
  FBtnSize = size;
  update();
}

QRect TSplitterEx::BtnBound() const {
  const int w = width(), h = height(), b = FBtnSize;
  if (Vertical()) return QRect(QPoint(0, h / 2 - b), QPoint(w - 1, h / 2 + b - 1));
  return QRect(QPoint(w / 2 - b, 0), QPoint(w / 2 + b - 1, h - 1));
}

QString TSplitterEx::ButtonHint() const {
  const bool topOrLeft = FAlign == TAlign::alTop || FAlign == TAlign::alLeft;
  return BtnStatus == topOrLeft ? QStringLiteral("展开窗口") : QStringLiteral("隐藏窗口");
}

void TSplitterEx::SetOverButton(bool over) {
  if (over == FOverButton) return;
  FOverButton = over;
  update();
}

void TSplitterEx::mousePressEvent(QMouseEvent* event) {
  GuardedCall([&] {
    if (event->button() == Qt::LeftButton && BtnBound().contains(event->pos())) {
      BtnStatus = !BtnStatus;
      update();
      if (OnSizeBtnClick) OnSizeBtnClick(this);
      emit SizeBtnClicked();
      return;
    }
    if (event->button() == Qt::LeftButton && Control) {
      FDragging = true;
      FDragStart = event->globalPosition().toPoint();
      FStartSize = Vertical() ? Control->width() : Control->height();
    }
  });
}

// Dragging moves the bar and the near edge of Control with it; Control keeps at least MinSize.
void TSplitterEx::mouseMoveEvent(QMouseEvent* event) {
  GuardedCall([&] {
    setCursor(Qt::ArrowCursor);
    if (FDragging && Control) {
      const QPoint delta = event->globalPosition().toPoint() - FDragStart;
      int size = FStartSize;
      switch (FAlign) {
        case TAlign::alLeft: size += delta.x(); break;
        case TAlign::alRight: size -= delta.x(); break;
        case TAlign::alTop: size += delta.y(); break;
        case TAlign::alBottom: size -= delta.y(); break;
        default: break;
      }
      size = std::max(size, MinSize);
      if (Vertical()) Control->setFixedWidth(size);
      else Control->setFixedHeight(size);
      return;
    }
    if (BtnBound().contains(event->pos())) {
      setToolTip(ButtonHint());
      SetOverButton(true);
    } else {
      setToolTip(QString());
      SetOverButton(false);
      setCursor(Vertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
  });
}

void TSplitterEx::mouseReleaseEvent(QMouseEvent*) { FDragging = false; }

void TSplitterEx::leaveEvent(QEvent*) { SetOverButton(false); }

// The button: a six-cornered shape with an arrow showing the way the pane will go.
void TSplitterEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  const int W = width(), H = height(), B = FBtnSize;
  QPolygon shape;
  TArrowDirection direction;
  QPoint arrowAt;
  int s;
  if (Vertical()) {
    s = W / 2;
    const int c = H / 2;
    if (BtnStatus) {
      shape << QPoint(0, c - B) << QPoint(s, c - B) << QPoint(W - 1, c - B + s)
            << QPoint(W - 1, c + B - s) << QPoint(s, c + B) << QPoint(0, c + B);
      direction = TArrowDirection::Right;
      arrowAt = QPoint(s - 1, c - s);
    } else {
      shape << QPoint(W - 1, c - B) << QPoint(W - 1 - s, c - B) << QPoint(0, c - B + s)
            << QPoint(0, c + B - s) << QPoint(W - 1 - s, c + B) << QPoint(W - 1, c + B);
      direction = TArrowDirection::Left;
      arrowAt = QPoint(W - s - 2, c - s);
    }
  } else {
    s = H / 2;
    const int c = W / 2;
    if (BtnStatus) {
      shape << QPoint(c - B, 0) << QPoint(c - B, s) << QPoint(c - B + s, H - 1)
            << QPoint(c + B - s, H - 1) << QPoint(c + B, s) << QPoint(c + B, 0);
      direction = TArrowDirection::Down;
      arrowAt = QPoint(c - s, s - 1);
    } else {
      shape << QPoint(c - B, H - 1) << QPoint(c - B, H - 1 - s) << QPoint(c - B + s, 0)
            << QPoint(c + B - s, 0) << QPoint(c + B, H - 1 - s) << QPoint(c + B, H - 1);
      direction = TArrowDirection::Up;
      arrowAt = QPoint(c - s, H - s - 2);
    }
  }
  const QColor fill = ToQColor(FOverButton ? HotColor : FLColor);
  painter.setPen(ShiftLuminance(fill, -25));
  painter.setBrush(fill);
  painter.drawPolygon(shape);
  painter.setPen(ToQColor(FPColor));
  painter.setBrush(ToQColor(FPColor));
  DrawArrow(painter, direction, arrowAt, s);
}
