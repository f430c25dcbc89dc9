// The expand column of the tree tables without a canvas: what the tree lines of a row depend
// on (computed for the whole record list once per paint, so a paint stays linear in the rows),
// the strokes of one 18-pixel level column, and the colour arithmetic of the style-drawn
// titles (HLS on the 0..240 scale).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gfx/GdiTypes.h"
#include "tables/records/StrRec.h"

class TCanvas;

// Glyph flags of one level column.
inline constexpr int32_t kGlyphGroup = 1;     // group row: a box with plus or minus
inline constexpr int32_t kGlyphLast = 2;      // the last sibling
inline constexpr int32_t kGlyphAbove = 4;     // shown records above, not the last
inline constexpr int32_t kGlyphExpanded = 8;  // expanded: minus, not plus
inline constexpr int32_t kGlyphThrough = kGlyphLast | kGlyphAbove;  // a line through

inline constexpr TColor kTreeLineColor = 0x808080;

// The per-row tree information of one paint. Levels are clamped to 1..15.
class TTreeLevelInfo {
public:
  // Reads `count` records through `recAt` (list order; null entries count as hidden level-1
  // space rows).
  void Build(int32_t count, const std::function<const TStrRec*(int32_t)>& recAt);

  int32_t Count() const noexcept { return static_cast<int32_t>(FLevel.size()); }
  int32_t Level(int32_t i) const { return FLevel[i]; }
  // Visible records in the list.
  int32_t CountShownRecs() const noexcept { return FShown; }
  // Visible records before i whose level is i's level or smaller.
  int32_t CountShownAbove(int32_t i) const { return FShownAbove[i]; }
  // Whether no visible sibling follows i (space rows between do not count).
  bool IsLastSibling(int32_t i) const { return FLast[i] != 0; }
  // Whether the line of i's ancestor at level k goes on past i.
  bool LevelLineGoesOn(int32_t i, int32_t k) const {
    return k >= 1 && k <= 15 && (FLines[i] & (1u << k)) != 0;
  }

private:
  std::vector<int8_t> FLevel;
  std::vector<int32_t> FShownAbove;
  std::vector<uint8_t> FLast;
  std::vector<uint16_t> FLines;
  int32_t FShown = 0;
};

// One level column to draw: its number (1-based), whether the row counts as the first, flags.
struct TTreeGlyph {
  int32_t Column = 1;
  bool First = false;
  int32_t Flags = 0;
  bool operator==(const TTreeGlyph&) const = default;
};

// The level columns of list row i of the expand column, in drawing order.
std::vector<TTreeGlyph> TreeCellGlyphs(const TTreeLevelInfo& info, int32_t i, TDataType rtype,
                                       TDataShow status);

// One stroke of a level column.
struct TTreeStroke {
  enum TKind : uint8_t { Dotted, Line, Frame };
  TKind Kind = Dotted;
  // Dotted: start (X1, Y1), Length, Horizontal. Line and Frame: (X1, Y1) to (X2, Y2).
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int Length = 0;
  bool Horizontal = false;
  TColor Color = kTreeLineColor;
  int PenWidth = 1;
  bool operator==(const TTreeStroke&) const = default;
};

// The strokes of one level column `box` (the cell's height) for the flags.
std::vector<TTreeStroke> TreeGlyphStrokes(const TRect& box, bool first, int32_t flags, bool virtualLine);

// The strokes of a record's check box in `box` (state -1: none, 0: empty, 1: ticked): an
// 11 x 11 grey frame and a tick two pixels wide.
std::vector<TTreeStroke> TreeCheckBoxStrokes(const TRect& box, int32_t state);

// The pixels a dotted line sets: offsets 1, 3, 5, ... below length from the start.
template <class F>
void ForEachDot(const TTreeStroke& s, F&& set) {
  for (int d = 1; d < s.Length; d += 2) {
    if (s.Horizontal) set(s.X1 + d, s.Y1);
    else set(s.X1, s.Y1 + d);
  }
}

// Drawing of the strokes on a canvas. Dotted lines set their pixels grey one by one; lines
// and frames use a pen of the stroke's colour and width, frames fill with the canvas's brush.
// The canvas's pen and brush come back as they were.
void DrawTreeStrokes(TCanvas& canvas, const std::vector<TTreeStroke>& strokes);
// A dotted line from (x, y): the pixels at offsets 1, 3, 5, ... below `length`.
void DrawDottedLine(TCanvas& canvas, int x, int y, int length, bool horizontal);
// One 18-pixel level column `box` of the expand column: its tree lines and glyph.
void DrawTreeGlyph(TCanvas& canvas, const TRect& box, bool first, int32_t flags, bool virtualLine);
// A record's check box in `box` (state -1: nothing, 0: empty, 1: ticked).
void DrawTreeCheckBox(TCanvas& canvas, const TRect& box, int32_t state);

// Colours as hue, luminance and saturation, each 0..240 (hue 160 for greys).
struct THls {
  int H = 0, L = 0, S = 0;
};
THls ColorRGBToHLS(TColor color);
TColor ColorHLSToRGB(int h, int l, int s);
// The colour with its luminance moved by n tenths of a percent of the full range; with
// `scale`, n tenths of a percent of the way to white (n > 0) or black (n < 0).
TColor ColorAdjustLuma(TColor color, int n, bool scale);
// The colour with its luminance moved by `luminance` steps of the 0..240 scale.
TColor GetHighLightColor(TColor color, int luminance);
