// The Qt side of working in a grid table: the pick button, list and calendar, the editor's
// Esc, cell hints, row drags between two grids and the range frame painted over the cells.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "doc/app/DragState.h"
#include "macro/lang/Macro.h"
#include "tables/tests/TestGridTable.h"
#include "tables/ui/GridTableView.h"
#include "base/ui/controls/HintExtend.h"
#include "tables/ui/HistFileBox.h"
#include "tables/ui/InplaceEdit.h"
#include "tables/ui/PickListBox.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

// A grid table of 5 columns and 20 data rows in a host window, the grid filling the host.
struct HostedTable {
  QApplication& app = EnsureQtApp();  // before the first widget member
  QWidget host;
  TGridTableView* view;
  TTestGridTable table;
  std::vector<std::string> posted;
  explicit HostedTable(bool rangeEdit = false, QSize size = {460, 300}) {
    host.resize(size);
    view = new TGridTableView(&host);
    view->setGeometry(0, 0, size.width(), size.height());
    view->SetRowCount(21);
    view->SetOptions(view->Options() | goEditing);
    table.Rows = 20;
    for (int r = 1; r <= 20; ++r)
      for (int c = 0; c < 5; ++c) table.SetCell(r, c, "格" + std::to_string(r) + "-" + std::to_string(c));
    table.SetEnabledRangeEdit(rangeEdit);
    table.SetView(view);
    table.OnAfterPostCell = [this](TBaseTable*, int row, int id, const std::string& n, const std::string& o) {
      posted.push_back(std::to_string(row) + ":" + std::to_string(id) + ":" + o + "->" + n);
    };
    host.show();
    QApplication::processEvents();
  }
  ~HostedTable() { table.SetShowGrid(nullptr); }
  QPoint Center(int col, int row) const {
    const TRect r = static_cast<IGridView*>(view)->CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void Click(int col, int row) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Center(col, row)); }
  QImage Grab() { return host.grab().toImage(); }
};

QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST(GridInteraction, PickListDropsBelowTheCellAndStoresThePick) {
  HostedTable t;
  t.table.SetMacroList({"FUNCTION PickWinType(R, C)", "RETURN 1", "FUNCTION GetPickItems(A, R, C)",
                        "SETARRAYSIZE(A, 3)", "PickItems[1] := \"人工费\"", "PickItems[2] := \"材料费\"",
                        "PickItems[3] := \"格3-2\"", "RETURN 1", "FUNCTION PickedItem(S, N, R, C)",
                        "SETSTATUSTEXT(S)", "RETURN 1"});
  ASSERT_TRUE(t.table.MacroLoaded()) << t.table.Macro().ErrorMessage();
  t.Click(2, 3);
  auto* button = dynamic_cast<TGridPickButton*>(t.table.PickButton());
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->Visible());
  const TRect cell = static_cast<IGridView*>(t.view)->CellRect(2, 3);
  EXPECT_EQ(button->Button()->geometry().right() + 1, cell.Right);
  EXPECT_EQ(button->Button()->height(), cell.Bottom - cell.Top);
  QTest::mouseClick(button->Button(), Qt::LeftButton);
  auto* list = dynamic_cast<TGridPickList*>(t.table.PickWindow());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Visible());
  EXPECT_EQ(list->Box()->parentWidget(), &t.host);
  EXPECT_EQ(list->Bounds().Height(), 3 * 16 + 2);
  const QPoint below = t.view->viewport()->mapTo(&t.host, QPoint(cell.Left, cell.Bottom));
  EXPECT_EQ(list->Box()->geometry().topLeft(), below);
  EXPECT_EQ(list->ItemIndex(), 2);  // the cell's own text
  EXPECT_TRUE(list->Box()->hasFocus());
  const QImage image = t.Grab();
  image.save(PngPath(QStringLiteral("GridPickList")));
  const QRect shown = list->Box()->geometry();

  // A click on an entry picks it through the script and closes the list.
  const QRect second = list->Box()->visualItemRect(list->Box()->item(1));
  QTest::mouseClick(list->Box()->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_FALSE(list->Visible());
  EXPECT_NE(t.Grab().copy(shown), image.copy(shown));  // the list was painted over the cells
  EXPECT_EQ(t.table.StatusBarText(), "材料费");
  EXPECT_EQ(t.posted, (std::vector<std::string>{"3:2:格3-2->材料费"}));
  EXPECT_TRUE(t.view->IsActiveControl());
  // The next press on the grid frees the window.
  t.Click(1, 5);
  EXPECT_EQ(t.table.PickWindow(), nullptr);
}

