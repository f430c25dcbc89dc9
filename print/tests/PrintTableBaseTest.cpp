#include "print/tables/PrintTableBase.h"

#include <gtest/gtest.h>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/Exception.h"
#include "PrintTableTestSupport.h"

namespace {

using print_test::TRecordingDevice;

// Margins of 2.541 cm are 600 pixels at 600 dpi.
const std::vector<std::string> kBaseMargins = {"TOP=2.541", "BOTTOM=2.541", "LEFT=2.541", "RIGHT=2.541", "RATE=100"};

std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

class PrintTableBaseTest : public ::testing::Test {
protected:
  print_test::TPrintSetupScope Setup;
  ComPtr<TRecordingDevice> Device{new TRecordingDevice(4800, 6600, 600)};
};

}  // namespace

TEST_F(PrintTableBaseTest, SetCanvasWorksOutThePageOfPlainMergedAndVirtualPapers) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int rows, cols, space, paperW, paperH, pageW, pageH;
  };
  // Device page 4800 x 6600 at 600 dpi, margins 600: a sheet prints 3600 x 5400. One cm is
  // 600 / 2.541 = 236.13 pixels: the merge gap of 0.5 cm is 118; the virtual paper of 30 x 40
  // cm is 7084 x 9445, of 50 x 20 cm 11806 x 4723.
  const Case cases[] = {
      {"plain", kBaseMargins, 1, 1, 0, 3600, 5400, 3600, 5400},
      // Merging without a user size: no gap, the sheets side by side.
      {"2x2", With(kBaseMargins, {"MergePage=1", "RowCnt=2", "ColCnt=2"}), 2, 2, 0, 3600, 5400, 7200, 10800},
      // Merging is off: the counts are ignored.
      {"off", With(kBaseMargins, {"MergePage=0", "RowCnt=2", "ColCnt=2"}), 1, 1, 0, 3600, 5400, 3600, 5400},
      // A user size: Trunc((7084 + 1200 - 236) / (4800 - 236) + 0.99) = 2 across and
      // Trunc((9445 + 1200 - 236) / (6600 - 236) + 0.99) = 2 down; the page 2 x 4800 - 1200 -
      // 236 = 8164 by 2 x 6600 - 1200 - 236 = 11764, cut to the virtual paper.
      {"2x2 gap", With(kBaseMargins, {"MergePage=1", "MergeUserDef=1", "MergeWidth=0.5", "VPaperWidth=30", "VPaperHeight=40"}),
       2, 2, 118, 4800, 6600, 7084, 9445},
      // 3 across (12770 / 4564 + 0.99), 1 down; 3 x 4800 - 1200 - 4 x 118 = 12728 cut to 11806.
      {"split", With(kBaseMargins, {"MergePage=1", "MergeUserDef=1", "MergeWidth=0.5", "VPaperWidth=50", "VPaperHeight=20"}),
       1, 3, 118, 4800, 6600, 11806, 4723},
  };
  int n = 0;
  for (const Case& c : cases) {
    Setup.Write("PRINTER" + std::to_string(++n), c.keys);
    TPrintTableBase t(nullptr);
    t.SetPrintEnv(Setup.Env());
    t.PageTypeNum = n;
    t.SetCanvas(Device.Get(), 6600, 4800);
    EXPECT_EQ(t.RowCnt(), c.rows) << c.name;
    EXPECT_EQ(t.ColCnt(), c.cols) << c.name;
    EXPECT_EQ(t.MergeSpace(), c.space) << c.name;
    EXPECT_EQ(t.PaperWidth(), c.paperW) << c.name;
    EXPECT_EQ(t.PaperHeight(), c.paperH) << c.name;
    EXPECT_EQ(t.PageWidth(), c.pageW) << c.name;
    EXPECT_EQ(t.PageHeight(), c.pageH) << c.name;
    EXPECT_EQ(t.PageTop(), 600) << c.name;
    EXPECT_EQ(t.PosLineLen(), 19) << c.name;  // Round(236.13 / 2.541 x 0.2)
    EXPECT_DOUBLE_EQ(t.TextWid, 80) << c.name;  // 24/180 inch at 100 %
    EXPECT_DOUBLE_EQ(t.TextHi, 80) << c.name;
  }
}

