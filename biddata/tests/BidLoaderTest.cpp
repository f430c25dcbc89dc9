// The loader over the fixture bid file, its dictionary rules one by one, and broken inputs.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <filesystem>
#include <new>
#include <thread>

#include "biddata/tests/BidFixture.h"
#include "biddata/tests/FakeBidTables.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "base/core/streams/MemoryStreams.h"
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidHeader.h"
#include "biddata/load/BidDictionary.h"
#include "biddata/load/BidLoader.h"
#include "biddata/load/SchemaCheck.h"
#include "macro/lang/SharedEvaluator.h"
#include "platform/ScopeExit.h"
#include "platform/text/CodePage.h"
#include "platform/files/ZipArchive.h"

namespace {

namespace fs = std::filesystem;
using bid_fixture::TBidOptions;
using fake_bid::TableOf;
using fake_bid::TTable;
using testing_support::TempFolder;

// A system folder with the fixture's dictionary, captions and templates, installed as the
// loader's paths for the test's lifetime.
class LoaderTest : public ::testing::Test {
protected:
  std::string WriteBid(const TBidOptions& o = {}, const std::string& name = "bid.ZWQ") {
    std::string path = Dir / name;
    bid_fixture::WriteFile(path, bid_fixture::BuildBidFile(o));
    return path;
  }
  // Replaces the dictionary by `body` (the elements inside the root).
  void WriteDictionary(const std::string& body) {
    bid_fixture::WriteFile(Sys + "LoadXmlDictionarySet_QD.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><节点字典>" + body + "</节点字典>");
  }
  // A bid file whose "Project" is `project` (no sub-files needed).
  std::string WriteProjectOnly(const std::string& project) {
    std::string path = Dir / "p.ZWQ";
    bid_fixture::WriteFile(path, bid_fixture::BuildZip({{"Project", project}}));
    return path;
  }

  TempFolder Dir;
  bid_fixture::TInstalledSystem Installed{Dir.Path()};
  std::string Sys = Installed.Sys();
};

TEST_F(LoaderTest, FixtureFillsTheDocumentSet) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8);
    TBidOptions o;
    o.Utf8Names = utf8;
    o.ProjectUtf8 = utf8;
    std::string path = WriteBid(o);
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    fake_bid::TSjDoc set;
    TBidLoader loader;
    auto tmp = bid_fixture::TmpNames();
    ASSERT_TRUE(loader.Load(Installed.Context(path), set, false)) << ::testing::PrintToString(loader.Notes());
    EXPECT_TRUE(boxes->Calls().empty());
    EXPECT_TRUE(loader.Notes().empty()) << ::testing::PrintToString(loader.Notes());
    EXPECT_EQ(bid_fixture::TmpNames(), tmp) << "nothing is left in the temporary folder";
    SCOPED_TRACE(fake_bid::Dump(set));

    ASSERT_EQ(set.Count(), 3);
    TDoc& total = *set.DocByIndex(0);
    TDoc& single = *set.DocByIndex(1);
    TDoc& unit = *set.DocByIndex(2);
    EXPECT_EQ(total.Head.Name, "某综合楼");
    EXPECT_EQ(single.Head.Name, "1号楼");
    EXPECT_EQ(unit.Head.Name, "1号楼土建");
    EXPECT_EQ(total.Level, 0);
    EXPECT_EQ(single.Level, 1);
    EXPECT_EQ(unit.Level, 2);
    EXPECT_EQ(unit.CompressType(), 2);

    // Total project: information pairs with captions, notes, cost summary, program lines.
    TTable& xmxx = TableOf(total, "Q_XMXX");
    EXPECT_EQ(xmxx.Notes, "本工程说明");
    const TTable& info = xmxx.Sub(TBidSubTable::GcxxTbl);
    ASSERT_EQ(info.Rows.size(), 6u);
    EXPECT_EQ(info.Row(0)["Mc1"], "项目编号");
    EXPECT_EQ(info.Row(0)["Value1"], "XM-001");
    EXPECT_EQ(info.Row(0)["Mc2"], "项目名称");
    EXPECT_EQ(info.Row(0)["Value2"], "某综合楼");
    EXPECT_EQ(info.Row(2)["Mc2"], "工程规模");
    EXPECT_EQ(info.Row(2)["Value2"], "五千平方米") << "caption applied";
    EXPECT_EQ(info.Row(5)["Mc1"], "数据类型");
    EXPECT_EQ(info.Row(5)["Value1"], "4");
    EXPECT_EQ(info.Row(5)["Mc2"], "");
    for (const auto& r : info.Rows) EXPECT_EQ(r->Deep, 2);

    const TTable& gchzb = TableOf(total, "Q_GCHZB");
    ASSERT_EQ(gchzb.Rows.size(), 2u);
    EXPECT_EQ(gchzb.Row(0)["Mc1"], "分部分项工程费");
    EXPECT_EQ(gchzb.Row(1)["Mc1"], "工程费合计");
    EXPECT_EQ(gchzb.Row(1)["Je"], "1000000");
    EXPECT_EQ(gchzb.Row(1)["Xh"], "2");
    EXPECT_EQ(gchzb.Row(1).Deep, 1);
    EXPECT_EQ(gchzb.FinishCount, 1) << "the total is finished when the single project begins";
    EXPECT_EQ(gchzb.Row(1).LineNum, 2);

    const TTable& program = TableOf(total, "Q_ZHDJJSB");
    const TTable& classes = program.Sub(TBidSubTable::Zhdjjsfl);
    ASSERT_EQ(classes.Rows.size(), 1u);
    EXPECT_EQ(classes.Row(0)["FlId"], "P1");
    EXPECT_EQ(classes.Row(0)["Mc"], "建筑工程");
    ASSERT_EQ(classes.Row(0).Childs.size(), 1u);
    const fake_bid::TRow& line = *classes.Row(0).Childs[0];
    EXPECT_EQ(line["Fylb"], "1");
    EXPECT_EQ(line["Hdh"], "A");
    EXPECT_EQ(line["Xmmc"], "人工费");
    EXPECT_EQ(line["Jsjc"], "RGF");
    EXPECT_EQ(line["Fl"], "100");
    EXPECT_TRUE(program.Sub(TBidSubTable::Zhdjjsb).Rows.empty()) << "a child line joins no table";

    // Single project: its own attributes as pairs, captions applied.
    const TTable& sinfo = TableOf(single, "Q_XMXX").Sub(TBidSubTable::GcxxTbl);
    ASSERT_EQ(sinfo.Rows.size(), 2u);
    EXPECT_EQ(sinfo.Row(0)["Value1"], "1号楼");
    EXPECT_EQ(sinfo.Row(0)["Mc2"], "结构类型");
    EXPECT_EQ(sinfo.Row(0)["Value2"], "框架");
    EXPECT_EQ(sinfo.Row(1)["Mc1"], "建筑面积");
    EXPECT_EQ(sinfo.Row(1)["Value1"], "3000");

    // Unit project: the bill of quantities with its total row and four detail levels.
    TTable& jjb = TableOf(unit, "Q_JJB");
    EXPECT_EQ(jjb.Attribs["合计"], "250");
    EXPECT_EQ(jjb.Attribs["TABLESJDATA"], "合计=250,");
    const TTable& items = jjb.Sub(TBidSubTable::QdmxTable);
    ASSERT_EQ(items.Rows.size(), 5u);
    struct TItem {
      const char* Xmmc;
      int32_t Level;
      const char* QdType;
    } want[] = {{"分部分项清单", 1, "0"}, {"土石方工程", 2, "1"}, {"平整场地", 3, "2"}, {"平整场地", 4, "3"},
                {"", 5, "4"}};
    for (size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(items.Row(i)["Xmmc"], want[i].Xmmc);
      EXPECT_EQ(items.Row(i).Deep, want[i].Level);
      EXPECT_EQ(items.Row(i)["QdType"], want[i].QdType);
    }
    EXPECT_EQ(items.Row(0)["Zhhj"], "250");
    EXPECT_EQ(items.Row(2)["IsZy"], "TRUE");
    EXPECT_EQ(items.Row(2)["Xmtz"], "土壤类别：三类土\r弃土运距：5km");
    EXPECT_EQ(items.Row(2)["Gznr"], "场地找平");
    EXPECT_EQ(items.Row(3)["Djgcwj"], "P1");
    EXPECT_EQ(items.Row(4)["Xmbm"], "C001");
    EXPECT_EQ(items.Row(4)["Xhl"], "0.5");
    EXPECT_EQ(jjb.FinishCount, 1) << "the last document is finished at the end of the load";
    EXPECT_EQ(items.Row(0).LineNum, 1) << "and numbered as every other";

    const TTable& clb = TableOf(unit, "Q_CLB").Sub(TBidSubTable::Clb);
    ASSERT_EQ(clb.Rows.size(), 1u);
    EXPECT_EQ(clb.Row(0)["Cldm"], "C001");
    EXPECT_EQ(clb.Row(0)["Clmc"], "水");
    EXPECT_EQ(clb.Row(0)["Scj"], "4.5");
    EXPECT_EQ(clb.Row(0).Deep, 1);
    ASSERT_EQ(clb.Row(0).Childs.size(), 1u);
    EXPECT_EQ(clb.Row(0).Childs[0]->Class->Name, "TPbMxbRec");
    EXPECT_EQ((*clb.Row(0).Childs[0])["Cldm"], "C002");
    EXPECT_EQ((*clb.Row(0).Childs[0])["Sl"], "0.1");

    TTable& gfb = TableOf(unit, "Q_GFB");
    ASSERT_EQ(gfb.Rows.size(), 2u);
    EXPECT_EQ(gfb.Row(0)["Mc1"], "社会保险费");
    EXPECT_EQ(gfb.Row(0)["Je"], "1200");
    EXPECT_EQ(gfb.Row(1)["Mc1"], "税金");
    EXPECT_EQ(gfb.Row(1)["Je"], "900");
    EXPECT_EQ(gfb.Attribs["TABLESJDATA"], "社会保险费=1200,税金=900,");

    // The unit project's own attributes go to its 25011 feature table.
    const TTable& features = TableOf(unit, "Q_XMXX");
    ASSERT_EQ(features.Rows.size(), 2u);
    EXPECT_EQ(features.Row(0)["Mc"], "名称");
    EXPECT_EQ(features.Row(0)["Nr"], "1号楼土建");
    EXPECT_EQ(features.Row(1)["Nr"], "土建");
  }
}

