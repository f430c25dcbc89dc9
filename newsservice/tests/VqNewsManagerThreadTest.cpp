/*
 * Runs the news refresh thread against a faked HTTP upstream and checks what one refresh does to a
 * fixture cache. A test first stores its settings and queues the upstream's answers by command
 * name, then builds the thread over a cache. It drives either a whole cycle through RunCycle or
 * single Sync steps called directly on the test's own thread. The results are read from three
 * places: the requests the upstream recorded, the cache in memory, and the file a cycle saves. The
 * remaining tests cover the missing address, the interval setting and the decoding of boolean
 * answers.
 */
#include "newsservice/VqNewsManagerThread.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "newsservice/tests/NewsFixture.h"
#include "ServerTestSupport.h"
#include "UpstreamFake.h"
#include "testsupport/HungLimit.h"

using news_test::NewsIds;
using news_test::TUpstreamFake;
using news_test::UpstreamError;
using news_test::UpstreamString;
using news_test::UpstreamXml;
using Ids = std::vector<int32_t>;

namespace {

// Runs one cycle on the thread and waits for its end; returns the cycle's result.
int32_t RunCycle(TVqNewsManagerThread& thread) {
  // The handler below captures these locals by reference, so they have to outlive its call; the
  // wait on `finished` sees to that. A second RunCycle on the same thread installs a handler with
  // fresh locals before it starts the next cycle.
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  thread.SetOnCmdFinished([&](TObject*) {
    // Notifying with the lock held keeps the waiter from returning, and ending the life of `done`,
    // before notify_all is through.
    std::lock_guard guard(lock);
    finished = true;
    done.notify_all();
  });
  thread.StartEvent();
  std::unique_lock guard(lock);
  // The predicate covers a cycle that ends before this wait begins: `finished` is then already
  // true and the wait returns at once. EXPECT is used because the ASSERT macros return without a
  // value, which a function returning int32_t does not allow.
  EXPECT_TRUE(done.wait_for(guard, testing_support::kHungAfter, [&] { return finished; }));
  return thread.RetValue();
}

// The upstream's answers of one cycle: areas of version 6 (newer), classifies of version 3
// (the cache's), an error for types, view counts and order keys for news 1 and 2, and news
// 5, 6 and a repeated 3.
void AnswerACycle(TUpstreamFake& upstream) {
  auto areas = news_test::FixtureAreas(6);
  areas->Item(0)->AreaName = "北京市";
  upstream.Answer("GetVqNewsAreaList", UpstreamXml(*areas, "VqNewsAreaList"));
  auto classifys = news_test::FixtureClassifys(3);
  // The changed name shows up in the cache if the classifies were replaced in spite of the equal
  // version.
  classifys->Item(0)->ClassifyName = "not taken";
  upstream.Answer("GetVqNewsClassifyList", UpstreamXml(*classifys, "VqNewsClassifyList"));
  upstream.Answer("GetVqNewsTypeList", UpstreamError(-3, "类型服务出错"));
  // An entry reads news ID = view count, order key: "2=20,60" gives news 2 the view count 20 and
  // the order key 60.
  upstream.Answer("GetVqNewsViewASorts", UpstreamString("1=10,5;2=20,60"));
  TVqNewsList news;
  news_test::AddNews(news, 5, 45, 10, 1, "", false, "新闻五", "");
  news_test::AddNews(news, 6, 1, 10, 1, "", false, "新闻六", "");
  // Key 100 puts this second copy of 3 at the front of the list. The cached copy keeps its own
  // key, which lies between the 45 of news 5 and the 20 of news 4, so it stays in the middle.
  news_test::AddNews(news, 3, 100, 15, 7, "", false, "again", "");
  upstream.Answer("GetVqNewsList", UpstreamXml(news, "VqNewsList"));
}

// Members are built in the order declared: the cache comes last because its file lies in Folder,
// and it is destroyed before that folder is.
class VqNewsRefresh : public ::testing::Test {
protected:
  void SetUp() override { Settings.Set("VqNewsServerURL", Upstream.Url()); }

