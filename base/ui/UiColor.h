// Colours as the system stores them: 0x00BBGGRR values, with the special values of the
// platform (clDefault, clNone) and system colours (high byte 0xFF, the low byte naming the
// system colour) that take the desktop's palette.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clActiveCaption = static_cast<TColor>(0xFF000002);
inline constexpr TColor clInactiveCaption = static_cast<TColor>(0xFF000003);
inline constexpr TColor clGray = 0x808080;

// The colour of red, green and blue parts.
inline constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>((b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF));
}

// The colour a value stands for; clDefault and clNone give `fallback`, system colours the
// palette's colour.
QColor ToQColor(TColor color, const QColor& fallback = QColor());
// The stored value of a plain colour.
TColor FromQColor(const QColor& color);
// `color` darkened (negative `steps`) or lightened by steps of luminance on the platform's
// 0..240 scale, as the platform's shadow and highlight colours are made.
QColor ShiftLuminance(const QColor& color, int steps);