TEST_F(LoaderTest, EntryNamesResolveIgnoringCase) {
  TBidOptions o;
  o.UnitEntryName = "@_dw1.XML";
  std::string path = WriteBid(o);
  fake_bid::TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(path), set, false));
  ASSERT_EQ(set.Count(), 3);
  EXPECT_EQ(TableOf(*set.DocByIndex(2), "Q_JJB").Sub(TBidSubTable::QdmxTable).Rows.size(), 5u);
}

// One open: the pre-check leaves the archive open and "Project" parsed in the context, with the
// open mode it derived; the load takes both and parses "Project" no second time. A load without
// a pre-check parses it itself, once.
TEST_F(LoaderTest, ThePreCheckHandsItsArchiveAndProjectToTheLoad) {
  const std::string path = WriteBid();
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  TBidLoadContext context = Installed.Context(path);
  EXPECT_EQ(context.DictionaryFile, Sys + "LoadXmlDictionarySet_QD.xml");
  EXPECT_EQ(context.TemplateFolder, Sys);
  const uint64_t before = ProjectXmlParses();
  ASSERT_TRUE(CheckBidFile(context));
  EXPECT_EQ(ProjectXmlParses() - before, 1u);
  EXPECT_EQ(context.OpenMode, 2) << "derived from the data type 4";
  ASSERT_NE(context.Archive, nullptr);
  ASSERT_TRUE(context.Project.DocumentElement());
  EXPECT_EQ(context.Project.DocumentElement().Name(), "建设项目");
  EXPECT_EQ(context.Header.Xmmc, "某综合楼");
  fake_bid::TSjDoc set;
  TBidLoader loader;
  ASSERT_TRUE(loader.Load(context, set, false)) << ::testing::PrintToString(loader.Notes());
  EXPECT_EQ(ProjectXmlParses() - before, 1u);
  EXPECT_EQ(context.Archive, nullptr) << "the load took the archive";
  EXPECT_EQ(set.Count(), 3);

  fake_bid::TSjDoc again;
  ASSERT_TRUE(LoadBidData(Installed.Context(path), again, false));
  EXPECT_EQ(ProjectXmlParses() - before, 2u);
  EXPECT_EQ(again.Count(), 3);
  EXPECT_TRUE(boxes->Calls().empty());
}

// The load goes by the context's dictionary and templates.
TEST_F(LoaderTest, TheContextsDictionaryAndTemplatesAreTheLoads) {
  const std::string path = WriteBid();
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  TBidLoadContext context(path, Sys + "none.xml", Sys);
  context.Ask = bid_fixture::AskTheBoundBox();
  fake_bid::TSjDoc set;
  TBidLoader loader;
  EXPECT_FALSE(loader.Load(context, set, false));
  ASSERT_EQ(boxes->Calls().size(), 1u);
  EXPECT_EQ(boxes->Calls()[0].Text, "未找到" + Sys + "none.xml");

  TempFolder other;
  bid_fixture::WriteSystemFolder(other.Path());
  fs::remove(other / "单位工程.MBDX");
  TBidLoadContext elsewhere(path, other / "LoadXmlDictionarySet_QD.xml", other.Path());
  elsewhere.Ask = bid_fixture::AskTheBoundBox();
  fake_bid::TSjDoc partial;
  boxes->Clear();
  EXPECT_TRUE(loader.Load(elsewhere, partial, false));
  ASSERT_FALSE(boxes->Calls().empty());
  EXPECT_EQ(boxes->Calls()[0].Text, "未找到" + other.Path() + "/单位工程.MBDX");

  // Three unit projects without their template: the box comes once, not once a unit project.
  const bid_fixture::TBidOptions three = bid_fixture::ThreeUnitProjects();
  TBidLoadContext many(WriteBid(three), other / "LoadXmlDictionarySet_QD.xml", other.Path());
  many.Ask = bid_fixture::AskTheBoundBox();
  fake_bid::TSjDoc units;
  boxes->Clear();
  EXPECT_TRUE(loader.Load(many, units, false));
  ASSERT_EQ(boxes->Calls().size(), 1u);
  EXPECT_EQ(boxes->Calls()[0].Text, "未找到" + other.Path() + "/单位工程.MBDX");
}

