// Editing a user-defined report template: binding rows and column ranges through the data-node
// chooser, ranges with their undo steps, row flags, picking fields, widths in millimetres in
// portrait and landscape, the data-binding column, colours, the template's menu, loading a
// template file and the page-data export. The fixture template is the layout tests' one, kept
// in a document so that undo steps are recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "ReportTestSupport.h"
#include "PrintMan/tests/UserDefFixture.h"
#include "doc/model/Doc.h"
#include "doc/DocModule.h"
#include "doc/model/PageSaver.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace printman {
using namespace testing_support;

namespace {

// Fixture for the edit tests. The document takes ownership of the template through AddTable, and
// `t` is a plain pointer into it, valid as long as `doc` lives. The calls below differ in
// coordinate order: Select, GetCell, SetCellValue and FindRange take column then row, while
// SetCurPos, GetDisplayData, GetDisplayColor, GetPickItems, PickWinType and UpdataCell take row
// then column.
class UserDefEdit : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    report_test::RegisterReportClass();
    t = static_cast<TUserDefReport*>(doc.AddTable(std::make_unique<TUserDefReport>(&doc)));
    userdef_fixture::Build(*t);
    // Building the fixture is not an edit under test. Clearing the mark here lets a later
    // Changed() show that the command itself set it.
    t->SetChanged(false);
  }
  void Select(int col1, int row1, int col2, int row2) { t->SetMouseRange1({col1, row1, col2, row2}); }
  std::string UndoCaption() { return doc.PageSaver().GetUndoMessage(); }
  // The chooser answers `index` and keeps the lines it was shown.
  void ChooseLine(int index) {
    Bindings().Bind<BListPickDialog>([this, index](const std::string& title, const std::vector<std::string>& lines) {
      chooserTitle = title;
      chooserLines = lines;
      return index;
    });
  }
  // Paper of 21 x 29.7 cm with margins left 1.5, right 1, top 2, bottom 2.5.
  void SetPaper(bool portrait) {
    // Paper sizes are in centimetres, while the printable width is in tenths of a millimetre: 21
    // cm counts as 2100 units.
    t->Paper.PaperWidth = 21;
    t->Paper.PaperHeight = 29.7;
    t->Paper.Left = 1.5;
    t->Paper.Right = 1;
    t->Paper.Top = 2;
    t->Paper.Bottom = 2.5;
    t->Paper.IsPortrait = portrait;
  }
  // Column widths in pixels, from column 1 up; column 0 is the data-binding column and is left
  // out.
  std::vector<int> Widths() {
    std::vector<int> w;
    for (int c = 1; c <= t->GetColCount(); ++c) w.push_back(t->ColWidth(c));
    return w;
  }

  TDoc doc;
  TUserDefReport* t = nullptr;
  std::string chooserTitle;
  std::vector<std::string> chooserLines;
};

TEST_F(UserDefEdit, BindingSelectedRowsGivesThemOneNodeAndTheChooserListsPathAndChildLists) {
  Select(1, 1, 5, 3);
  ChooseLine(1);
  t->BindRowsClick();
  const TNodeValueItem* items = t->DataSource().ChildListAttribs.Node(0);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(chooserTitle, "选择数据源");
  // The current row is unbound: the path is the root alone, then its lists one step deeper.
  ASSERT_EQ(chooserLines.size(), 1u + static_cast<size_t>(t->DataSource().ChildListAttribs.Count()));
  EXPECT_EQ(chooserLines[0], t->DataSource().Alias);
  EXPECT_EQ(chooserLines[1], "  " + items->Alias);
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    // A row stores the bare name of its node, unlike a range, which stores the path from the root.
    EXPECT_EQ(t->RowRpt(r)->DataSource, items->Name);
    EXPECT_EQ(t->RowRpt(r)->DataSourceLabel, items->Alias);
    EXPECT_EQ(t->RowRpt(r)->Level, items->Level);
    EXPECT_EQ(t->RowRpt(r)->DataSourceType, items->NodeType);
  }
  EXPECT_TRUE(t->Changed());

  // A cancelled chooser changes nothing.
  t->SetChanged(false);
  Select(1, 7, 1, 7);
  ChooseLine(-1);
  t->BindRowsClick();
  EXPECT_EQ(t->RowRpt(7)->DataSource, "");
  EXPECT_FALSE(t->Changed());
}