  news_test::TServiceSettings Settings;
  testing_support::TempFolder Folder;
  TUpstreamFake Upstream;
  std::unique_ptr<TVqNewsManager> Cache = news_test::MakeFixture(Folder.Path());
};

}  // namespace

TEST_F(VqNewsRefresh, OneCycleAppliesEachStep) {
  AnswerACycle(Upstream);
  TVqNewsManagerThread thread(*Cache);
  EXPECT_EQ(RunCycle(thread), 0);

  // The versions sent are those the cache holds, 5, 3 and 4, so the order of the steps can be read
  // here too. The IDs of the view count request are joined by commas, encoded as %2C. StartNewID
  // is the highest cached ID, 4, since the news step comes last and nothing has been added before
  // it.
  EXPECT_EQ(Upstream.Requests(),
            std::vector<std::string>({
                "GetVqNewsAreaList VqNewsAreaVer=5&Option=0&",
                "GetVqNewsClassifyList NewsClassifyVer=3&Option=0&",
                "GetVqNewsTypeList NewsTypeVer=4&Option=0&",
                "GetVqNewsViewASorts NewsIds=1%2C2%2C3%2C4&Option=0&",
                "GetVqNewsList StartNewID=4&Option=0&",
            }));
  // Areas: a newer version replaces them.
  EXPECT_EQ(Cache->VqNewsAreaVer(), 6);
  TVqNewsAreaList areas;
  Cache->GetVqNewsAreaes(areas);
  EXPECT_EQ(areas.Item(0)->AreaName, "北京市");
  // Classifies: the same version leaves them, whatever the content.
  TVqNewsClassifyList classifys;
  Cache->GetVqNewsClassifys(classifys, 0);
  EXPECT_EQ(classifys.Item(0)->ClassifyName, "政策法规");
  // Types: an error answer changes nothing.
  EXPECT_EQ(Cache->NewsTypeVer(), 4);
  // View counts and order keys (1: 5, 2: 60), then the new news (5: 45, 6: 1, and 3 again
  // with 100: a repeated ID is added once more), sorted by order key, larger first.
  EXPECT_EQ(Cache->GetVqNewsIDs(), "3,2,5,3,4,1,6");
  EXPECT_EQ(Cache->GetVqNewsRec(2)->ViewNums, 20);
  EXPECT_EQ(Cache->MaxNewsID(), 6);
  // The cycle saved the cache.
  TVqNewsManager saved;
  // A second manager reads the file back, so equal XML texts show that the saved content matches
  // the memory in full.
  saved.SetDefFile(Cache->DefFile());
  saved.LoadData();
  EXPECT_EQ(saved.GetXMLText(), Cache->GetXMLText());
}

