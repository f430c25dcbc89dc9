// Editing, pick lists, hints and row drags of a grid table on an in-memory grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestGridTable.h"
#include "doc/app/DragState.h"
#include "macro/lang/Macro.h"
#include "platform/text/DateTime.h"
#include "tables/grid/GridTable.h"
#include "testsupport/RecordingGridView.h"

namespace {

// A table of 5 columns (80 pixels each) over 49 data rows on an 800 x 600 grid.
struct EditTable {
  TRecordingGridView view;
  TTestGridTable table;
  std::vector<std::string> posted;  // "row:id:old->new" per OnAfterPostCell
  EditTable() {
    view.SetRowCount(50);
    view.SetOptions(view.Options() | goEditing);
    table.Rows = 49;
    table.SetView(&view);
    table.OnAfterPostCell = [this](TBaseTable*, int row, int id, const std::string& n, const std::string& o) {
      posted.push_back(std::to_string(row) + ":" + std::to_string(id) + ":" + o + "->" + n);
    };
  }
  // The grid's press on a cell: the grid makes it current, then the table hears the press.
  void Press(int col, int row, TMouseButton button = mbLeft, TShiftState shift = ssLeft) {
    view.SetCurrentCell(col, row);
    const TRect r = view.CellRect(col, row);
    table.RangeMouseDown(button, shift, r.Left + 2, r.Top + 2);
  }
  TPoint Inside(int col, int row) const {
    const TRect r = const_cast<TRecordingGridView&>(view).CellRect(col, row);
    return {r.Left + 5, r.Top + 5};
  }
};

// -- The editor ----------------------------------------------------------------------------------------

TEST(GridEdit, EditorPostsOnlyCommittedAndStoredTexts) {
  enum TEnd { kClose, kEscThenMove, kRefused };
  struct TCase {
    const char* name;
    TEnd end;
    std::string stored;
    size_t events;
  };
  const std::vector<TCase> cases = {
      {"closing the editor posts", kClose, "12", 1},
      {"Esc abandons the edit even when the cell moves later", kEscThenMove, "10", 0},
      {"a refused store reports nothing", kRefused, "10", 0},
  };
  for (const TCase& c : cases) {
    EditTable t;
    t.table.SetCell(3, 1, "10");
    t.view.SetCurrentCell(1, 3);
    std::string value;
    t.table.OnGetEditText(1, 3, value);
    EXPECT_EQ(value, "10") << c.name;
    t.view.SetEditorMode(true);
    t.table.OnSetEditText(1, 3, "12");  // typed while the editor is open: not posted yet
    EXPECT_EQ(t.table.GetOrgData(3, 1), "10") << c.name;
    t.table.RefuseStores = c.end == kRefused;
    if (c.end == kEscThenMove) {
      uint16_t key = VK_ESCAPE;
      t.table.OnKeyDown(key, 0);
      EXPECT_FALSE(t.view.EditorMode()) << c.name;
      t.view.SetCurrentCell(2, 5);  // the click on another cell posts what is pending
    } else {
      t.view.SetEditorMode(false);
      t.table.OnSetEditText(1, 3, "12");
    }
    EXPECT_EQ(t.table.GetOrgData(3, 1), c.stored) << c.name;
    EXPECT_EQ(t.posted.size(), c.events) << c.name;
    EXPECT_FALSE(t.table.Editing()) << c.name;
  }
}

TEST(GridEdit, EditCellCommitsThroughPostCellOnce) {
  EditTable t;
  t.view.SetCurrentCell(2, 4);
  t.table.SetCell(4, 2, "旧");
  t.table.EditCell("新");
  t.table.PostCell();
  t.table.PostCell();
  EXPECT_EQ(t.table.GetOrgData(4, 2), "新");
  EXPECT_EQ(t.posted, (std::vector<std::string>{"4:2:旧->新"}));
}

// -- Clicks --------------------------------------------------------------------------------------------

TEST(GridEdit, ShiftClickAfterRowFiveSelectsExactlyTheRowsBetween) {
  for (int to : {2, 5, 11}) {
    EditTable t;
    t.Press(1, 5, mbLeft, ssLeft | ssCtrl);
    t.table.Selected.insert(30);  // a stray selection goes away
    t.Press(1, to, mbLeft, ssLeft | ssShift);
    std::set<int> expected;
    for (int r = std::min(5, to); r <= std::max(5, to); ++r) expected.insert(r);
    EXPECT_EQ(t.table.Selected, expected) << to;
  }
}

TEST(GridEdit, RightPressMovesTheCurrentCellAndOpensThePopupMenu) {
  EditTable t;
  TTablePopupMenu menu;
  t.table.SetPopupMenu(&menu);
  t.view.SetCurrentCell(1, 2);
  const TPoint p = t.Inside(3, 7);
  t.table.RangeMouseDown(mbRight, 0, p.X, p.Y);
  EXPECT_EQ(t.view.Row(), 7);
  EXPECT_EQ(t.view.Col(), 3);
  EXPECT_EQ(t.view.Popups, (std::vector<TPoint>{p}));
  // Not on a read-only page, nor on the title row.
  t.table.SetReadOnly(true);
  t.table.RangeMouseDown(mbRight, 0, p.X, p.Y);
  t.table.SetReadOnly(false);
  const TPoint title = t.Inside(3, 0);
  t.table.RangeMouseDown(mbRight, 0, title.X, title.Y);
  EXPECT_EQ(t.view.Popups.size(), 1u);
}

// -- Row drags -------------------------------------------------------------------------------------------

TEST(GridDrag, ADragStartsOnlyForPressesHeldBetween150And3000Ms) {
  struct TCase {
    int heldMs;
    bool movedEarly;  // moved more than 3 pixels before the hold time was reached
    bool readOnly;
    int row;
    bool drags;
  };
  const std::vector<TCase> cases = {
      {100, false, false, 6, false}, {200, false, false, 6, true},  {2900, false, false, 6, true},
      {3000, false, false, 6, false}, {3500, false, false, 6, false}, {200, true, false, 6, false},
      {200, false, true, 6, false},  {200, false, false, 0, false},
  };
  for (const TCase& c : cases) {
    EditTable t;
    int before = 0;
    t.table.OnBeforeDrag = [&](TBaseTable*) { ++before; };
    t.table.SetReadOnly(c.readOnly);
    t.table.SetTableType(4321);
    t.Press(2, 6);
    const TPoint p = t.Inside(2, c.row);
    if (c.movedEarly) {
      t.table.PressedAgo(100);
      t.table.RangeMouseMove(ssLeft, p.X + 10, p.Y);
    }
    t.table.PressedAgo(c.heldMs);
    t.table.RangeMouseMove(ssLeft, p.X, p.Y);
    const std::string name = std::to_string(c.heldMs) + (c.movedEarly ? " moved" : "") + (c.readOnly ? " ro" : "");
    EXPECT_EQ(t.view.Drags, c.drags ? 1 : 0) << name;
    EXPECT_EQ(t.table.BeforeBeginDrag(), c.drags) << name;
    EXPECT_EQ(before, c.drags ? 1 : 0) << name;
    if (c.drags) {
      EXPECT_EQ(DragSource, t.view.Control());
      EXPECT_EQ(DragTable, &t.table);
      EXPECT_EQ(DragTableType, 4321);
      EXPECT_EQ(DragRows, (std::vector<int32_t>{6}));
      t.table.RangeMouseMove(ssLeft, p.X, p.Y + 20);  // no second start while dragging
      EXPECT_EQ(t.view.Drags, 1);
    }
    t.table.OnMouseUp(mbLeft, 0, p.X, p.Y);
    EXPECT_FALSE(t.table.BeforeBeginDrag());
  }
  // A table that goes away takes itself out of the drag state.
  { EditTable gone; gone.Press(2, 6); gone.table.PressedAgo(200); gone.table.RangeMouseMove(ssLeft, 50, 100); }
  EXPECT_EQ(DragTable, nullptr);
}

TEST(GridDrag, OnlyTheDragSourceIsAcceptedAndADropMovesToTheDropRow) {
  EditTable source, target;
  source.Press(1, 4);
  source.table.PressedAgo(500);
  const TPoint from = source.Inside(1, 4);
  source.table.RangeMouseMove(ssLeft, from.X, from.Y);
  ASSERT_EQ(DragSource, source.view.Control());

  const TPoint over = target.Inside(1, 12);
  bool accept = true;
  target.table.OnDragOver(target.view.Control(), over.X, over.Y, accept);
  EXPECT_FALSE(accept);  // not the drag's source
  target.table.OnDragOver(DragSource, over.X, over.Y, accept);
  EXPECT_TRUE(accept);
  target.table.AcceptDrops = false;
  target.table.OnDragOver(DragSource, over.X, over.Y, accept);
  EXPECT_FALSE(accept);
  target.table.SetReadOnly(true);
  target.table.AcceptDrops = true;
  target.table.OnDragOver(DragSource, over.X, over.Y, accept);
  EXPECT_FALSE(accept);
  target.table.SetReadOnly(false);

  target.table.OnDragDrop(target.view.Control(), over.X, over.Y);
  EXPECT_TRUE(target.table.Drops.empty());
  target.view.SetTopRow(3);
  const TPoint drop = target.Inside(1, 12);
  target.view.HeldKeys = ssCtrl | ssAlt;
  target.table.OnDragDrop(DragSource, drop.X, drop.Y);
  ASSERT_EQ(target.table.Drops.size(), 1u);
  EXPECT_EQ(target.table.Drops[0].Source, DragSource);
  EXPECT_EQ(target.table.Drops[0].Shift, uint32_t(ssCtrl));
  EXPECT_EQ(target.view.Row(), 12);
  EXPECT_EQ(target.view.TopRow(), 3);
  EXPECT_TRUE(target.view.Enabled);
  EXPECT_TRUE(target.view.Focused());

  // The drop that is refused leaves the current row.
  target.table.AcceptDrops = false;
  const TPoint other = target.Inside(1, 20);
  target.table.OnDragDrop(DragSource, other.X, other.Y);
  EXPECT_EQ(target.view.Row(), 12);
  source.table.OnEndDrag();
  EXPECT_FALSE(source.view.TimerOf(50)->Enabled());
}

// -- Pick lists ----------------------------------------------------------------------------------------

TEST(GridPick, ListHeightAndWidthFollowTheItems) {
  struct TCase {
    int count;
    int textLength;
    int height;
    int width;
  };
  // Item height 15, so a line is 16 pixels; columns are 80 pixels; the least width is 100.
  const std::vector<TCase> cases = {
      {1, 1, 2 * 16 + 2, 100},         // at least two lines, at least 100 wide
      {3, 5, 3 * 16 + 2, 100},
      {8, 20, 8 * 16 + 2, 6 * 20 + 8},  // no scroll bar: text + 8
      {9, 20, 8 * 16 + 2, 6 * 20 + 8 + 24},
      {20, 20, 8 * 16 + 2, 6 * 20 + 8 + 24},
      {2, 60, 2 * 16 + 2, 3 * 80},     // at most three columns wide
  };
  for (const TCase& c : cases) {
    EditTable t;
    t.table.PickType = 1;
    t.table.UsePickItems = true;
    for (int i = 0; i < c.count; ++i) t.table.PickItems.push_back(std::string(size_t(c.textLength), char('a' + i % 26)));
    t.table.SetCell(5, 2, t.table.PickItems.back());
    t.Press(2, 5);
    ASSERT_NE(t.view.LastPickButton, nullptr);
    t.view.LastPickButton->OnClick();
    auto* list = t.view.LastPickList;
    ASSERT_NE(list, nullptr) << c.count;
    EXPECT_EQ(list->FontName, "宋体");
    EXPECT_EQ(list->FontSize, 9);
    EXPECT_EQ(list->Bounds().Height(), c.height) << c.count;
    EXPECT_EQ(list->Bounds().Width(), c.width) << c.count;
    EXPECT_EQ(list->ItemIndex(), c.count - 1) << c.count;  // the stored text is selected
    EXPECT_TRUE(list->Visible());
    EXPECT_TRUE(list->Focused);
  }
}

TEST(GridPick, WindowOpensBelowTheCellOrAboveAndRightAlignedWhereThereIsNoRoom) {
  struct TCase {
    int col, row;
    bool alignRight, above;
  };
  const std::vector<TCase> cases = {{1, 3, false, false}, {4, 3, true, false}, {1, 30, false, true}, {4, 30, true, true}};
  for (const TCase& c : cases) {
    EditTable t;
    t.view.ParentOffset = {10, 20};
    // No room for the 100 x 50 list right of column 4's left edge, nor below row 30.
    t.view.ParentSize = {10 + t.view.CellRect(4, 3).Left + 60, 20 + t.view.CellRect(1, 30).Bottom + 40};
    t.table.PickType = 1;
    t.table.UsePickItems = true;
    t.table.PickItems = {"甲", "乙", "丙"};
    t.Press(c.col, c.row);
    t.view.LastPickButton->OnClick();
    const TRect cell = t.view.CellRect(c.col, c.row);
    const TRect w = t.view.LastPickList->Bounds();
    EXPECT_EQ(w.Left, c.alignRight ? 10 + cell.Right - w.Width() : 10 + cell.Left) << c.col << "," << c.row;
    EXPECT_EQ(w.Top, c.above ? 20 + cell.Top - w.Height() - 1 : 20 + cell.Bottom) << c.col << "," << c.row;
    const TRect b = t.view.LastPickButton->Bounds();
    EXPECT_EQ(b.Right, cell.Right);
    EXPECT_EQ(b.Width(), 15);
    EXPECT_EQ(b.Top, cell.Top);
    EXPECT_EQ(b.Bottom, cell.Bottom);
  }
}

TEST(GridPick, ScriptSaysWhichCellsPickAndStoresThePickedEntry) {
  EditTable t;
  t.table.SetMacroList({"FUNCTION PickWinType(R, C)", "IF C = 3 THEN", "RETURN 3", "ENDIF", "RETURN 0",
                        "FUNCTION EnabledPickList(R, C)", "RETURN C = 1",
                        "FUNCTION GetPickItems(A, R, C)", "SETARRAYSIZE(A, 3)", "PickItems[1] := \"甲\"",
                        "PickItems[2] := \"乙\" + STR(R)", "PickItems[3] := STR(C)", "RETURN 1",
                        "FUNCTION PickedItem(S, N, R, C)", "IF S = \"甲\" THEN", "RETURN 0", "ENDIF",
                        "SETSTATUSTEXT(S + \"/\" + STR(N) + \"/\" + STR(R) + \"/\" + STR(C))", "RETURN 1",
                        "FUNCTION PickDialogs(R, C)", "PickDialogs_ret$ := \"对话\" + STR(R)", "RETURN R <> 9"});
  ASSERT_TRUE(t.table.MacroLoaded()) << t.table.Macro().ErrorMessage();
  t.table.HideOrgField(0);  // display column 0 is column ID 1

  // Column ID 1 offers a list, ID 3 a dialog, others nothing.
  t.Press(1, 4);
  EXPECT_EQ(t.table.CurPickWinType(), 0);
  EXPECT_FALSE(t.view.LastPickButton->Visible());
  t.Press(0, 4);
  EXPECT_EQ(t.table.CurPickWinType(), 1);
  EXPECT_TRUE(t.view.LastPickButton->Visible());
  EXPECT_EQ(t.view.LastPickButton->Glyph, "DRAGDOWN");
  t.view.LastPickButton->OnClick();
  auto* list = t.view.LastPickList;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Items, (std::vector<std::string>{"甲", "乙4", "1"}));
  EXPECT_EQ(list->ItemIndex(), -1);

