// The built-in bill-of-quantities source over a fixture document: what the default options give
// (compared whole with a golden XML; regenerate with LUMTREX_UPDATE_GOLDEN=1 and check the
// file by hand), then the options that shape the data items, their numbers and the material
// lists, and the hooks of a small data-source library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintMan/sources/PrintDataSourceQz.h"
#include "PrintMan/tests/QdSourceFixture.h"
#include "base/core/records/XmlValues.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/ScopeExit.h"
#include "platform/text/CodePage.h"
#include "platform/xml/XmlDom.h"
#include "print/devices/PrintEnvStores.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace printman {
using qd_fixture::TOption;

namespace {

constexpr int32_t kBool = otBoolean;
constexpr int32_t kText = otString;

// The print data of the standard fixture's "Q_JJB" under the options.
std::string PrintData(const std::vector<TOption>& options, qd_fixture::TQdDocument* doc = nullptr) {
  qd_fixture::TQdDocument own;
  if (!doc) {
    qd_fixture::FillStandard(own);
    doc = &own;
  }
  auto report = qd_fixture::SysSourceReport(options);
  return TPrintDataSource_QZ::CreatePrintSource(doc->Jjb, *report, *PrintEnvFromStores());
}

// Texts selected by the XPath below the root, joined by " ".
std::string Select(const std::string& xml, const std::string& xpath) {
  platform::XmlDocument doc;
  doc.LoadText(xml);
  std::string out;
  for (const platform::XmlXPathItem& item : doc.DocumentElement().SelectNodes(xpath)) {
    if (!out.empty()) out += " ";
    out += item.Node ? item.Node.Text() : std::string(item.Attribute.Value());
  }
  return out;
}

// Each data item as its first container's kind and the code of its element: "QD:0101 ...".
std::string Items(const std::string& xml) {
  platform::XmlDocument doc;
  doc.LoadText(xml);
  std::string out;
  for (XmlNode xm = doc.DocumentElement().FindChild("XMList").FirstChild(); xm; xm = xm.NextSibling()) {
    XmlNode list = xm.FirstChild();
    std::string kind(list.Name());
    kind = kind.substr(0, kind.size() - 4);  // without "List"
    out += (out.empty() ? "" : " ") + kind + ":" + list.FirstChild().FindChild("Bm").Text();
  }
  return out;
}

// A recording logger, bound for the test.
ComPtr<TLevelRecordingLog> BindRecordingLog() {
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog());
  Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
  return log;
}

// The XML indented one element a line, for a readable golden file.
std::string Indented(const std::string& xml) {
  platform::XmlDocument doc;
  doc.LoadText(xml);
  XmlFormat(doc.DocumentElement());
  return doc.Text();
}

TEST(QdPrintSource, DefaultOptionsGiveOneDataItemPerBoqRow) {
  const std::string xml = PrintData({});
  EXPECT_EQ(Items(xml), "QD:010101001001 QD:010101002001 QD:010102001001");
  EXPECT_EQ(Select(xml, "//FBList | //FBXJList"), "");
  const std::string boq = "XMList/TPntXmItem/QDList/TPntQdItem/";
  EXPECT_EQ(Select(xml, boq + "Xh"), "1 2 3") << "the rows' own numbers";
  EXPECT_EQ(Select(xml, boq + "DEList/TPntDeItem/Xh"), "1 2 3") << "quota numbers run across the report";
  EXPECT_EQ(Select(xml, boq + "DEList/TPntDeItem/Xh1"), "1 1 1") << "restarting at each BOQ item";
  EXPECT_EQ(Select(xml, boq + "DEList/TPntDeItem/Gcl"), "1.000 0.100 0.200") << "three decimals by default";
  EXPECT_EQ(Select(xml, "@_Alias"), "分部分项工程量清单");
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/qd_print_default.xml", Indented(xml)));
}

