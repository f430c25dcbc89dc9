/*
 * Draws a grid whose cells can be merged into blocks and carry their own border lines, alignment
 * and font, and sets up the in-place editor to match. The OnGetCellStyle handler supplies the
 * merge data: an origin cell states how many extra columns and rows it spans, a covered cell the
 * offset back to its origin. Hit testing, focus movement, selection rectangles and painting read
 * it through CellStyle, so they agree on block shapes. Paint splits the client area into regions,
 * and DrawRegion walks each one, drawing a cell's lines before its content.
 */
#include "tables/ui/AdvDrawGrid.h"

#include <QFont>
#include <QTextOption>
#include <algorithm>
#include <cstdlib>

// ---------------------------------------------------------------------------------------------
// TNewInplaceEdit

TNewInplaceEdit::TNewInplaceEdit(TCustomGrid* grid) : TInplaceEdit(grid) { ApplyAlignment(); }

// Goes through the document's default text option, so the alignment holds for the whole text. The
// table follows the order of THorzAlign, and a value past halRight is treated as right-aligned.
void TNewInplaceEdit::ApplyAlignment() {
  static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  QTextOption option = document()->defaultTextOption();
  option.setAlignment(kAlign[std::min<int>(FHorzAlign, halRight)]);
  document()->setDefaultTextOption(option);
}

// An unchanged value returns early and so leaves the user's selection alone; a real change ends
// with all text selected.
void TNewInplaceEdit::SetHorzAlign(THorzAlign value) {
  if (value == FHorzAlign) return;
  FHorzAlign = value;
  ApplyAlignment();
  selectAll();
}

// Keeps the font for Move, which needs its height to place the text. The sign of Height is dropped
// and 0 stands for 12 pixels, the same rule as in Move.
void TNewInplaceEdit::SetCellFont(const TFont& font) {
  FCellFont = font;
  QFont f(QString::fromStdString(font.Name));
  f.setPixelSize(std::max(1, std::abs(font.Height == 0 ? -12 : font.Height)));
  f.setBold(font.Style & fsBold);
  f.setItalic(font.Style & fsItalic);
  f.setUnderline(font.Style & fsUnderline);
  f.setStrikeOut(font.Style & fsStrikeOut);
  setFont(f);
}

// Shifts only the top edge, by font height plus a small margin. With Height -12 and a cell from
// Top 100 to Bottom 139, bottom alignment gives 139 - 12 - 7 = 120, and centring gives 100 + (40 -
// 20) / 2 = 110. Other alignments keep the cell's top.
void TNewInplaceEdit::Move(const TRect& loc) {
  TRect r = loc;
  const int h = std::abs(FCellFont.Height == 0 ? -12 : FCellFont.Height);
  if (FVertAlign == valBottom) {
    r.Top = r.Bottom - h - 7;
  } else if (FVertAlign == valCenter) {
    r.Top = r.Top + (r.Bottom - r.Top + 1 - h - 8) / 2;
  }
  TInplaceEdit::Move(r);
}

// ---------------------------------------------------------------------------------------------
// TAdvDrawGrid

TAdvDrawGrid::TAdvDrawGrid(QWidget* parent) : TDrawGrid(parent) {}

// Without a handler the cell keeps a default-constructed style. The handler runs several times per
// cell during painting, hit testing and focus moves, so it should be quick and give the same
// answer each time.
TCellStyle TAdvDrawGrid::CellStyle(int ACol, int ARow) const {
  TCellStyle style;
  if (OnGetCellStyle) OnGetCellStyle(const_cast<TAdvDrawGrid*>(this), ACol, ARow, style);
  return style;
}

// Adds the cell's offsets to its own position: cell (4, 6) with OftLeft -1 and OftTop -2 belongs
// to origin (3, 4). The outputs are filled even when the result is false, which FocusCell relies
// on.
bool TAdvDrawGrid::GetMergeOrigin(int ACol, int ARow, int& OriginCol, int& OriginRow) const {
  if (!OnGetCellStyle) {
    OriginCol = ACol;
    OriginRow = ARow;
    return false;
  }
  const TCellStyle style = CellStyle(ACol, ARow);
  OriginCol = ACol + style.OftLeft;
  OriginRow = ARow + style.OftTop;
  return style.IsCovered();
}