TEST_F(VqNewsRefresh, AFailedStepChangesOnlyItself) {
  struct Broken {
    const char* command;
    std::string body;
    int status;
  } cases[] = {
      {"GetVqNewsAreaList", UpstreamError(-1, "x"), 200},
      {"GetVqNewsClassifyList", "<html>maintenance</html>", 200},
      {"GetVqNewsTypeList", "", 500},
      {"GetVqNewsViewASorts", UpstreamError(-2, "x"), 200},
      {"GetVqNewsList", "not xml at all", 200},
  };
  for (const Broken& b : cases) {
    SCOPED_TRACE(b.command);
    // A fresh cache for each case, as the steps change it and the old versions are expected again
    // in the next round.
    auto cache = news_test::MakeFixture(Folder.Path());
    TVqNewsManagerThread thread(*cache);
    auto areas = news_test::FixtureAreas(6);
    Upstream.Answer("GetVqNewsAreaList", UpstreamXml(*areas, "VqNewsAreaList"));
    auto classifys = news_test::FixtureClassifys(7);
    Upstream.Answer("GetVqNewsClassifyList", UpstreamXml(*classifys, "VqNewsClassifyList"));
    auto types = news_test::FixtureTypes(8);
    Upstream.Answer("GetVqNewsTypeList", UpstreamXml(*types, "VqNewsTypeList"));
    Upstream.Answer("GetVqNewsViewASorts", UpstreamString("4=9,99"));
    TVqNewsList news;
    news_test::AddNews(news, 9, 0, 10, 1, "", false, "九", "");
    Upstream.Answer("GetVqNewsList", UpstreamXml(news, "VqNewsList"));
    // Overrides the good answer given above for this one command, so it has to come after the
    // others.
    Upstream.Answer(b.command, b.body, b.status);

    // The steps are called one by one to see their separate results, which the single return value
    // of a cycle would not show.
    std::string step = b.command;
    EXPECT_EQ(thread.SyncAreas(), step != "GetVqNewsAreaList");
    EXPECT_EQ(thread.SyncClassifys(), step != "GetVqNewsClassifyList");
    EXPECT_EQ(thread.SyncTypes(), step != "GetVqNewsTypeList");
    EXPECT_EQ(thread.SyncViewSorts(), step != "GetVqNewsViewASorts");
    bool newsTaken = thread.SyncNewses();
    // A text that is no XML decodes as no list: the request succeeded, nothing is added.
    EXPECT_TRUE(newsTaken);
    // The broken step leaves the fixture's value and the other four take the new one. With a
    // failed area request the version stays 5, while classifies go from 3 to 7, types from 4 to 8,
    // the order key of news 4 from 20 to 99 and the highest ID from 4 to 9.
    EXPECT_EQ(cache->VqNewsAreaVer(), step == "GetVqNewsAreaList" ? 5 : 6);
    EXPECT_EQ(cache->NewsClassifyVer(), step == "GetVqNewsClassifyList" ? 3 : 7);
    EXPECT_EQ(cache->NewsTypeVer(), step == "GetVqNewsTypeList" ? 4 : 8);
    EXPECT_EQ(cache->GetVqNewsRec(4)->Sort, step == "GetVqNewsViewASorts" ? 20 : 99);
    EXPECT_EQ(cache->MaxNewsID(), step == "GetVqNewsList" ? 4 : 9);
  }
}

TEST_F(VqNewsRefresh, AnEmptyCacheAsksForEverything) {
  TVqNewsManager empty;
  empty.SetDefFile(Folder / "empty.DTA");
  TVqNewsList news;
  news_test::AddNews(news, 1, 0, 10, 1, "", false, "一", "");
  Upstream.Answer("GetVqNewsList", UpstreamXml(news, "VqNewsList"));
  TVqNewsManagerThread thread(empty);
  EXPECT_TRUE(thread.SyncNewses());
  // With no news cached the highest ID is 0, so the request starts from 0.
  EXPECT_EQ(Upstream.Requests().back(), "GetVqNewsList StartNewID=0&Option=0&");
  EXPECT_EQ(empty.MaxNewsID(), 1);
}

TEST_F(VqNewsRefresh, WithoutAnAddressEveryCycleReturnsAtOnce) {
  news_test::TLogCapture logs;
  // Replaces the address SetUp stored.
  Settings.Set("VqNewsServerURL", "");
  TVqNewsManagerThread thread(*Cache);
  EXPECT_FALSE(thread.NoteSever());
  EXPECT_TRUE(logs.Has(llInfo, "VqNewsManagerThread", "未指定Url."));
  EXPECT_EQ(RunCycle(thread), -1);
  EXPECT_TRUE(Upstream.Requests().empty());
  // A cycle without an address ends with -1 before the save, so no cache file appears.
  EXPECT_FALSE(std::filesystem::exists(Cache->DefFile()));
}