  // The script refuses "甲": no change is reported.
  list->SetItemIndex(0);
  list->OnPick();
  EXPECT_FALSE(list->Visible());
  EXPECT_TRUE(t.posted.empty());
  list->SetItemIndex(1);
  list->OnPick();
  EXPECT_EQ(t.table.StatusBarText(), "乙4/1/4/1");
  EXPECT_EQ(t.posted, (std::vector<std::string>{"4:1:->乙4"}));
  EXPECT_EQ(t.table.GetOrgData(4, 0), "");  // only the script stores a picked entry

  // A dialog pick stores the answer, unless the script says no or the cell refuses it.
  t.posted.clear();
  t.Press(2, 6);  // column ID 3
  EXPECT_EQ(t.view.LastPickButton->Glyph, "DETAILBTN");
  t.view.LastPickButton->OnClick();
  EXPECT_EQ(t.table.GetOrgData(6, 2), "对话6");
  EXPECT_EQ(t.posted, (std::vector<std::string>{"6:3:->对话6"}));
  t.Press(2, 9);
  t.view.LastPickButton->OnClick();
  EXPECT_EQ(t.table.GetOrgData(9, 2), "");
  t.table.RefuseStores = true;
  t.Press(2, 7);
  t.view.LastPickButton->OnClick();
  EXPECT_EQ(t.posted.size(), 1u);

