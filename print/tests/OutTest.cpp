#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "print/devices/LineType.h"
#include "print/devices/Out.h"
#include "testsupport/GuiApp.h"

namespace {

// Draws through a TOut over a w × h image (output rectangle the whole image, window 0, 0,
// winW × winH) and returns the image once the canvas is done with it.
QImage Drawn(int w, int h, double winW, double winH, const std::function<void(TOut&)>& draw, bool screenAixe = false) {
  EnsureGuiApp();
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    TOut out(&canvas, 0, 0, w, h);
    out.SetScreenAixe(screenAixe);
    out.SetWindow(0, 0, winW, winH);
    draw(out);
  }
  return image;
}

std::vector<TPoint> DarkPixels(const QImage& image) {
  std::vector<TPoint> dark;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 160) dark.push_back({x, y});
  return dark;
}

// The dark pixels of one row, as x positions.
std::set<int> DarkRow(const QImage& image, int y) {
  std::set<int> xs;
  for (int x = 0; x < image.width(); ++x)
    if (qGray(image.pixel(x, y)) < 160) xs.insert(x);
  return xs;
}

std::set<int> Range(int from, int to) {  // from .. to - 1
  std::set<int> s;
  for (int x = from; x < to; ++x) s.insert(x);
  return s;
}

QString PngFile(const QString& name) {
  QString folder = qEnvironmentVariable("LUMTREX_PNG_DIR");
  if (folder.isEmpty()) folder = QDir(QCoreApplication::applicationDirPath()).filePath("test-png");
  QDir().mkpath(folder);
  return QDir(folder).filePath(name + ".png");
}

}  // namespace

TEST(Out, RatesOffsetsAndWindows) {
  struct Case {
    const char* what;
    bool lock, mid;
    double xrate, yrate, xoft, yoft;
  };
  // 400 × 300 pixels over a 100 × 100 window.
  const Case cases[] = {
      {"locked: the smaller rate, room at the right", true, false, 3, 3, 0, 0},
      {"free: one rate per axis", false, false, 4, 3, 0, 0},
      {"locked and centred: the extra width split on both sides", true, true, 3, 3, -(400.0 / 3 - 100) / 2, 0},
      {"free and centred: offsets at the origin", false, true, 4, 3, 0, 0},
  };
  for (const Case& c : cases) {
    TOut out(nullptr, 0, 0, 400, 300);
    out.SetLockXyRate(c.lock);
    out.SetWindow(0, 0, 100, 100);
    if (c.mid) out.ReSizeMid();
    EXPECT_DOUBLE_EQ(out.XRate(), c.xrate) << c.what;
    EXPECT_DOUBLE_EQ(out.YRate(), c.yrate) << c.what;
    EXPECT_NEAR(out.XOft(), c.xoft, 1e-9) << c.what;
    EXPECT_NEAR(out.YOft(), c.yoft, 1e-9) << c.what;
  }
  TOut out(nullptr, 0, 0, 400, 300);
  EXPECT_EQ(out.ToSysX(100), 300);
  EXPECT_EQ(out.ToSysY(100), 0);  // y up: the top of the rectangle
  EXPECT_EQ(out.ToSysY(0), 300);
  out.SetScreenAixe(true);
  EXPECT_EQ(out.ToSysY(100), 300);

  // Sizes that are not positive leave the window as it was.
  out.SetWindow(10, 10, 0, 50);
  out.SetWindow(10, 10, 50, -1);
  double x, y, w, h;
  out.GetWindowEx(x, y, w, h);
  EXPECT_EQ(std::vector<double>({x, y, w, h}), std::vector<double>({0, 0, 100, 100}));
  out.GetWindow(x, y, w, h);  // the window shown: all of the 400 pixels
  EXPECT_DOUBLE_EQ(w, 400.0 / 3);
  EXPECT_DOUBLE_EQ(h, 100);

  // Moving and panning shift the offsets without rescaling.
  out.MoveWindowTo(20, 5);
  EXPECT_DOUBLE_EQ(out.XOft(), 20);
  EXPECT_DOUBLE_EQ(out.YOft(), 5);
  out.PanWindow(-5, 1);
  EXPECT_DOUBLE_EQ(out.XOft(), 15);
  out.GetWindowEx(x, y, w, h);
  EXPECT_EQ(std::vector<double>({x, y}), std::vector<double>({15, 6}));
  EXPECT_DOUBLE_EQ(out.XRate(), 3);
  EXPECT_EQ(out.SysWidth(2), 6);
  EXPECT_DOUBLE_EQ(out.UserWidth(6), 2);
}

