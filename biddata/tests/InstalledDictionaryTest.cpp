// What the installation ships for reading bid files (share/: the node dictionary, the captions
// file and the document templates) reads files of the reference layout: it maps every element
// of the layout, and a file of that layout fills every table of the standard documents it
// carries, with the file's own totals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "biddata/BidModule.h"
#include "biddata/frames/ClInfoFrame.h"
#include "biddata/frames/DeepGcxxFrame.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/frames/PsqdclFrame.h"
#include "biddata/frames/ZhdjjsbFrame.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidHeader.h"
#include "biddata/load/BidLoader.h"
#include "biddata/model/BidRecords.h"
#include "biddata/model/GenTblBase.h"
#include "biddata/tables/QdXmmxb.h"
#include "biddata/tests/BidFixture.h"
#include "biddata/tests/SampleBid.h"
#include "doc/DocModule.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "platform/files/ZipArchive.h"
#include "platform/settings/IniFile.h"
#include "platform/xml/XmlDom.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using platform::XmlNode;

const std::string kShare = std::string(LUMTREX_SHARE_DIR) + "/";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One entry of a node dictionary as the loader sees it: its attributes and its pairs. Nested
// entries are listed flat; a name defined twice keeps its first definition.
struct TEntryInfo {
  std::map<std::string, std::string> Attrs;
  std::map<std::string, std::string> Pairs;
};
using TFlatDictionary = std::map<std::string, TEntryInfo>;

void Flatten(XmlNode element, TFlatDictionary& out) {
  for (XmlNode child = element.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement() || child.Name() == "ATTRIBUTES") continue;
    const std::string name(child.Name());
    if (!out.count(name)) {
      TEntryInfo& e = out[name];
      for (auto a = child.FirstAttribute(); a; a = a.Next()) e.Attrs[std::string(a.Name())] = a.Value();
      if (XmlNode map = child.FindChild("ATTRIBUTES"))
        for (auto a = map.FirstAttribute(); a; a = a.Next()) e.Pairs[std::string(a.Name())] = a.Value();
    }
    Flatten(child, out);
  }
}

TFlatDictionary ReadDictionary(const std::string& path) {
  platform::XmlDocument doc;
  doc.LoadBytes(ReadBytes(path));
  TFlatDictionary flat;
  Flatten(doc.DocumentElement(), flat);
  return flat;
}

TEST(InstalledDictionary, MapsEveryElementOfTheReferenceLayout) {
  const TFlatDictionary layout = ReadDictionary(std::string(TEST_DATA_DIR) + "/reference-layout.xml");
  const TFlatDictionary shipped = ReadDictionary(kShare + "LoadXmlDictionarySet_QD.xml");
  ASSERT_GT(layout.size(), 50u) << "the layout was read";
  for (const auto& [name, want] : layout) {
    SCOPED_TRACE(name);
    auto it = shipped.find(name);
    ASSERT_NE(it, shipped.end()) << "not mapped";
    EXPECT_EQ(it->second.Attrs, want.Attrs);
    for (const auto& [attr, prop] : want.Pairs) {
      auto pair = it->second.Pairs.find(attr);
      ASSERT_NE(pair, it->second.Pairs.end()) << attr;
      EXPECT_EQ(pair->second, prop) << attr;
    }
  }
  // Every entry of the shipped dictionary is an element: nothing else at the top level.
  platform::XmlDocument doc;
  doc.LoadBytes(ReadBytes(kShare + "LoadXmlDictionarySet_QD.xml"));
  for (XmlNode child = doc.DocumentElement().FirstChild(); child; child = child.NextSibling())
    EXPECT_TRUE(child.IsElement() || child.Type() == platform::XmlNodeType::Text) << child.Name();
}

TEST(InstalledDictionary, CaptionsFileShowsTheCodesOfProjectInformation) {
  platform::IniFile ini(kShare + "XMLFileInfor.ini");
  struct TCase {
    const char* Section;
    const char* Code;
    const char* Caption;
  };
  for (const TCase& c : {TCase{"数据类型", "3", "工程量清单"}, TCase{"数据类型", "4", "招标控制价"},
                         TCase{"数据类型", "5", "招标控制价（不含综合单价计算表）"}, TCase{"数据类型", "8", "其它"},
                         TCase{"结构类型", "1", "框架结构"}, TCase{"结构类型", "3", "框架剪力墙结构"},
                         TCase{"工程类别", "2", "二类"}, TCase{"工程类别", "4", "四类"}}) {
    EXPECT_EQ(ini.ReadString(c.Section, c.Code, "?"), c.Caption) << c.Section << " " << c.Code;
  }
  EXPECT_EQ(ini.ReadString("结构类型", "9", "9"), "9") << "a code without a caption stays";
}

