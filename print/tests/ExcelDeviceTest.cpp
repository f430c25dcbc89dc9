// The spreadsheet device: what it writes through IExcelFile for recorded pages (a recording
// object shows every call), and the workbook the real spreadsheet server writes from the same
// drawing, read back with openpyxl.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "base/core/services/LogServer.h"
#include "platform/text/Base64.h"
#include "platform/Exception.h"
#include "platform/com/ComRegistry.h"
#include "print/devices/ExcelDevice.h"
#include "print/devices/PageRecords.h"
#include "print/devices/PdfDevice.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/GuiApp.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/TestFolders.h"
#include "RecordingExcelFile.h"

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

namespace {

TGraphic PngPicture() {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return TGraphic::FromBytes(bytes.toStdString());
}

// The leading bytes of an enhanced metafile: the header record with its signature.
std::string MetafileBytes() {
  std::string emf(64, '\0');
  emf[0] = 1;
  emf.replace(40, 4, " EMF");
  return emf;
}

// Two pages in printer dots (600 dpi): page 1 a wrapped title over two columns, "A$B", a
// right-aligned "0012" whose left edge is 3 dots off a column edge, a right-aligned total over
// two columns, a text 6 dots right of an edge, a thin top line, a medium bottom line, a
// vertical line, a line left of every text and a named picture; page 2 one text, the named
// picture again and an unnamed one.
void DrawTwoPages(IPrintDevice& device, const TGraphic& picture) {
  device.SetPageLayout(kLandscape, 600, 600, 300, 300, 100);
  TPageHeadFootBase header, footer;
  header.Mid = "第%页码%页";
  header.FontMid.FontName = "宋体";
  header.FontMid.FontSize = 10;
  header.Pos = 100;
  footer.Right = "共%总页数%页\r\n";
  footer.FontRight.FontName = "黑体";
  footer.FontRight.FontSize = 9;
  footer.Pos = 200;
  EXPECT_EQ(device.SetHeaderFooter(header, footer), 1);
  device.BeginDoc();
  device.BeginSheet("分部分项");
  device.SetFont("", fsBold, -100);
  device.TextRect("标题", {100, 100, 1099, 199}, ftMid, ftCenter, true, false);
  device.SetFont("", 0, -50);
  device.TextRect("A$B", {100, 200, 599, 299}, ftLeft, ftTop, false, false);
  device.TextRect("0012", {603, 200, 1099, 299}, ftRight, ftBottom, false, true);
  device.TextRect("合计", {100, 300, 1099, 399}, ftRight, ftCenter, false, false);
  device.TextRect("x", {1106, 300, 1299, 399}, ftLeft, ftCenter, true, false);
  device.SetPenWidth(0);
  device.MoveTo(100, 100);
  device.LineTo(1100, 100);
  device.SetPenWidth(3);
  device.MoveTo(1100, 400);
  device.LineTo(100, 400);
  device.SetPenWidth(0);
  device.MoveTo(600, 400);
  device.LineTo(600, 200);
  device.MoveTo(50, 50);
  device.LineTo(50, 400);
  device.DrawNamedImage("logo", {350, 150, 849, 349}, picture);
  device.NewPage();
  device.TextRect("第二页", {100, 100, 599, 199}, ftLeft, ftCenter, false, false);
  device.DrawNamedImage("logo", {350, 150, 849, 349}, picture);
  device.StretchDraw({100, 100, 599, 199}, picture);
  device.EndDoc();
}

class ExcelDevice : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGuiApp();
    Bindings().Bind<BLogServer>(FLog);
  }
  ComPtr<TExcelDevice> RecordingDevice(bool noPaged = false) {
    return ComPtr<TExcelDevice>(new TExcelDevice(FFolder / "报表.xlsx", noPaged, ComPtr<IExcelFile>(FXls.Get())));
  }
  bool Logged(const std::string& part) const {
    for (const std::string& line : FLog->Lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  testing_support::TempUserFolders FUser;
  testing_support::TempFolder FFolder;
  ComPtr<TRecordingExcelFile> FXls{new TRecordingExcelFile};
  ComPtr<TLevelRecordingLog> FLog{new TLevelRecordingLog};
};

TEST_F(ExcelDevice, TwoRecordedPagesBecomeCellsBordersPicturesAndBreaks) {
  ComPtr<TExcelDevice> device = RecordingDevice();
  EXPECT_EQ(device->GetDeviceName(), "Excel");
  EXPECT_EQ(device->GetPageWidth(), 4961);  // the virtual A4 printer at 600 dpi
  EXPECT_EQ(device->GetPageHeight(), 7016);
  EXPECT_EQ(device->GetPixelsPerInch(), 600);
  EXPECT_EQ(device->PosEpsilon(), 5);
  TGraphic picture = PngPicture();
  const std::string bytes = "<" + std::to_string(picture.StreamBytes().size()) + " bytes>";
  DrawTwoPages(*device, picture);
  EXPECT_EQ(device->GetPageWidth(), 7016) << "landscape";
  const Calls expected = {
      "InitPageSetup(1,72,72,36,36,98)",
      "put_PageHeader('&C&\"宋体\"&10 第&P页')",
      "put_PageFooter('&R&\"黑体\"&9 共&N页')",
      "put_HeaderMargin(0.393546)",
      "put_FooterMargin(0.787092)",
      "put_SheetNames(0,'分部分项')",
      // columns: the line at 50 rules the texts beside it; edges 50, 100, 600 (603 folded),
      // 1100 (1106 folded, closer than half a character), 1300
      "put_ColWidths(1,1)",
      "put_ColWidths(2,1)",
      "put_ColWidths(3,10)",
      "put_ColWidths(4,10)",
      "put_ColWidths(5,4)",
      "put_ColWidths(6,1)",
      // page 1: rows from 100, 200, 300, 400
      "put_RowHeights(1,12)",
      "put_RowHeights(2,12)",
      "put_RowHeights(3,12)",
      "SetRangeBorder(1,3,1,4,2,3,3,3,3,3,-1)",  // thin top line: top of row 1
      "SetRangeBorder(2,4,3,4,3,2,3,3,3,3,-1)",  // vertical line: left of column D
      "SetRangeBorder(1,2,3,2,3,2,3,3,3,3,-1)",  // the ruling at 50: left of column B
      "SetRangeBorder(3,3,3,4,3,3,4,3,3,3,-1)",  // 11 dots (1.3 pt): medium, last
      "SetMergeCell(1,2,1,4)",
      "SetCellFont(1,2,'宋体',12,-1,-4108,-4108)",
      "PutStr(1,2,'标题',-1,-4108,-4108)",
      "SetMergeCell(2,2,2,3)",
      "SetCellFont(2,2,'宋体',6,0,-4131,-4160)",
      "PutStr(2,2,'A\\nB',0,-4131,-4160)",
      "SetCellFont(2,4,'宋体',6,0,-4152,-4107)",
      "PutStr(2,4,'0012',0,-4152,-4107)",
      "put_NumberFormat(2,4,'')",
      "SetMergeCell(3,3,3,4)",  // texts sharing a ruled cell keep their own sides
      "SetCellFont(3,3,'宋体',6,0,-4152,-4108)",
      "PutStr(3,3,'合计',0,-4152,-4108)",
      "SetCellFont(3,5,'宋体',6,0,-4131,-4108)",
      "PutStr(3,5,'x',-1,-4131,-4108)",
      "InsertPicBuf(-1524,-3572,-3562,-4594,4," + bytes + ")",
      "SetPageBreak(4,2)",
      // page 2 from row 4; its text takes the ruled span of the write's columns
      "put_RowHeights(4,12)",
      "SetMergeCell(4,2,4,3)",
      "SetCellFont(4,2,'宋体',6,0,-4131,-4108)",
      "PutStr(4,2,'第二页',0,-4131,-4108)",
      "InsertPicId(-4596,-3572,-5120,-4594,1)",
      "InsertPicBuf(-4096,-3072,-5086,-4070,4," + bytes + ")",
      "SetPageBreak(5,2)",
  };
  EXPECT_EQ(FXls->Calls, expected);
}

// A line's printed width picks the border: thin up to 1 point, medium up to 1.75, thick beyond;
// two thin lines that fold onto one cell side make a double border.
// The device starts from the default printer's page its print environment gives.
TEST_F(ExcelDevice, StartsFromThePrinterPageOfItsEnvironment) {
  TPrintEnv env;
  env.DefaultPrinterPage = [] {
    TPrinterPageInfo page = VirtualPrinterPageInfo();
    page.DpiX = page.DpiY = 300;
    page.PageWidth = 3508;
    page.PageHeight = 2480;
    page.Orientation = TPrinterOrientation::poLandscape;
    return page;
  };
  ComPtr<TExcelDevice> device(new TExcelDevice(FFolder / "报表.xlsx", false, ComPtr<IExcelFile>(FXls.Get()), env));
  EXPECT_EQ(device->GetPageWidth(), 3508);
  EXPECT_EQ(device->GetPageHeight(), 2480);
  EXPECT_EQ(device->GetPixelsPerInch(), 300);
}

TEST_F(ExcelDevice, LineWidthsGiveThinMediumThickAndDoubleBorders) {
  struct Case {
    std::vector<double> pens;  // one line each, 12 dots apart, under the text row
    const char* border;
  };
  const Case cases[] = {
      {{0}, "SetRangeBorder(1,2,1,2,3,3,2,3,3,3,-1)"},     // 1 dot
      {{1}, "SetRangeBorder(1,2,1,2,3,3,2,3,3,3,-1)"},     // 4 dots, 0.5 pt: a normal print line
      {{3}, "SetRangeBorder(1,2,1,2,3,3,4,3,3,3,-1)"},     // 11 dots, 1.3 pt
      {{5}, "SetRangeBorder(1,2,1,2,3,3,5,3,3,3,-1)"},     // 17 dots, 2 pt
      {{1, 1}, "SetRangeBorder(1,2,1,2,3,3,1,3,3,3,-1)"},  // two lines: double
  };
  for (const Case& c : cases) {
    FXls->Calls.clear();
    ComPtr<TExcelDevice> device = RecordingDevice();
    device->BeginDoc();
    device->SetFont("", 0, -100);
    device->TextRect("量", {0, 0, 999, 99}, ftLeft, ftTop, false, false);
    for (size_t i = 0; i < c.pens.size(); ++i) {
      device->SetPenWidth(c.pens[i]);
      device->MoveTo(0, 100 + 12 * static_cast<int32_t>(i));
      device->LineTo(1000, 100 + 12 * static_cast<int32_t>(i));
    }
    device->EndDoc();
    const Calls borders = FXls->CallsOf("SetRangeBorder");
    ASSERT_FALSE(borders.empty()) << c.border;
    EXPECT_EQ(borders.back(), c.border);
    for (const std::string& b : borders) EXPECT_EQ(b, c.border) << "every line lands on one side";
  }
}

// A report's head as the print tables draw it: each cell's rectangle ends on the first dot of
// the row below. The title keeps its own row above the project-name line, and every line break
// of a text (CR LF, a CR alone as the bid files have it, LF, "$") is a line feed in its cell.
TEST_F(ExcelDevice, TitlesKeepTheirRowAndLineBreaksBecomeLineFeeds) {
  for (const std::string& fmt : {std::string(), std::string("@")}) {
    FXls->Calls.clear();
    ComPtr<TExcelDevice> device = RecordingDevice();
    device->BeginDoc();
    device->SetNumDefaultFmt(fmt);
    device->SetFont("", fsBold, -100);
    device->TextRect("分部分项工程", {0, 0, 2000, 200}, ftMid, ftCenter, true, false);
    device->SetFont("", 0, -50);
    device->TextRect("工程名称：实训楼", {0, 200, 1000, 300}, ftLeft, ftCenter, true, false);
    device->TextRect("标段：一标段", {1000, 200, 2000, 300}, ftRight, ftCenter, true, false);
    device->TextRect("类别：三类\r运距：5km\r\n【工作内容】\n挖土$运输", {0, 300, 1000, 600}, ftLeft, ftCenter, true,
                     false);
    device->SetPenWidth(0);
    device->MoveTo(0, 300);
    device->LineTo(2000, 300);
    device->MoveTo(0, 600);
    device->LineTo(2000, 600);
    for (int x : {0, 1000, 2000}) {
      device->MoveTo(x, 300);
      device->LineTo(x, 600);
    }
    device->EndDoc();
    EXPECT_EQ(FXls->CallsOf("SetMergeCell"), Calls{"SetMergeCell(1,2,1,3)"}) << "the title on row 1 alone";
    const Calls put = FXls->CallsOf("PutStr");
    ASSERT_EQ(put.size(), 4u);
    EXPECT_EQ(put[1], "PutStr(2,2,'工程名称：实训楼',-1,-4131,-4108)");
    EXPECT_EQ(put[3], "PutStr(3,2,'类别：三类\\n运距：5km\\n【工作内容】\\n挖土\\n运输',-1,-4131,-4108)");
    if (!fmt.empty()) {
      EXPECT_EQ(FXls->CallsOf("put_CellsEx").back(), "put_CellsEx(3,2,'类别：三类\\n运距：5km\\n【工作内容】\\n挖土\\n运输')");
    }
  }
}

TEST_F(ExcelDevice, NumberFormatForcedOnTextsOrReset) {
  struct Case {
    std::string fmt;
    bool defaultFmt;
    Calls tail;
  };
  const std::vector<Case> cases = {
      {"@", false, {"PutStr(1,2,'0012',0,-4131,-4108)", "put_CellsEx(1,2,'0012')", "put_NumberFormat(1,2,'@')"}},
      {"@", true, {"PutStr(1,2,'0012',0,-4131,-4108)", "put_CellsEx(1,2,'0012')", "put_NumberFormat(1,2,'@')"}},
      {"", true, {"PutStr(1,2,'0012',0,-4131,-4108)", "put_NumberFormat(1,2,'')"}},
      {"", false, {"PutStr(1,2,'0012',0,-4131,-4108)"}},
  };
  for (const Case& c : cases) {
    FXls->Calls.clear();
    ComPtr<IPrintDevice> device(RecordingDevice(true).Get());
    device->BeginDoc();
    // batch printing finds the setting through the device's spreadsheet interface
    ComPtr<IExcelPrintDevice> excel = platform::com::QueryAs<IExcelPrintDevice>(device.Get());
    ASSERT_TRUE(excel);
    excel->SetNumDefaultFmt(c.fmt);
    device->TextRect("0012", {0, 0, 99, 99}, ftLeft, ftCenter, false, c.defaultFmt);
    device->EndDoc();
    auto put = std::find_if(FXls->Calls.begin(), FXls->Calls.end(), [](auto& s) { return s.rfind("PutStr", 0) == 0; });
    EXPECT_EQ(Calls(put, FXls->Calls.end()), c.tail) << c.fmt << c.defaultFmt;
  }
}

TEST_F(ExcelDevice, SheetsStartAtRowOneAndRepeatedNamesAreLogged) {
  ComPtr<TExcelDevice> device = RecordingDevice(true);
  auto page = [&](const std::string& text) {
    device->TextRect(text, {0, 0, 99, 99}, ftLeft, ftTop, false, false);
  };
  device->BeginDoc();
  device->BeginSheet("清单:1/[2]");
  page("一");
  device->EndSheet();
  device->BeginSheet("汇总");
  page("二");
  device->EndSheet();
  device->BeginSheet("汇总");
  page("三");
  device->EndDoc();
  EXPECT_EQ(FXls->CallsOf("put_SheetNames"), Calls{"put_SheetNames(0,'清单12')"});
  EXPECT_EQ(FXls->CallsOf("AddSheet"), Calls{"AddSheet('汇总')"});
  EXPECT_EQ(FXls->CallsOf("SelectSheet"), (Calls{"SelectSheet('汇总')", "SelectSheet('汇总')"}));
  EXPECT_EQ(FXls->CallsOf("PutStr"), (Calls{"PutStr(1,2,'一',0,-4131,-4160)", "PutStr(1,2,'二',0,-4131,-4160)",
                                            "PutStr(1,2,'三',0,-4131,-4160)"}));
  EXPECT_TRUE(Logged("清单:1/[2]")) << "a changed name is logged";
  EXPECT_TRUE(Logged("汇总再次输出")) << "a repeated sheet is logged";
  EXPECT_TRUE(device->Pages().size() == 1 && device->Pages()[0].Cells().size() == 1);
}

TEST_F(ExcelDevice, PagesWithoutTextsTakeNoRowsAndDropTheirLines) {
  ComPtr<TExcelDevice> device = RecordingDevice();
  device->BeginDoc();
  device->MoveTo(0, 0);
  device->LineTo(500, 0);
  device->NewPage();
  device->TextRect("表", {0, 0, 99, 99}, ftLeft, ftTop, false, false);
  device->EndDoc();
  EXPECT_TRUE(FXls->CallsOf("SetRangeBorder").empty());
  EXPECT_EQ(FXls->CallsOf("SetPageBreak"), (Calls{"SetPageBreak(1,2)", "SetPageBreak(2,2)"}));
  EXPECT_EQ(FXls->CallsOf("PutStr"), Calls{"PutStr(1,2,'表',0,-4131,-4160)"});
}

// A right-aligned text narrower than the tolerance ends before the edge it starts on; it stays
// in the column it starts in (rather than the one to its left) and merges nothing.
TEST_F(ExcelDevice, TextNarrowerThanTheToleranceStaysInItsColumn) {
  ComPtr<TExcelDevice> device = RecordingDevice(true);
  device->BeginDoc();
  device->TextRect("甲", {100, 0, 599, 99}, ftLeft, ftTop, false, false);
  device->TextRect("乙", {1000, 0, 1099, 99}, ftLeft, ftTop, false, false);
  device->TextRect("1", {600, 0, 602, 99}, ftRight, ftTop, false, false);
  device->TextRect("2", {600, 0, 602, 99}, ftLeft, ftTop, true, false);
  device->EndDoc();
  EXPECT_EQ(FXls->CallsOf("PutStr"), (Calls{"PutStr(1,2,'甲',0,-4131,-4160)", "PutStr(1,4,'乙',0,-4131,-4160)",
                                            "PutStr(1,3,'1',0,-4152,-4160)", "PutStr(1,3,'2',-1,-4131,-4160)"}));
  EXPECT_TRUE(FXls->CallsOf("SetMergeCell").empty());
}

// A long report's pages move out of memory while they are drawn and are read back when the
// write places them: the workbook gets the same calls as from pages kept in memory, also where
// the pages go on to continuation sheets (an .xls sheet holds 65,536 rows) and to a second sheet.
TEST_F(ExcelDevice, PagesMovedOutOfMemoryWriteAsPagesKeptIn) {
  const TGraphic picture = PngPicture();
  auto draw = [&](TExcelDevice& device) {
    device.BeginDoc();
    device.BeginSheet("综合单价分析表");
    for (int page = 0; page < 1900; ++page) {
      if (page == 1700) {
        device.EndSheet();
        device.BeginSheet("总价措施项目清单与计价表");
      } else if (page > 0) {
        device.NewPage();
      }
      // 40 rows a page; columns shift with the page, so the write's edges come from all pages
      const int shift = (page % 7) * 3;
      device.SetFont("宋体", page % 5 == 0 ? fsBold : 0, -(40 + page % 3 * 10));
      for (int row = 0; row < 40; ++row) {
        const int top = 100 + row * 120;
        device.TextRect("项目" + std::to_string(page) + "-" + std::to_string(row), {100 + shift, top, 999, top + 99},
                        ftLeft, ftCenter, row % 9 == 0, false);
        device.TextRect(std::to_string(row * 1.25 + page), {1000, top, 1599 - shift, top + 99}, ftRight, ftCenter, false,
                        row % 4 == 0);
        device.SetPenWidth(row % 10 == 0 ? 6 : 0);
        device.MoveTo(100, top);
        device.LineTo(1600, top);
      }
      device.SetPenWidth(0);
      for (int x : {100, 1000, 1600}) {
        device.MoveTo(x, 100);
        device.LineTo(x, 100 + 40 * 120);
      }
      if (page % 50 == 0) device.DrawNamedImage("logo", {1200, 150, 1500, 200}, picture);
    }
    device.EndDoc();
  };
  ComPtr<TRecordingExcelFile> keptIn(new TRecordingExcelFile), movedOut(new TRecordingExcelFile);
  ComPtr<TExcelDevice> first(new TExcelDevice(FFolder / "报表.xls", false, ComPtr<IExcelFile>(keptIn.Get())));
  draw(*first);
  ComPtr<TExcelDevice> second(new TExcelDevice(FFolder / "报表.xls", false, ComPtr<IExcelFile>(movedOut.Get())));
  second->SetPagesInMemory(64 << 10);
  draw(*second);
  EXPECT_LT(second->Pages().size(), 10u) << "the earlier pages left memory";
  ASSERT_EQ(keptIn->Calls.size(), movedOut->Calls.size());
  EXPECT_TRUE(keptIn->Calls == movedOut->Calls);
  // a continuation sheet (the recording object names it after no sheet), then the second sheet
  const Calls added = movedOut->CallsOf("AddSheet");
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1], "AddSheet('总价措施项目清单与计价表')");
  EXPECT_EQ(movedOut->CallsOf("InsertPicBuf").size(), 2u) << "the named picture once a sheet";
}

