// The user-defined report template: its file form (a real file written and read back), the
// version gates of older files, broken streams, the page-setup number, the root rule of print
// data, ranges, the definition node of rows and the number formats of printed cells.
#include <gtest/gtest.h>

#include <string>

#include "PrintMan/reports/UserDefReport.h"
#include "ReportTestSupport.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/TestFolders.h"

namespace printman {
using namespace testing_support;

namespace {

constexpr const char* kTemplateSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<VqDataPacket Name="示例" _Alias="工程" _AtrAlias="名称=Name">
  <Items _ItemType="Item" _Alias="清单"><Item Mc="a" _AtrAlias="名称=Mc"/></Items>
</VqDataPacket>)";

// A template with every stored field set to something other than its default.
void FillTemplate(TUserDefReportBase& t, const std::string& folder) {
  report_test::RegisterReportClass();
  t.SetRowCount(3);
  t.SetColCount(4);
  t.SetCellValue(1, 1, "[名称]");
  TCellRowRpt* row = t.RowRpt(2);
  row->DataSource = "Items.Item";
  row->DataSourceLabel = "清单";
  row->DataSourceType = nvtList;
  row->Level = 1;
  row->PageType = tptBody;
  row->SetHeight(53);
  row->SetIsNoTotal(true);
  t.RowRpt(1)->PageType = tptHead;
  WriteTextFile(folder + "/sample.xml", kTemplateSample);
  t.LoadTemplate(folder + "/sample.xml");
  t.Title = "分部分项工程量清单";
  t.WaterMarkX = 11;
  t.WaterMarkY = 12;
  t.WaterMarkFile = "wm.png";
  t.Options = uoIsTotal2 | uoUseTotalFmtDef | 0x40;
  t.Paper.LineHeight = 2.5;
  t.Paper.PageHead.FontLeft.FontName = "黑体";
  t.HzTable = true;
  t.FLName = "单位工程";
  t.XgTable = "Q_QDB";
  t.FunName = "GETDATA";
  t.Memo = "备注";
  t.SysSource = true;
  t.IsFxb = true;
  t.PrintDef = "PD1";
  t.SubHzTable = true;
  t.BottomType = 5;
  auto opt = std::make_unique<TOptionTblRec>();
  opt->VarName = "rate";
  t.AttribItems.AddItem(std::move(opt));
  auto range = std::make_unique<TCellRangeRpt>();
  range->Top = 2;
  range->Bottom = 2;
  range->Left = 2;
  range->Right = 4;
  range->DataSource = "VqDataPacket.Items.Item";
  range->DataSourceLabel = "工程/清单";
  t.RangeDefs.AddItem(std::move(range));
}

// Everything the file keeps, as text.
std::string Summary(TUserDefReportBase& t) {
  std::string s = t.Title + "|" + t.TemplateSource.substr(0, 12) + "|" + t.DataSource().Name + "|" +
                  std::to_string(t.WaterMarkX) + "," + std::to_string(t.WaterMarkY) + "," + t.WaterMarkFile + "|" +
                  std::to_string(t.Options) + "|" + std::to_string(t.Paper.LineHeight) + "," +
                  t.Paper.PageHead.FontLeft.FontName + "|" + std::to_string(t.HzTable) + t.FLName + t.XgTable +
                  t.FunName + t.Memo + std::to_string(t.SysSource) + std::to_string(t.IsFxb) + "|" + t.PrintDef +
                  "|" + std::to_string(t.SubHzTable) + "|" + std::to_string(t.BottomType) + "|" +
                  std::to_string(t.AttribItems.Count()) + "|" + std::to_string(t.RangeDefs.Count()) + "|";
  for (int r = 1; r <= t.GetRowCount(); ++r) {
    TCellRowRpt* row = t.RowRpt(r);
    s += row->DataSource + "," + row->DataSourceLabel + "," + std::to_string(row->DataSourceType) + "," +
         std::to_string(row->Level) + "," + std::to_string(row->PageType) + "," + std::to_string(row->Height()) +
         "," + std::to_string(row->DataStatus()) + ";";
  }
  return s + t.GetCellExpress(1, 1);
}

std::string TemplateBytes(const TUserDefReportBase& t) {
  TMemoryStream s;
  t.SaveToStream(s);
  return std::string(s.View());
}

}  // namespace