TEST(GridInteraction, CalendarPickOpensOnTheCellsDate) {
  HostedTable t(false, {520, 420});
  t.table.SetMacroList({"FUNCTION PickWinType(R, C)", "RETURN 2", "FUNCTION PickedItem(S, N, R, C)",
                        "SETSTATUSTEXT(S)", "RETURN 1"});
  t.table.SetCell(2, 1, "2024-3-5");
  t.Click(1, 2);
  auto* button = dynamic_cast<TGridPickButton*>(t.table.PickButton());
  ASSERT_TRUE(button && button->Visible());
  QTest::mouseClick(button->Button(), Qt::LeftButton);
  auto* calendar = dynamic_cast<TGridPickCalendar*>(t.table.PickWindow());
  ASSERT_NE(calendar, nullptr);
  ASSERT_TRUE(calendar->Visible());
  EXPECT_EQ(calendar->Calendar()->selectedDate(), QDate(2024, 3, 5));
  t.Grab().save(PngPath(QStringLiteral("GridPickCalendar")));
  calendar->Calendar()->setSelectedDate(QDate(2024, 3, 9));
  emit calendar->Calendar()->clicked(QDate(2024, 3, 9));
  EXPECT_EQ(t.table.StatusBarText(), "2024-3-9");
  EXPECT_FALSE(calendar->Visible());
}

TEST(GridInteraction, EscInTheEditorLeavesTheStoredText) {
  HostedTable t;
  t.Click(1, 4);
  t.view->setFocus();
  QTest::keyClick(t.view, Qt::Key_9);
  ASSERT_TRUE(t.view->EditorMode());
  QTest::keyClick(t.view->InplaceEditor(), Qt::Key_Escape);
  EXPECT_FALSE(t.view->EditorMode());
  t.Click(3, 8);
  EXPECT_EQ(t.table.GetOrgData(4, 1), "格4-1");
  EXPECT_TRUE(t.posted.empty());
  // The same typing closed with Enter is stored and reported.
  t.Click(1, 4);
  QTest::keyClick(t.view, Qt::Key_7);
  QTest::keyClick(t.view->InplaceEditor(), Qt::Key_Return);
  t.Click(3, 8);
  EXPECT_EQ(t.table.GetOrgData(4, 1), "7");
  EXPECT_EQ(t.posted, (std::vector<std::string>{"4:1:格4-1->7"}));
}

TEST(GridInteraction, HintsComeFromTheScriptAndFollowTheirRegion) {
  HostedTable t;
  t.table.SetMacroList({"FUNCTION GETHINTS(R, C)", "RETURN \"第\" + STR(R) + \"行提示\""});
  t.table.SetHintStyle(THintStyle::hsRow);
  ASSERT_EQ(t.view->HintExt()->Control(), t.view->viewport());
  const QPoint at = t.Center(2, 6);
  QHelpEvent help(QEvent::ToolTip, at, t.view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(t.view->viewport(), &help);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("第6行提示"));
  EXPECT_EQ(t.view->HintExt()->ShownID(), 7);
  // Along the row the hint stays; on the next row it goes.
  QTest::mouseMove(t.view->viewport(), t.Center(4, 6));
  EXPECT_EQ(t.view->HintExt()->ShownID(), 7);
  QTest::mouseMove(t.view->viewport(), t.Center(4, 7));
  EXPECT_EQ(t.view->HintExt()->ShownID(), 0);
  t.table.SetHintStyle(THintStyle::hsDisable);
  EXPECT_EQ(t.view->HintExt()->Control(), nullptr);
}

