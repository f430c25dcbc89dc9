// The editing commands of the grid report on a report in a document (so undo steps are kept)
// and, where the view matters, bound to the recording grid view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "doc/model/Doc.h"
#include "doc/DocModule.h"
#include "doc/model/PageSaver.h"
#include "tables/groups/TableDialogs.h"
#include "testsupport/TestBindings.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/RecordingUiServices.h"

using namespace report_test;

namespace {

class GenReportEdit : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    RegisterReportClass();
    report = static_cast<TGenReportBase*>(doc.AddTable(std::make_unique<TGenReportBase>(&doc)));
  }
  // Selects columns col1..col2 of rows row1..row2 (the mouse range).
  void Select(int col1, int row1, int col2, int row2) { report->SetMouseRange1({col1, row1, col2, row2}); }
  std::string UndoCaption() { return doc.PageSaver().GetUndoMessage(); }
  int UndoCount() { return doc.PageSaver().GetUndoCount(); }
  TCellStyle& StyleOf(int col, int row) { return report->GetCell(col, row)->Style(); }

  TDoc doc;
  TGenReportBase* report = nullptr;
};

std::string Sides(const TCellStyle& s) {
  return std::to_string(s.BLeft) + std::to_string(s.BTop) + std::to_string(s.BRight) + std::to_string(s.BBottom);
}

}  // namespace

TEST_F(GenReportEdit, MergingSetsOffsetsAndMergingAgainUnmergesWithItsUndoStep) {
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  Select(1, 1, 3, 2);
  report->CombineClick();
  EXPECT_EQ(UndoCaption(), "基本报表:合并单元格");
  EXPECT_EQ(MergeOf(*report, 1, 1), "0,0,1,2");
  EXPECT_EQ(report->GetCell(1, 1)->AlignH(), halCenter);
  EXPECT_EQ(MergeOf(*report, 2, 1), "0,-1,0,0");
  EXPECT_EQ(MergeOf(*report, 3, 2), "-1,-2,0,0");
  EXPECT_TRUE(MergesConsistent(*report));
  EXPECT_TRUE(report->IsRangeCombine());
  EXPECT_EQ(report->GetCellRangeExt().Right, 3);

  report->CombineClick();
  EXPECT_EQ(UndoCaption(), "基本报表:取消合并单元格");
  EXPECT_EQ(MergeOf(*report, 1, 1), "0,0,0,0");
  EXPECT_EQ(MergeOf(*report, 3, 2), "0,0,0,0");
  EXPECT_TRUE(boxes->Calls().empty());

  // Undo restores the merged area.
  EXPECT_EQ(doc.PageSaver().Undo(doc), "GPTB");
  auto* restored = static_cast<TGenReportBase*>(doc.TableByName("GPTB"));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(MergeOf(*restored, 1, 1), "0,0,1,2");
}

TEST_F(GenReportEdit, MergeRefusalsShowTheirTips) {
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  Select(1, 1, 2, 2);
  report->Combine(report->GetCellRange(), false);
  Select(2, 2, 3, 3);
  report->Combine(report->GetCellRange(), false);
  Select(4, 4, 4, 4);
  report->Combine(report->GetCellRange(), false);
  report->UnCombine(report->GetCellRange());
  std::vector<std::string> texts;
  for (const auto& call : boxes->Calls()) texts.push_back(call.Caption + ":" + call.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"提示:不能合并已合并单元", "提示:请选择合并单元", "提示:请选择合并单元"}));
  // Forced, the range is unmerged first and merged anew.
  Select(2, 2, 3, 3);
  report->Combine(report->GetCellRange(), true);
  EXPECT_EQ(MergeOf(*report, 1, 1), "0,0,0,0");
  EXPECT_EQ(MergeOf(*report, 2, 2), "0,0,1,1");
  // The mouse range grows over the area whose origin is its bottom-right cell.
  Select(1, 1, 2, 2);
  EXPECT_EQ(report->MouseRange1(), (TGridRect{1, 1, 3, 3}));
}

