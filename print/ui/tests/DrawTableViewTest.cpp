// The design surface widget under simulated mouse and key events (offscreen), and a picture
// of it: print_ui_tests writes draw_table_view.png into the test's temporary folder when
// LUMTREX_KEEP_PNG names a folder.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>

#include "print/ui/DrawTableView.h"
#include "print/tests/PrintTableTestSupport.h"
#include "PrintUiTestApp.h"

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, mods);
  QApplication::sendEvent(w, &e);
}

void DragWith(QWidget* w, QPoint from, QPoint to) {
  Send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Send(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  Send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

TEST(DrawTableView, MouseDrawsMovesAndEditsCells) {
  App();
  print_test::TPrintSetupScope setup;
  TDrawTable table(nullptr);
  table.Add(20, ftLeft, 1, "a", "项目");
  table.Add(30, ftMid, 2, "b", "备注");
  TDrawTableView view(table, 640, 420);
  view.show();
  const QPoint page(table.PageLeft(), table.PageTop());
  TVarList args{Variant(1)};
  Variant v;
  ASSERT_TRUE(table.ExpGetFunc("SETDESIGN", args, v));
  table.FCanDraw = true;
  DragWith(&view, page + QPoint(20, 80), page + QPoint(26, 85));  // under 9 pixels: nothing
  EXPECT_EQ(table.Cells.size(), 2u);
  DragWith(&view, page + QPoint(20, 80), page + QPoint(180, 140));
  ASSERT_EQ(table.Cells.size(), 3u);
  table.Cells[2]->SetCaption("新单元");
  table.FCanDraw = false;
  // Pressing within 4 pixels of the corner sizes it both ways.
  DragWith(&view, page + QPoint(179, 139), page + QPoint(199, 149));
  // Sizes snap to whole quarter units (3.2 pixels at 96 dpi).
  EXPECT_NEAR(table.Cells[2]->width, 181, 3);
  EXPECT_NEAR(table.Cells[2]->height, 71, 3);
  table.Draw();

  // Double click on the first head cell, type, Enter.
  const QPoint inFirst = page + QPoint(30, 10);
  Send(&view, QEvent::MouseButtonPress, inFirst, Qt::LeftButton, Qt::LeftButton);
  Send(&view, QEvent::MouseButtonRelease, inFirst, Qt::LeftButton, Qt::NoButton);
  Send(&view, QEvent::MouseButtonDblClick, inFirst, Qt::LeftButton, Qt::LeftButton);
  ASSERT_TRUE(view.Editor()->isVisible());
  EXPECT_EQ(view.Editor()->text(), QString("项目"));
  view.Editor()->setText("工程项目");
  QTest::keyClick(view.Editor(), Qt::Key_Return);
  EXPECT_EQ(table.Cells[0]->Caption(), "工程项目");
  EXPECT_FALSE(view.Editor()->isVisible());

  const QImage shot = view.Snapshot();
  EXPECT_EQ(shot.size(), QSize(640, 420));
  // The new cell is drawn: its grey frame and caption darken the area round it.
  int dark = 0;
  for (int y = page.y() + 70; y < page.y() + 160; ++y)
    for (int x = page.x() + 10; x < page.x() + 210; ++x) dark += shot.pixelColor(x, y).lightness() < 200;
  EXPECT_GT(dark, 300);
  if (const char* keep = std::getenv("LUMTREX_KEEP_PNG")) shot.save(QString(keep) + "/draw_table_view.png");
}
