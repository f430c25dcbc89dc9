// The fixture bid file loaded the way the program loads it: the real document set makes the
// documents from the installation's ".MBDX" templates, the bid tables and frames take the rows,
// and the loaded tables answer their displayed texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "biddata/tests/BidFixture.h"
#include "biddata/tests/SampleBid.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/DocModule.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "doc/model/TableSettings.h"
#include "biddata/model/BidClassIDs.h"
#include "biddata/load/BidLoader.h"
#include "biddata/BidModule.h"
#include "biddata/model/BidRecords.h"
#include "biddata/frames/ClInfoFrame.h"
#include "biddata/frames/DeepGcxxFrame.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/tables/QdXmmxb.h"
#include "biddata/frames/ZhdjjsbFrame.h"
#include "platform/text/CodePage.h"
#include "platform/files/AtomicFile.h"
#include "platform/settings/Registry.h"
#include "tables/grid/ColorDef.h"

namespace {

namespace fs = std::filesystem;

class BidLoadEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    InitBidDataModule(GlobalObjManager());
  }
  void TearDown() override { FinalizeBidDataModule(); }

  template <class T>
  static T& Page(TDoc& doc, const char* name) {
    auto* page = ObjectAs<T>(doc.TableByName(name));
    if (!page) throw std::runtime_error(std::string("no page ") + name);
    return *page;
  }
  // The text of a row's property.
  static std::string Value(TStrRec* rec, const char* name) {
    auto* row = ObjectAs<TGenTblBaseRec>(rec);
    return row ? row->GetValueByName(name) : "<no bid row>";
  }
  // Loads the bid file at `path` into `set` as the program does, where the load is to leave one
  // thing out: what it names as not loaded, which it must have told once, in a box captioned 提示
  // ("" with the test failed when it names no or more things, or told it otherwise).
  std::string LoadLeavingOneOut(const std::string& path, TSjDoc& set) {
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    TBidLoader loader;
    EXPECT_TRUE(loader.Load(Installed.Context(path), set, false));
    if (loader.NotLoaded().size() != 1) {
      ADD_FAILURE() << "not one thing left out: " << ::testing::PrintToString(loader.NotLoaded());
      return "";
    }
    const std::string& text = loader.NotLoaded()[0];
    const auto calls = boxes->Calls();
    EXPECT_EQ(calls.size(), 1u) << "told once";
    for (const auto& call : calls) {
      EXPECT_EQ(call.Text, text);
      EXPECT_EQ(call.Caption, "提示");
    }
    return text;
  }

  testing_support::TempFolder Dir;
  bid_fixture::TInstalledSystem Installed{Dir.Path(), LUMTREX_SHARE_DIR};
};

// Memory relief puts a loaded document's pages into its memory copy and mounting brings them
// back: the bill keeps its rows, texts, levels and program names.
TEST_F(BidLoadEndToEnd, UnmountedDocumentComesBackWhole) {
  std::string path = Dir / "bid.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile());
  TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(path), set, false));
  TDoc& unit = *set.DocByIndex(2);
  // One cell attribute set by hand; the memory copy keeps it and the defaults around it.
  ObjectAs<TQdbRec>(Page<TGcsjFrame>(unit, "Q_JJB").QdmxTable()->RecByIndex(2))->GetCellAttribs(7)->BackColor = 0x00FF00;
  unit.UnMountData();
  ASSERT_FALSE(unit.LoadedTables());
  unit.MountData();
  ASSERT_TRUE(unit.LoadedTables());
  TQdXmmxb& items = *Page<TGcsjFrame>(unit, "Q_JJB").QdmxTable();
  ASSERT_EQ(items.RecCount(), 5);
  auto* bill = ObjectAs<TQdbRec>(items.RecByIndex(2));
  EXPECT_EQ(bill->GetCellAttribs(7)->BackColor, 0x00FF00);
  const TQdbRec* constBill = bill;
  EXPECT_EQ(constBill->GetCellAttribs(6), &TCellAttribs::Default());
  EXPECT_EQ(constBill->GetCellAttribs(8), &TCellAttribs::Default());
  EXPECT_EQ(bill->Xmtz, "土壤类别：三类土\r弃土运距：5km");
  EXPECT_EQ(bill->deep, 3);
  EXPECT_EQ(bill->CellCount(), items.ColCount());
  items.SetShowLevel(4);
  EXPECT_EQ(items.GetDisplayData(items.GetRecRow(items.RecByIndex(3)), items.GetDisplayNum(kQdProgramCol)), "建筑工程");
  auto& clInfo = Page<TClInfoFrame>(unit, "Q_CLB");
  ASSERT_EQ(clInfo.Clb()->RecCount(), 1);
  EXPECT_EQ(clInfo.Clb()->RecByIndex(0)->childs.size(), 1u);
}

