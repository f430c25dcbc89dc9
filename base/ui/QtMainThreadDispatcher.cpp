#include "base/ui/QtMainThreadDispatcher.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "base/core/services/LogServer.h"
#include "platform/Exception.h"

// A waiting Send: the GUI thread, or the destructor, marks it finished and wakes the sender.
// The sender reads only this state after its wait, never the dispatcher, which may be gone.
struct TQtMainThreadDispatcher::TSendState {
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  bool Closed = false;  // finished by the destructor: the call did not run
  std::exception_ptr Error;

  void Finish(std::exception_ptr error, bool closed = false) {
    {
      std::lock_guard<std::mutex> lock(Lock);
      if (Finished) return;
      Error = std::move(error);
      Closed = closed;
      Finished = true;
    }
    Done.notify_all();
  }
};

TQtMainThreadDispatcher::TQtMainThreadDispatcher()
    : FQueue(std::make_unique<TEventLoopDispatcher>()) {}

// The queue drops the calls still posted; their senders would wait for ever, so they are woken
// first with the error, and no Send waits from now on.
TQtMainThreadDispatcher::~TQtMainThreadDispatcher() {
  std::vector<std::shared_ptr<TSendState>> waiting;
  {
    std::lock_guard<std::mutex> lock(FSendersLock);
    FClosed = true;
    waiting.swap(FSenders);
  }
  // The sender raises the error itself: an exception made here would share its text with
  // the sender's thread.
  for (const auto& state : waiting) state->Finish(nullptr, true);
}

bool TQtMainThreadDispatcher::IsMainThread() const {
  return QThread::currentThread() == thread();
}

void TQtMainThreadDispatcher::Post(TMainThreadCall call) {
  FQueue->Post(std::move(call));
  RequestDrain();
}

// A send is a posted call that reports back: the queue and the drain request are in place
// before the sender starts to wait, so no wake-up is lost.
void TQtMainThreadDispatcher::Send(TMainThreadCall call) {
  if (IsMainThread()) {
    call();
    return;
  }
  auto state = std::make_shared<TSendState>();
  {
    std::lock_guard<std::mutex> lock(FSendersLock);
    if (FClosed) throw Exception(kDispatcherClosedText);
    FSenders.push_back(state);
  }
  Post([this, state, call = std::move(call)] {
    std::exception_ptr error;
    try {
      call();
    } catch (...) {
      error = std::current_exception();
    }
    {
      // Runs on the GUI thread, so the dispatcher is still there.
      std::lock_guard<std::mutex> lock(FSendersLock);
      std::erase(FSenders, state);
    }
    state->Finish(std::move(error));
  });
  std::exception_ptr error;
  bool closed = false;
  {
    std::unique_lock<std::mutex> lock(state->Lock);
    state->Done.wait(lock, [&] { return state->Finished; });
    // The sender takes the error over: the GUI thread, which may drop the state last, then
    // holds no share of the exception the sender still reads.
    error = std::move(state->Error);
    closed = state->Closed;
  }
  if (closed) throw Exception(kDispatcherClosedText);
  if (error) std::rethrow_exception(error);
}

size_t TQtMainThreadDispatcher::ProcessPendingCalls(std::chrono::milliseconds maxWait) {
  return FQueue->ProcessPendingCalls(maxWait);
}

void TQtMainThreadDispatcher::Wake() { FQueue->Wake(); }

void TQtMainThreadDispatcher::ProcessPendingEvents() {
  if (!IsMainThread()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  Drain();
}

// Queued by name, not as a functor: a functor's slot object is shared by the poster and the
// GUI thread and freed by whichever drops it last, and a QEvent of ours would be made by the
// poster and read by the GUI thread; both hand-overs go through Qt's own locks, which the
// thread checker cannot see. By name, Qt makes, delivers and frees the call event itself.
void TQtMainThreadDispatcher::RequestDrain() {
  if (FDrainRequested.exchange(true)) return;
  QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

// Runs what is queued. A posted call's error is logged (nobody else is left to see it) and
// the calls behind it run at the next request.
void TQtMainThreadDispatcher::Drain() {
  // Cleared before the queue is read: a call posted from here on asks for a drain of its own.
  FDrainRequested.store(false);
  try {
    // Calls queued by the ones that run here asked for a drain of their own.
    FQueue->ProcessPendingCalls(std::chrono::milliseconds(0));
  } catch (const std::exception& e) {
    TLogUtils::Error("", "MainThreadCall", e.what());
    RequestDrain();
  } catch (...) {
    TLogUtils::Error("", "MainThreadCall", "Unknown error");
    RequestDrain();
  }
}
