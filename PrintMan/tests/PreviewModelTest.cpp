// The preview without its window, over a grid print table (PGRID) of a fixture grid: zoom
// texts, the one-page and grid layouts, paging through merged sub-pages, drawing, printing,
// and the PDF and workbook exports with their device swap (read back with pdfinfo and
// openpyxl). The printer is a recording device of A4 at 600 dpi.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "PrintMan/preview/PreviewDefs.h"
#include "PrintMan/preview/PreviewModel.h"
#include "base/core/settings/SysIni.h"
#include "platform/Exception.h"
#include "platform/objects/Guid.h"
#include "platform/com/ComRegistry.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/devices/ExcelDevice.h"
#include "print/devices/PdfDevice.h"
#include "print/tests/PrintTableTestSupport.h"
#include "sheetserver/ExcelFileIntf.h"
#include "tables/tests/TestGridTable.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

namespace printman {
namespace fs = std::filesystem;

namespace {

constexpr int kA4W = 4961, kA4H = 7016;

class PreviewModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    Model.SetPrinter(Printer);
    Model.PrintEnvNow = [this] { return Setup.Env(); };
    Grid.TableName = "清单";
    Table.SetPrintEnv(Setup.Env());
  }
  // The grid gets `rows` data rows; the print table is bound and initialised.
  void Fill(int rows) {
    Grid.Rows = rows;
    for (int r = 1; r <= rows; ++r) {
      Grid.SetCell(r, 0, "项" + std::to_string(r));
      Grid.SetCell(r, 1, std::to_string(r));
    }
    Table.SetDataTable(&Grid);
    ASSERT_TRUE(Table.Initial());
  }
  // The fewest rows that lay out into `pages` pages.
  int RowsForPages(int pages) {
    for (int rows = 1; rows < 2000; rows += 1) {
      Fill(rows);
      Model.SetTable(&Table);
      Model.ReCalSize(800, 600, 96);
      if (Model.PageCount() == pages) return rows;
    }
    return 0;
  }

  print_test::TPrintSetupScope Setup;
  ComPtr<print_test::TRecordingDevice> Printer{new print_test::TRecordingDevice(kA4W, kA4H, 600)};
  TTestGridTable Grid{nullptr, 2};
  TP_GridTable Table{nullptr};
  TPreviewModel Model;
};

}  // namespace

TEST(PreviewZoom, TextsGiveZoomsInRange) {
  const struct {
    const char* Text;
    int32_t Zoom;
  } cases[] = {{"abc", 25}, {"300", 200}, {"10", 25}, {"75", 75}, {" 150 ", 150}, {"", 25}, {"12x", 25}};
  for (const auto& c : cases) EXPECT_EQ(ZoomFromText(c.Text), c.Zoom) << c.Text;
  TPreviewModel m;
  EXPECT_EQ(m.SetZoomText("50"), 50);
  EXPECT_DOUBLE_EQ(m.Prate(), 2.0);
  EXPECT_EQ(m.ToggleZoom(), "100");
  EXPECT_EQ(m.ToggleZoom(), "50");
  EXPECT_DOUBLE_EQ(m.Prate(), 2.0);
}