  // A read-only page offers no pick; the next press frees an open window.
  t.table.RefuseStores = false;
  t.Press(0, 4);
  t.view.LastPickButton->OnClick();
  ASSERT_NE(t.view.LastPickList, nullptr);
  t.table.SetReadOnly(true);
  t.Press(0, 4);
  EXPECT_EQ(t.view.LastPickList, nullptr);
  EXPECT_FALSE(t.view.LastPickButton->Visible());
}

TEST(GridPick, CalendarPicksTheDayAsText) {
  EditTable t;
  t.table.SetMacroList({"FUNCTION PickWinType(R, C)", "RETURN 2", "FUNCTION PickedItem(S, N, R, C)",
                        "SETSTATUSTEXT(S + \"/\" + STR(N))", "RETURN 1"});
  ASSERT_TRUE(t.table.MacroLoaded()) << t.table.Macro().ErrorMessage();
  t.table.SetCell(3, 1, "2024-3-5");
  t.Press(1, 3);
  t.view.LastPickButton->OnClick();
  auto* calendar = t.view.LastPickCalendar;
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(platform::DateToStr(calendar->Date()), "2024-3-5");
  EXPECT_EQ(calendar->Bounds().Width(), 220);
  calendar->SetDate(*platform::TryEncodeDate(2025, 12, 1));
  calendar->OnPick();
  EXPECT_EQ(t.table.StatusBarText(), "2025-12-1/0");
  EXPECT_EQ(t.posted, (std::vector<std::string>{"3:1:2024-3-5->2025-12-1"}));
  // Moving the current cell elsewhere hides the button.
  EXPECT_TRUE(t.view.LastPickButton->Visible());
  t.view.SetCurrentCell(2, 8);
  EXPECT_FALSE(t.view.LastPickButton->Visible());
}

