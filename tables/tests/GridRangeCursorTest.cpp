// The mouse side of range editing: selecting, the frame and outline painted over the cells,
// their cursors, automatic scrolling, the statistics throttle, and copying the grid selection.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "TestGridTable.h"
#include "base/core/services/UiServices.h"
#include "doc/model/Data.h"
#include "tables/grid/GridTable.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

// Keeps the texts of the statistics messages a view receives.
class TStatusView : public IDocView {
public:
  std::vector<std::string> Texts;
  void OnDocMessage(int32_t msg, intptr_t, intptr_t lParam) override {
    if (msg == WM_RANGESTATISTICS) Texts.emplace_back(reinterpret_cast<const char*>(lParam));
  }
};

// A range-editing table of 5 columns and 99 data rows; every cell holds its row number.
struct CursorTable {
  TRecordingGridView view;
  TTestGridTable table;
  TStatusView status;
  TViewHandle handle;
  CursorTable() {
    view.SetRowCount(100);
    table.Rows = 99;
    for (int r = 1; r <= 99; ++r)
      for (int c = 0; c < 5; ++c) table.SetCell(r, c, std::to_string(r));
    table.SetEnabledRangeEdit(true);
    table.SetView(&view);
    table.SetTitleRows(1);
    handle = RegisterView(&status);
    table.AddFormView(handle);
  }
  ~CursorTable() { UnregisterView(handle); }
  TPoint Inside(int col, int row) {
    const TRect r = view.CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  // A left press as the grid delivers it: the range hit first, then the cell becomes current
  // (unless the hit grabbed the range), then the press.
  void PressAt(TPoint p, TShiftState shift = ssLeft) {
    bool handled = false;
    table.OnMouseLeftDown(mbLeft, shift, p.X, p.Y, handled);
    if (!handled) {
      int col = -1, row = -1;
      view.MouseToCell(p.X, p.Y, col, row);
      view.SetCurrentCell(col, row);
    }
    table.RangeMouseDown(mbLeft, shift, p.X, p.Y);
  }
  TRect FrameOf(int col1, int row1, int col2, int row2) {
    const TRect a = view.CellRect(col1, row1), b = view.CellRect(col2, row2);
    return {a.Left - 1, a.Top - 1, b.Right + 1, b.Bottom + 1};
  }
  TRect Shown(const TDrawCursor* c) { return {c->ox, c->oy, c->ox1, c->oy1}; }
};

TEST(GridRangeCursor, DraggingSelectsARangeAndFramesIt) {
  CursorTable t;
  t.PressAt(t.Inside(1, 2));
  EXPECT_EQ(t.table.MouseType(), mcrSelectCell);
  EXPECT_EQ(t.view.CursorShape, crSelectCell);
  EXPECT_EQ(t.table.MouseRange1(), (TGridRect{1, 2, 1, 2}));
  const TPoint to = t.Inside(3, 5);
  t.table.RangeMouseMove(ssLeft, to.X, to.Y);
  EXPECT_EQ(t.table.MouseRange1(), (TGridRect{1, 2, 3, 5}));
  ASSERT_NE(t.table.RangeCursor(), nullptr);
  EXPECT_TRUE(t.table.RangeCursor()->disp);
  EXPECT_EQ(t.Shown(t.table.RangeCursor()), t.FrameOf(1, 2, 3, 5));
  // Dragging back up and left selects from the pressed cell the other way.
  const TPoint back = t.Inside(0, 1);
  t.table.RangeMouseMove(ssLeft, back.X, back.Y);
  EXPECT_EQ(t.table.MouseRange1(), (TGridRect{0, 1, 1, 2}));
  t.table.OnMouseUp(mbLeft, 0, back.X, back.Y);
  EXPECT_EQ(t.table.MouseType(), mcrDefault);

  // A press inside the selected range keeps it (a drag from there selects anew).
  t.PressAt(t.Inside(1, 1));
  EXPECT_EQ(t.table.MouseRange1(), (TGridRect{0, 1, 1, 2}));
  // A press elsewhere makes that cell the range.
  t.PressAt(t.Inside(4, 8));
  EXPECT_EQ(t.table.MouseRange1(), (TGridRect{4, 8, 4, 8}));
}

TEST(GridRangeCursor, FrameIsClampedToTheVisibleCells) {
  CursorTable t;
  t.view.SetTopRow(20);
  t.table.SetMouseRange1({1, 5, 2, 90});
  t.table.OnAfterPaint();
  const int last = t.view.TopRow() + t.view.VisibleRowCount();
  EXPECT_EQ(t.Shown(t.table.RangeCursor()), t.FrameOf(1, 20, 2, last));
  // Not scrolled: the frame may reach up to the first white row but not into the titles.
  t.view.SetTopRow(1);
  t.table.SetMouseRange1({1, 0, 1, 3});
  t.table.OnAfterPaint();
  EXPECT_EQ(t.Shown(t.table.RangeCursor()), t.FrameOf(1, 1, 1, 3));
}

TEST(GridRangeCursor, StatisticsWaitForTheFrameToRestAndAreNotRecounted) {
  CursorTable t;
  t.PressAt(t.Inside(0, 1));
  t.table.DisplayCalls = 0;
  // Many moves over a growing range: no cell is summed while the mouse moves.
  for (int row = 2; row <= 30; ++row) {
    const TPoint p = t.Inside(4, row);
    t.table.RangeMouseMove(ssLeft, p.X, p.Y);
  }
  EXPECT_EQ(t.table.DisplayCalls, 0);
  EXPECT_TRUE(t.status.Texts.empty());
  IGridTimer* stat = t.view.TimerOf(100);
  ASSERT_NE(stat, nullptr);
  EXPECT_TRUE(stat->Enabled());
  t.view.FireTimers();
  EXPECT_EQ(t.table.DisplayCalls, 5 * 30);
  // Rows 1..30 in 5 columns: sum 5 x 465, 150 cells.
  EXPECT_EQ(t.status.Texts, (std::vector<std::string>{"平均值：15.50  计数：150  合计：2325.00"}));
  EXPECT_FALSE(stat->Enabled());
  // Repainting the same range recounts nothing; a changed cell does.
  t.table.OnAfterPaint();
  t.table.OnAfterPaint();
  t.view.FireTimers();
  EXPECT_EQ(t.table.DisplayCalls, 5 * 30);
  t.table.SetRangeCell(1, 0, "a");
  t.table.OnAfterPaint();
  t.view.FireTimers();
  EXPECT_EQ(t.status.Texts.size(), 2u);
  EXPECT_EQ(t.status.Texts.back(), "平均值：15.49  计数：150  合计：2324.00");
}

TEST(GridRangeCursor, HandleDragShowsTheOutlineScrollsAndFillsOnRelease) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  box->QueueAnswer(TModalResult::mrYes);
  CursorTable t;
  t.table.SetCell(2, 1, "甲");
  t.table.SetCell(3, 1, "乙");
  t.table.SetMouseRange1({1, 2, 1, 3});
  const TRect last = t.view.CellRect(1, 3);
  // The cursor follows the hit: handle, border, inside.
  const TPoint border = {(last.Left + last.Right) / 2, t.view.CellRect(1, 2).Top};
  for (const auto& [p, shape] : std::vector<std::pair<TPoint, int>>{
           {{last.Right, last.Bottom}, crExtendCell}, {border, crMoveCell}, {t.Inside(1, 2), crSelectCell}}) {
    t.table.RangeMouseMove(0, p.X, p.Y);
    EXPECT_EQ(t.view.CursorShape, shape);
  }
  t.PressAt({last.Right, last.Bottom});
  EXPECT_EQ(t.table.MouseType(), mcrExtendCell);
  const TPoint to = t.Inside(1, 6);
  t.table.RangeMouseMove(ssLeft, to.X, to.Y);
  ASSERT_TRUE(t.table.ExtendCursor()->disp);
  EXPECT_EQ(t.Shown(t.table.ExtendCursor()), t.FrameOf(1, 2, 1, 6));
  IGridTimer* scroll = t.view.TimerOf(50);
  EXPECT_FALSE(scroll->Enabled());
  // Below the last visible row the grid scrolls toward the mouse, after one tick of delay.
  const int below = t.view.TopRow() + t.view.VisibleRowCount();
  const TPoint low = t.Inside(1, below);
  t.table.RangeMouseMove(ssLeft, low.X, low.Y);
  EXPECT_TRUE(scroll->Enabled());
  t.view.Cursor = low;
  t.view.FireTimers();
  t.view.FireTimers();
  EXPECT_EQ(t.view.TopRow(), 2);
  t.view.InvalidRects.clear();
  const TPoint release = t.Inside(1, 6);
  t.table.OnMouseUp(mbLeft, 0, release.X, release.Y);
  EXPECT_FALSE(scroll->Enabled());  // the release stops scrolling
  EXPECT_FALSE(t.table.ExtendCursor()->disp);
  EXPECT_FALSE(t.view.InvalidRects.empty());  // the outline's strip is repainted away
  EXPECT_EQ(t.table.GetOrgData(4, 1), "甲");
  EXPECT_EQ(t.table.GetOrgData(6, 1), "甲");
  EXPECT_EQ(t.table.MouseRange1(), (TGridRect{1, 2, 1, 6}));
}