TEST_F(ExcelDevice, RecordsLinesInOrderAndPictureKinds) {
  TOrgPage page;
  page.AddLine(5, 90, 5, 10, 1);   // vertical: smaller y first
  page.AddLine(90, 7, 10, 7, 1);   // horizontal: smaller x first
  page.AddLine(90, 70, 10, 7, 1);  // slanted: as given
  const std::vector<TRect> kept = {{5, 10, 5, 90}, {10, 7, 90, 7}, {90, 70, 10, 7}};
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(page.Cells()[i].Position.Left, kept[i].Left);
    EXPECT_EQ(page.Cells()[i].Position.Top, kept[i].Top);
    EXPECT_EQ(page.Cells()[i].Position.Right, kept[i].Right);
    EXPECT_EQ(page.Cells()[i].Position.Bottom, kept[i].Bottom);
  }

  ComPtr<TExcelDevice> device = RecordingDevice();
  std::string emf = MetafileBytes();
  device->DrawNamedImage("图", {0, 0, 9, 9}, TGraphic::FromBytes(emf));
  device->StretchDraw({0, 0, 9, 9}, PngPicture());
  device->StretchDraw({0, 0, 9, 9}, TGraphic());
  const auto& cells = device->Pages().back().Cells();
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].DrawType, gkMetafile);
  EXPECT_EQ(cells[0].FontName, "图");
  EXPECT_EQ(cells[0].Value, platform::Base64Encode(emf, false)) << "the metafile's bytes pass through";
  EXPECT_EQ(cells[1].DrawType, gkPng);
  EXPECT_EQ(cells[1].AlignH, ftMid);
  EXPECT_EQ(cells[1].AlignV, ftCenter);
  EXPECT_TRUE(cells[2].Value.empty());
}

