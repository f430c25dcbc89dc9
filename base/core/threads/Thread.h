// The platform thread class: a thread object that is created suspended, runs its Execute once
// resumed, is stopped cooperatively (Terminate sets a flag its loop polls; a thread is never
// killed) and reports to the main thread through the dispatcher of MainThreadDispatcher.h.
// TEvent is the wake-up signal of such threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/objects/ClassInfo.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/records/NotifyEvent.h"

// Wait without a time limit.
inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

// An event: signalled by SetEvent, cleared by ResetEvent. An auto-reset event is cleared
// again by the one wait that it ends; a manual-reset event stays signalled until reset.
class TEvent {
public:
  explicit TEvent(bool manualReset = false, bool initialState = false)
      : FManualReset(manualReset), FSignalled(initialState) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // Waits until the event is signalled or `timeoutMs` ms have passed (INFINITE: no limit);
  // true when signalled.
  bool WaitFor(uint32_t timeoutMs);

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FManualReset;
  bool FSignalled;
};

// Base of worker threads. The operating-system thread is made by the constructor and waits
// until Resume; subclasses put their work into Execute, which polls Terminated.
//
// A subclass whose Execute uses its own members calls TerminateAndWait first in its
// destructor, so the thread has ended before those members go.
class TThread : public TObject {
  LUMTREX_CLASS(TThread, TObject)
public:
  // Starts the thread suspended. Raises Exception when the system cannot make a thread.
  TThread();
  // Terminates the thread and waits for its end (TerminateAndWait); a thread that frees
  // itself does not wait for itself.
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Lets a suspended thread run; nothing when it runs already.
  void Resume();
  // True until the first Resume.
  bool Suspended() const noexcept { return !FStarted.load(); }
  // Asks the thread to stop: sets Terminated (and calls TerminatedSet).
  void Terminate();
  bool Terminated() const noexcept { return FTerminated.load(); }
  // True once Execute (and DoTerminate) have returned.
  bool Finished() const noexcept { return FFinished.load(); }
  // Waits until the thread has ended. On the main thread the dispatcher's queued calls keep
  // running meanwhile, so a thread waiting in Synchronize can finish. Raises Exception when
  // called by the thread itself.
  void WaitFor();
  // Terminate, Resume when still suspended (Execute is then skipped), and WaitFor unless
  // called by the thread itself.
  void TerminateAndWait();

  // The system's identifier of the thread.
  int32_t ThreadID() const noexcept { return FThreadID; }
  // When set, the object deletes itself after the thread has ended; nobody else may delete it.
  bool FreeOnTerminate() const noexcept { return FFreeOnTerminate.load(); }
  void SetFreeOnTerminate(bool value) noexcept { FFreeOnTerminate = value; }
  // The error that ended Execute, or none.
  std::exception_ptr FatalException() const;
  // Called on the main thread (by DoTerminate) when the thread has ended its work.
  void SetOnTerminate(TNotifyEvent handler) { FOnTerminate = std::move(handler); }

protected:
  // The thread's work; runs once after Resume unless terminated before.
  virtual void Execute() = 0;
  // Runs on the thread after Execute: calls OnTerminate on the main thread when set.
  virtual void DoTerminate();
  // Called by Terminate (on the calling thread) after the flag is set; the base does nothing.
  virtual void TerminatedSet() {}
  // Runs `call` on the main thread and waits for it (SendToMainThread); what it raises is
  // passed on to the caller.
  void Synchronize(const TMainThreadCall& call);

private:
  void ThreadProc();

  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  int32_t FThreadID = 0;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::exception_ptr FFatalException;
  TNotifyEvent FOnTerminate;
};
