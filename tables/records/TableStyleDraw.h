// The common look of the style-drawn record tables (TAdvStrTblN, TStyleStrTable): title and
// fixed cells with a vertical colour gradient and word-wrapped centred text, check-box columns
// drawn as check boxes with an optional caption, the tint over the selected cell range and the
// default row height. Themed parts (check boxes, tree glyphs) go through the table theme the
// window side binds; without one the plain strokes are drawn.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/Canvas.h"
#include "platform/process/Bindings.h"
#include "tables/grid/GridTable.h"

class TStrRec;

// The tint the selected range's cells get: their background ANDed with it.
inline constexpr TColor kRangeTint = 0xFFDBB7;
// The default row height of style-drawn tables.
inline constexpr int kStyledRowHeight = 17;
// The luminance steps (0..240 scale) from the base colour of a title gradient to its top.
inline constexpr int kTitleGradientLuma = 25;

// The system's visual theme for the parts of a table that follow it. The window side binds one
// at start-up (BTableTheme); without it themes count as off.
class ITableTheme {
public:
  virtual ~ITableTheme() = default;
  // The button check-box element in `box`: mixed, ticked or empty, each normal or disabled.
  virtual void DrawCheckBox(TCanvas& canvas, const TRect& box, bool ticked, bool mixed, bool disabled) = 0;
  // The tree-view glyph of a collapsed (expanded false) or expanded group, in `box`.
  virtual void DrawTreeGlyph(TCanvas& canvas, const TRect& box, bool expanded) = 0;
};

// The theme slot (none: themes off). The tables keep no pointer to an old theme.
struct BTableTheme {
  using Type = std::shared_ptr<ITableTheme>;
  static constexpr std::string_view Name = "TableTheme";
  static Type Default() { return {}; }
};
// The bound theme, none while themes are off.
std::shared_ptr<ITableTheme> TableTheme();

// The background of a title or fixed cell: a silver frame around `rect` and a vertical gradient
// in it from the base colour made lighter by kTitleGradientLuma down to the base colour, the
// base being `fixedColor`, or when highlighted the current-cell colour 0x6FC0FF (made darker
// at the top instead). The brush is left changed.
void DrawTitleBack(TCanvas& canvas, const TRect& rect, TColor fixedColor, bool highlight);

// The text of a title or fixed cell drawn with `flags` (word-breaking ones), centred
// vertically in `rect` one pixel in from its sides, on a clear brush.
void DrawTitleText(TCanvas& canvas, const TRect& rect, std::string_view text, uint32_t flags);

// A title or fixed cell: a silver frame around it, a vertical gradient from the base colour
// made lighter by kTitleGradientLuma (highlighted: the current-cell colour 0x6FC0FF made darker)
// down to the base colour (the grid's fixed colour), a black line on the edge toward the data
// cells, and the text word-wrapped and centred.
void DrawGradientTitle(TCanvas& canvas, const IGridView* grid, std::string_view text, int row, bool highlight,
                       const TRect& rect, int col);

// A check box of edge `size` placed in `rect` by `align`, with `caption` beside it when not
// empty; themed when a theme is bound. `boxRect` becomes the box, or box and caption.
void DrawCheckBoxText(TCanvas& canvas, const TRect& rect, bool ticked, TRect& boxRect, bool mixed, bool disabled,
                      TDataAlign align, std::string_view caption, int size);

// The background of a cell inside the table's selected range (range editing on), except the
// range's first cell: ANDed with kRangeTint. False, `back` untouched, for other cells.
bool TintRangeCell(const TGridTable& table, int row, int col, TColor& back);

// One mouse-wheel step of a style-drawn table: with `enabled` (EnMouseWheelCurRow) and the
// grid focused, the grid scrolls one line down (or up); true when the step was handled.
bool WheelScrollLine(IGridView* grid, bool enabled, bool down);

// A title or fixed cell of a style-drawn table: its displayed text (emptied in a check-box
// column when it starts with "TRUE" or "FALSE"), highlighted on the current row or column
// while IdCurFixedCell is on and the current cell is a data cell.
void DrawStyledFixedCell(TGridTable& table, TCanvas& canvas, int col, int row, const TRect& rect);

// A cell of a check-box column with a record. Disabled (`enabled` false): filled, white on blue
// for a selected record, else in the table's display colours; drawn. Otherwise a stored "TRUE"
// or "FALSE" draws a ticked or empty box (edge `size`) placed by the column's alignment and
// captioned with the displayed text less the stored value and a leading ","; the table's
// ordinary drawing (`ordinary`) runs first for a non-fixed cell. Any other stored value is not
// drawn (false).
bool DrawCheckBoxCell(TGridTable& table, TCanvas& canvas, const TStrRec* rec, int col, int row, const TRect& rect,
                      TGridDrawState state, bool enabled, int size, const std::function<void()>& ordinary);