TEST_F(ExcelDevice, FailuresReachTheCallerAndLeaveNoFile) {
  {  // a failing server call
    FXls->FailOn = {"PutStr"};
    ComPtr<TExcelDevice> device = RecordingDevice();
    device->BeginDoc();
    device->TextRect("a", {0, 0, 99, 99}, ftLeft, ftTop, false, false);
    EXPECT_THROW(device->EndDoc(), Exception);
  }
  {  // the server cannot write the workbook
    FXls->FailOn.clear();
    FXls->CloseResult = -1;
    ComPtr<TExcelDevice> device = RecordingDevice();
    try {
      device->Save();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "保存文件: " + FFolder / "报表.xlsx" + " 失败");
    }
    EXPECT_TRUE(fs::is_empty(FFolder.Path()));
  }
  {  // no registered class
    try {
      ComPtr<TExcelDevice> device(new TExcelDevice(FFolder / "a.xlsx", false));
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "没有注册类别Tabulex");
    }
  }
}

TEST(Graphic, KindFromLeadingBytes) {
  EnsureGuiApp();
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::blue);
  auto encoded = [&](const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
  };
  std::string emf = MetafileBytes();
  struct Case {
    std::string bytes;
    TGraphicKind kind;
    bool drawable;
  };
  for (const Case& c : std::vector<Case>{{encoded("PNG"), gkPng, true},
                                         {encoded("JPEG"), gkJpeg, true},
                                         {encoded("BMP"), gkBitmap, true},
                                         {emf, gkMetafile, false}}) {
    TGraphic g = TGraphic::FromBytes(c.bytes);
    EXPECT_EQ(g.Kind(), c.kind);
    EXPECT_EQ(g.StreamBytes(), c.bytes) << "bytes kept as given";
    if (c.drawable) EXPECT_EQ(g.Image().size(), QSize(3, 2));
    else EXPECT_THROW(g.Image(), Exception);
  }
  EXPECT_TRUE(TGraphic::FromBytes("").Empty());
  for (std::string bad : {std::string("GIF89a"), std::string("\x89PNG\r\n\x1a\nbroken"), std::string("BMxx")}) {
    try {
      TGraphic::FromBytes(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "不支持的图片格式");
    }
  }
  TGraphic fromImage(image);
  EXPECT_EQ(fromImage.Kind(), gkBitmap);
  EXPECT_EQ(TGraphic::FromBytes(fromImage.StreamBytes()).Image().size(), QSize(3, 2)) << "a BMP stream";
}

// -- The same drawing through the real spreadsheet server ------------------------------------

class ExcelDeviceOverTabulex : public ExcelDevice {
protected:
  void SetUp() override {
    ExcelDevice::SetUp();
    platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                            TABULEX_LIBRARY_PATH};
    ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  }
};

TEST_F(ExcelDeviceOverTabulex, WorkbookReadsBackWithOpenpyxl) {
  std::string file = FFolder / "报表.xlsx";
  {
    ComPtr<TExcelDevice> device(new TExcelDevice(file, false));
    device->SetNumDefaultFmt("@");
    DrawTwoPages(*device, PngPicture());
    device->Save();
  }
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(std::distance(fs::directory_iterator(FFolder.Path()), fs::directory_iterator()), 1) << "no aside file";
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(wb.sheetnames)
print(repr(ws['B1'].value), ws['B1'].font.b, ws['B1'].alignment.horizontal, ws['B1'].alignment.wrap_text)
print(sorted(str(r) for r in ws.merged_cells.ranges))
print(repr(ws['B2'].value))
print(repr(ws['C3'].value), ws['C3'].alignment.horizontal)
print(repr(ws['D2'].value), ws['D2'].number_format, ws['D2'].alignment.horizontal)
print(ws['C3'].border.bottom.style, ws['D2'].border.left.style)
print(ws.column_dimensions['C'].width, ws.row_dimensions[1].height)
print([b.id for b in ws.row_breaks.brk])
print(ws.oddHeader.center.text, ws.page_setup.orientation, ws.page_setup.scale)
z = zipfile.ZipFile(sys.argv[1])
print(len([n for n in z.namelist() if n.startswith('xl/media/')]))
print(sum(z.read(n).count(b'<xdr:pic>') for n in z.namelist() if n.startswith('xl/drawings/drawing')))
)",
                                       {file}, out),
            0);
  EXPECT_EQ(out,
            "['分部分项']\n"
            "'标题' True center True\n"
            "['B1:D1', 'B2:C2', 'B4:C4', 'C3:D3']\n"
            "'A\\nB'\n"
            "'合计' right\n"
            "'0012' @ right\n"
            "medium thin\n"
            "10.0 12.0\n"
            "[3, 4]\n"
            "第&P页 landscape 98\n"
            "2\n"
            "3\n");
}

// A two-page bill as a print table draws it, in printer dots (600 dpi): a bold title centred
// over the table, eight ruled columns with their texts set a little inside the rules, wrapped
// features, units m2/m3, a page total «本页小计» and the page number under the table; cell lines
// thin (pen width 1), the frame medium (pen width 3).
void DrawBill(IPrintDevice& device) {
  const int32_t x[] = {300, 520, 1200, 1900, 2900, 3250, 3700, 4200, 4700};
  const char* heads[] = {"序号", "项目编码", "项目名称", "项目特征描述", "计量单位", "工程量", "综合单价", "合价"};
  const char* items[][8] = {
      {"1", "010101001001", "平整场地", "1.土壤类别：三类土$2.弃土运距：5km", "m2", "100.00", "2.50", "250.00"},
      {"2", "010101002001", "挖一般土方", "1.土壤类别：三类土$2.挖土深度：2m以内", "m3", "1234.50", "18.20", "22467.90"},
      {"3", "010103001001", "回填方", "1.密实度要求：0.94", "m3", "860.25", "12.75", "10968.19"},
  };
  const TFieldAlign aligns[] = {ftMid, ftLeft, ftLeft, ftLeft, ftMid, ftRight, ftRight, ftRight};
  auto cellText = [&](int col, int32_t top, int32_t bottom, std::string_view text, TFieldAlign align, bool wrap) {
    device.TextRect(text, {x[col] + 12, top + 8, x[col + 1] - 12, bottom - 8}, align, ftCenter, wrap, false);
  };
  auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, double pen) {
    device.SetPenWidth(pen);
    device.MoveTo(x1, y1);
    device.LineTo(x2, y2);
  };
  device.BeginDoc();
  for (int page = 0; page < 2; ++page) {
    if (page) device.NewPage();
    device.SetFont("宋体", fsBold, -150);
    device.TextRect("分部分项工程和单价措施项目清单与计价表", {900, 300, 4100, 499}, ftMid, ftCenter, false, false);
    device.SetFont("宋体", 0, -88);
    std::vector<int32_t> rows = {600, 760};  // header row
    for (int i = 0; i < 3; ++i) rows.push_back(rows.back() + 260);
    rows.push_back(rows.back() + 160);  // page total
    for (int c = 0; c < 8; ++c) cellText(c, rows[0], rows[1], heads[c], ftMid, true);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 8; ++c) cellText(c, rows[r + 1], rows[r + 2], items[r][c], aligns[c], c == 3);
    device.TextRect("本页小计", {x[0] + 12, rows[4] + 8, x[7] - 12, rows[5] - 8}, ftMid, ftCenter, false, false);
    cellText(7, rows[4], rows[5], page ? "11218.04" : "22467.90", ftRight, false);
    for (size_t r = 1; r + 1 < rows.size(); ++r) line(x[0], rows[r], x[8], rows[r], 1);
    for (int c = 1; c < 8; ++c) line(x[c], rows[0], x[c], c == 7 ? rows[5] : rows[4], 1);
    line(x[0], rows[0], x[8], rows[0], 3);
    line(x[8], rows[0], x[8], rows[5], 3);
    line(x[8], rows[5], x[0], rows[5], 3);
    line(x[0], rows[5], x[0], rows[0], 3);
    device.TextRect("第 " + std::to_string(page + 1) + " 页  共 2 页", {2000, rows[5] + 60, 3000, rows[5] + 219}, ftMid,
                    ftCenter, false, false);
  }
  device.EndDoc();
}

