// TAdvDrawGrid: the grid every table view shows. On top of TDrawGrid it asks its owner for a
// style per cell (TCellStyle: border kinds, alignment, merged blocks) and paints each cell's
// own lines, so borders differ from cell to cell and vanish inside merged blocks. Hit tests,
// cell rectangles, keyboard moves and the in-place editor follow the merged blocks.
//
// The grid keeps no per-cell state: styles and fonts are asked afresh on every paint, hit
// test, rectangle and move, so owners may change them at any time and only invalidate.
#pragma once

#include <functional>

#include "tables/grid/CellStyle.h"
#include "tables/ui/CustomGrid.h"
#include "tables/ui/InplaceEdit.h"

using TOnGetCellStyle = std::function<void(TObject* Sender, int ACol, int ARow, TCellStyle& Style)>;
// The handler changes the font it is given.
using TOnGetCellFont = std::function<void(TObject* Sender, int ACol, int ARow, TFont& Font)>;

// The editor of the drawing grid: takes the cell's font and alignment.
class TNewInplaceEdit : public TInplaceEdit {
  Q_OBJECT
public:
  explicit TNewInplaceEdit(TCustomGrid* grid);

  THorzAlign HorzAlign() const noexcept { return FHorzAlign; }
  // A different alignment takes effect at once and selects the whole text.
  void SetHorzAlign(THorzAlign value);
  TVertAlign VertAlign() const noexcept { return FVertAlign; }
  void SetVertAlign(TVertAlign value) noexcept { FVertAlign = value; }
  const TFont& CellFont() const noexcept { return FCellFont; }
  void SetCellFont(const TFont& font);
  // Shifts the top of `loc` for the vertical alignment (the editor is one line high at the
  // bottom or in the middle of the cell), then places the editor.
  void Move(const TRect& loc) override;

private:
  void ApplyAlignment();
  THorzAlign FHorzAlign = halLeft;
  TVertAlign FVertAlign = valTop;
  TFont FCellFont;
};

class TAdvDrawGrid : public TDrawGrid {
  Q_OBJECT
public:
  // DefaultGrid true; HighlightTextColor the highlight system colour; HighlightColor the
  // highlight-text system colour; EnabledMergeDisp false.
  explicit TAdvDrawGrid(QWidget* parent = nullptr);

  TOnGetCellFont OnGetCellFont;
  TOnGetCellStyle OnGetCellStyle;
  // Published flag; the drawing does not consult it.
  bool DefaultGrid = true;
  // Background of selected cells.
  TColor HighlightColor = clHighlightText;
  // Font colour of selected cells.
  TColor HighlightTextColor = clHighlight;
  // Covered cells repaint their whole merged block (so a block shows when its origin is
  // scrolled out of view).
  bool EnabledMergeDisp = false;

  // The style the owner gives the cell, starting from a zero-filled record.
  TCellStyle CellStyle(int ACol, int ARow) const;
  // True when the cell is covered by a merged block; then Origin* name the block's origin.
  bool GetMergeOrigin(int ACol, int ARow, int& OriginCol, int& OriginRow) const;

  TGridCoord CalcCoordFromPoint(int X, int Y, const TGridDrawInfo& info) const override;
  TRect GridRectToScreenRect(const TGridRect& range, bool includeLine) const override;
  // Steps over covered cells in the direction of travel; a move that would leave the grid
  // keeps the current cell.
  void FocusCell(int ACol, int ARow, bool moveAnchor) override;

protected:
  void Paint() override;
  void PrepareEditor() override;
  TInplaceEdit* CreateEditor() override;
  void SelectedColors(TColor& back, TColor& font) const override;

private:
  void DrawRegion(int ACol, int ARow, int startX, int startY, int stopX, int stopY, TColor color,
                  TGridDrawState state, const TGridDrawInfo& info);
  void DrawCellLines(int ACol, int ARow, const TRect& r, const TCellStyle& style,
                     TGridDrawState state, const TGridDrawInfo& info);
  void DrawBound(grid::TBoundType kind, TGridDrawState state, int x1, int y1, int x2, int y2);
  // Sum of (width + line width) over columns from..to, and of (height + line width) over rows.
  int SpanWidth(int from, int to, const TGridDrawInfo& info) const;
  int SpanHeight(int from, int to, const TGridDrawInfo& info) const;

  int FColOffset = 0;
  TColor FLineColor = clBlack;
};
