/*
 * Pins down the cell display helpers: line splitting, text height, zoom arithmetic, merged titles
 * and bottom-line texts. Each test builds its own data, so they can run in any order. Results are
 * compared with written-out values.
 */
#include "tables/grid/CellDisplay.h"

#include <gtest/gtest.h>

namespace {

TEST(CellDisplay, CountsLinesOnlyWithAutoSplit) {
  // A CR LF pair, a lone CR and a lone LF each end one line, and a break at the very end opens no
  // further one. LF CR is two breaks, so "a\n\r" counts 2.
  struct Case {
    const char* text;
    int split, whole;
  } cases[] = {
      {"", 1, 1},           {"ab", 1, 1},        {"a\r\nb", 2, 1}, {"a\r\n", 1, 1},
      {"a\rb\nc", 3, 1},    {"a\n\nb", 3, 1},    {"\r\n", 1, 1},   {"a\n\r", 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountCellLines(c.text, true), c.split) << c.text;
    EXPECT_EQ(CountCellLines(c.text, false), c.whole) << c.text;
  }
  EXPECT_EQ(SplitCellLines("甲\r\n乙", true), (std::vector<std::string_view>{"甲", "乙"}));
  EXPECT_EQ(CellTextHeight("a", 12, true), 12);
  EXPECT_EQ(CellTextHeight("a\rb\rc", 12, true), 3 * 14 + 3);
}

TEST(CellDisplay, ZoomRoundsHalvesToEven) {
  EXPECT_EQ(ZoomValue(80, 150), 120);
  EXPECT_EQ(UnZoomValue(120, 150), 80);
  EXPECT_EQ(ZoomValue(81, 150), 122);  // 121.5
  EXPECT_EQ(ZoomValue(83, 150), 124);  // 124.5
  EXPECT_EQ(ZoomValue(64, 100), 64);
  EXPECT_EQ(UnZoomValue(25, 50), 50);
}

TEST(CellDisplay, MergedTitleShowsItsTextOnlyAtItsOrigin) {
  TMergeTitleList titles;
  titles.AddMergeTitle(1, 0, 3, 2, "工程量");
  // Lies inside the first title's area, columns 1 to 3 and rows 0 to 1, so its text must never
  // show.
  titles.AddMergeTitle(2, 1, 1, 1, "被遮住");
  std::string text = "x";
  ASSERT_TRUE(titles.TitleText(1, 0, text));
  EXPECT_EQ(text, "工程量");
  for (auto [id, row] : {std::pair{2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}}) {
    ASSERT_TRUE(titles.TitleText(id, row, text)) << id << "," << row;
    EXPECT_EQ(text, "") << id << "," << row;
  }
  EXPECT_FALSE(titles.TitleText(4, 0, text));
  EXPECT_FALSE(titles.TitleText(1, 2, text));
  int extCol = 0, extRow = 0;
  ASSERT_TRUE(titles.GetMergeColRows(2, 1, extCol, extRow));
  // The last covered column, 1 + 3 - 1, not a width.
  EXPECT_EQ(extCol, 3);
  EXPECT_EQ(extRow, 1);
  titles.ClearMergeTitles();
  EXPECT_EQ(titles.FindMergeTitle(1, 0), nullptr);
}

TEST(CellDisplay, BottomTextsStayInsideTheColumns) {
  TBottomLineTexts bottom;
  bottom.SetBottomText(2, 4, "合计");
  bottom.SetBottomText(4, 4, "越界");
  bottom.SetBottomText(-1, 4, "越界");
  EXPECT_EQ(bottom.GetBottomText(2, 4), "合计");
  EXPECT_EQ(bottom.GetBottomText(3, 4), "");
  // Asking with 8 columns shows that the text set at column 4 of 4 was dropped, not just hidden.
  EXPECT_EQ(bottom.GetBottomText(4, 8), "");
  EXPECT_EQ(bottom.GetBottomText(2, 2), "");  // the table lost columns since
}

}  // namespace
