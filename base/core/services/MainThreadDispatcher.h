// Calls from worker threads to the main thread, and "process pending events". The core runs
// callbacks of worker threads on the main thread through IMainThreadDispatcher: Post queues a
// call and returns, Send runs it there and waits for it. The dispatcher is a slot of the
// binding set: the GUI binds a Qt dispatcher at start-up; the daemon binds TEventLoopDispatcher
// and runs its loop; tests bind a TMainThreadPump (RecordingUiServices.h) and pump it.
//
// A main thread that waits for a worker must keep running the queued calls, or a worker
// waiting in Send never returns: TThread::WaitFor does this by itself (ProcessPendingCalls).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/process/Bindings.h"

// A call to run on the main thread.
using TMainThreadCall = std::function<void()>;

class IMainThreadDispatcher {
public:
  virtual ~IMainThreadDispatcher() = default;
  // Queues `call` to run on the main thread and returns at once (any thread). An error the
  // call raises reaches whoever runs the queue.
  virtual void Post(TMainThreadCall call) = 0;
  // Runs `call` on the main thread and returns when it has run, passing on what it raised.
  // On the main thread itself the call runs at once.
  virtual void Send(TMainThreadCall call) = 0;
  // True on the main thread.
  virtual bool IsMainThread() const = 0;
  // On the main thread: runs every queued call; when none is queued, first waits up to
  // `maxWait` for one or for Wake. Returns the number of calls run. An error raised by a
  // posted call is passed on (the calls behind it stay queued).
  virtual size_t ProcessPendingCalls(std::chrono::milliseconds maxWait) = 0;
  // Ends a wait in ProcessPendingCalls early (any thread); a wake given while nobody waits
  // ends the next wait at once.
  virtual void Wake() = 0;
};

// "Process pending events": lets the main thread handle what queued up while it was busy
// (window messages in the GUI, queued calls in the daemon).
class IProcessEventsService {
public:
  virtual ~IProcessEventsService() = default;
  // Handles the pending events and returns; does not wait for new ones.
  virtual void ProcessPendingEvents() = 0;
};

// The dispatcher slot: none by default. Without one there is no main loop, and
// SendToMainThread / PostToMainThread run calls at once on the calling thread.
struct BMainThreadDispatcher {
  using Type = std::shared_ptr<IMainThreadDispatcher>;
  static constexpr std::string_view Name = "MainThreadDispatcher";
  static Type Default() { return {}; }
};
// The bound dispatcher, or none (any thread).
std::shared_ptr<IMainThreadDispatcher> MainThreadDispatcher();
// Send on the bound dispatcher, or the call at once without one.
void SendToMainThread(const TMainThreadCall& call);
// Post on the bound dispatcher, or the call at once without one.
void PostToMainThread(TMainThreadCall call);

// The "process pending events" slot: none by default.
struct BProcessEvents {
  using Type = std::shared_ptr<IProcessEventsService>;
  static constexpr std::string_view Name = "ProcessEvents";
  static Type Default() { return {}; }
};
// Handles pending events: through the bound service; without one, runs the bound dispatcher's
// queued calls when called on its main thread; else nothing.
void ProcessPendingEvents();
// ProcessPendingEvents through the service and dispatcher bound now, for a long task that is
// handed what keeps the windows answering instead of reading the bindings as it runs.
std::function<void()> ProcessEventPump();

// The plain event loop of a program without GUI: the thread that creates it is the main
// thread, which runs the queued calls in Run (until Quit) or in ProcessPendingCalls.
class TEventLoopDispatcher : public IMainThreadDispatcher, public IProcessEventsService {
public:
  TEventLoopDispatcher();
  // Runs the calls of senders still waiting; posted calls still queued are dropped unrun.
  ~TEventLoopDispatcher() override;
  TEventLoopDispatcher(const TEventLoopDispatcher&) = delete;
  TEventLoopDispatcher& operator=(const TEventLoopDispatcher&) = delete;

  void Post(TMainThreadCall call) override;
  void Send(TMainThreadCall call) override;
  bool IsMainThread() const override;
  size_t ProcessPendingCalls(std::chrono::milliseconds maxWait) override;
  void Wake() override;
  // ProcessPendingCalls without waiting.
  void ProcessPendingEvents() override;

  // On the main thread: runs queued calls until Quit is called; an error a posted call raises
  // ends Run and is passed on (Run may be called again).
  void Run();
  // Makes Run return after the call it is running (any thread); a Quit given before Run makes
  // the next Run return at once.
  void Quit();

private:
  struct TSendState;
  struct TQueued {
    TMainThreadCall Call;
    TSendState* Sender;  // the waiting Send, or none for a posted call
  };

  // Takes the next call off the queue, waiting until `deadline` (when set) for one.
  bool TakeNext(TQueued& item, std::unique_lock<std::mutex>& lock,
                const std::chrono::steady_clock::time_point* deadline);
  void RunItem(TQueued& item, std::unique_lock<std::mutex>& lock);

  std::thread::id FMainThread;
  mutable std::mutex FLock;
  std::condition_variable FQueued;    // a call was queued, or Wake / Quit
  std::condition_variable FFinished;  // a sent call has run
  std::deque<TQueued> FQueue;
  bool FWake = false;
  bool FQuit = false;
};
