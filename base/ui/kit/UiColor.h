// Colours as the system stores them: 0x00BBGGRR values, with the special values of the
// platform (clDefault, clNone) and system colours (high byte 0xFF, the low byte naming the
// system colour) that take the desktop's palette.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

#include "platform/gfx/GdiTypes.h"
#include "platform/gfx/QtColor.h"

// TColor, the plain colours and the system colours are the canvas's (platform/gfx); these are
// the ones only windows use.
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;

// The colour of red, green and blue parts.
inline constexpr TColor RGBColor(int r, int g, int b) { return RGB(r, g, b); }

// `color` darkened (negative `steps`) or lightened by steps of luminance on the platform's
// 0..240 scale, as the platform's shadow and highlight colours are made.
QColor ShiftLuminance(const QColor& color, int steps);