TEST(Out, PixelsBackToUserValuesWithinAPixelInBothAxisModes) {
  for (bool screen : {false, true})
    for (int top : {0, 17, -40}) {
      TOut out(nullptr, top, 5, 400, 300);
      out.SetScreenAixe(screen);
      out.SetWindow(-50, 20, 73, 91);
      for (double v = 20; v < 110; v += 3.7) {
        EXPECT_NEAR(out.ToUserY(out.ToSysY(v)), v, 1 / out.YRate() + out.SnapSize()) << screen << " " << top << " " << v;
        EXPECT_NEAR(out.ToUserX(out.ToSysX(v - 70)), v - 70, 1 / out.XRate() + out.SnapSize());
      }
    }
}

TEST(Out, SnappingRoundsUpFromHalfAStep) {
  // 10 pixels a unit: pixel 12 converts to 1.2, 10 to 1.0, 15 to 1.5.
  TOut out(nullptr, 0, 0, 1000, 1000);
  out.SetSnapSize(0.5);
  const std::pair<int, double> cases[] = {{12, 1.5}, {10, 1.0}, {15, 2.0}, {14, 1.5}, {-3, 0.0}};
  for (auto [px, expected] : cases) EXPECT_DOUBLE_EQ(out.ToUserX(px), expected) << px;
  out.SetAutoSnap(false);
  EXPECT_DOUBLE_EQ(out.ToUserX(12), 1.2);
  out.SetAutoSnap(true);
  out.SetSnapSize(0);
  EXPECT_DOUBLE_EQ(out.ToUserX(12), 1.2);
  out.SetSnapSize(0.12345678);
  EXPECT_DOUBLE_EQ(out.SnapSize(), 0.123457);
}

TEST(Out, ArcCentreAndArcs) {
  double cx, cy;
  struct Centre {
    double x1, y1, x2, y2, r;
    bool found;
    double cx, cy;
  };
  const double m = std::sqrt(11.0);
  const Centre centres[] = {
      {0, 0, 10, 0, 5, true, 5, 0},        // the points 2r apart: the midpoint
      {0, 0, 10, 0, 6, true, 5, m},        // left of a rightward chord: above
      {10, 0, 0, 0, 6, true, 5, -m},       // left of a leftward chord: below
      {0, 10, 0, 0, 6, true, m, 5},        // downward chord: to the right
      {0, 0, 0, 10, 6, true, -m, 5},       // upward chord: to the left
      {0, 0, 6, 8, 6, true, 3 - 4 * m / 5, 4 + 3 * m / 5},  // slanted, left of the direction
      {0, 0, 10, 0, 4, false, 0, 0},       // too far apart
      {3, 3, 3, 3, 4, false, 0, 0},        // the same point
  };
  for (const Centre& c : centres) {
    ASSERT_EQ(ArcCentre(c.x1, c.y1, c.x2, c.y2, c.r, cx, cy), c.found) << c.x2 << "," << c.y2;
    if (!c.found) continue;
    EXPECT_NEAR(cx, c.cx, 1e-9);
    EXPECT_NEAR(cy, c.cy, 1e-9);
  }

  // 10 pixels a unit: points 10 units apart with R 5 give a half circle on one side of the chord,
  // the same half in user terms in both axis modes; R 4 draws nothing.
  for (bool screen : {false, true}) {
    TOut probe(nullptr, 0, 0, 200, 200);
    probe.SetScreenAixe(screen);
    probe.SetWindow(0, 0, 20, 20);
    probe.SetAutoSnap(false);
    auto userYs = [&](const QImage& image) {
      std::vector<double> ys;
      for (TPoint p : DarkPixels(image)) ys.push_back(probe.ToUserY(p.Y));
      std::sort(ys.begin(), ys.end());
      return ys;
    };
    const QImage half = Drawn(200, 200, 20, 20, [](TOut& o) { o.Arc(5, 10, 15, 10, 5); }, screen);
    std::vector<double> ys = userYs(half);
    ASSERT_GT(ys.size(), 20u) << screen;
    EXPECT_NEAR(ys.front(), 5, 0.3) << screen;  // down to the bottom of the circle (pixels of the outline box)
    EXPECT_LE(ys.back(), 10.2) << screen;       // nothing above the chord
    EXPECT_TRUE(DarkPixels(Drawn(200, 200, 20, 20, [](TOut& o) { o.Arc(5, 10, 15, 10, 4); }, screen)).empty());

    // R 6: the shorter arc bulges 6 − √11 below the chord, the longer one reaches 6 + √11 above.
    ys = userYs(Drawn(200, 200, 20, 20, [](TOut& o) { o.Arc(5, 10, 15, 10, 6); }, screen));
    ASSERT_FALSE(ys.empty());
    EXPECT_NEAR(ys.front(), 10 - (6 - m), 0.3) << screen;
    EXPECT_LE(ys.back(), 10.2);
    ys = userYs(Drawn(200, 200, 20, 20, [](TOut& o) { o.ArcBig(5, 10, 15, 10, 6); }, screen));
    ASSERT_FALSE(ys.empty());
    EXPECT_NEAR(ys.back(), 10 + m + 6, 0.3) << screen;
    EXPECT_GE(ys.front(), 9.8);

    // The filled segment of the shorter arc lies below the chord in both modes, the longer above.
    ys = userYs(Drawn(200, 200, 20, 20, [](TOut& o) { o.FillArc(5, 10, 15, 10, 6); }, screen));
    ASSERT_FALSE(ys.empty());
    EXPECT_LE(ys.back(), 10.2) << screen;
    ys = userYs(Drawn(200, 200, 20, 20, [](TOut& o) { o.FillArcBig(5, 10, 15, 10, 6); }, screen));
    ASSERT_FALSE(ys.empty());
    EXPECT_GE(ys.front(), 9.8) << screen;
  }

  // A chord of 3 pixels or less is drawn as a straight line.
  const std::vector<TPoint> tiny = DarkPixels(Drawn(200, 200, 20, 20, [](TOut& o) { o.Arc(5, 10, 5.3, 10, 100); }));
  ASSERT_FALSE(tiny.empty());
  for (TPoint p : tiny) EXPECT_EQ(p.Y, 100);
}