TEST(PreviewZoom, LayoutIsOneBoxUnlessTwoFitBothWays) {
  // A4 at 600 dpi shown at 96 dpi and 25 %: boxes of 198 x 281.
  const TPreviewLayout small = ComputePreviewLayout(96, 4.0, 600, kA4W, kA4H, 300, 700);
  EXPECT_TRUE(small.Single);
  EXPECT_EQ(small.ShowColCnt, 1);
  EXPECT_EQ(small.ShowRowCnt, 1);
  EXPECT_EQ(small.Wid, 198);
  EXPECT_EQ(small.Hi, 281);
  EXPECT_TRUE(small.Boxes.empty());
  const TPreviewLayout large = ComputePreviewLayout(96, 4.0, 600, kA4W, kA4H, 1000, 700);
  ASSERT_FALSE(large.Single);
  EXPECT_EQ(large.ShowColCnt, 5);  // round((1000 - 100 + 19.8) / 198)
  EXPECT_EQ(large.ShowRowCnt, 2);
  ASSERT_EQ(large.Boxes.size(), 10u);
  EXPECT_EQ(large.Boxes[0].Left, 50);
  EXPECT_EQ(large.Boxes[0].Top, 25);
  EXPECT_EQ(large.Boxes[1].Left, 268);             // round(198 x 1.1 + 50)
  EXPECT_EQ(large.Boxes[5].Top, 334);              // round(281 x 1.1 + 25)
  EXPECT_EQ(large.Boxes[9].Right - large.Boxes[9].Left, 198);
  EXPECT_EQ(large.Resolution, 24);
  // Fit page: the whole printer page inside 1000 x 700 at 96 dpi.
  EXPECT_EQ(FitPageZoom(1000, 700, 96, 600, kA4W, kA4H), 58);
}

TEST_F(PreviewModelTest, CountsPagesAndKeepsTheLayoutOnZoom) {
  const int rows = RowsForPages(3);
  ASSERT_GT(rows, 0);
  EXPECT_EQ(Model.StatusText(), "打印预览第 1 页，共 3 页");
  EXPECT_EQ(Model.Buttons(), (TNavButtons{false, false, true, true}));
  // Printing every page on the printer gives the same count.
  Printer->Calls.clear();
  Model.Print(false, 0, 0, 1);
  EXPECT_EQ(std::count(Printer->Calls.begin(), Printer->Calls.end(), "NewPage"), 2);
  EXPECT_FALSE(Model.LayoutValid()) << "a print lays out again";
  Model.ReCalSize(800, 600, 96);
  // A zoom change keeps the table's layout: no call reaches the printer.
  Printer->Calls.clear();
  Model.SetZoomText("50");
  Model.ReCalSize(1600, 1200, 96);
  EXPECT_TRUE(Printer->Calls.empty());
  EXPECT_EQ(Model.PageCount(), 3);
  Model.Last();
  EXPECT_EQ(Model.StatusText(), "打印预览第 3 页，共 3 页");
  EXPECT_EQ(Model.Buttons(), (TNavButtons{true, true, false, false}));
  Model.SetTable(nullptr);
  Model.ReCalSize(800, 600, 96);
  EXPECT_EQ(Model.StatusText(), "无可预览的报表");
  EXPECT_EQ(Model.Buttons(), TNavButtons{});
}

// A print shows the progress box the window hands the model while it runs (the table's own
// factory comes back afterwards) and tells its failure through the window's box.
TEST_F(PreviewModelTest, PrintShowsTheGivenProgressAndTellsAFailureThroughTheGivenBox) {
  ASSERT_GT(RowsForPages(2), 0);
  std::vector<std::string> progress, told;
  Model.RunProgress = [&] { return std::make_unique<print_test::TFakeProgress>(progress); };
  Model.ShowPrintFailure = [&](const std::string& text) { told.push_back(text); };
  int own = 0;
  Table.ProgressFactory = [&] {
    ++own;
    return std::unique_ptr<IPrintProgress>();
  };
  Model.Print(false, 0, 0, 1);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "progress freed");
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(own, 0);
  ASSERT_TRUE(Table.ProgressFactory);
  Table.ProgressFactory();
  EXPECT_EQ(own, 1) << "the table's own factory is back";

  // Out of paper on the second page.
  struct TOutOfPaper : print_test::TRecordingDevice {
    using TRecordingDevice::TRecordingDevice;
    void NewPage() override { throw Exception("纸张用完"); }
  };
  Model.SetPrinter(ComPtr<IPrintDevice>(new TOutOfPaper(kA4W, kA4H, 600)));
  Model.Print(false, 0, 0, 1);
  EXPECT_EQ(told, std::vector<std::string>{"打印错：纸张用完"});
}

