// The report template catalogue over temporary folder trees: order, list files, nesting, the
// cache across catalogue instances, template lookups and the report root folder.
#include "PrintMan/reports/DesignReport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "PrintMan/reports/UserDefReport.h"
#include "ReportTestSupport.h"
#include "PrintMan/PrintManModule.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "doc/model/Doc.h"
#include "platform/text/CodePage.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "platform/process/ProcessRelease.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

class DesignReportTest : public testing::Test {
protected:
  void SetUp() override {
    report_test::RegisterReportClass();
    Root = Dir.Path() + "/报表/";
    fs::create_directories(Root);
  }

  // A template file with a source table and the summary flags.
  void Template(const std::string& relative, const std::string& table = "", bool hz = false, bool subHz = false) {
    printman::TUserDefReportBase t(nullptr);
    t.XgTable = table;
    t.HzTable = hz;
    t.SubHzTable = subHz;
    t.PrintDef = table.empty() ? "" : "PD_" + table;
    const fs::path path = fs::path(Root) / relative;
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(t.SaveReportToFile(path.string()));
  }

  // A folder list naming the given items (caption, print definition, source table).
  void ListFile(const std::string& folder, const std::vector<std::array<std::string, 3>>& entries) {
    TReportItems items;
    for (const auto& [caption, def, table] : entries) {
      auto* item = static_cast<TReportItem*>(items.AddNew());
      item->Caption = caption;
      item->PrintDef = def;
      item->XgTable = table;
      item->SubHzTable = !table.empty();
    }
    fs::create_directories(Root + folder);
    items.SaveToXMLFile(Root + folder + kPrintReportsDefFile);
  }

  // "name@deep" for every entry of a listing.
  std::vector<std::string> Names(const std::vector<TPrintTreeTblRec*>& list) {
    std::vector<std::string> names;
    for (const TPrintTreeTblRec* rec : list) names.push_back(rec->ReportName + "@" + std::to_string(rec->deep));
    return names;
  }

  std::vector<std::string> List(TDesignReport& catalogue, int32_t owner = 1) {
    return Names(catalogue.GetDsgReports(Root, owner));
  }

  std::string CacheFile() const { return Dir / "ReportCache.tmp"; }

  TempFolder Dir;
  std::string Root;
};

using V = std::vector<std::string>;

