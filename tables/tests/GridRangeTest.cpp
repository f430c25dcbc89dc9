#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestGridTable.h"
#include "base/core/services/UiServices.h"
#include "tables/grid/GridTable.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

// A range-editing table of 5 columns and 9 data rows (grid rows 1..9) on an in-memory grid.
struct RangeTable {
  TRecordingGridView view;
  TTestGridTable table;
  RangeTable() {
    view.SetRowCount(10);
    table.Rows = 9;
    table.SetEnabledRangeEdit(true);
    table.SetView(&view);
  }
  // Column ID = display column here, since no column is hidden or moved.
  std::string At(int row, int col) { return table.GetOrgData(row, col); }
  std::vector<std::string> Column(int col, int fromRow, int toRow) {
    std::vector<std::string> out;
    for (int r = fromRow; r <= toRow; ++r) out.push_back(At(r, col));
    return out;
  }
};

using V = std::vector<std::string>;

TEST(GridRangeFill, DownwardAndUpwardFillFollowIncSou) {
  struct TCase {
    bool incSou;
    TGridRect target;
    int fromRow, toRow;
    V expected;
  };
  // Range rows 4..5 hold "first" / "second" in column 1.
  const std::vector<TCase> cases = {
      {false, {1, 4, 1, 8}, 4, 8, {"first", "second", "first", "first", "first"}},
      {true, {1, 4, 1, 8}, 4, 8, {"first", "second", "first", "second", "first"}},
      {false, {1, 2, 1, 5}, 2, 5, {"second", "second", "first", "second"}},
      {true, {1, 2, 1, 5}, 2, 5, {"first", "second", "first", "second"}},
  };
  for (const TCase& c : cases) {
    RangeTable t;
    t.table.SetCell(4, 1, "first");
    t.table.SetCell(5, 1, "second");
    t.table.SetExtendRangeIncSou(c.incSou);
    t.table.SetMouseRange1({1, 4, 1, 5});
    t.table.ExtendRangeTo(c.target);
    EXPECT_EQ(t.Column(1, c.fromRow, c.toRow), c.expected) << c.incSou << " " << c.target.Top;
    EXPECT_EQ(t.table.MouseRange1().Top, c.target.Top);
    EXPECT_EQ(t.table.MouseRange1().Bottom, c.target.Bottom);
  }
}

TEST(GridRangeFill, SidewaysFillCopiesColumnsAndTitlesStayUntouched) {
  RangeTable t;
  t.table.SetCell(3, 1, "a");
  t.table.SetCell(3, 2, "b");
  t.table.SetExtendRangeIncSou(true);
  t.table.SetMouseRange1({1, 3, 2, 3});
  t.table.ExtendRangeTo({0, 3, 4, 3});
  EXPECT_EQ(t.At(3, 0), "b");
  EXPECT_EQ(t.At(3, 3), "a");
  EXPECT_EQ(t.At(3, 4), "b");
  // Filling up into the title row is refused by EnableEdit.
  t.table.SetMouseRange1({1, 1, 1, 1});
  t.table.SetCell(1, 1, "x");
  t.table.ExtendRangeTo({1, 0, 1, 1});
  EXPECT_EQ(t.table.Cells.count({0, 1}), 0u);
}

TEST(GridRangeFill, WritesRunInBatchMode) {
  struct TBatchTable : TTestGridTable {
    std::vector<bool> batch;
    bool UpdataCell(int row, int col, const std::string& text) override {
      batch.push_back(InBatchUpdate());
      return TTestGridTable::UpdataCell(row, col, text);
    }
  } table;
  table.Rows = 9;
  table.SetMouseRange1({0, 1, 0, 1});
  table.ExtendRangeTo({0, 1, 0, 3});
  EXPECT_EQ(table.batch, (std::vector<bool>{true, true}));
  EXPECT_FALSE(table.InBatchUpdate());
}

