/*
 * Puts TGridCore's cell logic on screen as a Qt scroll area and turns user input into moves,
 * selections, drags and edits. Input handlers call the owner's callbacks and ask the core to
 * change the current cell, selection or top-left cell; hooks then bring the scroll bars, the
 * in-place editor and the viewport into line. Painting goes through FCanvas, which is set only
 * while paintEvent runs, so the drawing methods must not be called at other times. The grid state
 * links press, move, timer tick and release into one drag. TDrawGrid hands cell content and edit
 * text to its owner's callbacks.
 */
#include "tables/ui/CustomGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "base/ui/kit/KeyState.h"
#include "tables/ui/InplaceEdit.h"
#include "tables/ui/TextContrast.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {
// One timer tick scrolls by at most one cell in each direction, so 60 ms gives about 16 cells a
// second.
constexpr int kSelectTimerMs = 60;
}

TCustomGrid::TCustomGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  // Moves must arrive with no button down too, because mouseMoveEvent changes the cursor over a
  // border that can be dragged.
  viewport()->setMouseTracking(true);
  // Qt no longer clears the viewport before a paint, so Paint has to cover every pixel itself,
  // including the area beyond the last cell.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  FFont.Name = "宋体";
  FFont.Height = -12;
  FScrollTimer.setInterval(kSelectTimerMs);
  connect(&FScrollTimer, &QTimer::timeout, this, Guarded([this] { TimerScroll(); }));
  // Without goThumbTracking, scrollContentsBy ignores the bars while a thumb is held down. These
  // two connections bring the grid to the final thumb position on release.
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, Guarded([this] {
    MoveTopLeft(LeftCol(), verticalScrollBar()->value());
  }));
  connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, Guarded([this] {
    MoveTopLeft(horizontalScrollBar()->value(), TopRow());
  }));
  FFocusWatch.Start(this, &TCustomGrid::FocusChanged);
  SetRightToLeft(layoutDirection() == Qt::RightToLeft);
  SetBorderStyle(bsSingle);
}

TCustomGrid::~TCustomGrid() {
  // Deleting an editor that has the focus makes the application report a focus change. Cutting the
  // application's connections to this grid first keeps such a signal from reaching it during
  // destruction.
  disconnect(qApp, nullptr, this, nullptr);
  // The editor reference goes before the editor itself.
  TInplaceEdit* editor = FInplaceEdit;
  // Owns and IsActiveControl test this pointer, so from here on they leave out the editor whose
  // destructor is about to run.
  FInplaceEdit = nullptr;
  delete editor;
}

QSize TCustomGrid::sizeHint() const { return QSize(64 * 5 + 10, 24 * 5 + 10); }

void TCustomGrid::SetColor(TColor value) {
  FColor = value;
  InvalidateGrid();
}

void TCustomGrid::SetFixedColor(TColor value) {
  FFixedColor = value;
  InvalidateGrid();
}

void TCustomGrid::SetFont(const TFont& value) {
  FFont = value;
  InvalidateGrid();
}

