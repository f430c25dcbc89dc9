// Where the program places its windows: always wholly on a screen, inside the screen's
// available area (without the desktop's panels), the frame and title bar that the window
// manager adds included. A window not shown yet has no frame: kAssumedFrame stands for it
// (for windows that have a frame at all: not frameless ones, nor pop-ups).
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// The frame a window manager adds around a window (title bar above), allowed for before the
// window is shown.
inline constexpr QMargins kAssumedFrame{4, 30, 4, 4};

// The available area of the screen that holds `point` (the primary screen's when no screen
// does).
QRect AvailableAreaAt(QPoint point);

// The top-level `window` placed with its frame's top-left corner at `topLeft`, or as near to it
// as keeps the whole window on the screen of that point; a window larger than that screen's
// area is made smaller first.
void PlaceOnScreen(QWidget& window, QPoint topLeft);

// The top-level `window` centred over `over` (a window's frame; an empty rectangle: the primary
// screen's available area), kept on the screen as PlaceOnScreen keeps it.
void PlaceCentred(QWidget& window, const QRect& over);

// The top-level `window` made no larger than the available area of the screen it is on (or
// will open on: the screen of its parent, else the primary screen), without moving it.
void FitIntoScreen(QWidget& window);
