/*
 * Draws the window's panels and buttons with QPainter and turns mouse and key input into window
 * moves, window state changes and signals. The caption and the system buttons act directly on
 * window(), the top-level widget around them, and so need no reference to the main form. A page
 * picture decides nothing itself: it paints the pixmap last set and emits signals with itself as
 * sender, leaving the reaction to whoever is connected.
 */
#include "shell/ui/MainPanels.h"
#include "base/ui/kit/GuardedSlot.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

TGradientPanel::TGradientPanel(QWidget* parent, QColor top, QColor bottom)
    : QWidget(parent), FTop(top), FBottom(bottom) {}

void TGradientPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, FTop);
  gradient.setColorAt(1, FBottom);
  painter.fillRect(rect(), gradient);
}

TCaptionPanel::TCaptionPanel(QWidget* parent) : TGradientPanel(parent) {}

void TCaptionPanel::mousePressEvent(QMouseEvent* event) {
  GuardedCall([&] {
    if (event->button() != Qt::LeftButton) return;
    // The window system moves the window when it can (Wayland, most X11 window managers).
    if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove()) return;
    FDragging = true;
    // Keeps the grab point relative to the frame's corner, because move() also places the frame. A
    // press at (500, 300) on a window at (400, 280) stores (100, 20); dragging to (520, 310) then
    // moves it to (420, 290).
    FDragFrom = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
  });
}

void TCaptionPanel::mouseMoveEvent(QMouseEvent* event) {
  GuardedCall([&] {
    // No release handler clears FDragging, so the held left button is what limits the drag.
    if (FDragging && (event->buttons() & Qt::LeftButton))
      window()->move(event->globalPosition().toPoint() - FDragFrom);
  });
}

void TCaptionPanel::mouseDoubleClickEvent(QMouseEvent*) {
  GuardedCall([&] {
    // The first press of the double click may have started a manual drag; without this, a small
    // movement before the release would shift the window just resized.
    FDragging = false;
    window()->isMaximized() ? window()->showNormal() : window()->showMaximized();
  });
}

TMySystemButton::TMySystemButton(TKind kind, QWidget* parent) : QAbstractButton(parent), FKind(kind) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  // Indexed by TKind, so the order must follow the enum.
  static const char* const kHints[] = {"最小化", "还原", "关闭"};
  setToolTip(QString::fromUtf8(kHints[kind]));
  connect(this, &QAbstractButton::clicked, this, Guarded([this] {
    QWidget* top = window();
    switch (FKind) {
      case sbMinimize: top->showMinimized(); break;
      case sbRestore: top->isMaximized() ? top->showNormal() : top->showMaximized(); break;
      case sbClose: top->close(); break;
    }
  }));
}

void TMySystemButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (FHot || isDown()) painter.fillRect(rect(), FKind == sbClose ? QColor(232, 17, 35) : QColor(255, 255, 255, 60));
  painter.setPen(QPen(Qt::white, 1.5));
  const QPointF c = QRectF(rect()).center();
  switch (FKind) {
    case sbMinimize: painter.drawLine(QPointF(c.x() - 6, c.y() + 4), QPointF(c.x() + 6, c.y() + 4)); break;
    case sbRestore:
      if (window()->isMaximized()) {
        // The front square in full, then only the edges of the rear one that it leaves visible.
        painter.drawRect(QRectF(c.x() - 6, c.y() - 3, 9, 9));
        painter.drawPolyline(QPolygonF({QPointF(c.x() - 3, c.y() - 3), QPointF(c.x() - 3, c.y() - 6),
                                        QPointF(c.x() + 6, c.y() - 6), QPointF(c.x() + 6, c.y() + 3),
                                        QPointF(c.x() + 3, c.y() + 3)}));
      } else {
        painter.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
      }
      break;
    case sbClose:
      painter.drawLine(QPointF(c.x() - 6, c.y() - 6), QPointF(c.x() + 6, c.y() + 6));
      painter.drawLine(QPointF(c.x() + 6, c.y() - 6), QPointF(c.x() - 6, c.y() + 6));
      break;
  }
}

void TMySystemButton::enterEvent(QEnterEvent*) { FHot = true, update(); }
void TMySystemButton::leaveEvent(QEvent*) { FHot = false, update(); }

TPageImage::TPageImage(int tag, QWidget* parent) : QWidget(parent), FTag(tag) {
  setFixedSize(139, 63);
  setCursor(Qt::PointingHandCursor);
  // Reached with Tab, but a click does not take the focus.
  setFocusPolicy(Qt::TabFocus);
}

void TPageImage::SetPicture(const QPixmap& picture) {
  FPicture = picture;
  update();
}

void TPageImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!FPicture.isNull()) painter.drawPixmap(rect(), FPicture);
  // An empty std::function throws when called, hence the test.
  if (OnPaintOver) OnPaintOver(painter);
  if (hasFocus()) {
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past the rectangle's size: at 139 by 63 it runs from 2
    // to 136 and 2 to 60, leaving two pixels free on each side.
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}

void TPageImage::mouseReleaseEvent(QMouseEvent* event) {
  GuardedCall([&] {
    // Releasing outside the control cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked(this);
  });
}

void TPageImage::enterEvent(QEnterEvent*) { emit Entered(this); }
void TPageImage::leaveEvent(QEvent*) { emit Left(this); }

void TPageImage::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
      emit Clicked(this);
    else
      QWidget::keyPressEvent(event);
  });
}
