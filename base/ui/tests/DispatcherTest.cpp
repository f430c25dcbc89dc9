#include "base/ui/QtMainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "base/core/threads/ThreadEx.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestBindings.h"

namespace {

// Binds a Qt dispatcher for one test.
class QtDispatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    FDispatcher = BindNew<BMainThreadDispatcher, TQtMainThreadDispatcher>();
    Bindings().Bind<BProcessEvents>(FDispatcher);
  }
  // Spins the Qt event loop until `done` or 10 s.
  bool SpinUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    poll.start(5);
    loop.exec();
    return done();
  }
  std::shared_ptr<TQtMainThreadDispatcher> FDispatcher;
};

// A worker whose cycle signals when its work is done, just before it sends CmdFinished.
class TSignallingThread : public TThreadEx {
public:
  std::atomic<bool> WorkDone{false};

protected:
  int32_t DoExecute() override {
    WorkDone = true;
    return 7;
  }
};

}  // namespace

TEST_F(QtDispatcherTest, PostedAndSentCallsRunOnTheGuiThreadInsideTheEventLoop) {
  const QThread* gui = QThread::currentThread();
  std::atomic<int> ran{0};
  std::atomic<bool> onGui{true};
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    EXPECT_FALSE(FDispatcher->IsMainThread());
    FDispatcher->Post([&] {
      onGui = onGui && QThread::currentThread() == gui;
      ++ran;
    });
    SendToMainThread([&] {
      onGui = onGui && QThread::currentThread() == gui;
      ++ran;
    });
    EXPECT_EQ(ran.load(), 2);  // the send returned after both ran, in order
    try {
      SendToMainThread([] { throw std::runtime_error("raised on the GUI thread"); });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "raised on the GUI thread");
    }
    workerDone = true;
  });
  EXPECT_TRUE(SpinUntil([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_TRUE(onGui);
}

TEST_F(QtDispatcherTest, AWorkersRunAndWaitCallRunsOnTheGuiThread) {
  const QThread* gui = QThread::currentThread();
  TThreadEx thread;
  std::atomic<bool> finished{false};
  const QThread* ranOn = nullptr;
  thread.SetOnCmdFinished([&](TObject*) {
    ranOn = QThread::currentThread();
    finished = true;
  });
  thread.StartEvent();
  EXPECT_TRUE(SpinUntil([&] { return finished.load(); }));
  EXPECT_EQ(ranOn, gui);
  EXPECT_TRUE(thread.ExecuteFinished());
}

TEST_F(QtDispatcherTest, DestroyingTheThreadWhileItWaitsForTheGuiDoesNotDeadlock) {
  auto* thread = new TSignallingThread;
  bool finishedRan = false;
  thread->SetOnCmdFinished([&](TObject*) { finishedRan = true; });
  thread->StartEvent();
  while (!thread->WorkDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The worker now sits in its send to the GUI thread, which has not spun its loop: the
  // destructor's wait must run that call itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  auto start = std::chrono::steady_clock::now();
  delete thread;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));  // no deadlock
  EXPECT_TRUE(finishedRan);
  QCoreApplication::processEvents();  // the stale drain request finds nothing
}

TEST_F(QtDispatcherTest, DestructionWakesAWaitingSenderWithAnErrorAndRunsNothing) {
  auto dispatcher = std::make_unique<TQtMainThreadDispatcher>();
  // Everything the worker touches is shared: should its wait never end, the thread is left
  // behind and the test fails on the deadline instead of hanging.
  auto ran = std::make_shared<std::atomic<bool>>(false);
  auto sending = std::make_shared<std::promise<void>>();
  auto outcome = std::make_shared<std::promise<std::string>>();
  std::future<void> started = sending->get_future();
  std::future<std::string> result = outcome->get_future();
  std::thread([d = dispatcher.get(), ran, sending, outcome] {
    sending->set_value();
    std::string message = "no error";
    try {
      d->Send([ran] { *ran = true; });
    } catch (const std::exception& e) {
      message = e.what();
    }
    outcome->set_value(message);
  }).detach();
  started.wait();
  // The worker now waits in Send; the GUI thread never spins its loop before the dispatcher goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  dispatcher.reset();
  ASSERT_EQ(result.wait_for(testing_support::kHungAfter), std::future_status::ready) << "the sender still waits";
  EXPECT_EQ(result.get(), kDispatcherClosedText);
  EXPECT_FALSE(ran->load());
  QCoreApplication::processEvents();  // nothing of the dispatcher is left to run
  EXPECT_FALSE(ran->load());
}

TEST_F(QtDispatcherTest, ProcessPendingEventsHandlesQtEventsAndQueuedCalls) {
  bool timerFired = false, callRan = false;
  QTimer::singleShot(0, [&] { timerFired = true; });
  std::thread([&] { FDispatcher->Post([&] { callRan = true; }); }).join();
  ProcessPendingEvents();
  EXPECT_TRUE(timerFired);
  EXPECT_TRUE(callRan);
}
