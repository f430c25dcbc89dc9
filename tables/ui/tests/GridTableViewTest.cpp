#include "tables/ui/GridTableView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include "tables/tests/TestGridTable.h"
#include "tables/ui/TableTheme.h"
#include "testsupport/QtTestApp.h"

namespace {

// A table of six columns on the Qt grid: two title rows with a merged title over columns 1..3,
// a check column, coloured and selected rows and a bottom line.
class GridTableViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Bindings().Bind<BGridViewFactory>(MakeGridTableView);
    Bindings().Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
    table = std::make_unique<TTestGridTable>(nullptr, 6);
    table->Rows = 30;
    table->Fields().Items(4)->DisplayType = dstCheck;
    table->SetFieldAlign(2, tdaRight);
    table->SetFieldAlign(3, tdaMid);
    table->AddMergeTitle(1, 0, 3, 1, "合并标题");
    for (int r = 2; r <= 30; ++r) {
      table->SetCell(r, 0, std::to_string(r - 1));
      table->SetCell(r, 1, "项目" + std::to_string(r));
      table->SetCell(r, 2, std::to_string(r * 10) + ".00");
      table->SetCell(r, 3, "中");
      table->SetCell(r, 4, r % 2 ? "T" : "F,否");
    }
    table->SetMacroList({"FUNCTION GETMULTTITLEROWS()", "RETURN 2"});
    view.reset(static_cast<TGridTableView*>(table->CreateView(nullptr).release()));
    ASSERT_NE(view, nullptr);
    view->SetRowCount(32);
    view->resize(560, 300);
    table->SetView(view.get());
    view->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    table.reset();
    view.reset();
  }
  QImage Render() {
    QImage image(view->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    view->viewport()->render(&image);
    return image;
  }

  std::unique_ptr<TTestGridTable> table;
  std::unique_ptr<TGridTableView> view;
};

TEST_F(GridTableViewTest, CreatedViewTakesTheTablesLayout) {
  EXPECT_EQ(view->BoundTable(), table.get());
  EXPECT_EQ(table->TitleRows(), 2);
  EXPECT_EQ(view->FixedRows(), 2);
  EXPECT_EQ(view->ColCount(), 6);
  EXPECT_EQ(view->ColWidths(3), 80);
  EXPECT_TRUE(view->HasOption(goColSizing));
  EXPECT_TRUE(view->HasOption(goColMoving));
  EXPECT_FALSE(view->HasOption(goRowSizing));
  // The merged title is one block of the grid.
  int col = 0, row = 0;
  EXPECT_TRUE(view->GetMergeOrigin(3, 0, col, row));
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(view->CellRect(1, 0).Right, view->CellRect(3, 0).Right);
}

TEST_F(GridTableViewTest, PaintsRowColoursSelectionAndTheBottomLine) {
  table->RowColors[3] = RGB(0xFF, 0xE0, 0xA0);
  table->Selected.insert(4);
  table->SetEnabledBottomLine(true);
  table->SetBottomText(1, "合计");
  QImage image = Render();
  image.save(PngPath("GridTableView"));
  auto backOf = [&](int c, int r) {
    const TRect rect = view->CellRect(c, r);
    return QColor(image.pixel(rect.Right - 3, rect.Top + 2));
  };
  EXPECT_EQ(backOf(1, 3), QColor(0xFF, 0xE0, 0xA0));
  EXPECT_EQ(backOf(2, 4), QColor(0, 0, 0xFF));
  const int bottom = view->TopRow() + view->VisibleRowCount() - 1;
  EXPECT_EQ(backOf(3, bottom), QColor(0xC0, 0xFF, 0xFF));
  EXPECT_EQ(table->GetCellText(bottom, 1), "合计");
  // No line between the merged title's columns.
  const TRect title = view->CellRect(1, 0);
  const TRect plainTitle = view->CellRect(2, 1);
  EXPECT_NE(QColor(image.pixel(plainTitle.Right, title.Top + 3)), QColor(Qt::black));
}

TEST_F(GridTableViewTest, PaintingALargeTableAsksOnlyForVisibleCells) {
  table->Rows = 100000;
  view->SetRowCount(100002);
  int asked = 0;
  // Count the cells the paint hands to the table.
  view->OnDrawCell = [&, old = view->OnDrawCell](TObject* s, int c, int r, const TRect& rect, TGridDrawState st) {
    ++asked;
    old(s, c, r, rect, st);
  };
  view->SetTopRow(50000);
  Render();
  const int visible = (view->VisibleRowCount() + 2 + view->FixedRows()) * view->ColCount();
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, visible);
}

TEST_F(GridTableViewTest, ClickMakesTheCellCurrentAndClosingTheViewUnbinds) {
  const TRect r = view->CellRect(2, 5);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.Left + 4, r.Top + 4));
  EXPECT_EQ(table->CurRow(), 5);
  EXPECT_EQ(table->CurCol(), 2);
  EXPECT_EQ(table->MouseRow(), 5);
  view.reset();
  EXPECT_EQ(table->ShowGrid(), nullptr);
  table->FormView();
}

// The mouse wheel over the grid scrolls the view, as the desktop's lists do: the rows move by
// the desktop's wheel lines a step, the current row stays where it was.
TEST_F(GridTableViewTest, TheWheelScrollsTheViewAndKeepsTheCurrentRow) {
  table->Rows = 200;
  view->SetRowCount(202);
  const TRect r = view->CellRect(1, 5);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.Left + 4, r.Top + 4));
  ASSERT_EQ(view->Row(), 5);
  auto wheel = [&](int steps) {
    QWheelEvent event(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120 * steps),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
  };
  const int top = view->TopRow();
  wheel(-2);
  EXPECT_EQ(view->TopRow(), top + 2 * QApplication::wheelScrollLines());
  EXPECT_EQ(view->Row(), 5) << "the current row stays";
  EXPECT_EQ(table->CurRow(), 5);
  wheel(1);
  EXPECT_EQ(view->TopRow(), top + QApplication::wheelScrollLines());
  wheel(10);
  EXPECT_EQ(view->TopRow(), top) << "not above the first row";
  EXPECT_EQ(view->Row(), 5);
}

}  // namespace
