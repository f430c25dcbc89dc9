// The style-drawn record table without a window system: its defaults, the range tint, the
// wheel and the row heights it keeps when nothing can be measured.
#include "tables/records/StyleStrTable.h"

#include <gtest/gtest.h>

#include "testsupport/RecordingGridView.h"

namespace {

class TRangeStyleTable : public TStyleStrTable {
public:
  TRangeStyleTable() : TStyleStrTable(nullptr) {}
  bool IsBreakCol(int col) override { return col == 1; }
  void SetRange(int left, int top, int right, int bottom) {
    FRangeCol1 = left, FRangeRow1 = top, FRangeCol2 = right, FRangeRow2 = bottom;
  }
};

struct OnView {
  TRecordingGridView view;
  TRangeStyleTable table;
  OnView() {
    table.AddField(10, "A", "甲", tdaLeft);
    table.AddField(20, "B", "乙", tdaLeft);
    view.SetRowCount(10);
    table.SetView(&view);
    table.SetViewTitle();
    for (int i = 0; i < 3; ++i) table.recs()->Add(std::make_unique<TStrRec>());
    table.FormView();
  }
};

TEST(StyleStrTable, DefaultsOfTheStyledRecordTable) {
  TStyleStrTable table(nullptr);
  EXPECT_TRUE(table.DisRangeMove());
  EXPECT_EQ(table.ChBoxSize(), 13);
  EXPECT_TRUE(table.EnMouseWheelCurRow());
  EXPECT_EQ(table.TextFlag(), 0xA010);
  EXPECT_EQ(table.OffSetH(), 2);
  EXPECT_EQ(table.OffsetV(), 4);
  EXPECT_EQ(table.CacheRow(), 0);
  EXPECT_FALSE(table.IsBreakCol(0));
  EXPECT_TRUE(table.EnDrawCellCheckBox(1, 1));
  EXPECT_TRUE(TStyleStrTable::StaticClass().InheritsFrom(TStrTable::StaticClass()));
}

TEST(StyleStrTable, RangeTintWheelAndRowHeightsWithoutFonts) {
  OnView g;
  TRangeStyleTable& t = g.table;
  EXPECT_EQ(g.view.DefaultRowHeight(), kStyledRowHeight);
  t.SetEnabledRangeEdit(true);
  t.SetRange(0, 1, 1, 2);
  struct Case {
    int row, col;
    bool tinted;
  } cases[] = {{1, 0, false}, {1, 1, true}, {2, 0, true}, {3, 1, false}};
  for (const Case& c : cases) {
    TColor font = clBlack, back = clWhite;
    const bool result = t.GetDisplayColor(c.row, c.col, font, back);
    EXPECT_EQ(back, c.tinted ? 0xFFDBB7u : clWhite) << c.row << "," << c.col;
    EXPECT_TRUE(result || !c.tinted);
  }
  t.SetEnabledRangeEdit(false);
  TColor font = clBlack, back = clWhite;
  t.GetDisplayColor(2, 1, font, back);
  EXPECT_EQ(back, clWhite);

  bool handled = false;
  t.OnMouseWheelDown(0, TPoint{}, handled);
  EXPECT_FALSE(handled);
  g.view.SetFocus();
  g.view.SetRowCount(200);
  t.OnMouseWheelDown(0, TPoint{}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(g.view.TopRow(), 2);

  // Nothing can be measured without the window system: rows keep the default height.
  t.AutoRowHeight(1);
  EXPECT_EQ(g.view.RowHeights(1), kStyledRowHeight);
  EXPECT_EQ(t.CalcTextHeight(1, "a\nb\nc", 0xA010), kStyledRowHeight);
  EXPECT_EQ(t.CalcTextHeight(7, "a\nb\nc", 0xA010), kStyledRowHeight);  // no such column
}

}  // namespace