TEST(UserDefReportFile, SaveAndLoadKeepEveryField) {
  TempFolder dir;
  TUserDefReportBase t(nullptr);
  FillTemplate(t, dir.Path());
  t.FileName = "x.uRpt";
  t.ShowCellColor = true;
  ASSERT_TRUE(t.SaveReportToFile(dir / "a.uRpt"));

  TUserDefReportBase back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(dir / "a.uRpt"));
  EXPECT_EQ(Summary(back), Summary(t));
  EXPECT_EQ(back.FileName, "");         // not in the file
  EXPECT_FALSE(back.ShowCellColor);     // not in the file
  EXPECT_EQ(back.Options & 0x40, 0x40);  // unknown bits survive
  EXPECT_EQ(back.DataSource().GetAliasPath(back.DataSource().GetNode("VqDataPacket.Items.Item")), "工程/清单");

  // The header, read by an independent reader: tag, version 2008, name and table type 1003.
  std::string out;
  ASSERT_EQ(RunPython(R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
def s(p):
    n = struct.unpack_from('<H', b, p)[0]
    return b[p+2:p+2+n].decode('gbk'), p + 2 + n + 1
tag, p = s(0)
ver = struct.unpack_from('<i', b, p)[0]
name, p = s(p + 4)
print(tag, ver, name)
)PY", {dir / "a.uRpt"}, out), 0) << out;
  EXPECT_EQ(out, "UDRPT 2008 用户定义报表\n");

  // The XML form keeps the same fields.
  platform::XmlDocument doc;
  platform::XmlNode node = doc.Node().AppendElement("UDRPT");
  t.XMLEnCode(node);
  TUserDefReportBase fromXml(nullptr);
  fromXml.XMLDecode(node);
  EXPECT_EQ(Summary(fromXml), Summary(t));
}

// The XML form of a filled template and of an empty one, kept as golden data (regenerate:
// testsupport/GoldenFile.h); the golden text reads back into an equal template.
TEST(UserDefReportFile, XmlMatchesTheGoldenTextAndReadsBack) {
  TempFolder dir;
  TUserDefReportBase t(nullptr);
  FillTemplate(t, dir.Path());
  // A parser reads line ends in element text as LF alone: a sample without them reads back
  // byte for byte.
  t.TemplateSource = "<VqDataPacket Name=\"示例\" _Alias=\"工程\"/>";
  TUserDefReportBase empty(nullptr);
  auto xmlOf = [](const TUserDefReportBase& r) {
    platform::XmlDocument doc;
    r.XMLEnCode(doc.Node().AppendElement("UDRPT"));
    return doc.Text();
  };
  const std::string full = xmlOf(t);
  std::string text = "== filled template xml\n" + testsupport::GoldenLine(full);
  text += "== empty template xml\n" + testsupport::GoldenLine(xmlOf(empty));
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/user_def_report_xml.golden", text));

  platform::XmlDocument doc;
  ASSERT_TRUE(doc.TryLoadText(full));
  TUserDefReportBase back(nullptr);
  back.XMLDecode(doc.Node().FirstChild());
  EXPECT_EQ(Summary(back), Summary(t));
  EXPECT_EQ(xmlOf(back), full);
  // An empty template's text empties a filled one.
  platform::XmlDocument emptyDoc;
  ASSERT_TRUE(emptyDoc.TryLoadText(xmlOf(empty)));
  back.XMLDecode(emptyDoc.Node().FirstChild());
  EXPECT_EQ(back.Title, "");
  EXPECT_EQ(back.AttribItems.Count(), 0);
  EXPECT_EQ(back.RangeDefs.Count(), 0);
  EXPECT_FALSE(back.IsFxb);
  EXPECT_EQ(back.Paper.LineHeight, empty.Paper.LineHeight);
}