TEST(Out, ArcPointCountsAndPoints) {
  TOut out(nullptr, 0, 0, 400, 300);  // 3 pixels a unit
  out.SetWindow(0, 0, 100, 100);
  TArcPoints points;
  points.fill({-1, -1});
  // Clockwise from a point back to itself: the whole circle, capped at 32 points.
  EXPECT_EQ(out.ArcPoint(points, true, 50, 50, 80, 50, 80, 50, 30), 32);
  EXPECT_EQ(points[0], out.ToSys(80, 50));
  EXPECT_EQ(points[8], out.ToSys(50, 20));  // a quarter turn clockwise: below the centre
  EXPECT_EQ(points[32], out.ToSys(80, 50));
  // Counter-clockwise from the same point to itself: no sweep, 2 points at the start.
  EXPECT_EQ(out.ArcPoint(points, false, 50, 50, 80, 50, 80, 50, 30), 2);
  EXPECT_EQ(points[2], out.ToSys(80, 50));
  // A quarter counter-clockwise: min(round(π/2 × 30 × 3 / 15) + 2, 90 / 5 + 2) = 11 points.
  const int n = out.ArcPoint(points, false, 50, 50, 80, 50, 50, 80, 30);
  EXPECT_EQ(n, 11);
  for (int i = 0; i <= n; ++i) {
    const double dx = points[static_cast<size_t>(i)].X - out.ToSysX(50);
    const double dy = points[static_cast<size_t>(i)].Y - out.ToSysY(50);
    EXPECT_NEAR(std::hypot(dx, dy), 90, 1.5) << i;
    EXPECT_LE(dy, 0) << i;  // upper half on screen
  }
  EXPECT_EQ(points[static_cast<size_t>(n)], out.ToSys(50, 80));
  // A tiny radius takes the fewer steps by length.
  EXPECT_EQ(out.ArcPoint(points, false, 50, 50, 50.1, 50, 50, 50.1, 0.1), 2);
}

