#include "tables/grid/GridCursor.h"

#include "tables/grid/GridView.h"

namespace {

// The thick lines and the handle reach 3 pixels beyond the rectangle.
constexpr int kPaintMargin = 4;

}  // namespace

TDrawCursor::TDrawCursor(IGridView* grid) : FGrid(grid) {}

TDrawCursor::~TDrawCursor() = default;

void TDrawCursor::Repaint() const {
  if (FGrid) FGrid->InvalidateRect({ox - kPaintMargin, oy - kPaintMargin, ox1 + kPaintMargin, oy1 + kPaintMargin});
}

void TDrawCursor::Show(int x, int y, int x1, int y1) {
  if (disp && x == ox && y == oy && x1 == ox1 && y1 == oy1) return;
  hide();
  ox = x;
  oy = y;
  ox1 = x1;
  oy1 = y1;
  disp = true;
  Repaint();
}

void TDrawCursor::hide() {
  if (!disp) return;
  disp = false;
  Repaint();
}

void TDrawCursor::Paint(TCanvas& canvas) {
  if (disp) Draw(canvas, ox, oy, ox1, oy1);
}

void TDrawCursor::SetColor(TColor value) {
  FColor = value;
  if (disp) Repaint();
}

void TDrawCursor::Draw(TCanvas& canvas, int x, int y, int x1, int y1) {
  const TPen pen = canvas.Pen();
  const TBrush brush = canvas.Brush();
  SetPen(canvas);
  DrawShape(canvas, x, y, x1, y1);
  canvas.Pen() = pen;
  canvas.Brush() = brush;
}

void TDrawCursor::SetPen(TCanvas& canvas) { canvas.Pen() = TPen{FColor, 1, psDash, pmCopy}; }

void TDrawCursor::DrawShape(TCanvas& canvas, int x, int y, int x1, int y1) {
  const TPoint outline[] = {{x, y}, {x, y1}, {x1, y1}, {x1, y}, {x, y}};
  canvas.Polyline(outline);
}

// Each edge is three parallel 1-pixel lines (offsets -1, 0, +1); the bottom and right edges
// stop short of the handle, a 6 x 6 block on the corner.
void TRectCursor::DrawShape(TCanvas& canvas, int x, int y, int x1, int y1) {
  canvas.Pen() = TPen{clBlack, 1, psSolid, pmCopy};
  for (int d = -1; d <= 1; ++d) {
    canvas.Line(x - 1, y + d, x1 + 1, y + d);
    canvas.Line(x - 1, y1 - 1 + d, x1 - 4, y1 - 1 + d);
    canvas.Line(x + d, y + 2, x + d, y1 - 2);
    canvas.Line(x1 - 1 + d, y + 2, x1 - 1 + d, y1 - 4);
  }
  for (int i = 0; i <= 5; ++i) canvas.Line(x1 - 3, y1 - 3 + i, x1 + 3, y1 - 3 + i);
}

void TExtendCursor::DrawShape(TCanvas& canvas, int x, int y, int x1, int y1) {
  canvas.Pen() = TPen{clBlack, 1, psDot, pmCopy};
  canvas.Brush().Style = bsClear;
  canvas.Rectangle({x - 1, y - 1, x1 + 1, y1 + 1});
  canvas.Rectangle({x, y, x1, y1});
  canvas.Rectangle({x + 1, y + 1, x1 - 1, y1 - 1});
}
