#include "base/core/services/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

}  // namespace

TEST(MainThreadDispatcher, PostedCallsRunOnTheMainThreadInOrder) {
  TEventLoopDispatcher loop;
  std::vector<int> order;
  std::vector<std::thread::id> ranOn;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) loop.Post([&, i] {
      order.push_back(i);
      ranOn.push_back(std::this_thread::get_id());
    });
  });
  worker.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the main thread processes the queue
  EXPECT_EQ(loop.ProcessPendingCalls(0ms), 3u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(loop.ProcessPendingCalls(0ms), 0u);
}

TEST(MainThreadDispatcher, SendWaitsForTheMainThreadAndPassesErrorsBack) {
  TEventLoopDispatcher loop;
  EXPECT_TRUE(loop.IsMainThread());
  std::thread::id ranOn;
  std::atomic<bool> sent{false};
  auto worker = std::async(std::launch::async, [&] {
    EXPECT_FALSE(loop.IsMainThread());
    loop.Send([&] { ranOn = std::this_thread::get_id(); });
    sent = true;
    loop.Send([] { throw std::runtime_error("raised on the main thread"); });
  });
  while (!sent) loop.ProcessPendingCalls(5s);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  while (worker.wait_for(0s) != std::future_status::ready) loop.ProcessPendingCalls(100ms);
  try {
    worker.get();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "raised on the main thread");
  }
}

TEST(MainThreadDispatcher, SendOnTheMainThreadRunsAtOnce) {
  TEventLoopDispatcher loop;
  bool ran = false;
  loop.Send([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(MainThreadDispatcher, WakeEndsAWaitAndIsKeptWhenNobodyWaits) {
  TEventLoopDispatcher loop;
  auto start = Clock::now();
  std::thread waker([&] { loop.Wake(); });
  EXPECT_EQ(loop.ProcessPendingCalls(20s), 0u);
  waker.join();
  loop.Wake();  // given before the wait: ends it at once
  EXPECT_EQ(loop.ProcessPendingCalls(20s), 0u);
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST(MainThreadDispatcher, APostedErrorReachesTheRunnerAndLeavesTheRestQueued) {
  TEventLoopDispatcher loop;
  bool later = false;
  loop.Post([] { throw std::runtime_error("posted"); });
  loop.Post([&] { later = true; });
  EXPECT_THROW(loop.ProcessPendingCalls(0ms), std::runtime_error);
  EXPECT_FALSE(later);
  EXPECT_EQ(loop.ProcessPendingCalls(0ms), 1u);
  EXPECT_TRUE(later);
}

TEST(MainThreadDispatcher, ACallThatPostsAgainDoesNotKeepTheCallerForEver) {
  TEventLoopDispatcher loop;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    loop.Post(again);
  };
  loop.Post(again);
  EXPECT_EQ(loop.ProcessPendingCalls(0ms), 1u);
  EXPECT_EQ(loop.ProcessPendingCalls(0ms), 1u);
  EXPECT_EQ(runs, 2);
}

TEST(MainThreadDispatcher, RunServesCallsUntilQuit) {
  TEventLoopDispatcher loop;
  int served = 0;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) loop.Send([&] { ++served; });
    loop.Quit();
  });
  loop.Run();
  worker.join();
  EXPECT_EQ(served, 5);
  loop.Quit();  // a Quit before Run ends the next Run at once
  loop.Run();
}

TEST(MainThreadDispatcher, WithoutADispatcherCallsRunOnTheCallingThread) {
  std::thread::id sentOn, postedOn;
  std::thread worker([&] {
    SendToMainThread([&] { sentOn = std::this_thread::get_id(); });
    PostToMainThread([&] { postedOn = std::this_thread::get_id(); });
    EXPECT_EQ(sentOn, std::this_thread::get_id());
    EXPECT_EQ(postedOn, std::this_thread::get_id());
  });
  worker.join();
  ProcessPendingEvents();  // nothing bound: nothing to do
}

TEST(MainThreadDispatcher, ProcessPendingEventsUsesTheServiceOrTheDispatchersQueue) {
  BindNew<BMainThreadDispatcher, TMainThreadPump>();
  bool ran = false;
  std::thread([&] { PostToMainThread([&] { ran = true; }); }).join();
  ProcessPendingEvents();
  EXPECT_TRUE(ran);

  struct TCountingEvents : IProcessEventsService {
    int Calls = 0;
    void ProcessPendingEvents() override { ++Calls; }
  };
  auto service = std::make_shared<TCountingEvents>();
  Bindings().Bind<BProcessEvents>(service);
  ProcessPendingEvents();
  EXPECT_EQ(service->Calls, 1);
}

// At shutdown posted calls are dropped unrun (what they refer to may be gone, as with a call
// that posts itself again from a function that no longer exists), and what they hold is freed.
TEST(MainThreadDispatcher, DestroyingTheLoopDropsAPostedCallUnrun) {
  bool ran = false;
  auto held = std::make_shared<int>(1);
  {
    TEventLoopDispatcher loop;
    loop.Post([&ran, held] { ran = true; });
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(held.use_count(), 1);
}