TEST_F(UserDefEdit, RangeBindingTakesThePathFromTheRootAndDoesNothingOutsideARange) {
  t->SetCurPos(6, 3);  // inside the fixture's range over the parts
  ChooseLine(2);       // the root's second list, one step below the root
  t->BindRangeClick();
  const TNodeValueItem* parts = t->DataSource().ChildListAttribs.Node(1);
  // The same cell as SetCurPos(6, 3), with the arguments the other way round: column 3, row 6.
  TCellRangeRpt* range = t->FindRange(3, 6);
  ASSERT_NE(range, nullptr);
  // Name path and label path use different separators, a point for the names and a slash for the
  // aliases.
  EXPECT_EQ(range->DataSource, t->DataSource().Name + "." + parts->Name);
  EXPECT_EQ(range->DataSourceLabel, t->DataSource().Alias + "/" + parts->Alias);
  // The type kept in the range is that of the root, where its path starts, and not that of the
  // chosen list.
  EXPECT_EQ(range->DataSourceType, t->DataSource().NodeType);

  // The chooser is still bound and would fill the lines again if it were asked, so lines that stay
  // empty prove that the command stopped before the dialog.
  chooserLines.clear();
  t->SetCurPos(1, 1);
  t->BindRangeClick();
  EXPECT_TRUE(chooserLines.empty());
}

// One command both adds and removes. Which it does depends on whether the selection meets a
// defined range, so the two halves of the test must run in this order: the first empties the list,
// the second adds to it.
TEST_F(UserDefEdit, RangeToggleRemovesTouchedRangesElseAddsTheSelection) {
  ASSERT_EQ(t->RangeDefs.Count(), 1);
  // The overlap is the single cell at column 2, row 6. A partial touch is enough to remove the
  // whole range.
  Select(1, 5, 2, 6);  // touches the range of row 6, columns 2..4
  t->TogRangeSelect();
  EXPECT_EQ(t->RangeDefs.Count(), 0);
  EXPECT_THAT(UndoCaption(), ::testing::EndsWith(":取消已定义范围"));

  Select(2, 1, 3, 2);
  t->TogRangeSelect();
  ASSERT_EQ(t->RangeDefs.Count(), 1);
  const TCellRangeRpt* added = t->RangeDefs.Range(0);
  EXPECT_THAT(UndoCaption(), ::testing::EndsWith(":定义范围"));
  // The selection was given as column, row pairs (2,1) to (3,2), which makes Top 1, Left 2, Bottom
  // 2, Right 3.
  EXPECT_EQ((std::vector<int>{added->Top, added->Left, added->Bottom, added->Right}), (std::vector<int>{1, 2, 2, 3}));
  // A new range has no data until it is bound in a step of its own.
  EXPECT_EQ(added->DataSource, "");
  EXPECT_TRUE(t->Changed());
}

// The flag commands negate the flag of the first selected row and give the result to the whole
// selection; they do not flip row by row. With true, false, true the first call gives false three
// times, the second true three times.
TEST_F(UserDefEdit, RowFlagsFollowTheFirstSelectedRow) {
  t->RowRpt(1)->SetIsAutoSplit(true);
  t->RowRpt(2)->SetIsAutoSplit(false);
  t->RowRpt(3)->SetIsAutoSplit(true);
  Select(1, 1, 2, 3);
  t->SetPageAutoSplit();
  for (int r = 1; r <= 3; ++r) EXPECT_FALSE(t->RowRpt(r)->IsAutoSplit()) << r;
  t->SetPageAutoSplit();
  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(t->RowRpt(r)->IsAutoSplit()) << r;
  EXPECT_FALSE(t->RowRpt(4)->IsAutoSplit());

  // Row 2 already has the flag and row 1 does not. Following row 1, the command sets all three,
  // where a flip by row would have cleared row 2.
  t->RowRpt(2)->SetIsNoTotal(true);
  t->LineNotTotal();
  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(t->RowRpt(r)->IsNoTotal()) << r;

  // A page type is assigned, not toggled, and row 4 below the selection keeps its own.
  t->SetPageType(tptNewPage);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(t->RowRpt(r)->PageType, tptNewPage) << r;
  EXPECT_EQ(t->RowRpt(4)->PageType, tptBody);
}

