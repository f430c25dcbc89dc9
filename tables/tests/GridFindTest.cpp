#include "tables/grid/GridFind.h"

#include <gtest/gtest.h>

#include "TestGridTable.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/TestFolders.h"

namespace {

// The cells a scan compares, in order, until `stopAfter` comparisons.
std::vector<std::pair<int, int>> Visits(int rows, int cols, int curRow, int curCol, TSearchDirection d,
                                        TSearchOrder o, size_t stopAfter = 1000) {
  std::vector<std::pair<int, int>> seen;
  int fr = -1, fc = -1;
  ScanGridCells(rows, cols, curRow, curCol, d, o, [&](int r, int c) {
    seen.emplace_back(r, c);
    return seen.size() >= stopAfter;
  }, fr, fc);
  return seen;
}

using Cells = std::vector<std::pair<int, int>>;

TEST(GridFind, ScanOrdersFromTheCurrentCell) {
  // A grid of 4 rows (0 the title) by 3 columns, current cell (2, 1).
  struct Case {
    const char* name;
    TSearchDirection direction;
    TSearchOrder order;
    Cells expected;
  } cases[] = {
      {"down by rows", sdDown, soByRow, {{2, 2}, {3, 0}, {3, 1}, {3, 2}}},
      {"down by columns", sdDown, soByCol, {{3, 0}, {3, 1}, {2, 2}, {3, 2}}},
      {"up by rows", sdUp, soByRow, {{2, 0}, {1, 2}, {1, 1}, {1, 0}}},
      {"up by columns", sdUp, soByCol, {{1, 2}, {1, 1}, {2, 0}, {1, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Visits(4, 3, 2, 1, c.direction, c.order), c.expected) << c.name;
}

TEST(GridFind, WholeTableStartsAfterTheFirstDataCell) {
  EXPECT_EQ(Visits(4, 3, 3, 2, sdAll, soByRow, 1), (Cells{{1, 1}}));
  EXPECT_EQ(Visits(4, 3, 3, 2, sdAll, soByCol),
            (Cells{{2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}));
  // Nothing outside the grid, also from a current cell beyond it.
  for (auto d : {sdUp, sdDown})
    for (auto o : {soByRow, soByCol})
      for (auto [r, c] : Visits(3, 2, 9, 9, d, o)) {
        EXPECT_LT(r, 3);
        EXPECT_LT(c, 2);
        EXPECT_GE(r, 0);
      }
}

TEST(GridFind, PatternAndCaseRules) {
  EXPECT_EQ(SearchPattern("  abc ", false), "%abc%");
  EXPECT_EQ(SearchPattern("aBc", true), "%ABC%");
  TRecordingGridView view;
  view.SetRowCount(5);
  TTestGridTable t;
  t.Rows = 4;
  t.SetView(&view);
  t.SetCell(3, 2, "综合单价ABC合计");
  t.SetCell(4, 1, "=A1+1");
  int row = 0, col = 0;
  TFindOptions o;
  o.Text = "abc";
  o.Direction = sdAll;
  EXPECT_FALSE(FindInGridTable(t, o, row, col));
  o.IgnoreCase = true;
  ASSERT_TRUE(FindInGridTable(t, o, row, col));
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(3, 2));
  // Stored texts only with the formula choice (the test table shows stored texts too, so a
  // title label tells the two apart).
  o.Text = "列3";
  o.IgnoreCase = false;
  EXPECT_FALSE(FindInGridTable(t, o, row, col));
  o.Text = "A1+";
  o.Formula = true;
  ASSERT_TRUE(FindInGridTable(t, o, row, col));
  EXPECT_EQ(std::make_pair(row, col), std::make_pair(4, 1));
}

TEST(GridFind, HistoryKeepsTheLastSearchFirstWithoutDuplicates) {
  std::vector<std::string> h;
  for (const char* s : {"a", "b", "c", "a"}) AddSearchHistory(h, s);
  EXPECT_EQ(h, (std::vector<std::string>{"a", "c", "b"}));
  for (int i = 0; i < 40; ++i) AddSearchHistory(h, "t" + std::to_string(i));
  ASSERT_EQ(h.size(), 30u);
  EXPECT_EQ(h.front(), "t39");
  EXPECT_EQ(h.back(), "t10");

  testing_support::TempUserFolders folders;
  SaveSearchHistory(h);
  EXPECT_EQ(LoadSearchHistory(), h);
  SaveSearchHistory({"甲", "乙"});
  // A shorter list does not bring back the older entries stored after it.
  EXPECT_EQ(LoadSearchHistory(), (std::vector<std::string>{"甲", "乙"}));
}

}  // namespace
