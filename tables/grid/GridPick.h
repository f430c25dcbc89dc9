// The pick controls a grid table places on its grid: the small button at the right edge of a
// cell that offers a pick, and the windows it opens (a list of texts or a month calendar).
// The table decides what they show, where they sit and what a pick does; the window side
// (tables/ui) makes the widgets, tests use recording fakes. Rectangles of the button are in
// the grid's client pixels, those of a pick window in the pixels of the grid's parent, since
// the window may reach beyond the grid.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/GdiTypes.h"

// The button that opens a pick.
class IGridPickButton {
public:
  virtual ~IGridPickButton() = default;
  virtual void SetBounds(const TRect& r) = 0;
  virtual TRect Bounds() const = 0;
  virtual void SetVisible(bool value) = 0;
  virtual bool Visible() const = 0;
  // The glyph, named as a bitmap resource: "DETAILBTN" (dialog) or "DRAGDOWN" (list, calendar).
  virtual void SetGlyph(const std::string& name) = 0;
  // The pick type the glyph was loaded for; -1 before the first one.
  int Tag = -1;
  std::function<void()> OnClick;
};

// A pick window: hidden when made; OnPick fires on a click on an entry, OnLeave when the
// focus leaves it.
class IGridPickWindow {
public:
  virtual ~IGridPickWindow() = default;
  virtual void SetBounds(const TRect& r) = 0;
  virtual TRect Bounds() const = 0;
  virtual void SetVisible(bool value) = 0;
  virtual bool Visible() const = 0;
  virtual void SetFocus() = 0;
  std::function<void()> OnPick;
  std::function<void()> OnLeave;
};

// The list of texts.
class IGridPickList : public IGridPickWindow {
public:
  // Font family and size in points.
  virtual void SetFont(const std::string& name, int size) = 0;
  virtual void SetItemHeight(int value) = 0;
  virtual int ItemHeight() const = 0;
  virtual void SetItems(const std::vector<std::string>& items) = 0;
  virtual int Count() const = 0;
  virtual std::string Item(int index) const = 0;
  // Pixels the text takes in the list's font.
  virtual int TextWidth(const std::string& text) const = 0;
  // The selected entry, -1 for none.
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int value) = 0;
};

// The month calendar; dates are days since 1899-12-30.
class IGridPickCalendar : public IGridPickWindow {
public:
  virtual double Date() const = 0;
  virtual void SetDate(double value) = 0;
  // The size its content needs.
  virtual TSize ContentSize() const = 0;
};
