// Event-driven worker threads. TThreadEx sleeps on an auto-reset event, runs one cycle of work
// (DoExecute) each time it is signalled or its Interval runs out, and reports the end of each
// cycle on the main thread (CmdFinished, OnCmdFinished) while it waits there. TBackGroundThread
// builds on it a retrying job: a work procedure called with a data packet until it succeeds or
// the tries run out, with a success or failure callback on the main thread.
//
//   auto job = new TBackGroundThread(Download, Done, /*AutoFree=*/true, 2000, 1);
//   job->Start(copyOfFileRecord);  // Done runs on the main thread, then the job frees itself
//
// The main thread must keep running the dispatcher's calls while workers run (the GUI's event
// loop, TEventLoopDispatcher::Run, or a test pump) and never block on a worker except through
// TThread::WaitFor, which keeps them running.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "base/core/records/DataPacket.h"
#include "platform/objects/Interface.h"
#include "base/core/services/LogServer.h"
#include "base/core/records/NotifyEvent.h"
#include "base/core/net/ResultCodes.h"
#include "base/core/threads/Thread.h"

class TThreadEx : public TThread {
  LUMTREX_CLASS(TThreadEx, TThread)
public:
  // The thread, suspended, and its event (not signalled); Interval INFINITE.
  TThreadEx();
  // Terminates the thread (which wakes it), waits for its end and logs "Destroy".
  ~TThreadEx() override;

  // Asks for a cycle: logs "StartEvent", clears ExecuteFinished, sets Busy, signals the event
  // and resumes the thread when still suspended. Nothing once the thread is terminated.
  void StartEvent();
  // Logs "StopEvent" and sets Stoping, which the running cycle may poll to stop early.
  void StopEvent();
  // Logs "Shutdown", terminates the thread, sets RetValue to -51 and wakes the thread so that
  // its loop ends; later StartEvent calls do nothing.
  virtual void Shutdown();

  // True from StartEvent or the start of a cycle until the thread waits again (and after the
  // thread has ended, also by an error).
  bool Busy() const noexcept { return FBusy.load(); }
  // Result of the last cycle's DoExecute; -51 after Shutdown.
  int32_t RetValue() const noexcept { return FRetValue.load(); }
  // Longest wait between cycles in ms; when it runs out a cycle runs without a signal.
  uint32_t Interval() const noexcept { return FInterval.load(); }
  void SetInterval(uint32_t value) noexcept { FInterval = value; }
  // Set by StopEvent, cleared at the start of each cycle.
  bool Stoping() const noexcept { return FStoping.load(); }
  // False from StartEvent until the cycle's end has been reported on the main thread.
  bool ExecuteFinished() const noexcept { return FExecuteFinished.load(); }
  // Called on the main thread after each cycle. Set before the thread starts.
  void SetOnCmdFinished(TNotifyEvent handler) { FOnCmdFinished = std::move(handler); }
  // Where the thread logs (user identification "<class name>(<thread id>)"); nothing is
  // logged while empty.
  ComPtr<ILogServer> LogServer() const;
  void SetLogServer(ComPtr<ILogServer> server);
  // The COM apartment mode of the platform the system came from (0 multithreaded, negative
  // single-threaded). Linux has no COM apartments: the value is kept but has no effect.
  int32_t CoInitMode() const noexcept { return FCoInitMode; }
  void SetCoInitMode(int32_t value) noexcept { FCoInitMode = value; }

protected:
  // The thread body: until terminated, wait for the event at most Interval ms, then one cycle
  // (DoExecute, then CmdFinished on the main thread). An error out of a cycle is logged
  // ("Error", level 4) and ends the thread (TThread::FatalException).
  void Execute() override;
  // -- Added virtual operations, in slot order ---------------------------------------------
  // The work of one cycle; returns its result code. The base returns 0.
  virtual int32_t DoExecute();
  // Runs on the main thread after each cycle: logs "CmdFinished", sets ExecuteFinished and
  // calls OnCmdFinished.
  virtual void CmdFinished();
  // (Shutdown is public, above.)

  // Wakes the thread when it is terminated (and fixes the log identification while the
  // object is still whole: a subclass's destructor terminates it first).
  void TerminatedSet() override;
  // One entry in LogServer at `level` with this thread's identification.
  void LogEntry(int32_t level, std::string_view action, std::string_view msg = {});

private:
  std::string LogUser();

  TEvent FEvent;  // auto-reset, not signalled
  std::atomic<bool> FBusy{false};
  std::atomic<int32_t> FRetValue{0};
  std::atomic<uint32_t> FInterval{INFINITE};
  std::atomic<bool> FStoping{false};
  std::atomic<bool> FExecuteFinished{true};
  int32_t FCoInitMode = 0;
  TNotifyEvent FOnCmdFinished;
  mutable std::mutex FLogLock;
  ComPtr<ILogServer> FLogServer;
  std::string FLogUser;  // "<class name>(<thread id>)", fixed at first use
};

class TBackGroundThread;

// The job of a TBackGroundThread: called with the thread and its Data; 0 means success.
using TWorkProc = std::function<int32_t(TBackGroundThread* Sender, TDataPacket* Data)>;

class TBackGroundThread : public TThreadEx {
  LUMTREX_CLASS(TBackGroundThread, TThreadEx)
public:
  // TryCount 10, Interval 2000 ms, AutoLock on, no work procedure.
  TBackGroundThread();
  // Interval `inv` ms and TryCount `tryCnt`.
  TBackGroundThread(uint32_t inv, int32_t tryCnt);
  // As above with WorkProc `work` and `callBack` as both OnCmdSucess and OnCmdFailed (it tells
  // them apart by DataReady); with `AutoFree` the object deletes itself once the job ended.
  TBackGroundThread(TWorkProc work, TNotifyEvent callBack, bool AutoFree, uint32_t inv,
                    int32_t tryCnt);
  // Stops the thread as TThreadEx does, then frees the owned result packet.
  ~TBackGroundThread() override;

  // -- Added virtual operations, in slot order (after Shutdown) ----------------------------
  // One try of the job: WorkProc(this, Data), or -1 without one. An error the procedure
  // raises is logged ("DoWork", level 3) and gives -1.
  virtual int32_t DoWork();
  // Data = `data` (not owned), then StartGetData.
  virtual void Start(TDataPacket* data);
  // DataReady false, TryCount tries left, then StartEvent.
  virtual void StartGetData();
  // No tries left: a running try still ends with its callback; no further try follows.
  virtual void StopGetData();

  // Enters the data lock and returns ResultData; UnLockData leaves it.
  TDataPacket* LockData();
  void UnLockData();

  int32_t TryCount() const noexcept { return FTryCount.load(); }
  void SetTryCount(int32_t value) noexcept { FTryCount = value; }
  // True once the job succeeded.
  bool DataReady() const noexcept { return FDataReady.load(); }
  // Hold the data lock while the work procedure runs (default on).
  bool AutoLock() const noexcept { return FAutoLock.load(); }
  void SetAutoLock(bool value) noexcept { FAutoLock = value; }
  // The job's input (not owned).
  TDataPacket* Data() const noexcept { return FData.load(); }
  void SetData(TDataPacket* data) noexcept { FData = data; }
  // Class of the result packet made on the first read of ResultData.
  TDataPacketClass ResultClass() const noexcept { return FResultClass; }
  void SetResultClass(TDataPacketClass cls) noexcept { FResultClass = cls; }
  // The user's result packet when set; else the owned one, made from ResultClass on first
  // read; else none. Read it between LockData and UnLockData while the job may run.
  TDataPacket* ResultData();
  // A result packet of the user's (not owned); none returns to the owned one.
  void SetResultData(TDataPacket* data);
  void SetWorkProc(TWorkProc work) { FWorkProc = std::move(work); }
  // Called on the main thread when the job succeeded, and when all tries failed.
  void SetOnCmdSucess(TNotifyEvent handler) { FOnCmdSucess = std::move(handler); }
  void SetOnCmdFailed(TNotifyEvent handler) { FOnCmdFailed = std::move(handler); }

  // Free for the user.
  int32_t Cmd = 0;
  std::string DataStr;
  std::string ResultStr;
  std::u16string ResultStrW;

protected:
  // One try: -31 at once when the job is done or no tries are left; else DoWork (under the
  // data lock with AutoLock), then on success or on the last failure the callback on the
  // main thread (and, with AutoFree, the end of the thread). Returns the try's result.
  int32_t DoExecute() override;
  // The inherited CmdFinished.
  void CmdFinished() override;

private:
  std::atomic<int32_t> FTryCount{10};
  std::atomic<int32_t> FTriesLeft{0};
  std::atomic<bool> FDataReady{false};
  std::atomic<bool> FAutoLock{true};
  std::atomic<TDataPacket*> FData{nullptr};
  TDataPacketClass FResultClass = nullptr;
  std::unique_ptr<TDataPacket> FResultData;  // owned result
  TDataPacket* FUserResult = nullptr;
  TWorkProc FWorkProc;
  TNotifyEvent FOnCmdSucess;
  TNotifyEvent FOnCmdFailed;
  std::recursive_mutex FDataLock;
};