TEST(UserDefReportFile, OlderVersionsReadTheirFieldsOnly) {
  TempFolder dir;
  TUserDefReportBase source(nullptr);
  FillTemplate(source, dir.Path());
  struct Case {
    int32_t version;
    bool options, sourceFields, printDef, attribs;
  };
  const Case cases[] = {
      {2001, false, false, false, false},
      {2003, true, true, false, false},
      {2004, true, true, true, false},
      {2007, true, true, true, true},
  };
  for (const Case& c : cases) {
    TUserDefReportBase old(nullptr);
    old.AssignFrom(&source);
    old.SetWrittenVersion(c.version);
    const std::string bytes = TemplateBytes(old);
    TUserDefReportBase back(nullptr);
    back.PrintDef = "left over";
    auto range = std::make_unique<TCellRangeRpt>();
    back.RangeDefs.AddItem(std::move(range));
    TReadOnlyMemoryStream in(bytes);
    back.LoadFromStream(in);
    SCOPED_TRACE(c.version);
    EXPECT_EQ(back.Title, source.Title);
    EXPECT_EQ(back.WaterMarkFile, "wm.png");
    EXPECT_EQ(back.DataSource().Name, "VqDataPacket");
    EXPECT_EQ(back.Options, c.options ? source.Options : 0);
    EXPECT_EQ(back.Paper.LineHeight, c.options ? 2.5 : 1.75);
    EXPECT_EQ(back.FunName, c.sourceFields ? "GETDATA" : "");
    EXPECT_EQ(back.PrintDef, c.printDef ? "PD1" : "");
    EXPECT_EQ(back.AttribItems.Count(), c.attribs ? 1 : 0);
    EXPECT_EQ(back.RangeDefs.Count(), 0);
    EXPECT_EQ(back.RowRpt(2)->DataSource, "Items.Item");
  }
}

TEST(UserDefReportFile, EveryTruncatedPrefixLeavesTheTemplateUnchanged) {
  TempFolder dir;
  TUserDefReportBase source(nullptr);
  FillTemplate(source, dir.Path());
  const std::string bytes = TemplateBytes(source);
  TUserDefReportBase target(nullptr);
  target.Title = "原来的";
  target.SetRowCount(2);
  const std::string before = Summary(target);
  // Every prefix length near the ends and a stride through the middle.
  for (size_t n = 0; n < bytes.size(); n += (n < 200 || n + 200 > bytes.size()) ? 1 : 7) {
    const std::string prefix = bytes.substr(0, n);
    TReadOnlyMemoryStream in(prefix);
    EXPECT_ANY_THROW(target.LoadFromStream(in)) << n;
    ASSERT_EQ(Summary(target), before) << n;
  }
  // A wrong tag is refused in the system's words.
  std::string wrong = bytes;
  wrong[4] = 'X';
  TReadOnlyMemoryStream in(wrong);
  EXPECT_EQ(MessageOf([&] { target.LoadFromStream(in); }), "错误的文件类型");
  EXPECT_EQ(Summary(target), before);
}

TEST(UserDefReport, PageNumIsTheDigestsLastFourBytes) {
  TUserDefReportBase t(nullptr);
  auto expected = [](const std::string& text) {
    std::string out;
    EXPECT_EQ(RunPython("import hashlib,struct,sys\n"
                        "d=hashlib.md5(sys.argv[1].encode('gbk')).digest()\n"
                        "print(struct.unpack('>i', d[-4:])[0])",
                        {text}, out), 0);
    return std::stoi(out);
  };
  EXPECT_EQ(t.PageNum(), expected(""));
  t.Title = "工程量清单";
  EXPECT_EQ(t.PageNum(), expected("工程量清单"));
  t.FileName = "/tmp/报表/a.uRpt";
  EXPECT_EQ(t.PageNum(), expected("/tmp/报表/a.uRpt"));
  TUserDefReportBase other(nullptr);
  other.FileName = t.FileName;
  EXPECT_EQ(other.PageNum(), t.PageNum());
}