// The loader tells through its context's Ask only: without one the bound message box hears
// nothing, and the Ask's notice carries the box's text, caption, icon and buttons.
TEST_F(LoaderTest, NoticesGoToTheContextsAskOnly) {
  const std::string path = WriteBid();
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  fake_bid::TSjDoc set;
  TBidLoader loader;
  EXPECT_FALSE(loader.Load(TBidLoadContext(path, Sys + "none.xml", Sys), set, false));
  EXPECT_TRUE(boxes->Calls().empty());

  std::vector<TBidNotice> told;
  TBidLoadContext context(path, Sys + "none.xml", Sys, [&told](const TBidNotice& n) {
    told.push_back(n);
    return TModalResult::mrOk;
  });
  EXPECT_FALSE(loader.Load(context, set, false));
  EXPECT_TRUE(boxes->Calls().empty());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].Text, "未找到" + Sys + "none.xml");
  EXPECT_EQ(told[0].Caption, "错误");
  EXPECT_EQ(told[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(told[0].Buttons, TMsgDlgButtons::mbOK);
}

// The unit file is found as it would be in the archive unpacked into an empty folder: the name
// itself before one differing in case, the first of several differing in case, the last of
// several of the same name; never a folder or a file inside one.
TEST_F(LoaderTest, InternalFilesResolveAsInTheUnpackedFolder) {
  const std::string standIn = R"(<?xml version="1.0" encoding="UTF-8"?><单位工程 名称="替身"/>)";
  struct TCase {
    const char* Label;
    std::string UnitEntryName;
    std::vector<bid_fixture::TRawEntry> Extra;
    const char* Loaded;  // the first feature of the unit document, "" when no file was found
  } cases[] = {
      {"ExactBeforeCase", "@_dw1.XML", {{"@_DW1.xml", standIn}}, "替身"},
      {"FirstOfCaseVariants", "@_dw1.XML", {{"@_Dw1.XML", standIn}}, "1号楼土建"},
      {"DuplicateLastWins", "@_DW1.xml", {{"@_DW1.xml", standIn}}, "替身"},
      {"InSubFolder", "sub/@_DW1.xml", {}, ""},
      {"FolderOfThatName", "unused.xml", {{"@_DW1.xml/", ""}, {"@_DW1.xml/@_DW1.xml", standIn}}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TBidOptions o;
    o.UnitEntryName = c.UnitEntryName;
    o.Extra = c.Extra;
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    fake_bid::TSjDoc set;
    TBidLoader loader;
    ASSERT_TRUE(loader.Load(Installed.Context(WriteBid(o)), set, false)) << ::testing::PrintToString(loader.Notes());
    EXPECT_TRUE(boxes->Calls().empty());
    ASSERT_EQ(set.Count(), 3);
    const TTable& features = TableOf(*set.DocByIndex(2), "Q_XMXX");
    EXPECT_EQ(features.Rows.empty() ? std::string() : features.Row(0)["Nr"], c.Loaded);
  }
  for (const char* name : {"sub/Project", "Project/"}) {
    SCOPED_TRACE(name);
    TBidOptions o;
    o.WithProject = false;
    o.Extra.push_back({name, std::string(name).back() == '/' ? "" : bid_fixture::ProjectXmlText()});
    fake_bid::TSjDoc set;
    TBidLoader loader;
    EXPECT_FALSE(loader.Load(Installed.Context(WriteBid(o)), set, false));
    EXPECT_EQ(loader.Notes(), std::vector<std::string>{"缺少“Project”"});
    EXPECT_EQ(set.Count(), 0);
  }
}

// An entry that cannot be inflated ends the load as an archive that cannot be unpacked.
TEST_F(LoaderTest, DamagedEntryFailsTheLoad) {
  TBidOptions o;
  o.UnitEntryName = "unused.xml";
  o.Extra.push_back({"@_DW1.xml", "\xff\xff\xff\xff", false, false, true, true, 100, 0});
  TScopedBindings scope;
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  fake_bid::TSjDoc set;
  TBidLoader loader;
  auto tmp = bid_fixture::TmpNames();
  EXPECT_FALSE(loader.Load(Installed.Context(WriteBid(o)), set, false));
  ASSERT_EQ(boxes->Calls().size(), 1u);
  EXPECT_EQ(boxes->Calls()[0].Text, "解压失败！");
  ASSERT_FALSE(loader.Notes().empty());
  EXPECT_EQ(loader.Notes().back().rfind("解压失败: ", 0), 0u) << loader.Notes().back();
  EXPECT_NE(loader.Notes().back().find("@_DW1.xml"), std::string::npos);
  EXPECT_EQ(bid_fixture::TmpNames(), tmp);
}

TEST_F(LoaderTest, UnsafeArchivesFailCleanlyAndWriteNothingOutside) {
  struct TCase {
    const char* Label;
    bid_fixture::TRawEntry Bad;
  } cases[] = {{"DotDot", {"../outside.txt", "x"}},
               {"Absolute", {"/tmp/lumtrex-bid-outside.txt", "x"}},
               {"Link", {"evil", "/etc", false, true}},
               {"FileAndFolder", {"@_DW1.xml/x", "x"}},
               {"RatioBomb", {"bomb.bin", std::string(size_t{4} << 20, 'a')}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TBidOptions o;
    o.Extra.push_back(c.Bad);
    std::string path = WriteBid(o);
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    fake_bid::TSjDoc set;
    TBidLoader loader;
    auto tmp = bid_fixture::TmpNames();
    EXPECT_FALSE(loader.Load(Installed.Context(path), set, false));
    ASSERT_EQ(boxes->Calls().size(), 1u);
    EXPECT_EQ(boxes->Calls()[0].Text, "解压失败！");
    EXPECT_EQ(boxes->Calls()[0].Caption, "错误");
    ASSERT_FALSE(loader.Notes().empty());
    EXPECT_NE(loader.Notes()[0].find("解压失败"), std::string::npos);
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(bid_fixture::TmpNames(), tmp);
  }
  EXPECT_FALSE(fs::exists("/tmp/lumtrex-bid-outside.txt"));
}

TEST_F(LoaderTest, InternalFileNamedByAPathIsRefused) {
  std::string project = bid_fixture::ProjectXmlText();
  project.replace(project.find("文件名称=\"@_DW1.xml\""), std::string("文件名称=\"@_DW1.xml\"").size(),
                  "文件名称=\"../@_DW1.xml\"");
  TBidOptions o;
  o.ProjectXml = project;
  fake_bid::TSjDoc set;
  TBidLoader loader;
  ASSERT_TRUE(loader.Load(Installed.Context(WriteBid(o)), set, false));
  ASSERT_EQ(set.Count(), 3);
  EXPECT_TRUE(TableOf(*set.DocByIndex(2), "Q_JJB").Sub(TBidSubTable::QdmxTable).Rows.empty());
  ASSERT_EQ(loader.Notes().size(), 1u);
  EXPECT_EQ(loader.Notes()[0], "拒绝内部文件名称: ../@_DW1.xml");
}

// A unit file replaced by well-formed XML of another kind: the user is told which file does not
// hold a unit project, the unit stays empty and the rest of the project loads. A standard unit
// file that is empty, and one whose tables lie deeper, load without a word.
TEST_F(LoaderTest, AUnitFileOfAnotherKindIsNamed) {
  const struct {
    const char* Name;
    std::string Xml;
    bool Refused;
  } cases[] = {
      {"data packet", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS/></METADATA></DATAPACKET>",
       true},
      {"web page", "<html><body><p>分部分项清单</p></body></html>", true},
      {"empty unit project", "<单位工程 名称=\"1号楼土建\"/>", false},
      {"tables one level deeper", "<其他标准><数据><分部分项清单 合计=\"0\"/></数据></其他标准>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBidOptions o;
    o.UnitEntryName = "unused.xml";
    o.Extra.push_back({"@_DW1.xml", c.Xml});
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    fake_bid::TSjDoc set;
    TBidLoader loader;
    ASSERT_TRUE(loader.Load(Installed.Context(WriteBid(o)), set, false));
    ASSERT_EQ(set.Count(), 3);
    EXPECT_FALSE(TableOf(*set.DocByIndex(0), "Q_GCHZB").Rows.empty()) << "the rest of the project loads";
    const std::string text = "“@_DW1.xml”不是数据交换标准的单位工程文件，单位工程“1号楼土建”没有装入数据！";
    if (c.Refused) {
      EXPECT_TRUE(TableOf(*set.DocByIndex(2), "Q_JJB").Sub(TBidSubTable::QdmxTable).Rows.empty());
      ASSERT_EQ(boxes->Calls().size(), 1u);
      EXPECT_EQ(boxes->Calls()[0].Text, text);
      EXPECT_EQ(loader.Notes(), std::vector<std::string>{text});
    } else {
      EXPECT_TRUE(boxes->Calls().empty());
      EXPECT_TRUE(loader.Notes().empty()) << ::testing::PrintToString(loader.Notes());
    }
  }
}

TEST_F(LoaderTest, MissingPiecesGiveFalseOrEmptyDocuments) {
  {
    SCOPED_TRACE("no Project");
    TBidOptions o;
    o.WithProject = false;
    fake_bid::TSjDoc set;
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    EXPECT_FALSE(LoadBidData(Installed.Context(WriteBid(o)), set, false));
    EXPECT_TRUE(boxes->Calls().empty());
  }
  {
    SCOPED_TRACE("malformed Project");
    TBidOptions o;
    o.ProjectXml = "<建设项目 项目名称=\"x\"><单项工程>";
    fake_bid::TSjDoc set;
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    EXPECT_FALSE(LoadBidData(Installed.Context(WriteBid(o)), set, false));
    ASSERT_EQ(boxes->Calls().size(), 1u);
    EXPECT_EQ(boxes->Calls()[0].Text, "“Project”不是正确的Xml文件！");
    EXPECT_EQ(boxes->Calls()[0].Type, TMsgDlgType::mtError);
  }
  {
    SCOPED_TRACE("missing unit file");
    TBidOptions o;
    o.UnitEntryName = "other.xml";
    fake_bid::TSjDoc set;
    ASSERT_TRUE(LoadBidData(Installed.Context(WriteBid(o)), set, false));
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set.DocByIndex(2)->Head.Name, "1号楼土建");
    EXPECT_TRUE(TableOf(*set.DocByIndex(2), "Q_XMXX").Rows.empty());
  }
  {
    SCOPED_TRACE("missing template");
    fs::remove(Sys + "单项工程.MBDX");
    fake_bid::TSjDoc set;
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    ASSERT_TRUE(LoadBidData(Installed.Context(WriteBid()), set, false));
    ASSERT_EQ(boxes->Calls().size(), 1u);
    EXPECT_EQ(boxes->Calls()[0].Text, "未找到" + Sys + "单项工程.MBDX");
    EXPECT_EQ(boxes->Calls()[0].Caption, "提示");
    EXPECT_EQ(set.Count(), 2) << "the single project is skipped, the unit project still loads";
  }
  {
    SCOPED_TRACE("no dictionary");
    fs::remove(Sys + "LoadXmlDictionarySet_QD.xml");
    fake_bid::TSjDoc set;
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    EXPECT_FALSE(LoadBidData(Installed.Context(WriteBid()), set, false));
    ASSERT_EQ(boxes->Calls().size(), 1u) << "a file of the installation is named when it is missing";
    EXPECT_EQ(boxes->Calls()[0].Text, "未找到" + Sys + "LoadXmlDictionarySet_QD.xml");
    EXPECT_EQ(boxes->Calls()[0].Caption, "错误");
    EXPECT_EQ(set.Count(), 0);
  }
}

// The captions file: missing or not INI text, it is named once and the load goes on with the
// raw values; a well-formed one gives the captions.
TEST_F(LoaderTest, CaptionsFileThatCannotBeUsedIsNamedAndTheLoadGoesOn) {
  const std::string captions = Sys + "XMLFileInfor.ini";
  struct TCase {
    const char* Name;
    std::string Text;     // UTF-8; "-": no file
    const char* Message;  // after the file's name; empty: no message
    const char* Shown;    // the single project's 结构类型
  };
  const TCase cases[] = {
      {"well formed", "[结构类型]\r\n1=框架\r\n", "", "框架"},
      {"comments, blanks and spaces", "; 说明\r\n\r\n[结构类型]\r\n# 注释\r\n 1 = 框架 \r\n", "", "框架"},
      {"empty", "", "", "1"},
      {"missing", "-", "", "1"},
      {"a key before any section", "1=框架\r\n[结构类型]\r\n", "”不是正确的INI文件！", "1"},
      {"a line without =", "[结构类型]\r\n1 框架\r\n", "”不是正确的INI文件！", "1"},
      {"an open section", "[结构类型\r\n1=框架\r\n", "”不是正确的INI文件！", "1"},
      {"binary", std::string("[结构类型]\r\n1=\0\1\r\n", 22), "”不是正确的INI文件！", "1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Text == "-") fs::remove(captions);
    else bid_fixture::WriteFile(captions, platform::Utf8ToCp936(c.Text));
    fake_bid::TSjDoc set;
    TScopedBindings scope;
    auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    TBidLoader loader;
    ASSERT_TRUE(loader.Load(Installed.Context(WriteBid()), set, false));
    ASSERT_EQ(set.Count(), 3);
    const std::string expected = c.Text == "-" ? "未找到" + captions : *c.Message ? "“" + captions + c.Message : "";
    if (expected.empty()) {
      EXPECT_TRUE(boxes->Calls().empty());
    } else {
      ASSERT_EQ(boxes->Calls().size(), 1u);
      EXPECT_EQ(boxes->Calls()[0].Text, expected);
      EXPECT_FALSE(loader.Notes().empty());
    }
    const TTable& info = TableOf(*set.DocByIndex(1), "Q_XMXX").Sub(TBidSubTable::GcxxTbl);
    ASSERT_EQ(info.Rows.size(), 2u);
    EXPECT_EQ(info.Row(0)["Mc2"], "结构类型");
    EXPECT_EQ(info.Row(0)["Value2"], c.Shown);
  }
}

TEST_F(LoaderTest, PropertyLookupIsCachedPerRowClass) {
  // One detail entry under two tables whose row classes hold "Mc1" at different places.
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/>
    <甲 TYPE="TABLE" TABLENAME="Q_GCHZB"><行 TYPE="TABLEMX"><ATTRIBUTES 名="Mc1" 码="Cldm"/></行></甲>
    <乙 TYPE="TABLE" TABLENAME="Q_RCJ"/>)");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_GCHZB=25008\nQ_RCJ=25005\n");
  std::string path = WriteProjectOnly(
      R"(<建设项目 项目名称="T"><甲><行 名="费" 码="X1"/></甲><乙><行 名="料" 码="C9"/></乙><甲><行 名="费2"/></甲></建设项目>)");
  fake_bid::TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(path), set, false));
  const TTable& fees = TableOf(*set.DocByIndex(0), "Q_GCHZB");
  const TTable& res = TableOf(*set.DocByIndex(0), "Q_RCJ");
  ASSERT_EQ(fees.Rows.size(), 2u);
  ASSERT_EQ(res.Rows.size(), 1u);
  EXPECT_EQ(fees.Row(0)["Mc1"], "费");
  EXPECT_EQ(fees.Row(1)["Mc1"], "费2");
  EXPECT_EQ(res.Row(0)["Mc1"], "料");
  EXPECT_EQ(res.Row(0)["Cldm"], "C9");
  EXPECT_EQ(res.Row(0)["Xh"], "") << "a lookup from the first class would hit another field";
}

