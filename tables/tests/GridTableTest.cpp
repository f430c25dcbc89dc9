#include "tables/grid/GridTable.h"

#include <gtest/gtest.h>

#include "TestGridTable.h"
#include "base/core/records/XmlValues.h"
#include "base/core/streams/MemoryStreams.h"
#include "macro/lang/Macro.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/RecordingGridView.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {

// A table on an in-memory grid of 50 rows.
struct BoundTable {
  TRecordingGridView view;
  TTestGridTable table;
  BoundTable() {
    view.SetRowCount(50);
    table.Rows = 49;
    table.SetView(&view);
  }
};

TEST(GridTable, StartsWithTheDocumentedDefaults) {
  TTestGridTable t(nullptr, 0);
  EXPECT_EQ(t.TitleRows(), 1);
  EXPECT_TRUE(t.EnMultiSelect());
  EXPECT_EQ(t.EnSynGridCnt(), 1);
  EXPECT_EQ(t.CurrentCellColor(), 0xFFA000u);
  EXPECT_EQ(t.CurFixedColor(), 7323903u);
  EXPECT_TRUE(t.IdCurFixedCell());
  EXPECT_EQ(t.MouseRange1().Top, -1);
  EXPECT_FALSE(t.InAmendment());
  EXPECT_FALSE(t.AttribForDspColor());
  for (uint8_t b = 0; b <= 9; ++b) EXPECT_TRUE(t.Btns().count(b)) << int(b);
  EXPECT_TRUE(t.BtnEnabled(10));
  t.SetInAmendment(true);
  t.SetAttribForDspColor(true);
  EXPECT_EQ(t.Status() & 0x30u, 0x30u);
}

TEST(GridTable, AbstractCellOperationsRaiseTheAbstractError) {
  TGridTable t(nullptr);
  EXPECT_EQ(MessageOf([&] { t.SetCurPos(1, 1); }), "Abstract Error");
  EXPECT_THROW(t.EnableEdit(1, 1), EAbstractError);
  EXPECT_THROW(t.UpdataCell(1, 1, "x"), EAbstractError);
  EXPECT_THROW(t.GetOrgData(1, 1), EAbstractError);
  // The class factory makes a grid table, not its parent.
  std::unique_ptr<TObject> made = TGridTable::StaticClass().Create(nullptr);
  EXPECT_TRUE(made->Is<TGridTable>());
}

TEST(GridTable, ColumnsByDisplayPositionAndId) {
  TTestGridTable t;
  EXPECT_EQ(t.Fields().Items(0)->Width, 80);  // AddField width 10
  EXPECT_EQ(t.Fields().Items(3)->ID, 3);
  ASSERT_TRUE(t.HideOrgField(2));
  EXPECT_EQ(t.GetDisplayNum(2), -2);
  EXPECT_EQ(t.TransDisplayCol(-2), 2);
  EXPECT_EQ(t.TransDisplayCol(2), 3);
  EXPECT_EQ(t.GetDisplayData(0, 2), "列3");
  EXPECT_EQ(t.GetFieldAlign(0, 2), tdaMid);
  t.SetFieldAlign(3, tdaRight);
  EXPECT_EQ(t.GetFieldAlign(1, 2), tdaRight);
  TDataAlign align;
  TDisplayType type;
  t.GetFieldStyle(5, 9, align, type);
  EXPECT_EQ(align, tdaLeft);
  EXPECT_EQ(type, dstNormal);
}

// Writes `t` to a stream and reads it into a new table.
std::unique_ptr<TTestGridTable> StreamCopy(const TTestGridTable& t) {
  TMemoryStream s;
  t.SaveToStream(s);
  s.SetPosition(0);
  auto copy = std::make_unique<TTestGridTable>(nullptr, 0);
  copy->LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  return copy;
}

