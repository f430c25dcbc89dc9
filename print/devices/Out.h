// The drawing kit: TOut draws on a canvas in user coordinates. It maps a window of the user
// plane (real units, y up unless ScreenAixe) onto a rectangle of the canvas (pixels) and draws
// lines, rectangles, circles, arcs, wide lines and arcs, filled shapes, texts and dashed lines
// of the line styles (LineType.h), with grid snapping of the converted user values.
// TTrackCursor is a rubber-band line over a TOut, painted as an overlay.
//
// Rounding to pixels goes to the nearest integer, halves to even. The designer views and the
// rich-text editor derive from TOut for their rulers and override the empty view operations
// (Redraw, SetCursor and the axis ones).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/gfx/Canvas.h"

class TLineType;

// A point of the user plane.
struct TFPoint {
  double X = 0;
  double Y = 0;
};

// The room ArcPoint fills: at most 32 points along the arc and the end point.
inline constexpr int kArcPointSlots = 33;
using TArcPoints = std::array<TPoint, kArcPointSlots>;

// The direction from p to q in degrees, 0 .. 360 (y up): 90 straight up, 270 straight down
// (also for q = p).
double LineAngle(double px, double py, double qx, double qy) noexcept;

// The centre of the circle of radius r through (x1, y1) and (x2, y2) that lies on the left of
// the direction from the first point to the second (y up); the midpoint when the points are
// 2r apart. False when the points coincide or lie more than 2r apart.
bool ArcCentre(double x1, double y1, double x2, double y2, double r, double& cx, double& cy) noexcept;

class TOut {
public:
  // Draws on `canvas` (not owned; may be none until SetCanvas) in the output rectangle
  // (top, left, width, height in pixels) over the default window 0, 0, 100 × 100.
  TOut(TCanvas* canvas, int top, int left, int width, int height);
  virtual ~TOut();
  TOut(const TOut&) = delete;
  TOut& operator=(const TOut&) = delete;

  // -- View operations ------------------------------------------------------------------------
  // Rates and offsets from the output rectangle and the window; with LockXyRate the smaller
  // rate serves both axes, leaving room at the right or the far end of the y axis.
  virtual void ReSize();
  // The same rates, but with LockXyRate the window is centred along the axis with room.
  virtual void ReSizeMid();
  // Left to the views that draw; nothing here.
  virtual void Redraw();
  virtual void SetCursor(double x, double y);
  virtual void XAixNum();
  virtual void YAixNum();
  virtual void XAixeSize();
  virtual void YAixeSize();
  virtual void ShowNum(double x, double y, double value);
  virtual void ShowNumAny(double x, double y, std::string_view text);

  // -- Canvas and window ----------------------------------------------------------------------
  // The canvas drawn on (none: drawing calls do nothing). A view sets the canvas of each paint.
  TCanvas* Canvas() const noexcept { return FCanvas; }
  void SetCanvas(TCanvas* canvas) noexcept { FCanvas = canvas; }
  // Sets the output rectangle and calls ReSize.
  void SetCanvasRange(int top, int left, int width, int height);
  // Sets the window origin and size and calls ReSize; ignored unless both sizes are above 0.
  void SetWindow(double x, double y, double width, double height);
  // The window as set.
  void GetWindowEx(double& x, double& y, double& width, double& height) const noexcept;
  // The window shown: xoft, yoft, width / xrate, height / yrate.
  void GetWindow(double& x, double& y, double& width, double& height) const noexcept;
  // The extreme window (the whole drawing): xmin, ymin, xmax, ymax.
  void SetWindowMax(double x, double y, double width, double height) noexcept;
  void GetWindowMax(double& minx, double& miny, double& maxx, double& maxy) const noexcept;
  // Moves the origin to (x, y), shifting the shown offsets by the change; no rescale.
  void MoveWindowTo(double x, double y) noexcept;
  // Adds (dx, dy) to the origin and to the shown offsets.
  void PanWindow(double dx, double dy) noexcept;

