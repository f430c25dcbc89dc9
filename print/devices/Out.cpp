#include "print/devices/Out.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "print/devices/LineType.h"
#include "print/devices/PrintUnits.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// A pixel value: the nearest integer, halves to even, kept inside the range canvases take.
int RoundPx(double v) noexcept {
  if (!(v > -1e9)) return -1000000000;  // also NaN
  if (v > 1e9) return 1000000000;
  return static_cast<int>(print_units::Round(v));
}

TRect Normalised(TPoint a, TPoint b) noexcept {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// How many steps a sweep of `degrees` at radius r takes: one per 15 pixels along the arc or one
// per 5 degrees, whichever is fewer, plus 2.
int ArcSteps(double degrees, double r, double xrate) noexcept {
  const int byLength = RoundPx(degrees * kDegree * r / (15.0 / xrate)) + 2;
  const int byAngle = RoundPx(degrees / 5.0) + 2;
  return std::min(byLength, byAngle);
}

}  // namespace

double LineAngle(double px, double py, double qx, double qy) noexcept {
  if (qx == px) return qy > py ? 90.0 : 270.0;
  double a = std::atan((qy - py) / (qx - px)) / kDegree;
  if (qx < px) a += 180.0;
  while (a < 0) a += 360.0;
  while (a >= 360.0) a -= 360.0;
  return a;
}

// The centre lies m = sqrt(r² − h²) from the chord's midpoint, on the left of P1 → P2 (y up).
bool ArcCentre(double x1, double y1, double x2, double y2, double r, double& cx, double& cy) noexcept {
  const double h = std::hypot(x2 - x1, y2 - y1) / 2;
  const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
  if (h > 0 && std::fabs(h - r) < 0.0001) {
    cx = mx;
    cy = my;
    return true;
  }
  if (h == 0 || h > r) return false;
  const double m = std::sqrt(r * r - h * h);
  double ox, oy;
  if (y1 == y2) {
    ox = 0;
    oy = x2 >= x1 ? m : -m;
  } else if (x1 == x2) {
    ox = y2 <= y1 ? m : -m;
    oy = 0;
  } else {
    const double k = -1.0 / ((y2 - y1) / (x2 - x1));
    ox = std::sqrt(m * m / (k * k + 1));
    if (y2 > y1) ox = -ox;
    oy = k * ox;
  }
  cx = mx + ox;
  cy = my + oy;
  return true;
}

// -- TOut -------------------------------------------------------------------------------------

TOut::TOut(TCanvas* canvas, int top, int left, int width, int height) : FCanvas(canvas) {
  SetCanvasRange(top, left, width, height);
}

TOut::~TOut() = default;

void TOut::ReSize() {
  xrate = FWidth / FWinWidth;
  yrate = FHeight / FWinHeight;
  xoft = FWinX0;
  yoft = FWinY0;
  if (FLockXyRate) xrate = yrate = std::min(xrate, yrate);
}

void TOut::ReSizeMid() {
  xrate = FWidth / FWinWidth;
  yrate = FHeight / FWinHeight;
  xoft = FWinX0;
  yoft = FWinY0;
  if (!FLockXyRate) return;
  if (xrate > yrate) {
    xrate = yrate;
    xoft = FWinX0 - (FWidth / yrate - FWinWidth) / 2;
  } else {
    yrate = xrate;
    yoft = FWinY0 - (FHeight / yrate - FWinHeight) / 2;
  }
}

void TOut::Redraw() {}
void TOut::SetCursor(double, double) {}
void TOut::XAixNum() {}
void TOut::YAixNum() {}
void TOut::XAixeSize() {}
void TOut::YAixeSize() {}
void TOut::ShowNum(double, double, double) {}
void TOut::ShowNumAny(double, double, std::string_view) {}

void TOut::SetCanvasRange(int top, int left, int width, int height) {
  FTop = top;
  FLeft = left;
  FWidth = width;
  FHeight = height;
  ReSize();
}

void TOut::SetWindow(double x, double y, double width, double height) {
  if (!(width > 0 && height > 0)) return;
  FWinX0 = x;
  FWinY0 = y;
  FWinWidth = width;
  FWinHeight = height;
  ReSize();
}

