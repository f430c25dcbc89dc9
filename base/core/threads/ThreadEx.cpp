#include "base/core/threads/ThreadEx.h"
#include "platform/ScopeExit.h"

#include <exception>

// -- TThreadEx ------------------------------------------------------------------------------

TThreadEx::TThreadEx() = default;

TThreadEx::~TThreadEx() {
  TerminateAndWait();
  LogEntry(llDebug, "Destroy");
}

ComPtr<ILogServer> TThreadEx::LogServer() const {
  std::lock_guard<std::mutex> lock(FLogLock);
  return FLogServer;
}

void TThreadEx::SetLogServer(ComPtr<ILogServer> server) {
  std::lock_guard<std::mutex> lock(FLogLock);
  FLogServer = std::move(server);
}

// The identification is taken at the first entry, when the object is whole, so entries
// written from base destructors still name the object's own class.
std::string TThreadEx::LogUser() {
  std::lock_guard<std::mutex> lock(FLogLock);
  if (FLogUser.empty()) FLogUser = ClassName() + "(" + std::to_string(ThreadID()) + ")";
  return FLogUser;
}

void TThreadEx::LogEntry(int32_t level, std::string_view action, std::string_view msg) {
  ComPtr<ILogServer> log = LogServer();
  if (!log) return;
  log->Log(level, LogUser(), action, msg);
}

void TThreadEx::StartEvent() {
  if (Terminated()) return;
  LogEntry(llDebug, "StartEvent");
  FExecuteFinished = false;
  // Busy goes up before the signal: a cycle that ends before this call returns must be able
  // to set it down again, or the idle thread would report Busy for ever.
  FBusy = true;
  FEvent.SetEvent();
  if (Suspended()) Resume();
}

void TThreadEx::StopEvent() {
  LogEntry(llDebug, "StopEvent");
  FStoping = true;
}

void TThreadEx::Shutdown() {
  LogEntry(llDebug, "Shutdown");
  Terminate();
  FRetValue = kResultShutdown;
  FEvent.SetEvent();
}

void TThreadEx::TerminatedSet() {
  LogUser();
  FEvent.SetEvent();
}

// Signals given before the reset at the start of a cycle are merged into that cycle; a signal
// given after it causes one more cycle.
void TThreadEx::Execute() {
  LogEntry(llInfo, "Start");
  try {
    while (!Terminated()) {
      FBusy = false;
      FEvent.WaitFor(Interval());
      if (Terminated()) break;
      FBusy = true;
      FStoping = false;
      FEvent.ResetEvent();
      LogEntry(llDebug, "DoExecute", "Start");
      FRetValue = DoExecute();
      LogEntry(llDebug, "DoExecute", "End");
      Synchronize([this] { CmdFinished(); });
    }
  } catch (const std::exception& e) {
    LogEntry(llError, "Error", e.what());
    FBusy = false;  // an owner polling Busy must not wait for ever
    throw;
  } catch (...) {
    LogEntry(llError, "Error", "Unknown error");
    FBusy = false;
    throw;
  }
  FBusy = false;
  LogEntry(llInfo, "End");
}

int32_t TThreadEx::DoExecute() {
  return kResultOk;
}

void TThreadEx::CmdFinished() {
  LogEntry(llDebug, "CmdFinished");
  FExecuteFinished = true;
  if (FOnCmdFinished) FOnCmdFinished(this);
}

// -- TBackGroundThread ----------------------------------------------------------------------

TBackGroundThread::TBackGroundThread() {
  SetInterval(2000);
}

TBackGroundThread::TBackGroundThread(uint32_t inv, int32_t tryCnt) {
  SetInterval(inv);
  FTryCount = tryCnt;
}

TBackGroundThread::TBackGroundThread(TWorkProc work, TNotifyEvent callBack, bool AutoFree,
                                     uint32_t inv, int32_t tryCnt)
    : TBackGroundThread(inv, tryCnt) {
  FWorkProc = std::move(work);
  FOnCmdSucess = callBack;
  FOnCmdFailed = std::move(callBack);
  SetFreeOnTerminate(AutoFree);
}

TBackGroundThread::~TBackGroundThread() {
  // The job uses this object's members: end the thread before they go.
  TerminateAndWait();
}

void TBackGroundThread::Start(TDataPacket* data) {
  FData = data;
  StartGetData();
}

void TBackGroundThread::StartGetData() {
  FDataReady = false;
  FTriesLeft = TryCount();
  StartEvent();
}

void TBackGroundThread::StopGetData() {
  FTriesLeft = 0;
}

TDataPacket* TBackGroundThread::ResultData() {
  std::lock_guard<std::recursive_mutex> lock(FDataLock);
  if (FUserResult) return FUserResult;
  if (!FResultData && FResultClass) FResultData = CreatePacket(FResultClass);
  return FResultData.get();
}

void TBackGroundThread::SetResultData(TDataPacket* data) {
  std::lock_guard<std::recursive_mutex> lock(FDataLock);
  FUserResult = data;
}

TDataPacket* TBackGroundThread::LockData() {
  FDataLock.lock();
  auto unlock = platform::ScopeFail([this] { FDataLock.unlock(); });
  return ResultData();
}

void TBackGroundThread::UnLockData() {
  FDataLock.unlock();
}

int32_t TBackGroundThread::DoWork() {
  if (!FWorkProc) return kResultFailed;
  try {
    return FWorkProc(this, Data());
  } catch (const std::exception& e) {
    LogEntry(llWarn, "DoWork", e.what());
  } catch (...) {
    LogEntry(llWarn, "DoWork", "Unknown error");
  }
  return kResultFailed;
}

int32_t TBackGroundThread::DoExecute() {
  if (DataReady() || FTriesLeft.load() <= 0) return kResultNothingToDo;
  int32_t result;
  {
    std::unique_lock<std::recursive_mutex> lock(FDataLock, std::defer_lock);
    if (AutoLock()) {
      lock.lock();
      ResultData();  // made now, so the work finds it
    }
    try {
      result = DoWork();
    } catch (...) {
      result = kResultFailed;
    }
  }
  if (result != kResultOk) {
    // StopGetData during the try left 0 tries: this failure is then the last.
    if (FTriesLeft.fetch_sub(1) - 1 > 0) return result;
    Synchronize([this] {
      if (FOnCmdFailed) FOnCmdFailed(this);
    });
  } else {
    FDataReady = true;
    Synchronize([this] {
      if (FOnCmdSucess) FOnCmdSucess(this);
    });
  }
  if (FreeOnTerminate()) Terminate();
  return result;
}

void TBackGroundThread::CmdFinished() {
  TThreadEx::CmdFinished();
}