TEST(GridPick, MissingOrFailingScriptsOfferNothing) {
  EditTable t;
  std::vector<std::string> items{"stale"};
  std::string answer = "stale";
  EXPECT_EQ(t.table.GetPickItems(items, 1, 1), 0);
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(t.table.PickDialogs(1, 1, answer));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(t.table.PickWinType(1, 1), 0);
  EXPECT_FALSE(t.table.EnabledPickList(1, 1));
  EXPECT_FALSE(t.table.PickedItem("a", 0, 1, 1));
  t.table.SetMacroList({"FUNCTION PickWinType(R, C)", "RETURN \"x\"", "FUNCTION EnabledPickList(R, C)", "RETURN 1 / 0"});
  EXPECT_EQ(t.table.PickWinType(1, 1), 0);
  EXPECT_FALSE(t.table.EnabledPickList(1, 1));
}

// -- Hints ---------------------------------------------------------------------------------------------

TEST(GridHint, ShowIdNamesTheHintRegionOfEachStyle) {
  struct TCase {
    THintStyle style;
    int id;
  };
  const int row = 7, col = 3;
  const std::vector<TCase> cases = {
      {THintStyle::hsRow, row + 1},
      {THintStyle::hsCol, col + 1},
      {THintStyle::hsRowCol, row * 65536 + col + 1},
      {THintStyle::hsDefault, row * 65536 + col + 1},
      {THintStyle::hsDisable, 0},
  };
  for (const TCase& c : cases) {
    EditTable t;
    t.table.SetMacroList({"FUNCTION GETHINTS(R, C)", "RETURN \"行\" + STR(R) + \"列\" + STR(C)"});
    t.table.HideOrgField(1);  // display column 3 is column ID 4
    t.table.SetHintStyle(c.style);
    EXPECT_EQ(bool(t.view.HintCheck), c.style != THintStyle::hsDisable);
    const TPoint p = t.Inside(col, row);
    std::string hint;
    int id = 0;
    t.table.GetCellHint(p.X, p.Y, hint, id);
    EXPECT_EQ(id, c.id) << int(c.style);
    const bool scripted = c.style != THintStyle::hsDisable && c.style != THintStyle::hsDefault;
    EXPECT_EQ(hint, scripted ? "行7列4" : "") << int(c.style);
    // A check during a shown hint keeps the text and only answers the region.
    std::string kept = "kept";
    t.table.GetCellHint(p.X + 30, p.Y, kept, id);
    EXPECT_EQ(kept, "kept");
  }
}

TEST(GridHint, RowHintsChangeRegionOnlyOnAnotherRow) {
  EditTable t;
  t.table.SetHintStyle(THintStyle::hsRow);
  std::string hint;
  int first = 0, sameRow = 1, nextRow = 1;
  t.table.GetCellHint(t.Inside(1, 5).X, t.Inside(1, 5).Y, hint, first);
  t.table.GetCellHint(t.Inside(4, 5).X, t.Inside(4, 5).Y, hint, sameRow);
  t.table.GetCellHint(t.Inside(1, 6).X, t.Inside(1, 6).Y, hint, nextRow);
  EXPECT_EQ(first, sameRow);
  EXPECT_NE(first, nextRow);
  // Outside the cells there is no row, so no hint.
  int outside = 1;
  t.table.GetCellHint(-5, -5, hint, outside);
  EXPECT_EQ(outside, 0);
}

}  // namespace