TEST(GridRangeMove, AsksBeforeReplacingAndCtrlCopies) {
  struct TCase {
    const char* name;
    bool copy;
    bool targetFilled;
    TModalResult answer;
    size_t questions;
    V column;  // rows 2..4 of column 0 afterwards
  };
  // Range rows 2..3 ("s1", "s2") moved one row down onto row 4.
  const std::vector<TCase> cases = {
      {"empty target", false, false, TModalResult::mrYes, 0, {"", "s1", "s2"}},
      {"filled, yes", false, true, TModalResult::mrYes, 1, {"", "s1", "s2"}},
      {"filled, no", false, true, TModalResult::mrNo, 1, {"s1", "s2", "old"}},
      {"ctrl copy", true, true, TModalResult::mrNo, 0, {"s1", "s1", "s2"}},
  };
  for (const TCase& c : cases) {
    TScopedBindings scope;
    auto box = BindNew<BMessageBox, TRecordingMessageBox>();
    box->QueueAnswer(c.answer);
    RangeTable t;
    t.table.SetCell(2, 0, "s1");
    t.table.SetCell(3, 0, "s2");
    if (c.targetFilled) t.table.SetCell(4, 0, "old");
    t.table.SetMouseRange1({0, 2, 0, 3});
    t.table.MoveRangeTo({0, 3, 0, 4}, c.copy);
    EXPECT_EQ(t.Column(0, 2, 4), c.column) << c.name;
    ASSERT_EQ(box->Calls().size(), c.questions) << c.name;
    if (c.questions) {
      EXPECT_EQ(box->Calls()[0].Text, "是否替换目标单元格内容？");
      EXPECT_EQ(box->Calls()[0].Caption, "警告");
      EXPECT_EQ(box->Calls()[0].Buttons, TMsgDlgButtons::mbYesNo);
    }
    EXPECT_EQ(t.table.MouseRange1().Top, 2) << c.name;
  }
}

TEST(GridRangeMove, TwoByTwoBlockMovesAndATargetOutsideTheTableLosesNothing) {
  RangeTable t;
  t.table.SetCell(1, 1, "a");
  t.table.SetCell(1, 2, "b");
  t.table.SetCell(2, 1, "c");
  t.table.SetCell(2, 2, "d");
  t.table.SetMouseRange1({1, 1, 2, 2});
  t.table.MoveRangeTo({3, 8, 4, 9}, false);
  EXPECT_EQ(t.At(8, 3) + t.At(8, 4) + t.At(9, 3) + t.At(9, 4), "abcd");
  EXPECT_EQ(t.At(1, 1) + t.At(2, 2), "");

  const std::vector<TGridRect> outside = {{3, 9, 4, 10}, {4, 8, 5, 9}, {3, 0, 4, 1}, {-1, 8, 0, 9}};
  for (const TGridRect& target : outside) {
    t.table.SetMouseRange1({3, 8, 4, 9});
    t.table.MoveRangeTo(target, false);
    EXPECT_EQ(t.At(8, 3) + t.At(8, 4) + t.At(9, 3) + t.At(9, 4), "abcd") << target.Left << "," << target.Top;
  }
}

TEST(GridRangeClipboard, CopyThenPasteRestoresTextsWithSeparators) {
  RangeTable t;
  const V texts = {"a\tb", "x\"\ty", "line1\r\nline2", "", "say \"hi\"", "7"};
  for (int i = 0; i < 6; ++i) t.table.SetCell(1 + i / 3, i % 3, texts[static_cast<size_t>(i)]);
  t.table.SetMouseRange1({0, 1, 2, 2});
  t.table.CopyRangeClick();
  EXPECT_EQ(ClipboardService()->GetText(),
            "\"a\tb\"\t\"x\"\"\ty\"\t\"line1\r\nline2\"\r\tsay \"hi\"\t7");
  t.table.SetMouseRange1({1, 5, 3, 6});
  t.table.PasteRangeClick();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.At(5 + i / 3, 1 + i % 3), texts[static_cast<size_t>(i)]) << i;
}