TEST_F(PrintTableBaseTest, SheetCountsAreOneToNine) {
  TPrintTableBase t(nullptr);
  t.SetPrintEnv(Setup.Env());
  struct Case {
    int value, stored;
  };
  for (const Case c : {Case{0, 1}, Case{-1, 1}, Case{10, 1}, Case{9, 9}, Case{3, 3}}) {
    t.SetRowCnt(c.value);
    t.SetColCnt(c.value);
    EXPECT_EQ(t.RowCnt(), c.stored) << c.value;
    EXPECT_EQ(t.ColCnt(), c.stored) << c.value;
  }
  t.SetRowCnt(2);
  t.SetColCnt(3);
  EXPECT_EQ(t.GetSubPageCount(1), 6);
  t.SetEnMergePaper(false);
  EXPECT_EQ(t.GetSubPageCount(1), 1);
}

TEST_F(PrintTableBaseTest, PageSettingFontsAndSpreadsheetRates) {
  // Marked: a size key below 50 reads as 100 % here (the cell layout takes it as 50).
  Setup.Write("PRINTER0", With(kBaseMargins, {"TITLESIZE=30", "CONTENTNAME=黑体", "CONTENTSIZE=250", "HEADSIZE=120"}));
  RegSysIni().WriteString("System\\Print", "ExcelXRate", "20");
  RegSysIni().WriteString("System\\Print", "ExcelYRate", "500");
  RegSysIni().WriteString("System\\Print", "ExcelPageRate", "120");
  TPrintTableBase t(nullptr);
  t.SetPrintEnv(Setup.Env());  // the registry's rates come in the print environment
  EXPECT_DOUBLE_EQ(t.ExcelXRate(), 50);
  EXPECT_DOUBLE_EQ(t.ExcelYRate(), 200);
  EXPECT_DOUBLE_EQ(t.ExcelPageRate(), 120);
  EXPECT_EQ(t.OutExcelType(), kDefaultOutExcelType);

  t.SetCanvas(Device.Get(), 6600, 4800);
  // TextHi 80: title 2 x 80 x 100 %, body 80 x 200 %, head 80 x 120 %.
  EXPECT_EQ(t.TitleFontName, "宋体");
  EXPECT_EQ(t.FontName, "黑体");
  EXPECT_EQ(t.FontSize, -160);
  EXPECT_EQ(t.HeadSize, -96);
  EXPECT_EQ(Device->GetFont().Height, -160);
  // The page setup's own rates (100 by default) replace the registry's.
  EXPECT_DOUBLE_EQ(t.ExcelXRate(), 100);
  // Pens of the table's line widths: Round(600 x mm / 25.41 + 0.5).
  EXPECT_EQ(t.SinglePenWidth(), 4);
  t.DoubleLineWidth = 2 * t.SingleLineWidth;
  EXPECT_EQ(t.DoublePenWidth(), 8);
}

TEST_F(PrintTableBaseTest, SheetOfAMergedPageGetsItsOffsetAndCrosses) {
  Setup.Write("PRINTER0",
              With(kBaseMargins, {"MergePage=1", "MergeUserDef=1", "MergeWidth=0.5", "VPaperWidth=30", "VPaperHeight=40"}));
  TPrintTableBase t(nullptr);
  t.SetPrintEnv(Setup.Env());
  t.SetCanvas(Device.Get(), 6600, 4800);
  ASSERT_EQ(t.GetSubPageCount(1), 4);
  // Sheet 3 is row 1, column 0: crosses at its top-left, top-right and bottom-right corners.
  EXPECT_FALSE(t.ReLoadTable(1, 3));
  EXPECT_EQ(t.CurRow(), 1);
  EXPECT_EQ(t.CurCol(), 0);
  EXPECT_EQ(t.YOftPaper, 6600 - 600 - 118);
  EXPECT_EQ(t.XOftPaper, 0);
  EXPECT_EQ(t.PageTop(), 118 - (6600 - 600 - 118));
  EXPECT_EQ(t.PageLeft(), 600);
  // Each cross: a horizontal and a vertical line of half-length 19 through its centre.
  std::vector<std::pair<int, int>> centres;
  for (size_t i = 0; i + 1 < Device->Lines.size(); i += 2) {
    const auto& h = Device->Lines[i];
    const auto& v = Device->Lines[i + 1];
    EXPECT_EQ(h.X2 - h.X1, 38);
    EXPECT_EQ(v.Y2 - v.Y1, 38);
    centres.emplace_back(v.X1, h.Y1);
  }
  const std::vector<std::pair<int, int>> expected = {{118, 118}, {4682, 118}, {4682, 6482}};
  EXPECT_EQ(centres, expected);

  // Without the sign nothing is drawn; the first sheet of a row keeps the page's own origin.
  Device->ClearDrawing();
  t.SetDrawPosSign(false);
  t.ReLoadTable(1, 1);
  EXPECT_TRUE(Device->Lines.empty());
  EXPECT_EQ(t.PageTop(), 600);
  EXPECT_EQ(t.PageLeft(), 600);
}