TEST_F(PreviewModelTest, MergedSubPagesKeepNextEnabledUntilTheLast) {
  Setup.Write("PRINTER0", {"MergePage=1", "RowCnt=1", "ColCnt=3"});
  Fill(3);
  Model.SetTable(&Table);
  Model.ReCalSize(800, 600, 96);
  ASSERT_EQ(Model.PageCount(), 1);
  ASSERT_EQ(Table.GetSubPageCount(1), 3);
  std::vector<std::pair<int, int>> seen{{Model.Page(), Model.SubPage()}};
  while (Model.Buttons().Next) {
    Model.Next();
    seen.emplace_back(Model.Page(), Model.SubPage());
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}}));
  EXPECT_TRUE(Model.Buttons().Prev);
  Model.Prev();
  EXPECT_EQ(Model.SubPage(), 2);
  Model.First();
  EXPECT_EQ(Model.SubPage(), 1);
  EXPECT_FALSE(Model.Buttons().Prev);
  // The grid's boxes walk the sub-pages; past the last one they are empty.
  EXPECT_EQ(Model.BoxPage(2), std::make_optional(std::make_pair(1, 3)));
  EXPECT_EQ(Model.BoxPage(3), std::nullopt);
}

TEST_F(PreviewModelTest, DrawsPagesFramedAndEmptyBoxesBlank) {
  RowsForPages(2);
  Model.ReCalSize(1000, 700, 96);
  const int w = Model.Layout().Wid, h = Model.Layout().Hi;
  const QImage page = Model.RenderPage(1, 1, w, h);
  ASSERT_EQ(page.size(), QSize(w, h));
  EXPECT_EQ(page.pixel(0, h / 2), qRgb(0, 0, 0)) << "frame";
  EXPECT_EQ(page.pixel(w - 1, h / 2), qRgb(0, 0, 0)) << "shadow";
  EXPECT_TRUE(Model.PrintSucess());
  const QImage empty = Model.RenderPage(0, 0, w, h);
  int dark = 0;
  for (int y = 3; y < h - 3; ++y)
    for (int x = 3; x < w - 3; ++x) dark += empty.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_EQ(dark, 0) << "a box past the last page is blank inside its frame";
  EXPECT_EQ(empty.pixel(0, h / 2), qRgb(0, 0, 0));
}

// -- Exports ----------------------------------------------------------------------------------

namespace {
std::string PdfPages(const std::string& file) {
  std::string out;
  testing_support::RunCommand("pdfinfo " + testing_support::ShellQuote(file) + " 2>&1", out);
  const size_t at = out.find("Pages:");
  if (at == std::string::npos) return out;
  std::string n = out.substr(at + 6, out.find('\n', at) - at - 6);
  n.erase(0, n.find_first_not_of(' '));
  return n;
}
}  // namespace

