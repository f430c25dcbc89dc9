// The grid report's script functions, called as a script calls them: by name with a list of
// arguments, and through the page's expression engine.
#include <gtest/gtest.h>

#include <string>

#include "ReportTestSupport.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/TestFolders.h"

using namespace report_test;

namespace {

// Calls the script function; answers its value, or "<none>" when nobody answered.
std::string Call(TGenReportBase& r, const std::string& name, TVarList args = {}) {
  Variant v;
  if (!r.ExpGetFunc(name, args, v)) return "<none>";
  return v.AsString();
}

}  // namespace

TEST(GenReportScript, CountsChangeOnlyWithinTheirLimits) {
  TRecordingGridView view;
  TGenReportBase r(nullptr);
  r.SetView(&view);
  struct TCase {
    const char* name;
    int32_t arg;
    std::string answer;
    int rows, cols;
  } cases[] = {
      {"SETROWCOUNT", 1024, "20", 20, 10}, {"SETROWCOUNT", 0, "20", 20, 10},   {"SETROWCOUNT", 1023, "20", 1023, 10},
      {"SETCOLCOUNT", 256, "10", 1023, 10}, {"SETCOLCOUNT", -3, "10", 1023, 10}, {"SETCOLCOUNT", 255, "10", 1023, 255},
      {"SETROWCOUNT", 5, "1023", 5, 255},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Call(r, c.name, {Variant(c.arg)}), c.answer) << c.name << " " << c.arg;
    EXPECT_EQ(r.RowCount(), c.rows) << c.name << " " << c.arg;
    EXPECT_EQ(r.ColCount(), c.cols) << c.name << " " << c.arg;
    EXPECT_EQ(view.RowCount(), r.RowCount() + 1) << "the view is reshaped";
    EXPECT_EQ(view.ColCount(), r.ColCount() + 1);
  }
  EXPECT_EQ(Call(r, "SETROWCOUNT", {Variant(int32_t(3)), Variant(int32_t(3))}), "<none>")
      << "another argument count goes on and finds nobody";
}

TEST(GenReportScript, RowFunctionsCheckTheirRowAndLeaveFormulasAlone) {
  TGenReportBase r(nullptr);
  r.SetCellValue(1, 1, "first");
  r.SetCellValue(2, 2, "=A1");
  EXPECT_EQ(Call(r, "INSERTROW", {Variant(int32_t(0))}), "False");
  EXPECT_EQ(Call(r, "INSERTROW", {Variant(int32_t(21))}), "False");
  EXPECT_EQ(Call(r, "INSERTROW", {Variant(int32_t(1))}), "True");
  EXPECT_EQ(r.RowCount(), 21);
  EXPECT_EQ(r.GetCellExpress(1, 1), "");
  EXPECT_EQ(r.GetCellExpress(1, 2), "first");
  EXPECT_EQ(r.GetCellExpress(2, 3), "=A1") << "script functions rewrite no formula";
  EXPECT_EQ(r.GetCell(1, 2)->Row, 2);
  EXPECT_EQ(Call(r, "DELETEROW", {Variant(int32_t(22))}), "False");
  EXPECT_EQ(Call(r, "DELETEROW", {Variant(int32_t(1))}), "True");
  EXPECT_EQ(r.GetCellExpress(1, 1), "first");
  EXPECT_EQ(Call(r, "APPENDROW"), "True");
  EXPECT_EQ(r.RowCount(), 21);
}

TEST(GenReportScript, CellFunctionsWorkOnCellsAndRectangles) {
  TGenReportBase r(nullptr);
  EXPECT_EQ(Call(r, "CELLALIGN", {Variant(int32_t(2)), Variant(int32_t(2)), Variant(int32_t(2))}), "True");
  EXPECT_EQ(r.GetCell(2, 2)->AlignH(), halCenter);
  Call(r, "CELLALIGN", {Variant(int32_t(2)), Variant(int32_t(2)), Variant(int32_t(0)), Variant("#,##0.00")});
  EXPECT_EQ(r.GetCell(2, 2)->AlignH(), halLeft);
  EXPECT_EQ(r.GetCell(2, 2)->Format(), "#,##0.00");
  Call(r, "CELLALIGN", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(3)), Variant(int32_t(2)),
                        Variant(int32_t(1)), Variant(".#")});
  EXPECT_EQ(r.GetCell(2, 3)->AlignH(), halRight);
  EXPECT_EQ(r.GetCell(2, 3)->Format(), ".#");
  EXPECT_EQ(r.GetCell(3, 3)->AlignH(), halLeft) << "outside the rectangle";

  Call(r, "CELLTYPE", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(2)), Variant(int32_t(2)),
                       Variant(int32_t(1))});
  Call(r, "CELLTYPE", {Variant(int32_t(5)), Variant(int32_t(5)), Variant(int32_t(4)), Variant(int32_t(4)),
                       Variant(int32_t(7))});  // reversed: nothing
  Call(r, "CELLTYPE", {Variant(int32_t(3)), Variant(int32_t(3)), Variant(int32_t(3))});
  EXPECT_EQ(r.GetCell(2, 2)->CellType(), 1);
  EXPECT_EQ(r.GetCell(4, 4)->CellType(), 0);
  struct TReadOnly {
    int row, col;
    std::string answer;
  } readOnly[] = {{1, 1, "True"}, {3, 3, "False"}, {9, 9, "False"}, {99, 1, "False"}};
  for (const TReadOnly& c : readOnly)
    EXPECT_EQ(Call(r, "GETCELLREADONLY", {Variant(int32_t(c.row)), Variant(int32_t(c.col))}), c.answer) << c.row;

  EXPECT_EQ(Call(r, "SETCOLOR", {Variant(int32_t(2)), Variant(int32_t(3)), Variant(int32_t(0xFF))}), "0");
  EXPECT_EQ(Call(r, "SETCOLOR", {Variant(int32_t(2)), Variant(int32_t(3)), Variant(int32_t(0xFF00)),
                                 Variant(int32_t(0x0000FF))}),
            "255");
  EXPECT_EQ(r.GetCellFontColor(2, 3), 0xFFu);
  EXPECT_EQ(r.GetCellBrushColor(2, 3), 0xFF00u);
  EXPECT_EQ(Call(r, "SETCOLOR", {Variant(int32_t(30)), Variant(int32_t(3)), Variant(int32_t(1))}), "0");
}

TEST(GenReportScript, MergeFunctionsAndRegions) {
  TGenReportBase r(nullptr);
  r.SetMouseRange1({1, 1, 3, 2});
  EXPECT_EQ(Call(r, "COMBINECELL"), "True");
  EXPECT_EQ(Call(r, "GETCELLREGION", {Variant(int32_t(1)), Variant(int32_t(1))}), "1,1;2,3");
  EXPECT_EQ(Call(r, "GETCELLREGION", {Variant(int32_t(4)), Variant(int32_t(4))}), "4,4;4,4");
  EXPECT_EQ(Call(r, "GETCELLREGION", {Variant(int32_t(40)), Variant(int32_t(4))}), "");
  EXPECT_EQ(Call(r, "UNCOMBINECELL"), "True");
  EXPECT_EQ(MergeOf(r, 1, 1), "0,0,0,0");
  EXPECT_EQ(MergeOf(r, 3, 2), "0,0,0,0");
}

TEST(GenReportScript, SendToExcelLoadsAReportFile) {
  testing_support::TempFolder dir;
  TGenReportBase source(nullptr);
  source.SetCellValue(1, 1, "来自文件");
  ASSERT_TRUE(source.SaveToAloneFile(dir / "a.GPT"));
  TGenReportBase r(nullptr);
  EXPECT_EQ(Call(r, "SENDTOEXCEL", {Variant(dir / "missing.GPT")}), "-1");
  EXPECT_EQ(Call(r, "SENDTOEXCEL", {Variant(dir / "a.GPT")}), "0");
  EXPECT_EQ(r.GetCellValue(1, 1), "来自文件");
}

TEST(GenReportScript, TheFlagOfScriptCallsKeepsTheViewStill) {
  TRecordingGridView view;
  TGenReportBase r(nullptr);
  r.SetView(&view);
  TRecordingGridView::TManualTimer* timer = view.TimerOf(20);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(Call(r, "SETCELLS", {Variant(int32_t(1)), Variant(int32_t(1)), Variant("x")}), "True");
  EXPECT_EQ(r.GetCellValue(1, 1), "x");
  EXPECT_EQ(timer->Starts, 0) << "an edit made by a script function does not refresh the view";
  EXPECT_FALSE(r.InMacro());
  EXPECT_TRUE(r.UpdataCell(1, 1, "y"));
  EXPECT_EQ(timer->Starts, 1);
}

TEST(GenReportScript, FormulasCallFunctionsButCannotFreeCellsWhileTheyRun) {
  TGenReportBase r(nullptr);
  r.SetCellValue(1, 1, "=GETCELLREADONLY(1,2)");
  EXPECT_EQ(r.GetCellValue(1, 1), "False");
  r.SetCellValue(2, 1, "=DELETEROW(1)");
  EXPECT_EQ(r.GetCellValue(2, 1), "0") << "the structural change is refused, the formula fails";
  EXPECT_EQ(r.RowCount(), 20);
  EXPECT_FALSE(r.InMacro()) << "the script-call flag is put back when the function raised";
  r.SetCellValue(3, 1, "=SETROWCOUNT(2)");
  EXPECT_EQ(r.GetCellValue(3, 1), "0");
  EXPECT_EQ(r.RowCount(), 20);
  r.SetCellValue(4, 1, "=INSERTROW(5)");
  EXPECT_EQ(r.GetCellValue(4, 1), "True") << "inserting frees nothing";
  EXPECT_EQ(r.RowCount(), 21);
  // Outside of formulas the same function works.
  EXPECT_EQ(Call(r, "DELETEROW", {Variant(int32_t(5))}), "True");
  EXPECT_EQ(r.RowCount(), 20);
}