TEST_F(PrintTableBaseTest, TransTextEvaluatesExpressionsAndReplacesFirstPlaceholders) {
  TPrintTableBase t(nullptr);
  t.SetPrintEnv(Setup.Env());
  t.PageNum = 2;
  t.PageCount = 5;
  t.PageNumBase = 10;
  t.UpdateTransTable("工程", "教学楼");
  t.UpdateTransTable("X", "=2+2");
  t.UpdateTransTable("工程", "办公楼");  // replaces the pair of that name
  EXPECT_EQ(t.TransTable(), (std::vector<std::string>{"工程=办公楼", "X==2+2"}));
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"=1+2", "3"},
      {"", ""},
      {"%页%-%页%", "2/5-%页%"},  // only the first occurrence
      {"第%页码%页 共%总页数%页", "第12页 共5页"},
      {"%原页码%/%原总页数%", "2/5"},
      {"%工程%", "办公楼"},
      {"%X%", "=2+2"},  // a substituted value is never evaluated
  };
  for (const Case& c : cases) EXPECT_EQ(t.TransText(c.text), c.printed) << c.text;
  t.SetDefaultTotalPage(9);
  EXPECT_EQ(t.TransText("%页%"), "2/9");
  std::string text = "a%n%b%n%";
  TPrintTableBase::ReplaceField(text, "n", "1");
  EXPECT_EQ(text, "a1b%n%");
}

TEST_F(PrintTableBaseTest, HeaderAndFooterAreDrawnOnTheirLinesWithOverridesKept) {
  Setup.Write("PRINTER0", With(kBaseMargins, {"PHeadLineType=1", "PHeadLeft=页眉", "PFootMid=第%页%页"}));
  TPrintTableBase t(nullptr);
  t.SetPrintEnv(Setup.Env());
  t.SetCanvas(Device.Get(), 6600, 4800);
  t.PageNum = 1;
  t.PageCount = 3;
  t.SetHeaderDefs("左%页%", "", "[IMG=" + Setup.SystemPath("none.png") + "]右");
  Device->ClearDrawing();
  t.ApplyHeaderFooterDefs();

  // Header base line: 1 cm (236 pixels) below the sheet's top edge; the rule 5 pixels below
  // it with a pen of 5; texts of 9 points (75 pixels) stand on the base line.
  ASSERT_EQ(Device->Lines.size(), 1u);
  EXPECT_EQ(Device->Lines[0], (TRecordingDevice::TLine{600, 241, 4200, 241, 5}));
  std::vector<TRecordingDevice::TText> expected = {
      {600 + 75 / 4, 236 - 75, "左1/3", -75},                       // left
      {600 + 3600 - 37 - 75 / 4, 236 - 75, "右", -75},              // right; the missing picture left out
      {600 + (3600 - 5 * 75 / 2) / 2, 6600 - 236, "第1/3页", -75},  // footer, hanging from its line
  };
  EXPECT_EQ(Device->Texts, expected);
  // The overrides stay, untranslated; the page setup's own texts fill the rest.
  EXPECT_EQ(t.PageHead().Left, "左%页%");
  EXPECT_EQ(t.PageHead().Mid, "");
  EXPECT_EQ(t.PageFoot().Mid, "第%页%页");
}

namespace {

// A device that keeps header and footer and numbers its printed pages itself, as a workbook
// does: page fields "<P+n>" and "<N>", "&" doubled in plain text.
class TFieldDevice : public TRecordingDevice, public IPageFieldDevice {
  LUMTREX_CLASS(TFieldDevice, TRecordingDevice, IPageFieldDevice)
public:
  using TRecordingDevice::TRecordingDevice;
  int32_t SetHeaderFooter(const TPageHeadFootBase& header, const TPageHeadFootBase& footer) override {
    Kept.push_back(header.Left + "|" + footer.Mid);
    return 1;
  }
  std::string PageNumberField(int32_t offset) override { return "<P+" + std::to_string(offset) + ">"; }
  std::string PageCountField() override { return "<N>"; }
  std::string LiteralText(std::string_view text) override {
    std::string out;
    for (char c : text) out += c == '&' ? std::string("&&") : std::string(1, c);
    return out;
  }
  std::vector<std::string> Kept;
};

}  // namespace

