// The cell-level spreadsheet writer: its mapping onto IExcelFile, the range-border cache drawn
// after the page frame, its failures, and a workbook written through the real server read
// back with openpyxl. The sheet-name sanitiser both spreadsheet writers share is here too.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Exception.h"
#include "platform/com/ComRegistry.h"
#include "print/devices/OutToExcel.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"
#include "RecordingExcelFile.h"

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

namespace {

class OutToExcel : public ::testing::Test {
protected:
  testing_support::TempUserFolders FUser;
  ComPtr<TRecordingExcelFile> FXls{new TRecordingExcelFile};
  TOutToExcelXLSRW2 FWriter{ComPtr<IExcelFile>(FXls.Get())};
};

TEST_F(OutToExcel, OperationsMapOntoTheServer) {
  FWriter.SetRowHeights(3, 15.5);
  FWriter.SetColWidths(2, 8.25);
  FWriter.SetRowVAligns(3, sheetserver::xlTop);
  FWriter.SetRowWrapTexts(3, true);
  FWriter.InitPageSetup(1, 36, 36, 72, 72, 90);
  FWriter.SetPageBreak(20, 1);
  FWriter.SetMergeCell(1, 1, 2, 4);
  FWriter.PutStr(1, 1, "工程名称", true, sheetserver::xlCenter, sheetserver::xlCenter);
  FWriter.SetCellAlign(2, 2, 0, sheetserver::xlBottom);
  FWriter.SetCellFont(1, 1, "黑体", 1.5, true, sheetserver::xlCenter, 0);
  FWriter.SetCellFont(2, 1, "宋体", 0.75, false, 0, 0);
  FWriter.SetCellBorder(2, 2, btSingle, btDouble, btNone, btNoChange);
  FWriter.AddSheet("汇总");
  FWriter.SelectSheet("汇总");
  FWriter.SetSheetName(0, "清单");
  FWriter.PutRictText(4, 1, "<b>x</b>");
  const Calls expected = {
      "put_RowHeights(3,15.5)",
      "put_ColWidths(2,8.25)",
      "put_RowVAligns(3,4294963136)",
      "put_RowWrapTexts(3,-1)",
      "InitPageSetup(1,36,36,72,72,90)",
      "SetPageBreak(20,1)",
      "SetMergeCell(1,1,2,4)",
      "PutStr(1,1,'工程名称',-1,-4108,-4108)",
      "SetCellAlign(2,2,0,-4107)",
      "SetCellFont(1,1,'黑体',18,-1,-4108,0)",
      "SetCellFont(2,1,'宋体',9,0,0,0)",
      "SetCellBorder(2,2,2,1,0,3,0)",
      "AddSheet('汇总')",
      "SelectSheet('汇总')",
      "put_SheetNames(0,'清单')",
      "put_RichText(4,1,'<b>x</b>')",
  };
  EXPECT_EQ(FXls->Calls, expected);
}

TEST_F(OutToExcel, ColumnAlignmentCodes) {
  const std::vector<std::pair<TFieldAlign, std::string>> cases = {
      {ftLeft, "SetColAlign(3,-4131,0)"},   {ftMid, "SetColAlign(3,-4108,0)"},
      {ftRight, "SetColAlign(3,-4152,0)"},  {ftTop, "SetColAlign(3,-4152,0)"},
      {ftCenter, "SetColAlign(3,-4152,0)"}, {ftBottom, "SetColAlign(3,-4152,0)"},
  };
  for (const auto& [align, call] : cases) {
    FXls->Calls.clear();
    FWriter.SetColAlign(3, align);
    EXPECT_EQ(FXls->Calls, Calls{call}) << align;
  }
}

TEST_F(OutToExcel, CachedBordersAreDrawnAfterThePageFrame) {
  FWriter.SetRangeBorder(1, 1, 1, 4, btNoChange, btNoChange, btDouble, btNoChange, btNoChange, btNoChange);
  EXPECT_EQ(FXls->Calls, Calls{"SetRangeBorder(1,1,1,4,3,3,1,3,3,3,0)"}) << "drawn at once without caching";
  FXls->Calls.clear();
  FWriter.SetCacheSetBoard(true);
  FWriter.SetRangeBorder(2, 2, 2, 4, btNoChange, btNoChange, btDouble, btNoChange, btNoChange, btNoChange);
  FWriter.SetRangeBorder(9, 2, 9, 4, btDouble, btNoChange, btNoChange, btNoChange, btNoChange, btNoChange);
  EXPECT_TRUE(FXls->Calls.empty());
  EXPECT_EQ(FWriter.CachedBorders(), 2u);
  FWriter.SetPageEndBorder(10, 2, 2, 4);
  EXPECT_EQ(FXls->Calls, (Calls{"SetRangeBorder(2,2,9,4,2,1,1,1,2,2,0)", "SetRangeBorder(2,2,2,4,3,3,1,3,3,3,-1)",
                                "SetRangeBorder(9,2,9,4,1,3,3,3,3,3,-1)"}));
  EXPECT_EQ(FWriter.CachedBorders(), 0u);
  EXPECT_FALSE(FWriter.InApplayBorderCache());

  FXls->Calls.clear();
  FWriter.SetPageEndBorder(5, 5, 2, 4);  // a block without rows: a double top line only
  EXPECT_EQ(FXls->Calls, Calls{"SetRangeBorder(5,2,5,4,1,0,0,0,2,0,0)"});
}

TEST_F(OutToExcel, FailingReplayEmptiesTheCacheAndClearsTheFlag) {
  FWriter.SetCacheSetBoard(true);
  FWriter.SetRangeBorder(2, 2, 2, 4, btDouble, btNoChange, btNoChange, btNoChange, btNoChange, btNoChange);
  FXls->FailOn = {"SetRangeBorder"};
  EXPECT_THROW(FWriter.SetPageEndBorder(3, 1, 2, 4), Exception);
  EXPECT_EQ(FWriter.CachedBorders(), 1u) << "the frame failed: the cache waits";
  FXls->FailOn.clear();
  FXls->Calls.clear();
  FXls->FailAtCall = 1;  // the frame is drawn, the replay fails
  EXPECT_THROW(FWriter.SetPageEndBorder(3, 1, 2, 4), Exception);
  EXPECT_EQ(FXls->Calls, (Calls{"SetRangeBorder(1,2,2,4,2,1,1,1,2,2,0)", "SetRangeBorder(2,2,2,4,1,3,3,3,3,3,-1)"}));
  EXPECT_FALSE(FWriter.InApplayBorderCache());
  EXPECT_EQ(FWriter.CachedBorders(), 0u);
}

TEST_F(OutToExcel, FailuresRaise) {
  FXls->FailOn = {"PutStr", "get_RowHeights"};
  EXPECT_THROW(FWriter.PutStr(1, 1, "a", false, 0, 0), Exception);
  EXPECT_THROW(FWriter.GetRowHeights(1), Exception);
  try {
    TOutToExcelXLSRW2 writer;  // no class registered
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "没有注册类别\"ClassID\"");
  }
  testing_support::TempFolder folder;
  FXls->CloseResult = -1;
  FWriter.SetFileName(folder / "表.xlsx");
  try {
    FWriter.Save();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "保存文件: " + folder / "表.xlsx" + " 失败");
  }
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(SheetName, CleanedShortenedAndMadeUnique) {
  struct Case {
    std::string name;
    std::vector<std::string> used;
    std::string clean;
  };
  const std::vector<Case> cases = {
      {"分部分项工程", {}, "分部分项工程"},
      {"a:b\\c/d?e*f[g]h", {}, "abcdefgh"},
      {"tab\there\x01", {}, "tabhere"},
      {"[]:", {}, "Sheet"},
      {"", {}, "Sheet"},
      {std::string(40, 'x'), {}, std::string(31, 'x')},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二", {}, "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"},
      {"Sheet", {"sheet"}, "Sheet (2)"},
      {"汇总", {"汇总", "汇总 (2)"}, "汇总 (3)"},
      {std::string(31, 'y'), {std::string(31, 'Y')}, std::string(27, 'y') + " (2)"},
      // Letters of any script compare ignoring case, as the workbook compares sheet names.
      {"Ａ区", {"ａ区"}, "Ａ区 (2)"},
      {"ΣΎΝΟΨΗ", {"σύνοψη"}, "ΣΎΝΟΨΗ (2)"},
      // A character beyond U+FFFF counts twice toward the 31; bytes that are no UTF-8 go.
      {"\xF0\xA0\x80\x80" + std::string(30, 'z'), {}, "\xF0\xA0\x80\x80" + std::string(29, 'z')},
      {"a\xFF" "b\xE4\xB8", {}, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(excel_server::CleanSheetName(c.name, c.used), c.clean) << c.name;
}

TEST(OutToExcelOverTabulex, FramedBlockReadsBackWithOpenpyxl) {
  testing_support::TempUserFolders user;
  platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                          TABULEX_LIBRARY_PATH};
  ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  testing_support::TempFolder folder;
  std::string file = folder / "清单.xlsx";
  {
    TOutToExcelXLSRW2 writer;
    writer.SetFileName(file);
    writer.SetSheetName(0, "清单");
    writer.SetColWidths(1, 12);
    writer.SetRowHeights(1, 20);
    writer.SetMergeCell(1, 1, 1, 3);
    writer.PutStr(1, 1, "分部分项工程量清单", false, sheetserver::xlCenter, sheetserver::xlCenter);
    writer.SetCellFont(1, 1, "黑体", 1.5, true, sheetserver::xlCenter, sheetserver::xlCenter);
    writer.PutStr(2, 1, "序号", false, sheetserver::xlCenter, 0);
    writer.PutStr(2, 3, "12.50", false, sheetserver::xlRight, 0);
    writer.SetCacheSetBoard(true);
    writer.SetRangeBorder(2, 1, 2, 3, btNoChange, btNoChange, btDouble, btNoChange, btNoChange, btNoChange);
    writer.SetPageEndBorder(3, 2, 1, 3);
    writer.Save();
  }
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(wb.sheetnames, ws.column_dimensions['A'].width, ws.row_dimensions[1].height)
print(repr(ws['A1'].value), ws['A1'].font.name, ws['A1'].font.sz, ws['A1'].font.b, [str(r) for r in ws.merged_cells.ranges])
print(repr(ws['A2'].value), repr(ws['C2'].value), ws['C2'].alignment.horizontal)
print(ws['A2'].border.left.style, ws['B2'].border.top.style, ws['C2'].border.bottom.style)
)",
                                       {file}, out),
            0);
  EXPECT_EQ(out,
            "['清单'] 12.0 20.0\n"
            "'分部分项工程量清单' 黑体 18.0 True ['A1:C1']\n"
            "'序号' 12.5 right\n"
            "double thin double\n");
}

}  // namespace
