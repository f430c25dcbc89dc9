#include "base/core/threads/ThreadEx.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/HungLimit.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/RecordingUiServices.h"
#include "TestRecords.h"
#include "testsupport/TestBindings.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Safety net of every wait on an event (ms); never reached when the code works.
constexpr uint32_t kSafetyMs = testing_support::kHungAfterMs;

// Counts its cycles; a cycle signals Entered, passes Gate (open unless a test closes it) and
// returns what Work returns (7 without Work).
class TCountingThread : public TThreadEx {
  LUMTREX_CLASS(TCountingThread, TThreadEx)
public:
  ~TCountingThread() override { TerminateAndWait(); }

  std::atomic<int> Cycles{0};
  TEvent Entered;
  TEvent Gate{true, true};
  std::function<int32_t()> Work;

protected:
  int32_t DoExecute() override {
    ++Cycles;
    Entered.SetEvent();
    Gate.WaitFor(kSafetyMs);
    return Work ? Work() : 7;
  }
};

class ThreadExTest : public ::testing::Test {
protected:
  // Counts OnCmdFinished calls of `t` (on the main thread).
  void CountFinished(TThreadEx& t) {
    t.SetOnCmdFinished([this, &t](TObject* sender) {
      EXPECT_EQ(sender, &t);
      EXPECT_TRUE(Pump->IsMainThread());
      ++Finished;
    });
  }
  bool PumpUntilFinished(int n) {
    return Pump->PumpUntil([&] { return Finished >= n; });
  }

  std::shared_ptr<TMainThreadPump> Pump = BindNew<BMainThreadDispatcher, TMainThreadPump>();
  ComPtr<TLevelRecordingLog> Log{new TLevelRecordingLog};
  int Finished = 0;
};

}  // namespace

TEST_F(ThreadExTest, StartsSuspendedWithTheInitialValues) {
  TCountingThread t;
  EXPECT_TRUE(t.Suspended());
  EXPECT_FALSE(t.Busy());
  EXPECT_EQ(t.RetValue(), 0);
  EXPECT_EQ(t.Interval(), INFINITE);
  EXPECT_FALSE(t.Stoping());
  EXPECT_TRUE(t.ExecuteFinished());
  EXPECT_FALSE(t.LogServer());
  EXPECT_EQ(t.CoInitMode(), 0);
  EXPECT_GT(t.ThreadID(), 0);
  EXPECT_EQ(t.Cycles, 0);
}

TEST_F(ThreadExTest, RunsOneCyclePerSignal) {
  TCountingThread t;
  CountFinished(t);
  t.StartEvent();
  EXPECT_FALSE(t.Suspended());
  EXPECT_FALSE(t.ExecuteFinished());
  ASSERT_TRUE(PumpUntilFinished(1));
  EXPECT_TRUE(t.ExecuteFinished());
  EXPECT_EQ(t.RetValue(), 7);
  t.StartEvent();
  ASSERT_TRUE(PumpUntilFinished(2));
  t.Shutdown();
  t.WaitFor();
  EXPECT_EQ(t.Cycles, 2);
  EXPECT_EQ(Finished, 2);
}

TEST_F(ThreadExTest, TwoSignalsDuringACycleGiveExactlyOneMoreCycle) {
  TCountingThread t;
  CountFinished(t);
  t.Gate.ResetEvent();
  t.StartEvent();
  ASSERT_TRUE(t.Entered.WaitFor(kSafetyMs));
  EXPECT_TRUE(t.Busy());
  t.StartEvent();
  t.StartEvent();
  t.Gate.SetEvent();
  ASSERT_TRUE(PumpUntilFinished(2));
  t.Shutdown();
  t.WaitFor();
  EXPECT_EQ(t.Cycles, 2);
  EXPECT_EQ(Finished, 2);
  EXPECT_FALSE(t.Busy());
}

TEST_F(ThreadExTest, ShutdownGivesMinus51AndIgnoresLaterSignals) {
  TCountingThread t;
  t.SetLogServer(Log);
  CountFinished(t);
  t.StartEvent();
  ASSERT_TRUE(PumpUntilFinished(1));
  t.Shutdown();
  EXPECT_TRUE(t.Terminated());
  EXPECT_EQ(t.RetValue(), kResultShutdown);
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
  t.StartEvent();
  EXPECT_TRUE(t.ExecuteFinished());
  EXPECT_FALSE(t.Busy());
  EXPECT_EQ(t.RetValue(), -51);
  EXPECT_EQ(t.Cycles, 1);
  int startEvents = 0;
  for (const auto& e : Log->Entries()) startEvents += e.Action == "StartEvent";
  EXPECT_EQ(startEvents, 1);
}

