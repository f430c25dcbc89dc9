#include "OnlineUpGrade/ui/VqNewsPaintTable.h"

#include <QMouseEvent>
#include <QPainter>

#include "OnlineUpGrade/ui/VqNewsPanel.h"
#include "platform/gfx/QtColor.h"
#include "tables/ui/ViewDocking.h"
#include "base/ui/kit/GuardedSlot.h"

TVqNewsPaintView::TVqNewsPaintView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TVqNewsPaintView::DockInto(ITableView* site) { DockWidgetInto(this, site); }

void TVqNewsPaintView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (OnPaint) OnPaint(painter);
}

void TVqNewsPaintView::mouseMoveEvent(QMouseEvent* e) {
  GuardedCall([&] {
    if (OnMouseMove) OnMouseMove(e->position().toPoint());
  });
}

void TVqNewsPaintView::mouseReleaseEvent(QMouseEvent* e) {
  GuardedCall([&] {
    if (OnMouseUp) OnMouseUp(e->position().toPoint());
  });
}

void TVqNewsPaintView::leaveEvent(QEvent*) {
  if (OnMouseLeave) OnMouseLeave();
}

void TVqNewsPaintView::resizeEvent(QResizeEvent*) {
  if (OnResize) OnResize();
}

std::unique_ptr<ITableView> TVqNewsPaintTable::CreateView(ITableView*) {
  auto view = std::make_unique<TVqNewsPaintView>();
  view->setObjectName(QString::fromStdString(TableName));
  view->setFont(VqNewsFont("微软雅黑", 12));
  view->setContentsMargins(0, 0, 10, 10);
  view->OnPaint = [this](QPainter& painter) { Paint(painter); };
  view->OnMouseMove = [this](QPoint p) { MouseMove(p.x(), p.y()); };
  view->OnMouseUp = [this](QPoint p) { MouseUp(p.x(), p.y()); };
  view->OnMouseLeave = [this] { MouseLeave(); };
  view->OnResize = [this] { ViewResized(); };
  return view;
}

void TVqNewsPaintTable::FormView() {
  if (TVqNewsPaintView* view = PaintView()) view->update();
}

TVqNewsPaintView* TVqNewsPaintTable::PaintView() const { return dynamic_cast<TVqNewsPaintView*>(FMyView.get()); }

int32_t TVqNewsPaintTable::PaintWidth() const {
  TVqNewsPaintView* view = PaintView();
  return view ? view->PaintWidth() : 0;
}

void TVqNewsPaintTable::SetLook(TVqNewsItemDrawRec* rec, TColor font, TColor brush) const {
  rec->FontColor = font;
  rec->BrushColor = brush;
  RedrawItem(rec);
}

void TVqNewsPaintTable::RedrawItem(const TVqNewsItemDrawRec* rec) const {
  // A badge reaches 5 pixels above its item's top edge.
  if (TVqNewsPaintView* view = PaintView()) view->update(QRect(rec->Left, rec->Top - 5, rec->Width, rec->Height + 5));
}

void TVqNewsPaintTable::BeginPaint(QPainter& painter, TColor back) const {
  TVqNewsPaintView* view = PaintView();
  painter.fillRect(view->rect(), ToQColor(back));
  QFont font = view->font();
  font.setPointSize(12);
  painter.setFont(font);
}
