#include "tables/records/TreeColumn.h"

#include <algorithm>
#include <array>
#include <climits>

#include "platform/gfx/Canvas.h"

void TTreeLevelInfo::Build(int32_t count, const std::function<const TStrRec*(int32_t)>& recAt) {
  const int32_t n = std::max(count, 0);
  FLevel.assign(n, 1);
  FShownAbove.assign(n, 0);
  FLast.assign(n, 0);
  FLines.assign(n, 0);
  std::vector<uint8_t> shown(n, 0), space(n, 1), goesOn(n, 0);
  for (int32_t i = 0; i < n; ++i) {
    const TStrRec* rec = recAt(i);
    if (!rec) continue;
    FLevel[i] = static_cast<int8_t>(std::clamp<int32_t>(rec->deep, 1, 15));
    shown[i] = rec->Showable() ? 1 : 0;
    space[i] = rec->rtype == dtSpace ? 1 : 0;
  }

  // Forward: shown records at or above each level, so far.
  std::array<int32_t, 16> shownAt{};
  FShown = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int L = FLevel[i];
    int32_t above = 0;
    for (int l = 1; l <= L; ++l) above += shownAt[l];
    FShownAbove[i] = above;
    if (shown[i]) {
      ++shownAt[L];
      ++FShown;
    }
  }

  // Backward: the nearest following records by level decide last siblings and whether a
  // record's level line reaches a later sibling.
  std::array<int32_t, 16> nextShown, nextAny;
  nextShown.fill(INT_MAX);
  nextAny.fill(INT_MAX);
  int32_t nextNonSpace = INT_MAX;
  for (int32_t i = n - 1; i >= 0; --i) {
    const int L = FLevel[i];
    int32_t belowShown = INT_MAX, belowAny = INT_MAX;
    for (int l = 1; l < L; ++l) {
      belowShown = std::min(belowShown, nextShown[l]);
      belowAny = std::min(belowAny, nextAny[l]);
    }
    const int32_t sibling = nextShown[L];
    goesOn[i] = sibling < belowAny ? 1 : 0;
    FLast[i] = (sibling == INT_MAX || sibling > belowShown || nextNonSpace > sibling) ? 1 : 0;
    nextAny[L] = i;
    if (shown[i]) nextShown[L] = i;
    if (!space[i]) nextNonSpace = i;
  }

  // Forward: the nearest record of each level before a record is its ancestor there.
  std::array<int32_t, 16> lastAt;
  lastAt.fill(-1);
  for (int32_t i = 0; i < n; ++i) {
    const int L = FLevel[i];
    uint16_t mask = 0;
    for (int k = 1; k < L; ++k)
      if (lastAt[k] >= 0 && goesOn[lastAt[k]]) mask |= static_cast<uint16_t>(1u << k);
    FLines[i] = mask;
    lastAt[L] = i;
  }
}

std::vector<TTreeGlyph> TreeCellGlyphs(const TTreeLevelInfo& info, int32_t i, TDataType rtype,
                                       TDataShow status) {
  std::vector<TTreeGlyph> out;
  const int32_t L = info.Level(i);
  const bool spaceRow = rtype == dtSpace;
  if (!(L == 1 && spaceRow))
    for (int32_t k = L - 1; k >= 1; --k)
      if (info.LevelLineGoesOn(i, k)) out.push_back({k, false, kGlyphThrough});
  const bool last = info.IsLastSibling(i);
  if (!spaceRow) {
    const int32_t above = info.CountShownAbove(i);
    int32_t flags = 0;
    if (rtype == dtSubTotal || rtype == dtTotal) flags |= kGlyphGroup;
    if (last) flags |= kGlyphLast;
    if (above > 0 && !last) flags |= kGlyphAbove;
    if (status == dsExpand) flags |= kGlyphExpanded;
    const bool first = info.CountShownRecs() == 1 || (above == 0 && rtype == dtTotal);
    out.push_back({L, first, flags});
  } else if (L == 1 || !last) {
    out.push_back({L, false, kGlyphThrough});
  }
  return out;
}

