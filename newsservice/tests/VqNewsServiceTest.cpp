/*
 * Sends the news commands over a real TCP connection to the real server and checks the answers and
 * the cache behind them. The fixture binds a cache for the command handlers, starts the server on
 * a free port and connects one client, which most tests share. Commands go either through the
 * client's typed methods or as raw messages, where the result code and the single fields can be
 * seen. The tests also cover unknown commands, failures inside a handler, a view count passed to
 * an upstream, and a flood of search texts.
 */
#include "newsservice/VqNewsService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "newsservice/NetServerBase.h"
#include "newsservice/tests/NewsFixture.h"
#include "ServerTestSupport.h"
#include "testsupport/HungLimit.h"
#include "testsupport/TestHttpServer.h"
#include "OnlineUpGrade/VqNewsClient.h"

using news_test::ClassifyIds;
using news_test::NewsIds;
using news_test::TypeIds;
using Ids = std::vector<int32_t>;

namespace {

// The real news client against the real server and processor over the fixture cache.
class VqNewsService : public ::testing::Test {
protected:
  // The order counts: the service is registered and the cache bound before the server accepts
  // requests, and the client needs BoundPort, which is known only once the server is active. If
  // the start fails, the ASSERT ends SetUp and the test body is not run.
  void SetUp() override {
    RegisterVqNewsService();
    Bindings().Bind<BVqNewsManager>(Cache.get());
    Server->SetActive(true);
    ASSERT_TRUE(Server->GetActive()) << Server->LastError();
    Client = std::make_unique<TVqNewsClient>("127.0.0.1", Server->BoundPort(), testing_support::kHungAfterMs);
  }
  void TearDown() override {
    // The server stops first, so that no handler still looks for the cache while it is being
    // unbound.
    Server->SetActive(false);
    Bindings().Unbind<BVqNewsManager>();
  }
  // One raw exchange of the message; returns the ResCode.
  int32_t Exchange(TCmdMessage& m) { return Client->SendMessage(m); }

  news_test::TServiceSettings Settings;  // no upstream unless a test sets one
  std::unique_ptr<TVqNewsManager> Cache = news_test::MakeFixture();
  // Port 0 asks the system for a free port.
  ComPtr<TNetServerBase> Server{new TNetServerBase(0, kVqNewsServiceName)};
  std::unique_ptr<TVqNewsClient> Client;
};

}  // namespace

