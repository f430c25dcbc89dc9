#include "print/devices/PageRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "base/core/streams/MemoryStreams.h"
#include "platform/text/DateTime.h"
#include "platform/Exception.h"
#include "print/devices/PageInfo.h"
#include "platform/gfx/Canvas.h"
#include "testsupport/GuiApp.h"

#include <QImage>
#include "print/devices/PrintEnvStores.h"
#include "testsupport/GoldenPacket.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

void FillFont(TFontEx& f, const std::string& name, int size) {
  f.FontName = name;
  f.FontSize = size;
  f.FontColor = 0x123456;
  f.FontStyle = fsBold | fsUnderline;
}

void FillHeadFoot(TPageHeadFootBase& h, const std::string& tag) {
  h.Enabled = true;
  h.Pos = 150;
  h.LineType = 3;
  h.Left = tag + "左";
  h.Mid = "第%页码%页";
  h.Right = tag + "右";
  FillFont(h.FontLeft, "黑体", 10);
  FillFont(h.FontMid, "仿宋", 11);
  FillFont(h.FontRight, "楷体", 12);
  h.ImageFileLeft = "l.bmp";
  h.ImageFileMid = "m.bmp";
  h.ImageFileRight = "r.bmp";
}

// Every field set to a value other than its default.
void FillPageInfo(TPageInfoBase& p) {
  p.SetID(7);
  p.Top = 1.1;
  p.Left = 1.2;
  p.Bottom = 1.3;
  p.Right = 1.4;
  p.Rate = 95;
  p.IsPortrait = false;
  p.Bgmy = true;
  p.PaperNum = 3;
  p.PaperWidth = 25.7;
  p.PaperHeight = 36.8;
  p.VPaperWidth = 42;
  p.VPaperHeight = 59.4;
  p.RowCnt = 2;
  p.ColCnt = 3;
  p.MergePage = true;
  p.MergeUserDef = true;
  p.MergeWidth = 0.5;
  p.EnUserPaper = true;
  FillHeadFoot(p.PageHead, "头");
  FillHeadFoot(p.PageFoot, "脚");
  p.StartPageNum = 5;
  p.LineHeight = 2.25;
  p.TitleFontName = "黑体";
  p.TitleFontRate = 120;
  p.FontName = "宋体";
  p.FontRate = 90;
  p.HeadFontName = "楷体";
  p.HeadFontRate = 110;
  p.ExcelXRate = 80;
  p.ExcelYRate = 85;
  p.ExcelPageRate = 75;
}

std::string StreamBytes(TDataPacket& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

void LoadBytes(TDataPacket& p, const std::string& bytes) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
  p.LoadFromStream(s);
}

}  // namespace

TEST(PageRecords, PageInfoRoundTripsEveryFieldInStreamAndXml) {
  TPageInfoBase source;
  FillPageInfo(source);
  const std::string bytes = StreamBytes(source);
  // The header carries version 1010.
  int32_t version = 0;
  std::memcpy(&version, bytes.data(), 4);
  EXPECT_EQ(version, kPageInfoVersion);

  TPageInfoBase read;
  LoadBytes(read, bytes);
  EXPECT_EQ(StreamBytes(read), bytes);
  EXPECT_FALSE(read.IsPortrait);
  EXPECT_EQ(read.PageFoot.FontRight.FontName, "楷体");
  EXPECT_EQ(read.HeadFontRate, 110);

  TPageInfoBase fromXml;
  fromXml.SetXMLText(source.GetXMLText());
  EXPECT_EQ(StreamBytes(fromXml), bytes);
  // Scalars are attributes of the record's element, nested records child elements.
  const std::string xml = source.GetXMLText();
  EXPECT_NE(xml.find("Top=\"1.1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<PageHead"), std::string::npos);
  EXPECT_NE(xml.find("FontStyle=\"BU\""), std::string::npos);
}