  // -- Properties -----------------------------------------------------------------------------
  bool LockXyRate() const noexcept { return FLockXyRate; }
  void SetLockXyRate(bool value) noexcept { FLockXyRate = value; }
  // Y axis downwards as on screen; a change rescales.
  bool ScreenAixe() const noexcept { return FScreenAixe; }
  void SetScreenAixe(bool value);
  bool AutoSnap() const noexcept { return FAutoSnap; }
  void SetAutoSnap(bool value) noexcept { FAutoSnap = value; }
  double SnapSize() const noexcept { return FSnapSize; }
  // Stores the value rounded to 6 decimals.
  void SetSnapSize(double value) noexcept;
  int CrossSize() const noexcept { return FCrossSize; }
  void SetCrossSize(int value) noexcept { FCrossSize = value; }
  double LineTypeRate() const noexcept { return FLineTypeRate; }
  void SetLineTypeRate(double value) noexcept { FLineTypeRate = value; }
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool value) noexcept { FTransparent = value; }
  // Text positions are the top of the text (else, with the y axis up, its lower left).
  bool TextStartTop() const noexcept { return FTextStartTop; }
  void SetTextStartTop(bool value) noexcept { FTextStartTop = value; }
  double XRate() const noexcept { return xrate; }
  double YRate() const noexcept { return yrate; }
  double XOft() const noexcept { return xoft; }
  double YOft() const noexcept { return yoft; }
  int Top() const noexcept { return FTop; }
  int Left() const noexcept { return FLeft; }
  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }

  // Axis layout sizes for views that draw axes; the kit does not use them.
  int AixeDmSize = 0, AixeSize = 0, AixeBzSize = 0, AixeBzSize1 = 0, AixeDmSpace = 0, AixeBzSpace = 0;

  // -- Conversions ----------------------------------------------------------------------------
  int ToSysX(double x) const noexcept;
  int ToSysY(double y) const noexcept;
  TPoint ToSys(double x, double y) const noexcept { return {ToSysX(x), ToSysY(y)}; }
  // Pixel to user value, snapped: SnapSize × round(v / SnapSize + 0.5) with AutoSnap and a
  // SnapSize other than 0.
  double ToUserX(int px) const noexcept;
  double ToUserY(int py) const noexcept;
  // Widths: user units to pixels by the mean rate (or one axis's), and back.
  int SysWidth(double w) const noexcept;
  double UserWidth(int px) const noexcept;
  int SysWidthX(double w) const noexcept;
  int SysWidthY(double w) const noexcept;
  double UserWidthX(int px) const noexcept;
  double UserWidthY(int px) const noexcept;

  // -- Pen and canvas -------------------------------------------------------------------------
  // Sets the pen colour; returns the previous one.
  TColor SetColor(TColor color);
  // Sets the pen mode; returns the previous one.
  TPenMode SetMode(TPenMode mode);
  // Fills the output rectangle with `color`.
  void Clear(TColor color);
  // The canvas focus frame of a user rectangle (left, top, right, bottom).
  void DrawFocusRect(double left, double top, double right, double bottom);

  // -- Drawing (user coordinates; filled shapes fill in the pen colour) ------------------------
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // From x 0 to xmax at y; from y 0 to ymax at x.
  void HorzLine(double y);
  void VertLine(double x);
  // An X-shaped mark, diagonals of half size CrossSize pixels.
  void CrossLine(double x, double y);
  // Outline by four lines.
  void Rectangle(double x1, double y1, double x2, double y2);
  void FillRect(double x1, double y1, double x2, double y2);
  void Circle(double x, double y, double r);
  // A circle in the pixel box (x1, y1)..(x2, y2), as two half arcs.
  void iCircle(int x1, int y1, int x2, int y2);
  // A filled circle, drawn with pen width 0 (width and brush restored).
  void FillCircle(double x, double y, double r);
  // A filled polygon of the first `count` points (at most as many as given); the pen width is
  // set to 0 and left so.
  void FillPolay(std::span<const TFPoint> points, int count);
  // A line w units wide: a pen line while SysWidth(w) <= 2 (pen width 0 afterwards), else the
  // filled rectangle w wide centred on the segment.
  void WLine(double x1, double y1, double x2, double y2, double w);
  // The shorter (Arc) and the longer (ArcBig) arc of radius r through both points, centre by
  // ArcCentre; nothing when there is none. Arc draws a straight line instead when the chord is
  // 3 pixels or less.
  void Arc(double x1, double y1, double x2, double y2, double r);
  void ArcBig(double x1, double y1, double x2, double y2, double r);
  // The filled circle segments between the chord and the shorter, the longer arc.
  void FillArc(double x1, double y1, double x2, double y2, double r);
  void FillArcBig(double x1, double y1, double x2, double y2, double r);
  // Arcs w units wide: pen arcs while SysWidth(w) <= 2, else ring segments by iArc.
  void WArc(double x1, double y1, double x2, double y2, double r, double w);
  void WArcBig(double x1, double y1, double x2, double y2, double r, double w);
  // A ring segment w wide around (x, y) at radius r, counter-clockwise from the angle of
  // (x1, y1) to the angle of (x2, y2), as filled quadrilaterals.
  void iArc(double x, double y, double r, double x1, double y1, double x2, double y2, double w);
  // Fills `points` with n pixel points along the arc of radius r around (cx, cy) from the angle
  // of (x1, y1) to the angle of (x2, y2) (counter-clockwise, or clockwise), n at most 32, and
  // point n with the pixel of (x2, y2); returns n.
  int ArcPoint(TArcPoints& points, bool clockwise, double cx, double cy, double x1, double y1, double x2,
               double y2, double r) const;
  // A dashed line of style `lt` from (ax, ay) to (ax1, ay1): positive lengths dashes, negative
  // gaps, 0 dots, the pattern repeated and the last piece cut at the end point.
  void DrawLine(const TLineType& lt, double ax, double ay, double ax1, double ay1);

  // -- Texts ----------------------------------------------------------------------------------
  // Text at a point (its top with ScreenAixe or TextStartTop, else its lower left).
  void OutText(double x, double y, std::string_view s);
  // Text rotated along the direction from (x, y) to (x1, y1), in "宋体" at the canvas font's
  // size; without ScreenAixe it stands `size` units to the left of the line.
  void OutTextLine(double x, double y, double x1, double y1, double size, std::string_view s);
  // Text `size` units high centred in the box wid × hi at (x, y).
  void RectText(double x, double y, double wid, double hi, double size, std::string_view s);