TEST_F(LoaderTest, ProNameSlotStartsEmptyOnEveryLoad) {
  fake_bid::TSjDoc first;
  TBidLoader loader;
  ASSERT_TRUE(loader.Load(Installed.Context(WriteBid()), first, false));  // ends with the ProName "工作内容"
  // A feature that follows no ATTRIBUTES node of its item adds nothing.
  std::string unit = bid_fixture::UnitXmlText();
  size_t from = unit.find("<清单特征>");
  size_t to = unit.find("</清单特征>") + std::string("</清单特征>").size();
  unit.replace(from, to - from, "<特征项 特征名称=\"孤立\" 特征值=\"无\"/>");
  from = unit.find("<清单工作内容>");
  to = unit.find("</清单工作内容>") + std::string("</清单工作内容>").size();
  unit.erase(from, to - from);
  TBidOptions o;
  o.Extra.push_back({"@_DW2.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + unit});
  std::string project = bid_fixture::ProjectXmlText();
  project.replace(project.find("@_DW1.xml"), 9, "@_DW2.xml");
  o.ProjectXml = project;
  fake_bid::TSjDoc second;
  ASSERT_TRUE(loader.Load(Installed.Context(WriteBid(o, "second.ZWQ")), second, false));
  const TTable& items = TableOf(*second.DocByIndex(2), "Q_JJB").Sub(TBidSubTable::QdmxTable);
  ASSERT_GE(items.Rows.size(), 3u);
  EXPECT_EQ(items.Row(2)["Xmtz"], "");
}

TEST_F(LoaderTest, TableRulesLevelsAndValueKinds) {
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/>
    <清单 TYPE="TABLE" TABLENAME="Q_QD"><项 TYPE="TABLEMX" MXTYPE="qdxm"><ATTRIBUTES 名="Xmmc"/></项></清单>
    <框架 TYPE="TABLE" TABLENAME="Q_KJ"/>
    <费 TYPE="TABLE" TABLENAME="Q_LXXM"><费行 TYPE="TABLEMX"><ATTRIBUTES 名="Mc1" 率="Fl" 号="Bh" 计="IsCount" 色="Color"/></费行></费>
    <费 TYPE="TABLE" TABLENAME="Q_OTHER"/>
    <无表 TYPE="TABLE" TABLENAME="Q_NONE"/>
    <费行 TYPE="TABLEMX"/>)");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_QD=25003\nQ_KJ=25002\nQ_LXXM=25008\n");
  std::string deep;
  for (int i = 0; i < 18; ++i) deep += "<项 名=\"L" + std::to_string(i + 1) + "\">";
  for (int i = 0; i < 18; ++i) deep += "</项>";
  std::string path = WriteProjectOnly(
      "<建设项目 项目名称=\"T\"><清单 合计=\"9\" 甲=\"1\">" + deep +
      "</清单><框架 合计=\"7\"/><费><费行 率=\"2*3\" 号=\"12\" 计=\"1\" 色=\"red\"/>"
      "<费行 名=\"已有\" 率=\"2*(\" 号=\"x\" 计=\"false\"/><费行 计=\"maybe\"/></费>"
      "<无表><项 名=\"丢弃\"/></无表></建设项目>");
  fake_bid::TSjDoc set;
  TBidLoader loader;
  ASSERT_TRUE(loader.Load(Installed.Context(path), set, false));
  TDoc& doc = *set.DocByIndex(0);

  TTable& qd = TableOf(doc, "Q_QD");
  ASSERT_EQ(qd.Rows.size(), 18u) << "rows above level 16 are still appended";
  EXPECT_EQ(qd.Row(0).Deep, 1) << "directly under a TABLE in an item table: level 1";
  EXPECT_EQ(qd.Row(17).Deep, 18);
  EXPECT_EQ(qd.Row(0)["QdType"], "2");
  EXPECT_EQ(qd.Attribs["合计"], "9") << "合计 on another type is only an attribute";
  EXPECT_EQ(qd.Attribs["TABLESJDATA"], "合计=9,甲=1,");
  ASSERT_EQ(loader.Notes().size(), 2u) << ::testing::PrintToString(loader.Notes());
  EXPECT_EQ(loader.Notes()[0], "行级次超过16，不登记: 17");

  TTable& kj = TableOf(doc, "Q_KJ");
  const TTable& kjItems = kj.Sub(TBidSubTable::QdmxTable);
  ASSERT_EQ(kjItems.Rows.size(), 1u);
  EXPECT_EQ(kjItems.Row(0)["Xmmc"], "框架");
  EXPECT_EQ(kjItems.Row(0)["Zhhj"], "7");
  EXPECT_EQ(kjItems.Row(0)["QdType"], "0");

  const TTable& lx = TableOf(doc, "Q_LXXM");
  ASSERT_EQ(lx.Rows.size(), 3u);
  EXPECT_EQ(lx.Row(0)["Mc1"], "费行") << "Q_LXXM names an unnamed row after its element";
  EXPECT_EQ(lx.Row(0)["Fl"], "6") << "Double takes a formula";
  EXPECT_EQ(lx.Row(0)["Bh"], "12");
  EXPECT_EQ(lx.Row(0)["IsCount"], "TRUE");
  EXPECT_EQ(lx.Row(0)["Color"], "") << "other types are not set";
  EXPECT_EQ(lx.Row(1)["Mc1"], "已有");
  EXPECT_EQ(lx.Row(1)["Fl"], "0") << "a malformed formula gives 0";
  EXPECT_EQ(lx.Row(1)["Bh"], "0") << "a text that is no integer gives 0";
  EXPECT_EQ(lx.Row(1)["IsCount"], "FALSE");
  EXPECT_EQ(lx.Row(2)["IsCount"], "") << "a text that is no Boolean leaves the field";
  EXPECT_EQ(loader.Notes()[1], "“maybe”不是逻辑值: 费行@计");
}

