// TColor <-> QColor, the one conversion every Qt drawing and window uses. Colours stay 32-bit
// TColor values in data; system colours (high byte 0xFF) take the desktop palette's current
// colour when converted.
#pragma once

#include <QColor>

#include "platform/gfx/GdiTypes.h"

// "The control's own colour" where a colour is optional (a colour button's automatic choice).
inline constexpr TColor clDefault = 0x20000000;

// The colour a value stands for: system colours through the palette (ColorToRGB); clDefault
// and clNone give `fallback` when it is valid, else they read as their low 24 bits.
QColor ToQColor(TColor color, const QColor& fallback = QColor());
// The stored value of a colour (0x00BBGGRR).
TColor FromQColor(const QColor& color);