std::vector<TTreeStroke> TreeGlyphStrokes(const TRect& box, bool first, int32_t flags, bool virtualLine) {
  std::vector<TTreeStroke> out;
  const int w = box.Width();
  const int h = box.Height() + 1;
  const int c = (h - 17) / 2;
  const int cx = box.Left + (w - 5) / 2 + 2;
  const int cy = box.Top + c + 8;
  auto dotted = [&](int x, int y, int length, bool horizontal) {
    TTreeStroke s;
    s.Kind = TTreeStroke::Dotted;
    s.X1 = x;
    s.Y1 = y;
    s.Length = length;
    s.Horizontal = horizontal;
    out.push_back(s);
  };
  auto line = [&](TTreeStroke::TKind kind, int x1, int y1, int x2, int y2, TColor color) {
    TTreeStroke s;
    s.Kind = kind;
    s.X1 = x1;
    s.Y1 = y1;
    s.X2 = x2;
    s.Y2 = y2;
    s.Color = color;
    out.push_back(s);
  };
  const bool last = (flags & kGlyphLast) != 0;
  const bool above = (flags & kGlyphAbove) != 0;
  if ((flags & kGlyphGroup) == 0) {
    if (!virtualLine) return out;
    if (last && above) {
      dotted(cx, box.Top - 1, h + 1, false);
      return out;
    }
    if (!last && !above) dotted(cx, cy + 1, box.Bottom + 1 - cy - 2, false);
    else if (last) {
      if (!first) dotted(cx, box.Top - 1, c + 8, false);
    } else dotted(cx, box.Top - 1, h + 1, false);
    dotted(cx - 1, cy, box.Right - cx, true);
    return out;
  }
  line(TTreeStroke::Frame, box.Left + 4, box.Top + c + 4, box.Right - 5, box.Top + c + 13, kTreeLineColor);
  line(TTreeStroke::Line, box.Left + 6, cy, box.Right - 7, cy, 0x000000);
  if (virtualLine) {
    if (!last) dotted(cx, box.Top + c + 13, h - 12, false);
    if ((last && !first) || above) dotted(cx, box.Top - 2, c + 5, false);
    dotted(box.Right - 5, cy, 5, true);
  }
  if ((flags & kGlyphExpanded) == 0)
    line(TTreeStroke::Line, cx, box.Top + c + 6, cx, box.Top + c + 11, 0x000000);
  return out;
}

std::vector<TTreeStroke> TreeCheckBoxStrokes(const TRect& box, int32_t state) {
  std::vector<TTreeStroke> out;
  if (state < 0) return out;
  const int h = box.Height();
  const int e = (h - 15) / 2;
  out.push_back({TTreeStroke::Frame, box.Left + 2, box.Top + e + 2, box.Right - 5, box.Top + e + 13, 0, false,
                 kTreeLineColor, 1});
  if (state == 1) {
    const int midX = box.Left + (box.Width() - 5) / 2;
    const int midY = box.Top + h / 2 + 2;
    out.push_back({TTreeStroke::Line, box.Left + 4, box.Top + h / 2 - 1, midX, midY, 0, false, 0x000000, 2});
    out.push_back({TTreeStroke::Line, midX, midY, box.Right - 8, box.Top + e + 4, 0, false, 0x000000, 2});
  }
  return out;
}

void DrawTreeStrokes(TCanvas& canvas, const std::vector<TTreeStroke>& strokes) {
  const TPen pen = canvas.Pen();
  const TBrush brush = canvas.Brush();
  for (const TTreeStroke& s : strokes) {
    switch (s.Kind) {
      case TTreeStroke::Dotted:
        canvas.Brush() = TBrush{s.Color, bsSolid};
        ForEachDot(s, [&](int x, int y) { canvas.FillRect(TRect{x, y, x + 1, y + 1}); });
        canvas.Brush() = brush;
        break;
      case TTreeStroke::Line:
        canvas.Pen() = TPen{s.Color, s.PenWidth, psSolid, pmCopy};
        canvas.Line(s.X1, s.Y1, s.X2, s.Y2);
        break;
      case TTreeStroke::Frame:
        canvas.Pen() = TPen{s.Color, s.PenWidth, psSolid, pmCopy};
        canvas.Rectangle(TRect{s.X1, s.Y1, s.X2, s.Y2});
        break;
    }
  }
  canvas.Pen() = pen;
  canvas.Brush() = brush;
}

