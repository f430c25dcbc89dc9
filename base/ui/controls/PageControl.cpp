#include "base/ui/controls/PageControl.h"

#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
  // The style's frame of the page area is replaced by our lines.
  setDocumentMode(true);
}

void TPageControl::SetBorderColor(TColor color) {
  if (color == FBorderColor) return;
  FBorderColor = color;
  update();
}

void TPageControl::SetBevelEdges(int edges) {
  FBevelEdges = edges;
  PlacePages();
  update();
}

QRect TPageControl::AdjustClientRect(const QRect& rect) const {
  QRect r = rect;
  if (FBevelEdges & beTop) r.setTop(r.top() - 3);
  r.setLeft(r.left() - ((FBevelEdges & beLeft) ? 3 : 4));
  r.setRight(r.right() + ((FBevelEdges & beRight) ? 3 : 4));
  r.setBottom(r.bottom() + ((FBevelEdges & beBottom) ? 3 : 4));
  return r;
}

// The pages fill the area inside the lines: the style's page rectangle, adjusted as the
// platform adjusts the client area, kept inside the control.
void TPageControl::PlacePages() {
  auto* stack = findChild<QStackedWidget*>();
  if (!stack) return;
  const int top = tabBar()->isVisible() ? tabBar()->geometry().bottom() + 1 : 0;
  QRect inner(QPoint(4, top + 4), QPoint(width() - 5, height() - 5));
  QRect adjusted = AdjustClientRect(inner);
  adjusted.setTop(std::max(adjusted.top(), top + 4));  // below the tabs and the white band
  adjusted.setLeft(std::max(adjusted.left(), (FBevelEdges & beLeft) ? 1 : 0));
  adjusted.setRight(std::min(adjusted.right(), width() - ((FBevelEdges & beRight) ? 2 : 1)));
  adjusted.setBottom(std::min(adjusted.bottom(), height() - ((FBevelEdges & beBottom) ? 2 : 1)));
  stack->setGeometry(adjusted);
}

void TPageControl::resizeEvent(QResizeEvent* event) {
  QTabWidget::resizeEvent(event);
  PlacePages();
}

void TPageControl::showEvent(QShowEvent* event) {
  QTabWidget::showEvent(event);
  PlacePages();
}

// After the ordinary painting: a white band under the tabs and the lines of BevelEdges.
void TPageControl::paintEvent(QPaintEvent* event) {
  QTabWidget::paintEvent(event);
  QPainter painter(this);
  const QRect r = rect();
  const int right = r.right() + 1, bottom = r.bottom();
  const int tabHeight = tabBar()->isVisible() ? tabBar()->height() : 0;
  const int T = r.top() + (tabHeight > 0 ? tabHeight + 2 : 24);
  painter.fillRect(QRect(QPoint(r.left() + 1, T + 1), QPoint(right - 1, T + 3)), Qt::white);
  painter.setPen(ToQColor(FBorderColor));
  if (FBevelEdges & beLeft) painter.drawLine(r.left(), T, r.left(), bottom);
  if (FBevelEdges & beRight) {
    painter.drawLine(right - 1, T, right - 3, T);
    painter.drawLine(right - 1, T, right - 1, bottom);
  } else {
    painter.drawLine(right, T, right - 3, T);
    painter.drawLine(right, T, right, T + 4);
  }
  if (FBevelEdges & beBottom) painter.drawLine(r.left(), bottom, right - 1, bottom);
}