TEST(Out, DashedLinesFollowTheStyleAndCutTheLastPiece) {
  // 10 pixels a unit, a horizontal line 3.5 units long at y 5.
  struct Case {
    const char* what;
    TLineType style;
    double length;
    std::set<int> expected;
  };
  std::set<int> dashes = Range(0, 10);
  for (int x : Range(15, 25)) dashes.insert(x);
  for (int x : Range(30, 35)) dashes.insert(x);
  std::set<int> dashes2 = Range(0, 10);
  for (int x : Range(15, 20)) dashes2.insert(x);
  std::set<int> dots;
  for (int x = 0; x < 35; x += 2) dots.insert(x);
  const std::vector<Case> cases = {
      {"1, -0.5: the last dash cut at the end point", TLineType("D", "A", {1, -0.5}), 3.5, dashes},
      {"ending inside a gap", TLineType("D", "A", {1, -0.5}), 2.0, dashes2},
      {"dots and one-pixel gaps", TLineType("P", "A", {0, -0.1}), 3.5, dots},
      {"no lengths: a plain line", TLineType("N", "A", {}), 3.5, Range(0, 35)},
      {"a pattern shorter than a pixel: a plain line", TLineType("S", "A", {0.01, -0.01}), 3.5, Range(0, 35)},
  };
  for (const Case& c : cases) {
    const QImage image = Drawn(100, 100, 10, 10, [&](TOut& o) { o.DrawLine(c.style, 0, 5, c.length, 5); });
    EXPECT_EQ(DarkRow(image, 50), c.expected) << c.what;
    EXPECT_EQ(DarkPixels(image).size(), c.expected.size()) << c.what;
  }
  // Thick pens draw dots as filled circles one pen width apart; the line still ends.
  const QImage thick = Drawn(100, 100, 10, 10, [](TOut& o) {
    o.Canvas()->Pen().Width = 4;
    o.DrawLine(TLineType("P", "A", {0}), 0, 5, 3.5, 5);
  });
  EXPECT_FALSE(DarkRow(thick, 50).empty());
  EXPECT_LE(*DarkRow(thick, 50).rbegin(), 40);
}

TEST(Out, WideLinesTextsAndFilledShapes) {
  // A line 2 units wide (20 pixels) is a filled band; a thin one a pen line.
  const QImage wide = Drawn(100, 100, 10, 10, [](TOut& o) { o.WLine(1, 5, 9, 5, 2); });
  EXPECT_EQ(qGray(wide.pixel(50, 41)), 0);
  EXPECT_EQ(qGray(wide.pixel(50, 59)), 0);
  EXPECT_EQ(qGray(wide.pixel(50, 37)), 255);
  EXPECT_EQ(qGray(wide.pixel(50, 63)), 255);
  int penWidthAfter = -1;
  const QImage thin = Drawn(100, 100, 10, 10, [&](TOut& o) {
    o.WLine(1, 5, 9, 5, 0.2);
    penWidthAfter = o.Canvas()->Pen().Width;
  });
  EXPECT_EQ(DarkPixels(thin).size(), 80u * 2);  // a 2-pixel pen
  EXPECT_EQ(penWidthAfter, 0);

  // Y up: the point is the text's lower left; TextStartTop: its top.
  for (bool startTop : {false, true}) {
    const QImage text = Drawn(200, 200, 20, 20, [&](TOut& o) {
      o.SetTextStartTop(startTop);
      o.Canvas()->Font().Height = -20;
      o.OutText(5, 10, "HE墨");
    });
    const std::vector<TPoint> dark = DarkPixels(text);
    ASSERT_FALSE(dark.empty());
    for (TPoint p : dark) {
      if (startTop) EXPECT_GE(p.Y, 100);
      else EXPECT_LT(p.Y, 102);
      EXPECT_GE(p.X, 50);
    }
  }

  // A filled circle keeps the pen width and brush; a filled rectangle fills in the pen colour.
  TPen penAfter;
  TBrush brushAfter;
  const QImage shapes = Drawn(100, 100, 10, 10, [&](TOut& o) {
    o.Canvas()->Pen().Width = 3;
    o.SetColor(clRed);
    o.FillCircle(3, 3, 2);
    o.FillRect(6, 6, 9, 9);
    penAfter = o.Canvas()->Pen();
    brushAfter = o.Canvas()->Brush();
  });
  EXPECT_EQ(penAfter.Width, 3);
  EXPECT_EQ(brushAfter, TBrush());
  EXPECT_EQ(shapes.pixel(30, 70), qRgb(255, 0, 0));  // circle centre (3, 3): y up
  EXPECT_EQ(shapes.pixel(75, 25), qRgb(255, 0, 0));
  EXPECT_EQ(shapes.pixel(30, 30), qRgb(255, 255, 255));
}

