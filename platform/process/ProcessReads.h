// Below the edge of an operation (a bid file's pre-check and load, a batch run) nothing should
// read the process's settings, bindings, folders or services: whoever starts the operation hands
// it what it needs. The edge marks the thread it runs on for the operation's time; the
// process-wide accessors note each read, and a watcher, which only the structure checks set,
// hears of the reads made below an edge. Where the operation calls back up into what its caller
// handed it (a notice to show, the progress), it lifts the mark for that call: the caller's own
// code runs there.
//
//   void TBatchRunner::RunBatch(...) { platform::TBelowEdge below("the batch run"); ... }
//   TModalResult Tell(...) { platform::TAboveEdge up; return Ask(notice); }
#pragma once

namespace platform {

// Marks the calling thread as below `edge` (a text that outlives the mark) until destroyed.
class TBelowEdge {
public:
  explicit TBelowEdge(const char* edge) noexcept;
  ~TBelowEdge();
  TBelowEdge(const TBelowEdge&) = delete;
  TBelowEdge& operator=(const TBelowEdge&) = delete;

private:
  const char* FOuter;
};

// Lifts the calling thread's mark until destroyed: a call up into the caller's code.
class TAboveEdge {
public:
  TAboveEdge() noexcept;
  ~TAboveEdge();
  TAboveEdge(const TAboveEdge&) = delete;
  TAboveEdge& operator=(const TAboveEdge&) = delete;

private:
  const char* FOuter;
};

// The edge the calling thread runs below; nullptr above every edge.
const char* EdgeOfThisThread() noexcept;

// Hears a read of `what` (e.g. "the settings store") made below `edge`, on the reading thread.
using TProcessReadWatcher = void (*)(const char* what, const char* edge);
// Sets the watcher (nullptr: none) and gives the one it replaces.
TProcessReadWatcher SetProcessReadWatcher(TProcessReadWatcher watcher) noexcept;

// Called by each process-wide accessor: tells the watcher when the thread is below an edge.
void NoteProcessRead(const char* what) noexcept;

}  // namespace platform