TEST_F(PreviewModelTest, PdfExportOfThreePagesAndItsFailures) {
  RowsForPages(3);
  testing_support::TempFolder dir;
  const std::string file = dir / "报表.pdf";
  std::vector<std::string> captions;
  auto all = [&](const std::string& caption) -> std::optional<TOutputRange> {
    captions.push_back(caption);
    EXPECT_TRUE(Model.InPrinting());
    EXPECT_EQ(Model.Printer().Get(), Printer.Get()) << "the preview keeps its printer while asking";
    return TOutputRange{};
  };
  Printer->Calls.clear();
  ASSERT_TRUE(Model.ExportToFile(file, ekPdf, all));
  EXPECT_EQ(captions, std::vector<std::string>{"输出到PDF"});
  EXPECT_EQ(std::count(Printer->Calls.begin(), Printer->Calls.end(), "BeginDoc"), 0)
      << "the export prints on its own device, not on the preview's printer";
  EXPECT_EQ(Model.Printer().Get(), Printer.Get());
  EXPECT_FALSE(Model.InPrinting());
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(PdfPages(file), "3");
  Model.ReCalSize(800, 600, 96);
  EXPECT_EQ(Model.PageCount(), 3) << "the preview lays out on the printer again";

  // Cancelled range dialog: no file, the printer current, yet the table took the file name.
  const std::string cancelled = dir / "取消.pdf";
  EXPECT_FALSE(Model.ExportToFile(cancelled, ekPdf, [](const std::string&) { return std::nullopt; }));
  EXPECT_FALSE(fs::exists(cancelled));
  EXPECT_EQ(Model.Printer().Get(), Printer.Get());
  EXPECT_EQ(Table.Head.Name, cancelled);

  // A range: pages 2 to 3.
  const std::string part = dir / "部分.pdf";
  ASSERT_TRUE(Model.ExportToFile(part, ekPdf, [](const std::string&) {
    return std::make_optional(TOutputRange{false, false, 2, 3});
  }));
  EXPECT_EQ(PdfPages(part), "2");

  // An unwritable target: the reason is raised, no file, the printer current again.
  const std::string unwritable = (dir / "无此目录") + "/x.pdf";
  try {
    Model.ExportToFile(unwritable, ekPdf, all);
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("无法写入PDF文件"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(unwritable));
  EXPECT_EQ(Model.Printer().Get(), Printer.Get());
  EXPECT_FALSE(Model.InPrinting());
}

// A workbook device that records the number format it is given.
class TRecordingWorkbook : public print_test::TRecordingDevice, public IExcelPrintDevice {
public:
  TRecordingWorkbook() : TRecordingDevice(kA4W, kA4H, 600) {}
  void SetNumDefaultFmt(std::string_view fmt) override { Formats.emplace_back(fmt); }
  std::vector<std::string> Formats;
};

// A workbook export writes numbers as text when the print environment the window hands says so,
// as it stands after the range dialog (which may change the setting); without one, the
// built-in default (as text) holds.
TEST_F(PreviewModelTest, WorkbookNumbersAsTextFollowTheEnvironmentAfterTheRangeDialog) {
  RowsForPages(1);
  const struct {
    bool Given, NumText;
    std::vector<std::string> Formats;
  } cases[] = {{true, true, {"@"}}, {true, false, {}}, {false, false, {"@"}}};
  for (const auto& c : cases) {
    bool asked = false;
    auto env = std::make_shared<TPrintEnv>(*Setup.Env());
    if (c.Given)
      Model.PrintEnvNow = [&] {
        EXPECT_TRUE(asked) << "asked after the range dialog";
        return env;
      };
    else
      Model.PrintEnvNow = nullptr;
    ComPtr<TRecordingWorkbook> book(new TRecordingWorkbook);
    Model.DeviceMaker = [&](TExportKind, const std::string&, bool) { return ComPtr<IPrintDevice>(book.Get()); };
    ASSERT_TRUE(Model.ExportToFile("x.xls", ekExcel, [&](const std::string&) {
      asked = true;
      env->Settings.OutExcelNumString = c.NumText;
      return std::make_optional(TOutputRange{});
    }));
    EXPECT_EQ(book->Formats, c.Formats) << c.Given << c.NumText;
  }
}

TEST_F(PreviewModelTest, WorkbookPageBreaksFollowTheForceAttribute) {
  RowsForPages(2);
  std::vector<bool> noPaged;
  Model.DeviceMaker = [&](TExportKind kind, const std::string&, bool flag) {
    EXPECT_EQ(kind, ekExcel);
    noPaged.push_back(flag);
    return ComPtr<IPrintDevice>(new print_test::TRecordingDevice(kA4W, kA4H, 600));
  };
  auto noPage = [](const std::string& caption) {
    EXPECT_EQ(caption, "输出到Excel");
    return std::make_optional(TOutputRange{true, true, 1, 1000000});
  };
  const struct {
    const char* Attribute;
    bool NoPaged;
  } cases[] = {{"", true}, {"TRUE", false}, {"1", false}, {"是", true}, {"false", true}};
  for (const auto& c : cases) {
    Table.SetAttrib("PRINTFORCESPLTPAGE", c.Attribute);
    noPaged.clear();
    ASSERT_TRUE(Model.ExportToFile("x.xls", ekExcel, noPage));
    EXPECT_EQ(noPaged, std::vector<bool>{c.NoPaged}) << c.Attribute;
    EXPECT_FALSE(Table.ExcelNoPaged()) << "switched off again after the export";
    EXPECT_EQ(Model.Printer().Get(), Printer.Get());
  }
}

TEST_F(PreviewModelTest, WorkbookExportGivesAValidSheetName) {
  platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                          TABULEX_LIBRARY_PATH};
  ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  RowsForPages(2);
  Table.TitleLabel = "表1/封面:[汇总]";
  testing_support::TempFolder dir;
  const std::string file = dir / "导出.xlsx";
  ASSERT_TRUE(Model.ExportToFile(file, ekExcel, [](const std::string&) { return std::make_optional(TOutputRange{}); }));
  ASSERT_TRUE(fs::exists(file));
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(ws.title)
print(any(c.value == "项1" for row in ws.iter_rows() for c in row))
)",
                                       {file}, out),
            0)
      << out;
  EXPECT_EQ(out, "表1封面汇总\nTrue\n");
}

