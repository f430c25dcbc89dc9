/*
 * Stands in for the message box, the progress windows and the processing of window events, and
 * pumps main-thread calls until a condition holds. Mutexes guard the call list, the answer queue,
 * the window list and the event action, but not the state of a single window, which the window and
 * the test share through a shared_ptr.
 */
#include "testsupport/RecordingUiServices.h"

#include <algorithm>

TModalResult TRecordingMessageBox::MessageBox(const std::string& text, const std::string& caption,
                                              TMsgDlgButtons buttons, TMsgDlgType type) {
  std::lock_guard<std::mutex> lock(FLock);
  FCalls.push_back({text, caption, buttons, type});
  if (FAnswers.empty()) return DefaultMessageBoxAnswer(buttons);
  TModalResult answer = FAnswers.front();
  FAnswers.pop_front();
  return answer;
}

void TRecordingMessageBox::QueueAnswer(TModalResult answer) {
  std::lock_guard<std::mutex> lock(FLock);
  FAnswers.push_back(answer);
}

std::vector<TRecordingMessageBox::TCall> TRecordingMessageBox::Calls() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FCalls;
}

void TRecordingMessageBox::Clear() {
  std::lock_guard<std::mutex> lock(FLock);
  FCalls.clear();
}

// The condition is checked first, so one that already holds returns true without running a queued
// call, even with a limit of zero.
bool TMainThreadPump::PumpUntil(const std::function<bool()>& done,
                                     std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  // Waits are cut into slices only as a safety net against a missed wake-up.
  constexpr auto kSlice = std::chrono::milliseconds(100);
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Less than 1 ms left counts as zero. The condition is asked once more, since it may have come
    // true after the check above.
    if (left.count() <= 0) return done();
    // With a limit of 250 ms and nothing arriving, the waits are at most 100, 100 and about 50 ms.
    ProcessPendingCalls(std::min(left, kSlice));
  }
  return true;
}

namespace {

// A progress window whose every change goes to its recorded state (GUI thread only, like the
// windows it stands for).
class TRecordedRunMsgWindow : public IRunMsgWindow {
public:
  explicit TRecordedRunMsgWindow(std::shared_ptr<TRecordingRunMsgWindows::TState> state)
      : FState(std::move(state)) {}
  ~TRecordedRunMsgWindow() override {
    FState->Freed = true;
    FState->Visible = false;
  }
  void SetName(const std::string& caption) override { FState->Name = caption; }
  void SetMax(int32_t maximum) override { FState->Max = maximum; }
  void SetProgress(int32_t position) override { FState->Progress = position; }
  void SetMsg(const std::string& text) override {
    FState->Msgs.push_back(text);
    // Comes after the line is stored, so whatever runs during the events already finds it in Msgs.
    ProcessPendingEvents();
  }
  void Show() override {
    ++FState->ShowCount;
    FState->Visible = true;
  }
  bool Visible() const override { return FState->Visible; }

private:
  std::shared_ptr<TRecordingRunMsgWindows::TState> FState;
};

}  // namespace

std::unique_ptr<IRunMsgWindow> TRecordingRunMsgWindows::CreateRunMsgWindow() {
  std::lock_guard<std::mutex> lock(FLock);
  FWindows.push_back(std::make_shared<TState>());
  return std::make_unique<TRecordedRunMsgWindow>(FWindows.back());
}

std::vector<std::shared_ptr<TRecordingRunMsgWindows::TState>> TRecordingRunMsgWindows::Windows() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FWindows;
}

// An index past the last window does nothing. The window object lives on until its owner frees it;
// its user learns of the press through Visible().
void TRecordingRunMsgWindows::ClickCancel(size_t index) {
  std::shared_ptr<TState> state;
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (index < FWindows.size()) state = FWindows[index];
  }
  if (state) state->Visible = false;
}

void TRecordingProcessEvents::ProcessPendingEvents() {
  std::function<void()> action;
  {
    std::lock_guard<std::mutex> lock(FLock);
    ++FCount;
    // Copied so that it runs with the lock released: the action may itself call SetAction or
    // Count, which lock the same non-recursive mutex.
    action = FAction;
  }
  if (action) action();
}

void TRecordingProcessEvents::SetAction(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(FLock);
  FAction = std::move(action);
}

int TRecordingProcessEvents::Count() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FCount;
}