TEST_F(GenReportEdit, OutlineCodeSevenSetsTheRangeAndItsNeighbours) {
  Select(2, 2, 3, 3);
  report->BtnBoundClick(7);
  EXPECT_EQ(UndoCaption(), "基本报表:边框线");
  EXPECT_EQ(Sides(StyleOf(2, 2)), "4400");
  EXPECT_EQ(Sides(StyleOf(3, 2)), "0440");
  EXPECT_EQ(Sides(StyleOf(2, 3)), "4004");
  EXPECT_EQ(Sides(StyleOf(3, 3)), "0044");
  EXPECT_EQ(StyleOf(2, 1).BBottom, grid::btSingle);
  EXPECT_EQ(StyleOf(3, 1).BBottom, grid::btSingle);
  EXPECT_EQ(StyleOf(2, 4).BTop, grid::btSingle);
  EXPECT_EQ(StyleOf(3, 4).BTop, grid::btSingle);
  EXPECT_EQ(StyleOf(1, 2).BRight, grid::btSingle);
  EXPECT_EQ(StyleOf(1, 3).BRight, grid::btSingle);
  EXPECT_EQ(StyleOf(4, 2).BLeft, grid::btSingle);
  EXPECT_EQ(StyleOf(4, 3).BLeft, grid::btSingle);
  EXPECT_EQ(Sides(StyleOf(1, 1)), "0000") << "corners stay";
}

TEST_F(GenReportEdit, BorderCodesOnOneCell) {
  struct TCase {
    int code;
    std::string sides;       // of B2, which starts with a double diagonal and every side dotted
    grid::TBoundType above;  // the bottom side of B1 afterwards
  } cases[] = {
      {0, "0000", grid::btDot}, {1, "2224", grid::btDot},  {2, "2422", grid::btSingle}, {3, "4222", grid::btDot},
      {4, "2242", grid::btDot}, {5, "0000", grid::btNodef}, {6, "4444", grid::btSingle}, {7, "4444", grid::btSingle},
      {8, "5555", grid::btDouble}, {9, "2225", grid::btDot}, {10, "2225", grid::btDot}, {11, "2424", grid::btSingle},
      {12, "2222", grid::btDot},
  };
  for (const TCase& c : cases) {
    TCellStyle& b2 = StyleOf(2, 2);
    b2.BLeft = b2.BTop = b2.BRight = b2.BBottom = grid::btDot;
    b2.BLTRB = grid::btDouble;
    StyleOf(2, 1).BBottom = grid::btDot;
    Select(2, 2, 2, 2);
    const int steps = UndoCount();
    report->BtnBoundClick(c.code);
    EXPECT_EQ(Sides(StyleOf(2, 2)), c.sides) << c.code;
    EXPECT_EQ(StyleOf(2, 2).BLTRB, grid::btDouble) << "diagonals stay";
    EXPECT_EQ(StyleOf(2, 1).BBottom, c.above) << c.code;
    EXPECT_GE(UndoCount(), std::min(steps + 1, 5)) << c.code;
  }
}

TEST_F(GenReportEdit, FormattingHandlersFollowTheFirstCell) {
  Select(1, 1, 2, 1);
  report->AddDecClick();
  EXPECT_EQ(report->GetCell(2, 1)->Format(), ".#");
  report->AddDecClick();
  EXPECT_EQ(report->GetCell(1, 1)->Format(), ".##");
  EXPECT_EQ(UndoCaption(), "基本报表:增加小数位数");
  report->DecDecClick();
  EXPECT_EQ(report->GetCell(1, 1)->Format(), ".#");
  report->DecDecClick();
  report->DecDecClick();
  EXPECT_EQ(report->GetCell(1, 1)->Format(), ".");

  report->GetCell(1, 1)->SetFlag(printman::cfWrap, true);
  report->TextWrapClick();
  EXPECT_FALSE(report->GetCell(1, 1)->IsWrap());
  EXPECT_FALSE(report->GetCell(2, 1)->IsWrap()) << "off for all, whatever their own flag";
  report->TextWrapClick();
  EXPECT_TRUE(report->GetCell(2, 1)->IsWrap());

  const int steps = UndoCount();
  report->CheckBoxClick();
  EXPECT_TRUE(report->GetCell(2, 1)->IsCheckBox());
  EXPECT_EQ(UndoCount(), steps) << "the check-box toggle records no undo step";
  EXPECT_TRUE(report->Changed());

  report->FontBoldClick(true);
  report->FontSizeChange(14);
  report->FontNameChange("黑体");
  report->FontColorClick(0xFF);
  report->FontBackGroundClick(0xCCFFCC);
  report->TextRightClick(false);
  report->TextBottomClick(false);
  const printman::TCell& cell = *report->GetCell(2, 1);
  EXPECT_EQ(cell.Font().Style, fsBold);
  EXPECT_EQ(cell.Font().Size(), 14);
  EXPECT_EQ(cell.Font().Name, "黑体");
  EXPECT_EQ(cell.Font().Color, 0xFFu);
  EXPECT_EQ(cell.Color(), 0xCCFFCCu);
  EXPECT_EQ(cell.AlignH(), halRight);
  EXPECT_EQ(cell.AlignV(), valBottom);
  EXPECT_EQ(UndoCaption(), "基本报表:下对齐");

  // Binding skips the cells inside a merged area.
  Select(1, 3, 3, 3);
  report->Combine(report->GetCellRange(), false);
  Select(1, 3, 4, 3);
  report->DataBindClick();
  EXPECT_TRUE(report->GetCell(1, 3)->IsDataBind());
  EXPECT_FALSE(report->GetCell(2, 3)->IsDataBind());
  EXPECT_TRUE(report->GetCell(4, 3)->IsDataBind());
}

