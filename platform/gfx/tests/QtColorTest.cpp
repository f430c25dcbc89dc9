#include "platform/gfx/QtColor.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "testsupport/GuiApp.h"

namespace {

TEST(QtColor, PlainColoursRoundTripAndSystemColoursFollowThePalette) {
  EnsureGuiApp();
  EXPECT_EQ(ToQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
  EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
  EXPECT_EQ(FromQColor(ToQColor(0x00A0B0C0)), 0x00A0B0C0u);

  const QPalette saved = QGuiApplication::palette();
  QPalette palette = saved;
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 20, 30));
  palette.setColor(QPalette::Active, QPalette::Button, QColor(40, 50, 60));
  QGuiApplication::setPalette(palette);
  EXPECT_EQ(ToQColor(clHighlight), QColor(10, 20, 30));
  EXPECT_EQ(ToQColor(clBtnFace), QColor(40, 50, 60));
  EXPECT_EQ(FromQColor(ToQColor(clBtnFace)), RGB(40, 50, 60));
  QGuiApplication::setPalette(saved);

  // Optional colours give the caller's fallback when there is one.
  EXPECT_EQ(ToQColor(clDefault, Qt::red), QColor(Qt::red));
  EXPECT_EQ(ToQColor(clNone, Qt::green), QColor(Qt::green));
  EXPECT_EQ(ToQColor(clNone), QColor(0xFF, 0xFF, 0xFF));
}

}  // namespace
