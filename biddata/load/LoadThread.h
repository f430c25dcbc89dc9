// The load thread: runs the bid-file loader off the GUI thread while the main window keeps its
// message loop alive behind a small busy form. One thread lives from the main window's start to
// its close and runs one load per signal (TThreadEx cycles).
//
//   TZivLoadSjdataThread thread;                   // made at start-up, waits on its event
//   bool ok = RunBidLoad(thread, context, set);    // main thread: starts a load, waits for its end
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/core/threads/ThreadEx.h"
#include "doc/Data.h"

class TAllDoc;
struct TBidLoadContext;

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
  // A thread waiting on its event, with no load started.
  TZivLoadSjdataThread();
  // Cancels a running load and waits for the thread's end.
  ~TZivLoadSjdataThread() override;

  // Hands `request` to the thread and wakes it (on the thread that waits for it). False, and
  // nothing started, once the thread has ended or while a load runs.
  bool StartLoad(const TBidLoadRequest& request);
  // Waits at most `timeout` for the load started last; true once it has ended, whatever its
  // outcome (also when the loader raised), and when none was started. The end also wakes the
  // main-thread dispatcher, so a main thread waiting for queued calls sees it at once.
  bool WaitLoad(std::chrono::milliseconds timeout) const;
  bool Complete() const { return WaitLoad(std::chrono::milliseconds(0)); }

  // Asks a running load to stop at its next node.
  void CancelLoad() noexcept { FCancel = true; }
  // The loader's result of the last load; false also when it raised or was cancelled.
  bool LoadResult() const;
  // What the last load noted (see TBidLoader::Notes), and the error that ended it, if any.
  // Read after the load has ended.
  std::vector<std::string> LoadNotes() const;

  // Cancels the load, ends the thread and waits at most `timeout` for it, running the GUI
  // thread's queued calls meanwhile; true when the thread has ended.
  bool ShutdownAndWait(std::chrono::milliseconds timeout);

protected:
  // One cycle: -1 when terminated; otherwise the load handed over, if any, then its end; 0.
  int32_t DoExecute() override;

private:
  // Runs `request` and gives what the load noted; sets FResult.
  std::vector<std::string> RunRequest(const TBidLoadRequest& request);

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
// handles pending events at least every `events` and the queued calls as they come; stops the
// cycle and hides the form. Returns the loader's result.
bool RunBidLoad(TZivLoadSjdataThread& thread, TBidLoadContext& context, TAllDoc& set,
                std::chrono::milliseconds events = std::chrono::milliseconds(100));
