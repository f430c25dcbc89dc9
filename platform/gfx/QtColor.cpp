/*
 * Converts between TColor and QColor; the two optional-colour markers yield a valid fallback
 * before ColorToRGB is asked.
 */
#include "platform/gfx/QtColor.h"

QColor ToQColor(TColor color, const QColor& fallback) {
  if ((color == clDefault || color == clNone) && fallback.isValid()) return fallback;
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }
