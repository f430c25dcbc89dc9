// The spreadsheet output of cell report tables: to a recording spreadsheet object through the
// real writer, and through the spreadsheet server into an .xlsx read back with openpyxl.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/core/settings/SysDir.h"
#include "platform/Exception.h"
#include "platform/com/ComRegistry.h"
#include "print/devices/ExcelServer.h"
#include "print/devices/OutToExcel.h"
#include "print/tables/PrintTable.h"
#include "testsupport/ExternalTool.h"
#include "LinesTable.h"
#include "PrintTableTestSupport.h"
#include "RecordingExcelFile.h"

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

namespace {

using print_test::TLinesTable;

class PrintTableExcelTest : public ::testing::Test {
protected:
  // A top-right text and two lines (the second merges its last two columns right-aligned).
  void Build(TPrintTable& t) {
    t.topb2 = "第1页";
    t.AddLine("a|b|1", 0, 0, "");
    t.AddLine("x|合并|@R", 0, 0, "");
  }
  void Layout(TPrintTable& t) {
    t.SetCanvas(Device.Get(), Device->GetPageHeight(), Device->GetPageWidth());
    t.ScanTable();
  }
  static size_t IndexOf(const Calls& calls, const std::string& call) {
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
  }
  print_test::TPrintSetupScope Setup;
  ComPtr<print_test::TRecordingDevice> Device{new print_test::TRecordingDevice(1800, 2400, 180)};
  ComPtr<TRecordingExcelFile> Xls{new TRecordingExcelFile};
  TOutToExcelXLSRW2 Writer{ComPtr<IExcelFile>(Xls.Get())};
};

}  // namespace

TEST_F(PrintTableExcelTest, FieldsHeadLinesAndPageEndToCells) {
  TLinesTable t;
  Build(t);
  Layout(t);
  t.PrintExcel(false, 0, 0, &Writer);
  const Calls& c = Xls->Calls;
  EXPECT_EQ(Xls->CallsOf("SetColAlign"), (Calls{"SetColAlign(2,-4131,0)", "SetColAlign(3,-4108,0)",
                                                "SetColAlign(4,-4152,0)"}));
  EXPECT_EQ(t.FEndCol, 4);
  EXPECT_LT(IndexOf(c, "put_ColWidths(1,1)"), c.size());
  // Head: title row 1 merged over the fields, top texts row 2, head cells row 3 (42 pixels,
  // 120 pixels wide columns).
  for (const char* call : {"SetMergeCell(1,2,1,4)", "PutStr(1,2,'工程',0,-4108,-4108)", "PutStr(2,4,'第1页',0,-4152,-4108)",
                           "put_ColWidths(2,10.5)", "put_ColWidths(4,10.5)", "put_RowHeights(3,23.625)",
                           "SetMergeCell(3,3,3,3)", "PutStr(3,3,'乙',-1,-4108,-4108)"})
    EXPECT_LT(IndexOf(c, call), c.size()) << call;
  // Lines: rows 4 and 5; the second merges columns 3 and 4, right-aligned.
  EXPECT_LT(IndexOf(c, "PutStr(4,4,'1',-1,-4152,-4108)"), c.size());
  EXPECT_LT(IndexOf(c, "SetMergeCell(5,3,5,4)"), c.size());
  EXPECT_LT(IndexOf(c, "PutStr(5,3,'合并',0,-4152,-4108)"), c.size());
  // Page end at row 6: the frame of rows 4..5, then the cached double rules under the last
  // line and under the head.
  const size_t frame = IndexOf(c, "SetRangeBorder(4,2,5,4,2,1,1,1,2,2,0)");
  const size_t lastLine = IndexOf(c, "SetRangeBorder(5,2,5,4,3,3,1,3,3,3,-1)");
  const size_t head = IndexOf(c, "SetRangeBorder(3,2,3,4,3,3,1,3,3,3,-1)");
  ASSERT_LT(head, c.size());
  EXPECT_LT(frame, lastLine);
  EXPECT_LT(lastLine, head);
  EXPECT_LT(IndexOf(c, "PutStr(6,2,'编制',0,-4131,-4108)"), c.size());
  EXPECT_EQ(Xls->CallsOf("SetPageBreak"), Calls{"SetPageBreak(7,2)"});
  EXPECT_EQ(t.FOutExcel, nullptr);
  EXPECT_EQ(t.TitleEndRow, 4);
}

