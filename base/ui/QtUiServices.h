// Qt implementations of the core's UI services (base/core/services/UiServices.h); InstallBaseUi
// (BaseUi.h) binds them.
//
// Every service may be called from any thread: a call made off the GUI thread is sent to it
// through the main-thread dispatcher and waits there.
//
// Message boxes: the button sets become Qt buttons with the captions of the Chinese desktop
// the system was made for ("确定", "取消", "是(&Y)", "否(&N)", "中止(&A)", "重试(&R)",
// "忽略(&I)"); the first button is the default; Escape answers Cancel where the set has one,
// OK for mbOK, and nothing for mbYesNo and mbAbortRetryIgnore (as the platform's box does).
#pragma once

#include <QMessageBox>
#include <memory>

#include "base/core/services/UiServices.h"

// A message box for the arguments of IMessageBoxService::MessageBox; the caller owns it.
std::unique_ptr<QMessageBox> CreateMessageBox(const std::string& text, const std::string& caption,
                                              TMsgDlgButtons buttons, TMsgDlgType type,
                                              QWidget* parent = nullptr);
// The answer of a message box made by CreateMessageBox after it closed (mrNone when no button
// closed it).
TModalResult MessageBoxAnswer(const QMessageBox& box);

class TQtMessageBox : public IMessageBoxService {
public:
  TModalResult MessageBox(const std::string& text, const std::string& caption,
                          TMsgDlgButtons buttons, TMsgDlgType type) override;
};

// InputQuery is a Qt input dialog ("确定", "取消"); PasswordQuery is the password dialog
// TInPassWordDlg ("确认", "放弃").
class TQtInputBoxes : public IInputBoxService {
public:
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override;
  bool PasswordQuery(const std::string& caption, const std::string& prompt,
                     std::string& value) override;
};

class TQtFileDialogs : public IFileDialogService {
public:
  TFileDialogResult OpenFileDialog(const TFileDialogOptions& options) override;
  TFileDialogResult SaveFileDialog(const TFileDialogOptions& options) override;
  std::string SelectFolder(const std::string& caption, const std::string& initialDir) override;
};

class TQtRunMsgWindows : public IRunMsgWindowService {
public:
  std::unique_ptr<IRunMsgWindow> CreateRunMsgWindow() override;
};

class TQtWarningBoxes : public IWarningBoxService {
public:
  void ShowWarningMsg(const std::string& text, int32_t helpContext) override;
  bool ShowMsgEx(const std::string& text) override;
};

// The desktop clipboard. A named format travels as the MIME type
// "application/x-velmoran-clipboard;name=<the name, percent-encoded>".
class TQtClipboard : public IClipboardService {
public:
  void SetText(const std::string& text) override;
  std::string GetText() override;
  bool HasFormat(const std::string& format) override;
  void SetData(const std::string& format, const std::string& data) override;
  bool GetData(const std::string& format, std::string& data) override;
  void Clear() override;
};

// Busy cursor as Qt's override cursor (nested), beep as the desktop's bell, the quit request as
// a queued QCoreApplication::quit.
class TQtDesktop : public IDesktopService {
public:
  void BeginBusyCursor() override;
  void EndBusyCursor() override;
  void Beep() override;
  void RequestQuit() override;
};