TEST(GridTable, StreamKeepsColumnsAsLastShownUnzoomedAndStatusSet) {
  BoundTable b;
  b.table.SetViewRate(150);
  b.table.SetViewTitle();
  EXPECT_EQ(b.view.ColWidths(1), 120);
  b.view.SetColWidths(1, 150);  // the user widened column 1 at 150 %
  b.table.Fields().Items(2)->DataType = 7;
  b.table.HideOrgField(4);
  b.table.SetStatusSetValue(0x80000001u);
  auto copy = StreamCopy(b.table);
  ASSERT_EQ(copy->Fields().Count(), 5);
  EXPECT_EQ(copy->Fields().Items(1)->Width, 100);
  EXPECT_EQ(copy->Fields().Items(0)->Width, 80);
  EXPECT_EQ(copy->Fields().Items(2)->DataType, 7);
  EXPECT_EQ(copy->Fields().Items(4)->FShow, dsHide);
  EXPECT_EQ(copy->StatusSetValue(), 0x80000001u);
}

TEST(GridTable, BrokenStreamLeavesTheColumnsAsTheyWere) {
  TTestGridTable source;
  TMemoryStream s;
  source.SaveToStream(s);
  struct Case {
    const char* what;
    int64_t cut;      // bytes cut off the end
    int32_t count;    // column count written over the stored one, 0 keeps it
  } cases[] = {{"status word cut", 1, 0}, {"last column cut", 10, 0}, {"negative count", 0, -3},
               {"count past the end", 0, 100000}};
  for (const Case& c : cases) {
    TMemoryStream broken;
    broken.WriteBuffer(s.Memory(), size_t(s.Size() - c.cut));
    if (c.count) {
      // The count follows the page header: find it by writing the header alone.
      TMemoryStream header;
      source.TBaseTable::SaveToStream(header);
      broken.SetPosition(header.Size());
      broken.WriteBuffer(&c.count, 4);
    }
    broken.SetPosition(0);
    TTestGridTable target(nullptr, 2);
    target.SetStatusSetValue(5);
    EXPECT_THROW(target.LoadFromStream(broken), Exception) << c.what;
    EXPECT_EQ(target.Fields().Count(), 2) << c.what;
    EXPECT_EQ(target.Fields().Items(1)->name, "F1") << c.what;
    EXPECT_EQ(target.StatusSetValue(), 5u) << c.what;
  }
}

TEST(GridTable, XmlFormNamesColumnsByIndexAndKeepsStatusSet) {
  TTestGridTable t;
  t.Fields().Items(1)->DataType = 3;
  t.SetFieldLabel(1, "单价<元>");
  t.SetStatusSetValue(6);
  XmlDocument doc = NewXMLDocument();
  XmlNode node = XmlAddChild(doc.Node(), "TTestGridTable");
  t.XMLEnCode(node);
  XmlNode fields = XmlFindChild(node, "Fields");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields.FirstChild().Name(), "TTableField0");
  EXPECT_EQ(fields.LastChild().Name(), "TTableField4");
  EXPECT_EQ(XmlFindChild(node, "StatusSet").Text(), "6");

  TTestGridTable read(nullptr, 1);
  read.XMLDecode(node);
  ASSERT_EQ(read.Fields().Count(), 5);
  EXPECT_EQ(read.GetFieldLabel(1), "单价<元>");
  EXPECT_EQ(read.Fields().Items(1)->DataType, 0);  // not in the XML form
  EXPECT_EQ(read.Fields().Items(4)->Width, 80);
  EXPECT_EQ(read.StatusSetValue(), 6u);

  // A zero StatusSet is not written and reads back as 0.
  t.SetStatusSetValue(0);
  XmlNode plain = XmlAddChild(doc.Node(), "T");
  t.XMLEnCode(plain);
  EXPECT_FALSE(XmlFindChild(plain, "StatusSet"));
  read.XMLDecode(plain);
  EXPECT_EQ(read.StatusSetValue(), 0u);
}

