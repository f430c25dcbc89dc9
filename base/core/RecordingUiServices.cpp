#include "RecordingUiServices.h"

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