// Such a device prints every page from one header and footer: it gets the page placeholders as
// its fields, not the numbers of the page at hand; the other placeholders are expanded.
TEST_F(PrintTableBaseTest, ADeviceThatNumbersItsPagesGetsPageFields) {
  Setup.Write("PRINTER0", With(kBaseMargins, {"PHeadLeft=%工程%", "PFootMid=第%页码%页 共%总页数%页"}));
  ComPtr<TFieldDevice> device(new TFieldDevice(4800, 6600, 600));
  TPrintTableBase t(nullptr);
  t.SetPrintEnv(Setup.Env());
  t.SetCanvas(device.Get(), 6600, 4800);
  t.UpdateTransTable("工程", "A&B");
  t.PageNum = 2;
  t.PageCount = 5;
  t.ApplyHeaderFooterDefs();
  t.PageNumBase = 10;
  t.SetDefaultTotalPage(40);
  t.ApplyHeaderFooterDefs();
  EXPECT_EQ(device->Kept, (std::vector<std::string>{"A&&B|第<P+0>页 共<N>页", "A&&B|第<P+10>页 共40页"}));
  EXPECT_TRUE(device->Texts.empty()) << "nothing drawn";
  EXPECT_EQ(t.PageFoot().Mid, "第%页码%页 共%总页数%页");
}

TEST_F(PrintTableBaseTest, PicturesByExtension) {
  QImage image(30, 15, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(Setup.SystemPath("mark.png"))));
  ASSERT_TRUE(image.save(QString::fromStdString(Setup.SystemPath("mark.gif")), "GIF") ||
              image.save(QString::fromStdString(Setup.SystemPath("mark.gif")), "PNG"));
  testing_support::WriteTextFile(Setup.SystemPath("mark.txt"), "x");

  EXPECT_FALSE(TPrintTableBase::LoadPictureFile(Setup.SystemPath("missing.png")).has_value());
  auto png = TPrintTableBase::LoadPictureFile(Setup.SystemPath("MARK.PNG"));  // case ignored
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->Image().width(), 30);
  EXPECT_TRUE(TPrintTableBase::LoadPictureFile(Setup.SystemPath("mark.gif")).has_value());
  EXPECT_THROW(TPrintTableBase::LoadPictureFile(Setup.SystemPath("mark.txt")), Exception);

  // The watermark: at (10 mm, 5 mm), 30 x 15 pixels at 150 dpi are 120 x 60 at 600 dpi.
  Setup.Write("PRINTER0", kBaseMargins);
  TPrintTableBase t(nullptr);
  t.SetPrintEnv(Setup.Env());
  t.SetCanvas(Device.Get(), 6600, 4800);
  t.DrawWaterMark(100, 50, Setup.SystemPath("mark.png"));
  t.DrawWaterMark(100, 50, Setup.SystemPath("missing.png"));
  ASSERT_EQ(Device->Pictures.size(), 1u);
  const TRect r = Device->Pictures[0];
  EXPECT_EQ(r.Left, 600 + 236);
  EXPECT_EQ(r.Top, 600 + 118);
  EXPECT_EQ(r.Width(), 120);
  EXPECT_EQ(r.Height(), 60);
}

TEST_F(PrintTableBaseTest, StreamKeepsGeometryHeaderAndOverrides) {
  Setup.Write("PRINTER0", With(kBaseMargins, {"MergePage=1", "RowCnt=2", "ColCnt=3", "PFootLeft=脚"}));
  TPrintTableBase t(nullptr);
  t.SetPrintEnv(Setup.Env());
  t.title = "标题", t.title2 = "副标题", t.TitleLabel = "标签", t.PageTypeNum = 0;
  t.SetCanvas(Device.Get(), 6600, 4800);
  t.SetTopDef1("左上"), t.SetBotDef2("右下");
  t.SetHeaderDefs("1", "2", "3");
  t.SetFooterDefs("4", "5", "6");
  TMemoryStream s;
  t.SaveToStream(s);
  s.SetPosition(0);
  TPrintTableBase back(nullptr);
  back.SetPrintEnv(Setup.Env());
  back.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(again.View(), s.View());
  EXPECT_EQ(back.ColCnt(), 3);
  EXPECT_EQ(back.PageWidth(), 3 * 3600);
  EXPECT_EQ(back.PageFoot().Left, "脚");
  EXPECT_EQ(back.BotDef2(), "右下");
  EXPECT_EQ(back.FooterDef3(), "6");

  // A copy takes the geometry but not the second title, the label or the overrides.
  TPrintTableBase copy(nullptr);
  copy.SetPrintEnv(Setup.Env());
  copy.AssignFrom(&t);
  EXPECT_EQ(copy.title, "标题");
  EXPECT_EQ(copy.title2, "");
  EXPECT_EQ(copy.TitleLabel, "");
  EXPECT_EQ(copy.TopDef1(), "");
  EXPECT_EQ(copy.RowCnt(), 2);
  EXPECT_EQ(copy.PageHeight(), 2 * 5400);
  EXPECT_EQ(copy.PageFoot().Left, "脚");
}