TEST_F(UserDefEdit, PickingAFieldStoresItBracketedAndTypingAnExpressionClearsTheBinding) {
  std::vector<std::string> items;
  // Row 4 is bound to the item list: its fields are offered.
  ASSERT_GT(t->GetPickItems(items, 4, 2), 0);
  EXPECT_NE(std::find(items.begin(), items.end(), "名称"), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "单价"), items.end());
  // Inside the range the range's node answers.
  ASSERT_GT(t->GetPickItems(items, 6, 3), 0);
  EXPECT_EQ(items, std::vector<std::string>{"号"});
  EXPECT_EQ(t->PickWinType(4, 2), 1);
  // The template has eight rows, so row 99 lies outside it and has no pick window.
  EXPECT_EQ(t->PickWinType(99, 2), 0);
  std::string ans;
  EXPECT_FALSE(t->PickDialogs(4, 2, ans));

  // The field is handed over by its bare name, and the brackets that make it a variable are added
  // on storing.
  EXPECT_TRUE(t->PickedItem("名称", 0, 4, 3));
  EXPECT_EQ(t->GetCell(3, 4)->StoredValue(), "[名称]");
  EXPECT_TRUE(t->Changed());

  printman::TCell* bound = t->GetCell(1, 4);
  ASSERT_TRUE(bound->IsDataBind());
  // Replacing one single variable by another keeps the binding. The next text is an expression,
  // which cannot be bound, so typing it drops the flag.
  EXPECT_TRUE(t->UpdataCell(4, 1, "[编码]"));
  EXPECT_TRUE(bound->IsDataBind());
  EXPECT_TRUE(t->UpdataCell(4, 1, "[名称]+1"));
  EXPECT_FALSE(bound->IsDataBind());
}

// Whether the data binding of the selection may be set: a bound first cell allows it, else
// every selected cell must be a single variable or covered by a merge.
TEST_F(UserDefEdit, DataBindingMayBeSetOnSingleVariablesOrFromABoundFirstCell) {
  t->GetCell(3, 1)->SetValue("");  // an empty cell is no single variable either
  // Rectangles are left, top, right, bottom. The second and fourth cases share the expression in
  // column 4 and differ in where they start: from the bound column 1 the answer is yes, from the
  // unbound column 2 it is no.
  const struct {
    TGridRect sel;
    bool allowed;
    const char* why;
  } cases[] = {
      {{1, 4, 1, 4}, true, "the bound [名称]"},
      {{1, 4, 4, 4}, true, "a bound first cell, whatever follows"},
      {{2, 4, 3, 4}, true, "the unbound single variables [单价] [数量]"},
      {{2, 4, 4, 4}, false, "[单价]*[数量] is an expression"},
      {{1, 2, 1, 2}, false, "the text 合计"},
      {{3, 1, 3, 1}, false, "an empty cell"},
      {{2, 5, 2, 5}, true, "[编码]"},
      {{4, 5, 4, 5}, true, "a cell covered by the merge above"},
      {{2, 6, 5, 6}, false, "[号] followed by empty cells"},
  };
  for (const auto& c : cases) {
    Select(c.sel.Left, c.sel.Top, c.sel.Right, c.sel.Bottom);
    EXPECT_EQ(t->EnableSetEdit(), c.allowed) << c.why;
  }
}

// A single variable is one bracketed name without blanks, operators or parentheses; a point is
// allowed, and so is an empty pair of brackets. A format is rebuilt from its parts: "(0.0)" with 3
// decimals, zero text "-" and digit grouping gives "#,##0", then ".000", then "_(" for the
// parentheses, then ";[-]" for zero. The decimals of the source text give way to `dec`.
TEST(UserDefEditRules, SingleVariablesAndFormatCodes) {
  const struct {
    const char* text;
    bool single;
  } vars[] = {{"[名称]", true}, {"[a.b]", true}, {"[名称]+1", false}, {"[a b]", false}, {"[a-b]", false},
              {"[f(x)]", false}, {"[a^2]", false}, {"名称", false}, {"[", false}, {"[]", true}};
  for (const auto& c : vars) EXPECT_EQ(IsSingleVar(c.text), c.single) << c.text;

  const struct {
    const char* sou;
    int dec;
    const char* zero;
    bool split;
    const char* want;
  } formats[] = {
      {"", 2, "", true, "#,##0.00"},          {"", 0, "", false, "0."},
      {"(0.00)", 1, "", false, "0.0_("},      {"0%", 2, "", false, "0.00%"},
      {"(0.0)", 3, "-", true, "#,##0.000_(;[-]"}, {"", 2, "零", false, "0.00;[零]"},
  };
  for (const auto& c : formats) EXPECT_EQ(GetFormatStr(c.sou, c.dec, c.zero, c.split), c.want) << c.sou;
}