TGridCoord TAdvDrawGrid::CalcCoordFromPoint(int X, int Y, const TGridDrawInfo& info) const {
  TGridCoord c = TDrawGrid::CalcCoordFromPoint(X, Y, info);
  // A negative coordinate means no cell was hit, so the style handler must not be asked about it.
  if (c.X < 0 || c.Y < 0) return c;
  TGridCoord origin;
  if (GetMergeOrigin(c.X, c.Y, origin.X, origin.Y)) return origin;
  return c;
}

TRect TAdvDrawGrid::GridRectToScreenRect(const TGridRect& range, bool includeLine) const {
  TGridRect r = range;
  const TCellStyle style = CellStyle(range.Left, range.Top);
  // Widens the range by the extent of its top-left cell, stopping at the last column: Right 2 with
  // ExtCols 2 in a grid of 4 columns gives 3. The inner max keeps a range that already reaches
  // past the last column from shrinking.
  r.Right = std::min(r.Right + std::max(0, style.ExtCols), std::max(r.Right, ColCount() - 1));
  r.Bottom = std::min(r.Bottom + std::max(0, style.ExtRows), std::max(r.Bottom, RowCount() - 1));
  return TDrawGrid::GridRectToScreenRect(r, includeLine);
}

void TAdvDrawGrid::FocusCell(int ACol, int ARow, bool moveAnchor) {
  auto inside = [this](int c, int r) {
    return c >= ShowGrayCols() && c < ColCount() && r >= ShowGrayRows() && r < RowCount();
  };
  int originCol = ACol, originRow = ARow;
  if (GetMergeOrigin(ACol, ARow, originCol, originRow)) {
    // The step is the distance from the current cell, and a horizontal move takes precedence over
    // a vertical one. With a block over columns 2 to 4, going right from 2 to 3 continues through
    // 4 and lands on 5; going left from 5 to 4 passes 3 and stops on the origin, 2.
    const int dCol = ACol - Col();
    const int dRow = dCol != 0 ? 0 : ARow - Row();
    if (dCol != 0 || dRow != 0) {
      // Step in the direction of travel until a cell outside every block, snapping to the
      // block's origin row (horizontal moves) or origin column (vertical moves).
      for (;;) {
        if (dCol != 0) {
          ACol += dCol;
          ARow = originRow;
        } else {
          ARow += dRow;
          ACol = originCol;
        }
        // Leaving the focusable area ends the walk, and the check after it then drops the move, so
        // focus stays where it was.
        if (!inside(ACol, ARow)) break;
        if (!GetMergeOrigin(ACol, ARow, originCol, originRow)) break;
      }
    }
  }
  if (inside(ACol, ARow)) TDrawGrid::FocusCell(ACol, ARow, moveAnchor);
}

void TAdvDrawGrid::SelectedColors(TColor& back, TColor& font) const {
  back = HighlightColor;
  font = HighlightTextColor;
}

TInplaceEdit* TAdvDrawGrid::CreateEditor() { return new TNewInplaceEdit(this); }

// Font and vertical alignment must be in place before the editor is moved, because
// TNewInplaceEdit::Move computes its top edge from both.
void TAdvDrawGrid::PrepareEditor() {
  auto* editor = dynamic_cast<TNewInplaceEdit*>(InplaceEditor());
  if (editor == nullptr) return;
  TFont font = Font();
  if (OnGetCellFont) OnGetCellFont(this, Col(), Row(), font);
  editor->SetCellFont(font);
  const TCellStyle style = CellStyle(Col(), Row());
  editor->SetHorzAlign(style.Horz);
  editor->SetVertAlign(style.Vert);
}

// Sums both ends inclusive, with one grid line after every column: widths 50 and 60 with a line of
// 1 give 112. Indexes outside the grid are skipped, and an empty range gives 0.
int TAdvDrawGrid::SpanWidth(int from, int to, const TGridDrawInfo& info) const {
  int sum = 0;
  for (int c = std::max(from, 0); c <= to && c < ColCount(); ++c) sum += ColWidths(c) + info.Horz.EffectiveLineWidth;
  return sum;
}

int TAdvDrawGrid::SpanHeight(int from, int to, const TGridDrawInfo& info) const {
  int sum = 0;
  for (int r = std::max(from, 0); r <= to && r < RowCount(); ++r) sum += RowHeights(r) + info.Vert.EffectiveLineWidth;
  return sum;
}