TEST(PageRecords, OldLayoutReadsTheLandscapeByteAndKeepsTheFontNames) {
  // A version-1000 stream as older programs wrote it: the landscape byte in place of
  // IsPortrait, StartPageNum before the header and footer, no font names or rates.
  TMemoryStream s;
  StreamWriteInt(s, 1000);
  StreamWriteInt(s, 4);  // ID
  StreamWriteInt(s, 0);  // DataStatus
  StreamWriteWord(s, 0);
  for (double v : {2.0, 2.1, 2.2, 2.3, 90.0}) StreamWriteDouble(s, v);
  StreamWriteByte(s, 1);  // landscape
  StreamWriteBool(s, true);
  StreamWriteInt(s, 2);
  for (double v : {21.0, 29.7, 42.0, 59.4}) StreamWriteDouble(s, v);
  StreamWriteInt(s, 1);
  StreamWriteInt(s, 2);
  StreamWriteBool(s, true);
  StreamWriteBool(s, false);
  StreamWriteDouble(s, 1.0);
  StreamWriteBool(s, false);
  StreamWriteInt(s, 9);  // StartPageNum
  TPageHeadFootBase head, foot;
  FillHeadFoot(head, "旧");
  head.SaveToStream(s);
  foot.SaveToStream(s);
  StreamWriteDouble(s, 1.5);
  for (int v : {70, 71, 72}) StreamWriteInt(s, v);
  s.SetPosition(0);

  TPageInfoBase p;
  p.TitleFontName = "黑体";
  p.FontName = "仿宋";
  p.HeadFontRate = 130;
  p.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_FALSE(p.IsPortrait);
  EXPECT_EQ(p.ID(), 4);
  EXPECT_DOUBLE_EQ(p.Right, 2.3);
  EXPECT_EQ(p.StartPageNum, 9);
  EXPECT_EQ(p.PageHead.Left, "旧左");
  EXPECT_DOUBLE_EQ(p.LineHeight, 1.5);
  EXPECT_EQ(p.ExcelPageRate, 72);
  EXPECT_EQ(p.TitleFontName, "黑体");
  EXPECT_EQ(p.FontName, "仿宋");
  EXPECT_EQ(p.HeadFontRate, 130);
}

TEST(PageRecords, TruncatedPageInfoStreamsRaiseAndLeaveTheRecordAsItWas) {
  TPageInfoBase source;
  FillPageInfo(source);
  const std::string bytes = StreamBytes(source);
  TPageInfoBase before;
  before.Top = 9.5;
  before.PageHead.Left = "保留";
  const std::string kept = StreamBytes(before);
  // Every prefix of a complete stream is refused.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TPageInfoBase p;
    LoadBytes(p, kept);
    EXPECT_THROW(LoadBytes(p, bytes.substr(0, cut)), EReadError) << cut;
    EXPECT_EQ(StreamBytes(p), kept) << cut;
  }
}

TEST(PageRecords, FontStyleLettersInAnyOrder) {
  struct Case {
    const char* letters;
    uint8_t style;
  } cases[] = {{"SUIB", 15}, {"IB", 3}, {"BI", 3}, {"", 0}, {"bi", 0}, {"XSX", 8}};
  for (const Case& c : cases) {
    TFontEx f;
    f.SetXMLText(std::string("<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket FontStyle=\"") +
                 c.letters + "\"/>");
    EXPECT_EQ(f.FontStyle, c.style) << c.letters;
  }
  EXPECT_EQ(FontStyleToLetters(15), "BIUS");
  TFontEx missing;
  missing.FontStyle = 5;
  missing.SetXMLText("<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket/>");
  EXPECT_EQ(missing.FontStyle, 0);
}

TEST(PageRecords, HeadFootXmlMissingFontChildClearsThatFont) {
  TPageHeadFootBase h;
  FillHeadFoot(h, "x");
  std::string xml = h.GetXMLText();
  TPageHeadFootBase read;
  read.SetXMLText(xml);
  EXPECT_EQ(StreamBytes(read), StreamBytes(h));

  size_t at = xml.find("<FontMid");
  size_t end = xml.find("/>", at);
  xml.erase(at, end + 2 - at);
  read.SetXMLText(xml);
  EXPECT_TRUE(read.FontMid.FontName.empty());
  EXPECT_EQ(read.FontLeft.FontName, "黑体");
}

TEST(PageRecords, DataBindDefRoundTrips) {
  TDataBindDef d;
  d.PropPath = "a\\b";
  d.Source = "src";
  d.Group = "g";
  d.ValId = "v";
  d.EnEmpty = true;
  d.ChkType = 3;
  d.ChkExpr = "x>0";
  d.Hint = "提示";
  d.Right = "r";
  d.UserAttribs = "u";
  TDataBindDef s, x;
  LoadBytes(s, StreamBytes(d));
  x.SetXMLText(d.GetXMLText());
  EXPECT_EQ(StreamBytes(s), StreamBytes(d));
  EXPECT_EQ(StreamBytes(x), StreamBytes(d));
  x.Clear();
  EXPECT_FALSE(x.EnEmpty);
  EXPECT_TRUE(x.Hint.empty());
}

