// The range cursors of a grid table in range editing mode: the frame around the selected range
// with its fill handle (TRectCursor) and the outline of the cells a fill or move reaches
// (TExtendCursor). They are painted over the cells after every paint of the grid, never
// drawn into the cells' pixels, so hiding one only repaints the strip it covered.
#pragma once

#include "platform/gfx/Canvas.h"

class IGridView;

class TDrawCursor {
public:
  // The cursor repaints its strip of `grid`'s client area when it shows, moves or hides.
  explicit TDrawCursor(IGridView* grid);
  virtual ~TDrawCursor();
  TDrawCursor(const TDrawCursor&) = delete;
  TDrawCursor& operator=(const TDrawCursor&) = delete;

  // Remembers the rectangle (left, top, right, bottom) and shows it; unchanged, nothing
  // is repainted.
  void Show(int x, int y, int x1, int y1);
  void hide();
  // Draws the cursor on `canvas` when it is shown (the grid calls it after painting cells).
  void Paint(TCanvas& canvas);

  // Keeps the canvas's pen and brush, calls SetPen, then DrawShape.
  virtual void Draw(TCanvas& canvas, int x, int y, int x1, int y1);
  // Pen FColor, dashed, width 1.
  virtual void SetPen(TCanvas& canvas);
  // The rectangle's outline.
  virtual void DrawShape(TCanvas& canvas, int x, int y, int x1, int y1);

  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor value);

  bool disp = false;
  int ox = 0, oy = 0, ox1 = 0, oy1 = 0;

protected:
  TColor FColor = clBlue;

private:
  void Repaint() const;
  IGridView* FGrid;
};

// The thick frame of the range, with the fill handle at its bottom-right corner.
class TRectCursor : public TDrawCursor {
public:
  using TDrawCursor::TDrawCursor;
  void DrawShape(TCanvas& canvas, int x, int y, int x1, int y1) override;
};

// The target outline during a fill or move: three nested dotted rectangles.
class TExtendCursor : public TDrawCursor {
public:
  using TDrawCursor::TDrawCursor;
  void DrawShape(TCanvas& canvas, int x, int y, int x1, int y1) override;
};