// Texts go into the cells their rules form, so the sheet has the report's columns, numbers fit
// their columns, thin lines give thin borders and two lines close together a double one.
TEST_F(ExcelDeviceOverTabulex, ABillKeepsItsColumnsAndItsLineWidths) {
  const std::string file = FFolder / "清单.xlsx";
  {
    ComPtr<TExcelDevice> device(new TExcelDevice(file, false));
    DrawBill(*device);
    device->Save();
  }
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, openpyxl
from openpyxl.utils import get_column_letter
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.max_column)
empty = [c.coordinate for row in ws.iter_rows() for c in row if c.value == '']
print('empty', empty)
narrow = []
for row in ws.iter_rows():
    for c in row:
        if isinstance(c.value, str) and c.value.replace('.', '').isdigit():
            w = ws.column_dimensions[get_column_letter(c.column)].width or 8.43
            merged = [r for r in ws.merged_cells.ranges if c.coordinate in r]
            if merged:
                r = merged[0]
                w = sum(ws.column_dimensions[get_column_letter(k)].width or 8.43 for k in range(r.min_col, r.max_col + 1))
            if w < len(c.value):
                narrow.append((c.coordinate, c.value, w))
print('narrow', narrow)
def find(text):
    return [c for row in ws.iter_rows() for c in row if c.value == text]
title = find('分部分项工程和单价措施项目清单与计价表')[0]
print('title', [str(r) for r in ws.merged_cells.ranges if title.coordinate in r])
total = find('本页小计')[0]
print('total', [str(r) for r in ws.merged_cells.ranges if total.coordinate in r])
cell = find('平整场地')[0]
print('cell', cell.border.top.style, cell.border.left.style)
code = find('010101001001')[0]
print('frame', ws.cell(row=code.row, column=code.column - 1).border.left.style)
print('units', [c.coordinate for c in find('m3')][:2])
)",
                                       {file}, out),
            0);
  EXPECT_EQ(out,
            "9\n"  // column A and the eight report columns
            "empty []\n"
            "narrow []\n"
            "title ['C1:H1']\n"
            "total ['B6:H6']\n"
            "cell thin thin\n"
            "frame medium\n"
            "units ['F4', 'F5']\n");
}

