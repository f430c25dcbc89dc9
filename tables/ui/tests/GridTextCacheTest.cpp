// The texts a grid view painted are kept across paints, and every way rows change (an edit, an
// insert or delete, a sort, a filter, a refreshed row, a repaint of the whole view) drops them,
// so the next paint shows the new texts.
#include "tables/ui/GridTableView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "tables/tests/TestGridTable.h"
#include "testsupport/QtTestApp.h"

namespace {

// Remembers the text each painted cell showed.
class TShownTable : public TTestGridTable {
public:
  using TTestGridTable::TTestGridTable;
  std::map<std::pair<int, int>, std::string> Shown;
  void OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) override {
    TTestGridTable::OnDrawCell(canvas, col, row, rect, state);
    Shown[{row, col}] = PaintCellText(row, col);  // the kept text the cell was drawn with
  }
};

class GridTextCacheTest : public ::testing::Test {
public:  // the cases below change the fixture from their own functions
  void SetUp() override {
    EnsureQtApp();
    table.Rows = 12;
    for (int r = 1; r <= 12; ++r)
      for (int c = 0; c < 3; ++c) table.SetCell(r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    view.SetRowCount(13);
    view.resize(400, 400);
    table.SetView(&view);
  }
  void TearDown() override { table.SetView(nullptr); }
  void Paint() {
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    table.Shown.clear();
    view.viewport()->render(&image);
  }
  std::string ShownAt(int row, int col) {
    auto it = table.Shown.find({row, col});
    return it == table.Shown.end() ? "<not painted>" : it->second;
  }

  bool app = (EnsureQtApp(), true);  // before the view: a widget needs the application
  TShownTable table{nullptr, 3};
  TGridTableView view;
};

TEST_F(GridTextCacheTest, RepaintsOfTheSameRowsAskForNoTextAgain) {
  Paint();
  const int asked = table.DisplayCalls;
  EXPECT_EQ(ShownAt(3, 1), "r3c1");
  EXPECT_GE(asked, 12 * 3);  // every data cell once
  Paint();
  Paint();
  EXPECT_EQ(table.DisplayCalls, asked);
  EXPECT_EQ(ShownAt(3, 1), "r3c1");
  // Scrolling keeps the texts of the rows that stay: only the new rows are asked for.
  view.SetRowCount(200);  // a new row count drops all
  table.Rows = 199;
  Paint();
  const int before = table.DisplayCalls;
  view.SetTopRow(view.TopRow() + 1);
  Paint();
  EXPECT_LE(table.DisplayCalls - before, 2 * 3);
}

// Each way rows change, then the repaint: the changed row shows its new text.
TEST_F(GridTextCacheTest, EveryRowChangeRepaintsTheNewText) {
  struct TCase {
    const char* Name;
    std::function<void(GridTextCacheTest&)> Change;
    int Row;
    const char* Expected;
  };
  const TCase cases[] = {
      {"edit in the grid",
       [](GridTextCacheTest& t) {
         t.view.SetCurrentCell(1, 4);
         t.table.EditCell("新值");
         t.table.PostCell();
       },
       4, "新值"},
      {"insert (rows move down, the count grows)",
       [](GridTextCacheTest& t) {
         for (int r = 12; r >= 2; --r) t.table.SetCell(r + 1, 1, t.table.GetOrgData(r, 1));
         t.table.SetCell(2, 1, "inserted");
         t.table.Rows = 13;
         t.view.SetRowCount(14);
         t.table.FormView();
       },
       3, "r2c1"},
      {"delete (rows move up, the count shrinks)",
       [](GridTextCacheTest& t) {
         for (int r = 2; r < 12; ++r) t.table.SetCell(r, 1, t.table.GetOrgData(r + 1, 1));
         t.table.Rows = 11;
         t.view.SetRowCount(12);
       },
       2, "r3c1"},
      {"sort (same count, new order)",
       [](GridTextCacheTest& t) {
         for (int r = 1; r <= 12; ++r) t.table.SetCell(r, 1, "s" + std::to_string(13 - r));
         t.table.FormView();
       },
       5, "s8"},
      {"filter (fewer rows shown)",
       [](GridTextCacheTest& t) {
         for (int r = 1; r <= 6; ++r) t.table.SetCell(r, 1, "f" + std::to_string(2 * r));
         t.table.Rows = 6;
         t.table.FormView();
       },
       3, "f6"},
      {"a refreshed row",
       [](GridTextCacheTest& t) {
         t.table.SetCell(7, 1, "refreshed");
         t.table.RefreshRow(7);
       },
       7, "refreshed"},
      {"a changed cell repainted",
       [](GridTextCacheTest& t) {
         t.table.SetCell(8, 1, "cell");
         t.view.InvalidateCell(1, 8);
       },
       8, "cell"},
      {"the whole view repainted",
       [](GridTextCacheTest& t) {
         t.table.SetCell(9, 1, "whole");
         t.view.Invalidate();
       },
       9, "whole"},
      {"the page marked changed",
       [](GridTextCacheTest& t) {
         t.table.SetCell(10, 1, "changed");
         t.table.SetChanged(true);
       },
       10, "changed"},
  };
  for (const TCase& c : cases) {
    SetUp();
    Paint();
    Paint();
    c.Change(*this);
    Paint();
    EXPECT_EQ(ShownAt(c.Row, 1), c.Expected) << c.Name;
  }
}

// Texts drawn outside a view's paint (a print, a test drawing one cell) are asked each time.
TEST_F(GridTextCacheTest, DrawingOutsideAViewPaintKeepsNothing) {
  QImage image(100, 40, QImage::Format_RGB32);
  TCanvas canvas(image);
  table.TTestGridTable::OnDrawCell(canvas, 1, 2, {0, 0, 100, 40}, 0);
  table.SetCell(2, 1, "later");
  table.TTestGridTable::OnDrawCell(canvas, 1, 2, {0, 0, 100, 40}, 0);
  EXPECT_EQ(table.DisplayCalls, 2);
  EXPECT_EQ(table.PaintCellText(2, 1), "later");
}

}  // namespace