TEST(GridRangeCursor, RightPressInsideTheRangeOnlyOpensThePopupMenu) {
  CursorTable t;
  TTablePopupMenu menu;
  t.table.SetPopupMenu(&menu);
  t.view.SetCurrentCell(1, 2);
  t.table.SetMouseRange1({1, 2, 3, 4});
  const TPoint inside = t.Inside(2, 3);
  t.table.RangeMouseDown(mbRight, 0, inside.X, inside.Y);
  EXPECT_EQ(t.view.Popups, (std::vector<TPoint>{inside}));
  EXPECT_EQ(t.view.Row(), 2);
  EXPECT_EQ(t.table.MouseRange1(), (TGridRect{1, 2, 3, 4}));
  // Outside the range the press moves the current cell first.
  const TPoint outside = t.Inside(4, 9);
  t.table.RangeMouseDown(mbRight, 0, outside.X, outside.Y);
  EXPECT_EQ(t.view.Row(), 9);
  EXPECT_EQ(t.view.Popups.size(), 2u);
}

// The frame is painted over the cells in plain colours: painting it twice leaves it, and
// moving it repaints the strips it left and took.
TEST(GridRangeCursor, CursorsArePaintedNotXored) {
  CursorTable t;
  TRectCursor frame(&t.view);
  frame.Show(10, 10, 60, 40);
  EXPECT_EQ(t.view.InvalidRects.back(), (TRect{6, 6, 64, 44}));
  QImage image(80, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    TCanvas canvas(image);
    frame.Paint(canvas);
    frame.Paint(canvas);
  }
  EXPECT_EQ(image.pixelColor(30, 10), QColor(Qt::black));   // top edge
  EXPECT_EQ(image.pixelColor(10, 25), QColor(Qt::black));   // left edge
  EXPECT_EQ(image.pixelColor(60, 40), QColor(Qt::black));   // the fill handle
  EXPECT_EQ(image.pixelColor(30, 25), QColor(Qt::white));   // inside stays
  t.view.InvalidRects.clear();
  frame.Show(10, 10, 60, 40);
  EXPECT_TRUE(t.view.InvalidRects.empty());
  frame.Show(20, 10, 60, 40);
  EXPECT_EQ(t.view.InvalidRects.size(), 2u);
  frame.hide();
  QImage after(80, 60, QImage::Format_RGB32);
  after.fill(Qt::white);
  {
    TCanvas canvas(after);
    frame.Paint(canvas);
  }
  EXPECT_EQ(after.pixelColor(30, 10), QColor(Qt::white));
}

TEST(GridRangeCursor, CopyToClipboardTakesTheGridSelectionUnquoted) {
  CursorTable t;
  t.table.SetCell(2, 1, "a\"b");
  t.table.SetCell(2, 2, "");
  t.view.Core().SetSelection({1, 2, 2, 3});
  t.table.CopyToClipboard();
  EXPECT_EQ(ClipboardService()->GetText(), "a\"b\t\r3\t3");
}

}  // namespace