// Five columns of 80 pixels (214 units each); the printable width is 1850 units in portrait
// (2100 - 150 - 100) and 2720 in landscape (2970 - 150 - 100): the left and right margins
// count in both orientations.
TEST_F(UserDefEdit, SpreadAndFitFollowThePrintableWidthInBothOrientations) {
  const struct {
    bool portrait;
    int32_t width;
    // Spreading shares what the other columns leave: 1850 - 3 x 214 = 1208 units, so 604 for each
    // of the two, or 227 pixels. In landscape 2720 - 642 = 2078 gives 1039 units each, or 390
    // pixels.
    std::vector<int> spread;  // columns 2 and 3 selected
    // Fitting changes all five columns: 1850 / 5 = 370 units are 139 pixels, and 2720 / 5 = 544
    // units are 204.
    std::vector<int> fit;
  } cases[] = {
      {true, 1850, {80, 227, 227, 80, 80}, {139, 139, 139, 139, 139}},
      {false, 2720, {80, 390, 390, 80, 80}, {204, 204, 204, 204, 204}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.portrait);
    SetPaper(c.portrait);
    EXPECT_EQ(t->Paper.PrintableWidth(), c.width);
    for (int col = 1; col <= 5; ++col) t->SetColSize(col, 80);
    Select(2, 1, 3, 1);
    t->SpreadColsClick();
    EXPECT_EQ(Widths(), c.spread);
    // Spreading has just widened columns 2 and 3; fitting must start from equal columns again for
    // its expected widths to hold.
    for (int col = 1; col <= 5; ++col) t->SetColSize(col, 80);
    t->FitColsClick();
    EXPECT_EQ(Widths(), c.fit);
  }
  // Columns already filling the width (9 x 75 pixels = 9 x 200 units = 1800) stay.
  t->SetColCount(9);
  for (int col = 1; col <= 9; ++col) t->SetColSize(col, 75);
  // The last case left the paper in landscape. In portrait with a right margin of 1.5 the
  // printable width is 2100 - 150 - 150 = 1800 units, exactly what the nine columns take.
  t->Paper.IsPortrait = true;
  t->Paper.Right = 1.5;
  t->FitColsClick();
  EXPECT_EQ(Widths(), std::vector<int>(9, 75));
}

TEST_F(UserDefEdit, SizesInMillimetresIgnoreAnswersThatAreNoPositiveNumber) {
  auto input = BindNew<BInputBox, TRecordingInputBox>();
  Select(2, 4, 3, 5);
  for (const char* bad : {"abc", "0", "-3", ""}) {
    // Each click consumes one queued answer, so the answer is queued once for the width and once
    // more for the height.
    input->QueueAnswer(std::string(bad));
    t->ColWidthClick();
    input->QueueAnswer(std::string(bad));
    t->RowHeightClick();
  }
  EXPECT_EQ(t->ColWidth(2), 80);
  EXPECT_EQ(t->RowHeight(4), 20);
  // No answer at all stands for a cancelled box, as opposed to the empty text tried above.
  input->QueueAnswer(std::nullopt);
  t->ColWidthClick();
  EXPECT_EQ(t->ColWidth(2), 80);

  input->QueueAnswer(std::string("12.5"));  // 125 units: 47 pixels
  t->ColWidthClick();
  EXPECT_EQ(Widths(), (std::vector<int>{80, 47, 47, 80, 80}));
  input->QueueAnswer(std::string("8"));  // 80 units: 30 pixels, stored as 80 units
  t->RowHeightClick();
  EXPECT_EQ(t->RowHeight(5), 30);
  // The template row keeps the height in units beside the 30 pixels of the grid; a height of 0, as
  // set by the automatic command below, means that none is fixed.
  EXPECT_EQ(t->RowRpt(4)->Height(), 80);
  const auto calls = input->Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front().Caption, "输入列宽");
  EXPECT_EQ(calls.front().Prompt, "列宽(mm)");
  // The first recorded call is the one answered with "abc", so it proposes the untouched width of
  // column 2, in millimetres.
  EXPECT_EQ(calls.front().Value, "21.4");  // 80 pixels are 214 units
  t->AutoRowHeightClick();
  EXPECT_EQ(t->RowRpt(4)->Height(), 0);
}