// The BOQ item's lists: categories, the main, temporary-price and reviewed lists; the
// supplementary material and the price difference left out; the other-material-cost entry only
// in its own list. The quota item keeps the price difference in a category list but not in
// its "Clmx".
TEST(QdPrintSource, MaterialListsOfBoqAndQuotaItems) {
  const std::string xml = PrintData({});
  const std::string q1 = "XMList/TPntXmItem[1]/QDList/TPntQdItem/";
  struct TCase { std::string path; std::string codes; };
  const TCase cases[] = {
      {q1 + "AllCLList/CLItem/Cldm", "R001 C001"},
      {q1 + "RgCLList/CLItem/Cldm", "R001"},
      {q1 + "FcCLList/CLItem/Cldm", "C001"},
      {q1 + "ZyCLList/CLItem/Cldm", "C001"},
      {q1 + "QtCLList/CLItem/Cldm", "Q001"},
      {q1 + "DEList/TPntDeItem/Clmx/CLItem/Cldm", "R001 C001 SC2015_BCCL"},
      {q1 + "DEList/TPntDeItem/FcCLList/CLItem/Cldm", "C001 B001 SC2015_BCCL"},
      {q1 + "DEList/TPntDeItem/QtCLList/CLItem/Cldm", "Q001"},
      {"XMList/TPntXmItem[3]/QDList/TPntQdItem/ZgCLList/CLItem/Cldm", "Z001"},
      {"XMList/TPntXmItem[3]/QDList/TPntQdItem/SbCLList/CLItem/Cldm", "S001"},
      {"XMList/TPntXmItem[3]/QDList/TPntQdItem/PsCLList/CLItem/Cldm", "S001"},
      {"XMList/TPntXmItem[2]/QDList/TPntQdItem/JxCLList/CLItem/Cldm", "J001"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Select(xml, c.path + "/text()"), c.codes) << c.path;
  // Consumption per BOQ unit (100 m2): 2 / 100; the quota material's own consumption 0.5.
  EXPECT_EQ(Select(xml, q1 + "RgCLList/CLItem/Clhl"), "0.02000000000000");
  EXPECT_EQ(Select(xml, q1 + "DEList/TPntDeItem/RgCLList/CLItem/Clhl"), "0.50000000000000");
  EXPECT_EQ(Select(xml, q1 + "FcCLList/CLItem/Clmc"), "水泥 P.O42.5");
  // 60 of material price less cement 0.5 x 50 / 100: the other material cost.
  EXPECT_EQ(Select(xml, q1 + "Qtclf"), "59.75");
  // A temporary price: Zgdj and Zghj, no Cldj or Clhj.
  const std::string zg = "XMList/TPntXmItem[3]/QDList/TPntQdItem/ZgCLList/CLItem/";
  EXPECT_EQ(Select(xml, zg + "Zgdj") + "|" + Select(xml, zg + "Cldj") + "|" + Select(xml, zg + "Clhj"), "4000||");
}

// Division items and their subtotals: each subtotal right after the last row of its
// division, the inner before the outer; "P_OnlyCheck" sums the output BOQ items.
TEST(QdPrintSource, DivisionsAndSubtotals) {
  const std::vector<TOption> on = {{"P_IncFb", kBool, "TRUE"}, {"P_IncFbxj", kBool, "T"}};
  std::string xml = PrintData(on);
  EXPECT_EQ(Items(xml),
            "FB:0101 FB:010101 QD:010101001001 QD:010101002001 FBXJ:010101 FB:010102 QD:010102001001 "
            "FBXJ:010102 FBXJ:0101");
  EXPECT_EQ(Select(xml, "//FBXJList/TPntFbXjItem/Zhhj"), "999 350 600");
  EXPECT_EQ(Select(xml, "//FBXJList/TPntFbXjItem/Gcl"), "2 3 1") << "a subtotal shows the row's formula";
  std::vector<TOption> check = on;
  check.push_back({"P_OnlyCheck", kBool, "是"});
  xml = PrintData(check);
  EXPECT_EQ(Select(xml, "//FBXJList/TPntFbXjItem/Zhhj"), "250 350 600");
  EXPECT_EQ(Select(xml, "//FBXJList/TPntFbXjItem/Rgfh"), "100 100");  // 010101: no BOQ labour total
  EXPECT_EQ(Items(PrintData({{"P_IncFbxj", kBool, "TRUE"}})), "QD:010101001001 QD:010101002001 QD:010102001001")
      << "subtotals need divisions";
  EXPECT_EQ(Items(PrintData({{"P_IncFb", kBool, "TRUE"}, {"P_OnlyZyqd", kBool, "TRUE"}})), "QD:010101001001");
}

// A bill loaded without a total row (a bill of quantities states no total) starts with its
// first division: none of its rows is left out.
TEST(QdPrintSource, ABillWithoutATotalRowLosesNoRow) {
  qd_fixture::TQdDocument d;
  TGcsjFrame& j = *d.Jjb;
  qd_fixture::TQdDocument::Row(j, 2, 1, "0101", "土石方工程");
  qd_fixture::TQdDocument::Row(j, 3, 2, "010101001001", "平整场地", "100").Xh = "1";
  qd_fixture::TQdDocument::Row(j, 2, 1, "0104", "砌筑工程");
  qd_fixture::TQdDocument::Row(j, 3, 2, "010401004001", "多孔砖墙", "10").Xh = "2";
  EXPECT_EQ(Items(PrintData({{"P_IncFb", kBool, "TRUE"}, {"P_IncFbxj", kBool, "TRUE"}}, &d)),
            "FB:0101 QD:010101001001 FBXJ:0101 FB:0104 QD:010401004001 FBXJ:0104");
  qd_fixture::TQdDocument items;
  qd_fixture::TQdDocument::Row(*items.Jjb, 2, 2, "010101001001", "平整场地", "100");
  qd_fixture::TQdDocument::Row(*items.Jjb, 2, 2, "010401004001", "多孔砖墙", "10");
  EXPECT_EQ(Items(PrintData({}, &items)), "QD:010101001001 QD:010401004001");
}

// Options are read by name ignoring case and only with their own type; the later one wins.
TEST(QdPrintSource, OptionsAndNumbering) {
  struct TCase {
    const char* what;
    std::vector<TOption> options;
    std::string path;
    std::string expected;
  };
  const std::string boq = "XMList/TPntXmItem/QDList/TPntQdItem/";
  const TCase cases[] = {
      {"a text P_IncDezc is ignored", {{"P_IncDezc", kText, "FALSE"}}, boq + "DEList/TPntDeItem/Bm", "AA0001 AA0002 AB0001"},
      {"name in any case", {{"p_incdezc", kBool, "false"}}, boq + "DEList/TPntDeItem/Bm", ""},
      {"the later one wins", {{"P_IncDezc", kBool, "FALSE"}, {"P_INCDEZC", kBool, "TRUE"}}, boq + "DEList/TPntDeItem/Bm",
       "AA0001 AA0002 AB0001"},
      {"zero BOQ row and its quota rows skipped", {{"P_OnlyNoZero", kBool, "TRUE"}}, boq + "DEList/TPntDeItem/Bm",
       "AA0001 AB0001"},
      {"numbered by division", {{"P_IncFb", kBool, "TRUE"}, {"P_QdxhRule", kText, "按分部编排"}},
       boq + "Xh", "1 2 1"},
      {"quota numbers by division", {{"P_DexhRule", kText, "按分部编排"}}, boq + "DEList/TPntDeItem/Xh", "1 1 1"},
      {"quota numbers left empty", {{"P_DexhRule", kText, "按显示编排"}}, boq + "DEList/TPntDeItem/Xh", ""},
      {"main BOQ code marked", {{"P_Zyqdbm", kBool, "TRUE"}}, boq + "Bm", "010101001001* 010101002001 010102001001"},
      {"note after quota code and name", {{"P_DehHs", kBool, "TRUE"}, {"P_DemcHs", kBool, "TRUE"}},
       boq + "DEList/TPntDeItem[Sm]/Bm", "AA0001 换"},
      {"quantities as entered", {{"P_GclXsfs", kText, "按实际显示"}}, boq + "DEList/TPntDeItem/Gcl", "1 0.1 0.2"},
      {"quantities with 2 decimals", {{"P_GclXsfs", kText, "2"}}, boq + "DEList/TPntDeItem/Gcl", "1.00 0.10 0.20"},
      {"BOQ quantity as formula", {{"P_GclXsfs", kText, "计算式"}}, boq + "Gcl", "10*10"},
      {"features and work", {{"P_Tzgs", kText, "特征+工作内容"}}, "XMList/TPntXmItem[1]/QDList/TPntQdItem/Tz",
       "【项目特征】\n土壤类别：三类土\n【工作内容】\n场地找平"},
      {"labour-day price", {{"P_RgDj", kText, "88"}}, boq + "Grdjs", "88 88 88"},
      {"totals from the quota items", {{"P_RecalcQdhj", kBool, "TRUE"}}, boq + "Rgfh", "120 30 100"},
      {"totals stay 0 without quota items",
       {{"P_RecalcQdhj", kBool, "TRUE"}, {"P_IncDezc", kBool, "FALSE"}}, boq + "Rgfh", ""},
      {"other material cost in the combined lists", {{"P_DeClIncQt", kBool, "TRUE"}, {"P_DeClIncRg", kBool, "FALSE"}},
       "XMList/TPntXmItem[1]/QDList/TPntQdItem/AllCLList/CLItem/Cldm", "C001 Q001"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Select(PrintData(c.options), c.path), c.expected) << c.what;
}

// The analysis variant: no division items, quota consumption per BOQ unit, no quota materials.
TEST(QdPrintSource, AnalysisVariant) {
  qd_fixture::TQdDocument doc;
  qd_fixture::FillStandard(doc);
  auto report = qd_fixture::SysSourceReport({{"P_IncFb", kBool, "TRUE"}, {"P_IncFbxj", kBool, "TRUE"}});
  report->IsFxb = true;
  const std::string xml = TPrintDataSource_QZ::CreatePrintSource(doc.Jjb, *report);
  EXPECT_EQ(Items(xml), "QD:010101001001 QD:010101002001 QD:010102001001");
  const std::string de = "XMList/TPntXmItem/QDList/TPntQdItem/DEList/TPntDeItem/";
  EXPECT_EQ(Select(xml, de + "Hl"), "0.01000000000000 0.01000000000000 0.01000000000000");
  EXPECT_EQ(Select(xml, de + "Clmx | " + de + "RgCLList"), "");
  EXPECT_EQ(Select(xml, "XMList/TPntXmItem[1]/QDList/TPntQdItem/RgCLList/CLItem/Cldm"), "R001")
      << "BOQ materials stay";
}

// The analysis as it prints: a file whose resources say labour or machine only by their class
// (no cost category) keeps them out of the materials; each quota line's quantity per BOQ unit
// with the decimals it needs (0.00135 would print 0.0014 with four) and its amounts worked out
// from the printed figures, half up; the subtotals the sums of those amounts; each material's
// amount its printed quantity times its price; the other material cost what the material
// subtotal leaves; the labour-day price of the item's labour, or of the unit's.
TEST(QdPrintSource, AnalysisFiguresAddUpAsPrinted) {
  qd_fixture::TQdDocument doc;
  auto resource = [&](const char* code, const char* name, const char* kind, const char* unit, const char* price) -> TRcjRec& {
    TRcjRec& r = doc.Resource(code, name, "", "", price);
    r.Clfl = kind, r.Dw = unit;
    return r;
  };
  resource("R001", "综合工日", "人工", "工日", "150");
  resource("R002", "安装工日", "人工", "工日", "165");
  resource("J001", "挖掘机", "机械", "台班", "1150");
  resource("C001", "水", "材料", "m3", "4.5");
  resource("Z001", "地砖", "材料", "m2", "65").IsZg = true;
  TGcsjFrame& j = *doc.Jjb;
  using qd_fixture::TQdDocument;
  TQdDocument::Row(j, 1, 0, "", "分部分项清单", "", "0");
  TQdbRec& item = TQdDocument::Row(j, 2, 2, "010101004001", "挖基坑土方", "865.2", "1");
  item.Zhdj = "25.18", item.Clf = "0.13";
  auto quota = [&](const char* code, const char* gcl, const char* rgf, const char* clf, const char* jxf, const char* glf,
                   const char* lr) {
    TQdbRec& q = TQdDocument::Row(j, 3, 3, code, code, gcl, "1");
    q.Rgf = rgf, q.Clf = clf, q.Jxf = jxf, q.Glf = glf, q.Lr = lr;
  };
  quota("AA0015", "1.16802", "5400", "", "3680", "1634.4", "1089.6");  // 0.00135 per m3
  TQdDocument::Material(j, "R001", "42.05", "36");
  TQdDocument::Material(j, "J001", "3.74", "3.2");
  quota("AA0040", "0.8652", "750", "129", "6240", "1258.2", "838.8");  // 0.001 per m3
  TQdDocument::Material(j, "C001", "10.38", "12");
  TQdDocument::Material(j, "Z001", "0.8652", "1");
  TQdbRec& plain = TQdDocument::Row(j, 2, 2, "010101001001", "平整场地", "100", "1");
  plain.Zhdj = "4.95";
  quota("AA0001", "1", "495", "", "", "", "");

  auto report = qd_fixture::SysSourceReport({{"P_DeClIncRg", kBool, "FALSE"}, {"P_DeClIncJx", kBool, "FALSE"}});
  report->IsFxb = true;
  const std::string xml = TPrintDataSource_QZ::CreatePrintSource(doc.Jjb, *report);
  const std::string qd = "XMList/TPntXmItem[1]/QDList/TPntQdItem/";
  struct TCase {
    const char* what;
    std::string path;
    std::string expected;
  };
  const TCase cases[] = {
      {"labour and machines by their class", qd + "AllCLList/CLItem/Cldm", "C001 Z001"},
      {"labour by its class", qd + "RgCLList/CLItem/Cldm", "R001"},
      {"quantities per unit", qd + "DEList/TPntDeItem/FxSl", "0.00135 0.001"},
      {"overhead and profit per quota unit", qd + "DEList/TPntDeItem/FxGldj", "2724.00 2097.00"},
      {"labour amounts", qd + "DEList/TPntDeItem/FxRghj", "7.29 0.75"},
      {"material amounts", qd + "DEList/TPntDeItem/FxClhj", "0.13"},
      {"machine amounts (4.968, 6.24)", qd + "DEList/TPntDeItem/FxJxhj", "4.97 6.24"},
      {"overhead and profit amounts (3.6774, 2.097)", qd + "DEList/TPntDeItem/FxGlhj", "3.68 2.10"},
      {"subtotals", qd + "FxRgxj | " + qd + "FxClxj | " + qd + "FxJxxj | " + qd + "FxGlxj", "8.04 0.13 11.21 5.78"},
      {"material quantities (10.38 / 865.2, four significant digits)", qd + "AllCLList/CLItem/FxSl", "0.012 0.001"},
      {"material amounts at price", qd + "AllCLList/CLItem/FxHj", "0.05"},
      {"at provisional price (0.065 half up)", qd + "AllCLList/CLItem/FxZghj", "0.07"},
      {"other material cost", qd + "FxQtcl", "0.01"},
      {"the material subtotal split", qd + "FxClhjxj | " + qd + "FxZghjxj", "0.06 0.07"},
      {"the item's labour-day price", qd + "FxRgdj", "150.00元/工日"},
      {"the unit's labour-day prices", "XMList/TPntXmItem[2]/QDList/TPntQdItem/FxRgdj", "150.00、165.00元/工日"},
      {"no amounts of 0", "XMList/TPntXmItem[2]/QDList/TPntQdItem/FxClxj", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Select(xml, c.path), c.expected) << c.what;

  report->IsFxb = false;
  EXPECT_EQ(Select(TPrintDataSource_QZ::CreatePrintSource(doc.Jjb, *report), "//FxSl"), "") << "only the analysis";
}

// The quantity per BOQ unit of a quota line is the quota's quantity over the item's, a fraction
// that rarely ends (1.654 / 165.39 = 0.0100006…). Six decimals (0.010001) would give 58.31 for
// labour where the file has 58.30: the quantity prints with the fewest decimals at which the
// lines add up to the item's own figures, which add up to its composite unit price. A file whose
// figures no printing reaches keeps them as the subtotal; one whose figures do not add up to the
// composite unit price gets the lines' sums.
TEST(QdPrintSource, AnalysisQuantitiesGiveTheItemsOwnFigures) {
  struct TCase {
    const char* what;
    const char* rgf;   // the item's own labour cost per unit
    const char* zhdj;  // and its composite unit price
    const char* quantity;
    const char* amounts;    // of the quota line: labour, material, overhead and profit
    const char* subtotals;  // labour, material, overhead and profit
  };
  const TCase cases[] = {
      {"the file's figures reached", "58.30", "130.01", "0.01", "58.30 52.47 19.24", "58.30 52.47 19.24"},
      {"figures no quantity reaches stay the subtotal", "58.31", "130.02", "0.01", "58.30 52.47 19.24",
       "58.31 52.47 19.24"},
      {"figures that do not add up give way to the lines", "58.31", "131.00", "0.01", "58.30 52.47 19.24",
       "58.30 52.47 19.24"},
  };
  for (const TCase& c : cases) {
    qd_fixture::TQdDocument doc;
    doc.Resource("R001", "综合工日", "", "1", "150");
    TGcsjFrame& j = *doc.Jjb;
    using qd_fixture::TQdDocument;
    TQdDocument::Row(j, 1, 0, "", "分部分项清单", "", "0");
    TQdbRec& item = TQdDocument::Row(j, 2, 2, "011204003001", "块料墙面", "165.39", "1");
    item.Zhdj = c.zhdj, item.Rgf = c.rgf, item.Clf = "52.47", item.Glf = "11.54", item.Lr = "7.70";
    TQdbRec& quota = TQdDocument::Row(j, 3, 3, "B0001", "块料墙面", "1.654", "1");
    quota.Rgf = "5830", quota.Clf = "5247", quota.Glf = "1154.4", quota.Lr = "769.6";
    auto report = qd_fixture::SysSourceReport({});
    report->IsFxb = true;
    const std::string xml = TPrintDataSource_QZ::CreatePrintSource(doc.Jjb, *report);
    const std::string qd = "XMList/TPntXmItem/QDList/TPntQdItem/";
    const std::string de = qd + "DEList/TPntDeItem/";
    EXPECT_EQ(Select(xml, de + "FxSl"), c.quantity) << c.what;
    EXPECT_EQ(Select(xml, de + "FxRghj | " + de + "FxClhj | " + de + "FxGlhj"), c.amounts) << c.what;
    EXPECT_EQ(Select(xml, qd + "FxRgxj | " + qd + "FxClxj | " + qd + "FxGlxj"), c.subtotals) << c.what;
  }
}

// The bill's provisional sums have one source, the provisional materials table: its total is
// shared out over the items with a provisional price, in proportion to that price times the
// quantity, so that the items and any run of them add up to it; the bill frame's ZGJHJ (what the
// summaries' macros ask) gives the same sums. Without amounts in that table each item keeps its
// price times its quantity.
TEST(QdPrintSource, ProvisionalSumsAreSharesOfTheMaterialsTable) {
  struct TCase {
    const char* what;
    const char* table;   // the materials table's amount, "" for none
    const char* shares;  // of the three items
    const char* jjb;     // ZGJHJ of the whole item table
    const char* first;   // ZGJHJ of the rows up to the second item
  };
  const TCase cases[] = {
      {"the table's 999.97 shared by 100 : 200 : 700.01", "999.97", "100.00 199.99 699.98", "999.97", "100"},
      {"no amount in the table", "", "100.00 200.00 700.01", "1000.01", "100"},
  };
  for (const TCase& c : cases) {
    qd_fixture::TQdDocument doc;
    auto table = std::make_unique<TRcjhzb>(doc.Doc);
    table->SetTableName("Q_ZGCLB");
    auto* provisional = static_cast<TRcjhzb*>(doc.Doc->AddTable(std::move(table)));
    auto material = std::make_unique<TRcjRec>();
    material->deep = 1, material->Cldm = "C001", material->Je = c.table;
    provisional->recs()->Add(std::move(material));
    TGcsjFrame& j = *doc.Jjb;
    using qd_fixture::TQdDocument;
    TQdDocument::Row(j, 1, 0, "", "分部分项清单", "", "0");
    const std::pair<const char*, const char*> items[] = {{"10", "10"}, {"20", "10"}, {"70.001", "10"}};
    int n = 0;
    for (const auto& [price, quantity] : items)
      TQdDocument::Row(j, 2, 2, "01010100100" + std::to_string(++n), "项目", quantity, "1").Zgdj = price;
    auto report = qd_fixture::SysSourceReport({});
    const std::string xml = TPrintDataSource_QZ::CreatePrintSource(doc.Jjb, *report);
    EXPECT_EQ(Select(xml, "//TPntQdItem/FxZgjhj"), c.shares) << c.what;
    TVarList all{Variant(int32_t(0)), Variant(int32_t(-1))}, first{Variant(int32_t(0)), Variant(int32_t(2))};
    Variant value;
    ASSERT_TRUE(j.ExpGetFunc("ZGJHJ", all, value)) << c.what;
    EXPECT_EQ(value.AsString(), c.jjb) << c.what;
    ASSERT_TRUE(j.ExpGetFunc("ZGJHJ", first, value)) << c.what;
    EXPECT_EQ(value.AsString(), c.first) << c.what;
  }
}

// The built-in source hands its document on without a text; the layout's node is the same tree
// as the one its text parses to, and the text keeps the gb2312 declaration.
TEST(QdPrintSource, DocumentGoesOnWithoutText) {
  qd_fixture::TQdDocument doc;
  qd_fixture::FillStandard(doc);
  auto report = qd_fixture::SysSourceReport({});
  const TPrintData data = TPrintDataSource_QZ::CreatePrintData(doc.Jjb, *report);
  ASSERT_TRUE(data.Document);
  EXPECT_EQ(data.Text, "");
  const std::string text = data.XmlText();
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket ", 0), 0u) << text.substr(0, 80);
  const TPrintDataNode direct = data.DataNode();
  const TPrintDataNode parsed = PrintDataNodeOfText(text);
  ASSERT_TRUE(direct);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(direct.Node.Xml(), parsed.Node.Xml());
  EXPECT_NE(direct.Node.Xml().find("<Bm>010101001001</Bm>"), std::string::npos);

  TPrintData script;
  script.Text = "<VqDataPacket><A>1</A></VqDataPacket>";
  EXPECT_EQ(script.XmlText(), script.Text);
  EXPECT_EQ(script.DataNode().Node.Xml(), script.Text);
  script.Text = "<VqDataPacket>";
  EXPECT_FALSE(script.DataNode()) << "a text that does not parse gives no node";
  script.Text = "<Other/>";
  EXPECT_FALSE(script.DataNode()) << "nor one without the root";
}

// "分部分项+措施清单" walks "Q_JJB" then "Q_CSB2"; by project the numbers run on.
TEST(QdPrintSource, BothItemTablesContinueTheNumbers) {
  const std::vector<TOption> both = {{"P_Qdnr", kText, "分部分项+措施清单"}, {"P_QdxhRule", kText, "按项目编排"}};
  std::string xml = PrintData(both);
  const std::string boq = "XMList/TPntXmItem/QDList/TPntQdItem/";
  EXPECT_EQ(Select(xml, boq + "Bm"), "010101001001 010101002001 010102001001 011701001001");
  EXPECT_EQ(Select(xml, boq + "Xh"), "1 2 3 4");
  EXPECT_EQ(Select(xml, boq + "DEList/TPntDeItem/Xh"), "1 2 3 4");
  xml = PrintData({{"P_Qdnr", kText, "措施清单"}});
  EXPECT_EQ(Select(xml, boq + "Bm"), "011701001001");
  EXPECT_EQ(Select(xml, boq + "Xh"), "1");
}

// A document without the item table the options ask for: the table is skipped and logged; the
// model still holds one data item with one empty BOQ item.
TEST(QdPrintSource, MissingItemTableIsSkippedAndLogged) {
  auto log = BindRecordingLog();
  qd_fixture::TQdDocument doc;
  qd_fixture::FillStandard(doc);
  doc.Doc->DeleteTable(doc.Csb);
  const std::string xml = PrintData({{"P_Qdnr", kText, "措施清单"}}, &doc);
  EXPECT_EQ(Select(xml, "XMList/TPntXmItem/QDList/TPntQdItem/@_AtrAlias"), std::string(DefaultQdAliasList(akQd)));
  EXPECT_EQ(Select(xml, "//Bm"), "");
  ASSERT_EQ(log->Lines().size(), 1u);
  EXPECT_NE(log->Lines()[0].find("Q_CSB2"), std::string::npos) << log->Lines()[0];
}

// With the developer switch the model is also saved in the work folder; a failed save is
// logged and the print data is made all the same.
TEST(QdPrintSource, DeveloperDumpGoesToTheWorkFolder) {
  testing_support::TempUserFolders user;
  testing_support::TempFolder work;
  const std::string oldWork = SysDir().Work();
  RegSysIni().WriteBoolean("SYSTEM", "Develope", true);
  auto restore = platform::ScopeExit([&] {
    RegSysIni().WriteBoolean("SYSTEM", "Develope", false);
    SysDir().SetWork(oldWork);
  });
  SysDir().SetWork(work.Path() + "/");
  const std::string xml = PrintData({});
  const std::string dump = testing_support::ReadTextFile(work / "QdTable.xml");
  EXPECT_EQ(dump.rfind("<?xml version=\"1.0\" encoding=\"gb2312\"?>", 0), 0u) << dump.substr(0, 80);
  EXPECT_NE(dump.find("010101001001"), std::string::npos);

  auto log = BindRecordingLog();
  SysDir().SetWork(work / "missing/folder/");
  EXPECT_EQ(PrintData({}), xml);
  ASSERT_EQ(log->Lines().size(), 1u);
  EXPECT_NE(log->Lines()[0].find("QdTable.xml"), std::string::npos) << log->Lines()[0];
}

// A report that is not a built-in source report, or a table that is not a project-data frame.
TEST(QdPrintSource, SysSourceNeedsAProjectDataFrame) {
  qd_fixture::TQdDocument doc;
  qd_fixture::FillStandard(doc);
  auto report = qd_fixture::SysSourceReport();
  EXPECT_EQ(TPrintDataSource_QZ::CreatePrintSource(doc.Clb, *report), "");
  EXPECT_EQ(TPrintDataSource_QZ::CreatePrintSource(nullptr, *report), "");
}

TEST(QdPrintSource, ParseVarListAndNameTests) {
  TPntVarList list;
  TPrintDataSource_QZ::ParseVarList(" A = 1 ,B,=x, C=2=3,,A=4", list);
  std::string text;
  for (const TVarRec& v : list) text += "[" + v.Name + "|" + v.Value + "]";
  EXPECT_EQ(text, "[A|1][|x][C|2=3][A|4]");
  for (const char* name : {"其他材料费", " 其 它 材料费 ", "其他\t材料费"})
    EXPECT_TRUE(TPrintDataSource_QZ::IsOtherMaterialName(name)) << name;
  EXPECT_FALSE(TPrintDataSource_QZ::IsOtherMaterialName("其他材料"));
  EXPECT_TRUE(TPrintDataSource_QZ::IsPriceDiffName("钢材补差"));
  EXPECT_FALSE(TPrintDataSource_QZ::IsPriceDiffName("钢材"));
}

// The hooks of a data-source library in the system folder.
class QdPrintSourceHooks : public qd_fixture::TQdLibraryTest {};

TEST_F(QdPrintSourceHooks, CaptionListsAndItemVariables) {
  WriteLibrary(
      "FUNCTION QdbAtrAlias(K)\r\n"
      "IF K = 3 THEN\r\n"
      "RETURN \"编码=Bm,附加=Bm1\"\r\n"
      "ENDIF\r\n"
      "RETURN \"\"\r\n"
      "FUNCTION SetQdSourceEx(I, T)\r\n"
      "RETURN \"Bm1=\" + T + STR(I) + \",Empty=,NoPair\"\r\n"
      "FUNCTION SetDeSourceEx(I, T)\r\n"
      "RETURN \"Row=\" + I\r\n"
      "FUNCTION SetTitleSource()\r\n"
      "RETURN \"Title=标题\"\r\n");
  const std::string xml = PrintData({});
  const std::string boq = "XMList/TPntXmItem/QDList/TPntQdItem/";
  EXPECT_EQ(Select(xml, boq + "@_AtrAlias"), "编码=Bm,附加=Bm1 编码=Bm,附加=Bm1 编码=Bm,附加=Bm1");
  EXPECT_EQ(Select(xml, boq + "Bm1"), "Q_JJB3 Q_JJB10 Q_JJB14");
  EXPECT_EQ(Select(xml, boq + "Empty"), "");
  EXPECT_EQ(Select(xml, boq + "DEList/TPntDeItem/Row"), "4 11 15");
  const std::string de(DefaultQdAliasList(akDe));
  EXPECT_EQ(Select(xml, boq + "DEList/TPntDeItem/@_AtrAlias"), de + " " + de + " " + de) << "other kinds keep theirs";
  EXPECT_EQ(Select(xml, "Title"), "标题");
}

TEST_F(QdPrintSourceHooks, FirstAndLastItemsFromHookXml) {
  WriteLibrary(
      "FUNCTION SetFirstXmSource(L, T, A)\r\n"
      "RETURN \"<R><\" + L + \"><\" + T + \" _AtrAlias='首=Mc'><mc>首项</mc><Zhhj>12.5</Zhhj><Note>n</Note></\" + T + "
      "\"><Other/></\" + L + \"><\" + L + \"><\" + T + \"><Mc>second list</Mc></\" + T + \"></\" + L + \"></R>\"\r\n"
      "FUNCTION SetLastXmSource(L, T, A)\r\n"
      "RETURN \"<R><\" + L + \"><\" + T + \"><Bm>W1</Bm></\" + T + \"></\" + L + \"></R>\"\r\n");
  const std::string xml = PrintData({});
  EXPECT_EQ(Items(xml), "FirstXm: QD:010101001001 QD:010101002001 QD:010102001001 LastXm:W1");
  const std::string first = "XMList/TPntXmItem[1]/FirstXmList/TPntFirstXmItem/";
  EXPECT_EQ(Select(xml, first + "Mc") + "|" + Select(xml, first + "Zhhj") + "|" + Select(xml, first + "Note"),
            "首项|12.5|n");
  EXPECT_EQ(Select(xml, first + "@_AtrAlias"), "首=Mc");
  EXPECT_EQ(Select(xml, "//LastXmList/TPntLastXmItem/@_AtrAlias"), std::string(DefaultQdAliasList(akLast)));
  EXPECT_EQ(Select(xml, "XMList/TPntXmItem[1]/FirstXmList/@_Alias"), "首项");
}

TEST_F(QdPrintSourceHooks, MalformedHookXmlIsSkippedAndLogged) {
  auto log = BindRecordingLog();
  WriteLibrary(
      "FUNCTION SetFirstXmSource(L, T, A)\r\n"
      "RETURN \"<R><\" + L + \">\"\r\n"
      "FUNCTION SetLastXmSource(L, T, A)\r\n"
      "RETURN \"no xml at all\"\r\n");
  const std::string xml = PrintData({});
  EXPECT_EQ(Items(xml), "QD:010101001001 QD:010101002001 QD:010102001001");
  const auto lines = log->Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("FirstXmList"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("LastXmList"), std::string::npos) << lines[1];
}

}  // namespace

}  // namespace printman