// A bill row's texts come back from the memory copy as they were, also characters code page 936
// lacks (its file form would write "?" for them), in plain and cost fields alike.
TEST_F(BidLoadEndToEnd, UnmountedBillKeepsCharactersOutsideTheCodePage) {
  std::string path = Dir / "bid.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile());
  TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(path), set, false));
  TDoc& unit = *set.DocByIndex(2);
  const std::string outside = "土方\xF0\x9F\x98\x80\xF0\xA0\x80\x80 m\xC2\xB3";  // emoji, Ext-B ideograph, ³
  auto* bill = ObjectAs<TQdbRec>(Page<TGcsjFrame>(unit, "Q_JJB").QdmxTable()->RecByIndex(2));
  bill->Xmtz = outside;
  bill->SetCost(&TQdbCosts::BjZhf, outside);
  std::vector<std::string> before;
  for (int32_t col = 0; col < bill->CellCount(); ++col) before.push_back(bill->GetValue(col));
  unit.UnMountData();
  ASSERT_FALSE(unit.LoadedTables());
  // The rows' numbers (column 0) are not part of the copy: the table numbers its rows again
  // before it shows them, as every table read from a stream.
  TQdXmmxb& items = *Page<TGcsjFrame>(unit, "Q_JJB").QdmxTable();
  items.ReSetLineNum();
  bill = ObjectAs<TQdbRec>(items.RecByIndex(2));
  ASSERT_NE(bill, nullptr);
  EXPECT_EQ(bill->Xmtz, outside);
  EXPECT_EQ(bill->Cost(&TQdbCosts::BjZhf), outside);
  for (int32_t col = 0; col < bill->CellCount(); ++col) EXPECT_EQ(bill->GetValue(col), before[col]) << col;
  EXPECT_NE(std::count(before.begin(), before.end(), outside), 0);
}

// Memory relief during a load unloads finished documents while the next one is read; the load
// waits for them, and each one mounts again to pages whose stream forms are those of a load
// without relief, bill rows included. The document of the table the load is filling stays: in
// the sample's layout a single project's table is still current when its first unit begins.
TEST_F(BidLoadEndToEnd, RelievedLoadGivesTheSameDocuments) {
  enum TLayout { kFixture, kFiveUnits, kSample };
  struct TCase {
    const char* name;
    TLayout layout;
  };
  auto streamOf = [](TDoc& doc) {
    std::string bytes;
    for (int32_t p = 0; p < doc.TableCount(); ++p) {
      TMemoryStream s;
      doc.GetTable(p)->SaveToStream(s);
      bytes += s.View();
    }
    return bytes;
  };
  for (const TCase& c : {TCase{"fixture", kFixture}, TCase{"five units", kFiveUnits}, TCase{"sample", kSample}}) {
    SCOPED_TRACE(c.name);
    std::string path = Dir / "bid.ZWQ";
    if (c.layout == kFiveUnits) bid_fixture::BuildLargeBidFile(path, 8 << 20, 5, true);
    else if (c.layout == kSample) sample_bid::WriteSampleZwq(path, {.Seed = 3, .Copies = 80});
    else bid_fixture::WriteFile(path, bid_fixture::BuildBidFile());
    auto load = [&](TSjDoc& set, std::function<int64_t()> probe) {
      TBidLoadContext context = Installed.Context(path);
      context.WorkingSetProbe = std::move(probe);
      TBidLoader loader;
      EXPECT_TRUE(loader.Load(context, set, false)) << ::testing::PrintToString(loader.Notes());
    };
    TSjDoc plain;
    TSjDoc relieved;
    load(plain, [] { return int64_t{1}; });
    // 900 MB and 100 MB for each document below the project that is loaded. Once the first unit
    // (more than 1 MiB of XML) was read and then the second, the rows of the units still to come
    // would take the working set over the 1,000 MB limit:
    // the finished documents are unloaded as the load goes on. The last one (never finished by
    // the load) stays, so does the one before it (its table is still the current one at the
    // last boundary) and the project (no XML file of its own: nothing to gain). The fixture's
    // one unit leaves nothing to come.
    load(relieved, [&relieved] {
      int64_t units = 0;
      for (int32_t i = 2; i < relieved.Count(); ++i) units += relieved.DocByIndex(i)->LoadedTables();
      return (900 + 100 * units) << 10;
    });
    ASSERT_EQ(relieved.Count(), plain.Count());
    ASSERT_GE(relieved.Count(), 3);
    int32_t unloaded = 0;
    for (int32_t i = 0; i < relieved.Count(); ++i) {
      TDoc& doc = *relieved.DocByIndex(i);
      EXPECT_TRUE(plain.DocByIndex(i)->LoadedTables()) << i;
      if (c.layout != kSample) {
        EXPECT_EQ(doc.LoadedTables(), c.layout == kFixture || i == 0 || i >= relieved.Count() - 2) << i;
      }
      EXPECT_TRUE(i < relieved.Count() - 1 || doc.LoadedTables()) << "the last document stays";
      unloaded += !doc.LoadedTables();
      const std::string back = streamOf(doc);
      EXPECT_TRUE(doc.LoadedTables()) << i;
      EXPECT_TRUE(back == streamOf(*plain.DocByIndex(i))) << i;
      // The first unit's bill, features included, is in what was compared.
      if (i == 2 && c.layout != kSample) {
        EXPECT_NE(back.find(platform::Utf8ToCp936("土壤类别：三类土")), std::string::npos);
      }
    }
    EXPECT_EQ(unloaded > 0, c.layout != kFixture);
  }
}

