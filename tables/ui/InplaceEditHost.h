// What the in-place editor (TInplaceEdit) asks of the grid it floats over, so that the editor
// needs no grid class and the grid no editor header.
#pragma once

#include <cstdint>

#include "platform/Keys.h"
#include "tables/grid/GridCore.h"

class QWidget;

// The grid an editor floats over, as the editor sees it (TCustomGrid is one): its rules and
// current cell, its widgets, and where the keys the editor does not keep go.
class IInplaceEditHost {
public:
  virtual ~IInplaceEditHost() = default;
  virtual TGridCore& EditGrid() = 0;
  // The widget the editor is a child of (the grid's viewport), and the grid's own widget, which
  // takes the focus back when the editor hides.
  virtual QWidget* EditorParent() = 0;
  virtual QWidget* EditGridWidget() = 0;
  // The grid's key handling (events, navigation, editor switching).
  virtual void KeyDownFromEditor(uint16_t& key, TShiftState shift) = 0;
  virtual void KeyPressFromEditor(char32_t& key) = 0;
  // The grid's OnKeyDown event alone, with the grid as sender (nothing when unassigned).
  virtual void FireKeyDown(uint16_t& key, TShiftState shift) = 0;
};
