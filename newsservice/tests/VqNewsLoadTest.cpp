// Many clients at once against the server while the refresh thread replaces the cache's
// lists: every exchange must succeed and decode.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <thread>

#include "newsservice/NetServerBase.h"
#include "newsservice/tests/NewsFixture.h"
#include "UpstreamFake.h"
#include "OnlineUpGrade/VqNewsClient.h"
#include "newsservice/VqNewsManagerThread.h"
#include "newsservice/VqNewsService.h"
#include "testsupport/HungLimit.h"

using news_test::UpstreamString;
using news_test::UpstreamXml;

namespace {

// 32 clients with 500 exchanges each make 16,000 in all. The cycle limit only bounds the
// refresher, which normally stops when the clients are done.
constexpr int kClients = 32;
constexpr int kExchanges = 500;
constexpr int kMaxCycles = 100;
constexpr int kNewsCycles = 10;  // cycles that bring news (so answers stay of a feed's size)

// The upstream's answers of refresh cycle `k`: every list one version newer, new view counts
// and order keys, and in the first cycles two new news.
void AnswerCycle(news_test::TUpstreamFake& upstream, int k) {
  // Each version rises with k, because the cache takes a list only when its version is newer than
  // the one it holds. In cycle 1 the versions are 6, 4 and 5.
  auto areas = news_test::FixtureAreas(5 + k);
  upstream.Answer("GetVqNewsAreaList", UpstreamXml(*areas, "VqNewsAreaList"));
  auto classifys = news_test::FixtureClassifys(3 + k);
  upstream.Answer("GetVqNewsClassifyList", UpstreamXml(*classifys, "VqNewsClassifyList"));
  auto types = news_test::FixtureTypes(4 + k);
  upstream.Answer("GetVqNewsTypeList", UpstreamXml(*types, "VqNewsTypeList"));
  // The form is ID=views,order key. Cycle 3 sends "1=3,50;2=3,40", so the view counts change while
  // the order keys stay.
  upstream.Answer("GetVqNewsViewASorts",
                  UpstreamString("1=" + std::to_string(k) + ",50;2=" + std::to_string(k) + ",40"));
  TVqNewsList news;
  // Two IDs per cycle that never repeat: 102 and 103 in cycle 1, up to 120 and 121 in cycle 10.
  // Later cycles answer with an empty list.
  if (k <= kNewsCycles) {
    news_test::AddNews(news, 100 + 2 * k, k, 12, 3, "", false, "造价新闻" + std::to_string(k), "");
    news_test::AddNews(news, 101 + 2 * k, -k, 15, 7, "SH", false, "其他", "");
  }
  upstream.Answer("GetVqNewsList", UpstreamXml(news, "VqNewsList"));
}

// One exchange of the mix; true when it succeeded and its answer decoded as expected.
bool Exchange(const TVqNewsClient& client, int thread, int i) {
  // Every exchange has its own message, since the one client object is shared by all threads. The
  // answer comes back in the same message that carried the request.
  auto m = client.CreateMessage();
  switch (i % 5) {
    case 0: {
      TVqNewsClassifyrec soft;
      soft.ClassifyID = 7;
      m->SetCmd(vncGetVqNewsTypesInSoft);
      m->SetP1(kVqNewsOptionNested);
      m->SetSp1(soft.GetXMLText());
      if (client.SendMessage(*m) != 0) return false;
      TVqNewsClassifyrec rec;
      rec.SetXMLText(m->Sp5());
      // Types 12 and 15 belong to classify 7 in the fixture, and every refreshed type list holds
      // them again, so the count is exact in any cycle.
      return rec.ClassifyID == 7 && rec.NewsTypeList.Count() == 2;
    }
    case 1: {
      m->SetCmd(vncGetLastVqNewses);
      if (client.SendMessage(*m) != 0) return false;
      TVqNewsList list;
      list.SetXMLText(m->Sp5());
      // The fixture's four news are always there and refresh cycles add more, so only a lower
      // bound can be checked.
      return list.Count() >= 4;
    }
    case 2: {
      m->SetCmd(vncSearchVqNewses);
      m->SetP1(-1);
      m->SetSp2("zj");
      if (client.SendMessage(*m) != 0) return false;
      TVqNewsList list;
      list.SetXMLText(m->Sp5());
      // News 1 and 3 of the fixture match "zj" from the start; the news titled 造价新闻 that arrive
      // later match by initials as well.
      return list.Count() >= 2 && m->P5() >= 0;
    }
    case 3: {
      m->SetCmd(vncGetSearchItems);
      if (client.SendMessage(*m) != 0) return false;
      TVqNewsSearchList list;
      list.SetXMLText(m->Sp5());
      return list.Count() >= 1;
    }
    default:
      m->SetCmd(vncUpdateSearchItem);
      // One text per thread, so the history grows by at most 32 items however many exchanges run.
      m->SetSp1("搜索" + std::to_string(thread));
      return client.SendMessage(*m) == 0 && m->P5() == 1;
  }
}

}  // namespace