// -- The sample bid file, loaded with what ships -------------------------------------------------

// Amounts as cents, from the texts of the file or of a table.
int64_t Cents(std::string_view text) {
  if (text.empty()) return 0;
  return std::llround(std::stod(std::string(text)) * 100);
}

std::string Value(TStrRec* rec, const char* name) {
  auto* row = ObjectAs<TGenTblBaseRec>(rec);
  return row ? row->GetValueByName(name) : std::string();
}

// Every row of a page and of its sub-tables.
int64_t RowCount(TDataPageBase& page) {
  int64_t n = 0;
  if (auto* table = ObjectAs<TGenTblBase>(&page)) n += table->RecCount();
  for (int i = 0; TDataPageBase* sub = page.GetSubTable(i); ++i) n += RowCount(*sub);
  return n;
}

// The elements below `element` (not itself) named `name`.
int CountElements(XmlNode element, std::string_view name) {
  int n = 0;
  for (XmlNode c = element.FirstChild(); c; c = c.NextSibling()) {
    if (!c.IsElement()) continue;
    if (c.Name() == name) ++n;
    n += CountElements(c, name);
  }
  return n;
}

XmlNode DictionaryChild(XmlNode element, std::string_view name) { return element.FindChild(name); }

struct TLoadCase {
  const char* Name;
  sample_bid::TSampleOptions Options;
};

// The bid data module over what the installation ships, and a folder for the files.
class InstalledBidModule : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    InitBidDataModule(GlobalObjManager());
  }
  void TearDown() override { FinalizeBidDataModule(); }
  // A load context of `file` with the shipped dictionary and templates.
  static TBidLoadContext Context(std::string file) {
    return TBidLoadContext(std::move(file), kShare + kBidDictionaryName, kShare, bid_fixture::AskTheBoundBox());
  }

  template <class T>
  static T& Page(TDoc& doc, const char* name) {
    auto* page = ObjectAs<T>(doc.TableByNameEx(name));
    if (!page) throw std::runtime_error(std::string("no page ") + name + " in " + doc.Head.Name);
    return *page;
  }
  static TGenTblBase& Table(TDoc& doc, const char* name) { return Page<TGenTblBase>(doc, name); }

  testing_support::TempFolder Dir;
};

class SampleLoad : public InstalledBidModule, public ::testing::WithParamInterface<TLoadCase> {
protected:

  // The rows of a fee table by name (Mc1), with their amounts.
  static std::map<std::string, int64_t> FeesByName(TGenTblBase& table) {
    std::map<std::string, int64_t> fees;
    for (int32_t i = 0; i < table.RecCount(); ++i)
      fees[Value(table.RecByIndex(i), "Mc1")] += Cents(Value(table.RecByIndex(i), "Je"));
    return fees;
  }
  static int64_t Sum(TGenTblBase& table, const char* prop, int level = 0) {
    int64_t sum = 0;
    for (int32_t i = 0; i < table.RecCount(); ++i)
      if (level == 0 || table.RecByIndex(i)->deep == level) sum += Cents(Value(table.RecByIndex(i), prop));
    return sum;
  }