void TCustomGrid::SetBorderStyle(TGridBorderStyle value) {
  FBorderStyle = value;
  setFrameShape(value == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

// A bar that is switched off still keeps its range and value, so wheel scrolling, which goes
// through the vertical bar, works without a visible bar.
void TCustomGrid::SetScrollBars(TScrollStyle value) {
  FScrollBars = value;
  setHorizontalScrollBarPolicy(value == ssHorizontal || value == ssBoth ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(value == ssVertical || value == ssBoth ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
}

// The widgets whose focus counts as being inside the grid. FocusChanged relies on this to treat a
// move of the focus between grid and editor as neither enter nor exit.
bool TCustomGrid::Owns(QWidget* w) const {
  return w != nullptr && (w == this || w == viewport() || w == FInplaceEdit);
}

bool TCustomGrid::IsActiveControl() const {
  return hasFocus() || (FInplaceEdit != nullptr && FInplaceEdit->hasFocus());
}

// ---------------------------------------------------------------------------------------------
// Painting

void TCustomGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  TCanvas canvas(painter);
  // The canvas lives for one paint only; the cache belongs to the grid and so carries over from
  // paint to paint.
  canvas.SetShapeCache(&FShapeCache);
  FCanvas = &canvas;
  // Only the cells in the invalidated part are drawn.
  const QRect area = event->rect();
  // QRect::right() is the last pixel inside, while TRect ends one past it, so the edges are
  // computed from the width: left 10 and width 5 give 15 here, where right() would give 14.
  canvas.IntersectClipRect({area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
  // The drawing code keeps working in left-to-right coordinates; the canvas does the mirroring for
  // a right-to-left grid.
  if (RightToLeft()) canvas.SetMirrored(ClientWidth());
  Paint();
  if (!FOverlay.IsEmpty()) {
    // The sizing line or the move marker: dotted, over the cells.
    canvas.SaveState();
    canvas.Pen() = TPen{clBlack, 1, psDot, pmCopy};
    canvas.Brush().Style = bsClear;
    canvas.Rectangle(FOverlay);
    canvas.RestoreState();
  }
  FCanvas = nullptr;
}

// The base control's painting: grid lines area by area, then the cells pass by pass, the
// row-select focus frame and the background beyond the cells.
void TCustomGrid::Paint() {
  TCanvas& canvas = *FCanvas;
  // Runs before CalcDrawInfo, so sizes or counts that the handler changes are already part of this
  // paint's layout.
  if (OnBeforePaint) OnBeforePaint(this);
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfo& H = info.Horz;
  const TGridAxisDrawInfo& V = info.Vert;
  // Lines are normally silver; on a silver background they would vanish, so there they turn a
  // darker grey.
  const TColor lineColor = ColorToRGB(FColor) == 0xC0C0C0 ? TColor(0x808080) : TColor(0xC0C0C0);
  int grayColsWidth = 0, grayRowsHeight = 0;
  // Each grey column counts with the line after it: widths 20 and 30 with a line of 1 give 52, the
  // x where the first column that is not grey starts.
  for (int i = 0; i < ShowGrayCols(); ++i) grayColsWidth += ColWidths(i) + H.EffectiveLineWidth;
  for (int i = 0; i < ShowGrayRows(); ++i) grayRowsHeight += RowHeights(i) + V.EffectiveLineWidth;
  const bool fixedHorz = HasOption(goFixedHorzLine), fixedVert = HasOption(goFixedVertLine);
  // Fixed rows beyond the grey ones stay in place when scrolling but look like body cells. With 3
  // fixed rows and 1 grey row, 2 are white and lie between grayRowsHeight and V.FixedBoundary.
  const int whiteFixedRows = FixedRows() - ShowGrayRows();

  // Each call below covers one area and names its first cell. Areas that do not scroll start at a
  // fixed index, the others at LeftCol() or TopRow(), so cell index and start coordinate must
  // always be changed together.
  if (H.EffectiveLineWidth > 0 || V.EffectiveLineWidth > 0) {
    if (ShowGrayRows() > 0) {
      DrawLines(fixedHorz, fixedVert, 0, 0, {0, 0, H.FixedBoundary, grayRowsHeight}, clBlack,
                FFixedColor, info);
    }
    if (whiteFixedRows > 0) {
      DrawLines(fixedHorz, fixedVert, 0, ShowGrayRows(),
                {0, grayRowsHeight, H.FixedBoundary, V.FixedBoundary}, lineColor, FColor, info);
    }
    if (ShowGrayRows() > 0) {
      DrawLines(fixedHorz, fixedVert, LeftCol(), 0,
                {H.FixedBoundary, 0, H.GridBoundary, grayRowsHeight}, clBlack, FFixedColor, info);
    }
    if (whiteFixedRows > 0) {
      DrawLines(fixedHorz, fixedVert, LeftCol(), ShowGrayRows(),
                {H.FixedBoundary, grayRowsHeight, H.GridBoundary, V.FixedBoundary}, lineColor,
                FColor, info);
    }
    // The fixed columns below the fixed rows.
    if (ShowFixedCols()) {
      DrawLines(fixedHorz, fixedVert, 0, TopRow(),
                {0, V.FixedBoundary, H.FixedBoundary, V.GridBoundary}, clBlack, FFixedColor, info);
    } else {
      if (ShowGrayCols() > 0) {
        DrawLines(fixedHorz, fixedVert, 0, TopRow(),
                  {0, V.FixedBoundary, grayColsWidth, V.GridBoundary}, clBlack, FFixedColor, info);
        DrawLines(fixedHorz, fixedVert, ShowGrayCols(), TopRow(),
                  {grayColsWidth, V.FixedBoundary, H.FixedBoundary, V.GridBoundary}, lineColor,
                  FColor, info);
      } else {
        DrawLines(fixedHorz, fixedVert, 0, TopRow(),
                  {0, V.FixedBoundary, H.FixedBoundary, V.GridBoundary}, lineColor, FColor, info);
      }
      // The separators keep the width and style of the current pen and change only its colour.
      // They are drawn after the area lines, which would otherwise cover them.
      TPen saved = canvas.Pen();
      canvas.Pen().Color = clBlack;
      if (ShowFixedEdit()) {
        canvas.Line(H.FixedBoundary - 1, grayRowsHeight, H.FixedBoundary - 1, V.GridBoundary);
      }
      if (whiteFixedRows > 0) {
        canvas.Line(grayColsWidth, V.FixedBoundary - 1, H.GridBoundary, V.FixedBoundary - 1);
      }
      canvas.Pen() = saved;
    }
    const bool bodyHorz = HasOption(goHorzLine), bodyVert = HasOption(goVertLine);
    const TRect body{H.FixedBoundary, V.FixedBoundary, H.GridBoundary, V.GridBoundary};
    if (!FirstHorzLine()) {
      // The call after this block starts its horizontal lines to the right of the first column.
      // What is drawn here in the background colour therefore stays visible in that column, so the
      // order of the two passes matters.
      if (ShowFixedEdit()) {
        DrawLines(false, bodyVert, 0, TopRow(), {0, V.FixedBoundary, ColWidths(0), V.GridBoundary},
                  lineColor, FColor, info);
      } else {
        // Every body line in the background colour first: the first column then shows none.
        DrawLines(bodyHorz, bodyVert, LeftCol(), TopRow(), body, FColor, FColor, info);
      }
    }
    DrawLines(bodyHorz, bodyVert, LeftCol(), TopRow(), body, lineColor, FColor, info);
  }

  // Cells, pass by pass.
  const int scrollX = H.FixedBoundary;
  // Only the grey areas get gdFixed, and with it the raised edge from DrawOneCell. White fixed
  // cells are passed state 0 and the body colour.
  if (ShowGrayRows() > 0) {
    DrawCells(0, 0, 0, 0, H.FixedBoundary, grayRowsHeight, FFixedColor, gdFixed, info);
    DrawCells(LeftCol(), 0, scrollX, 0, H.GridBoundary, grayRowsHeight, FFixedColor, gdFixed, info);
  }
  if (whiteFixedRows > 0) {
    DrawCells(0, ShowGrayRows(), 0, grayRowsHeight, H.FixedBoundary, V.FixedBoundary, FColor, 0, info);
    DrawCells(LeftCol(), ShowGrayRows(), scrollX, grayRowsHeight, H.GridBoundary, V.FixedBoundary,
              FColor, 0, info);
  }
  if (ShowFixedCols()) {
    DrawCells(0, TopRow(), 0, V.FixedBoundary, H.FixedBoundary, V.GridBoundary, FFixedColor, gdFixed, info);
  } else {
    // With no grey columns grayColsWidth is 0, so start and stop are both 0 and the call draws
    // nothing.
    DrawCells(0, TopRow(), 0, V.FixedBoundary, grayColsWidth, V.GridBoundary, FFixedColor, gdFixed, info);
    DrawCells(ShowGrayCols(), TopRow(), grayColsWidth, V.FixedBoundary, H.FixedBoundary,
              V.GridBoundary, FColor, 0, info);
  }
  DrawCells(LeftCol(), TopRow(), scrollX, V.FixedBoundary, H.GridBoundary, V.GridBoundary, FColor, 0, info);

  if (HasOption(goRowSelect) && FDefaultDrawing && IsActiveControl()) {
    TRect focus = GridRectToScreenRect(Selection(), false);
    // The canvas mirrors everything drawn in a right-to-left grid, so the rectangle is flipped
    // beforehand and the two flips cancel out. In a client width of 200, 150..200 becomes 0..50
    // here and lands on 150..200 again.
    if (RightToLeft()) focus = {ClientWidth() - focus.Right, focus.Top, ClientWidth() - focus.Left, focus.Bottom};
    canvas.DrawFocusRect(focus);
  }
  // Fills what no cell covers, which Qt does not erase. The right strip takes the full height and
  // the bottom strip ends at H.GridBoundary, so they do not overlap: a 240 by 150 grid in a 300 by
  // 200 client gets 240..300 at full height, then 0..240 below 150.
  canvas.Brush().Color = FColor;
  canvas.Brush().Style = bsSolid;
  if (H.GridBoundary < ClientWidth()) canvas.FillRect({H.GridBoundary, 0, ClientWidth(), ClientHeight()});
  if (V.GridBoundary < ClientHeight()) canvas.FillRect({0, V.GridBoundary, H.GridBoundary, ClientHeight()});
  if (OnAfterPaint) OnAfterPaint(this);
}

void TCustomGrid::DrawLines(bool doHorz, bool doVert, int col, int row, const TRect& bounds,
                            TColor onColor, TColor offColor, const TGridDrawInfo& info) {
  // An area without width or height has no lines. This lets Paint pass areas that happen to be
  // empty.
  if (bounds.Left == bounds.Right || bounds.Top == bounds.Bottom) return;
  // The first data column shows no horizontal lines between its rows without FirstHorzLine.
  int skipFrom = -1;
  // Applies only while the first data column is the one the area starts with; once it is scrolled
  // away, lines run the full width. An area starting at x 0 with a first column of 40 gets
  // skipFrom 41.
  if (!FirstHorzLine() && col == (ShowFixedEdit() ? 0 : FixedCols())) {
    skipFrom = bounds.Left + ColWidths(col) + 1;
  }
  // The direction drawn last wins where lines cross. Horizontal lines that are switched off are
  // drawn in the background colour, so they go first and cannot cut gaps into the vertical ones.
  if (!doHorz) {
    DrawAxisLines(info.Vert, row, 1, doHorz, onColor, offColor, bounds, skipFrom);
    DrawAxisLines(info.Horz, col, 0, doVert, onColor, offColor, bounds, -1);
  } else {
    DrawAxisLines(info.Horz, col, 0, doVert, onColor, offColor, bounds, -1);
    DrawAxisLines(info.Vert, row, 1, doHorz, onColor, offColor, bounds, skipFrom);
  }
}

void TCustomGrid::DrawAxisLines(const TGridAxisDrawInfo& axis, int cell, int majorIndex,
                                bool useOnColor, TColor onColor, TColor offColor,
                                const TRect& bounds, int skipFrom) {
  // The pen is replaced as a whole and not restored, so a caller that needs its own pen must set
  // it after this call.
  if (axis.EffectiveLineWidth == 0 || cell >= axis.GridCellCount) return;
  TCanvas& canvas = *FCanvas;
  canvas.Pen() = TPen{useOnColor ? onColor : offColor, GridLineWidth(), psSolid, pmCopy};
  // One routine serves both directions: majorIndex 0 steps along x and draws vertical lines, 1
  // steps along y and draws horizontal ones. The index picks the start edge, adding 2 picks the
  // opposite edge, and ^ 1 switches to the other direction.
  const int b[4] = {bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
  // The first line lies behind the first cell, centred in its gap. From x 0 with columns 64 wide
  // and a line width of 1, the lines fall at 64, then 64 + 65 = 129.
  int line = b[majorIndex] + (axis.EffectiveLineWidth >> 1) + axis.GetExtent(cell);
  const int startMinor = b[majorIndex ^ 1];
  const int stopMinor = b[2 + (majorIndex ^ 1)];
  const int stopMajor = b[2 + majorIndex] + axis.EffectiveLineWidth;
  // When the view is too small for a single full scrolling cell, the last fully visible index can
  // lie below the fixed cells; the maximum still lets their lines be drawn.
  const int lastCell = std::max(axis.LastFullVisibleCell, axis.FixedCellCount - 1);
  for (;;) {
    if (majorIndex == 0) {
      canvas.Line(line, startMinor, line, stopMinor);
    } else {
      // Row 0 keeps its full line even when the first column is to be skipped; the rows below
      // start at skipFrom.
      int from = (skipFrom >= 0 && cell != 0) ? skipFrom : startMinor;
      canvas.Line(from, line, stopMinor, line);
    }
    int increment;
    // A cell whose negative extent cancels the line width takes no room, and its line would repeat
    // the previous one. With a line width of 1, an extent of -1 gives increment 0 and is skipped,
    // while an extent of 0 gives 1 and still gets its line.
    do {
      ++cell;
      increment = axis.GetExtent(cell) + axis.EffectiveLineWidth;
    } while (increment <= 0 && cell <= lastCell);
    line += increment;
    if (line > stopMajor || cell > lastCell || cell >= axis.GridCellCount) break;
  }
}

// Walks the cells from the given start, placing each one behind the previous cell and its line.
// Only a cell's start is checked against the stop edge, so the last one in a row or column may
// reach past it and still be drawn.
void TCustomGrid::DrawCells(int ACol, int ARow, int startX, int startY, int stopX, int stopY,
                            TColor color, TGridDrawState includeState, const TGridDrawInfo& info) {
  int row = ARow;
  TRect where;
  where.Top = startY;
  while (where.Top < stopY && row < RowCount()) {
    int col = ACol;
    where.Left = startX;
    where.Bottom = where.Top + RowHeights(row);
    while (where.Left < stopX && col < ColCount()) {
      where.Right = where.Left + ColWidths(col);
      // Cells with no width, or a negative one, and cells outside the clip are passed over, but
      // still move the position on, so the neighbours stay where they belong.
      if (where.Right > where.Left && FCanvas->RectVisible(where)) {
        DrawOneCell(col, row, where, color, includeState);
      }
      where.Left = where.Right + info.Horz.EffectiveLineWidth;
      ++col;
    }
    where.Top = where.Bottom + info.Vert.EffectiveLineWidth;
    ++row;
  }
}

// Takes the rectangle by value, so a handler may shrink or shift it without affecting the caller's
// cell. The selection fill, the focus frame and the editor all get their place from here, which
// keeps them aligned.
TRect TCustomGrid::FocusRectOf(int ACol, int ARow, TRect rect) {
  if (OnGetFocusRect) OnGetFocusRect(this, ACol, ARow, rect);
  return rect;
}

// Virtual so that a derived grid can choose its own pair, as TAdvDrawGrid does with its highlight
// colours.
void TCustomGrid::SelectedColors(TColor& back, TColor& font) const {
  back = clHighlight;
  font = clHighlightText;
}

void TCustomGrid::DrawOneCell(int ACol, int ARow, const TRect& where, TColor color,
                              TGridDrawState state) {
  TCanvas& canvas = *FCanvas;
  // The caller passes only what its area implies. Focus and selection are added here, and focus
  // needs both the current cell and a grid or editor that has the keyboard.
  if (IsActiveControl() && ACol == Col() && ARow == Row()) state |= gdFocused;
  if (Selection().Contains(ACol, ARow)) state |= gdSelected;
  if ((state & gdFocused) && HasOption(goEditing) && EditorMode()) {
    // The editor covers the cell; what shows around a smaller editor is the grid colour.
    canvas.Brush() = TBrush{FColor, bsSolid};
    canvas.FillRect(where);
    return;
  }
  if (FDefaultDrawing) {
    canvas.SetFont(FFont);
    // A cell is plain when it is not selected. The focused cell, though part of the selection,
    // also stays plain unless the options ask for a highlight there, leaving the focus frame as
    // its only mark.
    const bool plain = !(state & gdSelected) ||
                       ((state & gdFocused) && !HasOption(goDrawFocusSelected | goRowSelect));
    canvas.Brush() = TBrush{color, bsSolid};
    if (plain) {
      canvas.FillRect(where);
    } else {
      const bool fixedRow = ARow < FixedRows();
      // The highlight may cover just part of the cell when a handler supplies the rectangle, so
      // the whole cell first gets its normal colour. Fixed rows do not ask the handler and are
      // highlighted in full.
      if (OnGetFocusRect && !fixedRow) canvas.FillRect(where);
      // Both colours are written straight into the canvas. The text colour is then adjusted
      // against the new background, so this must follow SelectedColors and come before DrawCell,
      // which inherits brush and font.
      SelectedColors(canvas.Brush().Color, canvas.Font().Color);
      canvas.Font().Color = ReadableTextColor(canvas.Brush().Color, canvas.Font().Color);
      canvas.FillRect(OnGetFocusRect && !fixedRow ? FocusRectOf(ACol, ARow, where) : where);
    }
  }
  DrawCell(ACol, ARow, where, state);
  if (FDefaultDrawing && (state & gdFixed)) {
    uint32_t flags1 = 0, flags2 = 0;
    if (HasOption(goFixedVertLine)) {
      flags1 = BF_RIGHT;
      flags2 = BF_LEFT;
    }
    if (HasOption(goFixedHorzLine)) {
      flags1 |= BF_BOTTOM;
      flags2 |= BF_TOP;
    }
    if (flags1 | flags2) {
      TRect edge = where;
      // When only one kind of fixed line is on, the edge is stretched over the gap on the other
      // side, so it runs on to the next cell without a break. With horizontal lines only, Right
      // grows by the line width. Both flags cannot be missing, as the enclosing test rules that
      // out.
      if (!(flags1 & BF_RIGHT)) {
        edge.Right += GridLineWidth();
      } else if (!(flags1 & BF_BOTTOM)) {
        edge.Bottom += GridLineWidth();
      }
      canvas.DrawEdge(edge, BDR_RAISEDINNER, flags1);
      canvas.DrawEdge(edge, BDR_RAISEDINNER, flags2);
    }
  }
  // No frame is drawn where the editor is permanently shown, nor with row selection, for which
  // Paint draws one frame around the whole selection.
  if (FDefaultDrawing && (state & gdFocused) &&
      !(HasOption(goEditing) && HasOption(goAlwaysShowEditor)) && !HasOption(goRowSelect)) {
    TRect focus = FocusRectOf(ACol, ARow, where);
    if (OnDrawFocusRect) {
      OnDrawFocusRect(this, FCanvas, ACol, ARow, focus);
    } else {
      canvas.DrawFocusRect(focus);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Window hooks of the core

void TCustomGrid::InvalidateClientRect(const TRect& r) {
  if (FullRepaint()) {
    viewport()->update();
  } else {
    viewport()->update(r.Left, r.Top, r.Width(), r.Height());
  }
}

void TCustomGrid::InvalidateGrid() { viewport()->update(); }

// The old position is not used: everything is repainted rather than shifted. The visible editor
// follows its cell in update mode, which fires no OnShowEditor, and the hook for derived grids
// comes last, when bars and editor are in place.
void TCustomGrid::TopLeftMoved(const TGridCoord&) {
  SyncScrollBars();
  viewport()->update();
  if (FInplaceEdit && FInplaceEdit->isVisible()) PlaceEditor(true);
  TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {}

void TCustomGrid::UpdateScrollRange() { SyncScrollBars(); }

void TCustomGrid::SyncScrollBars() {
  // Setting a range or value makes the bars report back through scrollContentsBy at once. The flag
  // keeps the grid from moving to a half-updated bar position and stops this method from
  // re-entering itself.
  if (FSyncingScroll) return;
  FSyncingScroll = true;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord maxTopLeft = CalcMaxTopLeft({ColCount() - 1, RowCount() - 1}, info);
  QScrollBar* v = verticalScrollBar();
  // The bars count cells, not pixels. With 1 fixed row and a highest possible top row of 90 the
  // range is 1..90, and it shrinks to a single value when everything fits.
  v->setRange(FixedRows(), std::max(FixedRows(), maxTopLeft.Y));
  // A page is the number of rows fully in view, at least one: top row 5 and last full row 14 give
  // 10.
  v->setPageStep(std::max(1, info.Vert.LastFullVisibleCell - TopRow() + 1));
  v->setValue(TopRow());
  QScrollBar* h = horizontalScrollBar();
  h->setRange(FixedCols(), std::max(FixedCols(), maxTopLeft.X));
  h->setPageStep(std::max(1, info.Horz.LastFullVisibleCell - LeftCol() + 1));
  h->setValue(LeftCol());
  FSyncingScroll = false;
}

// The pixel deltas are ignored because the bars hold cell indexes; the grid moves to the bars'
// absolute values instead.
void TCustomGrid::scrollContentsBy(int, int) {
  if (FSyncingScroll) return;
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  // Without thumb tracking the grid follows the thumb only when it is let go.
  if (!HasOption(goThumbTracking) && (v->isSliderDown() || h->isSliderDown())) return;
  MoveTopLeft(h->value(), v->value());
}

void TCustomGrid::wheelEvent(QWheelEvent* event) {
  GuardedCall([&] {
    // Qt reports 120 for one wheel notch, so 240 gives 2 steps. Smaller deltas and purely
    // horizontal ones divide to 0 and are left to the base class.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return QAbstractScrollArea::wheelEvent(event);
    // Each step goes to the wheel event first; unhandled, the wheel scrolls the view by the
    // desktop's lines a step and leaves the current row where it is, as the desktop's lists do.
    const TShiftState shift = ShiftStateOf(event->modifiers());
    const TPoint at{int(event->position().x()), int(event->position().y())};
    const TMouseWheelUpDownEvent& wheel = steps > 0 ? OnMouseWheelUp : OnMouseWheelDown;
    int rows = 0;
    for (int step = 0; step < std::abs(steps); ++step) {
      bool handled = false;
      if (wheel) wheel(this, shift, at, handled);
      // Handled and unhandled steps can mix: two notches up at 3 lines each, the first one
      // handled, leave rows at -3.
      if (!handled) rows += steps > 0 ? -QApplication::wheelScrollLines() : QApplication::wheelScrollLines();
    }
    if (rows != 0) {
      QScrollBar* v = verticalScrollBar();
      // The bar limits the value to its range and then moves the grid through scrollContentsBy, so
      // no bounds check is needed here.
      v->setValue(v->value() + rows);
    }
    event->accept();
  });
}

void TCustomGrid::SetEditorMode(bool value) {
  TGridCore::SetEditorMode(value);
  if (value && FInplaceEdit) FInplaceEdit->Deselect();
}

// The mask test holds only with goEditing set and goRowSelect clear. Beyond that the editor needs
// the editing mode, and the focus unless it is always shown.
bool TCustomGrid::CanEditShow() const {
  return (Options() & (goRowSelect | goEditing)) == goEditing && EditorMode() &&
         (HasOption(goAlwaysShowEditor) || IsActiveControl());
}

// UpdateEdit calls this only while there is no editor and keeps the result for later cells. The
// grid's destructor deletes it, so an override must return a new object.
TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::PrepareEditor() {}

// Brings the editor to the current cell, creating it on first use. On a change of cell, HideEdit
// has to run before FInplaceCol and FInplaceRow are overwritten, since it stores the text under
// the old position.
void TCustomGrid::UpdateEdit() {
  if (!CanEditShow()) return;
  if (FInplaceEdit == nullptr) {
    FInplaceEdit = CreateEditor();
    FInplaceCol = Col();
    FInplaceRow = Row();
    FInplaceEdit->UpdateContents();
  } else if (Col() != FInplaceCol || Row() != FInplaceRow) {
    HideEdit();
    FInplaceCol = Col();
    FInplaceRow = Row();
    FInplaceEdit->UpdateContents();
  }
  // Tested again because the owner's handlers, such as OnHideEditor, may have run in between and
  // switched editing off.
  if (CanEditShow()) PlaceEditor(false);
}

// Puts the editor on the current cell: the cell rectangle through OnGetFocusRect, styled by
// PrepareEditor, the cell beneath painted in the grid colour, then OnShowEditor.
void TCustomGrid::PlaceEditor(bool updateOnly) {
  TRect r = FocusRectOf(Col(), Row(), CellRect(Col(), Row()));
  // After a scroll or resize only the location changes; the style stays, nothing is invalidated
  // here and OnShowEditor is not raised.
  if (updateOnly) {
    FInplaceEdit->UpdateLoc(r);
    FEditorRect = r;
    return;
  }
  PrepareEditor();
  // FEditorRect still holds the previous place here, so one update covers both the area the editor
  // leaves and the cell it goes to. It must be assigned only after this call.
  InvalidateClientRect(UnionRect(FEditorRect, CellRect(Col(), Row())));
  FEditorRect = r;
  FInplaceEdit->Move(r);
  if (OnShowEditor) OnShowEditor(this, FInplaceEdit, r);
}

void TCustomGrid::UpdateText() {
  // -1 marks an editor that belongs to no cell, so its leftover text is not written anywhere.
  if (FInplaceCol != -1 && FInplaceRow != -1) SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
}

void TCustomGrid::HideEdit() {
  if (FInplaceEdit == nullptr) return;
  // Visibility is read before hiding, and the text is stored before the position is reset to -1.
  // That reset also makes the next UpdateEdit load the contents afresh, even for the same cell.
  const bool wasShown = FInplaceEdit->isVisible();
  UpdateText();
  FInplaceCol = -1;
  FInplaceRow = -1;
  FInplaceEdit->Hide();
  if (wasShown) InvalidateClientRect(FEditorRect);
  if (OnHideEditor) OnHideEditor(this);
}

void TCustomGrid::Click() {
  // The first click after entering is now used up, so the next one on the same cell may open the
  // editor.
  SetJustEnter(false);
  if (OnClick) OnClick(this);
}

void TCustomGrid::LayoutChanged() {
  SyncScrollBars();
  UpdateEdit();
}

// ---------------------------------------------------------------------------------------------
// Qt events

void TCustomGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The core is given the viewport's size, which leaves out the frame and the scroll bars; all
  // cell coordinates refer to that area.
  SetClientSize(viewport()->width(), viewport()->height());
  if (FInplaceEdit && FInplaceEdit->isVisible()) PlaceEditor(true);
}

void TCustomGrid::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) SetRightToLeft(layoutDirection() == Qt::RightToLeft);
  QAbstractScrollArea::changeEvent(event);
}

bool TCustomGrid::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // QWidget::event would use Tab to move the focus to another widget before keyPressEvent saw
    // it, so with goTabs the key is delivered here directly.
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && HasOption(goTabs)) {
      keyPressEvent(k);
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

bool TCustomGrid::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::Enter && OnMouseEnter) OnMouseEnter(this);
  if (e->type() == QEvent::Leave && OnMouseLeave) OnMouseLeave(this);
  return QAbstractScrollArea::viewportEvent(e);
}

// Raises enter and exit for grid and editor as one unit. FInside remembers the last accepted
// state: after a refused exit it stays true, so coming back does not raise OnEnter a second time.
void TCustomGrid::FocusChanged(QWidget* old, QWidget* now) {
  const bool wasInside = Owns(old), isInside = Owns(now);
  if (!wasInside && isInside && !FInside) {
    FInside = true;
    SetJustEnter(true);
    if (OnEnter) OnEnter(this);
    InvalidateCell(Col(), Row());
    if (HasOption(goAlwaysShowEditor)) UpdateEdit();
  } else if (wasInside && !isInside && FInside) {
    bool canExit = true;
    if (OnBeforeExit) OnBeforeExit(this, canExit);
    if (!canExit) return;  // no OnExit, and the editor stays
    FInside = false;
    if (OnExit) OnExit(this);
    // The editor's text is stored by HideEdit, which means after OnExit has run.
    if (!HasOption(goAlwaysShowEditor)) HideEdit();
    InvalidateCell(Col(), Row());
    // Row selection shows its focus frame across the whole row, so repainting the current cell
    // alone would leave parts of it behind.
    if (HasOption(goRowSelect)) InvalidateGrid();
  }
}

void TCustomGrid::DoKeyDown(uint16_t& key, TShiftState shift) {
  // A handler marks a key as used by setting it to 0, which keeps it from the core. The same value
  // tells keyPressEvent and the editor that nothing is left to do.
  if (OnKeyDown) OnKeyDown(this, key, shift);
  if (key == 0) return;
  if (KeyDown(key, shift)) key = 0;
}

void TCustomGrid::KeyDownFromEditor(uint16_t& key, TShiftState shift) { DoKeyDown(key, shift); }

void TCustomGrid::DoKeyPress(char32_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
  // Enter toggles the editor. When it closes, the focus is put back on the grid so that the arrow
  // keys keep working. With a permanently shown editor Enter has no such role.
  if (key == U'\r' && !HasOption(goAlwaysShowEditor)) {
    SetEditorMode(!EditorMode());
    if (!EditorMode()) setFocus(Qt::OtherFocusReason);
    key = 0;
  }
}

// Called while the editor is in use, so unlike DoKeyPress, Enter here only closes and never opens.
void TCustomGrid::KeyPressFromEditor(char32_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
  if (key == U'\r' && !HasOption(goAlwaysShowEditor)) {
    SetEditorMode(false);
    setFocus(Qt::OtherFocusReason);
    key = 0;
  }
}

void TCustomGrid::keyPressEvent(QKeyEvent* event) {
  GuardedCall([&] {
    uint16_t key = VirtualKeyOf(event->key());
    const TShiftState shift = ShiftStateOf(event->modifiers());
    // A key runs through up to three stages: key down, Enter, then typed character. If the first
    // one uses it up, no character follows, and what none of them takes goes to the base class.
    if (key != 0) {
      DoKeyDown(key, shift);
      if (key == 0) return event->accept();
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      char32_t ch = U'\r';
      DoKeyPress(ch);
      return event->accept();
    }
    const QString typed = event->text();
    // Backspace is not printable but must still open the editor, so it is let through by name.
    // Ctrl combinations are kept out as commands.
    if (!typed.isEmpty() && (typed[0].isPrint() || typed[0] == u'\b') && !(shift & ssCtrl)) {
      char32_t ch = typed.toUcs4().value(0);
      DoKeyPress(ch);
      if (ch != 0 && HasOption(goEditing) && !HasOption(goRowSelect)) {
        // Typing opens the editor with the typed character in place of the text.
        SetEditorMode(true);
        if (FInplaceEdit && FInplaceEdit->isVisible()) {
          // Typing "a" on a cell holding "foo" leaves just "a" in the editor; Backspace leaves it
          // empty. The new text is passed to SetEditText at once, so the owner does not have to
          // wait for the editor to close.
          FInplaceEdit->SetText(ch == U'\b' ? std::string() : QString::fromUcs4(&ch, 1).toStdString());
          FInplaceEdit->Deselect();
          SetEditText(Col(), Row(), FInplaceEdit->Text());
        }
      }
      return event->accept();
    }
    QAbstractScrollArea::keyPressEvent(event);
  });
}

void TCustomGrid::keyReleaseEvent(QKeyEvent* event) {
  GuardedCall([&] {
    uint16_t key = VirtualKeyOf(event->key());
    if (key != 0 && OnKeyUp) OnKeyUp(this, key, ShiftStateOf(event->modifiers()));
    event->accept();
  });
}

void TCustomGrid::mousePressEvent(QMouseEvent* event) {
  GuardedCall([&] {
    const int X = int(event->position().x()), Y = int(event->position().y());
    const TShiftState shift = ShiftStateOf(*event);
    FLastMouse = QPoint(X, Y);
    // The focus is taken before the press is handled, so that FocusChanged can set JustEnter,
    // which LeftPress then reads to tell an entering click from a second one.
    if (!IsActiveControl()) setFocus(Qt::MouseFocusReason);
    // Closing the editor stores its text under the old cell before the click can move the current
    // cell.
    if (FInplaceEdit && FInplaceEdit->isVisible()) HideEdit();
    if (event->button() == Qt::LeftButton) {
      LeftPress(event, shift);
      // Pressing on a border starts a resize and is not reported to OnMouseDown.
      if (GridState() == gsColSizing || GridState() == gsRowSizing) return;
      if (event->isAccepted() == false) return;  // handled by OnMouseLeftDown
    }
    if (OnMouseDown) OnMouseDown(this, MouseButtonOf(event->button()), shift, X, Y);
  });
}

void TCustomGrid::LeftPress(QMouseEvent* event, TShiftState shift) {
  const int X = int(event->position().x()), Y = int(event->position().y());
  // The accepted flag doubles as the return signal to mousePressEvent: it is set here and cleared
  // only when OnMouseLeftDown has handled the press.
  event->accept();
  TGridState state;
  int index, pos, ofs;
  // Borders are checked before anything else, so a press that starts a resize neither moves the
  // current cell nor asks OnMouseLeftDown.
  CalcSizingState(X, Y, state, index, pos, ofs);
  if (state != gsNormal) {
    SetGridState(state);
    FSizingIndex = index;
    FSizingPos = pos;
    FSizingOfs = ofs;
    SetOverlay(state == gsColSizing ? TRect{pos, 0, pos + 1, ClientHeight()}
                                    : TRect{0, pos, ClientWidth(), pos + 1});
    return;
  }
  if (OnMouseLeftDown) {
    bool handle = false;
    OnMouseLeftDown(this, mbLeft, shift, X, Y, handle);
    if (handle) {
      event->ignore();
      return;
    }
  }
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const TGridCoord hit = CalcCoordFromPoint(X, Y, info);
  bool editArea;
  bool rowMove = false, colMove = false;
  // With ShowFixedEdit the white fixed cells can be edited too, and rows cannot be dragged. With 2
  // fixed rows and 1 grey one, a press on row 1 in a body column edits in that mode and otherwise
  // counts as a press on the header. The areas never overlap, so a press has one meaning.
  if (!ShowFixedEdit()) {
    editArea = hit.X >= FixedCols() && hit.Y >= FixedRows();
    rowMove = HasOption(goRowMoving) && hit.X >= 0 && hit.X < FixedCols() && hit.Y >= FixedRows();
    colMove = HasOption(goColMoving) && hit.Y >= 0 && hit.Y < FixedRows() && hit.X >= FixedCols();
  } else {
    editArea = hit.Y >= ShowGrayRows() && hit.X >= ShowGrayCols();
    colMove = HasOption(goColMoving) && hit.Y >= 0 && hit.Y < ShowGrayRows() && hit.X >= FixedCols();
  }
  if (editArea) {
    if (HasOption(goEditing)) {
      // A click on another cell only goes there; a click on the current cell opens the editor.
      // Right after entering, or when a double click is required, a click on the current cell
      // counts as a move as well.
      if (hit.X != Col() || hit.Y != Row() || JustEnter() || DblClickEdit()) {
        MoveCurrent(hit.X, hit.Y, true, true);
        UpdateEdit();
      } else {
        ShowEditor();
      }
      Click();
    } else {
      // Without editing, a press starts a drag selection, and Click waits for the release. The
      // timer keeps the selection growing while the mouse rests outside the cells.
      SetGridState(gsSelecting);
      FScrollTimer.start();
      if (shift & ssShift) {
        MoveAnchor(hit);
      } else {
        MoveCurrent(hit.X, hit.Y, true, true);
      }
    }
  } else if (rowMove || colMove) {
    SetGridState(rowMove ? gsRowMoving : gsColMoving);
    FMoveIndex = rowMove ? hit.Y : hit.X;
    // The target starts at the source, so releasing without a drag moves nothing.
    FMovePos = FMoveIndex;
    FScrollTimer.start();
    SetOverlay(rowMove ? GridRectToScreenRect({0, FMovePos, ColCount() - 1, FMovePos}, false)
                       : GridRectToScreenRect({FMovePos, 0, FMovePos, RowCount() - 1}, false));
  }
}

// Qt sends this event in place of the second press, so LeftPress does not run for it. Opening the
// editor under DblClickEdit and raising OnMouseDown therefore have to happen here.
void TCustomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  GuardedCall([&] {
    const int X = int(event->position().x()), Y = int(event->position().y());
    if (event->button() == Qt::LeftButton) {
      if (DblClickEdit()) {
        TGridDrawInfo info;
        CalcDrawInfo(info);
        const TGridCoord hit = CalcCoordFromPoint(X, Y, info);
        const bool editable = ShowFixedEdit() ? hit.X >= ShowGrayCols() && hit.Y >= ShowGrayRows()
                                              : hit.X >= FixedCols() && hit.Y >= FixedRows();
        if (hit.X == Col() && hit.Y == Row() && editable && HasOption(goEditing) && !JustEnter()) {
          ShowEditor();
        }
      }
      if (OnDblClick) OnDblClick(this);
    }
    if (OnMouseDown) OnMouseDown(this, MouseButtonOf(event->button()), ShiftStateOf(*event), X, Y);
  });
}

void TCustomGrid::SelectAt(int X, int Y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const TGridCoord hit = CalcCoordFromPoint(X, Y, info);
  const int lowCol = ShowFixedEdit() ? ShowGrayCols() : FixedCols();
  const int lowRow = ShowFixedEdit() ? ShowGrayRows() : FixedRows();
  // One cell past the last fully visible one is accepted, which is the one cut off at the edge:
  // with last full column 9, column 10 can be selected and 11 cannot.
  if (hit.X >= lowCol && hit.Y >= lowRow && hit.X <= info.Horz.LastFullVisibleCell + 1 &&
      hit.Y <= info.Vert.LastFullVisibleCell + 1) {
    if (HasOption(goRangeSelect)) {
      MoveAnchor(hit);
    } else {
      MoveCurrent(hit.X, hit.Y, false, false);
    }
  }
}

void TCustomGrid::mouseMoveEvent(QMouseEvent* event) {
  GuardedCall([&] {
    const int X = int(event->position().x()), Y = int(event->position().y());
    FLastMouse = QPoint(X, Y);
    switch (GridState()) {
      case gsSelecting:
        SelectAt(X, Y);
        break;
      case gsColSizing:
      case gsRowSizing: {
        // FSizingOfs, taken at the press, keeps the line at the same distance from the pointer
        // during the drag. In a right-to-left grid x is measured from the right edge, because
        // sizing positions are unmirrored.
        const int pos = (GridState() == gsColSizing ? (RightToLeft() ? ClientWidth() - X : X) : Y) + FSizingOfs;
        FSizingPos = pos;
        SetOverlay(GridState() == gsColSizing ? TRect{pos, 0, pos + 1, ClientHeight()}
                                              : TRect{0, pos, ClientWidth(), pos + 1});
        break;
      }
      case gsColMoving:
      case gsRowMoving: {
        const TGridCoord hit = MouseCoord(X, Y);
        const bool cols = GridState() == gsColMoving;
        const int target = cols ? hit.X : hit.Y;
        const int low = cols ? FixedCols() : FixedRows();
        // Fixed cells and points outside the grid are no valid targets, so the marker stays at the
        // last valid one. An unchanged target causes no repaint.
        if (target >= low && target != FMovePos) {
          FMovePos = target;
          SetOverlay(cols ? GridRectToScreenRect({FMovePos, 0, FMovePos, RowCount() - 1}, false)
                          : GridRectToScreenRect({0, FMovePos, ColCount() - 1, FMovePos}, false));
        }
        break;
      }
      default: {
        TGridState state;
        int index, pos, ofs;
        CalcSizingState(X, Y, state, index, pos, ofs);
        viewport()->setCursor(state == gsColSizing   ? Qt::SplitHCursor
                              : state == gsRowSizing ? Qt::SplitVCursor
                                                     : Qt::ArrowCursor);
      }
    }
    if (OnMouseMove) OnMouseMove(this, ShiftStateOf(*event), X, Y);
  });
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent* event) {
  GuardedCall([&] {
    const int X = int(event->position().x()), Y = int(event->position().y());
    // The state is saved and then reset before any work is done, so the handlers called below find
    // the grid at rest and the timer stopped.
    const TGridState state = GridState();
    FScrollTimer.stop();
    SetGridState(gsNormal);
    SetOverlay({});
    switch (state) {
      case gsSelecting:
        // The last selection step runs under the same state as the steps during the drag.
        SetGridState(gsSelecting);
        SelectAt(X, Y);
        SetGridState(gsNormal);
        UpdateEdit();
        Click();
        break;
      case gsColSizing:
      case gsRowSizing: {
        const int size = SizedExtent(state, FSizingIndex, FSizingPos);
        // Dragging a border to or past the start of its cell gives 1 or less; the old size is then
        // kept, so a cell cannot be dragged out of sight.
        if (size > 1) {
          // Counts may have changed since the press, so the index is checked again before use.
          if (state == gsColSizing && FSizingIndex < ColCount()) SetColWidths(FSizingIndex, size);
          if (state == gsRowSizing && FSizingIndex < RowCount()) SetRowHeights(FSizingIndex, size);
        }
        break;
      }
      case gsColMoving:
        if (FMoveIndex != FMovePos) MoveColumn(FMoveIndex, FMovePos);
        UpdateEdit();
        break;
      case gsRowMoving:
        if (FMoveIndex != FMovePos) MoveRow(FMoveIndex, FMovePos);
        UpdateEdit();
        break;
      default:
        UpdateEdit();
    }
    if (OnMouseUp) OnMouseUp(this, MouseButtonOf(event->button()), ShiftStateOf(*event), X, Y);
  });
}

// While selecting or moving with the mouse outside the cells, the grid scrolls a cell a tick.
void TCustomGrid::TimerScroll() {
  const TGridState state = GridState();
  // The timer stops itself when the drag has ended in some other way than a release.
  if (state != gsSelecting && state != gsColMoving && state != gsRowMoving) {
    FScrollTimer.stop();
    return;
  }
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int left = LeftCol(), top = TopRow();
  const QPoint p = FLastMouse;
  // A column drag scrolls only sideways and a row drag only up and down; a selection does both.
  // The stored position is used because a mouse at rest sends no moves.
  if (state != gsColMoving) {
    if (p.y() < info.Vert.FixedBoundary) --top;
    if (p.y() >= info.Vert.FullVisBoundary) ++top;
  }
  if (state != gsRowMoving) {
    if (p.x() < info.Horz.FixedBoundary) --left;
    if (p.x() >= info.Horz.FullVisBoundary) ++left;
  }
  TGridCoord maxTopLeft = CalcMaxTopLeft({ColCount() - 1, RowCount() - 1}, info);
  // std::clamp needs its lower bound not to exceed the upper one, hence the inner maximum for a
  // grid that fits completely.
  left = std::clamp(left, FixedCols(), std::max(FixedCols(), maxTopLeft.X));
  top = std::clamp(top, FixedRows(), std::max(FixedRows(), maxTopLeft.Y));
  if (left == LeftCol() && top == TopRow()) return;
  MoveTopLeft(left, top);
  if (state == gsSelecting) {
    // The scroll has changed which cells are in view, so the layout is computed again. The pointer
    // is then pulled back to the nearest visible cell, which extends the selection: with a full
    // boundary of 320, x 400 becomes 319.
    CalcDrawInfo(info);
    const int x = std::clamp(p.x(), info.Horz.FixedBoundary, std::max(info.Horz.FixedBoundary, info.Horz.FullVisBoundary - 1));
    const int y = std::clamp(p.y(), info.Vert.FixedBoundary, std::max(info.Vert.FixedBoundary, info.Vert.FullVisBoundary - 1));
    SelectAt(x, y);
  }
}

// Only records the rectangle and invalidates its old and new place; paintEvent does the drawing.
// An empty rectangle removes the line or marker. The margin of one pixel covers the pen at the
// edges.
void TCustomGrid::SetOverlay(const TRect& r) {
  if (r == FOverlay) return;
  TRect old = FOverlay;
  FOverlay = r;
  auto update = [&](const TRect& x) {
    if (x.IsEmpty()) return;
    // The overlay is kept unmirrored because the canvas mirrors it when drawing, but the viewport
    // update needs real screen coordinates.
    TRect m = RightToLeft() ? TRect{ClientWidth() - x.Right, x.Top, ClientWidth() - x.Left, x.Bottom} : x;
    viewport()->update(m.Left - 1, m.Top - 1, m.Width() + 2, m.Height() + 2);
  };
  update(old);
  update(FOverlay);
}

// ---------------------------------------------------------------------------------------------
// TDrawGrid

TDrawGrid::TDrawGrid(QWidget* parent) : TCustomGrid(parent) {}

// DrawOneCell calls this after setting background and font, so with default drawing on, a handler
// need only add the content.
void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& rect, TGridDrawState state) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, rect, state);
}

// Without a handler every cell may be selected; a handler refuses one by clearing the flag.
bool TDrawGrid::SelectCell(int ACol, int ARow) {
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, canSelect);
  return canSelect;
}

