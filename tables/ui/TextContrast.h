// How well a text colour reads on a background: the contrast ratio of the two colours' relative
// luminances (1:1 to 21:1), and the text colour a grid uses on a coloured cell such as the
// selection: the preferred colour when it reaches the 4.5:1 that normal text needs, else black
// or white, whichever contrasts more.
#pragma once

#include "platform/gfx/GdiTypes.h"


inline constexpr double kReadableContrast = 4.5;

// The relative luminance of an RGB colour (system colours resolved first), 0 to 1.
double RelativeLuminance(TColor color);
// The contrast ratio of the two colours, at least 1.
double ContrastRatio(TColor a, TColor b);
// `preferred` when it reads on `back` at kReadableContrast, else black or white.
TColor ReadableTextColor(TColor back, TColor preferred);

