#include "tables/grid/GridCore.h"

#include <gtest/gtest.h>

#include <time.h>

#include "testsupport/ExceptionText.h"

namespace {

// A core that records what it asks of its window.
class TRecordingGrid : public TGridCore {
public:
  int clicks = 0, topLeftMoves = 0, gridInvalidations = 0, layoutChanges = 0;
  std::vector<TRect> invalidated;
  std::string editText;
  std::vector<std::pair<int, int>> refused;  // cells SelectCell refuses

protected:
  bool SelectCell(int c, int r) override {
    for (auto& cell : refused)
      if (cell == std::pair(c, r)) return false;
    return true;
  }
  void InvalidateClientRect(const TRect& r) override { invalidated.push_back(r); }
  void InvalidateGrid() override { ++gridInvalidations; }
  void TopLeftMoved(const TGridCoord&) override { ++topLeftMoves; }
  void Click() override { ++clicks; }
  void LayoutChanged() override { ++layoutChanges; }

public:
  std::string GetDisplayText(int c, int r) override { return "显示" + std::to_string(c) + "," + std::to_string(r); }
  std::string GetEditText(int c, int r) override { return "e" + std::to_string(c * 100 + r); }
  void SetEditText(int, int, const std::string& v) override { editText = v; }
};

class GridCoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    grid.SetClientSize(64 * 5 + 5, 24 * 5 + 5);
  }
  TRecordingGrid grid;
};

TEST_F(GridCoreTest, ConstructionHasThePlatformDefaultsAndTheAdditions) {
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(grid.DefaultColWidth(), 64);
  EXPECT_EQ(grid.DefaultRowHeight(), 24);
  EXPECT_EQ(grid.GridLineWidth(), 1);
  EXPECT_EQ(grid.Options(), goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.LeftCol(), 1);
  EXPECT_EQ(grid.TopRow(), 1);
  EXPECT_TRUE(grid.ShowFixedCols());
  EXPECT_TRUE(grid.FirstHorzLine());
  EXPECT_FALSE(grid.ShowFixedEdit());
  EXPECT_EQ(grid.ShowGrayCols(), 0);
  EXPECT_EQ(grid.ShowGrayRows(), 1);
  EXPECT_FALSE(grid.FullRepaint());
  EXPECT_FALSE(grid.DblClickEdit());
  EXPECT_FALSE(grid.JustEnter());
  EXPECT_FALSE(grid.EditorMode());
}

TEST_F(GridCoreTest, GrayRowsFollowFixedRowsAndAreClamped) {
  grid.SetRowCount(10);
  grid.SetFixedRows(3);
  EXPECT_EQ(grid.ShowGrayRows(), 3);
  grid.SetShowGrayRows(5);
  EXPECT_EQ(grid.ShowGrayRows(), 3);
  grid.SetShowGrayRows(-1);
  EXPECT_EQ(grid.ShowGrayRows(), 0);
  grid.SetShowGrayRows(2);
  EXPECT_EQ(grid.ShowGrayRows(), 2);
}

TEST_F(GridCoreTest, GrayColsDecideWhetherFixedColumnsShowAsFixed) {
  grid.SetFixedCols(2);
  EXPECT_FALSE(grid.ShowFixedCols());  // FixedCols normalises with ShowGrayCols 0
  grid.SetShowGrayCols(2);
  EXPECT_TRUE(grid.ShowFixedCols());
  grid.SetShowGrayCols(0);
  EXPECT_FALSE(grid.ShowFixedCols());
  grid.SetShowGrayCols(7);
  EXPECT_EQ(grid.ShowGrayCols(), 2);
  EXPECT_TRUE(grid.ShowFixedCols());
  grid.SetShowFixedCols(false);
  EXPECT_EQ(grid.ShowGrayCols(), 2);  // a direct write does not touch the grey columns
  EXPECT_FALSE(grid.ShowFixedCols());
}

