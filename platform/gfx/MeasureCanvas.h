// A canvas for measuring text outside a paint (row heights, text extents) in the font a caller
// gives: it draws on a small image of its own thread. Fonts can be measured only while the
// program's GUI application exists; without one there is no measuring canvas.
#pragma once

#include "platform/gfx/Canvas.h"

// The calling thread's measuring canvas with `font` selected; none without the GUI application.
// It stays valid, with whatever the caller changed on it, until the thread's next call.
TCanvas* MeasureCanvas(const TFont& font);
