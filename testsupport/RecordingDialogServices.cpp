/*
 * Each fake locks its own mutex, appends the arguments to its call list and then takes the front
 * of its answer queue, so answers are used in the order queued and a call that finds the queue
 * empty is still recorded. Both file dialogs go through Answer and share one list and one queue.
 * Calls returns a copy made under the lock, which later calls do not change.
 */
#include "testsupport/RecordingDialogServices.h"

bool TRecordingInputBox::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  std::lock_guard<std::mutex> lock(FLock);
  // Recorded before value is overwritten, so the call keeps the text proposed, not the answer.
  FCalls.push_back({caption, prompt, value});
  if (FAnswers.empty()) return false;
  std::optional<std::string> answer = std::move(FAnswers.front());
  FAnswers.pop_front();
  // A queued cancel is used up like an answer and leaves value as it was.
  if (!answer) return false;
  value = *answer;
  return true;
}

void TRecordingInputBox::QueueAnswer(std::optional<std::string> answer) {
  std::lock_guard<std::mutex> lock(FLock);
  FAnswers.push_back(std::move(answer));
}

std::vector<TRecordingInputBox::TCall> TRecordingInputBox::Calls() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FCalls;
}

TFileDialogResult TRecordingFileDialogs::Answer(bool save, const TFileDialogOptions& options) {
  std::lock_guard<std::mutex> lock(FLock);
  FCalls.push_back({save, options});
  TFileDialogResult result;
  if (FAnswers.empty()) return result;
  std::optional<TFileDialogResult> answer = std::move(FAnswers.front());
  FAnswers.pop_front();
  if (!answer) return result;
  result = *answer;
  // Set whatever the queued result holds, so a test need only fill in the choice.
  result.Ok = true;
  return result;
}

TFileDialogResult TRecordingFileDialogs::OpenFileDialog(const TFileDialogOptions& options) {
  return Answer(false, options);
}

TFileDialogResult TRecordingFileDialogs::SaveFileDialog(const TFileDialogOptions& options) {
  return Answer(true, options);
}

void TRecordingFileDialogs::QueueAnswer(std::optional<TFileDialogResult> answer) {
  std::lock_guard<std::mutex> lock(FLock);
  FAnswers.push_back(std::move(answer));
}

std::vector<TRecordingFileDialogs::TCall> TRecordingFileDialogs::Calls() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FCalls;
}

int32_t TRecordingShellOpen::ShellOpen(const std::string& file, const std::string& parameters,
                                       const std::string& folder) {
  std::lock_guard<std::mutex> lock(FLock);
  FCalls.push_back({file, parameters, folder});
  if (FAnswers.empty()) return kShellOpenStarted;
  int32_t code = FAnswers.front();
  FAnswers.pop_front();
  return code;
}

void TRecordingShellOpen::QueueAnswer(int32_t code) {
  std::lock_guard<std::mutex> lock(FLock);
  FAnswers.push_back(code);
}

std::vector<TRecordingShellOpen::TCall> TRecordingShellOpen::Calls() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FCalls;
}