TEST_F(GridCoreTest, LayoutPropertiesResetTheCurrentCellOnlyWhenTheyChange) {
  grid.SetColCount(8);
  grid.SetRowCount(8);
  grid.SetFixedCols(2);
  grid.SetFixedRows(2);
  using Setter = std::function<void(TGridCore&, bool)>;
  std::vector<std::pair<const char*, Setter>> setters = {
      {"ShowFixedCols", [](TGridCore& g, bool on) { g.SetShowFixedCols(on); }},
      {"ShowFixedEdit", [](TGridCore& g, bool on) { g.SetShowFixedEdit(on); }},
      {"FirstHorzLine", [](TGridCore& g, bool on) { g.SetFirstHorzLine(on); }},
      {"ShowGrayCols", [](TGridCore& g, bool on) { g.SetShowGrayCols(on ? 1 : 0); }},
      {"ShowGrayRows", [](TGridCore& g, bool on) { g.SetShowGrayRows(on ? 1 : 2); }},
  };
  for (auto& [name, set] : setters) {
    // The value each setter finds now, written again: nothing happens.
    grid.SetShowFixedCols(false);
    grid.SetShowFixedEdit(false);
    grid.SetFirstHorzLine(true);
    grid.SetShowGrayCols(0);
    grid.SetShowGrayRows(2);
    bool current = std::string(name) == "FirstHorzLine";
    grid.FocusCell(5, 6, true);
    set(grid, current);
    EXPECT_EQ(grid.Col(), 5) << name;
    EXPECT_EQ(grid.Row(), 6) << name;
    set(grid, !current);
    EXPECT_EQ(grid.Col(), 2) << name;
    EXPECT_EQ(grid.Row(), 2) << name;
    EXPECT_EQ(grid.LeftCol(), 2) << name;
    EXPECT_EQ(grid.TopRow(), 2) << name;
    EXPECT_EQ(grid.Selection(), (TGridRect{2, 2, 2, 2})) << name;
  }
  grid.FocusCell(5, 6, true);
  grid.SetFixedCols(1);
  EXPECT_EQ(grid.Col(), 1);
  EXPECT_EQ(grid.Row(), 2);
}

TEST_F(GridCoreTest, FailuresCarryThePlatformTexts) {
  struct Case {
    const char* what;
    std::function<void()> action;
    const char* text;
  } cases[] = {
      {"negative fixed cols", [&] { grid.SetFixedCols(-1); }, "Grid index out of range"},
      {"negative fixed rows", [&] { grid.SetFixedRows(-1); }, "Grid index out of range"},
      {"fixed cols", [&] { grid.SetFixedCols(5); }, "Fixed column count must be less than column count"},
      {"fixed rows", [&] { grid.SetFixedRows(5); }, "Fixed row count must be less than row count"},
      {"col width", [&] { grid.SetColWidths(5, 10); }, "Grid index out of range"},
      {"row height", [&] { grid.SetRowHeights(-1, 10); }, "Grid index out of range"},
      {"current col", [&] { grid.SetCol(5); }, "Grid index out of range"},
      {"current row", [&] { grid.FocusCell(1, -1, true); }, "Grid index out of range"},
      {"too large", [&] { grid.SetRowCount(200000000); }, "Grid too large for operation"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf(c.action), c.text) << c.what;
  }
  EXPECT_THROW(grid.SetFixedRows(9), EInvalidGridOperation);
  // The grid is unchanged by the refused operations.
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(grid.Col(), 1);
  // Reading outside the grid gives the default.
  EXPECT_EQ(grid.ColWidths(99), 64);
}

TEST_F(GridCoreTest, WidthsArePerIndexAfterTheFirstWriteAndDefaultsResetThem) {
  grid.SetColWidths(2, 100);
  EXPECT_EQ(grid.ColWidths(2), 100);
  EXPECT_EQ(grid.ColWidths(3), 64);
  grid.SetColCount(7);
  EXPECT_EQ(grid.ColWidths(6), 64);
  EXPECT_EQ(grid.ColWidths(2), 100);
  grid.SetDefaultColWidth(30);
  EXPECT_EQ(grid.ColWidths(2), 30);
}

