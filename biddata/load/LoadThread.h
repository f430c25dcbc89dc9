// The load thread: runs the bid-file loader off the GUI thread while the main window keeps its
// message loop alive behind a small busy form. One thread lives from the main window's start to
// its close and runs one load per signal (TThreadEx cycles).
//
//   TZivLoadSjdataThread thread;                 // made at start-up, waits on its event
//   bool ok = RunBidLoad(thread, file, set);     // main thread: starts a load, polls Complete
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/core/threads/ThreadEx.h"
#include "doc/Data.h"
#include "platform/Bindings.h"

class TAllDoc;
struct TBidLoadContext;

class TZivLoadSjdataThread : public TThreadEx {
  LUMTREX_CLASS(TZivLoadSjdataThread, TThreadEx)
public:
  // A thread waiting on its event; NeedCheck false, Complete true (no load pending).
  TZivLoadSjdataThread();
  // Cancels a running load and waits for the thread's end.
  ~TZivLoadSjdataThread() override;

  // The main window's view handle (not read by the load).
  TViewHandle MainHandle() const noexcept { return FMainHandle.load(); }
  void SetMainHandle(TViewHandle handle) noexcept { FMainHandle = handle; }
  // The load to run: the file with what its pre-check left (not owned; the load takes its
  // archive and "Project"). Set only while no load runs.
  TBidLoadContext* LoadContext() const noexcept { return FContext.load(); }
  void SetLoadContext(TBidLoadContext* context) noexcept { FContext = context; }
  // The document set to fill (not owned). The main thread leaves it alone until Complete.
  TAllDoc* SjDoc() const noexcept { return FSjDoc.load(); }
  void SetSjDoc(TAllDoc* set) noexcept { FSjDoc = set; }
  // Run the schema check while loading.
  bool NeedCheck() const noexcept { return FNeedCheck.load(); }
  void SetNeedCheck(bool value) noexcept { FNeedCheck = value; }
  // Free for the caller; not used by the load.
  int32_t Msg() const noexcept { return FMsg.load(); }
  void SetMsg(int32_t value) noexcept { FMsg = value; }
  // True once the last load cycle has ended, whatever its outcome (also when the loader
  // raised); set false by the main window before it signals a load.
  bool Complete() const noexcept { return FComplete.load(std::memory_order_acquire); }
  void SetComplete(bool value) noexcept { FComplete.store(value, std::memory_order_release); }
  // The bid document window that owns SjDoc (not used by the load).
  void* ChildForm() const noexcept { return FChildForm.load(); }
  void SetChildForm(void* form) noexcept { FChildForm = form; }

  // Asks a running load to stop at its next node.
  void CancelLoad() noexcept { FCancel = true; }
  // The loader's result of the last cycle; false also when it raised or was cancelled.
  bool LoadResult() const noexcept { return FResult.load(); }
  // What the last load noted (see TBidLoader::Notes), and the error that ended it, if any.
  // Read after Complete.
  std::vector<std::string> LoadNotes() const;

  // Cancels the load, ends the thread and waits at most `timeout` for it, running the GUI
  // thread's queued calls meanwhile; true when the thread has ended.
  bool ShutdownAndWait(std::chrono::milliseconds timeout);

protected:
  // One cycle: -1 when terminated; otherwise the load, then Complete; 0.
  int32_t DoExecute() override;

private:
  std::atomic<TViewHandle> FMainHandle{0};
  std::atomic<TBidLoadContext*> FContext{nullptr};
  std::atomic<TAllDoc*> FSjDoc{nullptr};
  std::atomic<bool> FNeedCheck{false};
  std::atomic<int32_t> FMsg{0};
  std::atomic<bool> FComplete{true};
  std::atomic<void*> FChildForm{nullptr};
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FResult{false};
  mutable std::mutex FNotesLock;
  std::vector<std::string> FNotes;
};

// The busy form: shown (and brought to the front) or hidden, its number label set to
// `Number`. `Extra` has no effect. Always true. The GUI binds the form's function; without
// one nothing is shown.
bool ShowZivProgressView(bool Show, int32_t Number, int32_t Extra);
struct BZivProgressView {
  using Type = std::function<void(bool show, int32_t number)>;
  static constexpr std::string_view Name = "ZivProgressView";
  static Type Default() { return {}; }
};

// The main window's side of a load, on the main thread: sets the thread's fields (NeedCheck
// false), shows the busy form, signals the thread and then, every `poll`, handles pending
// events until Complete; stops the cycle and hides the form. Returns the loader's result.
bool RunBidLoad(TZivLoadSjdataThread& thread, TBidLoadContext& context, TAllDoc& set, void* childForm = nullptr,
                std::chrono::milliseconds poll = std::chrono::milliseconds(100));
// The same for a file without a pre-check, with the installation's paths.
bool RunBidLoad(TZivLoadSjdataThread& thread, const std::string& file, TAllDoc& set,
                void* childForm = nullptr,
                std::chrono::milliseconds poll = std::chrono::milliseconds(100));