// Paints region by region: the fixed rows over the scrolling columns, the fixed columns, the
// top-left corner, then the body. Every fixed row is painted as a fixed cell.
void TAdvDrawGrid::Paint() {
  TCanvas& canvas = *Canvas();
  if (OnBeforePaint) OnBeforePaint(this);
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfo& H = info.Horz;
  const TGridAxisDrawInfo& V = info.Vert;
  int grayColsWidth = 0;
  for (int i = 0; i < ShowGrayCols(); ++i) grayColsWidth += ColWidths(i) + H.EffectiveLineWidth;
  FColOffset = 0;
  FLineColor = clBlack;

  DrawRegion(LeftCol(), 0, H.FixedBoundary - FColOffset, 0, H.GridBoundary, V.FixedBoundary,
             FixedColor(), gdFixed, info);
  if (ShowFixedCols()) {
    DrawRegion(0, TopRow(), 0, V.FixedBoundary, H.FixedBoundary, V.GridBoundary, FixedColor(), gdFixed, info);
  } else {
    // With the fixed columns not shown as fixed, the first ShowGrayCols columns still get the
    // fixed look, and the rest are painted like body cells from grayColsWidth onwards.
    if (ShowGrayCols() > 0) {
      DrawRegion(ShowGrayCols(), TopRow(), grayColsWidth, V.FixedBoundary, H.FixedBoundary,
                 V.GridBoundary, Color(), 0, info);
      DrawRegion(0, TopRow(), 0, V.FixedBoundary, grayColsWidth, V.GridBoundary, FixedColor(), gdFixed, info);
    } else {
      DrawRegion(0, TopRow(), 0, V.FixedBoundary, H.FixedBoundary, V.GridBoundary, Color(), 0, info);
    }
    // Body-style cells leave no visible edge to the scrolling part, so a black line marks it. The
    // pen is restored for the drawing that follows.
    if (ShowFixedEdit()) {
      const TPen saved = canvas.Pen();
      canvas.Pen() = TPen{clBlack, 1, psSolid, pmCopy};
      canvas.Line(H.FixedBoundary - 1, V.FixedBoundary, H.FixedBoundary - 1, V.GridBoundary);
      canvas.Pen() = saved;
    }
  }
  DrawRegion(0, 0, 0, 0, H.FixedBoundary, V.FixedBoundary, FixedColor(), gdFixed, info);
  DrawRegion(LeftCol(), TopRow(), H.FixedBoundary - FColOffset, V.FixedBoundary, H.GridBoundary,
             V.GridBoundary, Color(), 0, info);

  if (HasOption(goRowSelect) && DefaultDrawing() && IsActiveControl()) {
    TRect focus = GridRectToScreenRect(Selection(), false);
    // Mirrors the rectangle for right-to-left layout: in a width of 400, 50 to 120 becomes 280 to
    // 350.
    if (RightToLeft()) focus = {ClientWidth() - focus.Right, focus.Top, ClientWidth() - focus.Left, focus.Bottom};
    canvas.DrawFocusRect(focus);
  }
  canvas.Brush() = TBrush{Color(), bsSolid};
  // Clears what lies beyond the last cells. The right strip takes the full height, so the bottom
  // one stops at the grid's edge.
  if (H.GridBoundary < ClientWidth()) canvas.FillRect({H.GridBoundary, 0, ClientWidth(), ClientHeight()});
  if (V.GridBoundary < ClientHeight()) canvas.FillRect({0, V.GridBoundary, H.GridBoundary, ClientHeight()});
  if (OnAfterPaint) OnAfterPaint(this);
}