protected:
  // The pixel box of the circle of radius r around (x, y), normalised.
  TRect CircleBox(double x, double y, double r) const noexcept;
  // Draws the canvas arc of radius r around (cx, cy) counter-clockwise on screen from the ray
  // through the first point to the ray through the second.
  void CanvasArc(double cx, double cy, double r, double fromX, double fromY, double toX, double toY);
  // A filled polygon of pixel points in the pen colour; the brush is restored.
  void FillPixels(std::span<const TPoint> points);
  // Shared by Arc / ArcBig and FillArc / FillArcBig.
  void DrawArc(double x1, double y1, double x2, double y2, double r, bool longer, bool filled);
  void DrawWArc(double x1, double y1, double x2, double y2, double r, double w, bool longer);
  double Snap(double v) const noexcept;

  TCanvas* FCanvas = nullptr;
  int FWidth = 0, FHeight = 0;
  int FTop = 0, FLeft = 0;
  bool FLockXyRate = true;
  bool FScreenAixe = false;
  bool FAutoSnap = true;
  double FSnapSize = 0.001;
  double FWinWidth = 100, FWinHeight = 100;
  int FCrossSize = 7;
  double FLineTypeRate = 1.0;
  bool FTransparent = false;
  bool FTextStartTop = false;
  double FWinX0 = 0, FWinY0 = 0;
  double xrate = 1, yrate = 1;
  double xoft = 0, yoft = 0;
  double xmin = 0, ymin = 0, xmax = 100, ymax = 100;
};

class TTrackCursor;

// Called before the cursor line is painted: set `handled` when the handler drew it itself.
using TOnTrackShowEnvent = std::function<void(TTrackCursor& sender, TOut& out, bool& handled, double x, double y,
                                              double x1, double y1)>;

// A rubber-band line over a TOut. The line is an overlay: Show and hide only change what is
// shown and report the pixel area that needs repainting through OnInvalidate; the owning view
// repaints its content there and calls Paint last, so nothing is drawn twice to erase it.
class TTrackCursor {
public:
  // Not shown, black; `outDev` is not owned and must outlive the cursor.
  explicit TTrackCursor(TOut* outDev);
  // Hides the line first.
  virtual ~TTrackCursor();
  TTrackCursor(const TTrackCursor&) = delete;
  TTrackCursor& operator=(const TTrackCursor&) = delete;

  // Shows the line from (x, y) to (x1, y1), replacing the line shown before.
  void Show(double x, double y, double x1, double y1);
  // Takes the shown line away; nothing when none is shown.
  void hide();
  // Paints the shown line on the TOut's canvas: the pen in TrackColor, dotted, then OnShow and,
  // unless it drew, Draw; the pen is restored. Nothing without a TOut, a canvas or a line.
  void Paint();
  // Draws the line through the TOut with the current pen.
  virtual void Draw(double x, double y, double x1, double y1);

  bool Display() const noexcept { return disp; }
  double PosX() const noexcept { return ox; }
  double PosY() const noexcept { return oy; }
  double PosX1() const noexcept { return ox1; }
  double PosY1() const noexcept { return oy1; }
  TColor TrackColor() const noexcept { return FTrackColor; }
  void SetTrackColor(TColor color) { FTrackColor = color; }
  TOut* OutDev() const noexcept { return FOutDev; }

  TOnTrackShowEnvent OnShow;
  // Told the pixel rectangle whose look changed (the old line's, then the new line's).
  std::function<void(const TRect&)> OnInvalidate;

protected:
  // The pixel rectangle covered by the line from (x, y) to (x1, y1) with room for the pen.
  TRect LineBounds(double x, double y, double x1, double y1) const;
  void Invalidate(double x, double y, double x1, double y1);

  bool disp = false;
  double ox = 0, oy = 0, ox1 = 0, oy1 = 0;
  TColor FTrackColor = clBlack;
  TOut* FOutDev;
};

// The axis cursor of the rulers: a black dotted vertical line at x over the whole output
// rectangle, white behind the dots, painted as an overlay like every track cursor.
class TAixeCursor : public TTrackCursor {
public:
  using TTrackCursor::TTrackCursor;
  // The line at x (the other coordinates are not used); pen and brush are restored.
  void Draw(double x, double y, double x1, double y1) override;
};

// The scale of a millimetre ruler on `out`, whose window the caller set: x in 0.1 mm, y in
// pixels downwards over `height`. A base line along the bottom; ticks every millimetre from
// −20 mm to the right edge: centimetres from a third of the height with their number 2 pixels
// right of the tick (in the canvas font), half centimetres from half the height, the others
// from two thirds and only while a centimetre is wider than 35 pixels. The pen is black.
void DrawRulerTicks(TOut& out, double height);