TEST_F(ThreadExTest, ShutdownBeforeTheFirstSignalNeverRunsTheThread) {
  {
    TCountingThread t;
    t.SetLogServer(Log);
    t.Shutdown();
    t.StartEvent();
    EXPECT_TRUE(t.Suspended());
    EXPECT_EQ(t.RetValue(), -51);
  }
  EXPECT_EQ(Log->Lines(), (std::vector<std::string>{"1 Shutdown", "1 Destroy"}));
}

TEST_F(ThreadExTest, LogsEveryStepWithClassNameAndThreadId) {
  std::string user;
  {
    TCountingThread t;
    t.SetLogServer(Log);
    CountFinished(t);
    user = "TCountingThread(" + std::to_string(t.ThreadID()) + ")";
    t.StartEvent();
    ASSERT_TRUE(PumpUntilFinished(1));
    t.StopEvent();
    t.Shutdown();
    t.WaitFor();
  }
  EXPECT_EQ(Log->Lines(), (std::vector<std::string>{
                              "1 StartEvent", "2 Start", "1 DoExecute Start", "1 DoExecute End",
                              "1 CmdFinished", "1 StopEvent", "1 Shutdown", "2 End", "1 Destroy"}));
  for (const auto& e : Log->Entries()) EXPECT_EQ(e.UserID, user) << e.Action;
}

TEST_F(ThreadExTest, AnIntervalRunsCyclesWithoutASignal) {
  TCountingThread t;
  CountFinished(t);
  t.SetInterval(5);
  t.Resume();
  ASSERT_TRUE(PumpUntilFinished(3));
  EXPECT_GE(t.Cycles, 3);
}

TEST_F(ThreadExTest, StopEventIsSeenByTheRunningCycleAndClearedByTheNext) {
  TCountingThread t;
  CountFinished(t);
  t.Work = [&t] { return t.Stoping() ? 1 : 0; };
  t.Gate.ResetEvent();
  t.StartEvent();
  ASSERT_TRUE(t.Entered.WaitFor(kSafetyMs));
  t.StopEvent();
  EXPECT_TRUE(t.Stoping());
  t.Gate.SetEvent();
  ASSERT_TRUE(PumpUntilFinished(1));
  EXPECT_EQ(t.RetValue(), 1);
  t.StartEvent();
  ASSERT_TRUE(PumpUntilFinished(2));
  EXPECT_EQ(t.RetValue(), 0);
  EXPECT_FALSE(t.Stoping());
}

TEST_F(ThreadExTest, AnErrorInACycleIsLoggedAndEndsTheThread) {
  TCountingThread t;
  t.SetLogServer(Log);
  CountFinished(t);
  t.Work = []() -> int32_t { throw Exception("读取失败"); };
  t.StartEvent();
  t.WaitFor();
  EXPECT_TRUE(t.Finished());
  EXPECT_FALSE(t.Busy());
  EXPECT_EQ(Finished, 0);
  ASSERT_TRUE(t.FatalException());
  try {
    std::rethrow_exception(t.FatalException());
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "读取失败");
  }
  auto lines = Log->Lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"1 StartEvent", "2 Start", "1 DoExecute Start",
                                             "4 Error 读取失败"}));
  t.StartEvent();  // the thread has ended: no second cycle
  EXPECT_EQ(t.Cycles, 1);
}

TEST_F(ThreadExTest, DestroyingAThreadThatWaitsForTheMainThreadDoesNotDeadlock) {
  auto t = std::make_unique<TCountingThread>();
  CountFinished(*t);
  TEvent workDone;
  t->Work = [&] {
    workDone.SetEvent();
    return 0;
  };
  t->StartEvent();
  // The worker is on its way into (or already in) its main-thread call; nobody pumps.
  ASSERT_TRUE(workDone.WaitFor(kSafetyMs));
  t.reset();  // the destructor keeps the main thread's calls running while it waits
  EXPECT_EQ(Finished, 1);
}

TEST_F(ThreadExTest, OnTerminateRunsOnTheMainThreadWhenTheThreadEnds) {
  TCountingThread t;
  bool ended = false;
  t.SetOnTerminate([&](TObject* sender) {
    EXPECT_EQ(sender, &t);
    EXPECT_TRUE(Pump->IsMainThread());
    ended = true;
  });
  t.StartEvent();
  t.Shutdown();
  t.WaitFor();
  EXPECT_TRUE(ended);
}

