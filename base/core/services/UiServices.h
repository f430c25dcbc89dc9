// The ways the core reaches the user. The core never shows a window itself: it calls these
// interfaces, which the GUI binds at start-up (InstallBaseUi, with Qt) and tests bind as
// recording fakes (RecordingUiServices.h), each in its slot of the binding set. Without a bound
// implementation every call answers as if the user had declined.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/Bindings.h"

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

// The message box slot. Its default answers without asking: mrOk for mbOK, mrNo for mbYesNo,
// mrCancel where there is a Cancel button, mrAbort for mbAbortRetryIgnore.
struct BMessageBox {
  using Type = std::shared_ptr<IMessageBoxService>;
  static constexpr std::string_view Name = "MessageBox";
  static Type Default();
};
// The bound message box (any thread).
std::shared_ptr<IMessageBoxService> MessageBoxService();

// The default answer of a button set when nobody can be asked.
TModalResult DefaultMessageBoxAnswer(TMsgDlgButtons buttons);

// A modal message box with the caption "提示", the text and an OK button.
void ShowTipBox(const std::string& text);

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

// The progress window slot. Its default makes windows nobody sees: they become visible when
// shown and are never stopped; setting the message line processes pending events.
struct BRunMsgWindows {
  using Type = std::shared_ptr<IRunMsgWindowService>;
  static constexpr std::string_view Name = "RunMsgWindows";
  static Type Default();
};
std::shared_ptr<IRunMsgWindowService> RunMsgWindowService();

// -- Input and password boxes ----------------------------------------------------------------

// One-line text prompts.
class IInputBoxService {
public:
  virtual ~IInputBoxService() = default;
  // Asks for a line of text under `caption` with the label `prompt`, the edit starting with
  // `value`; true and the typed text in `value` when the user confirmed, false (`value` as it
  // was) when the box was cancelled.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  // As InputQuery with an edit that shows "*" for every character and starts empty.
  virtual bool PasswordQuery(const std::string& caption, const std::string& prompt,
                             std::string& value) = 0;
};

// The input box slot; its default declines every box.
struct BInputBox {
  using Type = std::shared_ptr<IInputBoxService>;
  static constexpr std::string_view Name = "InputBox";
  static Type Default();
};
std::shared_ptr<IInputBoxService> InputBoxService();
// The text the user entered, or `def` when the box was cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def);

// -- File and folder dialogs -----------------------------------------------------------------

// What a file dialog starts with. `Filter` has the form "description|mask|description|mask",
// a mask may list several patterns separated by ";" ("*.xls;*.xlsx"); empty means
// kAllFilesFilter.
struct TFileDialogOptions {
  std::string Title;
  std::string Filter;
  int32_t FilterIndex = 1;  // the filter selected at first, from 1
  std::string InitialDir;
  std::string FileName;     // the proposed name (a full path or a name alone)
  std::string DefaultExt;   // added to a typed name without extension (no dot)
  bool OverwritePrompt = false;  // save dialogs: ask before replacing an existing file
  bool MultiSelect = false;      // open dialogs: several files may be chosen
};

// What the user chose.
struct TFileDialogResult {
  bool Ok = false;                 // false when the dialog was cancelled
  std::vector<std::string> Files;  // full paths, at least one when Ok
  int32_t FilterIndex = 1;         // the filter selected when the dialog closed, from 1
};

// The filter of a dialog without one.
inline constexpr const char* kAllFilesFilter = "全部文件(*.*)|*.*";

class IFileDialogService {
public:
  virtual ~IFileDialogService() = default;
  // An open-file dialog over existing files.
  virtual TFileDialogResult OpenFileDialog(const TFileDialogOptions& options) = 0;
  // A save-file dialog.
  virtual TFileDialogResult SaveFileDialog(const TFileDialogOptions& options) = 0;
  // A folder chooser; the chosen folder, or empty when cancelled.
  virtual std::string SelectFolder(const std::string& caption, const std::string& initialDir) = 0;
};