// Draws the cells of one region. A covered cell draws nothing unless EnabledMergeDisp is on;
// then it paints its whole block, clipped to the region. The walk advances by the cell's own
// size, never by the block's extent.
void TAdvDrawGrid::DrawRegion(int ACol, int ARow, int startX, int startY, int stopX, int stopY,
                              TColor color, TGridDrawState state, const TGridDrawInfo& info) {
  if (startX >= stopX || startY >= stopY) return;
  TCanvas& canvas = *Canvas();
  canvas.SaveState();
  // Blocks may reach beyond the region on any side; the clip keeps them from painting over
  // neighbouring regions.
  canvas.IntersectClipRect({startX, startY, stopX, stopY});
  const int vLine = info.Horz.EffectiveLineWidth;
  const int hLine = info.Vert.EffectiveLineWidth;
  int row = ARow;
  int y = startY;
  while (y < stopY && row < RowCount()) {
    const int bottom = y + RowHeights(row);
    int col = ACol;
    int x = startX;
    while (x < stopX && col < ColCount()) {
      const TRect c{x, y, x + ColWidths(col), bottom};
      TCellStyle style = CellStyle(col, row);
      bool isOrigin = !style.IsCovered();
      TRect r = c;
      if (style.ExtCols > 0) r.Right += SpanWidth(col + 1, col + style.ExtCols, info);
      if (style.ExtRows > 0) r.Bottom += SpanHeight(row + 1, row + style.ExtRows, info);
      const int originCol = col + style.OftLeft;
      const int originRow = row + style.OftTop;
      // Lets a block stay visible when its origin has scrolled out of view, since any covered cell
      // still on screen paints it.
      if (EnabledMergeDisp && !isOrigin) {
        style = CellStyle(originCol, originRow);
        r.Left -= SpanWidth(originCol, col - 1, info);
        r.Top -= SpanHeight(originRow, row - 1, info);
        // Steps back to the origin's corner, then measures the full span less its trailing line.
        // With columns 50 and 60 wide, a line of 1 and the second column at x 200, Left is 200 -
        // 51 = 149 and Right is 149 + 112 - 1 = 260, the second column's own right edge.
        r.Right = r.Left + SpanWidth(originCol, originCol + std::max(0, style.ExtCols), info) - vLine;
        r.Bottom = r.Top + SpanHeight(originRow, originRow + std::max(0, style.ExtRows), info) - hLine;
        isOrigin = true;
      }
      // Columns of zero width have nothing to draw, and blocks wholly outside the clip are
      // skipped.
      if (isOrigin && r.Left < r.Right && canvas.RectVisible(r)) {
        DrawCellLines(originCol, originRow, r, style, state, info);
        DrawOneCell(originCol, originRow, r, color, state);
      }
      x = c.Right + vLine;
      ++col;
    }
    y = bottom + hLine;
    ++row;
  }
  canvas.RestoreState();
}

// The lines of one cell or block: bottom and top, then right and left, each in its own kind.
// They go before the background fill, which covers only the cell and leaves them standing.
void TAdvDrawGrid::DrawCellLines(int ACol, int ARow, const TRect& r, const TCellStyle& style,
                                 TGridDrawState state, const TGridDrawInfo& info) {
  const int vLine = info.Horz.EffectiveLineWidth;
  const int hLine = info.Vert.EffectiveLineWidth;
  // The left and top lines lie in the gap shared with the previous cell. As cells are walked
  // rightwards and downwards, a later cell's left or top line replaces the right or bottom line
  // its neighbour drew there.
  const int left = r.Left - vLine;
  const int top = r.Top - hLine;
  Canvas()->Pen().Width = GridLineWidth();
  if (vLine != 0) {
    // In the first column below the fixed rows, turning FirstHorzLine off makes the horizontal
    // lines btNone, which DrawBound paints white in body cells.
    const bool blank = ACol == 0 && !FirstHorzLine() && ARow >= FixedRows();
    DrawBound(blank ? grid::btNone : style.BBottom, state, r.Left, r.Bottom, r.Right, r.Bottom);
    if (ARow != TopRow()) DrawBound(blank ? grid::btNone : style.BTop, state, r.Left, top, r.Right, top);
  }
  if (hLine != 0) {
    // Down to the line below the cell, closing the corner pixel.
    const int end = r.Bottom + hLine;
    DrawBound(style.BRight, state, r.Right, top, r.Right, end);
    if (ACol != LeftCol()) DrawBound(style.BLeft, state, left, top, left, end);
  }
}

// The fixed state outranks the line kind, so fixed cells get black lines whatever their style
// says. btNone is still drawn, in white, and so covers a line already there; kinds other than
// btNone and btNodef take FLineColor, which Paint sets to black.
void TAdvDrawGrid::DrawBound(grid::TBoundType kind, TGridDrawState state, int x1, int y1, int x2, int y2) {
  TPen& pen = Canvas()->Pen();
  if (state & gdFixed) {
    pen.Color = clBlack;
  } else if (kind == grid::btNone) {
    pen.Color = clWhite;
  } else if (kind == grid::btNodef) {
    pen.Color = clSilver;
  } else {
    pen.Color = FLineColor;
  }
  if (kind == grid::btDouble) pen.Width = 2;
  pen.Style = psSolid;
  pen.Mode = pmCopy;
  Canvas()->Line(x1, y1, x2, y2);
  pen.Width = 1;
}
