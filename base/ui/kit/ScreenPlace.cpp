#include "base/ui/kit/ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The frame around `window`: none for a window without one (frameless, a pop-up), the one it
// has once shown, else the one assumed.
QMargins FrameOf(const QWidget& window) {
  const Qt::WindowType type = window.windowType();
  if ((window.windowFlags() & Qt::FramelessWindowHint) || type == Qt::Popup || type == Qt::ToolTip ||
      type == Qt::SplashScreen)
    return {};
  const QRect frame = window.frameGeometry(), client = window.geometry();
  if (window.isVisible())
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
  return kAssumedFrame;
}

// The client size that keeps `window` with its frame inside `area`.
QSize BoundedClientSize(const QWidget& window, const QRect& area) {
  const QMargins frame = FrameOf(window);
  const QSize room(std::max(area.width() - frame.left() - frame.right(), 1),
                   std::max(area.height() - frame.top() - frame.bottom(), 1));
  return window.size().boundedTo(room).expandedTo(window.minimumSize().boundedTo(room));
}

// The primary screen's available area (a common desktop's without any screen).
QRect PrimaryArea() {
  QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

QRect AvailableAreaAt(QPoint point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  return screen ? screen->availableGeometry() : PrimaryArea();
}

void PlaceOnScreen(QWidget& window, QPoint topLeft) {
  // The screen under the middle of the place asked for.
  const QRect area = AvailableAreaAt(QRect(topLeft, window.size().grownBy(FrameOf(window))).center());
  const QSize size = BoundedClientSize(window, area);
  if (size != window.size()) window.resize(size);
  const QMargins frame = FrameOf(window);
  const int outerWidth = size.width() + frame.left() + frame.right();
  const int outerHeight = size.height() + frame.top() + frame.bottom();
  const int x = std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.left() + area.width() - outerWidth));
  const int y = std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.top() + area.height() - outerHeight));
  window.move(x, y);
}

void PlaceCentred(QWidget& window, const QRect& over) {
  const QRect base = !over.isEmpty() ? over : PrimaryArea();
  const QSize size = BoundedClientSize(window, AvailableAreaAt(base.center()));
  if (size != window.size()) window.resize(size);
  const QSize outer = size.grownBy(FrameOf(window));
  PlaceOnScreen(window, QPoint(base.x() + (base.width() - outer.width()) / 2, base.y() + (base.height() - outer.height()) / 2));
}

void FitIntoScreen(QWidget& window) {
  QPoint at = window.pos();
  if (!window.isVisible()) {
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    at = parent ? parent->frameGeometry().center() : PrimaryArea().center();
  }
  const QSize size = BoundedClientSize(window, AvailableAreaAt(at));
  if (size != window.size()) window.resize(size);
}