// The file dialog slot; its default cancels every dialog.
struct BFileDialogs {
  using Type = std::shared_ptr<IFileDialogService>;
  static constexpr std::string_view Name = "FileDialogs";
  static Type Default();
};
std::shared_ptr<IFileDialogService> FileDialogService();

// Asks for the file to load a page or document from (`save` false) or to save it in: the
// dialog lists `filter`, adds `defaultExt` (its leading dot dropped) to a name typed without
// extension, starts in `folder` with `name` proposed, and a save asks before replacing a file.
// The chosen file, or empty when cancelled.
std::string AskLoadSaveFile(bool save, std::string_view filter, std::string_view defaultExt,
                            std::string_view folder, std::string_view name = {});

// -- Warning boxes ---------------------------------------------------------------------------

// The two warning boxes of the system (caption "警告").
class IWarningBoxService {
public:
  virtual ~IWarningBoxService() = default;
  // The warning box with an OK and a help button; help shows the topic `helpContext`.
  virtual void ShowWarningMsg(const std::string& text, int32_t helpContext) = 0;
  // The warning box with the tick "下次不显示该对话框"; true when the user left it unticked.
  virtual bool ShowMsgEx(const std::string& text) = 0;
};

// The warning box slot; its default shows nothing and answers true.
struct BWarningBoxes {
  using Type = std::shared_ptr<IWarningBoxService>;
  static constexpr std::string_view Name = "WarningBoxes";
  static Type Default();
};
std::shared_ptr<IWarningBoxService> WarningBoxService();

// -- Clipboard -------------------------------------------------------------------------------

// The system clipboard: plain text, and binary blocks under formats named by the program
// ("Velmoran System Clipboard"). Setting one kind of content replaces what the clipboard held.
class IClipboardService {
public:
  virtual ~IClipboardService() = default;
  virtual void SetText(const std::string& text) = 0;
  // The clipboard's text, empty when it holds none.
  virtual std::string GetText() = 0;
  // True when the clipboard holds a block of the named format.
  virtual bool HasFormat(const std::string& format) = 0;
  // Puts `data` on the clipboard under the named format.
  virtual void SetData(const std::string& format, const std::string& data) = 0;
  // The block of the named format; false (and `data` untouched) when there is none.
  virtual bool GetData(const std::string& format, std::string& data) = 0;
  virtual void Clear() = 0;
};

// The clipboard slot; its default is a clipboard in the process's memory (one per binding set).
struct BClipboard {
  using Type = std::shared_ptr<IClipboardService>;
  static constexpr std::string_view Name = "Clipboard";
  static Type Default();
};
std::shared_ptr<IClipboardService> ClipboardService();

// -- Busy cursor and beep --------------------------------------------------------------------

// The desktop's small signals.
class IDesktopService {
public:
  virtual ~IDesktopService() = default;
  // Shows the busy (hourglass) cursor over every window until the matching EndBusyCursor;
  // calls nest.
  virtual void BeginBusyCursor() = 0;
  virtual void EndBusyCursor() = 0;
  // The system's warning sound.
  virtual void Beep() = 0;
  // Asks the application to quit: the request is queued, so the message loop ends after the
  // caller (a macro, say) has returned.
  virtual void RequestQuit() = 0;
};

// The desktop slot; its default does nothing.
struct BDesktop {
  using Type = std::shared_ptr<IDesktopService>;
  static constexpr std::string_view Name = "Desktop";
  static Type Default();
};
std::shared_ptr<IDesktopService> DesktopService();

// Shows the busy cursor for its lifetime (also when the guarded code raises).
class TBusyCursor {
public:
  TBusyCursor() : TBusyCursor(DesktopService()) {}
  // Over the desktop `service` (never null) instead of the bound one.
  explicit TBusyCursor(std::shared_ptr<IDesktopService> service) : FService(std::move(service)) {
    FService->BeginBusyCursor();
  }
  ~TBusyCursor() { FService->EndBusyCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
  std::shared_ptr<IDesktopService> FService;
};
