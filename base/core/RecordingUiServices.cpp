#include "RecordingUiServices.h"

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

TMainThreadPumpGuard::TMainThreadPumpGuard()
    : FPump(std::make_shared<TEventLoopDispatcher>()),
      FPreviousDispatcher(MainThreadDispatcher()) {
  SetMainThreadDispatcher(FPump);
}

TMainThreadPumpGuard::~TMainThreadPumpGuard() {
  SetMainThreadDispatcher(FPreviousDispatcher);
}

bool TMainThreadPumpGuard::PumpUntil(const std::function<bool()>& done,
                                     std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  // Waits are cut into slices only as a safety net against a missed wake-up.
  constexpr auto kSlice = std::chrono::milliseconds(100);
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return done();
    FPump->ProcessPendingCalls(std::min(left, kSlice));
  }
  return true;
}
