// The load thread: the load runs off the GUI thread, Complete is set whatever happens, boxes
// reach the GUI thread, and shutdown is bounded.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "biddata/tests/BidFixture.h"
#include "biddata/tests/FakeBidTables.h"
#include "testsupport/HungLimit.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "biddata/load/BidLoader.h"
#include "biddata/load/LoadThread.h"

namespace {

using testing_support::TempFolder;
using namespace std::chrono_literals;

// A message box that remembers the thread it was shown on.
class TThreadRecordingBox : public IMessageBoxService {
public:
  TModalResult MessageBox(const std::string& text, const std::string&, TMsgDlgButtons,
                          TMsgDlgType) override {
    std::lock_guard<std::mutex> guard(Lock);
    Texts.push_back(text);
    Threads.push_back(std::this_thread::get_id());
    return TModalResult::mrOk;
  }
  std::mutex Lock;
  std::vector<std::string> Texts;
  std::vector<std::thread::id> Threads;
};

// A document set that remembers which thread made its documents.
class TThreadSjDoc : public fake_bid::TSjDoc {
public:
  TDoc* CreateNewDoc(const std::string& fileName, bool useMB) override {
    MakerThread = std::this_thread::get_id();
    return fake_bid::TSjDoc::CreateNewDoc(fileName, useMB);
  }
  std::thread::id MakerThread;
};

class LoadThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    Bid = Dir / "a.ZWQ";
    bid_fixture::WriteFile(Bid, bid_fixture::BuildBidFile());
    Bindings().Bind<BMessageBox>(Box);
  }

  // Loads Bid into `set` through `thread` with the test's system folder; the busy form's
  // shows and hides go to Progress.
  bool Load(TZivLoadSjdataThread& thread, TAllDoc& set) {
    TBidLoadContext context = Installed.Context(Bid);
    context.Progress = [this](bool show, int32_t n) { Progress.emplace_back(show, n); };
    return RunBidLoad(thread, context, set, 5ms);
  }

  TempFolder Dir;
  bid_fixture::TInstalledSystem Installed{Dir.Path()};
  std::string Sys = Installed.Sys();
  std::string Bid;
  std::shared_ptr<TMainThreadPump> Pump = BindNew<BMainThreadDispatcher, TMainThreadPump>();
  // The main thread the threads report to: this one, through the pump.
  TLoadMainThread Main{Pump, {}};
  std::shared_ptr<TThreadRecordingBox> Box = std::make_shared<TThreadRecordingBox>();
  std::vector<std::pair<bool, int32_t>> Progress;
};

TEST_F(LoadThreadTest, LoadsOnTheWorkerAndShowsTheBusyForm) {
  TZivLoadSjdataThread thread(Main);
  EXPECT_TRUE(thread.Complete()) << "no load started yet";
  TThreadSjDoc set;
  EXPECT_TRUE(Load(thread, set));
  EXPECT_TRUE(thread.Complete());
  EXPECT_EQ(set.Count(), 3);
  EXPECT_NE(set.MakerThread, std::this_thread::get_id());
  EXPECT_EQ(set.MakerThread == std::thread::id(), false);
  EXPECT_EQ(Progress, (std::vector<std::pair<bool, int32_t>>{{true, 100}, {false, 0}}));
  // The thread runs any number of cycles.
  TThreadSjDoc again;
  EXPECT_TRUE(Load(thread, again));
  EXPECT_EQ(again.Count(), 3);
}