TEST(GridTable, AssignCopiesColumnsAndStatusSet) {
  TTestGridTable source;
  source.HideOrgField(0);
  source.SetStatusSetValue(9);
  TTestGridTable target(nullptr, 1);
  target.AssignFrom(&source);
  ASSERT_EQ(target.Fields().Count(), 5);
  EXPECT_EQ(target.Fields().Items(0)->FShow, dsHide);
  EXPECT_EQ(target.StatusSetValue(), 9u);
  EXPECT_NE(target.Fields().Items(0), source.Fields().Items(0));
  TTestGridTable style(nullptr, 0);
  style.AssignStyle(&source);
  EXPECT_EQ(style.Fields().Count(), 5);
}

TEST(GridTable, BindingSetsUpTheGrid) {
  BoundTable b;
  EXPECT_EQ(b.view.BoundTable(), &b.table);
  EXPECT_EQ(b.view.ColCount(), 5);
  EXPECT_EQ(b.view.FixedRows(), 1);
  EXPECT_EQ(b.view.ColWidths(2), 80);
  EXPECT_EQ(b.view.DefaultRowHeight(), b.table.GetDefaultRowHeight());
  EXPECT_FALSE(b.view.Options() & goRowSizing);
  EXPECT_TRUE(b.view.Options() & goThumbTracking);
  EXPECT_FALSE(b.view.Ctl3D);
  EXPECT_EQ(b.view.Font().Height, -12);
  EXPECT_EQ(b.view.TimerCount(), 2u);
  ASSERT_NE(b.table.Timer(), nullptr);
  EXPECT_EQ(b.table.Timer()->Interval(), 50);

  // Hiding a column and re-forming the title shows one grid column less.
  b.table.HideField(0);
  b.table.SetViewTitle();
  EXPECT_EQ(b.view.ColCount(), 4);

  b.table.SetView(nullptr);
  EXPECT_EQ(b.view.BoundTable(), nullptr);
  EXPECT_EQ(b.view.TimerCount(), 0u);
}

TEST(GridTable, WithoutGridEverythingIsQuiet) {
  TTestGridTable t;
  EXPECT_EQ(t.SetFixCols(1, 1, false), -1);
  t.FormView();
  t.RefreshRow(3);
  t.SetTitleRows(2);
  for (int32_t code : {1059, 1060, 1061, 1063, 1069, 10, 12, 1064}) {
    TDocMessage m;
    m.msg = code;
    m.p1 = 1;
    EXPECT_EQ(t.DispatchMsg(nullptr, m), 0) << code;
  }
  t.SetCell(2, 1, "值");
  TDocMessage m;
  m.msg = 1066;
  m.p1 = 2;
  m.p2 = 1;
  t.DispatchMsg(nullptr, m);
  EXPECT_EQ(m.sp1, "值");
  EXPECT_EQ(m.p3, -1);
  m.msg = 1065;
  m.p1 = 0;
  t.DispatchMsg(nullptr, m);
  EXPECT_EQ(m.sp1, "列1");
}

TEST(GridTable, SetFixColsRefusesCountsOutsideTheGrid) {
  BoundTable b;
  TTestGridTable partner;
  b.table.SetSynTable(&partner);
  EXPECT_EQ(b.table.SetFixCols(9, 1, false), 1);
  EXPECT_EQ(b.table.SetFixCols(5, 1, false), 1);  // every column fixed: the grid cannot
  EXPECT_EQ(b.table.SetFixCols(-1, 1, false), 1);
  EXPECT_TRUE(partner.Received.empty());
  EXPECT_EQ(b.table.SetFixCols(2, 2, true), 1);
  EXPECT_EQ(b.view.FixedCols(), 2);
  EXPECT_EQ(b.view.ShowGrayCols(), 2);
  EXPECT_TRUE(b.view.ShowFixedEdit());
  EXPECT_EQ(partner.Received, (std::vector<int32_t>{1063}));
}

