// The load thread: runs the bid-file loader off the GUI thread while the main window keeps its
// message loop alive behind a small busy form. One thread lives from the main window's start to
// its close and runs one load per signal (TThreadEx cycles).
//
//   TZivLoadSjdataThread thread(ProcessLoadMainThread());   // made at start-up, waits on its event
//   bool ok = RunBidLoad(thread, context, set);             // main thread: starts a load, waits for its end
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/core/threads/ThreadEx.h"
#include "doc/model/Data.h"

class IMainThreadDispatcher;
class TAllDoc;
struct TBidLoadContext;

// The main thread a load thread reports to, as whoever makes the thread gives it: its dispatcher,
// whose queued calls (the Ask of a notice from the load) RunBidLoad runs while it waits and which
// the load's end wakes, and its event pump, which RunBidLoad calls between waits. Without a
// dispatcher RunBidLoad waits for the load's end alone.
struct TLoadMainThread {
  std::shared_ptr<IMainThreadDispatcher> Dispatcher;
  std::function<void()> HandleEvents;
};

// One load for the thread: the file with what its pre-check left (the load takes its archive
// and "Project"), the document set to fill, and whether the schema check runs. Neither is
// owned; the caller leaves both alone until the load has ended.
struct TBidLoadRequest {
  TBidLoadContext* Context = nullptr;
  TAllDoc* Set = nullptr;
  bool NeedCheck = false;
};

class TZivLoadSjdataThread : public TThreadEx {
  LUMTREX_CLASS(TZivLoadSjdataThread, TThreadEx)
public:
  // A thread waiting on its event, with no load started, reporting to `mainThread`.
  explicit TZivLoadSjdataThread(TLoadMainThread mainThread = {});
  // Cancels a running load and waits for the thread's end.
  ~TZivLoadSjdataThread() override;

  // Hands `request` to the thread and wakes it (on the thread that waits for it). False, and
  // nothing started, once the thread has ended or while a load runs.
  bool StartLoad(const TBidLoadRequest& request);
  // Waits at most `timeout` for the load started last; true once it has ended, whatever its
  // outcome (also when the loader raised), and when none was started. The end also wakes the
  // main thread's dispatcher, so a main thread waiting for queued calls sees it at once.
  bool WaitLoad(std::chrono::milliseconds timeout) const;
  bool Complete() const { return WaitLoad(std::chrono::milliseconds(0)); }

  // Asks a running load to stop at its next node.
  void CancelLoad() noexcept { FCancel = true; }
  // The loader's result of the last load; false also when it raised or was cancelled.
  bool LoadResult() const;
  // What the last load noted (see TBidLoader::Notes), and the error that ended it, if any.
  // Read after the load has ended.
  std::vector<std::string> LoadNotes() const;

  // Cancels the load, ends the thread and waits at most `timeout` for it, running the main
  // thread's queued calls meanwhile (on that thread); true when the thread has ended.
  bool ShutdownAndWait(std::chrono::milliseconds timeout);

  // The main thread this thread reports to.
  const TLoadMainThread& MainThread() const noexcept { return FMainThread; }

protected:
  // One cycle: -1 when terminated; otherwise the load handed over, if any, then its end; 0.
  int32_t DoExecute() override;

private:
  // Runs `request` and gives what the load noted; sets FResult.
  std::vector<std::string> RunRequest(const TBidLoadRequest& request);

  const TLoadMainThread FMainThread;
  std::atomic<bool> FCancel{false};  // read by the loader at every node
  mutable std::mutex FLock;
  mutable std::condition_variable FEnded;
  // Guarded by FLock: the load handed over and not yet taken, whether the last load ended,
  // and what it ended with.
  std::optional<TBidLoadRequest> FRequest;
  bool FComplete = true;
  bool FResult = false;
  std::vector<std::string> FNotes;
};

// The main window's side of a load, on the main thread: shows the context's busy form, hands
// the thread the load of `context` into `set` (no schema check) and, until the load has ended,
// handles the thread's main-thread events at least every `events` and its queued calls as they
// come; stops the cycle and hides the form. Returns the loader's result.
bool RunBidLoad(TZivLoadSjdataThread& thread, TBidLoadContext& context, TAllDoc& set,
                std::chrono::milliseconds events = std::chrono::milliseconds(100));