// A desktop whose numbers have a decimal comma (LC_NUMERIC, which the program's Qt takes from the
// environment): the bid file's numbers, written with a point, read as they are all the same.
TEST_F(LoaderTest, NumbersReadTheSameWithADecimalCommaLocale) {
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/>
    <费 TYPE="TABLE" TABLENAME="Q_LXXM"><费行 TYPE="TABLEMX"><ATTRIBUTES 名="Mc1" 率="Fl" 计="IsCount"/></费行></费>)");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_LXXM=25008\n");
  std::string path = WriteProjectOnly(
      "<建设项目 项目名称=\"T\"><费><费行 名=\"a\" 率=\"12.5\" 计=\"0.5\"/><费行 名=\"b\" 率=\"-0.25\"/></费></建设项目>");
  testing_support::DecimalCommaNumbers comma;
  if (!comma.Made()) GTEST_SKIP() << "no de_DE locale can be made here (localedef)";
  fake_bid::TSjDoc set;
  TBidLoader loader;
  ASSERT_TRUE(loader.Load(Installed.Context(path), set, false));
  const TTable& lx = TableOf(*set.DocByIndex(0), "Q_LXXM");
  ASSERT_EQ(lx.Rows.size(), 2u);
  EXPECT_EQ(lx.Row(0)["Fl"], "12.5");
  EXPECT_EQ(lx.Row(0)["IsCount"], "TRUE") << "0.5 is a number other than 0";
  EXPECT_EQ(lx.Row(1)["Fl"], "-0.25");
}

// The load thread evaluates its formulas on its own evaluator: the GUI thread may use the shared
// one at the same time, and both get their own results.
TEST_F(LoaderTest, FormulasOnTheLoadThreadDoNotShareTheGuiEvaluator) {
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/>
    <费 TYPE="TABLE" TABLENAME="Q_LXXM"><费行 TYPE="TABLEMX"><ATTRIBUTES 率="Fl"/></费行></费>)");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_LXXM=25008\n");
  constexpr int kRows = 3000;
  std::string rows;
  for (int i = 0; i < kRows; ++i) rows += "<费行 率=\"" + std::to_string(i) + "*3+(1)\"/>";
  std::string path = WriteProjectOnly("<建设项目><费>" + rows + "</费></建设项目>");

  fake_bid::TSjDoc set;
  std::atomic<bool> done{false};
  bool loaded = false;
  std::thread load([&] {
    TBidLoader loader;
    loaded = loader.Load(Installed.Context(path), set, false);
    done = true;
  });
  int wrong = 0;
  for (int i = 0; !done || i < 100; ++i)
    if (CalFormula(std::to_string(i) + "*2+(1)") != i * 2 + 1) ++wrong;
  load.join();
  EXPECT_EQ(wrong, 0);
  ASSERT_TRUE(loaded);
  const TTable& lx = TableOf(*set.DocByIndex(0), "Q_LXXM");
  ASSERT_EQ(lx.Rows.size(), static_cast<size_t>(kRows));
  for (int i = 0; i < kRows; i += 97) EXPECT_EQ(lx.Row(i)["Fl"], std::to_string(i * 3 + 1)) << i;
}

TEST_F(LoaderTest, InformationNodesOnFramesAndTables) {
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/>
    <信息 TYPE="XMXX"/>
    <深信息 TYPE="XMXX" TABLENAME="Q_DEEP"/>
    <平信息 TYPE="XMXX" TABLENAME="Q_DEEP" NOTOL="1"/>)");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_XMXX=25012\nQ_DEEP=25013\n");
  std::string path = WriteProjectOnly(
      R"(<建设项目><信息 a1="1" a2="2" a3="3" a4="4" 结构类型="2"/><深信息 b1="1" b2="2" b3="3" b4="4" b5="5"/><平信息 c1="1" c2="2" c3="3"/></建设项目>)");
  fake_bid::TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(path), set, false));
  TDoc& doc = *set.DocByIndex(0);
  const TTable& frame = TableOf(doc, "Q_XMXX").Sub(TBidSubTable::GcxxTbl);
  ASSERT_EQ(frame.Rows.size(), 4u);
  EXPECT_EQ(frame.Row(0)["Mc1"], "信息");
  EXPECT_EQ(frame.Row(0).Deep, 1);
  EXPECT_EQ(frame.Row(1)["Mc1"], "a1");
  EXPECT_EQ(frame.Row(1)["Mc2"], "a2");
  EXPECT_EQ(frame.Row(3)["Mc1"], "结构类型");
  EXPECT_EQ(frame.Row(3)["Value1"], "砖混");
  EXPECT_EQ(frame.Row(3).Deep, 2);

  const TTable& deep = TableOf(doc, "Q_DEEP");
  ASSERT_EQ(deep.Rows.size(), 3u + 1u);
  EXPECT_EQ(deep.Row(0)["Mc1"], "深信息");
  EXPECT_EQ(deep.Row(0)["Mc2"], "b1") << "the first attribute fills the heading's second pair";
  EXPECT_EQ(deep.Row(1)["Mc1"], "b2");
  EXPECT_EQ(deep.Row(1)["Mc2"], "b3");
  EXPECT_EQ(deep.Row(2)["Mc1"], "b4");
  EXPECT_EQ(deep.Row(2)["Mc2"], "b5");
  // Without a heading the first attribute is not recorded.
  EXPECT_EQ(deep.Row(3)["Mc1"], "c2");
  EXPECT_EQ(deep.Row(3)["Mc2"], "c3");
  EXPECT_EQ(deep.Row(3).Deep, 1);
}

TEST_F(LoaderTest, DictionaryKeepsTheFirstEntryOfANameAndIgnoresEmptyProName) {
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/>
    <清单 TYPE="TABLE" TABLENAME="Q_QD">
      <项 TYPE="TABLEMX" MXTYPE="QDFB"><ATTRIBUTES 名="Xmmc"/></项>
      <特征 TYPE="ATTRIBUTES"/>
      <特征项 TYPE="XMTZMX"><ATTRIBUTES 值="-"/></特征项>
    </清单>
    <其他 TYPE="TABLE"><项 TYPE="TABLEMX" MXTYPE="DECL"><ATTRIBUTES 名="Xmbm"/></项></其他>
    <注释 TYPE="unknown"/>)");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_QD=25003\n");
  std::string path = WriteProjectOnly(
      R"(<建设项目><清单><项 名="A"><特征/><特征项 值="x"/></项></清单></建设项目>)");
  fake_bid::TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(path), set, false));
  const TTable& qd = TableOf(*set.DocByIndex(0), "Q_QD");
  ASSERT_EQ(qd.Rows.size(), 1u);
  EXPECT_EQ(qd.Row(0)["Xmmc"], "A");
  EXPECT_EQ(qd.Row(0)["QdType"], "1") << "the first definition of 项 wins";
  EXPECT_EQ(qd.Row(0)["Xmtz"], "") << "an ATTRIBUTES entry without PRONAME gates features off";
}