// The relief follows its load context: the limit the opener read (0 switches it off, one far
// above the working set is never reached) and the document of the active document window,
// which stays loaded while the documents around it go.
TEST_F(BidLoadEndToEnd, ReliefFollowsItsContext) {
  std::string path = Dir / "bid.ZWQ";
  bid_fixture::BuildLargeBidFile(path, 4 << 20, 5, true);
  struct TCase {
    const char* name;
    int32_t limitMB;
    bool keepFirstUnit;
    bool anyUnloaded;
  };
  const TCase cases[] = {
      {"the default limit", kBidReliefLimitMB, false, true},
      {"relief off", 0, false, false},
      {"a limit never reached", 100000, false, false},
      {"the first unit is the active document", kBidReliefLimitMB, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSjDoc set;
    TBidLoadContext context = Installed.Context(path);
    context.MemoryLimitMB = c.limitMB;
    // 900 MB and 100 MB for each unit project loaded, as above.
    context.WorkingSetProbe = [&set] {
      int64_t units = 0;
      for (int32_t i = 2; i < set.Count(); ++i) units += set.DocByIndex(i)->LoadedTables();
      return (900 + 100 * units) << 10;
    };
    if (c.keepFirstUnit) context.ActiveChildDoc = [&set] { return set.Count() > 2 ? set.DocByIndex(2) : nullptr; };
    TBidLoader loader;
    ASSERT_TRUE(loader.Load(context, set, false)) << ::testing::PrintToString(loader.Notes());
    ASSERT_EQ(set.Count(), 7);
    int32_t unloaded = 0;
    for (int32_t i = 0; i < set.Count(); ++i) unloaded += !set.DocByIndex(i)->LoadedTables();
    EXPECT_EQ(unloaded > 0, c.anyUnloaded);
    EXPECT_EQ(set.DocByIndex(2)->LoadedTables(), !c.anyUnloaded || c.keepFirstUnit);
  }
}

// The memory relief reads the working set once at every single- and unit-project boundary, and
// never within a document. What it reads by default is the program's
// resident memory: above nothing and never above the highest the process has had (an address
// space figure would be far above it).
TEST_F(BidLoadEndToEnd, ReliefReadsTheResidentMemoryAtEveryBoundary) {
  std::string path = Dir / "bid.ZWQ";
  bid_fixture::BuildLargeBidFile(path, 1 << 20, 5, true);
  TSjDoc set;
  int64_t checks = 0, highest = 0;
  {
    bid_fixture::TReliefWatch relief;
    TBidLoadContext context = Installed.Context(path);
    context.WorkingSetProbe = relief.Probe();
    TBidLoader loader;
    ASSERT_TRUE(loader.Load(context, set, false)) << ::testing::PrintToString(loader.Notes());
    checks = relief.Checks();
    highest = relief.HighestKb();
  }
  EXPECT_EQ(checks, 1 + 5);  // one single project and five unit projects
  EXPECT_GT(highest, 0);
  EXPECT_LE(highest, bid_fixture::SelfStatusKb("VmHWM:"));
  EXPECT_EQ(set.Count(), 7);
  for (int32_t i = 0; i < set.Count(); ++i) EXPECT_TRUE(set.DocByIndex(i)->LoadedTables()) << i;
}

// Entry names in code page 936 and "Project" in GB2312, or both in UTF-8.
class BidLoadEndToEndVariants : public BidLoadEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(BidLoadEndToEndVariants, FixtureFillsTheStandardDocuments) {
  bid_fixture::TBidOptions options;
  options.Utf8Names = GetParam();
  options.ProjectUtf8 = GetParam();
  std::string path = Dir / "bid.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile(options));
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  TSjDoc set;
  TBidLoader loader;
  auto tmp = bid_fixture::TmpNames();
  ASSERT_TRUE(loader.Load(Installed.Context(path), set, false)) << ::testing::PrintToString(loader.Notes());
  EXPECT_TRUE(boxes->Calls().empty());
  EXPECT_TRUE(loader.Notes().empty()) << ::testing::PrintToString(loader.Notes());
  EXPECT_EQ(bid_fixture::TmpNames(), tmp);

  ASSERT_EQ(set.Count(), 3);
  TDoc& total = *set.DocByIndex(0);
  TDoc& single = *set.DocByIndex(1);
  TDoc& unit = *set.DocByIndex(2);
  struct TDocCase { TDoc* doc; const char* name; int level; const char* kind; };
  for (const TDocCase& c : {TDocCase{&total, "某综合楼", 0, "ZGC"}, TDocCase{&single, "1号楼", 1, "DXGC"},
                            TDocCase{&unit, "1号楼土建", 2, "DWGC"}}) {
    EXPECT_EQ(c.doc->Head.Name, c.name);
    EXPECT_EQ(c.doc->Level, c.level) << c.name;
    EXPECT_EQ(c.doc->GetAttrib("MBLB"), c.kind) << "the template's document: " << c.name;
  }

  // Total project: the root's attributes as information pairs with captions, the note.
  auto& xmxx = Page<TDeepGcxxFrame>(total, "Q_XMXX");
  EXPECT_EQ(xmxx.Bzsm, "本工程说明");
  TGenTblBase& info = *ObjectAs<TGenTblBase>(xmxx.GetSubTable(0));
  ASSERT_EQ(info.RecCount(), 6);
  EXPECT_EQ(Value(info.RecByIndex(0), "Mc1"), "项目编号");
  EXPECT_EQ(Value(info.RecByIndex(0), "Value1"), "XM-001");
  EXPECT_EQ(Value(info.RecByIndex(2), "Value2"), "五千平方米") << "caption applied";
  EXPECT_EQ(Value(info.RecByIndex(5), "Mc1"), "数据类型");
  EXPECT_EQ(Value(info.RecByIndex(5), "Mc2"), "");
  for (int i = 0; i < info.RecCount(); ++i) EXPECT_EQ(info.RecByIndex(i)->deep, 2) << i;

  // The cost summary, finished when the single project began: numbered again.
  auto& gchzb = Page<TGenFyb>(total, "Q_GCHZB");
  ASSERT_EQ(gchzb.RecCount(), 2);
  EXPECT_EQ(gchzb.RecByIndex(0)->ClassName(), "TGenFybRec");
  EXPECT_EQ(Value(gchzb.RecByIndex(0), "Mc1"), "分部分项工程费");
  EXPECT_EQ(Value(gchzb.RecByIndex(1), "Je"), "1000000");
  EXPECT_EQ(Value(gchzb.RecByIndex(0), "Xh"), "1");
  EXPECT_EQ(Value(gchzb.RecByIndex(1), "Xh"), "2");
  EXPECT_EQ(gchzb.RecByIndex(1)->deep, 1);

  // The unit-price program: one class with its line as a child line.
  auto& program = Page<TZhdjjsbFrame>(total, "Q_ZHDJJSB");
  ASSERT_EQ(program.Zhdjjsfl()->RecCount(), 1);
  TStrRec* cls = program.Zhdjjsfl()->RecByIndex(0);
  EXPECT_EQ(Value(cls, "FlId"), "P1");
  EXPECT_EQ(Value(cls, "Mc"), "建筑工程");
  ASSERT_EQ(cls->childs.size(), 1u);
  TStrRec* line = cls->childs[0].get();
  EXPECT_EQ(line->ClassName(), "TZhdjjsbTblRec");
  for (auto [prop, want] : {std::pair{"Fylb", "1"}, {"Hdh", "A"}, {"Xmmc", "人工费"}, {"Jsjc", "RGF"}, {"Fl", "100"}})
    EXPECT_EQ(Value(line, prop), want) << prop;

  // Single project: its own attributes as pairs, captions applied.
  TGenTblBase& sinfo = *ObjectAs<TGenTblBase>(Page<TDeepGcxxFrame>(single, "Q_XMXX").GetSubTable(0));
  ASSERT_EQ(sinfo.RecCount(), 2);
  EXPECT_EQ(Value(sinfo.RecByIndex(0), "Value1"), "1号楼");
  EXPECT_EQ(Value(sinfo.RecByIndex(0), "Mc2"), "结构类型");
  EXPECT_EQ(Value(sinfo.RecByIndex(0), "Value2"), "框架");
  EXPECT_EQ(Value(sinfo.RecByIndex(1), "Value1"), "3000");

  // Unit project: the bill of quantities, its total row and four detail levels.
  auto& jjb = Page<TGcsjFrame>(unit, "Q_JJB");
  EXPECT_EQ(jjb.GetAttrib("合计"), "250");
  EXPECT_EQ(jjb.GetAttrib("TABLESJDATA"), "合计=250,");
  TQdXmmxb& items = *jjb.QdmxTable();
  ASSERT_EQ(items.RecCount(), 5);
  struct TItem { const char* Xmmc; int32_t Level; int QdType; };
  const TItem want[] = {{"分部分项清单", 1, 0}, {"土石方工程", 2, 1}, {"平整场地", 3, 2}, {"平整场地", 4, 3}, {"", 5, 4}};
  for (int i = 0; i < 5; ++i) {
    auto* row = ObjectAs<TQdbRec>(items.RecByIndex(i));
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->Xmmc, want[i].Xmmc) << i;
    EXPECT_EQ(row->deep, want[i].Level) << i;
    EXPECT_EQ(row->QdType, want[i].QdType) << i;
  }
  auto* bill = ObjectAs<TQdbRec>(items.RecByIndex(2));
  EXPECT_EQ(Value(items.RecByIndex(0), "Zhhj"), "250");
  EXPECT_TRUE(bill->IsZy);
  EXPECT_EQ(bill->Xmtz, "土壤类别：三类土\r弃土运距：5km");
  EXPECT_EQ(bill->Gznr, "场地找平");
  EXPECT_EQ(Value(items.RecByIndex(3), "Djgcwj"), "P1");
  EXPECT_EQ(Value(items.RecByIndex(4), "Xmbm"), "C001");
  EXPECT_EQ(Value(items.RecByIndex(4), "Xhl"), "0.5");

  // Displayed texts that reach other tables: the quota row's program from the total project,
  // the material's name from the unit's resources, the item's share of the project cost.
  items.SetShowLevel(4);
  auto shown = [&](int i, int dataCol) {
    int row = items.GetRecRow(items.RecByIndex(i));
    EXPECT_GE(row, 0) << "row " << i << " is shown";
    return items.GetDisplayData(row, items.GetDisplayNum(dataCol));
  };
  EXPECT_EQ(shown(3, kQdProgramCol), "建筑工程");
  EXPECT_EQ(shown(4, 2), "  水 ");
  EXPECT_EQ(shown(2, kQdShareCol), "0.03%");

  // Unit resources: the material with its mix line.
  auto& clInfo = Page<TClInfoFrame>(unit, "Q_CLB");
  ASSERT_EQ(clInfo.Clb()->RecCount(), 1);
  TStrRec* water = clInfo.Clb()->RecByIndex(0);
  EXPECT_EQ(Value(water, "Cldm"), "C001");
  EXPECT_EQ(Value(water, "Clmc"), "水");
  EXPECT_EQ(Value(water, "Scj"), "4.5");
  EXPECT_EQ(water->deep, 1);
  ASSERT_EQ(water->childs.size(), 1u);
  EXPECT_EQ(water->childs[0]->ClassName(), "TPbMxbRec");
  EXPECT_EQ(Value(water->childs[0].get(), "Cldm"), "C002");
  EXPECT_EQ(Value(water->childs[0].get(), "Sl"), "0.1");

  // Unit fees: one row per attribute, the attributes kept as the table's data.
  auto& gfb = Page<TGenFyb>(unit, "Q_GFB");
  ASSERT_EQ(gfb.RecCount(), 2);
  EXPECT_EQ(Value(gfb.RecByIndex(0), "Mc1"), "社会保险费");
  EXPECT_EQ(Value(gfb.RecByIndex(0), "Je"), "1200");
  EXPECT_EQ(Value(gfb.RecByIndex(1), "Mc1"), "税金");
  EXPECT_EQ(Value(gfb.RecByIndex(1), "Je"), "900");
  EXPECT_EQ(gfb.GetAttrib("TABLESJDATA"), "社会保险费=1200,税金=900,");

  // The unit project's own attributes go to its project-information table.
  auto& features = Page<TGenTblBase>(unit, "Q_XMXX");
  EXPECT_EQ(features.TableType(), kTblGcTzb);
  ASSERT_EQ(features.RecCount(), 2);
  EXPECT_EQ(Value(features.RecByIndex(0), "Mc"), "名称");
  EXPECT_EQ(Value(features.RecByIndex(0), "Nr"), "1号楼土建");
  EXPECT_EQ(Value(features.RecByIndex(1), "Mc"), "专业");
  EXPECT_EQ(Value(features.RecByIndex(1), "Nr"), "土建");
}