void DrawDottedLine(TCanvas& canvas, int x, int y, int length, bool horizontal) {
  TTreeStroke s;
  s.X1 = x;
  s.Y1 = y;
  s.Length = length;
  s.Horizontal = horizontal;
  DrawTreeStrokes(canvas, {s});
}

void DrawTreeGlyph(TCanvas& canvas, const TRect& box, bool first, int32_t flags, bool virtualLine) {
  DrawTreeStrokes(canvas, TreeGlyphStrokes(box, first, flags, virtualLine));
}

void DrawTreeCheckBox(TCanvas& canvas, const TRect& box, int32_t state) {
  DrawTreeStrokes(canvas, TreeCheckBoxStrokes(box, state));
}

namespace {

constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kHueUndefined = kHlsMax * 2 / 3;

int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
  if (hue < kHlsMax / 2) return n2;
  if (hue < kHlsMax * 2 / 3)
    return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
  return n1;
}

}  // namespace

// TColor keeps red in the low byte.
THls ColorRGBToHLS(TColor color) {
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  THls out;
  out.L = ((mx + mn) * kHlsMax + kRgbMax) / (2 * kRgbMax);
  if (mx == mn) {
    out.S = 0;
    out.H = kHueUndefined;
    return out;
  }
  const int d = mx - mn;
  if (out.L <= kHlsMax / 2) out.S = (d * kHlsMax + (mx + mn) / 2) / (mx + mn);
  else out.S = (d * kHlsMax + (2 * kRgbMax - mx - mn) / 2) / (2 * kRgbMax - mx - mn);
  const int rd = ((mx - r) * (kHlsMax / 6) + d / 2) / d;
  const int gd = ((mx - g) * (kHlsMax / 6) + d / 2) / d;
  const int bd = ((mx - b) * (kHlsMax / 6) + d / 2) / d;
  if (r == mx) out.H = bd - gd;
  else if (g == mx) out.H = kHlsMax / 3 + rd - bd;
  else out.H = kHlsMax * 2 / 3 + gd - rd;
  if (out.H < 0) out.H += kHlsMax;
  if (out.H > kHlsMax) out.H -= kHlsMax;
  return out;
}

TColor ColorHLSToRGB(int h, int l, int s) {
  h = std::clamp(h, 0, kHlsMax);
  l = std::clamp(l, 0, kHlsMax);
  s = std::clamp(s, 0, kHlsMax);
  int r, g, b;
  if (s == 0) {
    r = g = b = l * kRgbMax / kHlsMax;
  } else {
    const int m2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax
                                    : l + s - (l * s + kHlsMax / 2) / kHlsMax;
    const int m1 = 2 * l - m2;
    r = (HueToRgb(m1, m2, h + kHlsMax / 3) * kRgbMax + kHlsMax / 2) / kHlsMax;
    g = (HueToRgb(m1, m2, h) * kRgbMax + kHlsMax / 2) / kHlsMax;
    b = (HueToRgb(m1, m2, h - kHlsMax / 3) * kRgbMax + kHlsMax / 2) / kHlsMax;
  }
  r = std::clamp(r, 0, kRgbMax);
  g = std::clamp(g, 0, kRgbMax);
  b = std::clamp(b, 0, kRgbMax);
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

TColor ColorAdjustLuma(TColor color, int n, bool scale) {
  if (n == 0) return color & 0xFFFFFF;
  const THls hls = ColorRGBToHLS(color);
  int l;
  if (!scale) l = hls.L + n * kHlsMax / 1000;
  else if (n > 0) l = hls.L + (kHlsMax - hls.L) * n / 1000;
  else l = hls.L + hls.L * n / 1000;
  return ColorHLSToRGB(hls.H, l, hls.S);
}

TColor GetHighLightColor(TColor color, int luminance) {
  const THls hls = ColorRGBToHLS(color);
  return ColorHLSToRGB(hls.H, hls.L + luminance, hls.S);
}