// Feature and work-content lines join their row's texts line by line in file order, after what
// the row's own attributes put there; runs of the two kinds may alternate, and a line of
// blanks adds nothing.
TEST_F(LoaderTest, FeatureAndWorkContentLinesJoinTheirRowsTexts) {
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/>
    <清单 TYPE="TABLE" TABLENAME="Q_JJB">
      <项 TYPE="TABLEMX" MXTYPE="QDXM"><ATTRIBUTES 名="Xmmc" 述="Xmtz"/></项>
      <特征 TYPE="ATTRIBUTES" PRONAME="项目特征"/>
      <特征项 TYPE="XMTZMX"><ATTRIBUTES 名="-" 值="-"/></特征项>
      <内容 TYPE="ATTRIBUTES" PRONAME="工作内容"/>
      <内容项 TYPE="GZNRMX"><ATTRIBUTES 值="-"/></内容项>
    </清单>)");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_JJB=25002\n");
  std::string path = WriteProjectOnly(
      R"(<建设项目><清单>)"
      R"(<项 名="A" 述="原有"><特征><特征项 名="土" 值="三类"/><特征项 名=" " 值=" "/><特征项 名="深" 值="2m"/></特征>)"
      R"(<内容><内容项 值="挖"/><内容项 值="运"/></内容><特征><特征项 值="补"/></特征></项>)"
      R"(<项 名="B"><内容><内容项 值="填"/></内容><特征项 值="1m" 名称="长" 名="宽" 名="窄"/></项>)"
      R"(</清单></建设项目>)");
  fake_bid::TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(path), set, false));
  const TTable& items = TableOf(*set.DocByIndex(0), "Q_JJB").Sub(TBidSubTable::QdmxTable);
  ASSERT_EQ(items.Rows.size(), 2u);
  EXPECT_EQ(items.Row(0)["Xmmc"], "A");
  EXPECT_EQ(items.Row(0)["Xmtz"], "原有\r土：三类\r深：2m\r补");
  EXPECT_EQ(items.Row(0)["Gznr"], "挖\r运");
  EXPECT_EQ(items.Row(1)["Xmtz"], "宽：1m")
      << "the last row's lines are kept when the load ends; in map order, the first of a name, exact names";
  EXPECT_EQ(items.Row(1)["Gznr"], "填");
}

// Rows of one entry list their attributes in any order and number: every row finds its mapped
// attributes by exact name, wherever they stand and whatever stood there in the rows before.
TEST_F(LoaderTest, AttributeMapsFindTheirNamesWhereverARowPlacesThem) {
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/>
    <甲 TYPE="TABLE" TABLENAME="Q_GCHZB"><行 TYPE="TABLEMX"><ATTRIBUTES 名="Mc1" 号="Xh" 额="Je"/></行></甲>)");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_GCHZB=25008\n");
  const struct {
    const char* Attributes;
    const char* Mc1;
    const char* Xh;
    const char* Je;
  } cases[] = {
      {R"(名="a" 号="1" 额="10")", "a", "1", "10"},
      {R"(额="20" 名="b" 号="2")", "b", "2", "20"},                 // the same names at other places
      {R"(名称="x" 名="c" 号码="y" 号="3" 额度="z")", "c", "3", ""},  // longer names are others
      {R"(名="d" 号="4" 额="40")", "d", "4", "40"},                 // back to the first order
      {R"(号="5")", "", "5", ""},                                    // fewer attributes
      {R"(甲="" 乙="" 丙="" 丁="" 戊="" 名="e" 号="" 额="60")", "e", "", "60"},  // more, and an empty value
      {R"(名="f" 额="70" 号="7")", "f", "7", "70"},
      {"", "", "", ""},
  };
  std::string rows;
  for (const auto& c : cases) rows += std::string("<行 ") + c.Attributes + "/>";
  fake_bid::TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(WriteProjectOnly("<建设项目><甲>" + rows + "</甲></建设项目>")), set, false));
  const TTable& table = TableOf(*set.DocByIndex(0), "Q_GCHZB");
  ASSERT_EQ(table.Rows.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Attributes);
    EXPECT_EQ(table.Row(i)["Mc1"], cases[i].Mc1);
    EXPECT_EQ(table.Row(i)["Xh"], cases[i].Xh);
    EXPECT_EQ(table.Row(i)["Je"], cases[i].Je);
  }
}

// More element names than the walk keeps entries for, in turn and in other orders: every element
// is handled by its own entry.
TEST_F(LoaderTest, ManyElementNamesInTurnEachFindTheirOwnEntry) {
  constexpr int kNames = 11;
  std::string entries, attributes;
  for (int k = 0; k < kNames; ++k) {
    const std::string n = std::to_string(k);
    entries += "<行" + n + " TYPE=\"TABLEMX\"><ATTRIBUTES a" + n + "=\"Mc1\"/></行" + n + ">";
    attributes += " a" + n + "=\"" + n + "\"";
  }
  WriteDictionary(R"(<建设项目 TYPE="DOC" MBNAME="工程总项目"/><甲 TYPE="TABLE" TABLENAME="Q_GCHZB">)" + entries +
                  "</甲>");
  bid_fixture::WriteFile(Sys + "工程总项目.MBDX", "Q_GCHZB=25008\n");
  std::vector<int> order;
  for (int round = 0; round < 3; ++round)
    for (int k = 0; k < kNames; ++k) order.push_back(round == 1 ? kNames - 1 - k : k);
  for (int k = 0; k < kNames; ++k) order.insert(order.end(), {k, k, (k * 7) % kNames});
  std::string rows;
  for (int k : order) rows += "<行" + std::to_string(k) + attributes + "/>";
  fake_bid::TSjDoc set;
  ASSERT_TRUE(LoadBidData(Installed.Context(WriteProjectOnly("<建设项目><甲>" + rows + "</甲></建设项目>")), set, false));
  const TTable& table = TableOf(*set.DocByIndex(0), "Q_GCHZB");
  ASSERT_EQ(table.Rows.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(table.Row(i)["Mc1"], std::to_string(order[i])) << "row " << i;
}

TEST_F(LoaderTest, CancelFlagStopsTheWalk) {
  std::atomic<bool> cancel{true};
  fake_bid::TSjDoc set;
  TBidLoader loader;
  std::string path = WriteBid();
  auto tmp = bid_fixture::TmpNames();
  EXPECT_FALSE(loader.Load(Installed.Context(path), set, false, &cancel));
  EXPECT_EQ(loader.Notes().back(), "加载已取消");
  EXPECT_EQ(bid_fixture::TmpNames(), tmp);
}

TEST_F(LoaderTest, SelfReferencingUnitFileEndsAtTheNestingCap) {
  std::string unit = R"(<?xml version="1.0" encoding="UTF-8"?><单位工程><单位工程 名称="又" 文件名称="@_DW1.xml"/></单位工程>)";
  TBidOptions o;
  o.UnitEntryName = "unused.xml";
  o.Extra.push_back({"@_DW1.xml", unit});
  fake_bid::TSjDoc set;
  TBidLoader loader;
  ASSERT_TRUE(loader.Load(Installed.Context(WriteBid(o)), set, false));
  EXPECT_EQ(set.Count(), 3 + 4);
  EXPECT_EQ(loader.Notes().back(), "内部文件嵌套过深: @_DW1.xml");
}

TEST(NodeSetRec, StreamAndXmlKeepEveryField) {
  TNodeSetRec r;
  r.NodeName = "清单项目";
  r.NodeType = kNodeTableMx;
  r.TableName = "Q_JJB";
  r.MbName = "m";
  r.NameAttr = "n";
  r.MxType = kMxQdxm;
  r.ProName = "p";
  r.NoTotal = "1";
  r.DateAttr = "d";
  auto pair = std::make_unique<TAttributesRec>();
  pair->AttrName = "项目编码";
  pair->AttrValue = "Xmbm";
  r.ATTRIBUTES.Add(std::move(pair));
  TMemoryStream s;
  r.SaveToStream(s);
  s.SetPosition(0);
  TNodeSetRec fromStream;
  fromStream.LoadFromStream(s);
  TNodeSetRec fromXml;
  fromXml.SetXMLText(r.GetXMLText());
  for (const TNodeSetRec* x : {&fromStream, &fromXml}) {
    EXPECT_EQ(x->NodeName, "清单项目");
    EXPECT_EQ(x->NodeType, kNodeTableMx);
    EXPECT_EQ(x->TableName, "Q_JJB");
    EXPECT_EQ(x->MxType, kMxQdxm);
    EXPECT_EQ(x->ProName, "p");
    EXPECT_EQ(x->NoTotal, "1");
    EXPECT_EQ(x->DateAttr, "d");
    ASSERT_EQ(x->ATTRIBUTES.Count(), 1);
    EXPECT_EQ(x->ATTRIBUTES.FindPair("项目编码")->AttrValue, "Xmbm");
  }
  EXPECT_EQ(NodeTypeOf("tablemx"), kNodeTableMx);
  EXPECT_EQ(NodeTypeOf("Doc"), kNodeDoc);
  EXPECT_EQ(NodeTypeOf("DOCX"), kNodeNone);
  EXPECT_EQ(MxTypeOf("decl"), kMxDecl);
  EXPECT_EQ(MxTypeOf(""), kMxNone);
}

}  // namespace

