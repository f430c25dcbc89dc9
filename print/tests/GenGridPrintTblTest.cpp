// The grid print table: a report script fills its page model, the table paginates it for the
// device's page and draws every cell (rectangle, borders, font, text) on a recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/ObjManager.h"
#include "macro/funcs/SupperMacro.h"
#include "print/tables/GenGridPrintTbl.h"
#include "testsupport/HeapInUse.h"
#include "PrintTableTestSupport.h"

namespace {

using print_test::TRecordingDevice;

// Three fields, a title, top texts, a two-level head with a note row, a bottom text, page
// totals, 100 body rows and one more holding a placeholder, then fonts, borders, a merge and
// the added bottom line.
constexpr const char* kReport = R"MAS(FUNCTION PrintDef0()
X := ADDFIELD(1, 20, "L", 1, "序号")
X := ADDFIELD(2, 40, "M", 0, "名称")
X := ADDFIELD(3, 20, "R", 2, "金额")
X := SETTITLE("工程量清单", "")
X := SETTOP("第%页码%页", "共%总页数%页")
X := SETHEIGHT(14)
J := JOINCELL(7, "项目", 1, 2)
C := APPENDCELL(0, 14, 80, 6, "说明:%页码%")
X := SETBOTTOM("制表:%页码%", "")
X := SETPAGETOTAL(1)
X := ADDTOTALCOL(2, 0)
X := STARTPRINT(1)
X := STARTBODY()
FOR I := 1 TO 100 DO
X := ADDLINE(STR(I) + "|名称" + STR(I) + "|" + STR(I))
NEXT
X := ADDLINE("%页码%||")
X := SETFONT(1, 2, "黑体", 12)
X := SETBOUND(2, 1, "DSNN")
X := SETBOUND(3, 1, 4, 3, "SDSDN")
X := MERGERCELLS(5, 1, 5, 2, "R")
X := SETADDBOTTOM("打印于今天", "R")
RETURN 1
)MAS";

class GenGridPrintTblTest : public ::testing::Test {
protected:
  void SetUp() override {
    Setup.WriteSystemFile("PRINT.MAS", kReport);
    Setup.Write("PRINTER0", {"TOP=2.541", "BOTTOM=2.541", "LEFT=2.541", "RIGHT=2.541", "RATE=100"});
    Table = std::make_unique<TGenGridPrintTbl>(nullptr);
    Table->SetPrintEnv(Setup.Env());
    ASSERT_TRUE(Table->MacroLoad());
    Table->DoubleLineWidth = 0.3;
  }
  bool HasText(const TRecordingDevice& d, const std::string& text) const {
    return std::any_of(d.Texts.begin(), d.Texts.end(), [&](const auto& t) { return t.Text == text; });
  }
  bool HasLine(const TRecordingDevice& d, TRecordingDevice::TLine line) const {
    return std::find(d.Lines.begin(), d.Lines.end(), line) != d.Lines.end();
  }
  print_test::TPrintSetupScope Setup;
  std::unique_ptr<TGenGridPrintTbl> Table;
};

}  // namespace