// On a desktop whose numbers have a decimal comma (LC_NUMERIC, which Qt takes from the
// environment), the proposed width and a width typed with a point are read all the same.
TEST_F(UserDefEdit, SizesInMillimetresReadAPointWithADecimalCommaLocale) {
  testing_support::DecimalCommaNumbers comma;
  if (!comma.Made()) GTEST_SKIP() << "no de_DE locale can be made here (localedef)";
  auto input = BindNew<BInputBox, TRecordingInputBox>();
  Select(2, 4, 3, 5);
  input->QueueAnswer(std::string("12.5"));  // 125 units: 47 pixels
  t->ColWidthClick();
  // A reading that stopped at the point would take 12 mm, 120 units, and give 45 pixels in place
  // of 47.
  EXPECT_EQ(Widths(), (std::vector<int>{80, 47, 47, 80, 80}));
  ASSERT_EQ(input->Calls().size(), 1u);
  EXPECT_EQ(input->Calls().front().Value, "21.4");
}

TEST_F(UserDefEdit, DataColumnShowsIndentedLabelsAndPageTypeNamesWhereTheyChange) {
  t->RowRpt(4)->DataSourceLabel = "清单";
  t->RowRpt(5)->DataSourceLabel = "子目";
  EXPECT_EQ(t->GetDisplayData(0, 0), "数据源");
  EXPECT_EQ(t->GetDisplayData(4, 0), "清单");
  EXPECT_EQ(t->GetDisplayData(5, 0), "  子目");
  EXPECT_EQ(t->GetDisplayData(1, 0), "");
  // The indent grows with the level but ends at 30 blanks, so a deep level cannot push the label
  // out of sight.
  t->RowRpt(5)->Level = 40;
  EXPECT_EQ(t->GetDisplayData(5, 0), std::string(30, ' ') + "子目");

  // Page types 2, 7, 8, 3, 3, 3, 5, 9.
  std::vector<std::string> labels;
  // A row is labelled where its type differs from the row above: of the three rows of type 3, the
  // first shows the name and the other two stay empty.
  for (int r = 1; r <= t->GetRowCount(); ++r) labels.push_back(t->PageTypeLabel(r));
  EXPECT_EQ(labels, (std::vector<std::string>{"表头", "表合计", "表小计", "表体", "", "", "表底", "满页"}));
  t->RowRpt(8)->PageType = kNoPageType;
  EXPECT_EQ(t->PageTypeLabel(8), "");
}

TEST_F(UserDefEdit, CellsShowNumbersThroughTheFormatParserAndKindCodes) {
  t->SetCellValue(2, 4, "1234.5");  // format "#,##0.00"
  EXPECT_EQ(t->GetDisplayData(4, 2), "1,234.50");
  // The percent sign scales by 100 and "_(" puts negative numbers in parentheses: -0.125 becomes
  // -12.50 and is shown as (12.50%).
  t->GetCell(2, 4)->SetFormat("0.00_(%");
  t->SetCellValue(2, 4, "-0.125");
  EXPECT_EQ(t->GetDisplayData(4, 2), "(12.50%)");
  // Text that is not a number passes by the cell's format unchanged.
  t->SetCellValue(2, 4, "[单价]");
  EXPECT_EQ(t->GetDisplayData(4, 2), "[单价]");
  t->GetCell(3, 1)->SetFlag(cfCheckBox, true);
  t->SetCellValue(3, 1, "是,已审");
  EXPECT_EQ(t->GetDisplayData(1, 3), "F,是,已审");
}