// A table reads the page-setup file of the print environment it was handed, never the
// program's: without one its page setup is the built-in defaults.
TEST_F(PrintTableBaseTest, ThePageSetupIsTheEnvironmentsFile) {
  Setup.Write("PRINTER0", With(kBaseMargins, {"CONTENTNAME=黑体"}));
  auto other = std::make_shared<TPrintEnv>(*Setup.Env());
  other->PageSetupFile = Setup.SystemPath("Other_PD.ini");
  std::ofstream(other->PageSetupFile, std::ios::binary) << platform::Utf8ToCp936("[PRINTER0]\r\nTOP=5\r\n");
  struct Case {
    const char* Name;
    std::shared_ptr<const TPrintEnv> Env;
    const char* Font;
    int Top;  // the page's top margin in pixels (600 dpi)
  };
  const Case cases[] = {
      {"the program's", Setup.Env(), "黑体", 600},
      {"another file", other, "宋体", 1181},
      {"none", nullptr, "宋体", 354},
  };
  for (const Case& c : cases) {
    TPrintTableBase t(nullptr);
    t.SetPrintEnv(c.Env);
    t.SetCanvas(Device.Get(), 6600, 4800);
    EXPECT_EQ(t.FontName, c.Font) << c.Name;
    EXPECT_EQ(t.GetPageTop(), c.Top) << c.Name;
  }
}

// The print environment of the stores takes each print setting of the registry, and the
// defaults of a default environment where the registry has none.
TEST_F(PrintTableBaseTest, TheEnvironmentOfTheStoresTakesTheRegistrysSettings) {
  const TPrintSettings defaults;
  const TPrintSettings unset = Setup.Env()->Settings;
  EXPECT_EQ(unset.OutExcelType, defaults.OutExcelType);
  EXPECT_EQ(unset.TableFooter, defaults.TableFooter);
  EXPECT_EQ(unset.AutoSaveTitle, defaults.AutoSaveTitle);
  EXPECT_EQ(unset.PrintPosEpsilon, defaults.PrintPosEpsilon);
  EXPECT_EQ(unset.DefaultExcelRate, defaults.DefaultExcelRate);
  EXPECT_EQ(unset.OutExcelNumString, defaults.OutExcelNumString);

  RegSysIni().WriteString("System\\Print", "OutExcelType", "3");
  RegSysIni().WriteString("System", "TableFooter", "编制单位");
  RegSysIni().WriteString("System", "AutoSaveTitle", "1");
  RegSysIni().WriteInteger("System", "PrintPosEpsilon", 7);
  RegSysIni().WriteInteger("System", "DefaultExcelRate", 90);
  RegSysIni().WriteBoolean("System\\Print", "OutExcelNumString", false);
  const std::shared_ptr<const TPrintEnv> env = Setup.Env();
  const TPrintSettings& s = env->Settings;
  EXPECT_EQ(s.OutExcelType, 3);
  EXPECT_EQ(s.TableFooter, "编制单位");
  EXPECT_TRUE(s.AutoSaveTitle);
  EXPECT_EQ(s.PrintPosEpsilon, 7);
  EXPECT_EQ(s.DefaultExcelRate, 90);
  EXPECT_FALSE(s.OutExcelNumString);
  EXPECT_EQ(env->PageSetupFile, Setup.SystemPath("X_PD.ini"));
  EXPECT_EQ(env->SystemDir, SysDir().System());
  // A table takes the spreadsheet kind of its environment until it sets its own.
  TPrintTableBase t(nullptr);
  EXPECT_EQ(t.OutExcelType(), defaults.OutExcelType);
  t.SetPrintEnv(env);
  EXPECT_EQ(t.OutExcelType(), 3);
  t.SetOutExcelType(2);
  t.SetPrintEnv(env);
  EXPECT_EQ(t.OutExcelType(), 2);
}
