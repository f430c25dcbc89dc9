#include "tables/records/TreeColumn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <memory>
#include <vector>

#include "tables/records/AdvStrTbl.h"
#include "tables/records/AdvStrTblNStyled.h"
#include "testsupport/RecordingGridView.h"

namespace {

struct Row {
  int deep;
  TDataType rtype;
  TDataShow status = dsNormal;
  bool hidden = false;
};

// A flat record list of the given rows.
std::vector<std::unique_ptr<TAdvStrRec>> MakeList(std::initializer_list<Row> rows) {
  std::vector<std::unique_ptr<TAdvStrRec>> out;
  for (const Row& r : rows) {
    auto rec = std::make_unique<TAdvStrRec>();
    rec->deep = r.deep;
    rec->rtype = r.rtype;
    rec->status = r.status;
    rec->HideCnt = r.hidden ? -1 : 0;
    out.push_back(std::move(rec));
  }
  return out;
}

TTreeLevelInfo InfoOf(const std::vector<std::unique_ptr<TAdvStrRec>>& list) {
  TTreeLevelInfo info;
  info.Build(static_cast<int32_t>(list.size()), [&](int32_t i) -> const TStrRec* { return list[i].get(); });
  return info;
}

// The dotted strokes that start above the given y.
int DottedAbove(const std::vector<TTreeStroke>& strokes, int y) {
  int n = 0;
  for (const auto& s : strokes)
    if (s.Kind == TTreeStroke::Dotted && !s.Horizontal && s.Y1 < y) ++n;
  return n;
}

bool HasHorizontalDots(const std::vector<TTreeStroke>& strokes) {
  for (const auto& s : strokes)
    if (s.Kind == TTreeStroke::Dotted && s.Horizontal) return true;
  return false;
}

// -- Predicates over the record list --------------------------------------------------------

TEST(TreeLevelInfo, SiblingsShownRecordsAndLevelLines) {
  // G(1) a(2) b(2) H(1) c(2) d(3, hidden) e(2)
  auto list = MakeList({{1, dtTotal, dsExpand},
                        {2, dtData},
                        {2, dtData},
                        {1, dtTotal, dsExpand},
                        {2, dtSubTotal, dsClose},
                        {3, dtData, dsNormal, true},
                        {2, dtData}});
  const TTreeLevelInfo info = InfoOf(list);
  EXPECT_EQ(info.CountShownRecs(), 6);
  struct Case {
    int i;
    bool last;
    int above;
    bool line1;
    bool line2;
  } cases[] = {
      {0, false, 0, false, false}, {1, false, 1, true, false}, {2, true, 2, true, false},
      {3, true, 1, false, false},  {4, false, 4, false, false}, {5, true, 5, false, true},
      {6, true, 5, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(info.IsLastSibling(c.i), c.last) << c.i;
    EXPECT_EQ(info.CountShownAbove(c.i), c.above) << c.i;
    EXPECT_EQ(info.LevelLineGoesOn(c.i, 1), c.line1) << c.i;
    EXPECT_EQ(info.LevelLineGoesOn(c.i, 2), c.line2) << c.i;
  }
}

TEST(TreeLevelInfo, SpaceRowsAndHiddenRowsDoNotMakeASibling) {
  // The first shown record of the same level decides: a space row directly after makes the
  // record last, a data row does not; a hidden sibling does not count.
  auto spaces = MakeList({{1, dtData}, {1, dtSpace}, {1, dtSpace}});
  EXPECT_TRUE(InfoOf(spaces).IsLastSibling(0));
  auto spaceThenData = MakeList({{1, dtData}, {1, dtSpace}, {1, dtData}});
  EXPECT_TRUE(InfoOf(spaceThenData).IsLastSibling(0));
  auto dataThenSpace = MakeList({{1, dtData}, {1, dtData}, {1, dtSpace}});
  EXPECT_FALSE(InfoOf(dataThenSpace).IsLastSibling(0));
  // A hidden data row between the record and its space sibling keeps it from being last.
  auto hiddenBetween = MakeList({{1, dtData}, {2, dtData, dsNormal, true}, {1, dtSpace}});
  EXPECT_FALSE(InfoOf(hiddenBetween).IsLastSibling(0));
  auto hidden = MakeList({{1, dtData}, {1, dtData, dsNormal, true}});
  const TTreeLevelInfo h = InfoOf(hidden);
  EXPECT_TRUE(h.IsLastSibling(0));
  EXPECT_EQ(h.CountShownRecs(), 1);
  EXPECT_EQ(h.CountShownAbove(1), 1);
}

TEST(TreeLevelInfo, LevelsOutsideTheRangeAreClamped) {
  auto list = MakeList({{0, dtData}, {40, dtData}, {-3, dtData}});
  const TTreeLevelInfo info = InfoOf(list);
  EXPECT_EQ(info.Level(0), 1);
  EXPECT_EQ(info.Level(1), 15);
  EXPECT_EQ(info.Level(2), 1);
  EXPECT_TRUE(info.LevelLineGoesOn(1, 1));  // level 15 under a level-1 row with a sibling after it
  EXPECT_FALSE(info.LevelLineGoesOn(1, 16));
  EXPECT_TRUE(info.IsLastSibling(2));
}

TEST(TreeLevelInfo, DeepListsBuildWithoutRescanning) {
  // Alternating deep chains: a per-row rescan would cost n² here.
  auto list = std::vector<std::unique_ptr<TAdvStrRec>>();
  for (int i = 0; i < 200000; ++i) {
    auto rec = std::make_unique<TAdvStrRec>();
    rec->deep = 1 + i % 15;
    rec->rtype = dtData;
    list.push_back(std::move(rec));
  }
  const TTreeLevelInfo info = InfoOf(list);
  EXPECT_EQ(info.CountShownRecs(), 200000);
  EXPECT_FALSE(info.IsLastSibling(0));
  EXPECT_TRUE(info.IsLastSibling(199999));
  EXPECT_TRUE(info.LevelLineGoesOn(199999 - 15, 1));
  EXPECT_EQ(info.CountShownAbove(15), 1);
}

// -- Level columns of a cell and their strokes ------------------------------------------------

TEST(TreeCellGlyphs, FlagsFirstAndLinesThrough) {
  auto list = MakeList({{1, dtTotal, dsExpand}, {2, dtSubTotal, dsClose}, {3, dtData, dsNormal, true},
                        {2, dtData}, {2, dtSpace}, {1, dtSpace}});
  const TTreeLevelInfo info = InfoOf(list);
  struct Case {
    int i;
    std::vector<TTreeGlyph> glyphs;
  } cases[] = {
      {0, {{1, true, kGlyphGroup | kGlyphExpanded}}},
      {1, {{1, false, kGlyphThrough}, {2, false, kGlyphGroup | kGlyphAbove}}},
      // The data row's next sibling is a space row with nothing after: it is last.
      {3, {{1, false, kGlyphThrough}, {2, false, kGlyphLast}}},
      // A last space row below level 1 keeps only its ancestors' lines.
      {4, {{1, false, kGlyphThrough}}},
      {5, {{1, false, kGlyphThrough}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TreeCellGlyphs(info, c.i, list[c.i]->rtype, list[c.i]->status), c.glyphs) << c.i;
  auto only = MakeList({{1, dtSubTotal, dsClose}});
  EXPECT_EQ(TreeCellGlyphs(InfoOf(only), 0, dtSubTotal, dsClose),
            (std::vector<TTreeGlyph>{{1, true, kGlyphGroup | kGlyphLast}}));
}

const TRect kBox{0, 0, 18, 17};  // h 18, c 0, cx 8, cy 8

TEST(TreeGlyphStrokes, DataRowLines) {
  struct Case {
    int flags;
    bool first;
    std::vector<TTreeStroke> strokes;
  } cases[] = {
      // Not last, records above: the whole height and the branch to the right.
      {kGlyphAbove, false,
       {{TTreeStroke::Dotted, 8, -1, 0, 0, 19, false}, {TTreeStroke::Dotted, 7, 8, 0, 0, 10, true}}},
      // The last sibling: only the upper half and the branch.
      {kGlyphLast, false,
       {{TTreeStroke::Dotted, 8, -1, 0, 0, 8, false}, {TTreeStroke::Dotted, 7, 8, 0, 0, 10, true}}},
      // The last and first: the branch alone.
      {kGlyphLast, true, {{TTreeStroke::Dotted, 7, 8, 0, 0, 10, true}}},
      // Nothing above: the lower half only.
      {0, false, {{TTreeStroke::Dotted, 8, 9, 0, 0, 8, false}, {TTreeStroke::Dotted, 7, 8, 0, 0, 10, true}}},
      {kGlyphThrough, false, {{TTreeStroke::Dotted, 8, -1, 0, 0, 19, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(TreeGlyphStrokes(kBox, c.first, c.flags, true), c.strokes) << c.flags;
  EXPECT_TRUE(TreeGlyphStrokes(kBox, false, kGlyphAbove, false).empty());
}

TEST(TreeGlyphStrokes, GroupBoxesPlusMinusAndTheLineAbove) {
  const TTreeStroke frame{TTreeStroke::Frame, 4, 4, 13, 13, 0, false, kTreeLineColor};
  const TTreeStroke minus{TTreeStroke::Line, 6, 8, 11, 8, 0, false, 0};
  const TTreeStroke plusBar{TTreeStroke::Line, 8, 6, 8, 11, 0, false, 0};
  // The only visible group row: its box without a line above.
  auto only = TreeGlyphStrokes(kBox, true, kGlyphGroup | kGlyphLast, true);
  EXPECT_EQ(DottedAbove(only, 4), 0);
  EXPECT_EQ(only.front(), frame);
  EXPECT_EQ(only[1], minus);
  EXPECT_EQ(only.back(), plusBar);  // collapsed: a plus
  // Expanded: a minus, no bar.
  auto open = TreeGlyphStrokes(kBox, false, kGlyphGroup | kGlyphAbove | kGlyphExpanded, true);
  EXPECT_EQ(std::count(open.begin(), open.end(), plusBar), 0);
  EXPECT_EQ(DottedAbove(open, 4), 1);  // a line from above, one below
  EXPECT_EQ(open[2], (TTreeStroke{TTreeStroke::Dotted, 8, 13, 0, 0, 6, false}));
  // A last group with rows above draws the line above; VirtualLine off leaves box and signs only.
  EXPECT_EQ(DottedAbove(TreeGlyphStrokes(kBox, false, kGlyphGroup | kGlyphLast, true), 4), 1);
  auto plain = TreeGlyphStrokes(kBox, false, kGlyphGroup | kGlyphAbove, false);
  EXPECT_EQ(plain, (std::vector<TTreeStroke>{frame, minus, plusBar}));
  EXPECT_FALSE(HasHorizontalDots(plain));
}

TEST(TreeGlyphStrokes, DotsEverySecondPixel) {
  std::vector<int> ys;
  ForEachDot(TTreeStroke{TTreeStroke::Dotted, 8, -1, 0, 0, 8, false}, [&](int x, int y) {
    EXPECT_EQ(x, 8);
    ys.push_back(y);
  });
  EXPECT_EQ(ys, (std::vector<int>{0, 2, 4, 6}));
}

TEST(TreeCheckBoxStrokes, EmptyTickedAndNone) {
  const TRect slot{36, 20, 54, 38};  // 18 x 18: e 1
  EXPECT_TRUE(TreeCheckBoxStrokes(slot, -1).empty());
  const TTreeStroke frame{TTreeStroke::Frame, 38, 23, 49, 34, 0, false, kTreeLineColor, 1};
  EXPECT_EQ(TreeCheckBoxStrokes(slot, 0), std::vector<TTreeStroke>{frame});
  const auto ticked = TreeCheckBoxStrokes(slot, 1);
  ASSERT_EQ(ticked.size(), 3u);
  EXPECT_EQ(ticked[0], frame);
  EXPECT_EQ(ticked[1], (TTreeStroke{TTreeStroke::Line, 40, 28, 42, 31, 0, false, 0x000000, 2}));
  EXPECT_EQ(ticked[2], (TTreeStroke{TTreeStroke::Line, 42, 31, 46, 25, 0, false, 0x000000, 2}));
}

// -- Hit tests and images through the tables -------------------------------------------------

// The mouse position is the grid's; tests set it directly.
class TClickTable : public TAdvStrTblN {
public:
  TClickTable() : TAdvStrTblN(nullptr) {}
  using TGridTable::MouseX;
  using TGridTable::MouseY;
};

struct StyledOnGrid {
  TRecordingGridView view;
  TClickTable table;
  StyledOnGrid(std::initializer_list<int> levels) {
    table.InnerRecs()->SetNewRecordClass<TAdvStrRec>();
    table.AddField(10, "F0", "列0", tdaLeft);
    table.AddField(10, "F1", "列1", tdaLeft);
    view.SetRowCount(20);
    table.SetView(&view);
    table.SetViewTitle();
    table.SetExpandCol(0);
    for (int level : levels) {
      auto rec = std::make_unique<TAdvStrRec>();
      rec->deep = level;
      table.recs()->Add(std::move(rec));
    }
    table.ReSetLineNum();
    table.FormView();
  }
};

TEST(TreeHitTests, GlyphOnlyForGroupRowsAndSecondGenerationCheckBox) {
  TAdvStrTblN table(nullptr);
  TAdvStrRec group, leaf;
  group.deep = leaf.deep = 2;
  group.rtype = dtSubTotal;
  leaf.rtype = dtData;
  const TRect cell{100, 20, 300, 38};  // left 118, top 21
  struct Case {
    const TAdvStrRec* rec;
    int x, y;
    bool checkBox, hasCheck, hit;
  } cases[] = {
      {&group, 119, 22, false, false, true},  {&group, 118, 22, false, false, false},
      {&group, 135, 38, false, false, true},  {&group, 136, 22, false, false, false},
      {&leaf, 125, 29, false, false, false},  {&leaf, 137, 29, true, true, true},
      {&leaf, 136, 29, true, true, false},    {&leaf, 153, 38, true, true, true},
      {&leaf, 154, 29, true, true, false},    {&leaf, 137, 29, true, false, false},
  };
  for (const Case& c : cases) {
    table.SetHasCheckBox(c.hasCheck);
    EXPECT_EQ(table.HitExpandCell(c.rec, cell, c.x, c.y, c.checkBox), c.hit) << c.x << "," << c.y;
  }
}

TEST(TreeHitTests, FirstGenerationCheckBoxFollowsTheChosenImage) {
  TAdvStrtbl table(nullptr);
  TTreeImageList images;
  images.Count = 6;
  table.SetImageList(&images);
  table.SetHasCheckBox(true);
  table.SetCloseIndexs(1, 5);
  TAdvStrRec rec;
  rec.deep = 2;
  rec.status = dsClose;
  rec.rtype = dtSubTotal;
  int32_t index = 0;
  EXPECT_EQ(table.GetRecImage(&rec, index), 16);
  EXPECT_EQ(index, 5);  // level 2, collapsed, no own image: entry 1
  const TRect cell{0, 0, 200, 16};  // left 18, top 0
  EXPECT_FALSE(table.HitExpandCell(&rec, cell, 40, 5, true));
  EXPECT_TRUE(table.HitExpandCell(&rec, cell, 53, 5, true));  // after 18 + 16 image pixels
  rec.ImageIndex = 9;  // beyond the list: the per-level image again
  EXPECT_EQ(table.GetRecImage(&rec, index), 16);
  table.SetCloseIndexs(1, -1);
  EXPECT_EQ(table.GetRecImage(&rec, index), 0);
  rec.ImageIndex = 2;
  EXPECT_EQ(table.GetRecImage(&rec, index), 16);
  EXPECT_EQ(index, 2);
  table.CurRec = &rec;
  rec.ImageIndex = -1;
  rec.rtype = dtData;
  table.GetRecImage(&rec, index);
  EXPECT_EQ(index, table.CurDataIndex);
  rec.deep = 99;  // clamped to the last level's entry
  table.CurRec = nullptr;
  table.SetCloseIndexs(14, 3);
  table.GetRecImage(&rec, index);
  EXPECT_EQ(index, 3);
}

TEST(TreeHitTests, AClickOnAGroupsPlusExpandsAndOnALeafDoesNothing) {
  StyledOnGrid g({1, 2, 2, 1});
  TStrRec* group = g.table.RecByIndex(0);
  ASSERT_EQ(group->rtype, dtTotal);
  g.table.TogExpandStatus(group);
  ASSERT_EQ(group->status, dsClose);
  const TRect cell = g.view.CellRect(0, 1);
  const int top = cell.Top + (cell.Height() - 16) / 2;
  g.table.MouseX = cell.Left + 8;
  g.table.MouseY = top + 8;
  g.table.MouseClick(1, 0, 0);
  EXPECT_EQ(group->status, dsExpand);
  EXPECT_TRUE(g.table.RecByIndex(1)->Showable());
  TStrRec* leaf = g.table.RecByIndex(1);
  const TRect leafCell = g.view.CellRect(0, 2);
  g.table.MouseX = leafCell.Left + 18 + 8;
  g.table.MouseY = leafCell.Top + (leafCell.Height() - 16) / 2 + 8;
  g.table.MouseClick(2, 0, 0);
  EXPECT_EQ(leaf->status, dsNormal);
  EXPECT_EQ(group->status, dsExpand);
  EXPECT_TRUE(leaf->Showable());
}

TEST(TreeHitTests, TheTablesLevelInformationFollowsItsList) {
  StyledOnGrid g({1, 2, 2, 1});
  TTreeLevelInfo info;
  g.table.BuildLevelInfo(info);
  ASSERT_EQ(info.Count(), 4);
  EXPECT_TRUE(info.IsLastSibling(2));
  EXPECT_FALSE(info.IsLastSibling(0));
  g.table.TogExpandStatus(g.table.RecByIndex(0));
  g.table.BuildLevelInfo(info);
  EXPECT_EQ(info.CountShownRecs(), 2);
  EXPECT_EQ(info.CountShownAbove(3), 1);
}

TEST(TreeHitTests, TheLevelInformationIsKeptUntilTheListChanges) {
  StyledOnGrid g({1, 2, 2, 1});
  TClickTable& t = g.table;
  const TTreeLevelInfo& info = t.LevelInfo();
  ASSERT_EQ(info.Count(), 4);
  EXPECT_EQ(info.CountShownRecs(), 4);
  // The table's predicates answer by record.
  EXPECT_EQ(t.CountShownRecs(), 4);
  EXPECT_TRUE(t.IsLastSibling(t.RecByIndex(2)));
  EXPECT_FALSE(t.IsLastSibling(t.RecByIndex(1)));
  EXPECT_EQ(t.CountShownAbove(t.RecByIndex(3)), 1);
  EXPECT_TRUE(t.LevelLineGoesOn(t.RecByIndex(1), 1));
  TAdvStrRec stranger;
  EXPECT_FALSE(t.IsLastSibling(&stranger));
  EXPECT_EQ(t.CountShownAbove(&stranger), 0);
  // A change the table does not hear of leaves the kept information as it was...
  t.RecByIndex(3)->deep = 2;
  EXPECT_TRUE(t.LevelInfo().IsLastSibling(2));
  EXPECT_EQ(t.LevelInfo().Level(3), 1);
  // ...until the rows are reported changed.
  t.RowsChanged();
  EXPECT_EQ(t.LevelInfo().Level(3), 2);
  EXPECT_TRUE(t.LevelInfo().IsLastSibling(3));
  t.RecByIndex(3)->deep = 1;
  t.FormView();
  // Collapsing (records hidden), inserting and deleting are noticed on their own.
  t.TogExpandStatus(t.RecByIndex(0));
  EXPECT_EQ(t.LevelInfo().CountShownRecs(), 2);
  t.TogExpandStatus(t.RecByIndex(0));
  t.AddSubRec(t.RecByIndex(2));
  ASSERT_EQ(t.LevelInfo().Count(), 5);
  EXPECT_EQ(t.LevelInfo().Level(3), 3);
  TVarList params{Variant(int32_t(4))};
  Variant value;
  ASSERT_TRUE(t.ExpGetFunc("RECAPPEND", params, value));
  EXPECT_EQ(t.LevelInfo().Level(value.AsInteger()), 4);
  t.CurRec = t.RecByIndex(1);
  ASSERT_TRUE(t.Delete());
  EXPECT_EQ(t.LevelInfo().Count(), 5);
  // Another list.
  auto other = std::make_shared<TNorDataList>();
  other->SetNewRecordClass<TAdvStrRec>();
  other->AddItem(std::make_unique<TAdvStrRec>());
  t.SetRecs(other);
  EXPECT_EQ(t.LevelInfo().Count(), 1);
}

TEST(TreeHitTests, AClickOnTheTreePartEndsEditingFirst) {
  StyledOnGrid g({1, 2, 1});
  TClickTable& t = g.table;
  t.SetHasCheckBox(true);
  const TRect cell = g.view.CellRect(0, 1);
  struct Case {
    int x;
    bool checkBox;
    bool endsEditing;
  } cases[] = {{cell.Left + 5, false, true}, {cell.Left + 17, false, true}, {cell.Left + 18, false, false},
               {cell.Left + 30, true, true},  {cell.Left + 35, true, true},  {cell.Left + 36, true, false}};
  for (const Case& c : cases) {
    g.view.SetEditorMode(true);
    ASSERT_TRUE(g.view.EditorMode());
    t.HitExpandCell(t.RecByIndex(0), cell, c.x, cell.Top + 8, c.checkBox);
    EXPECT_EQ(!g.view.EditorMode(), c.endsEditing) << c.x << " " << c.checkBox;
  }
  // A leaf row has no glyph area: its glyph position leaves the editor alone.
  g.view.SetEditorMode(true);
  t.HitExpandCell(t.RecByIndex(1), g.view.CellRect(0, 2), cell.Left + 20, cell.Top + 8, false);
  EXPECT_TRUE(g.view.EditorMode());
}

// A first-generation tree whose space rows show no check box.
class TFirstTree : public TAdvStrtbl {
public:
  TFirstTree() : TAdvStrtbl(nullptr) {}
};

TEST(TreeFocusRect, MovesPastTheTreePartByGeneration) {
  StyledOnGrid g({1, 2, 1});
  TClickTable& t = g.table;
  TTreeImageList images;
  images.Count = 4;
  images.Width = 20;
  auto shifted = [](auto& table, int col, int row) {
    TRect r{100, 20, 300, 37};
    table.GetExpandFocusRect(col, row, r);
    return r.Left - 100;
  };
  struct Case {
    bool checkBoxes;
    bool imageList;
    int row;
    int shift;
  } second[] = {
      {false, false, 1, 18},       // level 1
      {false, false, 2, 36},       // level 2
      {true, false, 2, 36 + 18},   // always CHWIDTH in the second generation
      {true, true, 2, 36 + 18},    // the level's no-child image is -1: no image width
      {true, false, 9, 18 + 18},   // no record: one level and the check box
      {false, false, 0, 0},        // the title row
  };
  t.SetNoChildIndexs(1, -1);
  for (const Case& c : second) {
    t.SetHasCheckBox(c.checkBoxes);
    t.SetImageList(c.imageList ? &images : nullptr);
    EXPECT_EQ(shifted(t, 0, c.row), c.shift) << c.row;
  }
  // A level-2 leaf with its own image.
  t.SetHasCheckBox(true);
  t.SetImageList(&images);
  static_cast<TAdvStrRec*>(t.RecByIndex(1))->ImageIndex = 3;
  EXPECT_EQ(shifted(t, 0, 2), 36 + 18 + 20);
  EXPECT_EQ(t.ImageWid, 20);
  EXPECT_EQ(shifted(t, 1, 2), 0);  // not the expand column
  g.view.SetEditorMode(true);
  EXPECT_EQ(shifted(t, 0, 2), 0);  // the editor is open: nothing moves
  g.view.SetEditorMode(false);

  // First generation: the check box only where EnDrawCheckBox allows it.
  TFirstTree first;
  first.AddField(10, "F0", "列0", tdaLeft);
  first.SetExpandCol(0);
  for (TDataType kind : {dtData, dtSpace}) {
    auto rec = std::make_unique<TAdvStrRec>();
    rec->rtype = kind;
    first.recs()->Add(std::move(rec));
  }
  first.RowsChanged();
  first.SetHasCheckBox(true);
  EXPECT_EQ(shifted(first, 0, 1), 18 + 18);
  EXPECT_EQ(shifted(first, 0, 2), 18);
}

TEST(StyledTables, WheelScrollsByLineAndSizingKeepsRecordsFromBeingDragged) {
  StyledOnGrid g({1, 1, 1});
  TClickTable& t = g.table;
  g.view.SetRowCount(200);
  ASSERT_EQ(g.view.TopRow(), 1);
  bool handled = false;
  t.OnMouseWheelDown(0, TPoint{}, handled);
  EXPECT_FALSE(handled);  // the grid has no focus: the grid moves its current row itself
  g.view.SetFocus();
  t.OnMouseWheelDown(0, TPoint{}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(g.view.TopRow(), 2);
  handled = false;
  t.OnMouseWheelUp(0, TPoint{}, handled);
  t.OnMouseWheelUp(0, TPoint{}, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(g.view.TopRow(), 1);  // not above the first scrolling row

  struct Case {
    TGridState state;
    TShiftState shift;
    bool drag;
  } cases[] = {{gsColSizing, ssLeft, false}, {gsNormal, 0, false}, {gsNormal, ssLeft, true},
               {gsRowSizing, ssLeft, false}, {gsSelecting, ssLeft, true}, {gsColMoving, ssLeft, false}};
  for (const Case& c : cases) {
    g.view.SetGridState(c.state);
    t.OnMouseMove(c.shift, 5, 5);
    EXPECT_EQ(t.EnableDrag(), c.drag) << int(c.state);
  }
}

// -- Colours on the 0..240 scale -------------------------------------------------------------

TEST(ColorLuma, HlsConversionsAndLuminanceSteps) {
  struct Case {
    TColor rgb;
    int h, l, s;
  } cases[] = {
      {0xFFFFFF, 160, 240, 0}, {0x000000, 160, 0, 0}, {0x0000FF, 0, 120, 240},
      {0x00FF00, 80, 120, 240}, {0xFF0000, 160, 120, 240}, {0x7F7F7F, 160, 120, 0},
  };
  for (const Case& c : cases) {
    const THls hls = ColorRGBToHLS(c.rgb);
    EXPECT_EQ(hls.H, c.h) << std::hex << c.rgb;
    EXPECT_EQ(hls.L, c.l) << std::hex << c.rgb;
    EXPECT_EQ(hls.S, c.s) << std::hex << c.rgb;
    EXPECT_EQ(ColorHLSToRGB(c.h, c.l, c.s), c.rgb) << std::hex << c.rgb;
  }
  // Round trips stay within rounding of the 0..240 scale.
  for (TColor c : {0x6FC0FFu, 0x808080u, 0xC0C0C0u, 0x123456u, 0xF0E0D0u, 0x00A0FFu}) {
    const THls hls = ColorRGBToHLS(c);
    const TColor back = ColorHLSToRGB(hls.H, hls.L, hls.S);
    for (int shift : {0, 8, 16})
      EXPECT_LE(std::abs(int((back >> shift) & 0xFF) - int((c >> shift) & 0xFF)), 2) << std::hex << c;
  }
  EXPECT_EQ(ColorAdjustLuma(0x000000, 1000, false), 0xFFFFFFu);
  EXPECT_EQ(ColorAdjustLuma(0xFFFFFF, -1000, false), 0x000000u);
  EXPECT_EQ(ColorAdjustLuma(0x6FC0FF, 0, true), 0x6FC0FFu);
  EXPECT_EQ(ColorRGBToHLS(ColorAdjustLuma(0x0000FF, 500, true)).L, 180);  // half way to white
  EXPECT_EQ(ColorRGBToHLS(ColorAdjustLuma(0x0000FF, -500, true)).L, 60);
  EXPECT_EQ(ColorRGBToHLS(GetHighLightColor(0x0000FF, 25)).L, 145);
  EXPECT_EQ(ColorRGBToHLS(GetHighLightColor(0x0000FF, 25)).H, 0);
  EXPECT_EQ(GetHighLightColor(0xFFFFFF, 25), 0xFFFFFFu);  // clamped at white
}

}  // namespace