TEST(GridRangeClipboard, CutErasesAndShortRowsPasteEmptyTexts) {
  RangeTable t;
  t.table.SetCell(1, 0, "keep");
  t.table.SetCell(2, 0, "gone");
  t.table.SetMouseRange1({0, 2, 0, 2});
  t.table.CutRangeClick();
  EXPECT_EQ(ClipboardService()->GetText(), "gone");
  EXPECT_EQ(t.At(2, 0), "");
  EXPECT_EQ(t.At(1, 0), "keep");

  for (int r = 4; r <= 6; ++r)
    for (int c = 0; c <= 2; ++c) t.table.SetCell(r, c, "old");
  ClipboardService()->SetText("1\t2\t3\r\n4\t5\t6\r\n7");
  t.table.SetMouseRange1({0, 4, 0, 4});
  t.table.PasteRangeClick();
  EXPECT_EQ(t.At(6, 0), "7");
  EXPECT_EQ(t.At(6, 1), "");
  EXPECT_EQ(t.At(6, 2), "");
  EXPECT_EQ(t.At(5, 2), "6");
}

TEST(GridRangeClipboard, AHugePasteIsClippedToTheTable) {
  RangeTable t;
  std::string text;
  for (int r = 0; r < 2000; ++r) {
    for (int c = 0; c < 50; ++c) text += c ? "\tv" : "v";
    text += "\r\n";
  }
  ClipboardService()->SetText(text);
  t.table.SetMouseRange1({3, 8, 3, 8});
  t.table.PasteRangeClick();
  // Only rows 8..9 and columns 3..4 lie inside the table.
  EXPECT_EQ(t.table.Cells.size(), 4u);
  for (const auto& [cell, value] : t.table.Cells) {
    EXPECT_GE(cell.first, 8);
    EXPECT_LE(cell.first, 9);
    EXPECT_GE(cell.second, 3);
    EXPECT_LE(cell.second, 4);
  }
}

TEST(GridRangeStatistics, CountsSumsAndAverages) {
  struct TCase {
    V texts;
    std::string expected;
  };
  const std::vector<TCase> cases = {
      {{"1", "2", "a"}, "平均值：1.00  计数：3  合计：3.00"},
      {{"", "", ""}, ""},
      {{"a", "", "b"}, "计数：2"},
      {{"-1.5", "1.5", "x"}, "计数：3"},
      {{"2.5", "", "0.25"}, "平均值：1.38  计数：2  合计：2.75"},
  };
  for (const TCase& c : cases) {
    RangeTable t;
    for (int i = 0; i < 3; ++i) t.table.SetCell(2 + i, 1, c.texts[static_cast<size_t>(i)]);
    t.table.SetMouseRange1({1, 2, 1, 4});
    EXPECT_EQ(t.table.RangeStatisticsText(), c.expected);
  }
  TTestGridTable noRange;
  EXPECT_EQ(noRange.RangeStatisticsText(), "");
}

}  // namespace