void TOut::GetWindowEx(double& x, double& y, double& width, double& height) const noexcept {
  x = FWinX0;
  y = FWinY0;
  width = FWinWidth;
  height = FWinHeight;
}

void TOut::GetWindow(double& x, double& y, double& width, double& height) const noexcept {
  x = xoft;
  y = yoft;
  width = FWidth / xrate;
  height = FHeight / yrate;
}

void TOut::SetWindowMax(double x, double y, double width, double height) noexcept {
  xmin = x;
  ymin = y;
  xmax = width;
  ymax = height;
}

void TOut::GetWindowMax(double& minx, double& miny, double& maxx, double& maxy) const noexcept {
  minx = xmin;
  miny = ymin;
  maxx = xmax;
  maxy = ymax;
}

void TOut::MoveWindowTo(double x, double y) noexcept {
  xoft += x - FWinX0;
  yoft += y - FWinY0;
  FWinX0 = x;
  FWinY0 = y;
}

void TOut::PanWindow(double dx, double dy) noexcept {
  FWinX0 += dx;
  FWinY0 += dy;
  xoft += dx;
  yoft += dy;
}

void TOut::SetScreenAixe(bool value) {
  if (value == FScreenAixe) return;
  FScreenAixe = value;
  ReSize();
}

void TOut::SetSnapSize(double value) noexcept { FSnapSize = std::round(value * 1e6) / 1e6; }

// -- Conversions ------------------------------------------------------------------------------

double TOut::Snap(double v) const noexcept {
  if (!FAutoSnap || FSnapSize == 0) return v;
  return FSnapSize * static_cast<double>(print_units::Round(v / FSnapSize + 0.5));
}

int TOut::ToSysX(double x) const noexcept { return RoundPx((x - xoft) * xrate) + FLeft; }

int TOut::ToSysY(double y) const noexcept {
  const int d = RoundPx((y - yoft) * yrate);
  return FScreenAixe ? FTop + d : FTop + FHeight - d;
}

double TOut::ToUserX(int px) const noexcept { return Snap((px - FLeft) / xrate + xoft); }

double TOut::ToUserY(int py) const noexcept {
  if (FScreenAixe) return Snap(yoft + (py - FTop) / yrate);
  return Snap(yoft + (FTop + FHeight - py) / yrate);
}

int TOut::SysWidth(double w) const noexcept { return RoundPx((xrate + yrate) / 2 * w); }
double TOut::UserWidth(int px) const noexcept { return px / ((xrate + yrate) / 2); }
int TOut::SysWidthX(double w) const noexcept { return RoundPx(xrate * w); }
int TOut::SysWidthY(double w) const noexcept { return RoundPx(yrate * w); }
double TOut::UserWidthX(int px) const noexcept { return px / xrate; }
double TOut::UserWidthY(int px) const noexcept { return px / yrate; }

// -- Pen and canvas ---------------------------------------------------------------------------

TColor TOut::SetColor(TColor color) {
  if (!FCanvas) return 0;
  const TColor old = FCanvas->Pen().Color;
  FCanvas->Pen().Color = color;
  return old;
}

TPenMode TOut::SetMode(TPenMode mode) {
  if (!FCanvas) return pmCopy;
  const TPenMode old = FCanvas->Pen().Mode;
  FCanvas->Pen().Mode = mode;
  return old;
}

void TOut::Clear(TColor color) {
  if (!FCanvas) return;
  const TBrush saved = FCanvas->Brush();
  FCanvas->Brush() = {color, bsSolid};
  FCanvas->FillRect({FLeft, FTop, FLeft + FWidth, FTop + FHeight});
  FCanvas->Brush() = saved;
}

void TOut::DrawFocusRect(double left, double top, double right, double bottom) {
  if (FCanvas) FCanvas->DrawFocusRect(Normalised(ToSys(left, top), ToSys(right, bottom)));
}

// -- Drawing ----------------------------------------------------------------------------------

void TOut::MoveTo(double x, double y) {
  if (FCanvas) FCanvas->MoveTo(ToSysX(x), ToSysY(y));
}

void TOut::LineTo(double x, double y) {
  if (FCanvas) FCanvas->LineTo(ToSysX(x), ToSysY(y));
}

void TOut::HorzLine(double y) {
  MoveTo(0, y);
  LineTo(xmax, y);
}