TEST(VqNewsRefreshSettings, NoStoredAddressMeansNoUpstream) {
  testing_support::TempUserFolders folders;  // no service settings at all
  testing_support::TempFolder folder;
  auto cache = news_test::MakeFixture(folder.Path());
  news_test::TLogCapture logs;
  TVqNewsManagerThread thread(*cache);
  EXPECT_FALSE(thread.NoteSever());
  EXPECT_TRUE(logs.Has(llInfo, "VqNewsManagerThread", "未指定Url."));
  // Counting a view needs the upstream as well, so it reports false here.
  EXPECT_FALSE(cache->AppendNewsViewNums(1));
}

TEST_F(VqNewsRefresh, IntervalFromTheSettings) {
  struct Case {
    // The value is minutes, converted to milliseconds at 60000 each. Values below 1 are raised to
    // 1, so "0" and "-4" give 60000. A leading "$" marks hexadecimal: "$10" is 16 minutes, 960000
    // ms.
    const char* minutes;
    uint32_t interval;
  } cases[] = {{"5", 300000}, {"1", 60000}, {"0", 60000}, {"-4", 60000}, {"$10", 960000}};
  for (const Case& c : cases) {
    Settings.Set("THDVqNewsTime", c.minutes);
    TVqNewsManagerThread thread(*Cache);
    EXPECT_EQ(thread.Interval(), c.interval) << c.minutes;
  }
  // So many minutes do not fit 32 bits of milliseconds. The result stops one below INFINITE, which
  // as a timeout would mean waiting without end.
  EXPECT_EQ(VqNewsRefreshIntervalMs(INT32_MAX), INFINITE - 1);
  Settings.Set("THDVqNewsTime", "5 min");
  // The braces matter: with round brackets the statement would declare a pointer named Cache
  // instead of building a thread.
  EXPECT_THROW(TVqNewsManagerThread{*Cache}, EConvertError);
}

TEST_F(VqNewsRefresh, AFailedSaveIsLoggedAndTheThreadGoesOn) {
  news_test::TLogCapture logs;
  AnswerACycle(Upstream);
  // The folder does not exist and the path ends in a slash, so no file can be opened there. The
  // cycle's other steps get good answers, which leaves the save as the cause of the -1.
  Cache->SetDefFile(Folder / "missing-folder/x/vqNewsManager.DTA/");
  TVqNewsManagerThread thread(*Cache);
  EXPECT_EQ(RunCycle(thread), -1);
  EXPECT_TRUE(logs.Has(llError, "SaveData"));
  Cache->SetDefFile(Folder / "vqNewsManager.DTA");
  // The same thread object runs again once the path is usable, so the failed save did not end it.
  EXPECT_EQ(RunCycle(thread), 0);
}

TEST(VqNewsNoteSever, BooleanAnswers) {
  struct Case {
    const char* answer;
    bool start;
    bool result;
  } cases[] = {
      {"<boolean>true</boolean>", false, true},
      {"<?xml version=\"1.0\"?><Boolean>T</Boolean>", false, true},
      {"<boolean>是</boolean>", false, true},
      {"<boolean>no</boolean>", true, false},
      {"<boolean/>", true, false},
      {"<int>1</int>", true, true},  // no boolean element: unchanged
      {"<int>1</int>", false, false},
      {"not xml", true, true},
  };
  // Where an element is present, `start` is the opposite of `result`, so a decoder that left the
  // value alone would be noticed. Element names match in either case, and an empty element counts
  // as false.
  for (const Case& c : cases) {
    bool value = c.start;
    TVqNewsNoteSever::DecodeBoolResult(c.answer, value);
    EXPECT_EQ(value, c.result) << c.answer;
  }
  bool value = false;
  EXPECT_THROW(TVqNewsNoteSever::DecodeBoolResult(UpstreamError(-5, "bad"), value),
               VqNetSrvException);
  // An empty address is refused by the constructor already, before a request is made.
  EXPECT_THROW(TVqNewsNoteSever("", "UTF-8"), VqNetSrvException);
}
