// The small value types every drawing call uses: points, sizes, rectangles and colours in the
// platform's manner. Rectangles are half-open as the platform's are: (Left, Top) is inside,
// (Right, Bottom) is the first column and row outside. Colours are 0x00BBGGRR; values with the
// high byte 0xFF name a system colour (clBtnFace, clHighlight...) resolved when drawn.
#pragma once

#include <algorithm>
#include <cstdint>

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const noexcept { return Right - Left; }
  int Height() const noexcept { return Bottom - Top; }
  // True when the rectangle covers no pixel.
  bool IsEmpty() const noexcept { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const noexcept {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  TPoint TopLeft() const noexcept { return {Left, Top}; }
  TPoint BottomRight() const noexcept { return {Right, Bottom}; }
  // The rectangle moved by (dx, dy).
  TRect Offset(int dx, int dy) const noexcept { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  // The rectangle grown by dx on the left and right and dy on the top and bottom (shrunk when negative).
  TRect Inflate(int dx, int dy) const noexcept { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The common part of two rectangles; an empty rectangle at (0, 0) when they do not meet.
inline TRect IntersectRect(const TRect& a, const TRect& b) noexcept {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRect{} : r;
}

// The smallest rectangle holding both; an empty one does not count.
inline TRect UnionRect(const TRect& a, const TRect& b) noexcept {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// 0x00BBGGRR, or a system colour (0xFF0000nn, nn the platform's colour index).
using TColor = uint32_t;

// The colour of red, green and blue parts 0..255.
constexpr TColor RGB(int r, int g, int b) noexcept {
  return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int GetRValue(TColor c) noexcept { return int(c & 0xFF); }
constexpr int GetGValue(TColor c) noexcept { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) noexcept { return int((c >> 16) & 0xFF); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// "No colour": leaves what is below unchanged where a colour is optional.
constexpr TColor clNone = 0x1FFFFFFF;

// System colours, by the platform's colour indexes.
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The colour as 0x00BBGGRR: a system colour through the desktop's palette (the classic
// platform values when no GUI application runs), any other value unchanged.
TColor ColorToRGB(TColor color);