// The stream and XML bytes of every page record, fully populated, kept as golden data: a
// change in how a record is written shows as a difference here (regenerate: GoldenFile.h).
TEST(PageRecords, MatchTheGoldenBytes) {
  TFontEx font, emptyFont;
  FillFont(font, "宋体", 9);
  TPageHeadFootBase headFoot;
  FillHeadFoot(headFoot, "页眉");
  headFoot.SetID(3);
  TPageHeadFoot defaultHead;
  TPageInfoBase page;
  FillPageInfo(page);
  TPageInfoBase emptyPage;
  TDataBindDef bind;
  bind.SetID(2);
  bind.PropPath = "a\\b";
  bind.Source = "src";
  bind.Group = "组";
  bind.ValId = "v";
  bind.EnEmpty = true;
  bind.ChkType = 3;
  bind.ChkExpr = "x>0 & y<1";
  bind.Hint = "提示\r\n第二行";
  bind.Right = "r";
  bind.UserAttribs = "u=\"1\"";
  const std::pair<const char*, const TDataPacket*> cases[] = {
      {"FontEx", &font},           {"EmptyFontEx", &emptyFont},
      {"PageHeadFoot", &headFoot}, {"DefaultPageHeadFoot", &defaultHead},
      {"PageInfo", &page},         {"EmptyPageInfo", &emptyPage},
      {"DataBindDef", &bind},
  };
  std::string text;
  for (const auto& [name, packet] : cases) text += testsupport::GoldenPacketForms(name, *packet);
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/page_records.golden", text));
}

// -- INI forms and the page-setup file --------------------------------------------------------

TEST(PageSetupFile, EmptyHeaderSectionGivesTheDefaults) {
  TempFolder dir;
  TSysIni ini;
  ini.IniFileName = dir / "X_PD.ini";
  TPageHeadFootBase h;
  h.FontLeft.FontColor = 255;
  h.FontLeft.FontStyle = fsItalic;
  h.LoadFromInf(ini, "PRINTER1", "PHead");
  EXPECT_FALSE(h.Enabled);
  EXPECT_EQ(h.Pos, 100);
  EXPECT_EQ(h.LineType, 0);
  EXPECT_EQ(h.FontLeft.FontName, "宋体");
  EXPECT_EQ(h.FontRight.FontSize, 9);
  // Colours and styles have no INI form and stay.
  EXPECT_EQ(h.FontLeft.FontColor, 255);
  EXPECT_EQ(h.FontLeft.FontStyle, fsItalic);
}

TEST(PageSetupFile, EveryKeyRoundTrips) {
  TempFolder dir;
  const std::string file = dir / "X_PD.ini";
  TPageInfo source;
  FillPageInfo(source);
  source.SaveToFile(file, 3);
  TPageInfo read;
  read.LoadFromFile(file, 3);
  // Font colours and styles and the ID have no INI form.
  for (TPageHeadFootBase* h : {&source.PageHead, &source.PageFoot})
    for (TFontEx* f : {&h->FontLeft, &h->FontMid, &h->FontRight}) {
      f->FontColor = 0;
      f->FontStyle = 0;
    }
  source.SetID(0);
  EXPECT_EQ(StreamBytes(read), StreamBytes(source));
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("[PRINTER3]"), std::string::npos);
  EXPECT_NE(text.find("ORI=L"), std::string::npos);
  EXPECT_NE(text.find("BGMY=1"), std::string::npos);
  EXPECT_NE(text.find("PHeadFontLName="), std::string::npos);
}