TEST_F(VqNewsService, EveryCommandThroughTheNewsClient) {
  // The cases share one cache and run from top to bottom. The history case expects a single entry,
  // so it has to stay ahead of the one that records searches.
  struct Case {
    const char* name;
    std::function<void(TVqNewsClient&)> check;
  } cases[] = {
      {"1 classifies of an area",
       [](TVqNewsClient& c) {
         TVqNewsClassifyList list;
         EXPECT_EQ(c.GetVqNewsClassifys("BJ", list, 0), 2);  // count minus 1
         EXPECT_EQ(ClassifyIds(list), Ids({1, 2, 7}));
         EXPECT_EQ(list.Item(1)->ClassifyName, "造价信息");
       }},
      {"1 classifies with types and news",
       [](TVqNewsClient& c) {
         TVqNewsClassifyList list;
         EXPECT_EQ(c.GetVqNewsClassifys("SH", list, 1), 2);
         EXPECT_EQ(TypeIds(list.Item(0)->NewsTypeList), Ids({10}));
         EXPECT_EQ(NewsIds(list.Item(0)->NewsTypeList.Item(0)->NewsList), Ids({1}));
       }},
      {"2 types of a classify in an area",
       [](TVqNewsClient& c) {
         TVqNewsClassifyrec rec;
         rec.ClassifyID = 1;
         EXPECT_EQ(c.GetVqNewsTypes("BJ", rec, 1), 2);
         EXPECT_EQ(TypeIds(rec.NewsTypeList), Ids({10, 11}));
         EXPECT_EQ(rec.NewsNums, 2);
         EXPECT_EQ(rec.LastNewsNums, 1);
         EXPECT_EQ(c.GetVqNewsTypes("SH", rec, 0), 1);
       }},
      {"3 types including added ones",
       [](TVqNewsClient& c) {
         TVqNewsClassifyrec rec;
         rec.ClassifyID = 7;
         EXPECT_EQ(c.GetVqNewsTypesInSoft(rec, 1), 2);
         EXPECT_EQ(TypeIds(rec.NewsTypeList), Ids({12, 15}));
         EXPECT_EQ(rec.ClassifyID, 7);
       }},
      {"4 news of a type",
       [](TVqNewsClient& c) {
         TVqNewsTypeRec type;
         type.NewsTypeID = 15;
         EXPECT_EQ(c.GetVqNewses(type), 1);
         EXPECT_EQ(type.NewsList.Item(0)->Title, "Software update");
         EXPECT_EQ(type.LastNewsNums, 1);
       }},
      {"5 areas",
       [](TVqNewsClient& c) {
         TVqNewsAreaList list;
         EXPECT_EQ(c.GetVqNewsAreaes(list), 2);
         EXPECT_EQ(list.Item(0)->AreaCode, "BJ");
       }},
      {"6 news after an ID, by area",
       [](TVqNewsClient& c) {
         TVqNewsList list;
         // News 3 is left out, as it does not belong to BJ.
         EXPECT_EQ(c.GetLastVqNewses("BJ", 0, list), 3);
         EXPECT_EQ(NewsIds(list), Ids({1, 2, 4}));
         EXPECT_EQ(c.GetLastVqNewses("", 4, list), 0);
       }},
      {"7 a view without upstream", [](TVqNewsClient& c) { EXPECT_FALSE(c.AppendNewsViewNums(1)); }},
      {"8 search by text",
       [](TVqNewsClient& c) {
         TVqNewsList list;
         // The -1 shows whether the search really sets the count of unviewed hits, 0 included.
         int32_t unviewed = -1;
         EXPECT_EQ(c.SearchVqNewses("", -1, "价格", list, unviewed), 1);
         EXPECT_EQ(NewsIds(list), Ids({2}));
         EXPECT_EQ(unviewed, 0);
       }},
      {"8 search by pinyin initials",
       [](TVqNewsClient& c) {
         TVqNewsList list;
         int32_t unviewed = -1;
         // The letters are the pinyin initials of words in a title. The second search below
         // narrows the hits by area SH and classify 7, which leaves news 3.
         EXPECT_EQ(c.SearchVqNewses("", -1, "gczj", list, unviewed), 1);
         EXPECT_EQ(NewsIds(list), Ids({1}));
         EXPECT_EQ(unviewed, 1);
         EXPECT_EQ(c.SearchVqNewses("SH", 7, "zj", list, unviewed), 1);
         EXPECT_EQ(NewsIds(list), Ids({3}));
       }},
      {"9 search history",
       [](TVqNewsClient& c) {
         TVqNewsSearchList list;
         EXPECT_EQ(c.GetSearchItems(list), 1);
         EXPECT_EQ(list.Item(0)->ItemName, "造价");
       }},
      {"10 record a search",
       [](TVqNewsClient& c) {
         // The new text gets number 2. The repeated one is not added again but takes the next
         // number, 3, and moves to the front, so the list has two entries.
         EXPECT_TRUE(c.UpdateSearchItem("钢材"));
         EXPECT_TRUE(c.UpdateSearchItem("造价"));
         TVqNewsSearchList list;
         EXPECT_EQ(c.GetSearchItems(list), 2);
         EXPECT_EQ(list.Item(0)->SortXh, 3);
         EXPECT_EQ(list.Item(1)->ItemName, "钢材");
       }},
      {"11 highest news ID", [](TVqNewsClient& c) { EXPECT_EQ(c.GetMaxVqNewsID(), 4); }},
      {"12 classify version", [](TVqNewsClient& c) { EXPECT_EQ(c.GetNewsClassifyVer(), 3); }},
      {"13 type version", [](TVqNewsClient& c) { EXPECT_EQ(c.GetVqNewsTypeVer(), 4); }},
      {"14 area version", [](TVqNewsClient& c) { EXPECT_EQ(c.GetVqNewsAreaVer(), 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(*Client);
  }
}

TEST_F(VqNewsService, AnswersEmptyEveryOtherField) {
  auto m = Client->CreateMessage();
  m->SetCmd(vncGetMaxVqNewsID);
  // Input fields the command does not use are filled on purpose, to show that the answer does not
  // carry them back.
  m->SetP1(9);
  m->SetP3(9);
  m->SetSp1("x");
  m->SetSp4("y");
  ASSERT_EQ(Exchange(*m), 0);
  EXPECT_EQ(m->P5(), 4);
  EXPECT_EQ(m->P1() + m->P3(), 0);
  EXPECT_EQ(m->Sp1() + m->Sp4() + m->Sp5(), "");
  // Command 2 with an empty record works on classify 0: no types, still success.
  m->Clear();
  m->SetCmd(vncGetVqNewsTypes);
  ASSERT_EQ(Exchange(*m), 0);
  TVqNewsClassifyrec rec;
  rec.SetXMLText(m->Sp5());
  EXPECT_EQ(rec.ClassifyID, 0);
  EXPECT_EQ(rec.NewsTypeList.Count(), 0);
  // Command 7 without upstream: success with P5 0.
  m->Clear();
  m->SetCmd(vncAppendNewsViewNums);
  m->SetP1(1);
  ASSERT_EQ(Exchange(*m), 0);
  EXPECT_EQ(m->P5(), 0);
}

TEST_F(VqNewsService, UnknownCommandEchoesItsFields) {
  // The known commands are 1 to 14, so these are the neighbours on both sides and the largest
  // 16-bit value.
  for (uint16_t cmd : {0, 15, 65535}) {
    auto m = Client->CreateMessage();
    m->SetCmd(cmd);
    for (int i = 1; i <= 5; ++i) {
      // Five different numbers and texts, so that swapped fields would be noticed.
      m->SetP(i, i * 11);
      m->SetSp(i, "text" + std::to_string(i));
    }
    EXPECT_EQ(Exchange(*m), -24) << cmd;
    EXPECT_EQ(m->Cmd(), cmd);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(m->P(i), i * 11);
      EXPECT_EQ(m->Sp(i), "text" + std::to_string(i));
    }
  }
}

TEST_F(VqNewsService, FailuresInsideAHandlerAnswerMinusOne) {
  // A request record that cannot be read.
  auto m = Client->CreateMessage();
  m->SetCmd(vncGetVqNewses);
  // The XML itself is well formed; only the date inside the nested news cannot be converted, which
  // raises an error in the handler.
  m->SetSp1(
      "<?xml version=\"1.0\"?><VqDataPacket NewsTypeID=\"15\"><NewsList><FDataList>"
      "<TVqNewsRec NewsId=\"1\" DscrDate=\"not a date\"/></FDataList></NewsList></VqDataPacket>");
  EXPECT_EQ(Exchange(*m), -1);
  // An unreadable text is an empty record, not a failure.
  m->Clear();
  m->SetCmd(vncGetVqNewses);
  m->SetSp1("no xml at all");
  EXPECT_EQ(Exchange(*m), 0);
  // No cache in the process.
  Bindings().Unbind<BVqNewsManager>();
  TVqNewsList list;
  // The typed method turns the failure into a count of 0. The same command is therefore sent raw
  // as well, where the -1 can be told from an empty result.
  EXPECT_EQ(Client->GetLastVqNewses("", 0, list), 0);
  m->Clear();
  m->SetCmd(vncGetLastVqNewses);
  EXPECT_EQ(Exchange(*m), -1);
}

TEST_F(VqNewsService, ViewCountThroughTheUpstream) {
  TTestHttpServer upstream([](const TTestHttpServer::TRequest&) {
    TTestHttpServer::TReply reply;
    reply.Body = "<boolean>TRUE</boolean>";
    return reply;
  });
  // Stored after the server has started, so the success below shows that the address is not fixed
  // at the start.
  Settings.Set("VqNewsServerURL", upstream.Url("/"));
  EXPECT_TRUE(Client->AppendNewsViewNums(3));
  auto rec = Cache->GetVqNewsRec(3);
  EXPECT_EQ(rec->ViewNums, 1);
  EXPECT_TRUE(rec->IsView);
  // The type now counts that news as viewed.
  TVqNewsTypeRec type;
  type.NewsTypeID = 15;
  EXPECT_EQ(Client->GetVqNewses(type), 1);
  // LastNewsNums counts the news not yet viewed. News 3 is the only one of type 15, so one view
  // brings it from 1 to 0.
  EXPECT_EQ(type.LastNewsNums, 0);
}

// Long texts are scaled down from 4 MiB to 16 KiB per request: any text beyond the search
// box's 200 characters takes the same path, and 10,000 of them stay a quick test.
TEST_F(VqNewsService, SearchHistoryStaysWithinItsBoundsUnderAFlood) {
  std::vector<std::thread> senders;
  std::atomic<int> recorded{0}, refused{0};
  // Sender t takes the numbers t, t + 8, t + 16 and so on; together the eight cover each number
  // exactly once, so the totals can be checked exactly.
  for (int t = 0; t < 8; ++t)
    senders.emplace_back([&, t] {
      TVqNewsClient client("127.0.0.1", Server->BoundPort(), testing_support::kHungAfterMs);
      std::string text(16 << 10, 'q');
      for (int i = t; i < 10000; i += 8) {
        std::string id = std::to_string(i);
        // The number overwrites the beginning, which makes the texts differ while the length stays
        // 16 KiB.
        text.replace(0, id.size(), id);
        (client.UpdateSearchItem(text) ? recorded : refused)++;
      }
      // Then distinct texts of the longest size recorded, beyond the item limit.
      for (int i = t; i < kMaxSearchItems + 200; i += 8) {
        std::string item = "搜索" + std::to_string(i);
        // The size is in bytes: the two Chinese characters take 6 bytes in UTF-8, 4 more than
        // their count, so 204 bytes are 200 characters. Each "&" becomes five characters in XML,
        // which makes the answer checked below as large as such texts allow.
        item.resize(kMaxSearchTextChars + 2 * 2, '&');  // 200 characters, "&" escaped in XML
        (client.UpdateSearchItem(item) ? recorded : refused)++;
      }
    });
  for (auto& s : senders) s.join();
  // Exact totals: the over-long texts were refused without exception, and the longest permitted
  // ones were accepted even with the history full.
  EXPECT_EQ(refused, 10000);
  EXPECT_EQ(recorded, kMaxSearchItems + 200);

  TVqNewsSearchList history;
  TCmdMessage m;
  m.SetCmd(vncGetSearchItems);
  ASSERT_EQ(Exchange(m), 0);
  // Even a full history with escaped texts has to fit into one message, or clients could no longer
  // fetch it.
  EXPECT_LE(m.MsgLen(), kCmdMessageMaxLen);
  history.SetXMLText(m.Sp5());
  // 200 more texts were accepted than the history holds, so older entries gave way to newer ones.
  EXPECT_EQ(history.Count(), kMaxSearchItems);
  EXPECT_EQ(Cache->VqNewsSearchs().Count(), kMaxSearchItems);

  testing_support::TempFolder folder;
  Cache->SetDefFile(folder / "vqNewsManager.DTA");
  Cache->SaveData();
  // Each item: a counted string of at most 200 two-byte characters and a number.
  auto size = std::filesystem::file_size(folder / "vqNewsManager.DTA");
  // With 200 characters an item may take 2 x 200 + 64 = 464 bytes.
  EXPECT_LT(size, (64u << 10) /* the rest of the fixture */ +
                      uint64_t(kMaxSearchItems) * (2 * kMaxSearchTextChars + 64));
}