TEST_F(GenGridPrintTblTest, AReportScriptIsPaginatedAndDrawnCellByCell) {
  TGenGridPrintTbl& t = *Table;
  ASSERT_TRUE(t.Initial()) << t.Macro().ErrorMessage();
  EXPECT_EQ(t.Context().CurPage, nullptr);  // the last block is closed
  // 4800 x 6600 pixels at 600 dpi with 600-pixel margins: 75 pixels per 4 units, a page of
  // 192 x 288 units. Fixed rows: title 11, top 6, head 7 + 7 + 6, bottom 6, added bottom 6,
  // page total reserve 6: 38 body rows of 6 per page.
  ComPtr<TRecordingDevice> device(new TRecordingDevice(4800, 6600, 600));
  print_test::PrintOn(t, device.Get(), false, 0, 0, true);
  EXPECT_EQ(t.PageCount, 3);
  EXPECT_EQ(t.TextWid, 75);
  EXPECT_EQ(t.LineHi, 131);  // line height 7 units (1.75 x 4)
  EXPECT_EQ(std::count(device->Calls.begin(), device->Calls.end(), "NewPage"), 2);
  // Placeholders are expanded on top, head and bottom rows only.
  EXPECT_TRUE(HasText(*device, "第1页"));
  EXPECT_TRUE(HasText(*device, "共3页"));
  EXPECT_TRUE(HasText(*device, "说明:3"));
  EXPECT_TRUE(HasText(*device, "制表:2"));
  EXPECT_TRUE(HasText(*device, "%页码%"));
  EXPECT_TRUE(HasText(*device, "项目"));
  EXPECT_TRUE(HasText(*device, "打印于今天"));
  EXPECT_FALSE(HasText(*device, "名称5"));  // covered by the merge of row 5

  // Page 1 again, alone: columns at x 600, 975, 1725, 2100; rows: title 600..806, top ..918,
  // head ..1049 ..1180 ..1292, body rows of 112 from 1292.
  device->ClearDrawing();
  t.PrintPage(0, 1, 1);
  const int single = 4, dbl = 8;
  // Body row 2 (y 1404..1516), column 1: double top, no left line; its single bottom edge
  // became the top of row 3, which SETBOUND also made single.
  EXPECT_TRUE(HasLine(*device, {600, 1404, 975, 1404, dbl}));
  EXPECT_FALSE(HasLine(*device, {600, 1404, 600, 1516, dbl}));
  EXPECT_TRUE(HasLine(*device, {600, 1516, 975, 1516, single}));
  // Rows 3 and 4: double left and right of the range, no inner vertical lines.
  EXPECT_TRUE(HasLine(*device, {600, 1516, 600, 1628, dbl}));
  EXPECT_TRUE(HasLine(*device, {2100, 1628, 2100, 1740, dbl}));
  EXPECT_FALSE(HasLine(*device, {975, 1628, 975, 1740, single}));
  // Row 5 merged over columns 1..2, its text right-aligned inside 600..1725.
  const auto five = std::find_if(device->Texts.begin(), device->Texts.end(), [](const auto& x) { return x.Text == "5"; });
  ASSERT_NE(five, device->Texts.end());
  EXPECT_GT(five->X, 1500);
  EXPECT_LT(five->X, 1725);
  // Row 1, column 2 in 12-point type (100 pixels at 600 dpi); its neighbours in the body font.
  const auto named = std::find_if(device->Texts.begin(), device->Texts.end(), [](const auto& x) { return x.Text == "名称1"; });
  ASSERT_NE(named, device->Texts.end());
  EXPECT_EQ(named->Height, -100);
  const auto one = std::find_if(device->Texts.begin(), device->Texts.end(), [](const auto& x) { return x.Text == "1"; });
  ASSERT_NE(one, device->Texts.end());
  EXPECT_EQ(one->Height, t.FontSize);
  // The page total of page 1 (1 + ... + 38) and the title.
  EXPECT_TRUE(HasText(*device, "741"));
  EXPECT_TRUE(HasText(*device, "工程量清单"));

  // Out-of-range pages draw nothing; an unknown function is not handled.
  device->ClearDrawing();
  t.PrintPage(0, 4, 1);
  EXPECT_TRUE(device->Texts.empty());
  TVarList none;
  Variant v;
  EXPECT_FALSE(t.ExpGetFunc("NOSUCHFUNCTION", none, v));
}