TEST_F(GridCoreTest, CellRectanglesAndHitTestsAgree) {
  grid.SetColWidths(0, 40);
  grid.SetRowHeights(0, 20);
  EXPECT_EQ(grid.CellRect(0, 0), (TRect{0, 0, 40, 20}));
  EXPECT_EQ(grid.CellRect(1, 1), (TRect{41, 21, 105, 45}));
  EXPECT_EQ(grid.CellRect(2, 2), (TRect{106, 46, 170, 70}));
  EXPECT_EQ(grid.GridRectToScreenRect({1, 1, 2, 1}, true), (TRect{41, 21, 171, 46}));
  EXPECT_EQ(grid.MouseCoord(41, 21), (TGridCoord{1, 1}));
  EXPECT_EQ(grid.MouseCoord(105, 44), (TGridCoord{1, 1}));  // the line belongs to the cell before
  EXPECT_EQ(grid.MouseCoord(106, 44), (TGridCoord{2, 1}));
  EXPECT_EQ(grid.MouseCoord(39, 200), (TGridCoord{-1, -1}));  // below the last row
  int c = 0, r = 0;
  grid.MouseToCell(-5, 10, c, r);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(r, -1);
  grid.SetTopRow(3);
  EXPECT_TRUE(grid.CellRect(1, 1).IsEmpty());  // scrolled out
  EXPECT_EQ(grid.CellRect(1, 3), (TRect{41, 21, 105, 45}));
  grid.SetRightToLeft(true);
  EXPECT_EQ(grid.CellRect(0, 0), (TRect{grid.ClientWidth() - 40, 0, grid.ClientWidth(), 20}));
  EXPECT_EQ(grid.MouseCoord(grid.ClientWidth() - 1, 0), (TGridCoord{0, 0}));
}

TEST_F(GridCoreTest, FullRepaintTurnsEveryCellInvalidationIntoAWholeRepaint) {
  grid.InvalidateCell(2, 2);
  EXPECT_EQ(grid.invalidated.size(), 1u);
  EXPECT_EQ(grid.invalidated[0], (TRect{130, 50, 195, 75}));  // with the trailing line
  int before = grid.gridInvalidations;
  grid.SetFullRepaint(true);
  grid.InvalidateCell(2, 2);
  EXPECT_EQ(grid.invalidated.size(), 1u);
  EXPECT_EQ(grid.gridInvalidations, before + 1);
}

// Keyboard moves from a start cell on a 6 x 6 grid (one fixed row and column) showing all
// cells: key, shift, options, start, expected current cell (or unhandled).
struct KeyCase {
  const char* name;
  uint16_t key;
  TShiftState shift;
  TGridOptions options;
  TGridCoord start;
  TGridCoord expected;
  bool handled = true;
};

class GridKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(GridKeyTest, MovesTheCurrentCell) {
  const KeyCase& c = GetParam();
  TRecordingGrid grid;
  grid.SetColCount(6);
  grid.SetRowCount(6);
  grid.SetClientSize(6 * 65, 6 * 25);
  grid.SetOptions(grid.Options() | c.options);
  grid.FocusCell(c.start.X, c.start.Y, true);
  EXPECT_EQ(grid.KeyDown(c.key, c.shift), c.handled);
  EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, GridKeyTest,
    ::testing::Values(
        KeyCase{"UpAtTop", VK_UP, 0, 0, {2, 1}, {2, 1}},
        KeyCase{"DownAtBottom", VK_DOWN, 0, 0, {2, 5}, {2, 5}},
        KeyCase{"LeftAtFirst", VK_LEFT, 0, 0, {1, 3}, {1, 3}},
        KeyCase{"RightAtLast", VK_RIGHT, 0, 0, {5, 3}, {5, 3}},
        KeyCase{"Right", VK_RIGHT, 0, 0, {2, 3}, {3, 3}},
        KeyCase{"Home", VK_HOME, 0, 0, {4, 3}, {1, 3}},
        KeyCase{"End", VK_END, 0, 0, {2, 3}, {5, 3}},
        KeyCase{"CtrlHome", VK_HOME, ssCtrl, 0, {4, 4}, {1, 1}},
        KeyCase{"CtrlEnd", VK_END, ssCtrl, 0, {2, 2}, {5, 5}},
        KeyCase{"PageDownClamps", VK_NEXT, 0, 0, {2, 4}, {2, 5}},
        KeyCase{"TabWithoutGoTabs", VK_TAB, 0, 0, {2, 2}, {2, 2}, false},
        KeyCase{"Tab", VK_TAB, 0, goTabs, {2, 2}, {3, 2}},
        KeyCase{"TabWrapsToNextRow", VK_TAB, 0, goTabs, {5, 2}, {1, 3}},
        KeyCase{"TabWrapsToTop", VK_TAB, 0, goTabs, {5, 5}, {1, 1}},
        KeyCase{"ShiftTabWrapsBack", VK_TAB, ssShift, goTabs, {1, 3}, {5, 2}},
        KeyCase{"ShiftTabWrapsToEnd", VK_TAB, ssShift, goTabs, {1, 1}, {5, 5}},
        KeyCase{"RowSelectLeftScrollsOnly", VK_LEFT, 0, goRowSelect, {1, 3}, {1, 3}},
        KeyCase{"RowSelectRightScrollsOnly", VK_RIGHT, 0, goRowSelect, {1, 3}, {1, 3}},
        KeyCase{"RowSelectHomeGoesToFirstRow", VK_HOME, 0, goRowSelect, {1, 4}, {1, 1}},
        KeyCase{"RowSelectEndGoesToLastRow", VK_END, 0, goRowSelect, {1, 2}, {1, 5}},
        KeyCase{"RowSelectDown", VK_DOWN, 0, goRowSelect, {1, 2}, {1, 3}},
        KeyCase{"OtherKey", 'A', 0, 0, {2, 2}, {2, 2}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridCoreTest, TabSkipsColumnsWithoutTabStop) {
  grid.SetOptions(grid.Options() | goTabs);
  grid.SetTabStops(2, false);
  grid.SetTabStops(3, false);
  grid.FocusCell(1, 1, true);
  grid.KeyDown(VK_TAB, 0);
  EXPECT_EQ(grid.Col(), 4);
}

TEST_F(GridCoreTest, ShiftArrowsExtendTheSelectionFromTheAnchor) {
  grid.FocusCell(1, 1, true);
  grid.KeyDown(VK_RIGHT, ssShift);
  grid.KeyDown(VK_DOWN, ssShift);
  EXPECT_EQ(grid.Selection(), (TGridRect{1, 1, 2, 2}));
  grid.KeyDown(VK_DOWN, 0);
  EXPECT_EQ(grid.Selection(), (TGridRect{2, 3, 2, 3}));
}

TEST_F(GridCoreTest, ShowFixedEditLowersTheKeyboardBoundButNotTheScrollBound) {
  grid.SetColCount(30);
  grid.SetRowCount(30);
  grid.SetFixedCols(2);
  grid.SetFixedRows(2);
  grid.SetShowGrayCols(1);
  grid.SetShowGrayRows(1);
  grid.SetShowFixedEdit(true);
  grid.FocusCell(3, 5, true);
  for (int i = 0; i < 5; ++i) grid.KeyDown(VK_LEFT, 0);
  EXPECT_EQ(grid.Col(), 1);  // reaches the white fixed column, never the grey one
  EXPECT_GE(grid.LeftCol(), 2);
  for (int i = 0; i < 6; ++i) grid.KeyDown(VK_UP, 0);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_GE(grid.TopRow(), 2);
  // Without ShowFixedEdit the bounds are the fixed counts.
  grid.SetShowFixedEdit(false);
  for (int i = 0; i < 5; ++i) grid.KeyDown(VK_LEFT, 0);
  EXPECT_EQ(grid.Col(), 2);
}

TEST_F(GridCoreTest, MovingFarScrollsTheCellIntoView) {
  grid.SetRowCount(1000);
  grid.SetColCount(50);
  grid.FocusCell(40, 900, true);
  TGridDrawInfo info;
  grid.CalcDrawInfo(info);
  EXPECT_EQ(info.Vert.LastFullVisibleCell, 900);
  EXPECT_EQ(info.Horz.LastFullVisibleCell, 40);
  grid.KeyDown(VK_HOME, ssCtrl);
  EXPECT_EQ(grid.TopRow(), 1);
  EXPECT_EQ(grid.LeftCol(), 1);
}

TEST_F(GridCoreTest, SelectCellCanRefuseAMove) {
  grid.refused.push_back({3, 1});
  grid.FocusCell(3, 1, true);
  EXPECT_EQ(grid.Col(), 1);
}

TEST_F(GridCoreTest, MessagesTransferTextsAndPackCoordinates) {
  grid.SetRowCount(300);
  grid.SetColCount(12);
  EXPECT_EQ(grid.Perform(GM_GETSIZE, 0), 300 * 65536 + 12);
  EXPECT_EQ(grid.Perform(GM_GETDISPLAYTEXT, (3u << 16) | 2u), 5);
  EXPECT_EQ(grid.Text(), "显示2,3");
  EXPECT_EQ(grid.Perform(GM_GETEDITTEXT, (3u << 16) | 2u), 4);
  EXPECT_EQ(grid.Text(), "e203");
  grid.SetText(std::string(1100, 'x'));
  EXPECT_EQ(grid.Perform(GM_SETEDITTEXT, 0x00010001), 1);
  EXPECT_EQ(grid.editText.size(), 1023u);
  grid.Perform(GM_FOCUSCELL, (7u << 16) | 4u);
  EXPECT_EQ(grid.Perform(GM_GETCURRENT, 0), 7 * 65536 + 4);
  EXPECT_EQ(grid.Perform(0x1234, 0), 0);
}

TEST_F(GridCoreTest, CanModifyFlipsEditingAndLeavesEditorMode) {
  grid.SetCanModify(true);
  EXPECT_TRUE(grid.HasOption(goEditing));
  grid.SetEditorMode(true);
  grid.SetCanModify(false);
  EXPECT_FALSE(grid.HasOption(goEditing));
  EXPECT_FALSE(grid.EditorMode());
}

TEST_F(GridCoreTest, MovingAndDeletingColumnsCarriesWidthsAndTheCurrentCell) {
  grid.SetColWidths(1, 11);
  grid.SetColWidths(3, 33);
  grid.FocusCell(3, 1, true);
  grid.MoveColumn(3, 1);
  EXPECT_EQ(grid.ColWidths(1), 33);
  EXPECT_EQ(grid.ColWidths(2), 11);
  EXPECT_EQ(grid.Col(), 1);
  grid.DeleteColumn(1);
  EXPECT_EQ(grid.ColCount(), 4);
  EXPECT_EQ(grid.ColWidths(1), 11);
}

TEST_F(GridCoreTest, SizingFindsColumnBordersInTheFixedRows) {
  grid.SetOptions(grid.Options() | goColSizing | goRowSizing);
  TGridState state;
  int index, pos, ofs;
  grid.CalcSizingState(129, 10, state, index, pos, ofs);  // border after column 1 at x 129
  EXPECT_EQ(state, gsColSizing);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(pos, 129);
  EXPECT_EQ(grid.SizedExtent(gsColSizing, index, 150), 85);
  grid.CalcSizingState(129, 40, state, index, pos, ofs);  // not in the fixed rows
  EXPECT_EQ(state, gsNormal);
  grid.CalcSizingState(10, 48, state, index, pos, ofs);  // row border in the fixed column
  EXPECT_EQ(state, gsRowSizing);
  EXPECT_EQ(index, 1);
  // The border of the fixed column: only with ShowFixedEdit.
  grid.CalcSizingState(64, 10, state, index, pos, ofs);
  EXPECT_EQ(state, gsNormal);
  grid.SetShowFixedEdit(true);
  grid.CalcSizingState(64, 10, state, index, pos, ofs);
  EXPECT_EQ(state, gsColSizing);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(grid.SizedExtent(gsColSizing, 0, 90), 90);
}

TEST(GridCoreScaleTest, AMillionRowsScrollToTheEndAndTakeHeightsInLinearTime) {
  TRecordingGrid grid;
  grid.SetClientSize(1920, 1080);
  grid.SetColCount(30);
  grid.SetRowCount(1000000);
  grid.KeyDown(VK_END, ssCtrl);
  EXPECT_EQ(grid.Row(), 999999);
  TGridDrawInfo info;
  grid.CalcDrawInfo(info);
  EXPECT_EQ(info.Vert.LastFullVisibleCell, 999999);
  EXPECT_GT(grid.TopRow(), 999950);

  // Setting every row height one by one: the time per row must not grow with the count. The
  // thread's processor time is measured, which other work on a busy machine does not stretch.
  auto threadSeconds = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  };
  auto timeRows = [&](int count) {
    TRecordingGrid g;
    g.SetClientSize(1920, 1080);
    g.SetRowCount(count);
    const double t0 = threadSeconds();
    for (int i = 0; i < count; ++i) g.SetRowHeights(i, 20 + (i & 7));
    return threadSeconds() - t0;
  };
  double small = timeRows(100000);
  double large = timeRows(1000000);
  EXPECT_LT(large, small * 10 * 3 + 0.05) << small << " s for 1e5, " << large << " s for 1e6";
  EXPECT_LT(large, 5.0);
}

}  // namespace