TEST_F(ThreadExTest, WaitForOnTheThreadItselfRaises) {
  TCountingThread t;
  std::string message;
  t.Work = [&] {
    try {
      t.WaitFor();
    } catch (const Exception& e) {
      message = e.Message();
    }
    return 0;
  };
  CountFinished(t);
  t.StartEvent();
  ASSERT_TRUE(PumpUntilFinished(1));
  EXPECT_EQ(message, "Cannot call WaitFor on the thread itself");
}

// -- TBackGroundThread ----------------------------------------------------------------------

namespace {

// Records the callbacks and cycle ends of a job, in the order the main thread sees them.
struct TJobTrace {
  std::vector<std::string> Events;
  int Success = 0;
  int Failed = 0;
  int Finished = 0;

  void Attach(TBackGroundThread& job) {
    job.SetOnCmdSucess([this](TObject* s) {
      ++Success;
      Events.push_back(std::string("success:") + (Job(s)->DataReady() ? "ready" : "none"));
    });
    job.SetOnCmdFailed([this](TObject* s) {
      ++Failed;
      Events.push_back(std::string("failed:") + (Job(s)->DataReady() ? "ready" : "none"));
    });
    job.SetOnCmdFinished([this](TObject* s) {
      ++Finished;
      Events.push_back("finished:" + std::to_string(Job(s)->RetValue()));
    });
  }
  static TBackGroundThread* Job(TObject* s) { return ObjectAs<TBackGroundThread>(s); }
};

class TWatchedJob : public TBackGroundThread {
  LUMTREX_CLASS(TWatchedJob, TBackGroundThread)
public:
  using TBackGroundThread::TBackGroundThread;
  ~TWatchedJob() override {
    if (OnDestroyed) OnDestroyed();
  }
  std::function<void()> OnDestroyed;
};

}  // namespace

class BackGroundThreadTest : public ThreadExTest {
protected:
  // A work procedure that counts its tries in Tries and returns `result`.
  void CountTries(TBackGroundThread& job, int32_t result) {
    job.SetWorkProc([this, result](TBackGroundThread*, TDataPacket*) {
      ++Tries;
      return result;
    });
  }

  std::atomic<int> Tries{0};
  TJobTrace Trace;
  TTestItem Data{1, "input"};
};

TEST_F(BackGroundThreadTest, ConstructorsSetTheInitialValues) {
  TBackGroundThread plain;
  EXPECT_EQ(plain.TryCount(), 10);
  EXPECT_EQ(plain.Interval(), 2000u);
  EXPECT_TRUE(plain.AutoLock());
  EXPECT_FALSE(plain.DataReady());
  EXPECT_EQ(plain.Data(), nullptr);
  EXPECT_EQ(plain.ResultData(), nullptr);
  EXPECT_FALSE(plain.FreeOnTerminate());
  EXPECT_EQ(plain.Cmd, 0);
  EXPECT_TRUE(plain.DataStr.empty() && plain.ResultStr.empty() && plain.ResultStrW.empty());

  TBackGroundThread timed(150, 4);
  EXPECT_EQ(timed.Interval(), 150u);
  EXPECT_EQ(timed.TryCount(), 4);

  TBackGroundThread full([](TBackGroundThread*, TDataPacket*) { return 0; }, [](TObject*) {},
                         false, 30, 2);
  EXPECT_EQ(full.Interval(), 30u);
  EXPECT_EQ(full.TryCount(), 2);
  EXPECT_FALSE(full.FreeOnTerminate());
}

TEST_F(BackGroundThreadTest, FailsTwiceThenSucceedsWithThreeTriesAnIntervalApart) {
  constexpr uint32_t kInterval = 20;
  TBackGroundThread job(kInterval, 10);
  Trace.Attach(job);
  std::vector<Clock::time_point> tries;
  job.SetWorkProc([&](TBackGroundThread* sender, TDataPacket* data) -> int32_t {
    EXPECT_EQ(sender, &job);
    EXPECT_EQ(data, &Data);
    tries.push_back(Clock::now());
    return tries.size() < 3 ? -7 : 0;
  });
  job.Start(&Data);
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 3; }));
  ASSERT_EQ(tries.size(), 3u);
  for (size_t i = 1; i < tries.size(); ++i)
    EXPECT_GE(tries[i] - tries[i - 1], std::chrono::milliseconds(kInterval - 1));
  EXPECT_EQ(Trace.Events, (std::vector<std::string>{"finished:-7", "finished:-7", "success:ready",
                                                    "finished:0"}));
  EXPECT_TRUE(job.DataReady());
  // The job is done: the thread keeps waking, but no further try follows.
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 5; }));
  EXPECT_EQ(job.RetValue(), kResultNothingToDo);
  EXPECT_EQ(tries.size(), 3u);
  EXPECT_EQ(Trace.Success, 1);
  EXPECT_EQ(Trace.Failed, 0);
}

TEST_F(BackGroundThreadTest, AlwaysFailingEndsWithOneFailureAfterTheTryCount) {
  TBackGroundThread job(5, 3);
  Trace.Attach(job);
  CountTries(job, -1);
  job.Start(&Data);
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 5; }));
  EXPECT_EQ(Tries, 3);
  EXPECT_EQ(Trace.Failed, 1);
  EXPECT_EQ(Trace.Success, 0);
  EXPECT_FALSE(job.DataReady());
  EXPECT_EQ(std::vector<std::string>(Trace.Events.begin(), Trace.Events.begin() + 4),
            (std::vector<std::string>{"finished:-1", "finished:-1", "failed:none", "finished:-1"}));
  EXPECT_EQ(Trace.Events[4], "finished:-31");
}

TEST_F(BackGroundThreadTest, StopGetDataDuringATryThatFailsEndsWithTheFailureAtOnce) {
  TBackGroundThread job(5, 10);
  Trace.Attach(job);
  TEvent entered, gate(true, false);
  int tries = 0;
  job.SetWorkProc([&](TBackGroundThread*, TDataPacket*) {
    ++tries;
    entered.SetEvent();
    gate.WaitFor(kSafetyMs);
    return -1;
  });
  job.Start(&Data);
  ASSERT_TRUE(entered.WaitFor(kSafetyMs));
  job.StopGetData();
  gate.SetEvent();
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 3; }));
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(Trace.Failed, 1);
  EXPECT_EQ(Trace.Events[0], "failed:none");
  EXPECT_EQ(job.RetValue(), kResultNothingToDo);
}

TEST_F(BackGroundThreadTest, StopGetDataWhileIdleStopsTheTriesWithoutACallback) {
  TBackGroundThread job(INFINITE, 10);
  Trace.Attach(job);
  CountTries(job, -1);
  job.Start(&Data);
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 1; }));
  job.StopGetData();
  job.StartEvent();
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 2; }));
  EXPECT_EQ(Tries, 1);
  EXPECT_EQ(Trace.Events, (std::vector<std::string>{"finished:-1", "finished:-31"}));
}

TEST_F(BackGroundThreadTest, WithoutAWorkProcedureEveryTryFails) {
  TBackGroundThread job(5, 2);
  Trace.Attach(job);
  job.Start(&Data);
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 2; }));
  EXPECT_EQ(Trace.Events, (std::vector<std::string>{"finished:-1", "failed:none", "finished:-1"}));
}

TEST_F(BackGroundThreadTest, ARaisingWorkProcedureIsLoggedAndCountsAsAFailedTry) {
  TBackGroundThread job(5, 1);
  job.SetLogServer(Log);
  Trace.Attach(job);
  job.SetWorkProc([](TBackGroundThread*, TDataPacket*) -> int32_t {
    throw Exception("下载文件失败");
  });
  job.Start(&Data);
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Failed == 1 && Trace.Finished >= 1; }));
  // The try's result as its end was reported: the thread goes on waking every 5 ms, and each
  // later cycle ends with nothing to do.
  ASSERT_GE(Trace.Events.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(Trace.Events.begin(), Trace.Events.begin() + 2),
            (std::vector<std::string>{"failed:none", "finished:-1"}));
  EXPECT_FALSE(job.FatalException());  // the thread goes on
  bool logged = false;
  for (const auto& e : Log->Entries())
    logged |= e.Level == llWarn && e.Action == "DoWork" && e.Msg == "下载文件失败";
  EXPECT_TRUE(logged);
}