TEST_F(GenGridPrintTblTest, AnotherPageSizeIsPaginatedAnew) {
  TGenGridPrintTbl& t = *Table;
  ASSERT_TRUE(t.Initial());
  ComPtr<TRecordingDevice> tall(new TRecordingDevice(4800, 6600, 600));
  print_test::PrintOn(t, tall.Get(), false, 0, 0, true);
  EXPECT_EQ(t.PageCount, 3);
  // 4800 x 4400: 3200 pixels high, 171 units: 19 body rows per page.
  ComPtr<TRecordingDevice> low(new TRecordingDevice(4800, 4400, 600));
  print_test::PrintOn(t, low.Get(), false, 0, 0, true);
  EXPECT_EQ(t.PageCount, 6);
  // The same page size again reuses the pages.
  TPrnPage* first = t.Context().Pages.Page(0);
  print_test::PrintOn(t, low.Get(), false, 0, 0, true);
  EXPECT_EQ(t.Context().Pages.Page(0), first);
  // The script run again drops the pages of its earlier blocks.
  ASSERT_TRUE(t.Initial());
  EXPECT_EQ(t.Context().Pages.Count(), 0);
  print_test::PrintOn(t, low.Get(), false, 0, 0, true);
  EXPECT_EQ(t.PageCount, 6);
}

TEST_F(GenGridPrintTblTest, OnePageForSpreadsheetsAndStoredPagesAsTheyAre) {
  TGenGridPrintTbl& t = *Table;
  ASSERT_TRUE(t.Initial());
  t.SetExcelNoPaged(true);
  EXPECT_TRUE(t.Context().NoPaged);
  ComPtr<TRecordingDevice> device(new TRecordingDevice(4800, 6600, 600));
  print_test::PrintOn(t, device.Get(), false, 0, 0, true);
  EXPECT_EQ(t.PageCount, 1);
  // Title, top, three head rows, the body, page and grand total, bottom, added bottom.
  EXPECT_EQ(t.Context().Pages.Page(0)->RowCount(), 5 + 101 + 2 + 1 + 1);

  // A table loaded with laid-out pages prints them without paginating again.
  TMemoryStream s;
  t.SaveToStream(s);
  s.SetPosition(0);
  TGenGridPrintTbl loaded(nullptr);
  loaded.SetPrintEnv(Setup.Env());
  loaded.LoadFromStream(s);
  ASSERT_EQ(loaded.Context().Pages.Count(), 1);
  ComPtr<TRecordingDevice> other(new TRecordingDevice(4800, 4400, 600));
  print_test::PrintOn(loaded, other.Get(), false, 0, 0, true);
  EXPECT_EQ(loaded.PageCount, 1);
}

TEST_F(GenGridPrintTblTest, TableFunctionsBesideTheReportFunctions) {
  TGenGridPrintTbl& t = *Table;
  Variant v;
  TVarList mark{10, 20, "mark.png"};
  ASSERT_TRUE(t.ExpGetFunc("addWATERMARK", mark, v));
  EXPECT_EQ(t.WaterMarkFile(), "mark.png");
  TVarList two{10, 20};
  EXPECT_FALSE(t.ExpGetFunc("AddWatermark", two, v));
  TVarList type{5};
  ASSERT_TRUE(t.ExpGetFunc("SETTYPENUM", type, v));
  EXPECT_EQ(t.PageTypeNum, 5);
  t.SetTopDef1("定义");
  EXPECT_EQ(t.Context().Top1(), "定义");
  TVarList show{1, true};
  ASSERT_TRUE(t.ExpGetFunc("SHOWCOL", show, v));
  EXPECT_FALSE(v.AsBoolean());
  // LINEHEIGHT 9 of the page setup is held at 5 base sizes.
  Setup.Write("PRINTER5", {"LINEHEIGHT=9"});
  EXPECT_EQ(t.LineHeightSetting(), 20);
}

