// The ways the core reaches the user. The core never shows a window itself: it calls these
// interfaces, which the GUI installs at start-up (ui/ targets, with Qt) and tests replace by
// recording fakes (RecordingUiServices.h). Without an installed implementation every call
// answers as if the user had declined.
#pragma once

#include <memory>
#include <string>

// Button sets of a message box.
enum class TMsgDlgButtons { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel, mbRetryCancel, mbAbortRetryIgnore };

// The symbol shown beside the text.
enum class TMsgDlgType { mtInformation, mtWarning, mtError, mtConfirmation };

// The button that closed a message box (mrNone when none was pressed).
enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo, mrAbort, mrRetry, mrIgnore };

// The captions the system uses.
inline constexpr const char* kCaptionError = "错误";
inline constexpr const char* kCaptionTip = "提示";
inline constexpr const char* kCaptionConfirm = "确认";

// A modal message box.
class IMessageBoxService {
public:
  virtual ~IMessageBoxService() = default;
  // Shows `text` under `caption` with the given buttons and waits for the user; returns the
  // button pressed.
  virtual TModalResult MessageBox(const std::string& text, const std::string& caption,
                                  TMsgDlgButtons buttons, TMsgDlgType type) = 0;
};

// Installs the process-wide message box (nullptr restores the declining default). Thread-safe.
void SetMessageBoxService(std::shared_ptr<IMessageBoxService> service);
// The installed message box, or the default that answers without asking: mrOk for mbOK,
// mrNo for mbYesNo, mrCancel where there is a Cancel button, mrAbort for mbAbortRetryIgnore.
std::shared_ptr<IMessageBoxService> MessageBoxService();

// The default answer of a button set when nobody can be asked.
TModalResult DefaultMessageBoxAnswer(TMsgDlgButtons buttons);
