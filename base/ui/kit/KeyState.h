// Translation of Qt's keyboard and mouse events into the platform's key codes and shift states
// (platform/Keys.h) that the table code works with.
#pragma once

#include <Qt>
#include <cstdint>

#include "platform/Keys.h"

class QKeyEvent;
class QMouseEvent;

// The VK_* code of a Qt key (letters and digits as their upper-case character); 0 for a key
// without one.
uint16_t VirtualKeyOf(int qtKey);
// The modifier bits of an event's modifiers.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);
// Modifiers and held buttons of a mouse event (ssLeft, ssRight, ssMiddle).
TShiftState ShiftStateOf(const QMouseEvent& event);
// The button that caused a mouse event.
TMouseButton MouseButtonOf(Qt::MouseButton button);