TEST(TrackCursor, AnOverlayLineRepaintedWhereItWasAndWhereItGoes) {
  EnsureGuiApp();
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(image);
  TOut out(&canvas, 0, 0, 100, 100);  // 1 pixel a unit, y up
  std::vector<TRect> invalid;
  {
    TTrackCursor cursor(&out);
    cursor.OnInvalidate = [&](const TRect& r) { invalid.push_back(r); };
    EXPECT_FALSE(cursor.Display());
    cursor.hide();  // not shown: nothing
    EXPECT_TRUE(invalid.empty());
    cursor.Show(10, 90, 50, 90);
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_TRUE(invalid[0].Contains({10, 10}));
    EXPECT_TRUE(invalid[0].Contains({50, 10}));
    cursor.Show(20, 20, 20, 60);  // the old place, then the new one
    ASSERT_EQ(invalid.size(), 3u);
    EXPECT_TRUE(invalid[1].Contains({30, 10}));
    EXPECT_TRUE(invalid[2].Contains({20, 60}));
    EXPECT_EQ(cursor.PosY1(), 60);

    canvas.Pen() = TPen{clBlue, 1, psSolid, pmXor};
    cursor.SetTrackColor(clRed);
    cursor.Paint();
    EXPECT_EQ(canvas.Pen(), (TPen{clBlue, 1, psSolid, pmXor}));  // pen restored
    // Painted dotted in the track colour, never xor: some pixels of the line red, some white.
    int red = 0, white = 0;
    for (int y = 41; y <= 80; ++y) {
      if (image.pixel(20, y) == qRgb(255, 0, 0)) ++red;
      if (image.pixel(20, y) == qRgb(255, 255, 255)) ++white;
    }
    EXPECT_GT(red, 5);
    EXPECT_GT(white, 5);

    // A handler that draws itself keeps Draw from drawing.
    int handlerCalls = 0;
    cursor.OnShow = [&](TTrackCursor&, TOut&, bool& handled, double x, double, double, double) {
      ++handlerCalls;
      EXPECT_EQ(x, 20);
      handled = true;
    };
    image.fill(Qt::white);
    cursor.Paint();
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_TRUE(DarkPixels(image).empty());
    invalid.clear();
  }
  // Destroying the cursor hid it.
  EXPECT_EQ(invalid.size(), 1u);
}

// Draws a sample sheet through the kit (styles, arcs, a ruler) and writes it as a PNG to look at.
TEST(Out, SampleSheetPng) {
  const TLineType dash("DASH", "A", {4, -2});
  const TLineType center("CENTER", "A", {8, -2, 0, -2});
  const TLineType dots("DOT", "A", {0, -1.5});
  const QImage image = Drawn(640, 420, 640, 420, [&](TOut& o) {
    o.Clear(clWhite);
    // A ruler in 0.1 mm units along the top, y down as on screen.
    o.SetScreenAixe(true);
    o.SetColor(clBlack);
    o.MoveTo(0, 40);
    o.LineTo(640, 40);
    for (int x = 0; x <= 620; x += 10) {
      const double from = x % 100 == 0 ? 40.0 / 3 : x % 50 == 0 ? 20 : 40.0 * 2 / 3;
      o.MoveTo(x, from);
      o.LineTo(x, 40);
      if (x % 100 == 0) {
        o.Canvas()->Font().Height = -11;
        o.SetTextStartTop(true);
        o.OutText(x + 2, 0, std::to_string(x / 100));
      }
    }
    o.SetColor(clRed);
    const TFPoint triangle[] = {{500, 40}, {509, 33}, {491, 33}};
    o.FillPolay(triangle, 3);
    // Line styles, y up again.
    o.SetScreenAixe(false);
    o.SetColor(clBlack);
    double y = 340;
    for (const TLineType* style : {&dash, &center, &dots}) {
      o.DrawLine(*style, 20, y, 300, y);
      o.SetTextStartTop(false);
      o.OutText(310, y + 6, style->Name());
      y -= 30;
    }
    o.SetColor(clBlue);
    o.WLine(20, 240, 300, 200, 8);
    o.SetColor(clGreen);
    o.Arc(380, 300, 480, 300, 60);
    o.ArcBig(380, 300, 480, 300, 60);
    o.SetColor(RGB(200, 120, 0));
    o.WArc(380, 150, 480, 150, 50, 10);
    o.SetColor(clFuchsia);
    o.FillArc(520, 150, 600, 150, 40);
    o.SetColor(clBlack);
    o.Circle(560, 300, 40);
    o.CrossLine(560, 300);
    o.Rectangle(20, 20, 300, 120);
    o.SetColor(clNavy);
    o.OutTextLine(40, 40, 280, 100, 4, "沿线文字 along");
  });
  ASSERT_TRUE(image.save(PngFile("drawing-kit")));
  EXPECT_GT(DarkPixels(image).size(), 2000u);
}