namespace {

// Records the schema checks the loader asks for.
class TRecordingSchemaCheck : public IBidSchemaCheck {
public:
  void ClearFindings() override { Calls.push_back("clear"); }
  bool RunSchemaCheck(const std::string& file, const std::string& name, int32_t kind, platform::XmlNode root,
                      const TCurSetObjList* dictionary) override {
    EXPECT_TRUE(root) << file;
    EXPECT_NE(dictionary, nullptr);
    Calls.push_back(std::filesystem::path(file).filename().string() + "|" + name + "|" + std::to_string(kind) + "|" +
                    std::string(root.Name()));
    return true;
  }
  std::vector<std::string> Calls;
};

// A check that runs out of memory on the file it is given.
class TOutOfMemoryCheck : public IBidSchemaCheck {
public:
  void ClearFindings() override {}
  bool RunSchemaCheck(const std::string&, const std::string&, int32_t, platform::XmlNode, const TCurSetObjList*) override {
    throw std::bad_alloc();
  }
};

// Running out of memory is no fault of one file: the load stops instead of noting it and going on.
TEST_F(LoaderTest, AnAllocationFailureStopsTheLoad) {
  std::string path = WriteBid();
  TBidLoadContext context = Installed.Context(path);
  context.SchemaCheck = std::make_shared<TOutOfMemoryCheck>();
  fake_bid::TSjDoc set;
  TBidLoader loader;
  EXPECT_THROW(loader.Load(context, set, true), std::bad_alloc);
}

TEST_F(LoaderTest, SchemaCheckRunsPerFileOnlyWhenAskedAndAvailable) {
  std::string path = WriteBid();
  {
    SCOPED_TRACE("not available");
    fake_bid::TSjDoc set;
    TBidLoader loader;
    ASSERT_TRUE(loader.Load(Installed.Context(path), set, true));
    ASSERT_EQ(loader.Notes().size(), 1u);
    EXPECT_EQ(loader.Notes()[0], "结构检查不可用");
  }
  auto check = std::make_shared<TRecordingSchemaCheck>();
  {
    TBidLoadContext context = Installed.Context(path);
    context.SchemaCheck = check;
    fake_bid::TSjDoc set;
    ASSERT_TRUE(TBidLoader().Load(context, set, false));
    EXPECT_TRUE(check->Calls.empty()) << "NeedCheck false runs nothing";
  }
  TBidLoadContext context = Installed.Context(path);
  context.SchemaCheck = check;
  fake_bid::TSjDoc set;
  ASSERT_TRUE(TBidLoader().Load(context, set, true));
  // Each check reads its file's document element; the total project's is the project file's.
  EXPECT_EQ(check->Calls, (std::vector<std::string>{"clear", "Project|某综合楼|0|建设项目", "@_DX1.xml|1号楼|1|单项工程",
                                                    "@_DW1.xml|1号楼土建|2|单位工程"}));
}

}  // namespace

