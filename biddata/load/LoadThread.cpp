#include "biddata/load/LoadThread.h"

#include <exception>
#include <new>
#include <thread>

#include "base/core/services/LogServer.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "doc/model/Project.h"
#include "biddata/load/BidFuncs.h"
#include "biddata/load/BidLoader.h"
#include "platform/process/ProcessReads.h"
#include "platform/ScopeExit.h"

TZivLoadSjdataThread::TZivLoadSjdataThread(TLoadMainThread mainThread) : FMainThread(std::move(mainThread)) {}

TZivLoadSjdataThread::~TZivLoadSjdataThread() {
  FCancel = true;
  TerminateAndWait();
}

bool TZivLoadSjdataThread::StartLoad(const TBidLoadRequest& request) {
  if (Terminated() || Finished()) return false;  // no cycle would ever run
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (!FComplete) return false;
    FRequest = request;
    FComplete = false;
    FResult = false;
  }
  StartEvent();
  return true;
}

bool TZivLoadSjdataThread::WaitLoad(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> guard(FLock);
  return FEnded.wait_for(guard, timeout, [this] { return FComplete; });
}

bool TZivLoadSjdataThread::LoadResult() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FResult;
}

std::vector<std::string> TZivLoadSjdataThread::LoadNotes() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FNotes;
}

int32_t TZivLoadSjdataThread::DoExecute() {
  if (Terminated()) return -1;
  std::optional<TBidLoadRequest> request;
  {
    std::lock_guard<std::mutex> guard(FLock);
    request.swap(FRequest);
  }
  if (!request) return 0;  // a cycle nobody asked for
  const platform::TBelowEdge below("the load of a bid file");
  FCancel = false;
  std::vector<std::string> notes;
  bool result = false;
  // The load's end is told however it ends.
  auto ended = platform::ScopeExit([&] {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FNotes = std::move(notes);
      FResult = result;
      FComplete = true;
    }
    FEnded.notify_all();
    if (FMainThread.Dispatcher) FMainThread.Dispatcher->Wake();
  });
  if (!request->Set) {
    notes.push_back("没有要装入的文档集");
    return 0;
  }
  if (!request->Context) {
    notes.push_back("没有要装入的文件");
    return 0;
  }
  const TBidLoadContext& context = *request->Context;
  const std::string& file = context.FileName;
  TBidLoader loader;
  try {
    result = loader.Load(*request->Context, *request->Set, request->NeedCheck, &FCancel);
    notes = loader.Notes();
  } catch (const std::bad_alloc&) {
    // The load stops; the user is told why in the program's words, not the library's.
    notes = loader.Notes();
    notes.push_back("内存不足");
    context.Tell("工程文件“" + file + "”装入失败：内存不足", kCaptionError, TMsgDlgType::mtError);
  } catch (const std::exception& e) {
    notes = loader.Notes();
    notes.push_back(e.what());
    // A failure the loader did not handle is told, never dropped.
    context.Tell("工程文件“" + file + "”装入失败：" + e.what(), kCaptionError, TMsgDlgType::mtError);
  } catch (...) {
    notes.push_back("未知错误");
    context.Tell("工程文件“" + file + "”装入失败！", kCaptionError, TMsgDlgType::mtError);
  }
  return 0;
}

bool TZivLoadSjdataThread::ShutdownAndWait(std::chrono::milliseconds timeout) {
  FCancel = true;
  Shutdown();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  IMainThreadDispatcher* dispatcher = FMainThread.Dispatcher.get();
  while (!Finished() && !Suspended() && std::chrono::steady_clock::now() < deadline) {
    if (dispatcher && dispatcher->IsMainThread())
      dispatcher->ProcessPendingCalls(std::chrono::milliseconds(10));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Finished() || Suspended();
}

bool RunBidLoad(TZivLoadSjdataThread& thread, TBidLoadContext& context, TAllDoc& set,
                std::chrono::milliseconds events) {
  if (thread.Terminated() || thread.Finished()) return false;  // no cycle would ever run
  auto progress = [&context](bool show, int32_t number) {
    if (context.Progress) context.Progress(show, number);
  };
  progress(true, 100);
  if (!thread.StartLoad({&context, &set, false})) {
    progress(false, 0);
    return false;
  }
  // The dispatcher's wait ends at a queued call (the shell's Ask of a notice) and at the load's
  // end; the GUI's other events are handled between the waits.
  IMainThreadDispatcher* dispatcher = thread.MainThread().Dispatcher.get();
  const std::function<void()>& handleEvents = thread.MainThread().HandleEvents;
  const bool pump = dispatcher && dispatcher->IsMainThread();
  while (true) {
    if (handleEvents) handleEvents();
    if (thread.Complete() || thread.Finished()) break;
    if (!pump) {
      thread.WaitLoad(events);
      continue;
    }
    // A queued call's error is logged, as the GUI's own drain does: the load goes on and the
    // context and set stay in place until it has ended.
    try {
      dispatcher->ProcessPendingCalls(events);
    } catch (const std::exception& e) {
      TLogUtils::Error("", "MainThreadCall", e.what());
    } catch (...) {
      TLogUtils::Error("", "MainThreadCall", "Unknown error");
    }
  }
  thread.StopEvent();
  progress(false, 0);
  return thread.Complete() && thread.LoadResult();
}