std::string TDrawGrid::GetEditText(int ACol, int ARow) {
  std::string value;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const std::string& value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, value);
}

std::string TDrawGrid::GetDisplayText(int ACol, int ARow) {
  // An installed handler decides alone: if it leaves the value empty, the cell shows nothing and
  // the edit text is not used instead.
  if (OnGetDisplayText) {
    std::string value;
    OnGetDisplayText(this, ACol, ARow, value);
    return value;
  }
  return GetEditText(ACol, ARow);
}

void TDrawGrid::ColumnMoved(int fromIndex, int toIndex) {
  if (OnColumnMoved) OnColumnMoved(this, fromIndex, toIndex);
}

void TDrawGrid::RowMoved(int fromIndex, int toIndex) {
  if (OnRowMoved) OnRowMoved(this, fromIndex, toIndex);
}

void TDrawGrid::ColWidthsChanged() {
  // The base class updates first and the repaint is requested before the event, so the handler
  // finds the new widths in force.
  TCustomGrid::ColWidthsChanged();
  InvalidateGrid();
  if (OnColSized) OnColSized(this);
}

void TDrawGrid::RowHeightsChanged() {
  TCustomGrid::RowHeightsChanged();
  InvalidateGrid();
  if (OnRowSized) OnRowSized(this);
}

void TDrawGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}