TEST(GridTable, BurstOfFormViewsRepaintsOnce) {
  BoundTable b;
  b.view.ClearRecords();
  b.table.FormView();
  b.table.FormView();
  b.table.FormView();
  EXPECT_EQ(b.view.WholeRepaints, 0);
  b.view.FireTimers();
  EXPECT_EQ(b.view.WholeRepaints, 1);
  b.view.FireTimers();
  EXPECT_EQ(b.view.WholeRepaints, 1);
  b.table.SetInBatchUpdate(true);
  b.table.FormView();
  b.view.FireTimers();
  EXPECT_EQ(b.view.WholeRepaints, 1);
}

// Two tables on their own grids, paired both ways.
struct PairedTables {
  BoundTable a, b;
  PairedTables() {
    a.table.SetSynTable(&b.table);
    b.table.SetSynTable(&a.table);
  }
  void Clear() {
    a.table.Received.clear();
    b.table.Received.clear();
  }
};

TEST(GridTable, PairedTablesFollowEachOtherWithoutBouncing) {
  PairedTables p;
  p.Clear();
  p.a.view.SetTopRow(20);
  EXPECT_EQ(p.b.view.TopRow(), 20);
  EXPECT_EQ(p.b.table.Received, (std::vector<int32_t>{1059}));
  EXPECT_TRUE(p.a.table.Received.empty());

  p.Clear();
  p.a.view.SetRow(25);
  EXPECT_EQ(p.a.table.CurRow(), 25);
  EXPECT_EQ(p.b.view.Row(), 25);
  EXPECT_EQ(p.b.table.CurRow(), 25);
  EXPECT_TRUE(p.a.table.Received.empty());

  p.Clear();
  p.a.table.SetFixCols(2, 2, false);
  EXPECT_EQ(p.b.view.FixedCols(), 2);
  EXPECT_EQ(p.b.view.ShowGrayCols(), 2);
  EXPECT_TRUE(p.a.table.Received.empty());

  p.Clear();
  p.a.table.SetGridRowHeight(3, 40);
  EXPECT_EQ(p.b.view.RowHeights(3), 40);

  p.Clear();
  p.a.table.FormView();
  EXPECT_TRUE(p.b.view.TimerOf(20)->Enabled());
  EXPECT_TRUE(p.a.table.Received.empty());
  EXPECT_EQ(p.a.table.EnSynGridCnt(), 1);
  EXPECT_EQ(p.b.table.EnSynGridCnt(), 1);

  // A partner with fewer rows ignores positions it does not have.
  p.b.view.SetRowCount(10);
  p.a.view.SetTopRow(30);
  p.a.view.SetRow(40);
  EXPECT_LT(p.b.view.Row(), 10);
}

TEST(GridTable, ClickAcceptsTheCellAndARefusalStopsThere) {
  BoundTable b;
  bool enabled = false, disabled = false;
  std::string changed;
  b.table.OnEnableEdit = [&](TBaseTable*) { enabled = true; };
  b.table.OnDisableEdit = [&](TBaseTable*) { disabled = true; };
  b.table.OnTextChange = [&](TBaseTable*, const std::string& v) { changed = v; };
  b.table.SetCell(4, 2, "旧值");
  b.view.SetCol(2);
  b.view.SetRow(4);
  EXPECT_EQ(b.table.CurRow(), 4);
  EXPECT_EQ(b.table.CurCol(), 2);
  EXPECT_EQ(changed, "旧值");
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(disabled);

  b.table.RefuseMoves = true;
  changed.clear();
  b.view.SetRow(6);
  EXPECT_EQ(b.table.CurRow(), 4);
  EXPECT_EQ(changed, "");
}