TEST_F(GenReportEdit, ColumnsInsertedAndDeletedInsideAMergeKeepItWhole) {
  Select(1, 1, 3, 1);
  report->Combine(report->GetCellRange(), false);
  report->SetCurPos(1, 2);
  ASSERT_TRUE(report->InsertCol());
  EXPECT_EQ(report->ColCount(), 11);
  EXPECT_EQ(report->Fields().Count(), 12);
  EXPECT_EQ(MergeOf(*report, 1, 1), "0,0,0,3");
  EXPECT_EQ(MergeOf(*report, 2, 1), "0,-1,0,0");
  EXPECT_EQ(MergeOf(*report, 4, 1), "0,-3,0,0");
  EXPECT_TRUE(MergesConsistent(*report));
  report->SetCurPos(1, 1);
  ASSERT_TRUE(report->DeleteCol());
  EXPECT_EQ(MergeOf(*report, 1, 1), "0,0,0,2");
  EXPECT_EQ(report->GetCell(1, 1)->AlignH(), halCenter) << "the new origin took the old one's style";
  EXPECT_TRUE(MergesConsistent(*report));
  report->SetCurPos(1, 0);
  EXPECT_FALSE(report->InsertCol());
}

TEST_F(GenReportEdit, AMergedBlockStaysConsistentThroughEveryInsertAndDelete) {
  // A 2 x 3 block at B2:D3, then rows and columns come and go at every place around it.
  struct TStep {
    bool rows;
    bool insert;
    int at;
    std::string origin;  // the merge data of B2 (or of its heir) afterwards
  } steps[] = {
      {true, true, 3, "0,0,2,2"},    // inside
      {true, true, 2, "0,0,2,2"},    // at the origin's row: the block moves down
      {true, false, 3, "0,0,1,2"},   // the origin's row goes: the cell below takes over
      {false, true, 3, "0,0,1,3"},   // inside
      {false, true, 2, "0,0,1,3"},   // at the origin's column
      {false, false, 3, "0,0,1,2"},  // the origin's column goes
      {true, false, 4, "0,0,0,2"},   // a covered row goes
      {false, false, 4, "0,0,0,1"},  // a covered column goes
      {true, false, 2, "0,0,0,1"},   // above
      {false, false, 1, "0,0,0,1"},  // left of it
      {true, true, 1, "0,0,0,1"},    // above
      {true, true, 4, "0,0,0,1"},    // below
      {false, true, 4, "0,0,0,1"},   // right of it
  };
  Select(2, 2, 4, 3);
  report->Combine(report->GetCellRange(), false);
  int originRow = 2, originCol = 2;
  for (const TStep& s : steps) {
    const std::string what = std::string(s.rows ? "row " : "column ") + (s.insert ? "insert " : "delete ") + std::to_string(s.at);
    if (s.rows) {
      Select(1, s.at, 1, s.at);
      ASSERT_TRUE(s.insert ? report->Insert() : report->Delete()) << what;
      if (s.insert && s.at <= originRow) ++originRow;
      if (!s.insert && s.at < originRow) --originRow;
    } else {
      report->SetCurPos(1, s.at);
      ASSERT_TRUE(s.insert ? report->InsertCol() : report->DeleteCol()) << what;
      if (s.insert && s.at <= originCol) ++originCol;
      if (!s.insert && s.at < originCol) --originCol;
    }
    EXPECT_TRUE(MergesConsistent(*report)) << what;
    EXPECT_EQ(MergeOf(*report, originCol, originRow), s.origin) << what;
  }
}