TEST(PageSetupFile, FreshFileAndOddValues) {
  TempFolder dir;
  const std::string file = dir / "X_PD.ini";
  TPageInfo fresh;
  fresh.LoadFromFile(file, 1);
  EXPECT_DOUBLE_EQ(fresh.Top, 1.5);
  EXPECT_DOUBLE_EQ(fresh.Right, 1.5);
  EXPECT_EQ(fresh.PaperNum, 1);
  EXPECT_DOUBLE_EQ(fresh.PaperWidth, 21);
  EXPECT_DOUBLE_EQ(fresh.PaperHeight, 29.7);
  EXPECT_TRUE(fresh.IsPortrait);
  EXPECT_DOUBLE_EQ(fresh.LineHeight, 1.75);
  EXPECT_EQ(fresh.PageHead.Pos, 100);
  EXPECT_EQ(fresh.PageFoot.Pos, 100);
  EXPECT_EQ(fresh.ExcelPageRate, 100);

  struct Case {
    const char* key;
    const char* value;
    bool portrait;
    bool bgmy;
  } cases[] = {
      {"ORI", "l", false, false}, {"ORI", "X", false, false}, {"ORI", "p", false, false},
      {"ORI", "P", true, false},  {"BGMY", "true", true, false}, {"BGMY", "1", true, true},
  };
  for (const Case& c : cases) {
    std::ofstream(file) << "[printer2]\r\n" << c.key << "=" << c.value << "\r\nTOP=abc\r\n";
    TPageInfo p;
    p.LoadFromFile(file, 2);
    EXPECT_EQ(p.IsPortrait, c.portrait) << c.key << "=" << c.value;
    EXPECT_EQ(p.Bgmy, c.bgmy) << c.key << "=" << c.value;
    // A real that is not a number reads as its default.
    EXPECT_DOUBLE_EQ(p.Top, 1.5);
  }
}

TEST(PageSetupFile, OtherThreadsReadingTheProgramIniAreNotRedirected) {
  TempFolder dir;
  TSysIni program;
  program.IniFileName = dir / "X.INI";
  program.WriteString("S", "K", "program");
  const std::string pd = PageSetupFileNameFor(program.IniFileName);
  EXPECT_EQ(pd, dir / "X_PD.ini");
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!stop)
      if (program.ReadString("S", "K", "") != "program") ++wrong;
  });
  for (int i = 0; i < 20; ++i) {
    TPageInfo p;
    p.Initial();
    p.Top = i;
    p.SaveToFile(pd, 1);
    p.LoadFromFile(pd, 1);
  }
  stop = true;
  reader.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(program.ReadString("PRINTER1", "TOP", "none"), "none");
}

TEST(PageSetupFile, PageRangeInPixels) {
  TPageInfo p;
  p.Initial();
  p.Top = 0.5;
  p.PageHead.Pos = 150;
  p.PageFoot.Pos = 100;
  p.Bottom = 2;
  p.Left = 1;
  p.Right = 1.25;
  p.Rate = 99.5;
  p.IsPortrait = false;
  const int ppi = 600;
  const TPageRange r = p.GetPageRange(ppi);
  EXPECT_EQ(r.top, std::nearbyint(1.5 * ppi / 2.541));
  EXPECT_EQ(r.bottom, std::nearbyint(2 * ppi / 2.541));
  EXPECT_EQ(r.left, std::nearbyint(ppi / 2.541));
  EXPECT_EQ(r.right, std::nearbyint(1.25 * ppi / 2.541));
  EXPECT_EQ(r.rate, 100);  // halves to the even neighbour
  EXPECT_EQ(r.ori, 1);
  p.Rate = 100.5;
  EXPECT_EQ(p.GetPageRange(ppi).rate, 100);
}

TEST(PageSetupFile, PrintableWidthUsesTheOrientedPaperAndTheLeftAndRightMargins) {
  struct Case {
    bool portrait;
    double width, height, left, right, top, bottom;
    int32_t expected;
  };
  const Case cases[] = {
      {true, 21, 29.7, 1.5, 1.5, 2.5, 2.5, 1800},     // A4 portrait
      {false, 21, 29.7, 1.5, 1.5, 2.5, 2.5, 2670},    // landscape: the paper height, not top/bottom
      {false, 21, 29.7, 1.5, 1.5, 0.5, 9.0, 2670},    // top and bottom never count
      {true, 21, 29.7, 0.125, 0.125, 0, 0, 2076},     // each margin rounded on its own, halves to even
      {true, 21, 29.7, 0.375, 0, 0, 0, 2062},         // 37.5 rounds to 38
      {true, 10, 29.7, 6, 6, 0, 0, -200},             // margins wider than the paper
  };
  for (const Case& c : cases) {
    TPageInfo p;
    p.Initial();
    p.IsPortrait = c.portrait;
    p.PaperWidth = c.width;
    p.PaperHeight = c.height;
    p.Left = c.left;
    p.Right = c.right;
    p.Top = c.top;
    p.Bottom = c.bottom;
    EXPECT_EQ(p.PrintableWidth(), c.expected) << c.portrait << " " << c.left << " " << c.right;
  }
}