namespace {

// The fixture's unit file with its bill section `copies` times (bill codes repeating every
// seventh copy), so that it is far larger than a part; `between` goes in the middle.
std::string RepeatedUnitXml(int copies, const std::string& between = {}) {
  const std::string unit = bid_fixture::UnitXmlText();
  const size_t from = unit.find("    <分部 "), to = unit.find("  </分部分项清单>");
  const std::string section = unit.substr(from, to - from);
  std::string sections;
  for (int i = 0; i < copies; ++i) {
    std::string s = section;
    s.replace(s.find("010101001001"), 12, "0101010010" + std::to_string(10 + i % 7));
    sections += s + (i % 3 ? "" : "    <!-- 第" + std::to_string(i) + "节 -->\n");
    if (i == copies / 2) sections += between;
  }
  return unit.substr(0, from) + sections + unit.substr(to);
}

// What a load of `context` gives, with a recording message box bound for it: the documents and
// their rows, the load's notes and the notices shown.
std::string LoadOutcome(TBidLoadContext& context, bool needCheck) {
  TScopedBindings scope;
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  fake_bid::TSjDoc set;
  TBidLoader loader;
  EXPECT_TRUE(loader.Load(context, set, needCheck));
  std::string outcome = fake_bid::Dump(set);
  for (const std::string& note : loader.Notes()) outcome += "note: " + note + "\n";
  for (const auto& box : boxes->Calls()) outcome += "box: " + box.Text + "\n";
  return outcome;
}

// A schema check that counts the files it checks a part at a time.
class TCountingSchemaCheck : public TBidSchemaCheck {
public:
  std::unique_ptr<IBidSchemaPartCheck> StartPartCheck(const std::string& file, const std::string& name, int32_t kind,
                                                      platform::XmlNode root, const TCurSetObjList* dictionary) override {
    ++PartChecks;
    return TBidSchemaCheck::StartPartCheck(file, name, kind, root, dictionary);
  }
  int PartChecks = 0;
};

// A unit file read a part at a time loads as when it is parsed whole: the same documents and
// rows, notes, notices and schema findings (a uniqueness constraint over the whole file, an
// attribute missing everywhere, children out of order), also when it is damaged late (the same
// message, and nothing of it loaded), is no plain text, names a further file in its middle, or
// has its tables one level deeper than its known elements.
TEST_F(LoaderTest, AFileReadAPartAtATimeLoadsAsAWholeOne) {
  const std::string big = RepeatedUnitXml(40);
  std::string damaged = big;
  const std::string quotaEnd = "</定额子目>";
  damaged.replace(damaged.rfind(quotaEnd), quotaEnd.size(), "</定额子>");
  const struct {
    const char* Name;
    std::string Unit;
    bool InParts;
    const char* Says = nullptr;  // in the load's notes or boxes
  } cases[] = {
      {"plain", big, true},
      {"damaged late", damaged, false, "XML格式错误："},
      {"with a document type", "<!DOCTYPE 单位工程>" + big, false},
      {"naming a further file", RepeatedUnitXml(40, "    <单位工程 名称=\"附\" 文件名称=\"@_DW2.xml\"/>\n"), true},
      {"tables one level deeper", "<其他标准><数据>" + big + "</数据></其他标准>", false},
  };
  CreateSchemaCheckState();
  auto freeState = platform::ScopeExit([] { FreeSchemaCheckState(); });
  TXSDSchemaList& schemas = *SchemaList(kSchemaUnit);
  {
    auto root = std::make_unique<TXSDSchema>();
    root->Xsd_Name = "单位工程";
    auto unique = std::make_unique<TXSDUnique>();
    unique->XsdUni_Name = "@项目编码";
    unique->XsdUni_Type = "清单项目";
    root->Xsd_UniList.AddItem(std::move(unique));
    for (const char* child : {"工料机汇总", "分部分项清单", "规费税金"}) {
      auto c = std::make_unique<TXSDChildSchema>();
      c->XsdChd_Name = child;
      c->XsdChd_Type = "xs:sequence";
      c->XsdChd_Min = "0";
      c->XsdChoice_Order = std::to_string(root->Xsd_ChildList.Count() + 1);
      root->Xsd_ChildList.AddItem(std::move(c));
    }
    schemas.AddItem(std::move(root));
    auto quota = std::make_unique<TXSDSchema>();
    quota->Xsd_Name = "定额子目";
    auto att = std::make_unique<TXSDSchemaAtt>();
    att->XsdAtt_Name = "审核人";
    att->XsdAtt_Use = "required";
    quota->Xsd_AttList.AddItem(std::move(att));
    schemas.AddItem(std::move(quota));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBidOptions o;
    o.UnitEntryName = "unused.xml";
    o.Extra.push_back({"@_DW1.xml", c.Unit});
    o.Extra.push_back({"@_DW2.xml", RepeatedUnitXml(30)});
    const std::string path = WriteBid(o);
    std::string whole;
    for (size_t partBytes : {size_t{0}, size_t{300}, size_t{4096}}) {
      SCOPED_TRACE(partBytes);
      auto check = std::make_shared<TCountingSchemaCheck>();
      TBidLoadContext context = Installed.Context(path);
      context.XmlPartBytes = partBytes;
      context.SchemaCheck = check;
      std::string outcome = LoadOutcome(context, true);
      const TXMLEorConsList& findings = XMLEorConsList();
      for (int32_t i = 0; i < findings.Count(); ++i)
        outcome += "finding: " + findings.Item(i)->EorPath + " " + findings.Item(i)->EorMes + " " + findings.Item(i)->EorType + "\n";
      if (partBytes == 0) {
        whole = outcome;
        EXPECT_EQ(check->PartChecks, 0);
        if (c.Says) {
          EXPECT_NE(whole.find(c.Says), std::string::npos) << whole;
        }
        if (c.InParts) {
          EXPECT_NE(whole.find("存在重复"), std::string::npos);
          EXPECT_NE(whole.find("中无“审核人”"), std::string::npos);
          EXPECT_NE(whole.find("子项顺序不正确"), std::string::npos);
        }
        continue;
      }
      EXPECT_EQ(outcome, whole);
      EXPECT_EQ(check->PartChecks > 0, c.InParts);
    }
  }
}

// A project of several unit files: large ones, a damaged one, a missing one, one of another
// kind, one naming a further file, one named twice, and a second single project. Reading the
// next file ahead while one is walked loads what reading them in turn loads: the same
// documents and rows, notes and notices, whether files are parsed whole or a part at a time.
TEST_F(LoaderTest, ReadingAheadLoadsWhatReadingInTurnLoads) {
  std::string malformed = RepeatedUnitXml(20);
  malformed.resize(malformed.size() / 2);
  const std::string unitLine = R"(    <单位工程 名称="1号楼土建" 文件名称="@_DW1.xml"/>)";
  std::string units;
  const char* files[] = {"@_DW1.xml", "@_DW2.xml", "@_DW3.xml", "@_DW4.xml", "@_DW5.xml", "@_DW1.xml", "@_DW6.xml"};
  for (size_t i = 0; i < std::size(files); ++i)
    units += "    <单位工程 名称=\"单位" + std::to_string(i) + "\" 文件名称=\"" + files[i] + "\"/>\n";
  std::string project = bid_fixture::ProjectXmlText();
  project.replace(project.find(unitLine), unitLine.size(), units);
  project.replace(project.find("</建设项目>"),
                  0, "  <单项工程 名称=\"2号楼\" 文件名称=\"@_DX2.xml\">\n    <单位工程 名称=\"2号楼安装\" "
                     "文件名称=\"@_DW7.xml\"/>\n  </单项工程>\n");
  TBidOptions o;
  o.ProjectXml = project;
  o.UnitEntryName = "unused.xml";
  o.Extra = {{"@_DW1.xml", RepeatedUnitXml(40)},
             {"@_DW2.xml", malformed},
             // @_DW3.xml is missing
             {"@_DW4.xml", RepeatedUnitXml(30, "    <单位工程 名称=\"附\" 文件名称=\"@_DW5.xml\"/>\n")},
             {"@_DW5.xml", bid_fixture::UnitXmlText()},
             {"@_DW6.xml", "<其他标准><数据/></其他标准>"},
             {"@_DX2.xml", bid_fixture::SingleXmlText()},
             {"@_DW7.xml", RepeatedUnitXml(25)}};
  const std::string path = WriteBid(o);
  for (size_t partBytes : {size_t{0}, size_t{4096}}) {
    SCOPED_TRACE(partBytes);
    std::string inTurn;
    for (bool readAhead : {false, true}) {
      TBidLoadContext context = Installed.Context(path);
      context.XmlPartBytes = partBytes;
      context.ReadAhead = readAhead ? TBidReadAhead::On : TBidReadAhead::Off;
      const std::string outcome = LoadOutcome(context, false);
      if (!readAhead) {
        inTurn = outcome;
        EXPECT_NE(outcome.find("note: @_DW2.xml: "), std::string::npos);
        EXPECT_NE(outcome.find("不是数据交换标准的单位工程文件"), std::string::npos);
        EXPECT_NE(outcome.find("2号楼安装"), std::string::npos);
        continue;
      }
      EXPECT_EQ(outcome, inTurn);
    }
  }
}

// Reading ahead only shortens a load where a second processor reads while the first walks: a
// load left to choose reads ahead where its thread may run on two processors or more, never on
// one; asked to, it always or never does.
TEST(BidReadAhead, AutoReadsAheadOnTwoProcessorsOrMore) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  auto restore = platform::ScopeExit([&] { sched_setaffinity(0, sizeof allowed, &allowed); });
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) processors.push_back(cpu);
  for (size_t count = 1; count <= std::min<size_t>(processors.size(), 3); ++count) {
    SCOPED_TRACE(count);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < count; ++i) CPU_SET(processors[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(BidLoadReadsAhead(TBidReadAhead::Auto), count >= 2);
    EXPECT_TRUE(BidLoadReadsAhead(TBidReadAhead::On));
    EXPECT_FALSE(BidLoadReadsAhead(TBidReadAhead::Off));
  }
}

// A load cancelled while the next file is being read ahead ends as any cancelled load: false,
// its note, nothing left in the temporary folder, and the reading thread stopped.
TEST_F(LoaderTest, ACancelWhileTheNextFileIsReadAheadEndsTheLoad) {
  const std::string unitLine = R"(    <单位工程 名称="1号楼土建" 文件名称="@_DW1.xml"/>)";
  std::string project = bid_fixture::ProjectXmlText();
  project.replace(project.find(unitLine), unitLine.size(),
                  "    <单位工程 名称=\"甲\" 文件名称=\"@_DW1.xml\"/>\n    <单位工程 名称=\"乙\" 文件名称=\"@_DW2.xml\"/>\n");
  TBidOptions o;
  o.ProjectXml = project;
  o.UnitEntryName = "unused.xml";
  o.Extra = {{"@_DW1.xml", RepeatedUnitXml(40)}, {"@_DW2.xml", RepeatedUnitXml(3000)}};
  const std::string path = WriteBid(o);
  auto tmp = bid_fixture::TmpNames();
  std::atomic<bool> cancel{false};
  std::atomic<int> boundaries{0};
  TBidLoadContext context = Installed.Context(path);
  // The relief reads the working set at each document boundary: at the first unit project's
  // the single project's file is walked and the first unit's read; the cancel comes as the
  // first unit is walked, with the second one being read ahead.
  context.WorkingSetProbe = [&] {
    if (boundaries.fetch_add(1) == 1) cancel = true;
    return int64_t{1024};
  };
  fake_bid::TSjDoc set;
  TBidLoader loader;
  EXPECT_FALSE(loader.Load(context, set, false, &cancel));
  EXPECT_EQ(loader.Notes().back(), "加载已取消");
  EXPECT_EQ(bid_fixture::TmpNames(), tmp);
}

}  // namespace

namespace {

// Every prefix of a bid file ends the pre-check and the loader cleanly: a refusal, the
// container's error, or a failed load; never a crash, and no unpacked folder stays behind.
TEST_F(LoaderTest, EveryTruncationEndsCleanly) {
  TBidOptions o;
  o.Stored = true;
  std::string whole = bid_fixture::BuildBidFile(o);
  std::string path = Dir / "cut.ZWQ";
  auto boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  int refused = 0, raised = 0;
  for (size_t n = 0; n < whole.size(); ++n) {
    bid_fixture::WriteFile(path, whole.substr(0, n));
    try {
      TBidLoadContext context = Installed.Context(path);
      if (!CheckBidFile(context)) ++refused;
    } catch (const platform::EZipError&) {
      ++raised;
    }
    if (n % 5 == 0) {
      fake_bid::TSjDoc set;
      TBidLoader loader;
      auto tmp = bid_fixture::TmpNames();
      EXPECT_FALSE(loader.Load(Installed.Context(path), set, false)) << n;
      EXPECT_EQ(bid_fixture::TmpNames(), tmp) << n;
    }
  }
  EXPECT_EQ(refused + raised, static_cast<int>(whole.size()));
}

}  // namespace