TEST_F(GenGridPrintTblTest, ARowTallerThanThePageIsCutAtItsFoot) {
  TGenGridPrintTbl& t = *Table;
  TPrnTable& c = t.Context();
  c.AddNewField(40, ftLeft, "");
  c.StartPrint(false);
  c.AddLine("高", 0);
  c.CurPage->SetRowHeight(1, 1000);
  c.AddLine("后", 0);
  c.EndPrint();
  ComPtr<TRecordingDevice> device(new TRecordingDevice(4800, 6600, 600));
  print_test::PrintOn(t, device.Get(), false, 0, 0, true);
  ASSERT_EQ(t.PageCount, 2);
  // 1000 units would be 18750 pixels; the cell ends at the page's foot (600 + 5400).
  device->ClearDrawing();
  t.PrintPage(0, 1, 1);
  const int bottom = std::max_element(device->Lines.begin(), device->Lines.end(), [](const auto& a, const auto& b) {
                       return std::max(a.Y1, a.Y2) < std::max(b.Y1, b.Y2);
                     })->Y2;
  EXPECT_EQ(bottom, 6000);
  EXPECT_TRUE(HasText(*device, "高"));
}

namespace {

// The table type the records of these tests are read back as.
constexpr int32_t kKeptGridType = 29999;

// A bill of `rows` rows with long names, laid out once for kept pages on a page of `device` as
// a batch run lays out the tables it keeps: the rows move into the pages, and the blocks they
// were laid out from are let go before the record is made.
void LayOutKeptReport(TGenGridPrintTbl& t, int rows, TRecordingDevice& device) {
  GlobalObjManager().RegisterObj<TGenGridPrintTbl>(kKeptGridType);
  t.SetTableType(kKeptGridType);
  TPrnTable& c = t.Context();
  c.LayOutOnce = true;
  c.AddNewField(16, ftLeft, "序号");
  c.AddNewField(80, ftLeft, "项目名称");
  c.AddNewField(24, ftRight, "金额");
  c.Title1 = "分部分项工程量清单与计价表";
  c.SetTop("工程名称:某市第一中学教学楼及附属工程(土建部分)", "第%页码%页 共%总页数%页");
  c.StartPrint(true);
  c.SetCurrentPage(prtBody);
  for (int i = 1; i <= rows; ++i)
    c.AddLine(std::to_string(i) + "|挖一般土方 三类土 挖土深度2米以内 弃土运距5千米 第" + std::to_string(i) +
                  "项|" + std::to_string(i * 37) + ".50",
              0);
  c.EndPrint();
  TPrintRun run{ComPtr<IPrintDevice>(&device)};
  t.GetTotalPages(run);
  c.PageData.clear();
}

// The record of `t` as a batch run keeps it, and a reader of it that opens it anew each time.
std::function<std::unique_ptr<TStream>()> RecordOf(const TGenGridPrintTbl& t, bool compress, std::string& bytes) {
  TMemoryStream s;
  WriteDataPageRecordInPlace(s, t, compress);
  bytes.assign(s.View());
  return [&bytes] { return std::make_unique<TReadOnlyMemoryStream>(std::string_view(bytes)); };
}

// Keeps the most heap in use seen as each page is started, the device's records of the pages
// before it let go first.
struct THeapProbe : IPrintProgress {
  THeapProbe(TRecordingDevice& device, size_t& most) : Device(device), Most(most) {}
  void SetPageCount(int) override {}
  void SetPageNum(int) override {
    Device.ClearDrawing();
    Device.Calls.clear();
    Most = std::max(Most, testing_support::HeapInUse());
  }
  void SetName(std::string_view) override {}
  bool Cancelled() const override { return false; }
  TRecordingDevice& Device;
  size_t& Most;
};

}  // namespace