  // A bill of quantities: the total row holds the file's total, each division the sum of its
  // items, the items together the total; one row per division, item, quota item and quota
  // material, with the items' features and work content.
  static int64_t CheckBill(TDoc& doc, const char* code, XmlNode table) {
    SCOPED_TRACE(code);
    TQdXmmxb& items = *Page<TGcsjFrame>(doc, code).QdmxTable();
    const int64_t total = Cents(table.AttributeValue("合计"));
    EXPECT_EQ(items.RecCount(), 1 + CountElements(table, "分部") + CountElements(table, "清单项目") +
                                    CountElements(table, "措施项目") + CountElements(table, "定额子目") +
                                    CountElements(table, "定额材料"));
    int64_t itemSum = 0, divisionSum = -1, divisionTotal = 0, totalRow = -1;
    auto closeDivision = [&] {
      if (divisionSum >= 0) {
        EXPECT_EQ(divisionSum, divisionTotal);
      }
      divisionSum = 0;
    };
    for (int32_t i = 0; i < items.RecCount(); ++i) {
      auto* row = ObjectAs<TQdbRec>(items.RecByIndex(i));
      if (!row) continue;
      const int64_t amount = Cents(row->Zhhj.view());
      switch (row->QdType) {
        case 0:
          totalRow = amount;
          EXPECT_EQ(row->deep, 1);
          break;
        case 1:
          closeDivision();
          divisionTotal = amount;
          EXPECT_EQ(row->deep, 2);
          break;
        case 2:
          itemSum += amount;
          if (divisionSum >= 0) divisionSum += amount;
          EXPECT_FALSE(row->Xmbm.empty());
          if (std::string_view(code) != "Q_CSB1") {
            EXPECT_FALSE(row->Xmtz.empty()) << row->Xmbm.view();
            EXPECT_FALSE(row->Gznr.empty()) << row->Xmbm.view();
          }
          break;
        default: break;
      }
    }
    closeDivision();
    EXPECT_EQ(totalRow, total);
    EXPECT_EQ(itemSum, total);
    return total;
  }
};