TEST(UserDefReport, RootRuleRangesAndDefinitionNodes) {
  platform::XmlDocument doc;
  doc.LoadText("<?xml version=\"1.0\"?><vqdatapacket/>");
  EXPECT_FALSE(TUserDefReportBase::GetRootNode(doc));
  doc.LoadText("<?xml version=\"1.0\"?><!--c--><VqDataPacket a=\"1\"/>");
  EXPECT_EQ(TUserDefReportBase::GetRootNode(doc).AttributeValue("a"), "1");

  TempFolder dir;
  TUserDefReportBase t(nullptr);
  FillTemplate(t, dir.Path());
  auto overlap = std::make_unique<TCellRangeRpt>();
  overlap->Top = 1;
  overlap->Bottom = 3;
  overlap->Left = 1;
  overlap->Right = 4;
  t.RangeDefs.AddItem(std::move(overlap));
  EXPECT_EQ(t.FindRange(3, 2), t.RangeDefs.Range(0));  // the one defined first
  EXPECT_EQ(t.FindRange(1, 2), t.RangeDefs.Range(1));
  EXPECT_EQ(t.FindRangeRow(2), t.RangeDefs.Range(1));
  EXPECT_EQ(t.FindRange(5, 2), nullptr);

  EXPECT_EQ(t.GetDataSourceRow(1), nullptr);
  EXPECT_EQ(t.GetDataSourceRow(3), t.RowRpt(2));
  EXPECT_EQ(t.ResolveDefNode(1), &t.DataSource());
  EXPECT_EQ(t.ResolveDefNode(3), t.DataSource().GetNode("VqDataPacket.Items.Item"));
  t.RowRpt(2)->DataSource = "Nothing.X";
  EXPECT_EQ(t.ResolveDefNode(2), nullptr);

  // A sample without the root changes nothing.
  WriteTextFile(dir / "bad.xml", "<Other/>");
  t.LoadTemplate(dir / "bad.xml");
  EXPECT_EQ(t.DataSource().Name, "VqDataPacket");
  WriteTextFile(dir / "broken.xml", "<VqDataPacket><");
  t.LoadTemplate(dir / "broken.xml");
  EXPECT_EQ(t.DataSource().Name, "VqDataPacket");
}

TEST(UserDefReport, LogicalUnits) {
  EXPECT_EQ(GetLogicSize(12), 32);  // 32.5 goes to the even neighbour
  EXPECT_EQ(GetLogicSize(0), 0);    // 0.5 goes to the even 0
  EXPECT_EQ(GetLogicSize(20), 54);
  EXPECT_EQ(GetScreenSize(32), 12);
}

TEST(UserDefReport, PageHeadFontNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"黑体", "黑体"}, {"@黑体", "@黑体"}, {"方正姚体", "宋体"}, {"Arial", "宋体"}, {"黑", "宋体"}, {"", "宋体"}};
  for (const auto& [name, kept] : cases) EXPECT_EQ(NormaliseHeadFootFont(name), kept) << name;
  // Loading a template applies the rule to the page head and foot.
  TUserDefReportBase t(nullptr);
  t.Paper.PageFoot.FontMid.FontName = "Arial";
  TMemoryStream s;
  t.SaveToStream(s);
  const std::string bytes(s.View());
  TReadOnlyMemoryStream in(bytes);
  TUserDefReportBase back(nullptr);
  back.LoadFromStream(in);
  EXPECT_EQ(back.Paper.PageFoot.FontMid.FontName, "宋体");
}

TEST(TransRealFormat, FormatsPrintedNumbers) {
  struct Case {
    const char* text;
    const char* format;
    const char* printed;
  };
  const Case cases[] = {
      {"1234.5", "#,##0.00", "1,234.50"},
      {"-0.125", "0.00_(%", "(12.50%)"},
      {"0", "0.00;[-]", "-"},
      {"", "0.00;[-]", "-"},
      {"0", "0.00", ""},
      {"0", "#,##0.00", ""},
      {"0", "0.00;[0]", "0"},
      {"-123.5", "#,##0.00", "-123.50"},
      {"-1234.5", "#,##0.00", "-1,234.50"},
      {"1234", "#,##0.", "1,234"},  // a result without "." is grouped too
      {"1234567.891", "#,##0.##", "1,234,567.89"},
      {"2.50", "0.00#", "2.5"},
      {"0.125", "0.00", "0.13"},
      {"10.5", "[RMB]0.00", "壹拾圆伍角整"},
      // A field that holds nothing prints nothing in capitals (or the zero text); 0 is an amount.
      {"", "[RMB]0.00", ""},
      {"", "[RMB]0.00;[—]", "—"},
      {"0", "[RMB]0.00", "零圆整"},
      {"0.004", "[RMB]0.00", "零圆整"},
      {"-5", "0_(", "(5)"},
  };
  for (const Case& c : cases) EXPECT_EQ(TransRealFormat(c.text, c.format), c.printed) << c.text << " " << c.format;
}

}  // namespace printman