// -- Print definitions ------------------------------------------------------------------------

TEST(PreviewDefs, ListsDefinitionsAndFindsThePersonalDefault) {
  testing_support::TempFolder system, personal;
  for (const char* name : {"PrintDef5_Abc.pdef", "PrintDef5_(缺省).pdef", "Other_x.pdef", "PrintDef5_b.pdef"})
    std::ofstream(system / name) << "<x/>";
  for (const char* name : {"PrintDef5_(缺省).pdef", "PrintDef5_abc.pdef", "PrintDef5_Mine.pdef"})
    std::ofstream(personal / name) << "<x/>";
  std::string personalDefault;
  const std::vector<TPrnDefEntry> list = ListPrnDefs("PrintDef5", system.Path(), personal.Path(), personalDefault);
  std::vector<std::string> names;
  for (const TPrnDefEntry& e : list) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"(缺省)", "abc", "b", "mine"}));
  EXPECT_EQ(list[1].File, system / "PrintDef5_Abc.pdef") << "opened by its real name";
  EXPECT_EQ(list[1].OwnerType, 1);
  EXPECT_EQ(list[3].File, personal / "PrintDef5_Mine.pdef");
  EXPECT_EQ(personalDefault, personal / "PrintDef5_(缺省).pdef");
  EXPECT_EQ(list[0].File, personalDefault) << "the default item reads the personal default";
  fs::remove(personal / "PrintDef5_(缺省).pdef");
  ListPrnDefs("PrintDef5", system.Path(), personal.Path(), personalDefault);
  EXPECT_EQ(personalDefault, "") << "a system default is not personal";
}

TEST_F(PreviewModelTest, DefinitionMacroCompilesInMemory) {
  Fill(3);
  TP_GridTable grid(nullptr);
  grid.FFunName = "PGRIDDEF";
  EXPECT_EQ(PrnDefMacroFile(grid, "/sys"), "/sys/PGRIDDEF.mas");
  TP_GridTable plain(nullptr);
  EXPECT_EQ(PrnDefMacroFile(plain, "/sys/"), "/sys/.mas");

  // A source that does not compile attaches nothing and says why.
  try {
    ApplyPrnDefMacro(Table, {"FUNCTION X(", "RETURN"}, Setup.SystemPath(""));
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("打印定义编译错误"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(Table.Initial()) << "the table still prints with its own macro";
  // A good one is appended and the table initialised with it.
  EXPECT_TRUE(ApplyPrnDefMacro(Table, {"FUNCTION PRINTDEF0()", "X := 1", "RETURN 1"}, Setup.SystemPath("")));
  EXPECT_EQ(Table.DataTable(), &Grid);
  EXPECT_FALSE(fs::exists(Setup.SystemPath("$$$TempMac$$$.mac"))) << "nothing written";
}

}  // namespace printman