TEST(NaturalKey, Examples) {
  struct Case {
    const char* text;
    const char* key;
  };
  const Case cases[] = {
      {"报表 10", "报表0010"},
      {"第十二章", "第0012章"},
      {"单位工程", "<0001>位工程"},
      {"1.5 米", "0001.5米"},
      {"两栏", "<0002>栏"},
      {"一百零五", "0105"},
      {"二十", "0020"},
      {"贰拾叁", "0023"},
      {"一万二千", ":12000"},
      {"报表10000", "报表:10000"},
      {"3a10", "0003a0010"},
      {"第三2章", "第00032章"},
      {".5", ".5"},
      {"1.2.3", "0001.2.3"},
      {"99999999999", "99999999999"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::Utf16ToUtf8(GetNaturalKey(platform::Utf8ToUtf16(c.text))), c.key) << c.text;
}

TEST(NaturalKey, LargerNumbersSortAfterSmallerOnes) {
  auto key = [](const char* text) { return GetNaturalKey(platform::Utf8ToUtf16(text)); };
  EXPECT_LT(key("报表 2"), key("报表 10000"));
  EXPECT_LT(key("报表 9999"), key("报表 10000"));
  EXPECT_LT(key("报表 10000"), key("报表 100000"));
  EXPECT_LT(key("第二章"), key("第10章"));
  EXPECT_LT(key("第10章"), key("第十二章"));
}

TEST_F(DesignReportTest, NumeralsAndDigitsSortByValue) {
  Template("第十二章.pRpt");
  Template("第二章.pRpt");
  Template("第10章.pRpt");
  Template("报表 10000.uRpt");
  Template("报表 2.uRpt");
  TDesignReport catalogue(CacheFile());
  EXPECT_EQ(List(catalogue), (V{"报表 2@0", "报表 10000@0", "第二章@0", "第10章@0", "第十二章@0"}));
  const auto& list = catalogue.GetDsgReports(Root, 1);
  EXPECT_EQ(list[0]->ReportDataType(), rptUserDesign);
  EXPECT_EQ(list[2]->ReportDataType(), rptDesign);
}

TEST_F(DesignReportTest, ListFileOrderComesAfterUnlistedEntries) {
  Template("A.pRpt");
  Template("B.pRpt");
  Template("C.pRpt");
  Template("other.txt");
  ListFile("", {{"b", "", ""}, {"A", "", ""}});
  TDesignReport catalogue(CacheFile());
  EXPECT_EQ(List(catalogue), (V{"C@0", "B@0", "A@0"}));
  const auto& list = catalogue.GetDsgReports(Root, 1);
  EXPECT_EQ(list[0]->OrderKey, -1);
  EXPECT_EQ(list[1]->OrderKey, 0);
  EXPECT_EQ(list[2]->OrderKey, 1);
}

TEST_F(DesignReportTest, SeparatorsAndFunctionEntriesSitAtTheirListPositions) {
  Template("封面.pRpt", "", true);
  Template("汇总.pRpt", "Q_HZB", false, true);
  ListFile("", {{"封面", "", ""}, {"-", "", ""}, {"分部分项", "QdPrint", "Q_QDB"}, {"-", "", ""},
                {"汇总", "", ""}, {"无定义", "", ""}});
  TDesignReport catalogue(CacheFile());
  const auto& list = catalogue.GetDsgReports(Root, 1);
  EXPECT_EQ(Names(list), (V{"封面@0", "-@0", "分部分项@0", "-@0", "汇总@0"}));
  EXPECT_EQ(list[0]->PrintTblType, 2);
  EXPECT_EQ(list[1]->ReportDataType(), rptSplit);
  EXPECT_NE(list[1], list[3]);  // two separators, two entries
  EXPECT_EQ(list[2]->ReportDataType(), rptFunc);
  EXPECT_EQ(list[2]->PrintDef, "QdPrint");
  EXPECT_EQ(list[2]->RefTable, "Q_QDB");
  EXPECT_EQ(list[2]->PrintTblType, 8);
  EXPECT_EQ(list[2]->FileName, "");
  EXPECT_EQ(list[4]->RefTable, "Q_HZB");
  EXPECT_EQ(list[4]->PrintDef, "PD_Q_HZB");
  EXPECT_EQ(list[4]->PrintTblType, 8);
  EXPECT_EQ(list[4]->FileName, "汇总.pRpt");
  EXPECT_EQ(list[4]->RootDir, Root);
  EXPECT_EQ(list[4]->FileNameEx(), Root + "汇总.pRpt");
}

// A folder list that cannot be read (cut short, noise, empty, another packet's XML) leaves its
// folder listed by the templates' names, without its function reports and separators, and the
// listing keeps it with the reason; a sound list gives nothing to tell, and the next listing
// starts afresh.
TEST_F(DesignReportTest, AFolderListThatCannotBeReadIsKeptWithItsReason) {
  Template("封面.pRpt");
  Template("汇总.pRpt");
  ListFile("", {{"汇总", "", ""}, {"-", "", ""}, {"封面", "", ""}, {"分部分项", "QdPrint", "Q_QDB"}});
  const std::string list = Root + kPrintReportsDefFile;
  const std::string sound = testing_support::ReadTextFile(list);
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Reason;
  } cases[] = {
      {"cut in half", sound.substr(0, sound.size() / 2), "XML数据不完整：在末尾中断"},
      {"noise", std::string(200, '\x9c'), "XML格式错误："},
      {"empty", "", "XML文件是空的"},
      {"another packet", "<?xml version=\"1.0\"?><报表/>", "不是报表目录文件"},
      {"marked as UTF-8, in code page 936", "\xEF\xBB\xBF" + sound, "XML格式错误：不是UTF-8编码的文字，在第"},
  };
  TDesignReport catalogue(CacheFile());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::WriteTextFile(list, c.Bytes);
    EXPECT_EQ(List(catalogue), (V{"封面@0", "汇总@0"})) << "by name, without the list's entries";
    ASSERT_EQ(catalogue.UnreadableReportLists().size(), 1u);
    const TUnreadableReportList& unreadable = catalogue.UnreadableReportLists()[0];
    EXPECT_EQ(unreadable.File, list);
    EXPECT_EQ(unreadable.Shipped, "");
    EXPECT_EQ(unreadable.Reason.substr(0, c.Reason.size()), c.Reason) << unreadable.Reason;
  }
  testing_support::WriteTextFile(list, sound);
  EXPECT_EQ(List(catalogue), (V{"汇总@0", "-@0", "封面@0", "分部分项@0"}));
  EXPECT_TRUE(catalogue.UnreadableReportLists().empty());
}

TEST_F(DesignReportTest, FoldersNestAndEachSubTreeFollowsItsFolder) {
  Template("第二部分/b2.pRpt");
  Template("第二部分/a2.pRpt");
  Template("第二部分/内层/x.pRpt");
  Template("第一部分/c1.pRpt");
  Template("附录.pRpt");
  fs::create_directories(Root + ".hidden");
  Template(".hidden/h.pRpt");
  TDesignReport catalogue(CacheFile());
  const auto& list = catalogue.GetDsgReports(Root, 2);
  EXPECT_EQ(Names(list), (V{"第一部分@0", "c1@1", "第二部分@0", "a2@1", "b2@1", "内层@1", "x@2", "附录@0"}));
  EXPECT_EQ(catalogue.MaxDeep(), 3);
  const TPrintTreeTblRec* folder = list[2];
  EXPECT_EQ(folder->ReportDataType(), rptMenu);
  EXPECT_EQ(folder->RootDir, Root + "第二部分/");
  EXPECT_TRUE(folder->IsGroup);
  EXPECT_TRUE(folder->Enabled);
  EXPECT_FALSE(list[5]->IsGroup);
  EXPECT_EQ(list[6]->FileName, "第二部分/内层/x.pRpt");
  for (const TPrintTreeTblRec* rec : list) EXPECT_EQ(rec->GroupType, 2);

  // Listing a sub-folder as the root puts its folders at the top level.
  const auto& sub = catalogue.GetDsgReports(Root + "第二部分", 1);
  EXPECT_EQ(Names(sub), (V{"a2@0", "b2@0", "内层@0", "x@1"}));
  EXPECT_TRUE(sub[2]->IsGroup);
}

TEST_F(DesignReportTest, RecreatingReopensOnlyChangedTemplates) {
  Template("a.pRpt", "T1");
  Template("b.pRpt", "T2");
  Template("sub/c.pRpt", "T3");
  ListFile("", {{"-", "", ""}, {"函数", "F", "Q_QDB"}});
  {
    TDesignReport first(CacheFile());
    EXPECT_EQ(first.GetDsgReports(Root, 1).size(), 6u);
    EXPECT_EQ(first.TemplateLoads(), 3);
  }
  ASSERT_TRUE(fs::exists(CacheFile()));
  const std::string firstCache = ReadTextFile(CacheFile());
  const auto firstTime = fs::last_write_time(CacheFile());
  {
    TDesignReport second(CacheFile());
    EXPECT_EQ(List(second), (V{"a@0", "b@0", "sub@0", "c@1", "-@0", "函数@0"}));
    EXPECT_EQ(second.TemplateLoads(), 0);
    EXPECT_EQ(second.GetDsgReports(Root, 1)[1]->RefTable, "T2");
  }
  // Nothing changed: the cache file was not written again.
  EXPECT_EQ(ReadTextFile(CacheFile()), firstCache);
  EXPECT_EQ(fs::last_write_time(CacheFile()), firstTime);
  // b changes (new content, a later time); a is unchanged.
  Template("b.pRpt", "T2新");
  fs::last_write_time(Root + "b.pRpt", fs::last_write_time(Root + "b.pRpt") + std::chrono::seconds(5));
  {
    TDesignReport third(CacheFile());
    const auto& list = third.GetDsgReports(Root, 1);
    EXPECT_EQ(third.TemplateLoads(), 1);
    EXPECT_EQ(list[1]->RefTable, "T2新");
    EXPECT_EQ(list[0]->RefTable, "T1");
  }
}

TEST_F(DesignReportTest, CacheFileDropsVanishedTemplates) {
  Template("keep.pRpt", "K");
  Template("gone.pRpt", "G");
  {
    TDesignReport first(CacheFile());
    first.GetDsgReports(Root, 1);
  }
  fs::remove(Root + "gone.pRpt");
  {
    TDesignReport second(CacheFile());
    EXPECT_EQ(List(second), (V{"keep@0"}));
  }
  // Read the file back with a plain list reader.
  TNorDataList cache;
  cache.SetNewRecordClass<TCacheRec>();
  cache.LoadFromFile(CacheFile());
  ASSERT_EQ(cache.Count(), 1);
  const auto* rec = cache.ItemAs<TCacheRec>(0);
  EXPECT_EQ(rec->FileName, "keep.pRpt");
  EXPECT_EQ(rec->RefTable, "K");
  EXPECT_EQ(rec->FIds, TDesignReport::CacheKeyOf(Root + "keep.pRpt"));
  EXPECT_EQ(rec->FIds.size(), 32u);
  EXPECT_EQ(rec->FIds.find_first_of("ABCDEF"), std::string::npos);
}

TEST_F(DesignReportTest, DamagedCacheFileCountsAsEmpty) {
  Template("a.pRpt", "T1");
  {
    TDesignReport first(CacheFile());
    first.GetDsgReports(Root, 1);
  }
  std::string bytes = ReadTextFile(CacheFile());
  ASSERT_GT(bytes.size(), 40u);
  for (size_t cut : {size_t{0}, size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
    WriteTextFile(CacheFile(), bytes.substr(0, cut));
    TDesignReport catalogue(CacheFile());
    EXPECT_EQ(List(catalogue), (V{"a@0"})) << cut;
    EXPECT_EQ(catalogue.TemplateLoads(), 1) << cut;
  }
}

TEST_F(DesignReportTest, UnreadableTemplateGivesAnEmptyEntry) {
  WriteTextFile(Root + "坏.pRpt", "not a template");
  TDesignReport catalogue(CacheFile());
  const auto& list = catalogue.GetDsgReports(Root, 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->ReportName, "坏");
  EXPECT_EQ(list[0]->RefTable, "");
  EXPECT_EQ(list[0]->PrintTblType, 1);
}

TEST_F(DesignReportTest, MissingRootGivesAnEmptyListAndOneLogLine) {
  auto log = ComPtr<TLevelRecordingLog>(new TLevelRecordingLog);
  Bindings().Bind<BLogServer>(log);
  TDesignReport catalogue(CacheFile());
  EXPECT_TRUE(catalogue.GetDsgReports(Dir / "无此目录/", 2).empty());
  ASSERT_EQ(log->Entries().size(), 1u);
  EXPECT_EQ(log->Entries()[0].Level, llError);
  EXPECT_EQ(log->Entries()[0].UserID, "OwnerType=2");
  EXPECT_EQ(log->Entries()[0].Action, "ReportsPath");
  EXPECT_EQ(log->Entries()[0].Msg, Dir / "无此目录/");
  // An empty root: no entries, no log line.
  EXPECT_TRUE(catalogue.GetDsgReports(Root, 1).empty());
  EXPECT_EQ(log->Entries().size(), 1u);
}

TEST_F(DesignReportTest, GetDsgReportHandsOutItsOwnTemplates) {
  Template("a.pRpt", "T1", true);
  TDesignReport catalogue(CacheFile());
  auto first = catalogue.GetDsgReport(Root + "a.pRpt");
  auto second = catalogue.GetDsgReport(Root + "a.pRpt");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->XgTable, "T1");
  EXPECT_TRUE(first->HzTable);
  EXPECT_EQ(first->FileName, Root + "a.pRpt");
  first->XgTable = "changed";
  EXPECT_EQ(second->XgTable, "T1");

  auto missing = catalogue.GetDsgReport(Root + "none.pRpt");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->XgTable, "");
  EXPECT_EQ(missing->FileName, Root + "none.pRpt");
}

TEST_F(DesignReportTest, GetDsgReportExFindsTheEntryOfTheFileAsListed) {
  Template("a.pRpt", "T1");
  TDesignReport catalogue(CacheFile());
  EXPECT_EQ(catalogue.GetDsgReportEx(Root + "a.pRpt"), nullptr);
  catalogue.GetDsgReports(Root, 1);
  TPrintTreeTblRec* rec = catalogue.GetDsgReportEx(Root + "a.pRpt");
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->RefTable, "T1");
  fs::last_write_time(Root + "a.pRpt", fs::last_write_time(Root + "a.pRpt") + std::chrono::seconds(3));
  EXPECT_EQ(catalogue.GetDsgReportEx(Root + "a.pRpt"), nullptr);
}