// The workbook carries the report's title and the creator the PDF names, in both formats: the
// core properties of .xlsx (openpyxl) and the summary information of .xls (the property set
// parsed here from the stream xlrd's compound-file reader hands out).
TEST_F(ExcelDeviceOverTabulex, WorkbookCarriesTitleAndCreator) {
  const std::string title = "分部分项工程 & <清单>";
  for (const char* name : {"属性.xlsx", "属性.xls"}) {
    const std::string file = FFolder / name;
    {
      ComPtr<TExcelDevice> device(new TExcelDevice(file, false));
      device->SetTitle(title);
      device->BeginDoc();
      device->TextRect("a", {0, 0, 99, 99}, ftLeft, ftTop, false, false);
      device->EndDoc();
      device->Save();
    }
    std::string out;
    ASSERT_EQ(testing_support::RunPython(R"(
import sys, struct
name = sys.argv[1]
if name.endswith('.xlsx'):
    import openpyxl
    p = openpyxl.load_workbook(name).properties
    print(p.title); print(p.creator)
else:
    import xlrd.compdoc
    data = open(name, 'rb').read()
    s = xlrd.compdoc.CompDoc(data, logfile=open('/dev/null', 'w')).get_named_stream('\x05SummaryInformation')
    assert s[:2] == b'\xfe\xff'
    assert s[28:44] == bytes.fromhex('e0859ff2f94f6810ab9108002b27b3d9')
    base = struct.unpack_from('<I', s, 44)[0]
    count = struct.unpack_from('<I', s, base + 4)[0]
    props = {}
    for i in range(count):
        pid, off = struct.unpack_from('<II', s, base + 8 + 8 * i)
        vt = struct.unpack_from('<I', s, base + off)[0]
        if vt == 2: props[pid] = struct.unpack_from('<h', s, base + off + 4)[0]
        elif vt == 30:
            n = struct.unpack_from('<I', s, base + off + 4)[0]
            props[pid] = s[base + off + 8: base + off + 8 + n].decode('utf-16-le').rstrip('\0')
    assert props[1] == 1200, props
    print(props[2]); print(props[4])
)",
                                         {file}, out),
              0)
        << name;
    EXPECT_EQ(out, title + "\n" + kPdfCreator + "\n") << name;
  }
}

// A long report: one page per entry of `rowsPerPage` with that many rows, one text a row 20 dots
// high ("第N页" in the first row of page N, the row number in the others), landscape with a
// page header.
void DrawLongReport(IPrintDevice& device, const std::vector<int32_t>& rowsPerPage) {
  device.SetPageLayout(kLandscape, 600, 600, 300, 300, 100);
  TPageHeadFootBase header, footer;
  header.Mid = "工程量清单";
  header.FontMid.FontName = "宋体";
  header.FontMid.FontSize = 10;
  header.Pos = 100;
  device.SetHeaderFooter(header, footer);
  device.BeginDoc();
  device.BeginSheet("长表");
  device.SetFont("", 0, -16);
  for (size_t p = 0; p < rowsPerPage.size(); ++p) {
    if (p > 0) device.NewPage();
    for (int32_t r = 0; r < rowsPerPage[p]; ++r)
      device.TextRect(r == 0 ? "第" + std::to_string(p + 1) + "页" : std::to_string(r + 1), {100, r * 20, 999, r * 20 + 19},
                      ftLeft, ftCenter, false, false);
  }
  device.EndDoc();
}

// A sheet of the binary format holds 65,536 rows: the pages that do not fit (with the page
// break after them) go on to a continuation sheet with the same page setup and columns; the
// Excel 2007 format holds them all on one sheet.
TEST_F(ExcelDeviceOverTabulex, PagesBeyondTheLastRowOfTheFormatContinueOnANewSheet) {
  struct TCase {
    const char* File;
    std::vector<int32_t> Rows;
    std::vector<std::string> Sheets;  // name: last row, first text
  };
  std::vector<int32_t> full(16, 4096), fits(16, 4096);
  fits.back() = 4095;
  const TCase cases[] = {
      {"长表.xls", full, {"长表: 61440 第1页", "长表 (2): 4096 第16页"}},
      {"满表.xls", fits, {"长表: 65535 第1页"}},
      {"长表.xlsx", full, {"长表: 65536 第1页"}},
  };
  for (const TCase& c : cases) {
    ComPtr<TExcelDevice> device(new TExcelDevice(FFolder / c.File, false));
    DrawLongReport(*device, c.Rows);
    IExcelFile& xls = device->ExcelFile();
    ComPtr<IExcelFile2> x2 = platform::com::QueryAs<IExcelFile2>(&xls);
    std::vector<std::string> sheets;
    int32_t count = 0;
    ASSERT_EQ(xls.get_SheetCount(&count), S_OK);
    for (int32_t i = 0; i < count; ++i) {
      VARIANT_BOOL ok = VARIANT_FALSE;
      std::string name, first, head;
      int32_t last = 0;
      double width = 0;
      ASSERT_EQ(xls.SelectSheetNum(i, &ok), S_OK);
      ASSERT_EQ(xls.get_SheetNames(i, &name), S_OK);
      ASSERT_EQ(xls.get_LastRow(&last), S_OK);
      ASSERT_EQ(xls.get_Cells(1, 2, &first), S_OK);
      sheets.push_back(name + ": " + std::to_string(last) + " " + first);
      ASSERT_EQ(x2->get_PageHeader(&head), S_OK);
      EXPECT_EQ(head, "&C&\"宋体\"&10 工程量清单") << name;
      ASSERT_EQ(xls.get_ColWidths(2, &width), S_OK);
      EXPECT_GT(width, 10) << name << ": the columns of the write";
    }
    EXPECT_EQ(sheets, c.Sheets) << c.File;
    device->Save();
  }
  EXPECT_TRUE(Logged("工作表长表超过65536行, 续于工作表长表 (2)"));

  // The file that holds a continuation sheet reads back whole.
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print(wb.sheet_names())
for ws in wb.sheets():
    pages = [ws.cell_value(r, 1) for r in range(ws.nrows) if str(ws.cell_value(r, 1)).startswith('第')]
    print(ws.nrows, pages[0], pages[-1], len(pages), len(ws.horizontal_page_breaks), ws.colinfo_map[1].width > 2000)
)",
                                       {FFolder / "长表.xls"}, out),
            0)
      << out;
  EXPECT_EQ(out,
            "['长表', '长表 (2)']\n"
            "61440 第1页 第15页 15 15 True\n"
            "4096 第16页 第16页 1 1 True\n");
}

// -- Memory -------------------------------------------------------------------------------------

// A number of /proc/self/status in kB ("VmHWM:", "VmRSS:").
int64_t StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
  return -1;
}