INSTANTIATE_TEST_SUITE_P(Encodings, BidLoadEndToEndVariants, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Utf8" : "Cp936"; });

}  // namespace

namespace {

// The first `n` bytes of a pseudo-random sequence of a fixed seed: a file overwritten with noise.
std::string Noise(size_t n) {
  std::string bytes(n, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return bytes;
}

}  // namespace

// A single or unit project whose file in a sound archive is damaged (garbage XML, cut in half,
// empty, random bytes): the rest of the project loads, and the user is told once which project
// of which single project was not loaded, and why, in Chinese; the load names it among what it
// did not load.
TEST_F(BidLoadEndToEnd, ADamagedProjectFileIsToldByNameAndTheRestLoads) {
  const std::string unitXml = bid_fixture::UnitXmlText();
  const std::string unitCut = unitXml.substr(0, unitXml.find('<', unitXml.size() / 2));  // before a tag
  const struct {
    const char* Name;
    std::string Entry, Bytes, Reason;
  } cases[] = {
      {"garbage XML", "@_DW1.xml", "<?xml version=\"1.0\"?><单位工程 <<>> 不是XML", "XML格式错误："},
      {"cut in half", "@_DW1.xml", unitCut, "XML数据不完整：在末尾中断"},
      {"empty", "@_DW1.xml", "", "XML文件是空的"},
      {"random bytes", "@_DW1.xml", Noise(unitXml.size()), "XML格式错误：不是UTF-8编码的文字"},
      {"a single project's, garbage", "@_DX1.xml", "<单项工程 名称=\"1号楼\"", "XML数据不完整：在末尾中断"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The damaged file takes the place of the fixture's own, which stays unused in the archive.
    bid_fixture::TBidOptions o;
    const bool unit = c.Entry == "@_DW1.xml";
    const std::string file = unit ? "@_DW1.xml" : "@_DX9.xml";
    if (unit) {
      o.UnitEntryName = "unused.xml";
    } else {
      std::string project = bid_fixture::ProjectXmlText();
      const std::string from = "文件名称=\"@_DX1.xml\"";
      project.replace(project.find(from), from.size(), "文件名称=\"" + file + "\"");
      o.ProjectXml = project;
    }
    o.Extra.push_back({file, c.Bytes});
    const std::string path = Dir / "damaged.ZWQ";
    bid_fixture::WriteFile(path, bid_fixture::BuildBidFile(o));
    TSjDoc set;
    const std::string text = LoadLeavingOneOut(path, set);
    ASSERT_EQ(set.Count(), 3) << "every document of the tree is there";
    const std::string told = (unit ? "单项工程“1号楼”中的单位工程“1号楼土建”" : "单项工程“1号楼”") + std::string("的文件“") +
                             file + "”不能读取（" + c.Reason;
    EXPECT_EQ(text.substr(0, told.size()), told) << text;
    EXPECT_TRUE(text.ends_with("），没有装入数据！")) << text;
    auto& bill = Page<TGcsjFrame>(*set.DocByIndex(2), "Q_JJB");
    EXPECT_EQ(bill.QdmxTable()->RecCount() == 0, unit) << "the damaged unit has no bill; a sound one has";
  }
}

// A document template of the installation that is damaged (cut, random bytes) gives no unit
// project, and the user is told once which template and why; a missing one is told as the
// standard tells it, at every unit project, and named once among what was not loaded.
TEST_F(BidLoadEndToEnd, ADamagedOrMissingTemplateIsToldWithItsNameAndReason) {
  const std::string templ = Installed.Sys() + "单位工程.MBDX";
  const std::string bytes = testing_support::ReadTextFile(templ);
  const struct {
    const char* Name;
    std::optional<std::string> Bytes;
    std::string Told;
  } cases[] = {
      {"cut in half", bytes.substr(0, bytes.size() / 2), "文档模板“" + templ + "”不能读取（"},
      {"random bytes", Noise(bytes.size()), "文档模板“" + templ + "”不能读取（错误的文件类型），单位工程没有装入数据！"},
      {"missing", std::nullopt, "未找到" + templ},
  };
  const std::string path = Dir / "bid.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Bytes) testing_support::WriteTextFile(templ, *c.Bytes);
    else fs::remove(templ);
    TSjDoc set;
    // The fixture has one unit project: a missing template, told at every unit project, is told once.
    const std::string text = LoadLeavingOneOut(path, set);
    EXPECT_EQ(set.Count(), 2) << "the project and its single project, no unit project";
    EXPECT_EQ(text.substr(0, c.Told.size()), c.Told);
    EXPECT_TRUE(text.ends_with(c.Bytes ? "单位工程没有装入数据！" : ".MBDX")) << text;
  }
  testing_support::WriteTextFile(templ, bytes);
}

// Every unit project's tables take the settings of the set as the load finds them: the row
// colours and the supplementary material codes of the settings file, the ShowBccl switch of the
// user's settings. What the program writes during a load (as its dialogs do) reaches the unit
// projects made after it; what the user edits in the files between two loads reaches every unit
// project of the next load.
TEST_F(BidLoadEndToEnd, EveryUnitProjectTakesTheSettingsAsTheLoadFindsThem) {
  testing_support::TempUserFolders folders;
  TSysIni ini;
  ini.IniFileName = folders.Root / "SET.INI";
  TRegSysIni reg;
  reg.IniFileName = "\\Software\\Velmoran\\UnitSettingsTest";
  TTableSettings settings;
  settings.Ini = &ini;
  settings.Reg = &reg;
  // The files as the user edits them by hand.
  const std::string userStore = platform::RegistryStoreFile(platform::RegHive::CurrentUser);
  fs::create_directories(fs::path(userStore).parent_path());
  auto editByHand = [&](const std::string& iniText, bool show) {
    ASSERT_TRUE(platform::WriteFileAtomic(ini.IniFileName, iniText));
    ASSERT_TRUE(platform::WriteFileAtomic(userStore,
                                          std::string("[Software\\Velmoran\\UnitSettingsTest\\system]\n\"ShowBccl\"=sz:\"") +
                                              (show ? "1" : "0") + "\"\n"));
  };
  const std::string path = Dir / "bid.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile(bid_fixture::ThreeUnitProjects()));
  auto load = [&](TSjDoc& set, std::function<void()> atSecondUnit) {
    set.SetTableSettings(settings);
    TBidLoadContext context = Installed.Context(path);
    context.WorkingSetProbe = [&set, atSecondUnit] {
      if (set.Count() == 3 && atSecondUnit) atSecondUnit();  // the project, the single and the first unit
      return int64_t{1};
    };
    TBidLoader loader;
    ASSERT_TRUE(loader.Load(context, set, false)) << ::testing::PrintToString(loader.Notes());
    ASSERT_EQ(set.Count(), 5);
  };
  struct TSeen {
    std::vector<std::string> Colors;  // name=BGR in hexadecimal
    std::vector<std::string> Codes, ResourceCodes;
    bool MaterialShown = false;  // the quota's material C001 after the bill is formed
  };
  auto seen = [](TDoc& doc) {
    TSeen s;
    TQdXmmxb& items = *Page<TGcsjFrame>(doc, "Q_JJB").QdmxTable();
    for (const TColorDefEntry& e : items.ColorDef()) {
      char hex[7];
      std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(e.Color));
      s.Colors.push_back(e.Name + "=" + hex);
    }
    s.Codes = items.BcclList();
    s.ResourceCodes = Page<TClInfoFrame>(doc, "Q_CLB").Clb()->BcclList();
    items.FormView();
    for (int32_t i = 0; i < items.RecCount(); ++i)
      if (auto* row = ObjectAs<TQdbRec>(items.RecByIndex(i)); row && row->QdType == 4 && row->Xmbm == "C001")
        s.MaterialShown = !row->HideRec;
    return s;
  };
  const TColorDefList redBlue{{"红", 0x0000FF}, {"蓝", 0xFF0000}};
  const std::vector<std::string> red{"红=0000FF"}, redAndBlue{"红=0000FF", "蓝=FF0000"}, green{"绿=00FF00"};
  const std::vector<std::string> material{"C001"}, other{"X9", "C001"};

  editByHand("[BCCLDM]\r\nA=C001\r\n[ColorDef]\r\n红=000000FF\r\n", true);
  TSjDoc first;
  load(first, [&] { SaveColorDef(ini, "", redBlue); });
  for (int32_t i = 2; i < 5; ++i) {
    const TSeen s = seen(*first.DocByIndex(i));
    EXPECT_EQ(s.Colors, i == 2 ? red : redAndBlue) << i;
    EXPECT_EQ(s.Codes, material) << i;
    EXPECT_EQ(s.ResourceCodes, material) << i;
    EXPECT_TRUE(s.MaterialShown) << i;
  }

  editByHand("[BCCLDM]\r\nA=X9\r\nB=C001\r\n[ColorDef]\r\n绿=0000FF00\r\n", false);
  TSjDoc second;
  load(second, nullptr);
  for (int32_t i = 2; i < 5; ++i) {
    const TSeen s = seen(*second.DocByIndex(i));
    EXPECT_EQ(s.Colors, green) << i;
    EXPECT_EQ(s.Codes, other) << i;
    EXPECT_EQ(s.ResourceCodes, other) << i;
    EXPECT_FALSE(s.MaterialShown) << i;
  }
}