void TOut::VertLine(double x) {
  MoveTo(x, 0);
  LineTo(x, ymax);
}

void TOut::CrossLine(double x, double y) {
  if (!FCanvas) return;
  const TPoint p = ToSys(x, y);
  const int c = FCrossSize;
  FCanvas->MoveTo(p.X - c, p.Y - c);
  FCanvas->LineTo(p.X + c, p.Y + c);
  FCanvas->MoveTo(p.X - c, p.Y + c);
  FCanvas->LineTo(p.X + c, p.Y - c);
}

void TOut::Rectangle(double x1, double y1, double x2, double y2) {
  MoveTo(x1, y1);
  LineTo(x2, y1);
  LineTo(x2, y2);
  LineTo(x1, y2);
  LineTo(x1, y1);
}

void TOut::FillRect(double x1, double y1, double x2, double y2) {
  if (!FCanvas) return;
  const TBrush saved = FCanvas->Brush();
  FCanvas->Brush() = {FCanvas->Pen().Color, bsSolid};
  FCanvas->FillRect(Normalised(ToSys(x1, y1), ToSys(x2, y2)));
  FCanvas->Brush() = saved;
}

TRect TOut::CircleBox(double x, double y, double r) const noexcept {
  return Normalised(ToSys(x - r, y - r), ToSys(x + r, y + r));
}

void TOut::Circle(double x, double y, double r) {
  const TRect box = CircleBox(x, y, r);
  iCircle(box.Left, box.Top, box.Right, box.Bottom);
}

void TOut::iCircle(int x1, int y1, int x2, int y2) {
  if (!FCanvas) return;
  const TRect box{x1, y1, x2, y2};
  const int midY = (y1 + y2) / 2;
  FCanvas->Arc(box, {x2, midY}, {x1, midY});
  FCanvas->Arc(box, {x1, midY}, {x2, midY});
}

void TOut::FillCircle(double x, double y, double r) {
  if (!FCanvas) return;
  const TBrush savedBrush = FCanvas->Brush();
  const int savedWidth = FCanvas->Pen().Width;
  FCanvas->Pen().Width = 0;
  FCanvas->Brush() = {FCanvas->Pen().Color, bsSolid};
  FCanvas->Ellipse(CircleBox(x, y, r));
  FCanvas->Pen().Width = savedWidth;
  FCanvas->Brush() = savedBrush;
}

void TOut::FillPixels(std::span<const TPoint> points) {
  if (!FCanvas || points.empty()) return;
  const TBrush saved = FCanvas->Brush();
  FCanvas->Brush() = {FCanvas->Pen().Color, bsSolid};
  FCanvas->Polygon(points);
  FCanvas->Brush() = saved;
}

void TOut::FillPolay(std::span<const TFPoint> points, int count) {
  if (!FCanvas) return;
  const size_t n = std::min(points.size(), static_cast<size_t>(std::max(count, 0)));
  std::vector<TPoint> pixels;
  pixels.reserve(n);
  for (size_t i = 0; i < n; ++i) pixels.push_back(ToSys(points[i].X, points[i].Y));
  FCanvas->Pen().Width = 0;
  FillPixels(pixels);
}

void TOut::WLine(double x1, double y1, double x2, double y2, double w) {
  if (!FCanvas) return;
  const int sw = SysWidth(w);
  if (sw <= 2) {
    FCanvas->Pen().Width = std::max(sw, 0);
    MoveTo(x1, y1);
    LineTo(x2, y2);
    FCanvas->Pen().Width = 0;
    return;
  }
  const double len = std::hypot(x2 - x1, y2 - y1);
  if (len == 0) return;
  const double nx = -(y2 - y1) / len * w / 2, ny = (x2 - x1) / len * w / 2;
  const TPoint corners[] = {ToSys(x1 + nx, y1 + ny), ToSys(x2 + nx, y2 + ny), ToSys(x2 - nx, y2 - ny),
                            ToSys(x1 - nx, y1 - ny)};
  FillPixels(corners);
}

void TOut::CanvasArc(double cx, double cy, double r, double fromX, double fromY, double toX, double toY) {
  FCanvas->Arc(CircleBox(cx, cy, r), ToSys(fromX, fromY), ToSys(toX, toY));
}

