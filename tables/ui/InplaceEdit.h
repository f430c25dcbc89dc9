// TInplaceEdit: the multi-line edit that floats over the current cell of a grid. Its text uses
// CR LF between lines as the platform's edit controls do. Keys it does not keep go to the
// grid: Escape, Page Up/Down, Tab (with goTabs), Insert, Up on the first line and Down on the
// last one, Home/Left and End/Right at the edges of the text with goAlwaysShowEditor, Enter.
// Alt+Enter inserts a line break; Delete and Ctrl+Delete stay in the editor.
#pragma once

#include <QPlainTextEdit>
#include <string>

#include "platform/gfx/GdiTypes.h"
#include "tables/ui/InplaceEditHost.h"

class TInplaceEdit : public QPlainTextEdit {
  Q_OBJECT
public:
  // The editor of `grid`, a child of its viewport; hidden until moved onto a cell.
  explicit TInplaceEdit(IInplaceEditHost* grid);

  IInplaceEditHost* Grid() const noexcept { return FGrid; }
  // The text with CR LF line breaks.
  std::string Text() const;
  void SetText(const std::string& text);
  // The grid's edit text of its current cell, all of it selected.
  virtual void UpdateContents();
  // Places the editor on `loc` (client coordinates of the grid), shows it and gives it the
  // focus when the grid has it.
  virtual void Move(const TRect& loc);
  // Follows the cell after scrolling without taking the focus.
  void UpdateLoc(const TRect& loc);
  // True when the editor sits on `loc`.
  bool PosEqual(const TRect& loc) const;
  void Deselect();
  void Hide();
  void Invalidate();
  void SetFocus();
  bool Visible() const { return isVisible(); }
  // The line of the selection start, and the number of lines (wrapped lines count).
  int CaretLine() const;
  int LineCount() const;

protected:
  virtual void BoundsChanged();
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

private:
  void SendToGrid(QKeyEvent* event, uint16_t key);
  IInplaceEditHost* FGrid;
  TGridCore& FCore;
  TRect FLoc;
};