TEST(GridTable, EditorPostsThroughUpdataCellAndReportsTheChange) {
  BoundTable b;
  std::vector<std::string> posted;
  b.table.OnAfterPostCell = [&](TBaseTable*, int row, int id, const std::string& n, const std::string& o) {
    posted.push_back(std::to_string(row) + ":" + std::to_string(id) + ":" + o + "->" + n);
  };
  b.table.SetCell(3, 1, "10");
  std::string value;
  b.table.OnGetEditText(1, 3, value);
  EXPECT_EQ(value, "10");
  EXPECT_TRUE(b.table.Editing());
  b.table.OnSetEditText(1, 3, "12");  // the editor is closed: posts
  EXPECT_EQ(b.table.GetOrgData(3, 1), "12");
  EXPECT_EQ(posted, (std::vector<std::string>{"3:1:10->12"}));
  EXPECT_FALSE(b.table.Editing());

  // Esc abandons an edit.
  b.table.OnGetEditText(1, 3, value);
  uint16_t key = VK_ESCAPE;
  b.table.OnKeyDown(key, 0);
  b.table.PostCell();
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(b.table.GetOrgData(3, 1), "12");
}

TEST(GridTable, ReenteringPutsTheGridBackOnTheLastClickedCell) {
  BoundTable b;
  b.view.PressCell(3, 7);
  EXPECT_EQ(b.table.MouseRow(), 7);
  b.view.SetRow(7);
  b.view.SetCol(3);
  b.view.PressCell(3, 7);
  b.view.SetRow(2);
  b.view.SetCol(1);
  b.view.ClearRecords();
  b.view.LoseFocus();
  b.table.OnEnter();
  EXPECT_EQ(b.view.Row(), 7);
  EXPECT_EQ(b.view.Col(), 3);
  EXPECT_TRUE(b.view.Focused());
  EXPECT_TRUE(b.table.GetInView());
  EXPECT_EQ(b.view.Messages, (std::vector<uint32_t>{WM_GRIDFOCUSED}));

  // A cell that no longer exists is not restored.
  b.view.SetRowCount(5);
  b.table.OnEnter();
  EXPECT_LT(b.view.Row(), 5);
}

TEST(GridTable, ShiftClickSelectsTheRowsBetween) {
  BoundTable b;
  b.view.PressCell(1, 5, ssLeft | ssCtrl);
  for (int to : {9, 2}) {
    b.view.PressCell(1, to, ssLeft | ssShift);
    std::set<int> expected;
    for (int r = std::min(5, to); r <= std::max(5, to); ++r) expected.insert(r);
    EXPECT_EQ(b.table.Selected, expected) << to;
  }
  // A plain click on an unselected row clears the selection.
  b.view.PressCell(1, 20);
  EXPECT_TRUE(b.table.Selected.empty());
  b.table.Rows = 4;
  EXPECT_EQ(b.table.SelectAll(), 4);
}

TEST(GridTable, ZoomConvertsWidthsAndHeights) {
  BoundTable b;
  b.view.SetRowHeights(3, 30);
  b.table.SetViewRate(150);
  EXPECT_EQ(b.table.ZoomColWidth(81), 122);
  EXPECT_EQ(b.table.UnZoomColWidth(120), 80);
  EXPECT_EQ(b.view.RowHeights(3), 45);
  EXPECT_EQ(b.view.DefaultRowHeight(), b.table.GetDefaultRowHeight());
  EXPECT_EQ(b.view.Font().Height, -18);
  b.table.SetViewTitle();
  EXPECT_EQ(b.view.ColWidths(0), 120);
  b.table.SetViewRate(100);
  EXPECT_EQ(b.view.RowHeights(3), 30);
}

TEST(GridTable, MergedTitleShowsItsTextOnlyAtItsOrigin) {
  TTestGridTable t;
  t.SetTitleRows(2);
  t.AddMergeTitle(1, 0, 3, 2, "合并标题");
  for (int row = 0; row < 2; ++row) {
    for (int id = 1; id <= 3; ++id)
      EXPECT_EQ(t.GetDisplayData(row, id), row == 0 && id == 1 ? "合并标题" : "") << row << "," << id;
  }
  EXPECT_EQ(t.GetDisplayData(0, 4), "列4");
  EXPECT_EQ(t.GetDisplayData(1, 0), "列0");
  int extCol = 0, extRow = 0;
  EXPECT_TRUE(t.GetMergeColRows(2, 1, extCol, extRow));
  EXPECT_EQ(extCol, 3);
  EXPECT_EQ(extRow, 1);
  t.ClearMergeTitles();
  EXPECT_EQ(t.GetDisplayData(0, 2), "列2");
}