TEST_F(UserDefEdit, ColoursFollowPageTypeRangeBindingAndSelection) {
  // Parks the selection on a cell that is not examined, so that its mask does not mix into the
  // colours checked first.
  Select(5, 8, 5, 8);
  TColor font = 0, back = 0;
  ASSERT_TRUE(t->GetDisplayColor(1, 2, font, back));
  EXPECT_EQ(back, 0xFFFFEFu);                     // head row
  t->GetDisplayColor(6, 3, font, back);
  EXPECT_EQ(back, TUserDefReport::kRangeColor);  // inside the range
  font = 0;
  t->GetDisplayColor(4, 1, font, back);
  EXPECT_EQ(font, TUserDefReport::kDataBindFont);
  EXPECT_EQ(back, 0xFFEFEFu);
  // The selection, except its top-left cell, is masked.
  Select(1, 4, 2, 4);
  t->GetDisplayColor(4, 1, font, back);
  EXPECT_EQ(back, 0xFFEFEFu);
  t->GetDisplayColor(4, 2, font, back);
  // The mask is a bitwise AND over the row's colour: 0xFFEFEF & 0xFFDBB7 is 0xFFCBA7.
  EXPECT_EQ(back, 0xFFEFEFu & 0xFFDBB7u);
  // With the cells' own colours.
  t->ShowCellColor = true;
  t->GetCell(2, 1)->SetColor(0x123456);
  t->GetDisplayColor(1, 2, font, back);
  EXPECT_EQ(back, 0x123456u);
}

TEST_F(UserDefEdit, MenuOrderVisibilityAndEveryCommandMarksTheTemplateChanged) {
  std::unique_ptr<TTablePopupMenu> menu = t->CreatePopMenu();
  std::vector<int32_t> tags;
  for (int i = 0; i < menu->Items.Count(); ++i) tags.push_back(menu->Items.Item(i)->Tag);
  // The list gives the order on the menu, which is not the numeric order of the tags.
  EXPECT_EQ(tags, (std::vector<int32_t>{8901, 8902, 8900, 8903, 8904, 8905, 8906, 8910, 8911, 8914, 8915, 8912,
                                        8913, 8925, 8922, 8920, 8921, 8923, 8930, 8931, 8932, 8933}));
  EXPECT_EQ(menu->Items.FindByTag(8915)->Caption, "自适应列宽");
  EXPECT_EQ(menu->Items.FindByTag(8915)->ImageIndex, 34);

  t->SetCurPos(1, 1);
  // State is worked out at each popup from the current cell and ShowHightBtn, so it must run again
  // after either changes. Tag 8923 needs a current cell inside a range, and the six tags in the
  // loop need ShowHightBtn.
  t->MenuPopup(menu.get());
  EXPECT_FALSE(menu->Items.FindByTag(8923)->Enabled);
  for (int32_t tag : {8920, 8921, 8930, 8931, 8932, 8933}) EXPECT_FALSE(menu->Items.FindByTag(tag)->Visible) << tag;
  EXPECT_TRUE(menu->Items.FindByTag(8922)->Visible);
  t->ShowHightBtn = true;
  t->SetCurPos(6, 2);
  t->MenuPopup(menu.get());
  EXPECT_TRUE(menu->Items.FindByTag(8923)->Enabled);
  for (int32_t tag : {8920, 8921, 8930, 8931, 8932, 8933}) EXPECT_TRUE(menu->Items.FindByTag(tag)->Visible) << tag;

  // Fitting the columns marks the template changed like every other command.
  SetPaper(true);
  t->PopMenuClick(menu->Items.FindByTag(umFitCols));
  EXPECT_TRUE(t->Changed());
  EXPECT_FALSE(t->Develope);
  EXPECT_TRUE(t->DesignMode());
}

TEST_F(UserDefEdit, InsertedRowTakesThePageTypeOfTheCurrentRow) {
  t->SetCurPos(4, 1);
  Select(1, 4, 1, 4);
  ASSERT_TRUE(t->Insert());
  EXPECT_EQ(t->GetRowCount(), 9);
  EXPECT_EQ(t->RowRpt(t->CurRow())->PageType, tptBody);
}

