// Windows the program places stay wholly on the screen, their frame and title bar included:
// asked to stand above or left of the screen, beyond its right or lower edge, or to be larger
// than it, they are moved in and made smaller.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

#include "base/ui/kit/ScreenPlace.h"
#include "testsupport/QtTestApp.h"

namespace {

QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The window with the frame allowed for it, as it will stand on the screen.
QRect Outer(const QWidget& window) { return QRect(window.pos(), window.size().grownBy(kAssumedFrame)); }

}  // namespace

TEST(ScreenPlace, AWindowPlacedAnywhereLiesWhollyOnTheScreen) {
  EnsureQtApp();
  const QRect area = Area();
  struct TCase {
    const char* Name;
    QSize Size;
    QPoint Wanted;
  };
  const TCase cases[] = {
      {"above and left of the screen (the designer at -90,-70)", QSize(300, 200), QPoint(-90, -70)},
      {"beyond the lower right corner", QSize(300, 200), area.bottomRight() - QPoint(10, 10)},
      {"larger than the screen", area.size() + QSize(640, 300), QPoint(-90, -70)},
      {"where it fits", QSize(200, 100), area.topLeft() + QPoint(20, 30)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QWidget window;
    window.resize(c.Size);
    PlaceOnScreen(window, c.Wanted);
    EXPECT_TRUE(area.contains(Outer(window))) << Outer(window).x() << "," << Outer(window).y() << " "
                                              << Outer(window).width() << "x" << Outer(window).height();
    EXPECT_EQ(window.size(), c.Size.boundedTo(area.size().shrunkBy(kAssumedFrame)));
  }
  // Where it fits, it stands where it was asked to.
  QWidget fits;
  fits.resize(200, 100);
  PlaceOnScreen(fits, area.topLeft() + QPoint(20, 30));
  EXPECT_EQ(fits.pos(), area.topLeft() + QPoint(20, 30));
}

TEST(ScreenPlace, AWindowCentredOverALargerOneOrOverNoneStaysOnTheScreen) {
  EnsureQtApp();
  const QRect area = Area();
  QWidget window;
  window.resize(area.size() * 9 / 10);
  // Over a window wider than the screen and partly above it (the batch dialog at -2,-2).
  PlaceCentred(window, QRect(QPoint(-2, -2), area.size() + QSize(400, 160)));
  EXPECT_TRUE(area.contains(Outer(window)));
  QWidget small;
  small.resize(200, 100);
  PlaceCentred(small, QRect());
  EXPECT_TRUE(area.contains(Outer(small)));
  EXPECT_LE(std::abs(Outer(small).center().x() - area.center().x()), 1) << "centred on the screen";
  // Made no larger than the screen without being moved.
  QWidget large;
  large.resize(area.size() * 2);
  FitIntoScreen(large);
  EXPECT_EQ(large.size(), area.size().shrunkBy(kAssumedFrame));
}
