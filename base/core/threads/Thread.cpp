#include "base/core/threads/Thread.h"

#include <chrono>
#include <system_error>
#include <unistd.h>

#include "platform/Exception.h"
#include "base/core/services/LogServer.h"

// -- TEvent ---------------------------------------------------------------------------------

// The waiter is woken under the lock: once it sees the signal it may free the object that
// holds this event (a thread that frees itself), which must not happen while the
// notification is still running.
void TEvent::SetEvent() {
  std::lock_guard<std::mutex> lock(FLock);
  FSignalled = true;
  FChanged.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(FLock);
  FSignalled = false;
}

bool TEvent::WaitFor(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(FLock);
  auto signalled = [this] { return FSignalled; };
  bool result = timeoutMs == INFINITE
                    ? (FChanged.wait(lock, signalled), true)
                    : FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), signalled);
  if (result && !FManualReset) FSignalled = false;
  return result;
}

// -- TThread --------------------------------------------------------------------------------

// The thread is made at once and parks until Resume, so it has its identifier from the start
// (log lines written before the first run carry it).
TThread::TThread() {
  try {
    FThread = std::thread([this] { ThreadProc(); });
  } catch (const std::system_error& e) {
    throw Exception(std::string("Thread creation error: ") + e.what());
  }
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait(lock, [this] { return FThreadID != 0; });
}

TThread::~TThread() {
  if (FThread.get_id() == std::this_thread::get_id()) {
    FThread.detach();  // a thread that frees itself
    return;
  }
  TerminateAndWait();
}

void TThread::ThreadProc() {
  {
    std::unique_lock<std::mutex> lock(FLock);
    FThreadID = static_cast<int32_t>(::gettid());
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FStarted.load(); });
  }
  if (!Terminated()) {
    try {
      Execute();
    } catch (...) {
      std::lock_guard<std::mutex> lock(FLock);
      FFatalException = std::current_exception();
    }
  }
  try {
    DoTerminate();
  } catch (...) {
    // An error of the end notification has nobody to go to.
  }
  bool freeIt = FreeOnTerminate();
  {
    std::lock_guard<std::mutex> lock(FLock);
    FFinished = true;
  }
  FChanged.notify_all();
  // A main thread waiting in WaitFor may be inside the dispatcher's wait.
  if (auto dispatcher = MainThreadDispatcher()) dispatcher->Wake();
  if (freeIt) delete this;
}

// Woken under the lock: a thread that frees itself may run to its end and delete this object
// as soon as it sees FStarted.
void TThread::Resume() {
  std::lock_guard<std::mutex> lock(FLock);
  FStarted = true;
  FChanged.notify_all();
}

void TThread::Terminate() {
  FTerminated = true;
  TerminatedSet();
}

void TThread::WaitFor() {
  if (FThread.get_id() == std::this_thread::get_id())
    throw Exception("Cannot call WaitFor on the thread itself");
  auto dispatcher = MainThreadDispatcher();
  if (dispatcher && dispatcher->IsMainThread()) {
    // The thread may be waiting for a call only this thread can run: keep running them.
    // The thread wakes the dispatcher when it ends; the time limit is only a safety net.
    while (!Finished()) {
      try {
        dispatcher->ProcessPendingCalls(std::chrono::milliseconds(100));
      } catch (const std::exception& e) {
        // A posted call's error does not stop the wait.
        TLogUtils::Error("", "MainThreadCall", e.what());
      } catch (...) {
        TLogUtils::Error("", "MainThreadCall", "Unknown error");
      }
    }
  } else {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [this] { return FFinished.load(); });
  }
  if (FThread.joinable()) FThread.join();
}

void TThread::TerminateAndWait() {
  Terminate();
  Resume();
  if (FThread.get_id() != std::this_thread::get_id()) WaitFor();
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FFatalException;
}

void TThread::DoTerminate() {
  if (FOnTerminate) Synchronize([this] { FOnTerminate(this); });
}

void TThread::Synchronize(const TMainThreadCall& call) {
  SendToMainThread(call);
}
