#include "base/ui/controls/MyComboBox.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

int TMyComboBox::DropDownMinWidth() const {
  QFont measure(font().family());
  measure.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() : 9);
  if (font().pixelSize() > 0) measure.setPixelSize(font().pixelSize());
  measure.setWeight(font().bold() ? QFont::Bold : QFont::Normal);
  const QFontMetrics metrics(measure);
  int widest = count() > 0 ? 0 : -1;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, this);
  return widest + scrollBar + thumb;
}

void TMyComboBox::showPopup() {
  view()->setMinimumWidth(std::max(DropDownMinWidth(), width()));
  QComboBox::showPopup();
}