// The workbook of a project of `units` unit projects as a batch export makes it: the runner
// adds and selects each report's sheet, the report draws its pages; a unit has an analysis of
// `pages` pages (40 rows of four texts, ruled) and a summary of one page. Texts differ from unit
// to unit, as the names and figures of real projects do.
void DrawProject(TExcelDevice& device, int units, int pages) {
  IExcelFile& xls = device.ExcelFile();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(xls.put_SheetNames(0, "目录"), S_OK);
  for (int unit = 0; unit < units; ++unit) {
    const std::string u = "单位" + std::to_string(unit);
    for (const auto& [report, count] : {std::pair{"表-09", pages}, {"表-04", 1}}) {
      const std::string sheet = std::string(report) + "【" + u + "】";
      ASSERT_EQ(xls.AddSheet(sheet, &ok), S_OK);
      ASSERT_EQ(xls.SelectSheet(sheet, &ok), S_OK);
      device.BeginDoc();
      for (int page = 0; page < count; ++page) {
        if (page > 0) device.NewPage();
        device.SetFont("宋体", 0, -50);
        for (int row = 0; row < 40; ++row) {
          const int top = 200 + row * 100, item = page * 40 + row;
          device.TextRect(u + "-" + std::to_string(item), {100, top, 599, top + 99}, ftLeft, ftCenter, false, false);
          device.TextRect("挖一般土方 三类土 深度" + std::to_string(item % 97) + "m以内，" + u, {600, top, 2599, top + 99},
                          ftLeft, ftCenter, true, false);
          device.TextRect("m3", {2600, top, 2999, top + 99}, ftMid, ftCenter, false, false);
          device.TextRect(std::to_string(item * 13 % 100000) + ".25", {3000, top, 3999, top + 99}, ftRight, ftCenter,
                          false, false);
          device.MoveTo(100, top);
          device.LineTo(4000, top);
        }
        for (int x : {100, 600, 2600, 3000, 4000}) {
          device.MoveTo(x, 200);
          device.LineTo(x, 200 + 40 * 100);
        }
      }
      device.EndDoc();
    }
  }
}

// What the export of a project takes beyond the memory it starts with, in kB: measured in a
// child process of its own (its peak set back to what it holds first), so that the runs do not
// share what the allocator kept.
int64_t ExportGrowthKb(const std::string& file, int units, int pages) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(fds[0]);
    int64_t growth = -1;
    try {
      if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
      }
      const int64_t start = StatusKb("VmRSS:");
      ComPtr<TExcelDevice> device(new TExcelDevice(file, false));
      // small bounds, reached by both sizes a test can afford
      device->SetPagesInMemory(256 << 10);
      ComPtr<IExcelMemoryLimit> limit = platform::com::QueryAs<IExcelMemoryLimit>(&device->ExcelFile());
      if (!limit || limit->put_MemoryLimit(4 << 20) != S_OK) throw std::runtime_error("no memory limit");
      DrawProject(*device, units, pages);
      device->Save();
      growth = StatusKb("VmHWM:") - start;
    } catch (...) {
    }
    [[maybe_unused]] const ssize_t written = ::write(fds[1], &growth, sizeof growth);
    ::_exit(0);
  }
  ::close(fds[1]);
  int64_t growth = -1;
  if (::read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return growth;
}

// A workbook's export keeps a bounded part of it in memory: four times the unit projects take
// about the memory a quarter of them takes. Both sizes pass the bounds (made small here), so
// the smaller one shows what they allow; held whole (bounds of a terabyte), the workbook of 24
// units took 2.6 times the memory of 6.
TEST_F(ExcelDeviceOverTabulex, WorkbookMemoryDoesNotGrowWithTheUnits) {
  for (const char* ext : {".xls", ".xlsx"}) {
    const int64_t few = ExportGrowthKb(FFolder / (std::string("few") + ext), 6, 150);
    const int64_t many = ExportGrowthKb(FFolder / (std::string("many") + ext), 24, 150);
    ASSERT_GT(few, 0) << ext;
    ASSERT_GT(many, 0) << ext;
    EXPECT_LT(many, few * 5 / 4 + 8 * 1024) << ext << ": " << few << " kB for 6 units, " << many << " kB for 24";
    // the workbooks are whole: the last unit's analysis ends with its last page
    std::string out;
    ASSERT_EQ(testing_support::RunPython(R"(
import sys, xlrd, openpyxl
name = sys.argv[1]
if name.endswith('.xls'):
    wb = xlrd.open_workbook(name, on_demand=True)
    ws = wb.sheet_by_name('表-09【单位23】')
    print(wb.nsheets, ws.nrows, ws.cell_value(ws.nrows - 1, 1))
else:
    wb = openpyxl.load_workbook(name, read_only=True)
    ws = wb['表-09【单位23】']
    rows = list(ws.iter_rows(values_only=True))
    print(len(wb.sheetnames), len(rows), rows[-1][1])
)",
                                         {FFolder / (std::string("many") + ext)}, out),
              0)
        << out;
    EXPECT_EQ(out, "49 6000 单位23-5999\n") << ext;
  }
}

TEST_F(ExcelDeviceOverTabulex, UnwritableTargetRaisesAndLeavesNoFile) {
  fs::create_directory(FFolder / "taken.xlsx");
  const std::pair<std::string, std::string> cases[] = {{FFolder / "missing/报表.xlsx", "没有那个文件或目录"},
                                                       {FFolder / "taken.xlsx", "是一个目录"}};
  for (const auto& [file, reason] : cases) {
    ComPtr<TExcelDevice> device(new TExcelDevice(file, false));
    device->BeginDoc();
    device->TextRect("a", {0, 0, 99, 99}, ftLeft, ftTop, false, false);
    device->EndDoc();
    try {
      device->Save();
      ADD_FAILURE() << "no exception for " << file;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "保存文件: " + file + " 失败（" + reason + "）");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder.Path()), fs::directory_iterator()), 1) << file;
    EXPECT_TRUE(fs::is_empty(FFolder / "taken.xlsx"));
  }
}

}  // namespace
