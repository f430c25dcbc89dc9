// What the tests of the program's batch dialog share to drive it as a user does: a click at a
// point of a grid table, the point of a tree row's check box, and the screen of an X server
// saved as a PNG file.
#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"
#include "tables/records/TreeTable.h"
#include "testsupport/QtTestApp.h"

namespace dialog_driving {

// A mouse click at `at` of a grid table's viewport.
inline void ClickAt(TGridTable& table, QPoint at) {
  auto* view = dynamic_cast<QAbstractScrollArea*>(table.ShowGrid());
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QApplication::processEvents();
}

// The middle of the check box of a tree row shown in grid row `row`: in the tree's expand column,
// right of the row's level indent and the expand mark.
template <class TTree>
QPoint CheckBoxAt(TTree& tree, const TStrRec& rec, int row) {
  const TRect r = tree.ShowGrid()->CellRect(std::max(tree.GetDisplayNum(tree.ExpandCol()), 0), row);
  const int level = std::max(rec.deep, 1);
  const int image = tree.ImageList() ? tree.ImageList()->Width : 0;
  return QPoint(r.Left + kTreeLevelWidth * (level - 1) + kCheckBoxWidth + image + kCheckBoxWidth / 2,
                (r.Top + r.Bottom) / 2);
}

// Saves the screen of the X server the test runs on (under xvfb-run with QT_QPA_PLATFORM=xcb).
inline void SaveScreen(const std::string& name) {
  if (QGuiApplication::platformName() != "xcb") return;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->grabWindow(0).save(PngPath(QString::fromStdString(name))));
}

}  // namespace dialog_driving
