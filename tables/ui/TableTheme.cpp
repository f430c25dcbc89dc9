#include "tables/ui/TableTheme.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

QRect QRectOf(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

void TQStyleTableTheme::DrawCheckBox(TCanvas& canvas, const TRect& box, bool ticked, bool mixed, bool disabled) {
  QStyleOptionButton option;
  option.rect = QRectOf(box);
  option.state = mixed ? QStyle::State_NoChange : ticked ? QStyle::State_On : QStyle::State_Off;
  if (!disabled) option.state |= QStyle::State_Enabled;
  QPainter& painter = canvas.Painter();
  painter.save();
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
  painter.restore();
}

void TQStyleTableTheme::DrawTreeGlyph(TCanvas& canvas, const TRect& box, bool expanded) {
  QStyleOption option;
  option.rect = QRectOf(box);
  option.state = QStyle::State_Enabled | QStyle::State_Children;
  if (expanded) option.state |= QStyle::State_Open;
  QPainter& painter = canvas.Painter();
  painter.save();
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter);
  painter.restore();
}