TEST_F(DesignReportTest, RootPathFollowsTheDocumentsCostType) {
  TDesignReport catalogue(CacheFile());
  const std::string base = ExpandDirName(IncludeBackslash(SysDir().System()) + "报表/");
  TDoc doc;
  struct Case {
    const char* costType;
    const char* docVer;
    std::string want;
  };
  const Case cases[] = {
      {"JJBX", "", base + "定额计价/"},
      {"jjbx", "", base + "定额计价/"},
      {"CSBX", "0", base + "清单计价/"},
      {"", "0", base + "定额计价/"},
      {"", "", base + "清单计价/"},
      {"未知", "", base},
  };
  for (const Case& c : cases) {
    doc.SetAttrib("CostType", c.costType);
    doc.SetAttrib("DocVer", c.docVer);
    EXPECT_EQ(catalogue.GetRootPath(1, &doc), c.want) << c.costType << "/" << c.docVer;
  }
  EXPECT_EQ(catalogue.GetRootPath(1, nullptr), base + "清单计价/");

  // The private folder comes from the print manager.
  Bindings().Bind<BReportCfgFolder>([&](int32_t owner) { return owner == 2 ? Dir / "个人/报表" : std::string(); });
  doc.SetAttrib("CostType", "JJBX");
  EXPECT_EQ(catalogue.GetRootPath(2, &doc), Dir / "个人/报表/定额计价/");
}

// The shared catalogue lives until static teardown; its cache is written when the process lets
// its objects go, and not again when it is destroyed.
TEST_F(DesignReportTest, CacheIsWrittenWhenTheProcessLetsItsObjectsGo) {
  Template("a.pRpt", "T1");
  {
    TDesignReport catalogue(CacheFile());
    catalogue.SaveCacheAtProcessRelease();
    catalogue.GetDsgReports(Root, 1);
    ASSERT_FALSE(fs::exists(CacheFile()));
    platform::ReleaseProcessObjects();
    EXPECT_TRUE(fs::exists(CacheFile()));
    fs::remove(CacheFile());
  }
  EXPECT_FALSE(fs::exists(CacheFile())) << "written once, by the release";
  // A catalogue gone before the release writes in its destructor, and the release does nothing.
  {
    TDesignReport catalogue(CacheFile());
    catalogue.SaveCacheAtProcessRelease();
    catalogue.GetDsgReports(Root, 1);
  }
  ASSERT_TRUE(fs::exists(CacheFile()));
  fs::remove(CacheFile());
  platform::ReleaseProcessObjects();
  EXPECT_FALSE(fs::exists(CacheFile()));
}

TEST_F(DesignReportTest, DefaultCacheLivesInTheTemporaryFolder) {
  TDesignReport catalogue;
  EXPECT_EQ(catalogue.CacheFile(), SysDir().Tmp() + "ReportCache.tmp");
}

TEST(TableRecCompare, SeparatorsCompareByPositionAlone) {
  TTableRecCompare compare;
  EXPECT_FALSE(compare.FKeys.empty());
  TPrintTreeTblRec split, named, unlisted;
  split.ReportName = "-";
  split.OrderKey = 2;
  named.ReportName = "甲";
  named.OrderKey = 2;
  unlisted.ReportName = "乙";
  EXPECT_LT(compare.Compare(&split, &named), 0);
  EXPECT_LT(compare.Compare(&unlisted, &split), 0);
  EXPECT_EQ(compare.Compare(&named, &named), 0);
}

}  // namespace

TEST(DesignReportService, IsOneSharedInstance) {
  RegisterPrintManServices(WindsorContainer());
  RegisterPrintManServices(WindsorContainer());  // a second registration changes nothing
  ComPtr<IDesignReport> first = WindsorContainer().Resolve<IDesignReport>();
  ComPtr<IDesignReport> second = WindsorContainer().Resolve(kDesignReportKey, IDesignReport::StaticInterface()).As<IDesignReport>();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Get(), second.Get());
}