TEST_P(SampleLoad, FillsEveryTableWithTheFilesTotals) {
  const std::vector<sample_bid::TEntry> entries = sample_bid::BuildSampleEntries(GetParam().Options);
  const std::string path = Dir / "sample.ZWQ";
  sample_bid::WriteSampleZwq(path, GetParam().Options);

  TScopedBindings scope;
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  TSjDoc set;
  TBidLoader loader;
  ASSERT_TRUE(loader.Load(Context(path), set, false)) << ::testing::PrintToString(loader.Notes());
  for (const auto& call : boxes->Calls()) ADD_FAILURE() << call.Text;
  EXPECT_TRUE(loader.Notes().empty()) << ::testing::PrintToString(loader.Notes());

  // One document per entry, in the entries' order: the project, each single project, its units.
  ASSERT_EQ(set.Count(), static_cast<int32_t>(entries.size()));
  std::vector<platform::XmlDocument> files(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) files[i].LoadBytes(entries[i].Bytes);
  const std::vector<int> levels = {0, 1, 2, 2, 2, 1, 2};
  ASSERT_EQ(entries.size(), levels.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    TDoc& doc = *set.DocByIndex(static_cast<int32_t>(i));
    XmlNode root = files[i].DocumentElement();
    EXPECT_EQ(doc.Level, levels[i]) << entries[i].Name;
    EXPECT_EQ(doc.Head.Name, std::string(root.AttributeValue(i == 0 ? "项目名称" : "名称"))) << entries[i].Name;
  }

  // Every table the files carry is filled.
  const TFlatDictionary dictionary = ReadDictionary(kShare + "LoadXmlDictionarySet_QD.xml");
  std::set<std::string> filled;
  for (size_t i = 0; i < entries.size(); ++i) {
    TDoc& doc = *set.DocByIndex(static_cast<int32_t>(i));
    for (XmlNode c = files[i].DocumentElement().FirstChild(); c; c = c.NextSibling()) {
      auto it = c.IsElement() ? dictionary.find(std::string(c.Name())) : dictionary.end();
      if (it == dictionary.end() || it->second.Attrs.at("TYPE") == "DOC") continue;
      const std::string& code = it->second.Attrs.count("TABLENAME") ? it->second.Attrs.at("TABLENAME") : "Q_XMXX";
      TDataPageBase* page = doc.TableByNameEx(code);
      ASSERT_NE(page, nullptr) << doc.Head.Name << " " << code;
      EXPECT_GT(RowCount(*page), 0) << doc.Head.Name << " " << c.Name() << " " << code;
      filled.insert(code);
    }
  }
  for (const char* code : {"Q_XMXX", "Q_GCHZB", "Q_ZHDJJSB", "Q_PSCLHZB", "Q_GCGK", "Q_FXGCTZ", "Q_FYB", "Q_JJB",
                           "Q_CSB1", "Q_CSB2", "Q_QTF", "Q_ZLXM", "Q_ZYZGB", "Q_LXXM", "Q_ZCBFWF", "Q_GFB", "Q_CLB",
                           "Q_ZGCLB", "Q_PSQDZYCLHLB", "Q_FBRZYCLSB", "Q_CBRZYCLSB_ZJXXCE", "Q_CBRZYCLSB_JGZSCE"})
    EXPECT_TRUE(filled.count(code)) << code << " is not carried by the sample";

  // The unit projects: each table's totals, and the cost summary made of them.
  std::map<size_t, int64_t> unitTotals;  // by document
  for (size_t i : {2, 3, 4, 6}) {
    TDoc& unit = *set.DocByIndex(static_cast<int32_t>(i));
    SCOPED_TRACE(unit.Head.Name + " " + entries[i].Name);
    XmlNode root = files[i].DocumentElement();
    const int64_t bill = CheckBill(unit, "Q_JJB", DictionaryChild(root, "分部分项工程量清单"));
    const int64_t unitMeasures = CheckBill(unit, "Q_CSB2", DictionaryChild(root, "单价措施项目清单"));
    const int64_t lumpMeasures = CheckBill(unit, "Q_CSB1", DictionaryChild(root, "总价措施项目清单"));

    std::map<std::string, int64_t> others = FeesByName(Table(unit, "Q_QTF"));
    XmlNode otherRoot = DictionaryChild(root, "其他项目汇总");
    EXPECT_EQ(Table(unit, "Q_QTF").RecCount(), 5);
    for (auto a = otherRoot.FirstAttribute(); a; a = a.Next())
      EXPECT_EQ(others[std::string(a.Name())], Cents(a.Value())) << a.Name();
    EXPECT_EQ(others["暂列金额"], Sum(Table(unit, "Q_ZLXM"), "Je"));
    const int64_t specialist = DictionaryChild(root, "专业工程暂估价明细") ? Sum(Table(unit, "Q_ZYZGB"), "Je") : 0;
    EXPECT_EQ(others["专业工程暂估价"], specialist);
    const int64_t service = DictionaryChild(root, "总承包服务费明细") ? Sum(Table(unit, "Q_ZCBFWF"), "Je") : 0;
    EXPECT_EQ(others["总承包服务费"], service);
    TGenTblBase& dayWork = Table(unit, "Q_LXXM");
    EXPECT_EQ(others["计日工"], Sum(dayWork, "Je", 1));
    EXPECT_EQ(Sum(dayWork, "Je", 1), Sum(dayWork, "Je", 2));
    for (int32_t r = 0; r < dayWork.RecCount(); ++r) {
      if (dayWork.RecByIndex(r)->deep != 1) continue;
      EXPECT_TRUE(std::set<std::string>({"人工", "材料", "施工机械"}).count(Value(dayWork.RecByIndex(r), "Mc1")));
    }
    const int64_t otherTotal =
        others["暂列金额"] + others["专业工程暂估价"] + others["计日工"] + others["总承包服务费"];
    EXPECT_EQ(others["合计"], otherTotal);

    TGenTblBase& fees = Table(unit, "Q_GFB");
    std::map<std::string, int64_t> feeRows = FeesByName(fees);
    EXPECT_EQ(feeRows["规费"], feeRows["社会保险费"] + feeRows["住房公积金"]);

    TGenTblBase& summary = Table(unit, "Q_FYB");
    std::map<std::string, int64_t> lines = FeesByName(summary);
    EXPECT_EQ(summary.RecCount(), CountElements(DictionaryChild(root, "单位工程造价汇总"), "费用项"));
    EXPECT_EQ(lines["分部分项工程"], bill);
    EXPECT_EQ(lines["单价措施项目"], unitMeasures);
    EXPECT_EQ(lines["总价措施项目"], lumpMeasures);
    EXPECT_EQ(lines["措施项目"], unitMeasures + lumpMeasures);
    EXPECT_EQ(lines["其他项目"], otherTotal);
    EXPECT_EQ(lines["规费"], feeRows["规费"]);
    EXPECT_EQ(lines["税金"], feeRows["税金"]);
    const int64_t unitTotal = lines["招标控制价合计"];
    EXPECT_EQ(unitTotal, bill + unitMeasures + lumpMeasures + otherTotal + feeRows["规费"] + feeRows["税金"]);
    EXPECT_EQ(unitTotal, Sum(summary, "Je", 1) - unitTotal);
    unitTotals[i] = unitTotal;

    // Resources: amounts are quantity times market price, the mix shows its parts.
    auto& resources = Page<TClInfoFrame>(unit, "Q_CLB");
    TGenTblBase& clb = *resources.Clb();
    EXPECT_EQ(clb.RecCount(), CountElements(DictionaryChild(root, "人材机汇总"), "人材机"));
    size_t mixLines = 0;
    for (int32_t r = 0; r < clb.RecCount(); ++r) {
      TStrRec* rec = clb.RecByIndex(r);
      const double qty = std::stod(Value(rec, "Sl"));
      EXPECT_NEAR(Cents(Value(rec, "Je")), std::llround(qty * Cents(Value(rec, "Scj"))), 1) << Value(rec, "Clmc");
      mixLines += rec->childs.size();
    }
    EXPECT_EQ(mixLines, static_cast<size_t>(CountElements(DictionaryChild(root, "人材机汇总"), "配合比明细")));
    TGenTblBase& provisional = Table(unit, "Q_ZGCLB");
    EXPECT_EQ(provisional.RecCount(), CountElements(DictionaryChild(root, "暂估材料明细"), "暂估材料"));
    for (int32_t r = 0; r < provisional.RecCount(); ++r) {
      TStrRec* rec = provisional.RecByIndex(r);
      EXPECT_NEAR(Cents(Value(rec, "Je")), std::llround(std::stod(Value(rec, "Sl")) * Cents(Value(rec, "Scj"))), 1);
    }
    auto& reviewed = Page<TPsqdclFrame>(unit, "Q_PSQDZYCLHLB");
    EXPECT_EQ(reviewed.QdmxTable()->RecCount(), CountElements(DictionaryChild(root, "评审清单材料消耗"), "评审清单项"));
    for (int32_t r = 0; r < reviewed.QdmxTable()->RecCount(); ++r)
      EXPECT_FALSE(reviewed.QdmxTable()->RecByIndex(r)->childs.empty());

    // Project information: the unit's attributes (with captions) and its features.
    TGenTblBase& info = Table(unit, "Q_XMXX");
    std::map<std::string, std::string> shown;
    for (int32_t r = 0; r < info.RecCount(); ++r) shown[Value(info.RecByIndex(r), "Mc")] = Value(info.RecByIndex(r), "Nr");
    EXPECT_EQ(shown["名称"], unit.Head.Name);
    EXPECT_TRUE(shown["工程类别"] == "二类" || shown["工程类别"] == "三类" || shown["工程类别"] == "四类") << shown["工程类别"];
    EXPECT_EQ(info.RecCount(), 4 + CountElements(DictionaryChild(root, "工程特征"), "特征项"));
  }

  // The single projects: their cost summary adds up their units.
  int64_t singlesTotal = 0;
  for (auto [i, units] : {std::pair<size_t, std::vector<size_t>>{1, {2, 3, 4}}, {5, {6}}}) {
    TDoc& single = *set.DocByIndex(static_cast<int32_t>(i));
    SCOPED_TRACE(single.Head.Name);
    std::map<std::string, int64_t> rows = FeesByName(Table(single, "Q_GCHZB"));
    int64_t sum = 0;
    for (size_t u : units) {
      TDoc& unit = *set.DocByIndex(static_cast<int32_t>(u));
      const int64_t amount = unitTotals[u];
      EXPECT_EQ(rows[unit.Head.Name], amount) << unit.Head.Name;
      sum += amount;
    }
    EXPECT_EQ(rows["合计"], sum);
    singlesTotal += sum;
    XmlNode root = files[i].DocumentElement();
    EXPECT_EQ(Table(single, "Q_GCGK").RecCount(), CountElements(DictionaryChild(root, "工程概况"), "概况项"));
    EXPECT_EQ(Table(single, "Q_FXGCTZ").RecCount(), static_cast<int32_t>(units.size()));
    // The single project's attributes as information pairs, the structure shown by its caption.
    TGenTblBase& info = *Page<TDeepGcxxFrame>(single, "Q_XMXX").GcxxTbl();
    bool structure = false;
    for (int32_t r = 0; r < info.RecCount(); ++r)
      for (auto [name, value] : {std::pair{"Mc1", "Value1"}, std::pair{"Mc2", "Value2"}})
        if (Value(info.RecByIndex(r), name) == "结构类型") {
          structure = true;
          EXPECT_TRUE(Value(info.RecByIndex(r), value) == "框架剪力墙结构" || Value(info.RecByIndex(r), value) == "框架结构");
        }
    EXPECT_TRUE(structure);
  }

  // The project: its cost summary, the tender price of its header and its information.
  TDoc& total = *set.DocByIndex(0);
  XmlNode project = files[0].DocumentElement();
  std::map<std::string, int64_t> summary = FeesByName(Table(total, "Q_GCHZB"));
  EXPECT_EQ(summary["工程费合计"], singlesTotal);
  EXPECT_EQ(summary["1#实训楼"] + summary["2#门卫室"], singlesTotal);
  EXPECT_EQ(Cents(DictionaryChild(DictionaryChild(project, "工程总信息"), "招标信息").AttributeValue("招标控制价")), singlesTotal);
  auto& xmxx = Page<TDeepGcxxFrame>(total, "Q_XMXX");
  EXPECT_NE(xmxx.Bzsm.find("\r\n二、编制依据"), std::string::npos) << "the notes keep their lines";
  std::map<std::string, std::string> info;
  TGenTblBase& infoTable = *xmxx.GcxxTbl();
  for (int32_t r = 0; r < infoTable.RecCount(); ++r)
    for (auto [name, value] : {std::pair{"Mc1", "Value1"}, std::pair{"Mc2", "Value2"}})
      info[Value(infoTable.RecByIndex(r), name)] = Value(infoTable.RecByIndex(r), value);
  EXPECT_EQ(info["数据类型"], "招标控制价") << "the captions file names the data type";
  EXPECT_EQ(info["招标控制价"], DictionaryChild(DictionaryChild(project, "工程总信息"), "招标信息").AttributeValue("招标控制价"));
  EXPECT_TRUE(info.count("工程总信息")) << "a heading row for the general information";
  EXPECT_EQ(info["评标办法"], "综合评估法");
  auto& programs = Page<TZhdjjsbFrame>(total, "Q_ZHDJJSB");
  ASSERT_EQ(programs.Zhdjjsfl()->RecCount(), 2);
  for (int32_t r = 0; r < 2; ++r) EXPECT_EQ(programs.Zhdjjsfl()->RecByIndex(r)->childs.size(), 6u);
  EXPECT_EQ(Table(total, "Q_PSCLHZB").RecCount(), CountElements(DictionaryChild(project, "评审材料汇总"), "评审材料"));
}