TEST(VqNewsLoad, ClientsWhileRefreshReplacesLists) {
  news_test::TServiceSettings settings;
  testing_support::TempFolder folder;
  news_test::TUpstreamFake upstream;
  // The address has to be stored before the first cycle starts, as the refresh reads its lists
  // from there.
  settings.Set("VqNewsServerURL", upstream.Url());
  auto cache = news_test::MakeFixture(folder.Path());
  Bindings().Bind<BVqNewsManager>(cache.get());
  RegisterVqNewsService();
  // Port 0 lets the system pick a free one; the client asks for it with BoundPort after the server
  // is active.
  ComPtr<TNetServerBase> server(new TNetServerBase(0, kVqNewsServiceName));
  server->SetActive(true);
  ASSERT_TRUE(server->GetActive());
  TVqNewsClient client("127.0.0.1", server->BoundPort(), testing_support::kHungAfterMs);

  // The refresh thread runs cycle after cycle while the clients work.
  TVqNewsManagerThread refresh(*cache);
  std::mutex lock;
  std::condition_variable cycleEnded;
  int cycles = 0;
  // Counts finished cycles under the lock and wakes the refresher, which waits for the count to
  // reach its own cycle number.
  refresh.SetOnCmdFinished([&](TObject*) {
    std::lock_guard guard(lock);
    ++cycles;
    cycleEnded.notify_all();
  });
  std::atomic<bool> loadDone{false};
  std::thread refresher([&] {
    for (int k = 1; k <= kMaxCycles && !loadDone; ++k) {
      // The answers are in place before the cycle starts, and the next ones are set only after the
      // wait, so a cycle normally sees one consistent set. The wait has a time limit, so a cycle
      // that hangs cannot block the test for good.
      AnswerCycle(upstream, k);
      refresh.StartEvent();
      std::unique_lock guard(lock);
      cycleEnded.wait_for(guard, testing_support::kHungAfter, [&] { return cycles >= k; });
    }
  });

  auto started = std::chrono::steady_clock::now();
  std::atomic<int> failures{0}, done{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kClients; ++t)
    clients.emplace_back([&, t] {
      for (int i = 0; i < kExchanges; ++i) {
        // Adding t shifts the mix: thread 0 begins with case 0 and thread 1 with case 1, so
        // different commands run side by side from the start.
        if (!Exchange(client, t, i + t)) ++failures;
        ++done;
      }
    });
  for (auto& c : clients) c.join();
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Set only after all clients are joined, so refreshing goes on through the whole load. The
  // refresher still finishes its current wait before it sees the flag.
  loadDone = true;
  refresher.join();
  // The server stops before the cache is unbound, so that clients' requests are no longer served
  // when the binding goes.
  server->SetActive(false);
  Bindings().Unbind<BVqNewsManager>();

  EXPECT_EQ(done.load(), kClients * kExchanges);
  EXPECT_EQ(failures.load(), 0);
  // With fewer cycles the clients would have worked on lists that hardly changed.
  EXPECT_GE(cycles, 2);
  EXPECT_LT(seconds, 45.0);
  std::cout << kClients * kExchanges << " exchanges in " << seconds << " s, " << cycles
            << " refresh cycles" << std::endl;
}