TEST_F(PrintTableExcelTest, NotPagedWritesTheHeadOnceAndKeepsEveryBottomText) {
  TLinesTable t;
  Build(t);
  t.AddNewPageLine("", "", "", "");
  t.AddLine("p2|b|3", 0, 0, "");
  Layout(t);
  ASSERT_EQ(t.PageCount, 2);
  t.SetExcelNoPaged(true);
  t.PrintExcel(false, 0, 0, &Writer);
  EXPECT_EQ(Xls->CallsOf("SetMergeCell(1,2,1,4)").size(), 1u);
  EXPECT_TRUE(Xls->CallsOf("SetPageBreak").empty());
  // Page 1: lines rows 4..6 (the control line takes none), bottom text row 6; page 2 starts
  // below it.
  EXPECT_EQ(Xls->CallsOf("PutStr(6,2,"), Calls{"PutStr(6,2,'编制',0,-4131,-4108)"});
  EXPECT_EQ(Xls->CallsOf("PutStr(7,2,"), Calls{"PutStr(7,2,'p2',-1,-4131,-4108)"});
  EXPECT_EQ(Xls->CallsOf("PutStr(8,2,"), Calls{"PutStr(8,2,'编制',0,-4131,-4108)"});
}

TEST_F(PrintTableExcelTest, WriterFailureEndsTheOutput) {
  TLinesTable t;
  Build(t);
  Layout(t);
  Xls->FailOn = {"put_RowWrapTexts"};
  EXPECT_THROW(t.PrintExcel(false, 0, 0, &Writer), Exception);
  EXPECT_EQ(t.FOutExcel, nullptr);
  EXPECT_TRUE(Xls->CallsOf("SetPageBreak").empty());
}

TEST_F(PrintTableExcelTest, LaterHeadsUseTheColumnsOfTheFirst) {
  TLinesTable t;
  Build(t);
  Layout(t);
  t.FOutExcel = &Writer;
  t.ExcelCol = 2;
  t.DrawCellsExcel(1, t.Cells);
  EXPECT_EQ(t.SaveXAixeList, (std::vector<int32_t>{0, 120, 240, 360}));
  // A cell spanning the middle of two columns covers both.
  t.Cells[0]->left = 60;
  t.Cells[0]->width = 120;
  const TRect r = t.GetCellRange(t.SaveXAixeList, {0, 42}, 10, *t.Cells[0]);
  EXPECT_EQ(r.Left, 2);
  EXPECT_EQ(r.Right, 3);
  EXPECT_EQ(r.Top, 10);
  EXPECT_EQ(r.Bottom, 10);
  Xls->Calls.clear();
  t.DrawCellsExcel(20, t.Cells);
  EXPECT_EQ(Xls->CallsOf("put_ColWidths").size(), 3u);
  EXPECT_LT(IndexOf(Xls->Calls, "SetMergeCell(20,2,20,3)"), Xls->Calls.size());
  t.FOutExcel = nullptr;
}

// -- Through the spreadsheet server --------------------------------------------------------------

class PrintTableExcelOverTabulex : public PrintTableExcelTest {
protected:
  void SetUp() override {
    platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                            TABULEX_LIBRARY_PATH};
    ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  }
};

TEST_F(PrintTableExcelOverTabulex, WorkbookReadsBackWithOpenpyxl) {
  // The table takes the work folder in its print environment when it is made.
  const std::string oldWork = SysDir().Work();
  SysDir().SetWork(Setup.Folders.Root.Path() + "/");
  TLinesTable t;
  Build(t);
  t.Head.Name = "清单/报表";
  Layout(t);
  t.PrintExcel(false, 0, 0, nullptr);  // the own writer saves into the work folder
  SysDir().SetWork(oldWork);
  const std::string file = Setup.Folders.Root / "清单_报表.xlsx";
  ASSERT_TRUE(fs::exists(file));
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(repr(ws['B1'].value), ws['B1'].font.b, sorted(str(r) for r in ws.merged_cells.ranges))
print(repr(ws['D2'].value), repr(ws['C3'].value), repr(ws['D4'].value), repr(ws['C5'].value))
print(ws['C5'].alignment.horizontal, ws['B6'].value, ws.column_dimensions['A'].width)
print(ws['B5'].border.bottom.style, ws['B4'].border.left.style, [b.id for b in ws.row_breaks.brk])
)",
                                       {file}, out),
            0);
  EXPECT_EQ(out,
            "'工程' True ['B1:D1', 'C5:D5']\n"
            "'第1页' '乙' 1 '合并'\n"
            "right 编制 1.0\n"
            "double double [6]\n");
}