TEST_F(GenReportEdit, RowCommandsRewriteReferences) {
  report->SetColCount(30);
  report->SetCellValue(3, 1, "=A3+A2");
  report->SetCellValue(4, 1, "=A5");
  report->SetCellValue(5, 1, "=AB5*2");
  report->SetCellValue(6, 1, "=A5+1 ;NOTE");
  report->SetCellValue(7, 1, "=SUM(A4,\"A4\")");
  Select(1, 3, 2, 4);
  ASSERT_TRUE(report->Insert());
  EXPECT_EQ(UndoCaption(), "基本报表:插入行");
  EXPECT_EQ(report->RowCount(), 22);
  EXPECT_EQ(Entries(*report), "C1==A5+A2\nD1==A7\nE1==AB7*2 \nF1==A7+1 ;NOTE\nG1==SUM(A6,\"A4\")\n");
  Select(1, 5, 1, 5);
  ASSERT_TRUE(report->Delete());
  EXPECT_EQ(UndoCaption(), "基本报表:删除行");
  EXPECT_EQ(Entries(*report), "C1==0+A2\nD1==A6\nE1==AB6*2 \nF1==A6+1 ;NOTE\nG1==SUM(A5,\"A4\")\n");
}

TEST_F(GenReportEdit, OneRowInsertedOrDeletedAtRowThree) {
  report->SetCellValue(3, 1, "=A3+A2");
  report->SetCellValue(4, 1, "=A5");
  Select(1, 3, 1, 3);
  ASSERT_TRUE(report->Insert());
  EXPECT_EQ(report->GetCellExpress(3, 1), "=A4+A2");
  ASSERT_TRUE(report->Delete());
  ASSERT_TRUE(report->Delete());
  EXPECT_EQ(report->GetCellExpress(3, 1), "=0+A2") << "the row named went";
  EXPECT_EQ(report->GetCellExpress(4, 1), "=A4");
  EXPECT_EQ(report->RowCount(), 19);
  Select(1, 0, 1, 0);
  EXPECT_FALSE(report->Insert()) << "no row selected";
}

TEST_F(GenReportEdit, ColumnCommandsRewriteReferences) {
  report->SetCellValue(1, 1, "=B2+A2");
  report->SetCellValue(1, 2, "=C2");
  report->SetCurPos(1, 2);
  ASSERT_TRUE(report->InsertCol());
  EXPECT_EQ(report->GetCellExpress(1, 1), "=C2+A2");
  EXPECT_EQ(report->GetCellExpress(1, 2), "=D2");
  report->SetCurPos(1, 3);
  ASSERT_TRUE(report->DeleteCol());
  EXPECT_EQ(report->GetCellExpress(1, 1), "=0+A2");
  EXPECT_EQ(report->GetCellExpress(1, 2), "=C2");
  EXPECT_EQ(report->GetCellValue(1, 1), "0");
}

TEST_F(GenReportEdit, CheckBoxesToggleUnlessProtectedOrDesigned) {
  struct TToggle {
    const char* from;
    const char* to;
  } toggles[] = {{"TRUE,已审核", "否,已审核"}, {"否", "是"}, {"t,a,b", "否,a,b"}, {"", "是"}, {"是,", "否,"}};
  for (const TToggle& t : toggles) EXPECT_EQ(report->ToggleCheckValue(t.from), t.to) << t.from;

  std::vector<std::string> posted;
  report->OnAfterPostCell = [&](TBaseTable*, int32_t row, int32_t col, const std::string& now, const std::string& old) {
    posted.push_back(std::to_string(row) + "," + std::to_string(col) + ":" + old + "->" + now);
  };
  printman::TCell* box = report->GetCell(2, 2);
  box->SetFlag(printman::cfCheckBox, true);
  report->SetCellValue(2, 2, "TRUE,已审核");
  EXPECT_FALSE(report->EnableEdit(2, 2));
  report->MouseClick(2, 2, ssLeft);
  EXPECT_EQ(report->GetCellValue(2, 2), "否,已审核");
  EXPECT_EQ(posted, std::vector<std::string>{"2,2:TRUE,已审核->否,已审核"});
  box->SetFlag(printman::cfProtected, true);
  report->MouseClick(2, 2, ssLeft);
  box->SetFlag(printman::cfProtected, false);
  report->SetDesignMode(true);
  report->MouseClick(2, 2, ssLeft);
  EXPECT_EQ(report->GetCellValue(2, 2), "否,已审核");
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_TRUE(report->EnableEdit(3, 3));
  EXPECT_FALSE(report->EnableEdit(30, 3));
}