TEST_F(UserDefEdit, LoadingAFileThatDoesNotLoadKeepsTheTemplateAndSaysSo) {
  TempFolder dir;
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  const std::string bad = dir.Path() + "/broken.pRpt";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the load.
  std::ofstream(bad) << "not a template";
  EXPECT_FALSE(t->LoadReportFile(bad));
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "调入报表模板失败：" + bad);
  // Eight rows and one range are the fixture's own, untouched by the failed load.
  EXPECT_EQ(t->GetRowCount(), 8);
  EXPECT_EQ(t->RangeDefs.Count(), 1);

  // A good file loads and keeps this template's file name.
  TUserDefReportBase other(nullptr);
  other.SetRowCount(2);
  other.SetColCount(3);
  other.Title = "别的";
  const std::string good = dir.Path() + "/good.pRpt";
  ASSERT_TRUE(other.SaveReportToFile(good));
  t->FileName = "mine.pRpt";
  t->SetChanged(false);
  EXPECT_TRUE(t->LoadReportFile(good));
  EXPECT_EQ(t->GetRowCount(), 2);
  EXPECT_EQ(t->Title, "别的");
  EXPECT_EQ(t->FileName, "mine.pRpt");
  EXPECT_TRUE(t->Changed());
}

TEST_F(UserDefEdit, PageDataExportWritesXmlAndHtmlReadByPython) {
  TempFolder dir;
  const std::string xml = dir.Path() + "/pages.xml";
  ASSERT_TRUE(t->ExportPages(xml, userdef_fixture::kData));
  std::string out;
  // An outside parser checks both outputs: the XML must be well formed with more than ten
  // elements, and the HTML beside it must decode as GBK and hold a table and the formatted number.
  const int rc = RunCommand("python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                            "h = open(sys.argv[2], encoding='gbk').read(); print(r.tag, len(list(r.iter())) > 10, "
                            "h.count('<table') > 0, '1,234.50' in h)\" " +
                                ShellQuote(xml) + " " + ShellQuote(dir.Path() + "/pages.html"),
                            out);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "VqData True True True\n");
  // Data without a root gives no pages and writes nothing.
  EXPECT_FALSE(t->ExportPages(dir.Path() + "/none.xml", "<Other/>"));
}

TEST(UserDefCatalogue, HandsOutTheEditableTemplateClass) {
  report_test::RegisterReportClass();
  TempFolder dir;
  TUserDefReportBase saved(nullptr);
  saved.Title = "目录";
  ASSERT_TRUE(saved.SaveReportToFile(dir.Path() + "/a.pRpt"));
  TDesignReport catalogue;
  std::unique_ptr<TUserDefReportBase> got = catalogue.GetDsgReport(dir.Path() + "/a.pRpt");
  ASSERT_NE(got, nullptr);
  // The file was saved from the base class, yet the object behind the returned base pointer is the
  // editable class.
  EXPECT_NE(ObjectAs<TUserDefReport>(got.get()), nullptr);
  EXPECT_EQ(got->Title, "目录");
}

}  // namespace

