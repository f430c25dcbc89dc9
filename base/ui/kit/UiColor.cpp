#include "base/ui/kit/UiColor.h"

#include <QGuiApplication>
#include <algorithm>

// The platform's luminance scale runs from 0 to 240 where Qt's lightness runs to 255.
QColor ShiftLuminance(const QColor& color, int steps) {
  int h, s, l;
  color.getHsl(&h, &s, &l);
  int lum = l * 240 / 255 + steps;
  lum = std::clamp(lum, 0, 240);
  return QColor::fromHsl(h, s, lum * 255 / 240);
}