TEST(GridTable, BottomLineFollowsTheLastVisibleRow) {
  BoundTable b;
  b.table.SetBottomText(1, "合计");
  b.table.SetEnabledBottomLine(true);
  const int last = b.view.TopRow() + b.view.VisibleRowCount() - 1;
  EXPECT_TRUE(b.table.IsBottomLineRow(last));
  EXPECT_EQ(b.table.GetCellText(last, 1), "合计");
  EXPECT_FALSE(b.table.CanEditCell(last, 1));
  EXPECT_TRUE(b.table.CanEditCell(last - 1, 1));
  b.view.ClearRecords();
  b.view.SetTopRow(10);
  EXPECT_GE(b.view.WholeRepaints, 1);
  EXPECT_EQ(b.table.GetCellText(last + 9, 1), "合计");
  EXPECT_EQ(b.table.GetBottomText(7), "");
}

TEST(GridTable, TitleRowsFromTheScript) {
  TTestGridTable t;
  t.SetMacroList({"FUNCTION GETMULTTITLEROWS()", "RETURN 3"});
  ASSERT_TRUE(t.MacroLoaded());
  EXPECT_EQ(t.GetMultTitleRows(), 3);
  TTestGridTable plain;
  EXPECT_EQ(plain.GetMultTitleRows(), 1);
}

TEST(GridTable, ViewGoingAwayFirstLeavesTheTableSafe) {
  TTestGridTable t;
  {
    TRecordingGridView view;
    t.SetView(&view);
  }
  EXPECT_EQ(t.ShowGrid(), nullptr);
  t.FormView();
  t.FocusGrid();
}

}  // namespace

namespace {

TEST(GridTable, AutomaticRowHeightsFollowTheLineCount) {
  BoundTable b;
  b.table.SetAutoSplitCell(true);
  b.table.SetAutoRowHeight(true);
  b.table.SetCell(2, 3, "一\r\n二\r\n三");
  b.table.SetCell(60, 3, "一\r\n二");  // beyond the grid
  b.table.FormView();
  b.view.FireTimers();
  EXPECT_EQ(b.view.RowHeights(2), 3 * (12 + 2) + 3);
  EXPECT_EQ(b.view.RowHeights(3), b.view.DefaultRowHeight());
  // Without splitting every text is one line.
  b.table.SetAutoSplitCell(false);
  b.table.FormView();
  b.view.FireTimers();
  EXPECT_EQ(b.view.RowHeights(2), b.view.DefaultRowHeight());
}

}  // namespace

#include "base/core/settings/SysIni.h"
#include "testsupport/TestFolders.h"

namespace {

TEST(GridTable, RowColoursGoThroughTheProgramSettingsFile) {
  testing_support::TempFolder dir;
  const std::string old = SysIni().IniFileName;
  SysIni().IniFileName = dir / "P.INI";
  TTestGridTable t;
  t.TableName = "分部";
  t.ColorDef() = {{"红", 0x0000FF}, {"浅蓝", 0x00FFE0C0}};
  t.SaveColorDef();
  t.ColorDef().clear();
  t.LoadColorDef();
  EXPECT_EQ(t.ColorDef(), (TColorDefList{{"红", 0x0000FF}, {"浅蓝", 0x00FFE0C0}}));
  EXPECT_NE(testing_support::ReadTextFile(dir / "P.INI").find("[ColorDef"), std::string::npos);
  TTestGridTable other;
  other.TableName = "其他";
  other.LoadColorDef();
  EXPECT_EQ(other.ColorDef(), (TColorDefList{{"自动", 0xFFFFFF}}));
  SysIni().IniFileName = old;
}

}  // namespace