namespace {

// The value of the head row's second cell in the laid-out pages (the project's name).
std::string HeadName(TUserDefPrintTable& table) {
  for (const auto& block : table.Context().PageData)
    if (block->PageType == prtHead && block->RowCount() >= 1 && block->ColCount() >= 2)
      return block->GetCell(2, 1)->Value;
  return "(no head)";
}

TEST(UserDefPreview, TakesTheMacroDataUnlessItAnswersFalseAndRestoresTheBaseFontSize) {
  report_test::RegisterReportClass();
  TempUserFolders folders;
  // The macro's return value decides which data is laid out. After RETURN 0 the attribute it set
  // is not seen and the sample data is used; a macro that breaks off after setting it still
  // counts.
  const struct {
    std::vector<std::string> macro;
    const char* head;
  } cases[] = {
      {{}, "工程一"},  // no data macro: the sample data
      {{"FUNCTION GetPrintData(N, F)", "S := DOOBJMETHOD(N, \"setAttribute\", \"Name\", \"宏数据\")", "RETURN 1"},
       "宏数据"},
      {{"FUNCTION GetPrintData(N, F)", "S := DOOBJMETHOD(N, \"setAttribute\", \"Name\", \"宏数据\")", "RETURN 0"},
       "工程一"},
      // A call that fails keeps what the macro put into the element.
      {{"FUNCTION GetPrintData(N, F)", "S := DOOBJMETHOD(N, \"setAttribute\", \"Name\", \"半途\")",
        "RETURN NOSUCHFUNC(1)"},
       "半途"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    TUserDefReport t(nullptr);
    userdef_fixture::Build(t);
    t.TemplateSource = userdef_fixture::kData;
    if (!c.macro.empty()) t.SetMacroList(c.macro);
    // An unusual value, so that a preview which left its own font size behind would show up below.
    t.BaseFontSize = 7;
    std::unique_ptr<TUserDefPrintTable> table = t.PreviewTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(HeadName(*table), c.head);
    EXPECT_EQ(table->PageTypeNum, t.PageNum());
    EXPECT_EQ(t.BaseFontSize, 7);
  }
  // Neither macro nor sample data: nothing to show.
  TUserDefReport empty(nullptr);
  EXPECT_EQ(empty.PreviewTable(), nullptr);
}

TEST(UserDefPreview, PageDataExportAsksForTheOutputThenTheDataFile) {
  report_test::RegisterReportClass();
  TempFolder dir;
  auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  TUserDefReport t(nullptr);
  userdef_fixture::Build(t);
  t.TemplateSource = userdef_fixture::kData;
  TFileDialogResult out;
  out.Ok = true;
  out.Files = {dir.Path() + "/页面.xml"};
  dialogs->QueueAnswer(out);
  // Answers are taken in the order of the dialogs: the first went to the output file, this one to
  // the data file. Cancelling here does not stop the export.
  dialogs->QueueAnswer(std::nullopt);  // no data file: the template's own data
  ASSERT_TRUE(t.SavePagesClick());
  const auto calls = dialogs->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].Save);
  EXPECT_TRUE(calls[0].Options.OverwritePrompt);
  EXPECT_EQ(calls[0].Options.Filter, "报表页面数据文件(*.xml)|*.xml");
  EXPECT_FALSE(calls[1].Save);
  EXPECT_EQ(calls[1].Options.Title, "选择数据文件, \"放弃\" 则使用模板内数据");
  EXPECT_EQ(calls[1].Options.Filter, "数据文件(*.xml)|*.xml");
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/页面.xml"));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/页面.html"));

  // A cancelled output dialog stops before the data dialog.
  dialogs->QueueAnswer(std::nullopt);
  EXPECT_FALSE(t.SavePagesClick());
  // Two calls from the first export and one from this click: the data dialog was not opened.
  EXPECT_EQ(dialogs->Calls().size(), 3u);
}

}  // namespace

namespace {

TEST(UserDefSaveAs, UserAndDeveloperDialogsAndTheSavedFile) {
  report_test::RegisterReportClass();
  TempFolder dir;
  const struct {
    bool develope;
    const char* ext;
    const char* filter;
    // A user is offered the template's own path with the extension changed to uRpt; in developer
    // mode no name is proposed.
    const char* proposed;
  } cases[] = {
      {false, "uRpt", "用户自定义报表(*.uRpt)|*.uRpt", "/tpl/清单.uRpt"},
      {true, "pRpt", "系统报表(*.pRpt)|*.pRpt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    // A fresh recorder for each case, so the call count below starts from zero.
    auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
    TUserDefReport t(nullptr);
    t.Develope = c.develope;
    t.FileName = "/tpl/清单.pRpt";
    t.Title = "另存";
    TFileDialogResult answer;
    answer.Ok = true;
    answer.Files = {dir.Path() + "/out." + c.ext};
    dialogs->QueueAnswer(answer);
    ASSERT_TRUE(t.SaveAsClick());
    const auto calls = dialogs->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].Options.OverwritePrompt);
    EXPECT_EQ(calls[0].Options.DefaultExt, c.ext);
    EXPECT_EQ(calls[0].Options.Filter, c.filter);
    EXPECT_EQ(calls[0].Options.FileName, c.proposed);
    TUserDefReportBase back(nullptr);
    ASSERT_TRUE(back.LoadFromAloneFile(answer.Files[0]));
    EXPECT_EQ(back.Title, "另存");
    dialogs->QueueAnswer(std::nullopt);
    EXPECT_FALSE(t.SaveAsClick());
  }
}

}  // namespace

}  // namespace printman