// Sends a mouse event with the left button held, as a drag does.
void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
  QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(GridInteraction, RowsDragFromOneGridToAnother) {
  HostedTable source, target;
  target.table.AcceptDrops = true;
  const QPoint from = source.Center(1, 3);
  SendMouse(source.view->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
  source.table.PressedAgo(400);
  SendMouse(source.view->viewport(), QEvent::MouseMove, from + QPoint(0, 30), Qt::LeftButton);
  ASSERT_TRUE(source.view->Dragging());
  EXPECT_EQ(DragSource, source.view->Control());
  EXPECT_EQ(DragRows, (std::vector<int32_t>{3}));

  const QPoint over = target.Center(2, 9);
  source.view->DragOver(target.view, {over.x(), over.y()});
  EXPECT_FALSE(target.view->DropMarker().IsEmpty());
  EXPECT_EQ(source.view->viewport()->cursor().shape(), Qt::DragMoveCursor);
  const QImage image = target.Grab();
  image.save(PngPath(QStringLiteral("GridRowDrop")));
  const TRect marker = target.view->DropMarker();
  const QPoint bar = target.view->viewport()->mapTo(&target.host, QPoint(30, marker.Top));
  EXPECT_EQ(Pixel(image, bar.x(), bar.y()), QColor(0, 0, 255));
  // A grid that refuses the drop shows no marker and the no-drop cursor.
  target.table.AcceptDrops = false;
  source.view->DragOver(target.view, {over.x(), over.y()});
  EXPECT_TRUE(target.view->DropMarker().IsEmpty());
  EXPECT_EQ(source.view->viewport()->cursor().shape(), Qt::ForbiddenCursor);
  target.table.AcceptDrops = true;
  source.view->DragOver(target.view, {over.x(), over.y()});
  source.view->EndDrag(true);
  ASSERT_EQ(target.table.Drops.size(), 1u);
  EXPECT_EQ(target.table.Drops[0].Source, source.view->Control());
  EXPECT_EQ(target.view->Row(), 9);
  EXPECT_TRUE(target.view->DropMarker().IsEmpty());
  EXPECT_FALSE(source.view->Dragging());
  EXPECT_FALSE(source.table.BeforeBeginDrag());
}

TEST(GridInteraction, RangeFrameAndFillOutlineArePaintedOverTheCells) {
  HostedTable t(true);
  t.table.SetMouseRange1({1, 2, 2, 4});
  t.view->viewport()->repaint();
  ASSERT_TRUE(t.table.RangeCursor()->disp);
  QImage image = t.Grab();
  image.save(PngPath(QStringLiteral("GridRangeFrame")));
  const TRect a = static_cast<IGridView*>(t.view)->CellRect(1, 2);
  const TRect b = static_cast<IGridView*>(t.view)->CellRect(2, 4);
  const QPoint top = t.view->viewport()->mapTo(&t.host, QPoint((a.Left + b.Right) / 2, a.Top - 1));
  const QPoint handle = t.view->viewport()->mapTo(&t.host, QPoint(b.Right + 1, b.Bottom + 1));
  EXPECT_EQ(Pixel(image, top.x(), top.y()), QColor(Qt::black));
  EXPECT_EQ(Pixel(image, handle.x(), handle.y()), QColor(Qt::black));

  // Grabbing the handle and dragging shows the fill outline; the cursor says what is grabbed.
  const QPoint grab(b.Right, b.Bottom);
  QTest::mouseMove(t.view->viewport(), grab);
  EXPECT_EQ(t.view->viewport()->cursor().shape(), Qt::BitmapCursor);
  SendMouse(t.view->viewport(), QEvent::MouseButtonPress, grab, Qt::LeftButton);
  EXPECT_EQ(t.table.MouseType(), mcrExtendCell);
  SendMouse(t.view->viewport(), QEvent::MouseMove, t.Center(2, 8), Qt::LeftButton);
  ASSERT_TRUE(t.table.ExtendCursor()->disp);
  t.view->viewport()->repaint();
  ASSERT_TRUE(t.table.ExtendCursor()->disp);  // painting keeps the outline
  const QImage outlined = t.Grab();
  outlined.save(PngPath(QStringLiteral("GridRangeFillOutline")));
  const TRect reach = static_cast<IGridView*>(t.view)->CellRect(2, 8);
  const int edge = t.view->viewport()->mapTo(&t.host, QPoint(0, reach.Bottom)).y();
  EXPECT_NE(outlined.copy(0, edge - 1, outlined.width(), 3), image.copy(0, edge - 1, image.width(), 3));
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  box->QueueAnswer(TModalResult::mrNo);
  SendMouse(t.view->viewport(), QEvent::MouseButtonRelease, t.Center(2, 8), Qt::NoButton);
  EXPECT_EQ(box->Calls().size(), 1u);
  EXPECT_FALSE(t.table.ExtendCursor()->disp);
  EXPECT_EQ(t.table.GetOrgData(8, 2), "格8-2");
}

}  // namespace
