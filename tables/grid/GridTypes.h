// The shared types of the grid control: states, options, draw states, cell coordinates and
// ranges, the failure of every grid operation, and the draw information (where fixed and
// scrolling cells lie on the client area).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Exception.h"

enum TGridState : uint8_t { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

// The grid options: one bit each, bit 0 first, in the order of the option set.
enum TGridOption : uint16_t {
  goFixedVertLine = 1u << 0, goFixedHorzLine = 1u << 1, goVertLine = 1u << 2,
  goHorzLine = 1u << 3, goRangeSelect = 1u << 4, goDrawFocusSelected = 1u << 5,
  goRowSizing = 1u << 6, goColSizing = 1u << 7, goRowMoving = 1u << 8, goColMoving = 1u << 9,
  goEditing = 1u << 10, goTabs = 1u << 11, goRowSelect = 1u << 12,
  goAlwaysShowEditor = 1u << 13, goThumbTracking = 1u << 14
};
using TGridOptions = uint16_t;

// Bits of the state a cell is drawn in.
enum : uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = uint8_t;

struct TGridCoord {
  int32_t X = 0;  // column
  int32_t Y = 0;  // row
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// A range of cells, columns Left..Right and rows Top..Bottom, all inclusive.
struct TGridRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  TGridCoord TopLeft() const noexcept { return {Left, Top}; }
  TGridCoord BottomRight() const noexcept { return {Right, Bottom}; }
  bool Contains(int32_t col, int32_t row) const noexcept {
    return col >= Left && col <= Right && row >= Top && row <= Bottom;
  }
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// The range spanned by two corner cells, in either order.
TGridRect GridRectOf(TGridCoord a, TGridCoord b) noexcept;

// Every failure of a grid operation, with the platform grid's texts.
class EInvalidGridOperation : public Exception {
public:
  using Exception::Exception;
};

inline constexpr const char* SIndexOutOfRange = "Grid index out of range";
inline constexpr const char* SFixedColTooBig = "Fixed column count must be less than column count";
inline constexpr const char* SFixedRowTooBig = "Fixed row count must be less than row count";
inline constexpr const char* SGridTooLarge = "Grid too large for operation";
inline constexpr const char* STooManyDeleted = "Too many rows or columns deleted";

// Where the cells of one axis lie on the client area.
struct TGridAxisDrawInfo {
  int EffectiveLineWidth = 0;  // the line width when a line option of the axis is set, else 0
  int FixedBoundary = 0;       // end of the fixed cells (with their lines)
  int GridBoundary = 0;        // end of the drawn cells, at most GridExtent
  int GridExtent = 0;          // the client extent
  int LastFullVisibleCell = 0;
  int FullVisBoundary = 0;     // end of the last fully visible cell
  int FixedCellCount = 0;
  int FirstGridCell = 0;       // the first scrolling cell shown (LeftCol / TopRow)
  int GridCellCount = 0;
  std::function<int(int)> GetExtent;  // width or height of a cell
};

struct TGridDrawInfo {
  TGridAxisDrawInfo Horz;
  TGridAxisDrawInfo Vert;
};