TEST_F(LoadThreadTest, CompleteIsSetWhenTheLoadFailsOrRaises) {
  TZivLoadSjdataThread thread(Main);
  {
    SCOPED_TRACE("missing dictionary");
    TBidLoadContext context(Bid, Sys + "none.xml", Sys);
    context.Ask = bid_fixture::AskTheBoundBox();
    fake_bid::TSjDoc set;
    EXPECT_FALSE(RunBidLoad(thread, context, set, 5ms));
    EXPECT_TRUE(thread.Complete());
    EXPECT_EQ(set.Count(), 0);
    ASSERT_FALSE(thread.LoadNotes().empty());
    std::lock_guard<std::mutex> guard(Box->Lock);
    EXPECT_EQ(Box->Texts, std::vector<std::string>{"未找到" + Sys + "none.xml"});
    Box->Texts.clear();
    Box->Threads.clear();
  }
  {
    SCOPED_TRACE("loader raises");
    fake_bid::TSjDoc set;
    set.ThrowOnCreate = true;
    EXPECT_FALSE(Load(thread, set));
    EXPECT_TRUE(thread.Complete());
    std::lock_guard<std::mutex> guard(Box->Lock);
    ASSERT_EQ(Box->Texts.size(), 1u);
    EXPECT_EQ(Box->Texts[0], "工程文件“" + Bid + "”装入失败：模板文件损坏: " + Sys + "单项工程.MBDX");
    EXPECT_EQ(Box->Threads[0], std::this_thread::get_id()) << "boxes open on the GUI thread";
  }
  {
    SCOPED_TRACE("out of memory");
    fake_bid::TSjDoc set;
    set.OutOfMemoryOnCreate = true;
    EXPECT_FALSE(Load(thread, set));
    EXPECT_TRUE(thread.Complete());
    std::lock_guard<std::mutex> guard(Box->Lock);
    ASSERT_EQ(Box->Texts.size(), 2u);
    EXPECT_EQ(Box->Texts[1], "工程文件“" + Bid + "”装入失败：内存不足");
  }
}

TEST_F(LoadThreadTest, LoaderBoxesReachTheGuiThread) {
  std::filesystem::remove(Sys + "单项工程.MBDX");
  TZivLoadSjdataThread thread(Main);
  fake_bid::TSjDoc set;
  EXPECT_TRUE(Load(thread, set));
  std::lock_guard<std::mutex> guard(Box->Lock);
  ASSERT_EQ(Box->Texts.size(), 1u);
  EXPECT_EQ(Box->Texts[0], "未找到" + Sys + "单项工程.MBDX");
  EXPECT_EQ(Box->Threads[0], std::this_thread::get_id());
}

TEST_F(LoadThreadTest, ShutdownIsBoundedAndLaterLoadsDoNotWait) {
  TZivLoadSjdataThread thread(Main);
  fake_bid::TSjDoc set;
  EXPECT_TRUE(Load(thread, set));
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(thread.ShutdownAndWait(60s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
  fake_bid::TSjDoc after;
  EXPECT_FALSE(Load(thread, after));
  EXPECT_EQ(after.Count(), 0);
  // A thread that never ran shuts down at once, too.
  TZivLoadSjdataThread idle(Main);
  EXPECT_TRUE(idle.ShutdownAndWait(60s));
}

// The load's end wakes the main thread's wait: a load does not wait out the interval at which
// the GUI's events are handled. The thread reports to the main thread it was given, whatever the
// process has bound.
TEST_F(LoadThreadTest, TheEndOfTheLoadEndsTheWait) {
  Bindings().Unbind<BMainThreadDispatcher>();
  for (bool pump : {true, false}) {
    SCOPED_TRACE(pump ? "dispatcher on this thread" : "no dispatcher");
    int events = 0;
    TZivLoadSjdataThread thread(pump ? TLoadMainThread{Pump, [&events] { ++events; }} : TLoadMainThread{});
    TBidLoadContext context = Installed.Context(Bid);
    fake_bid::TSjDoc set;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunBidLoad(thread, context, set, 60s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(events > 0, pump) << "the given event pump runs between the waits";
  }
}

TEST_F(LoadThreadTest, DestroyingTheThreadDuringALoadCancelsIt) {
  std::string big = Dir / "big.ZWQ";
  bid_fixture::BuildLargeBidFile(big, 8 << 20, 4);
  fake_bid::TSjDoc set;
  auto start = std::chrono::steady_clock::now();
  {
    TBidLoadContext context = Installed.Context(big);
    TZivLoadSjdataThread thread(Main);
    ASSERT_TRUE(thread.StartLoad({&context, &set, false}));
    while (set.Created == 0 && std::chrono::steady_clock::now() - start < testing_support::kHungAfter) {
      ProcessPendingEvents();
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(thread.Complete());
    fake_bid::TSjDoc other;
    EXPECT_FALSE(thread.StartLoad({&context, &other, false})) << "one load at a time";
  }  // the destructor cancels and waits
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

}  // namespace
