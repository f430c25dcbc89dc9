#include "base/ui/UiColor.h"

#include <QGuiApplication>
#include <algorithm>

QColor ToQColor(TColor color, const QColor& fallback) {
  if (color == clDefault || color == clNone) return fallback;
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u) {
    QPalette palette = QGuiApplication::palette();
    switch (color & 0xFF) {
      case 2: return palette.color(QPalette::Active, QPalette::Highlight);
      case 3: return palette.color(QPalette::Inactive, QPalette::Mid);
      case 5: return palette.color(QPalette::Base);
      case 15: return palette.color(QPalette::Button);
      default: return palette.color(QPalette::Window);
    }
  }
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TColor FromQColor(const QColor& color) {
  return RGBColor(color.red(), color.green(), color.blue());
}

// The platform's luminance scale runs from 0 to 240 where Qt's lightness runs to 255.
QColor ShiftLuminance(const QColor& color, int steps) {
  int h, s, l;
  color.getHsl(&h, &s, &l);
  int lum = l * 240 / 255 + steps;
  lum = std::clamp(lum, 0, 240);
  return QColor::fromHsl(h, s, lum * 255 / 240);
}