TEST_F(GenReportEdit, HeaderClicksSelectRowsAndColumnsAndColourThem) {
  TRecordingGridView view;
  report->SetView(&view);
  report->SetCurPos(4, 3);
  report->MouseClick(0, 3, ssLeft);
  EXPECT_EQ(report->SelRlType(), 2);
  EXPECT_EQ(report->SelCol(), 3);
  TColor font = 0, back = 0;
  EXPECT_TRUE(report->GetDisplayColor(9, 3, font, back));
  EXPECT_EQ(font, 0xFFFFFFu);
  EXPECT_EQ(back, 0x40FFA000u);
  EXPECT_FALSE(report->GetDisplayColor(9, 4, font, back));
  report->MouseClick(4, 0, ssLeft);
  EXPECT_EQ(report->SelRlType(), 1);
  EXPECT_TRUE(report->GetDisplayColor(4, 8, font, back));
  report->MouseClick(0, 0, ssLeft);
  EXPECT_EQ(report->SelRlType(), 0);
}

TEST_F(GenReportEdit, TheViewIsShapedFromTheStoredSizes) {
  TRecordingGridView view;
  report->StoreColSize(2, 120);
  report->StoreRowSize(3, 0);
  report->StoreRowSize(4, 40);
  report->SetView(&view);
  EXPECT_EQ(view.RowCount(), 21);
  EXPECT_EQ(view.ColCount(), 11);
  EXPECT_EQ(view.FixedCols(), 1);
  EXPECT_EQ(view.FixedRows(), 1);
  EXPECT_EQ(view.ColWidths(0), 30);
  EXPECT_EQ(view.ColWidths(2), 120);
  EXPECT_EQ(view.RowHeights(3), 20);
  EXPECT_EQ(view.RowHeights(4), 40);
  EXPECT_TRUE(view.Options() & goRowSizing);
  EXPECT_TRUE(view.Options() & goColSizing);
  view.SetColWidths(5, 99);
  report->SetRowSize(6, 33);
  EXPECT_EQ(view.RowHeights(6), 33);
  EXPECT_EQ(report->ColWidth(5), 99);
  report->SaveRowColSize();
  EXPECT_EQ(report->StoredColSize(5), 99);
  // Rows inserted in the view move the heights down with their rows.
  Select(1, 2, 1, 2);
  ASSERT_TRUE(report->Insert());
  EXPECT_EQ(view.RowHeights(5), 40);
  EXPECT_EQ(view.RowCount(), 22);
  EXPECT_EQ(report->StoredRowSize(5), 40);
  EXPECT_EQ(report->GetDisplayData(0, 2), "B");
}

TEST_F(GenReportEdit, FormattedNumbersShowTheirDecimals) {
  struct TCase {
    const char* value;
    const char* format;
    const char* shown;
  } cases[] = {{"2.6", ".", "3"}, {"2", ".##", "2.00"}, {"abc", ".##", "abc"}, {"2.6", "", "2.6"}, {"-1.25", ".#", "-1.3"}};
  for (const TCase& c : cases) {
    report->SetCellValue(1, 1, c.value);
    report->GetCell(1, 1)->SetFormat(c.format);
    EXPECT_EQ(report->GetDisplayData(1, 1), c.shown) << c.value << " " << c.format;
  }
}