namespace {

TEST(GridRangeMouse, HitTestFindsHandleBorderAndInside) {
  RangeTable t;
  t.table.SetMouseRange1({1, 2, 2, 3});
  const TRect a = t.view.CellRect(1, 2), b = t.view.CellRect(2, 3);
  const int midX = (a.Left + b.Right) / 2, midY = (a.Top + b.Bottom) / 2;
  struct TCase {
    const char* name;
    int x, y;
    TMouseCurType expected;
  };
  const std::vector<TCase> cases = {
      {"handle", b.Right, b.Bottom, mcrExtendCell},
      {"handle, 2 px off", b.Right - 2, b.Bottom + 2, mcrExtendCell},
      {"top border", midX, a.Top + 1, mcrMoveCell},
      {"left border", a.Left, midY, mcrMoveCell},
      {"inside", midX, midY, mcrSelectCell},
      {"outside", b.Right + 20, midY, mcrDefault},
  };
  for (const TCase& c : cases) EXPECT_EQ(t.table.RangeHitTest(c.x, c.y), c.expected) << c.name;
  t.table.SetDisRangeMove(true);
  EXPECT_EQ(t.table.RangeHitTest(midX, a.Top + 1), mcrDefault);
}

TEST(GridRangeMouse, ReleasingTheHandleAsksAndFills) {
  for (TModalResult answer : {TModalResult::mrYes, TModalResult::mrNo}) {
    TScopedBindings scope;
    auto box = BindNew<BMessageBox, TRecordingMessageBox>();
    box->QueueAnswer(answer);
    RangeTable t;
    t.table.SetCell(2, 1, "v");
    t.table.SetMouseRange1({1, 2, 1, 2});
    const TRect cell = t.view.CellRect(1, 2), target = t.view.CellRect(1, 4);
    bool handled = false;
    t.table.OnMouseLeftDown(mbLeft, ssLeft, cell.Right, cell.Bottom, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(t.table.MouseType(), mcrExtendCell);
    t.table.OnMouseUp(mbLeft, 0, (target.Left + target.Right) / 2, (target.Top + target.Bottom) / 2);
    ASSERT_EQ(box->Calls().size(), 1u);
    EXPECT_EQ(box->Calls()[0].Text, "是否填充目标单元格？");
    const bool filled = answer == TModalResult::mrYes;
    EXPECT_EQ(t.At(4, 1), filled ? "v" : "");
    EXPECT_EQ(t.table.MouseRange1().Bottom, filled ? 4 : 2);
    EXPECT_EQ(t.table.MouseType(), mcrDefault);
  }
}

TEST(GridRangeMouse, DraggingTheBorderMovesTheRange) {
  RangeTable t;
  t.table.SetCell(2, 1, "m");
  t.table.SetMouseRange1({1, 2, 1, 2});
  const TRect cell = t.view.CellRect(1, 2), target = t.view.CellRect(3, 5);
  bool handled = false;
  t.table.OnMouseLeftDown(mbLeft, ssLeft, (cell.Left + cell.Right) / 2, cell.Top + 1, handled);
  EXPECT_TRUE(handled);
  t.table.OnMouseUp(mbLeft, 0, (target.Left + target.Right) / 2, (target.Top + target.Bottom) / 2);
  EXPECT_EQ(t.At(2, 1), "");
  EXPECT_EQ(t.At(5, 3), "m");
}

TEST(GridRangeKeys, CtrlKeysReachTheClipboardExceptCutAndPasteWhenReadOnly) {
  RangeTable t;
  t.table.SetCell(1, 0, "k");
  t.table.SetMouseRange1({0, 1, 0, 1});
  ClipboardService()->SetText("");
  uint16_t key = 'C';
  t.table.OnKeyDown(key, ssCtrl);
  EXPECT_EQ(ClipboardService()->GetText(), "k");
  t.table.SetMouseRange1({0, 3, 0, 3});
  key = 'V';
  t.table.OnKeyDown(key, ssCtrl);
  EXPECT_EQ(t.At(3, 0), "k");
  t.table.SetMouseRange1({0, 1, 0, 1});
  key = 'X';
  t.table.OnKeyDown(key, ssCtrl);
  EXPECT_EQ(t.At(1, 0), "");

  // A read-only page copies but neither cuts nor pastes, and its fill handle cannot be grabbed.
  t.table.SetCell(1, 0, "ro");
  t.table.SetReadOnly(true);
  ASSERT_TRUE(t.table.ReadOnly());
  key = 'X';
  t.table.OnKeyDown(key, ssCtrl);
  EXPECT_EQ(t.At(1, 0), "ro");
  ClipboardService()->SetText("new");
  key = 'V';
  t.table.OnKeyDown(key, ssCtrl);
  EXPECT_EQ(t.At(1, 0), "ro");
  key = 'C';
  t.table.OnKeyDown(key, ssCtrl);
  EXPECT_EQ(ClipboardService()->GetText(), "ro");
  const TRect cell = t.view.CellRect(0, 1);
  EXPECT_EQ(t.table.RangeHitTest(cell.Right, cell.Bottom), mcrDefault);
}

}  // namespace