// A table read back from its record (compressed or not) holds none of its pages: each is read
// from the record as it is printed, and it prints what the table it was made from prints, page
// by page, also a page asked for out of order. A record cut short is refused.
TEST_F(GenGridPrintTblTest, ATableReadBackFromItsRecordPrintsItsPagesOneAtATime) {
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    TGenGridPrintTbl t(nullptr);
    t.SetPrintEnv(Setup.Env());
    ComPtr<TRecordingDevice> made(new TRecordingDevice(4800, 6600, 600));
    LayOutKeptReport(t, 200, *made);
    std::string bytes;
    auto open = RecordOf(t, compress, bytes);
    made->Calls.clear();
    print_test::PrintOn(t, made.Get(), false, 0, 0, true);
    const int32_t pages = t.PageCount;
    ASSERT_GT(pages, 5);

    std::unique_ptr<TDataPageBase> page = ReadPrintTableRecord(open, nullptr, compress);
    auto* read = dynamic_cast<TGenGridPrintTbl*>(page.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Context().Pages.Count(), 0);
    read->SetPrintEnv(Setup.Env());
    ComPtr<TRecordingDevice> again(new TRecordingDevice(4800, 6600, 600));
    print_test::PrintOn(*read, again.Get(), false, 0, 0, true);
    EXPECT_EQ(read->PageCount, pages);
    EXPECT_EQ(again->Texts, made->Texts);
    EXPECT_EQ(again->Lines, made->Lines);
    EXPECT_EQ(again->Calls, made->Calls);
    EXPECT_TRUE(HasText(*again, "第" + std::to_string(pages) + "页 共" + std::to_string(pages) + "页"));
    EXPECT_TRUE(HasText(*again, "挖一般土方 三类土 挖土深度2米以内 弃土运距5千米 第200项"));

    // Page 2 after page 5, then page 5 again.
    for (const int p : {5, 2, 5}) {
      made->ClearDrawing();
      again->ClearDrawing();
      t.PrintPage(0, p, 1);
      read->PrintPage(0, p, 1);
      EXPECT_EQ(again->Texts, made->Texts) << p;
      EXPECT_FALSE(again->Texts.empty()) << p;
    }

    const std::string whole = bytes;
    bytes.resize(bytes.size() - 40);
    EXPECT_ANY_THROW(ReadPrintTableRecord(open, nullptr, compress));
    bytes = whole;
  }
}

// The printing of a table read back from its record takes about a page beyond the table (and the
// buffers of the record's reader, an inflater's some 200 KiB): a record of some 300 pages printed
// after it was read whole held all of them at once.
TEST_F(GenGridPrintTblTest, ATableReadBackFromItsRecordHoldsAboutOnePageAtATime) {
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    ComPtr<TRecordingDevice> device(new TRecordingDevice(4800, 6600, 600));
    std::string bytes;
    std::function<std::unique_ptr<TStream>()> open;
    int32_t pages = 0;
    {
      TGenGridPrintTbl t(nullptr);
      t.SetPrintEnv(Setup.Env());
      LayOutKeptReport(t, 12'000, *device);
      pages = t.Context().Pages.Count();
      open = RecordOf(t, compress, bytes);
    }
    ASSERT_GT(pages, 300);
    // What the pages take held whole.
    const size_t before = testing_support::HeapInUse();
    double wholePages = 0;
    {
      std::unique_ptr<TDataPageBase> whole = ReadDataPageFromStream(*open(), nullptr, compress, true);
      ASSERT_EQ(dynamic_cast<TGenGridPrintTbl&>(*whole).Context().Pages.Count(), pages);
      wholePages = static_cast<double>(testing_support::HeapInUse() - before);
    }
    const double perPage = wholePages / pages;

    const size_t start = testing_support::HeapInUse();
    std::unique_ptr<TDataPageBase> page = ReadPrintTableRecord(open, nullptr, compress);
    auto& read = dynamic_cast<TGenGridPrintTbl&>(*page);
    read.SetPrintEnv(Setup.Env());
    const size_t loaded = testing_support::HeapInUse();
    size_t most = loaded;
    read.ProgressFactory = [&] { return std::make_unique<THeapProbe>(*device, most); };
    device->Calls.clear();
    print_test::PrintOn(read, device.Get(), false, 0, 0, true);
    ASSERT_EQ(read.PageCount, pages);
    const double table = static_cast<double>(loaded) - static_cast<double>(start);
    const double printing = static_cast<double>(most) - static_cast<double>(loaded);
    EXPECT_LT(table, wholePages / 10) << "the read-back table holds its pages: " << table / perPage << " pages";
    EXPECT_LT(printing, 4 * perPage + 256 * 1024) << "the printing took " << printing / perPage << " pages";
  }
}
