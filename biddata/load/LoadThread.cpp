#include "biddata/load/LoadThread.h"

#include <exception>
#include <new>
#include <thread>

#include "base/core/services/MainThreadDispatcher.h"
#include "doc/Project.h"
#include "biddata/load/BidFuncs.h"
#include "biddata/load/BidLoader.h"
#include "platform/ScopeExit.h"

TZivLoadSjdataThread::TZivLoadSjdataThread() = default;

TZivLoadSjdataThread::~TZivLoadSjdataThread() {
  FCancel = true;
  TerminateAndWait();
}

std::vector<std::string> TZivLoadSjdataThread::LoadNotes() const {
  std::lock_guard<std::mutex> guard(FNotesLock);
  return FNotes;
}

int32_t TZivLoadSjdataThread::DoExecute() {
  if (Terminated()) return -1;
  // Complete is set when the cycle ends, however it ends.
  auto complete = platform::ScopeExit([this] { SetComplete(true); });
  SetComplete(false);
  FResult = false;
  FCancel = false;
  std::vector<std::string> notes;
  TAllDoc* set = FSjDoc.load();
  TBidLoadContext* context = FContext.load();
  if (!set) {
    notes.push_back("没有要装入的文档集");
  } else if (!context) {
    notes.push_back("没有要装入的文件");
  } else {
    const std::string& file = context->FileName;
    TBidLoader loader;
    try {
      FResult = loader.Load(*context, *set, FNeedCheck.load(), &FCancel);
      notes = loader.Notes();
    } catch (const std::bad_alloc&) {
      // The load stops; the user is told why in the program's words, not the library's.
      notes = loader.Notes();
      notes.push_back("内存不足");
      BidMessageBox("工程文件“" + file + "”装入失败：内存不足", kCaptionError, TMsgDlgType::mtError);
    } catch (const std::exception& e) {
      notes = loader.Notes();
      notes.push_back(e.what());
      // A failure the loader did not handle is shown on the GUI thread, never dropped.
      BidMessageBox("工程文件“" + file + "”装入失败：" + e.what(), kCaptionError,
                    TMsgDlgType::mtError);
    } catch (...) {
      notes.push_back("未知错误");
      BidMessageBox("工程文件“" + file + "”装入失败！", kCaptionError, TMsgDlgType::mtError);
    }
  }
  {
    std::lock_guard<std::mutex> guard(FNotesLock);
    FNotes = std::move(notes);
  }
  return 0;
}

bool TZivLoadSjdataThread::ShutdownAndWait(std::chrono::milliseconds timeout) {
  FCancel = true;
  Shutdown();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto dispatcher = MainThreadDispatcher();
  while (!Finished() && !Suspended() && std::chrono::steady_clock::now() < deadline) {
    if (dispatcher && dispatcher->IsMainThread())
      dispatcher->ProcessPendingCalls(std::chrono::milliseconds(10));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Finished() || Suspended();
}

bool ShowZivProgressView(bool Show, int32_t Number, int32_t) {
  if (auto func = Bindings().Get<BZivProgressView>()) func(Show, Number);
  return true;
}

bool RunBidLoad(TZivLoadSjdataThread& thread, const std::string& file, TAllDoc& set,
                void* childForm, std::chrono::milliseconds poll) {
  TBidLoadContext context(file);
  return RunBidLoad(thread, context, set, childForm, poll);
}

bool RunBidLoad(TZivLoadSjdataThread& thread, TBidLoadContext& context, TAllDoc& set, void* childForm,
                std::chrono::milliseconds poll) {
  thread.SetLoadContext(&context);
  auto forget = platform::ScopeExit([&thread] { thread.SetLoadContext(nullptr); });
  thread.SetSjDoc(&set);
  thread.SetNeedCheck(false);
  thread.SetChildForm(childForm);
  if (thread.Terminated() || thread.Finished()) return false;  // no cycle would ever run
  thread.SetComplete(false);
  ShowZivProgressView(true, 100, 0);
  thread.StartEvent();
  while (true) {
    ProcessPendingEvents();
    if (thread.Complete() || thread.Finished()) break;
    std::this_thread::sleep_for(poll);
  }
  thread.StopEvent();
  ShowZivProgressView(false, 0, 0);
  return thread.LoadResult();
}