INSTANTIATE_TEST_SUITE_P(Files, SampleLoad,
                         ::testing::Values(TLoadCase{"shipped", {}}, TLoadCase{"seeded", {7, 3}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Files of other data types: the root's "数据类型" and the header's data type follow the option,
// the loaded project names the type, and each file holds what its type holds: a bill of
// quantities no prices, quota items, cost summaries or resource summary; a tender control price
// without its analysis no quota items; a bid and a final account their parties and totals
// named after themselves.
struct TDataTypeCase {
  int DataType;
  const char* Name;         // DataTypeName of the code
  const char* Party;        // a party of the header's information that only this type carries
  const char* TotalLine;    // the last line of a unit's cost summary; empty: no summary
  bool Priced;
  bool Quotas;
};

void PrintTo(const TDataTypeCase& c, std::ostream* os) { *os << "data type " << c.DataType; }

class SampleDataType : public InstalledBidModule, public ::testing::WithParamInterface<TDataTypeCase> {};

TEST_P(SampleDataType, HoldsWhatItsDataTypeHolds) {
  const TDataTypeCase& c = GetParam();
  sample_bid::TSampleOptions options;
  options.DataType = c.DataType;
  const std::string path = Dir / "typed.ZWQ";
  sample_bid::WriteSampleZwq(path, options);
  platform::XmlDocument project;
  project.LoadBytes(sample_bid::BuildSampleEntries(options).front().Bytes);
  EXPECT_EQ(std::string(project.DocumentElement().AttributeValue("数据类型")), std::to_string(c.DataType));

  TScopedBindings scope;
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  TBidLoadContext context = Context(path);
  ASSERT_TRUE(CheckBidFile(context));
  EXPECT_EQ(context.Header.Jjlx, std::to_string(c.DataType));
  EXPECT_EQ(DataTypeName(context.Header.Jjlx), c.Name);
  TSjDoc set;
  TBidLoader loader;
  ASSERT_TRUE(loader.Load(context, set, false)) << ::testing::PrintToString(loader.Notes());
  for (const auto& call : boxes->Calls()) ADD_FAILURE() << call.Text;
  ASSERT_EQ(set.Count(), 7);

  std::map<std::string, std::string> info;
  TGenTblBase& infoTable = *Page<TDeepGcxxFrame>(*set.DocByIndex(0), "Q_XMXX").GcxxTbl();
  for (int32_t r = 0; r < infoTable.RecCount(); ++r)
    for (auto [name, value] : {std::pair{"Mc1", "Value1"}, std::pair{"Mc2", "Value2"}})
      info[Value(infoTable.RecByIndex(r), name)] = Value(infoTable.RecByIndex(r), value);
  EXPECT_EQ(info["数据类型"], c.Name) << "the captions file names the data type";
  for (const char* party : {"投标人", "发包人"})
    EXPECT_EQ(!info[party].empty(), std::string_view(c.Party) == party) << party;
  EXPECT_EQ(info.count("招标控制价") > 0, c.DataType == 4 || c.DataType == 5);

  for (int32_t d : {2, 3, 4, 6}) {
    TDoc& unit = *set.DocByIndex(d);
    SCOPED_TRACE(unit.Head.Name);
    TQdXmmxb& items = *Page<TGcsjFrame>(unit, "Q_JJB").QdmxTable();
    int32_t boq = 0, quotas = 0;
    for (int32_t i = 0; i < items.RecCount(); ++i) {
      auto* row = ObjectAs<TQdbRec>(items.RecByIndex(i));
      if (!row) continue;
      quotas += row->QdType == 3;
      if (row->QdType != 2) continue;
      ++boq;
      EXPECT_FALSE(row->Gcl.empty()) << row->Xmbm.view() << " keeps its quantity";
      EXPECT_EQ(row->Zhdj.empty(), !c.Priced) << row->Xmbm.view();
      EXPECT_EQ(row->Zhhj.empty(), !c.Priced) << row->Xmbm.view();
    }
    EXPECT_GT(boq, 0);
    EXPECT_EQ(quotas > 0, c.Quotas);
    TGenTblBase& summary = Table(unit, "Q_FYB");
    if (*c.TotalLine) {
      ASSERT_GT(summary.RecCount(), 0);
      EXPECT_EQ(Value(summary.RecByIndex(summary.RecCount() - 1), "Mc1"), c.TotalLine);
    } else {
      EXPECT_EQ(summary.RecCount(), 0);
    }
    EXPECT_EQ(Page<TClInfoFrame>(unit, "Q_CLB").Clb()->RecCount() > 0, c.Priced);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, SampleDataType,
                         ::testing::Values(TDataTypeCase{3, "工程量清单", "", "", false, false},
                                           TDataTypeCase{4, "招标控制价", "", "招标控制价合计", true, true},
                                           TDataTypeCase{5, "招标控制价（不含综合单价计算表）", "", "招标控制价合计", true, false},
                                           TDataTypeCase{6, "投标报价", "投标人", "投标报价合计", true, true},
                                           TDataTypeCase{7, "竣工结算", "发包人", "竣工结算总价合计", true, true}),
                         [](const auto& info) { return "DataType" + std::to_string(info.param.DataType); });

// The sample every installation ships is the one the tool writes, in both forms.
TEST(ShippedSample, IsWhatTheToolWrites) {
  const std::vector<sample_bid::TEntry> entries = sample_bid::BuildSampleEntries();
  platform::ZipArchive zwq(kShare + "examples/sample-tender.ZWQ", platform::ZipOpenMode::ReadOnly);
  ASSERT_EQ(zwq.Count(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(zwq.Name(i), entries[i].Name);
    EXPECT_TRUE(zwq.Read(i) == entries[i].Bytes) << entries[i].Name << ": regenerate it with make_sample_bid";
  }
  platform::ZipArchive zwqx(kShare + "examples/sample-tender.ZWQX", platform::ZipOpenMode::ReadOnly);
  ASSERT_EQ(zwqx.Count(), 1u);
  EXPECT_EQ(zwqx.Name(0), "招标控制价.ZWQ");
  EXPECT_FALSE(zwqx.Info(0).NameIsUtf8) << "named in code page 936, as the producers write it";
  EXPECT_TRUE(zwqx.Read(0) == ReadBytes(kShare + "examples/sample-tender.ZWQ"));
}

}  // namespace
