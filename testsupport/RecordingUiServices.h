// Recording fakes of the UI interfaces for tests: they remember every call and answer from a
// queue the test fills (or with the declining default when the queue is empty).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"

class TRecordingMessageBox : public IMessageBoxService {
public:
  struct TCall {
    std::string Text;
    std::string Caption;
    TMsgDlgButtons Buttons;
    TMsgDlgType Type;
  };

  TModalResult MessageBox(const std::string& text, const std::string& caption,
                          TMsgDlgButtons buttons, TMsgDlgType type) override;
  // The answer of the next call (answers are used in the order given).
  void QueueAnswer(TModalResult answer);
  // The calls so far, oldest first.
  std::vector<TCall> Calls() const;

private:
  mutable std::mutex FLock;
  std::vector<TCall> FCalls;
  std::deque<TModalResult> FAnswers;
};

// Installs a recording message box for the lifetime of the guard and restores the previous
// service after.
class TRecordingMessageBoxGuard {
public:
  TRecordingMessageBoxGuard()
      : FFake(std::make_shared<TRecordingMessageBox>()), FPrevious(MessageBoxService()) {
    SetMessageBoxService(FFake);
  }
  ~TRecordingMessageBoxGuard() { SetMessageBoxService(FPrevious); }
  TRecordingMessageBoxGuard(const TRecordingMessageBoxGuard&) = delete;
  TRecordingMessageBoxGuard& operator=(const TRecordingMessageBoxGuard&) = delete;
  TRecordingMessageBox& operator*() const { return *FFake; }
  TRecordingMessageBox* operator->() const { return FFake.get(); }

private:
  std::shared_ptr<TRecordingMessageBox> FFake;
  std::shared_ptr<IMessageBoxService> FPrevious;
};

// The test pump: installs a TEventLoopDispatcher whose main thread is the creating (test)
// thread, as the process-wide dispatcher (so ProcessPendingEvents on the test thread runs its
// queue) for the lifetime of the guard, and restores the previous one after.
class TMainThreadPumpGuard {
public:
  TMainThreadPumpGuard();
  ~TMainThreadPumpGuard();
  TMainThreadPumpGuard(const TMainThreadPumpGuard&) = delete;
  TMainThreadPumpGuard& operator=(const TMainThreadPumpGuard&) = delete;

  // Runs the queued main-thread calls until `done` is true or `limit` has passed; returns
  // `done()`. `done` is checked after every batch of calls; a condition that another thread
  // changes without a main-thread call should be followed by Wake() on the dispatcher.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20));
  TEventLoopDispatcher& Dispatcher() const { return *FPump; }

private:
  std::shared_ptr<TEventLoopDispatcher> FPump;
  std::shared_ptr<IMainThreadDispatcher> FPreviousDispatcher;
};

// Records the progress windows created, with everything set on them; a test presses a
// window's stop button with ClickCancel.
class TRecordingRunMsgWindows : public IRunMsgWindowService {
public:
  // What was done to one window; it stays readable after the window is freed.
  struct TState {
    std::string Name;
    int32_t Max = 100;
    int32_t Progress = 0;
    std::vector<std::string> Msgs;  // every message line, oldest first
    int ShowCount = 0;
    bool Visible = false;
    bool Freed = false;
  };

  std::unique_ptr<IRunMsgWindow> CreateRunMsgWindow() override;
  // The windows created so far, oldest first.
  std::vector<std::shared_ptr<TState>> Windows() const;
  // Presses the stop button of window `index` (from 0): the window hides.
  void ClickCancel(size_t index);

private:
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<TState>> FWindows;
};

// Installs recording progress windows for the lifetime of the guard.
class TRecordingRunMsgWindowsGuard {
public:
  TRecordingRunMsgWindowsGuard()
      : FFake(std::make_shared<TRecordingRunMsgWindows>()), FPrevious(RunMsgWindowService()) {
    SetRunMsgWindowService(FFake);
  }
  ~TRecordingRunMsgWindowsGuard() { SetRunMsgWindowService(FPrevious); }
  TRecordingRunMsgWindowsGuard(const TRecordingRunMsgWindowsGuard&) = delete;
  TRecordingRunMsgWindowsGuard& operator=(const TRecordingRunMsgWindowsGuard&) = delete;
  TRecordingRunMsgWindows* operator->() const { return FFake.get(); }

private:
  std::shared_ptr<TRecordingRunMsgWindows> FFake;
  std::shared_ptr<IRunMsgWindowService> FPrevious;
};

// A fake "process pending events": counts the calls and runs the test's action at each one,
// as if a window event had arrived (a debugger button pressed while a macro waits).
class TRecordingProcessEvents : public IProcessEventsService {
public:
  void ProcessPendingEvents() override;
  // The action of every later call (none: the call only counts).
  void SetAction(std::function<void()> action);
  // The number of calls so far.
  int Count() const;

private:
  mutable std::mutex FLock;
  std::function<void()> FAction;
  int FCount = 0;
};

// Installs a recording "process pending events" for the lifetime of the guard and removes it
// after.
class TRecordingProcessEventsGuard {
public:
  TRecordingProcessEventsGuard() : FFake(std::make_shared<TRecordingProcessEvents>()) {
    SetProcessEventsService(FFake);
  }
  ~TRecordingProcessEventsGuard() { SetProcessEventsService(nullptr); }
  TRecordingProcessEventsGuard(const TRecordingProcessEventsGuard&) = delete;
  TRecordingProcessEventsGuard& operator=(const TRecordingProcessEventsGuard&) = delete;
  TRecordingProcessEvents* operator->() const { return FFake.get(); }

private:
  std::shared_ptr<TRecordingProcessEvents> FFake;
};