TEST_F(BackGroundThreadTest, AnAutoFreeJobCallsBackOnceAndFreesItself) {
  std::atomic<bool> destroyed{false};
  int calls = 0;
  bool ready = false;
  auto* job = new TWatchedJob(
      [](TBackGroundThread*, TDataPacket* data) {
        return static_cast<TTestItem*>(data)->FName == "input" ? 0 : -1;
      },
      [&](TObject* sender) {
        ++calls;
        ready = ObjectAs<TBackGroundThread>(sender)->DataReady();
      },
      true, 2000, 1);
  job->OnDestroyed = [&] {
    auto dispatcher = MainThreadDispatcher();  // kept alive until the wake is given
    EXPECT_FALSE(dispatcher->IsMainThread());
    destroyed = true;
    dispatcher->Wake();
  };
  EXPECT_TRUE(job->FreeOnTerminate());
  job->Start(&Data);
  // After the callback and the cycle's end the job deletes itself on its own thread.
  ASSERT_TRUE(Pump->PumpUntil([&] { return destroyed.load(); }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ready);
}

TEST_F(BackGroundThreadTest, ResultDataIsMadeFromTheClassOrIsTheUsersPacket) {
  TBackGroundThread job(5, 1);
  Trace.Attach(job);
  job.SetResultClass(&TTestItem::StaticClass());
  job.SetWorkProc([](TBackGroundThread* sender, TDataPacket*) {
    auto* result = static_cast<TTestItem*>(sender->ResultData());
    result->FName = "result";
    return 0;
  });
  job.Start(&Data);
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Success == 1; }));
  TDataPacket* owned = job.LockData();
  ASSERT_TRUE(owned && owned->Is<TTestItem>());
  EXPECT_EQ(static_cast<TTestItem*>(owned)->FName, "result");
  job.UnLockData();
  EXPECT_EQ(job.ResultData(), owned);

  TTestItem mine;
  job.SetResultData(&mine);
  EXPECT_EQ(job.ResultData(), &mine);
  job.SetResultData(nullptr);
  EXPECT_EQ(job.ResultData(), owned);
}

TEST_F(BackGroundThreadTest, AutoLockHoldsTheDataLockWhileTheWorkRuns) {
  TBackGroundThread job(5, 1);
  Trace.Attach(job);
  TEvent entered, gate(true, false), trying;
  std::atomic<bool> readerHadLock{false};
  bool lockedDuringWork = true;
  job.SetWorkProc([&](TBackGroundThread*, TDataPacket*) {
    entered.SetEvent();
    gate.WaitFor(kSafetyMs);
    lockedDuringWork = !readerHadLock;
    return 0;
  });
  job.Start(&Data);
  ASSERT_TRUE(entered.WaitFor(kSafetyMs));
  std::thread reader([&] {
    trying.SetEvent();
    job.LockData();
    readerHadLock = true;
    job.UnLockData();
  });
  ASSERT_TRUE(trying.WaitFor(kSafetyMs));
  gate.SetEvent();
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Success == 1; }));
  reader.join();
  EXPECT_TRUE(lockedDuringWork);
  EXPECT_TRUE(readerHadLock);

  // Without AutoLock the main thread can take the lock while the work runs.
  TBackGroundThread free(5, 1);
  free.SetAutoLock(false);
  TEvent inWork, release(true, false);
  bool done = false;
  free.SetWorkProc([&](TBackGroundThread*, TDataPacket*) {
    inWork.SetEvent();
    release.WaitFor(kSafetyMs);
    return 0;
  });
  free.SetOnCmdSucess([&](TObject*) { done = true; });
  free.Start(&Data);
  ASSERT_TRUE(inWork.WaitFor(kSafetyMs));
  free.LockData();
  free.UnLockData();
  release.SetEvent();
  ASSERT_TRUE(Pump->PumpUntil([&] { return done; }));
}

TEST_F(BackGroundThreadTest, RestartingAfterSuccessRunsTheJobAgain) {
  TBackGroundThread job(INFINITE, 3);
  Trace.Attach(job);
  CountTries(job, 0);
  job.Start(&Data);
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 1; }));
  job.StartGetData();
  ASSERT_TRUE(Pump->PumpUntil([&] { return Trace.Finished >= 2; }));
  EXPECT_EQ(Tries, 2);
  EXPECT_EQ(Trace.Success, 2);
}

// A cycle that ends before StartEvent returns must still leave the thread idle: Busy is set
// before the event is signalled, so the cycle's end always comes after it. Without a main-thread
// dispatcher the cycle's end runs on the worker itself, which makes the window easy to hit.
TEST(ThreadExRace, ACycleEndingBeforeStartEventReturnsLeavesTheThreadIdle) {
  TCountingThread t;
  constexpr int kRounds = 3000;
  for (int i = 1; i <= kRounds; ++i) {
    t.StartEvent();
    auto deadline = Clock::now() + testing_support::kHungAfter;
    while ((t.Cycles.load() < i || t.Busy()) && Clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(t.Cycles.load(), i);
    ASSERT_FALSE(t.Busy()) << "round " << i;
  }
}