// The centre lies on the left of P1 → P2 in the user plane, so the shorter arc runs counter-
// clockwise on screen from P1 to P2 while y is up; with y down the screen mirrors it and the
// same arc runs from P2 to P1. The longer arc is the other way round. A filled segment takes
// the same order as its arc, so FillArc fills the shorter segment in both axis modes.
void TOut::DrawArc(double x1, double y1, double x2, double y2, double r, bool longer, bool filled) {
  if (!FCanvas) return;
  if (!longer && !filled && SysWidth(std::hypot(x2 - x1, y2 - y1)) <= 3) {
    MoveTo(x1, y1);
    LineTo(x2, y2);
    return;
  }
  double cx, cy;
  if (!ArcCentre(x1, y1, x2, y2, r, cx, cy)) return;
  const bool fromFirst = longer == FScreenAixe;
  const TPoint a = ToSys(fromFirst ? x1 : x2, fromFirst ? y1 : y2);
  const TPoint b = ToSys(fromFirst ? x2 : x1, fromFirst ? y2 : y1);
  const TRect box = CircleBox(cx, cy, r);
  if (!filled) {
    FCanvas->Arc(box, a, b);
    return;
  }
  const TBrush saved = FCanvas->Brush();
  FCanvas->Brush() = {FCanvas->Pen().Color, bsSolid};
  FCanvas->Chord(box, a, b);
  FCanvas->Brush() = saved;
}

void TOut::Arc(double x1, double y1, double x2, double y2, double r) { DrawArc(x1, y1, x2, y2, r, false, false); }
void TOut::ArcBig(double x1, double y1, double x2, double y2, double r) { DrawArc(x1, y1, x2, y2, r, true, false); }
void TOut::FillArc(double x1, double y1, double x2, double y2, double r) { DrawArc(x1, y1, x2, y2, r, false, true); }
void TOut::FillArcBig(double x1, double y1, double x2, double y2, double r) {
  DrawArc(x1, y1, x2, y2, r, true, true);
}

void TOut::DrawWArc(double x1, double y1, double x2, double y2, double r, double w, bool longer) {
  if (!FCanvas) return;
  const int sw = SysWidth(w);
  if (sw <= 2) {
    const int savedWidth = FCanvas->Pen().Width;
    FCanvas->Pen().Width = std::max(sw, 0);
    DrawArc(x1, y1, x2, y2, r, longer, false);
    FCanvas->Pen().Width = savedWidth;
    return;
  }
  double cx, cy;
  if (!ArcCentre(x1, y1, x2, y2, r, cx, cy)) return;
  if (longer) iArc(cx, cy, r, x2, y2, x1, y1, w);
  else iArc(cx, cy, r, x1, y1, x2, y2, w);
}

void TOut::WArc(double x1, double y1, double x2, double y2, double r, double w) {
  DrawWArc(x1, y1, x2, y2, r, w, false);
}
void TOut::WArcBig(double x1, double y1, double x2, double y2, double r, double w) {
  DrawWArc(x1, y1, x2, y2, r, w, true);
}

void TOut::iArc(double x, double y, double r, double x1, double y1, double x2, double y2, double w) {
  if (!FCanvas) return;
  const double a0 = LineAngle(x, y, x1, y1);
  double sweep = LineAngle(x, y, x2, y2) - a0;
  if (sweep < 0) sweep += 360;
  const int count = std::max(ArcSteps(sweep, r, xrate), 1);
  const double step = sweep / count;
  const double ro = r + w / 2, ri = r - w / 2;
  auto at = [&](double radius, double degrees) {
    return ToSys(x + radius * std::cos(degrees * kDegree), y + radius * std::sin(degrees * kDegree));
  };
  for (int i = 0; i < count; ++i) {
    const double t = a0 + i * step;
    const TPoint quad[] = {at(ro, t), at(ri, t), at(ri, t + step), at(ro, t + step)};
    FillPixels(quad);
  }
}