namespace {

TEST(GridTable, ResetCellRepaintsTheHighlightedFixedCells) {
  BoundTable b;
  b.table.SetFixCols(1, 1, false);
  b.view.SetFocus();
  b.view.ClearRecords();
  b.table.DoResetCell();
  const int top = b.view.TopRow(), bottom = top + b.view.VisibleRowCount() + 1;
  ASSERT_EQ(b.view.Ranges.size(), 2u);
  EXPECT_EQ(b.view.Ranges[0], (TGridRect{0, top - 1, 0, bottom}));
  EXPECT_EQ(b.view.Ranges[1], (TGridRect{0, 0, 4, 0}));  // the grey title row, clipped to the grid
  // Without the focus nothing is highlighted, so nothing is repainted.
  b.view.LoseFocus();
  b.view.ClearRecords();
  b.table.DoResetCell();
  EXPECT_TRUE(b.view.Ranges.empty());
}

TEST(GridTable, TitleRowsSetFixedAndGreyRows) {
  BoundTable b;
  b.table.SetAddTitleRows(1);
  b.table.SetTitleRows(3);
  EXPECT_EQ(b.view.FixedRows(), 3);
  EXPECT_EQ(b.view.ShowGrayRows(), 2);
}

TEST(GridTable, ScriptHooksForChangesAndEditing) {
  TTestGridTable t;
  t.SetMacroList({"FUNCTION ONCHANGED(R, C)", "SETSTATUSTEXT(STR(R * 100 + C))", "RETURN 1",
                  "FUNCTION ENABLEEDIT(R, C, D)", "RETURN C <> 2"});
  ASSERT_TRUE(t.MacroLoaded()) << t.Macro().ErrorMessage();
  t.SetCalculated(true);
  t.DataChanged(3, 4);
  EXPECT_FALSE(t.Calculated());
  EXPECT_EQ(t.StatusBarText(), "304");
  t.HideOrgField(0);  // display column 1 is column ID 2
  EXPECT_FALSE(t.EnableEditByScript(1, 1, true));
  EXPECT_TRUE(t.EnableEditByScript(1, 2, false));
  TTestGridTable plain;
  EXPECT_TRUE(plain.EnableEditByScript(1, 1, true));
  EXPECT_FALSE(plain.EnableEditByScript(1, 1, false));
}

}  // namespace

namespace {

TEST(GridTable, DragTimerScrollsTowardTheCursorAfterADelayTick) {
  BoundTable b;
  IGridTimer* timer = b.view.TimerOf(50);
  ASSERT_NE(timer, nullptr);
  b.view.SetTopRow(10);
  const int last = b.view.TopRow() + b.view.VisibleRowCount();
  const TRect below = b.view.CellRect(1, last);
  // Below the last fully visible row: the timer starts, waits one tick, then scrolls down.
  b.view.Cursor = {below.Left + 2, below.Top + 2};
  b.table.DragOverScroll(nullptr, b.view.Cursor.X, b.view.Cursor.Y);
  EXPECT_TRUE(timer->Enabled());
  b.view.FireTimers();
  EXPECT_EQ(b.view.TopRow(), 10);
  b.view.FireTimers();
  EXPECT_EQ(b.view.TopRow(), 11);
  // Over the title row it scrolls up; in the middle of the grid it stops.
  b.view.Cursor = {below.Left + 2, 3};
  b.view.FireTimers();
  EXPECT_EQ(b.view.TopRow(), 10);
  const TRect middle = b.view.CellRect(1, 15);
  b.view.Cursor = {middle.Left + 2, middle.Top + 2};
  b.view.FireTimers();
  EXPECT_FALSE(timer->Enabled());
  b.table.DragOverScroll(nullptr, middle.Left + 2, middle.Top + 2);
  EXPECT_FALSE(timer->Enabled());
  // Ending the drag stops it.
  b.table.DragOverScroll(nullptr, below.Left + 2, below.Top + 2);
  b.table.OnEndDrag();
  EXPECT_FALSE(timer->Enabled());
}

}  // namespace
