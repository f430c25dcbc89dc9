// Recording fakes of the input box, the file dialogs and the shell opener for tests: each
// remembers its calls and answers from a queue the test fills (cancelled when it is empty;
// the shell opener answers kShellOpenStarted).
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/core/services/UiServices.h"
#include "base/core/services/ProgramLauncher.h"

class TRecordingInputBox : public IInputBoxService {
public:
  struct TCall {
    std::string Caption;
    std::string Prompt;
    std::string Value;  // the text proposed
  };
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  // Password boxes are recorded and answered like input boxes.
  bool PasswordQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    return InputQuery(caption, prompt, value);
  }
  // The next answer: a text entered and confirmed, or nullopt for Cancel.
  void QueueAnswer(std::optional<std::string> answer);
  std::vector<TCall> Calls() const;

private:
  mutable std::mutex FLock;
  std::vector<TCall> FCalls;
  std::deque<std::optional<std::string>> FAnswers;
};

class TRecordingFileDialogs : public IFileDialogService {
public:
  struct TCall {
    bool Save;
    TFileDialogOptions Options;
  };
  TFileDialogResult OpenFileDialog(const TFileDialogOptions& options) override;
  TFileDialogResult SaveFileDialog(const TFileDialogOptions& options) override;
  // Folder choices are not recorded: cancelled.
  std::string SelectFolder(const std::string&, const std::string&) override { return {}; }
  // The next answer of either dialog: the choice, or nullopt for Cancel.
  void QueueAnswer(std::optional<TFileDialogResult> answer);
  std::vector<TCall> Calls() const;

private:
  TFileDialogResult Answer(bool save, const TFileDialogOptions& options);
  mutable std::mutex FLock;
  std::vector<TCall> FCalls;
  std::deque<std::optional<TFileDialogResult>> FAnswers;
};

class TRecordingShellOpen : public IShellOpenService {
public:
  struct TCall {
    std::string File;
    std::string Parameters;
    std::string Folder;
  };
  int32_t ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder) override;
  // The code of the next call.
  void QueueAnswer(int32_t code);
  std::vector<TCall> Calls() const;

private:
  mutable std::mutex FLock;
  std::vector<TCall> FCalls;
  std::deque<int32_t> FAnswers;
};
