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

#include "MainThreadDispatcher.h"
#include "UiServices.h"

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
