// The ways the core reaches the user. The core never shows a window itself: it calls these
// interfaces, which the GUI installs at start-up (ui/ targets, with Qt) and tests replace by
// recording fakes (RecordingUiServices.h). Without an installed implementation every call
// answers as if the user had declined.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Button sets of a message box.
enum class TMsgDlgButtons { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel, mbRetryCancel, mbAbortRetryIgnore };

// The symbol shown beside the text (mtCustom: none).
enum class TMsgDlgType { mtInformation, mtWarning, mtError, mtConfirmation, mtCustom };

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

// The progress window of long macro runs (caption "正在运行"): a message line, a gauge and a
// stop button ("中断"). The stop button hides the window; the run sees that as the user's wish
// to stop it.
class IRunMsgWindow {
public:
  virtual ~IRunMsgWindow() = default;
  // The window caption.
  virtual void SetName(const std::string& caption) = 0;
  // The gauge maximum.
  virtual void SetMax(int32_t maximum) = 0;
  // The gauge position.
  virtual void SetProgress(int32_t position) = 0;
  // The message line; then pending events are processed, so the window repaints at once and
  // its stop button can be pressed during a long run.
  virtual void SetMsg(const std::string& text) = 0;
  // Shows the window, on top of the others.
  virtual void Show() = 0;
  // False before Show and after the stop button hid it.
  virtual bool Visible() const = 0;
};

// Creates progress windows.
class IRunMsgWindowService {
public:
  virtual ~IRunMsgWindowService() = default;
  // A new hidden window without owner; the caller owns it, and freeing it closes it.
  virtual std::unique_ptr<IRunMsgWindow> CreateRunMsgWindow() = 0;
};

// Installs the process-wide progress windows (nullptr restores the default). Thread-safe.
void SetRunMsgWindowService(std::shared_ptr<IRunMsgWindowService> service);
// The installed service, or the default whose windows nobody sees: they become visible when
// shown and are never stopped; setting the message line processes pending events.
std::shared_ptr<IRunMsgWindowService> RunMsgWindowService();