int TOut::ArcPoint(TArcPoints& points, bool clockwise, double cx, double cy, double x1, double y1, double x2,
                   double y2, double r) const {
  const double a0 = LineAngle(cx, cy, x1, y1);
  double sweep = LineAngle(cx, cy, x2, y2) - a0;
  if (sweep < 0) sweep += 360;
  if (clockwise) sweep = 360 - sweep;
  const int n = std::clamp(ArcSteps(sweep, r, xrate), 0, kArcPointSlots - 1);
  for (int i = 0; i < n; ++i) {
    const double a = (clockwise ? a0 - i * sweep / n : a0 + i * sweep / n) * kDegree;
    points[static_cast<size_t>(i)] = ToSys(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  points[static_cast<size_t>(n)] = ToSys(x2, y2);
  return n;
}

// Walks the segment piece by piece through the style's lengths. A dot advances by one pen width
// (one pixel for thin pens) and counts against the length like a dash, so a style of dots ends
// too. A style with no lengths, or whose whole pattern spans less than a pixel, draws a plain
// line: walking it would take more steps than the line has pixels.
void TOut::DrawLine(const TLineType& lt, double ax, double ay, double ax1, double ay1) {
  if (!FCanvas) return;
  const double len = std::hypot(ax1 - ax, ay1 - ay);
  if (len <= 0) return;
  const int penWidth = FCanvas->Pen().Width;
  const double dotStep = UserWidth(penWidth >= 2 ? penWidth : 1);
  double period = 0;
  for (int i = 0; i < lt.Count(); ++i) period += lt.LineData(i) == 0 ? dotStep : std::fabs(lt.LineData(i));
  if (lt.Count() <= 0 || period * (xrate + yrate) / 2 < 1) {
    MoveTo(ax, ay);
    LineTo(ax1, ay1);
    return;
  }
  const double ux = (ax1 - ax) / len, uy = (ay1 - ay) / len;
  double px = ax, py = ay, remaining = len;
  int i = 0;
  while (remaining > 0) {
    const double v = lt.LineData(i);
    if (v > 0) {
      const double d = std::min(v, remaining);
      MoveTo(px, py);
      px += ux * d;
      py += uy * d;
      LineTo(px, py);
      remaining -= v;
    } else if (v < 0) {
      const double d = std::min(-v, remaining);
      px += ux * d;
      py += uy * d;
      remaining += v;
    } else {
      if (penWidth >= 2) {
        const TPoint c = ToSys(px + ux * dotStep / 2, py + uy * dotStep / 2);
        const int half = penWidth / 2;
        const TBrush savedBrush = FCanvas->Brush();
        FCanvas->Pen().Width = 0;
        FCanvas->Brush() = {FCanvas->Pen().Color, bsSolid};
        FCanvas->Ellipse({c.X - half, c.Y - half, c.X - half + penWidth, c.Y - half + penWidth});
        FCanvas->Brush() = savedBrush;
        FCanvas->Pen().Width = penWidth;
      } else {
        const TPoint p = ToSys(px, py);
        FCanvas->MoveTo(p.X, p.Y);
        FCanvas->LineTo(p.X + 1, p.Y);
      }
      px += ux * dotStep;
      py += uy * dotStep;
      remaining -= dotStep;
    }
    if (++i >= lt.Count()) i = 0;
  }
}

// -- Texts ------------------------------------------------------------------------------------

void TOut::OutText(double x, double y, std::string_view s) {
  if (!FCanvas) return;
  int top = ToSysY(y);
  if (!FScreenAixe && !FTextStartTop) top += FCanvas->Font().Height;
  FCanvas->TextOut(ToSysX(x), top, s);
}

void TOut::OutTextLine(double x, double y, double x1, double y1, double size, std::string_view s) {
  if (!FCanvas) return;
  const double b = LineAngle(x, y, x1, y1);
  int escapement;
  if (!FScreenAixe) {
    x += size * std::cos((b + 90) * kDegree);
    y += size * std::sin((b + 90) * kDegree);
    escapement = RoundPx(10 * b);
  } else {
    escapement = RoundPx(-10 * b);
  }
  TFont font = FCanvas->Font();
  font.Height = -RoundPx(FCanvas->Font().Size() * static_cast<double>(FCanvas->PixelsPerInch()) / 72);
  font.Orientation = escapement;
  font.Style = static_cast<TFontStyles>(font.Style & ~fsBold);
  font.Name = "宋体";
  FCanvas->SetFont(font);
  FCanvas->TextOut(ToSysX(x), ToSysY(y), s);
}

void TOut::RectText(double x, double y, double wid, double hi, double size, std::string_view s) {
  if (!FCanvas) return;
  FCanvas->Font().Height = -SysWidthY(size);
  int top = ToSysY(y);
  if (!FScreenAixe && !FTextStartTop) top += FCanvas->Font().Height;
  const TSize extent = FCanvas->TextExtent(s);
  const int left = ToSysX(x) + (SysWidthX(wid) - extent.cx) / 2;
  top += (SysWidthY(hi) - extent.cy) / 2;
  FCanvas->TextOut(left, top, s);
}

// -- TTrackCursor -----------------------------------------------------------------------------

TTrackCursor::TTrackCursor(TOut* outDev) : FOutDev(outDev) {}

TTrackCursor::~TTrackCursor() { hide(); }

TRect TTrackCursor::LineBounds(double x, double y, double x1, double y1) const {
  if (!FOutDev) return {};
  const TCanvas* canvas = FOutDev->Canvas();
  const int room = (canvas ? std::max(canvas->Pen().Width, 1) : 1) + 2;
  return Normalised(FOutDev->ToSys(x, y), FOutDev->ToSys(x1, y1)).Inflate(room, room);
}

void TTrackCursor::Invalidate(double x, double y, double x1, double y1) {
  if (OnInvalidate && FOutDev) OnInvalidate(LineBounds(x, y, x1, y1));
}

void TTrackCursor::Show(double x, double y, double x1, double y1) {
  if (disp) Invalidate(ox, oy, ox1, oy1);
  ox = x;
  oy = y;
  ox1 = x1;
  oy1 = y1;
  disp = true;
  Invalidate(ox, oy, ox1, oy1);
}

void TTrackCursor::hide() {
  if (!disp) return;
  disp = false;
  Invalidate(ox, oy, ox1, oy1);
}

void TTrackCursor::Paint() {
  if (!FOutDev || !FOutDev->Canvas() || !disp) return;
  TCanvas& canvas = *FOutDev->Canvas();
  const TPen saved = canvas.Pen();
  canvas.Pen().Color = FTrackColor;
  canvas.Pen().Mode = pmCopy;
  canvas.Pen().Style = psDot;
  bool handled = false;
  if (OnShow) OnShow(*this, *FOutDev, handled, ox, oy, ox1, oy1);
  if (!handled) Draw(ox, oy, ox1, oy1);
  canvas.Pen() = saved;
}

void TTrackCursor::Draw(double x, double y, double x1, double y1) {
  if (!FOutDev) return;
  FOutDev->MoveTo(x, y);
  FOutDev->LineTo(x1, y1);
}

void TAixeCursor::Draw(double x, double, double, double) {
  TOut* out = OutDev();
  if (!out || !out->Canvas()) return;
  TCanvas& canvas = *out->Canvas();
  const TPen pen = canvas.Pen();
  const TBrush brush = canvas.Brush();
  canvas.Pen().Color = clBlack;
  canvas.Pen().Style = psDot;
  canvas.Brush().Color = clWhite;
  const int px = out->ToSysX(x);
  canvas.Line(px, out->Top(), px, out->Top() + out->Height());
  canvas.Pen() = pen;
  canvas.Brush() = brush;
}

void DrawRulerTicks(TOut& out, double height) {
  if (!out.Canvas()) return;
  TCanvas& canvas = *out.Canvas();
  canvas.Pen().Width = 1;
  out.SetColor(clBlack);
  double left, top, width, shownHeight;
  out.GetWindow(left, top, width, shownHeight);
  out.MoveTo(left, height - 1);
  out.LineTo(left + width, height - 1);
  canvas.Brush().Style = bsClear;
  const bool fine = out.SysWidthX(100) > 35;
  for (int u = -200; u <= left + width; u += 10) {
    double from;
    if (u % 100 == 0) {
      out.OutText(u + out.UserWidthX(2), 0, std::to_string(u / 100));
      from = height / 3;
    } else if (u % 50 == 0) {
      from = height / 2;
    } else if (fine) {
      from = height * 2 / 3;
    } else {
      continue;
    }
    out.MoveTo(u, from);
    out.LineTo(u, height);
  }
}