TEST_F(GenReportEdit, PopupMenuListsItsCommandsAndRunsThem) {
  auto menu = report->CreatePopMenu();
  std::vector<std::string> items;
  for (int i = 0; i < menu->Items.Count(); ++i) {
    const TTableMenuItem* item = menu->Items.Item(i);
    items.push_back(std::to_string(item->Tag) + " " + item->Caption + " " + item->ShortCut + " " +
                    std::to_string(item->ImageIndex));
  }
  EXPECT_EQ(items, (std::vector<std::string>{
                       "8908 剪切(&T) Ctrl+X 5", "8909 复制(&C) Ctrl+C 6", "8910 粘贴(&P) Ctrl+V 7", "8980 -  -1",
                       "8903 插入行  0", "8904 删除行  1", "8981 -  -1", "8905 插入列  2", "8906 删除列  3",
                       "8982 -  -1", "8907 清除单元格 Del 4", "8983 -  -1", "8901 修改表格行数  -1",
                       "8902 修改表格列数  -1"}));
  std::vector<std::string> answers = {"5", "1024", "", "7.6"};
  std::vector<std::string> asked;
  Bindings().Bind<BInNameDlgHandler>([&](const std::string& caption, const std::string& label, const std::string& def, int32_t help,
                          std::string& text) {
    asked.push_back(caption + "/" + label + "/" + def + "/" + std::to_string(help));
    text = answers.front();
    answers.erase(answers.begin());
    return !text.empty();
  });
  auto click = [&](int32_t tag) { menu->Items.FindByTag(tag)->Click(); };
  report->SetPopupMenu(menu.get());
  click(8901);
  EXPECT_EQ(report->RowCount(), 5);
  click(8901);
  click(8901);
  EXPECT_EQ(report->RowCount(), 5) << "1024 and a cancelled box change nothing";
  click(8902);
  EXPECT_EQ(report->ColCount(), 8) << "7.6 reads as 8";
  EXPECT_EQ(asked.front(), "输入表格行数/数量/20/1111");
  EXPECT_EQ(asked.back(), "输入表格列数/数量/10/1112");
  Bindings().Unbind<BInNameDlgHandler>();
  Select(1, 2, 1, 3);
  click(8903);
  EXPECT_EQ(report->RowCount(), 7);
  click(8904);
  EXPECT_EQ(report->RowCount(), 5);
  report->SetCurPos(1, 1);
  click(8905);
  EXPECT_EQ(report->ColCount(), 9);
  click(8906);
  EXPECT_EQ(report->ColCount(), 8);
}

TEST_F(GenReportEdit, RangeCommandsRecordOneStepEach) {
  report->SetCellValue(1, 1, "a");
  report->SetCellValue(2, 1, "b");
  Select(1, 1, 2, 1);
  const int steps = UndoCount();
  report->EraseRange();
  EXPECT_EQ(UndoCaption(), "基本报表:清除");
  EXPECT_EQ(report->GetCellValue(1, 1), "");
  report->SetCellValue(1, 1, "a");
  report->CutRangeClick();
  EXPECT_EQ(UndoCaption(), "基本报表:剪切");
  EXPECT_EQ(UndoCount(), steps + 2) << "cut records no second step for its erasing";
  EXPECT_EQ(report->GetCellValue(1, 1), "");
}

TEST_F(GenReportEdit, DeleteKeyErasesOnlyWithoutAnOpenEditor) {
  TRecordingGridView view;
  report->SetView(&view);
  report->SetCellValue(1, 1, "keep");
  Select(1, 1, 1, 1);
  view.SetEditorMode(true);
  uint16_t key = VK_DELETE;
  report->OnKeyDown(key, 0);
  EXPECT_EQ(report->GetCellValue(1, 1), "keep");
  view.SetEditorMode(false);
  key = VK_DELETE;
  report->OnKeyDown(key, 0);
  EXPECT_EQ(report->GetCellValue(1, 1), "");
}

TEST_F(GenReportEdit, RightPressOnTheTitleRowOpensTheMenuAfterAColumnWasSelected) {
  TRecordingGridView view;
  report->SetView(&view);
  auto menu = report->CreatePopMenu();
  report->SetPopupMenu(menu.get());
  const TRect title = view.CellRect(3, 0);
  report->OnMouseDown(mbRight, ssRight, title.Left + 2, title.Top + 2);
  EXPECT_EQ(report->SelRlType(), 2) << "the press itself selected the column";
  EXPECT_EQ(view.Popups.size(), 1u);
  report->OnMouseDown(mbRight, ssRight | ssCtrl, title.Left + 2, title.Top + 2);
  EXPECT_EQ(view.Popups.size(), 1u) << "not with a modifier key";
}

TEST_F(GenReportEdit, CurrentCellEventsAndStatus) {
  std::vector<std::string> selected;
  report->OnCellSelected = [&](TGenReportBase*, int row, int col) {
    selected.push_back(std::to_string(row) + "," + std::to_string(col));
  };
  EXPECT_TRUE(report->SetCurPos(2, 3));
  EXPECT_FALSE(report->SetCurPos(2, 3));
  EXPECT_EQ(selected, (std::vector<std::string>{"2,3", "2,3"}));
  std::string status;
  report->OnUpdateCellStatus = [&](TGenReportBase*, const TFont& font, THorzAlign align) {
    status = font.Name + " " + std::to_string(align);
  };
  report->SetStatus();
  EXPECT_EQ(status, "宋体 0");
  report->OnUpdateCellStatusEx = [&](TGenReportBase*, printman::TCell* cell) { status = "ex " + std::to_string(cell->Col); };
  report->SetStatus();
  EXPECT_EQ(status, "ex 3");
}
