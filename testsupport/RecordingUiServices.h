// Recording fakes of the UI interfaces for tests: they remember every call and answer from a
// queue the test fills (or with the declining default when the queue is empty). A test binds
// the fakes it needs in its binding set (BindNew, TestBindings.h).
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
#include "testsupport/HungLimit.h"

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
  // Forgets the calls so far (queued answers stay).
  void Clear();

private:
  mutable std::mutex FLock;
  std::vector<TCall> FCalls;
  std::deque<TModalResult> FAnswers;
};

// The test pump: a TEventLoopDispatcher whose main thread is the creating (test) thread. A
// test binds it as the dispatcher (BindNew<BMainThreadDispatcher, TMainThreadPump>()), so that
// ProcessPendingEvents on the test thread runs its queue.
class TMainThreadPump : public TEventLoopDispatcher {
public:
  // Runs the queued main-thread calls until `done` is true or `limit` (by default the time only
  // a hung program takes) has passed; returns `done()`. `done` is checked after every batch of calls; a condition that another thread
  // changes without a main-thread call should be followed by Wake() on the dispatcher.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = testing_support::kHungAfter);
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