TEST(PageSetupFile, InitialLeavesUnnamedFields) {
  TPageInfo p;
  p.RowCnt = 4;
  p.ExcelXRate = 60;
  p.Initial();
  EXPECT_EQ(p.RowCnt, 4);
  EXPECT_EQ(p.ExcelXRate, 60);
  EXPECT_EQ(p.FontName, "宋体");
  EXPECT_EQ(p.StartPageNum, 1);
  EXPECT_EQ(kPageSizes[9].ID, "自定义纸张");
  EXPECT_DOUBLE_EQ(kPageSizes[1].Height, 29.7);
}

// -- Header and footer placeholders -----------------------------------------------------------

class FixedClockTranslator : public TTransPrnStr {
protected:
  TDateTime CurrentTime() override { return *platform::TryStrToDateTime("2024-3-5 08:07:09"); }
};

TEST(TransPrnStr, PagePlaceholders) {
  ComPtr<ITransPrnStr> t(new TTransPrnStr());
  t->SetPageCount(12);
  t->SetPageNum(3);
  EXPECT_EQ(t->TransStr("第%页码%页 共%总页数%页"), "第3页 共12页");
  t->SetDefaultTotalPage(20);
  EXPECT_EQ(t->TransStr("第%页码%页 共%总页数%页"), "第3页 共20页");
  EXPECT_EQ(t->TransStr("%原总页数%"), "12");
  EXPECT_EQ(t->TransStr("%页%"), "3/20");
  t->SetPageNumBase(10);
  EXPECT_EQ(t->TransStr("%页码%/%原页码%"), "13/3");
  // Only the first occurrence of a placeholder is replaced.
  EXPECT_EQ(t->TransStr("%原页码%%原页码%"), "3%原页码%");
  EXPECT_EQ(t->TransStr(""), "");
}

TEST(TransPrnStr, UserNamesDatesAndTime) {
  ComPtr<ITransPrnStr> t(new FixedClockTranslator());
  t->SetTransTable("公司=甲公司\r\n=无名\r\n无等号\r\n工程=a=b");
  EXPECT_EQ(t->GetTransTable(), "公司=甲公司\r\n=无名\r\n无等号\r\n工程=a=b\r\n");
  EXPECT_EQ(t->TransStr("%公司%,%公司%,%工程%,%无等号%"), "甲公司,%公司%,a=b,%无等号%");
  t->SetSysPrintDate("2023-1-9");
  EXPECT_EQ(t->TransStr("%年%年%月%月%日%日 %时间%"), "2023年01月09日 08:07:09");
  // A date that does not read gives today's.
  t->SetSysPrintDate("not a date");
  const platform::DateParts today = platform::DecodeDateTime(platform::Today());
  EXPECT_EQ(t->TransStr("%年%"), std::to_string(today.year));
}

TEST(TransPrnStr, RemoveBareLF) {
  TTransPrnStr t;
  EXPECT_EQ(t.RemoveBareLF("\na\r\nb\nc\r"), "a\r\nbc\r");
}

TEST(PageSetupFile, PageRangeOfACanvasUsesItsResolution) {
  EnsureGuiApp();
  // A 300 dpi image; QImage's resolution is set in dots per metre.
  QImage image(100, 100, QImage::Format_RGB32);
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  TCanvas canvas(image);
  TempFolder dir;
  const std::string file = dir / "X_PD.ini";
  TPageInfo p;
  p.LoadFromFile(file, 77);  // defaults: margins 1.5 cm, header at 1 cm
  EXPECT_EQ(p.GetPageRange(canvas.Font().PixelsPerInch).top,
            std::nearbyint(1.5 * canvas.PixelsPerInch() / 2.541));
  EXPECT_EQ(canvas.PixelsPerInch(), 300);
  // The page-setup file beside the program INI file has no section 987654: defaults again.
  EXPECT_EQ(LoadPageRange(PageSetupFileName(), canvas, 987654).left, std::nearbyint(1.5 * 300 / 2.541));
}
