// Input boxes and file dialogs, as the core asks for them (the macro functions INPUTBOX,
// SELECTFILE, SELECTSAVEFILE and SELECTFILELIST). The GUI installs Qt implementations; tests
// install the recording fakes of testsupport/RecordingDialogServices.h. Without an installed
// implementation every dialog answers as if the user had cancelled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A modal box asking for one line of text.
class IInputBoxService {
public:
  virtual ~IInputBoxService() = default;
  // Shows `prompt` under `caption` with `value` as the proposed text; true with the entered
  // text in `value` when the user pressed OK, false (value unchanged) when cancelled.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
};

// What a file dialog starts with.
struct TFileDialogOptions {
  // Alternating descriptions and masks separated by "|" ("文本(*.txt)|*.txt|全部文件(*.*)|*.*");
  // a mask may hold several patterns separated by ";".
  std::string Filter;
  // The filter selected first, from 1.
  int32_t FilterIndex = 1;
  // The folder shown first; empty for the current one.
  std::string InitialDir;
  // The proposed file name (without folder).
  std::string FileName;
  // Open dialog: several files may be chosen.
  bool MultiSelect = false;
  // Save dialog: choosing an existing file asks the user whether to replace it.
  bool OverwritePrompt = false;
};

// What the user chose in a file dialog.
struct TFileDialogResult {
  // The chosen files with their full paths (one for a save dialog).
  std::vector<std::string> Files;
  // The filter selected when the dialog closed, from 1.
  int32_t FilterIndex = 1;
};

// Open and save dialogs, owned by the application's main window.
class IFileDialogService {
public:
  virtual ~IFileDialogService() = default;
  // The open dialog; true with the choice in `result` when the user pressed OK.
  virtual bool OpenFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) = 0;
  // The save dialog; true with the choice in `result` when the user pressed OK.
  virtual bool SaveFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) = 0;
};

// Install the process-wide services (nullptr restores the cancelling default). Thread-safe.
void SetInputBoxService(std::shared_ptr<IInputBoxService> service);
void SetFileDialogService(std::shared_ptr<IFileDialogService> service);
// The installed services, or the defaults that answer "cancelled".
std::shared_ptr<IInputBoxService> InputBoxService();
std::shared_ptr<IFileDialogService> FileDialogService();
