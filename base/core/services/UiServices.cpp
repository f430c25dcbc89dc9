#include "base/core/services/UiServices.h"

#include <mutex>

#include "base/core/services/MainThreadDispatcher.h"

namespace {

class TDecliningMessageBox : public IMessageBoxService {
public:
  TModalResult MessageBox(const std::string&, const std::string&, TMsgDlgButtons buttons,
                          TMsgDlgType) override {
    return DefaultMessageBoxAnswer(buttons);
  }
};

// A progress window nobody sees: it only keeps its visibility.
class THeadlessRunMsgWindow : public IRunMsgWindow {
public:
  void SetName(const std::string&) override {}
  void SetMax(int32_t) override {}
  void SetProgress(int32_t) override {}
  void SetMsg(const std::string&) override { ProcessPendingEvents(); }
  void Show() override { FVisible = true; }
  bool Visible() const override { return FVisible; }

private:
  bool FVisible = false;
};

class THeadlessRunMsgWindows : public IRunMsgWindowService {
public:
  std::unique_ptr<IRunMsgWindow> CreateRunMsgWindow() override {
    return std::make_unique<THeadlessRunMsgWindow>();
  }
};

class TDecliningInputBoxes : public IInputBoxService {
public:
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  bool PasswordQuery(const std::string&, const std::string&, std::string&) override {
    return false;
  }
};

class TCancellingFileDialogs : public IFileDialogService {
public:
  TFileDialogResult OpenFileDialog(const TFileDialogOptions& options) override {
    return Cancelled(options);
  }
  TFileDialogResult SaveFileDialog(const TFileDialogOptions& options) override {
    return Cancelled(options);
  }
  std::string SelectFolder(const std::string&, const std::string&) override { return {}; }

private:
  static TFileDialogResult Cancelled(const TFileDialogOptions& options) {
    TFileDialogResult result;
    result.FilterIndex = options.FilterIndex;
    return result;
  }
};

class TSilentWarningBoxes : public IWarningBoxService {
public:
  void ShowWarningMsg(const std::string&, int32_t) override {}
  bool ShowMsgEx(const std::string&) override { return true; }
};

// The clipboard of a program without desktop: it lives in the process's memory. Text is kept
// as one more format so that any setter replaces every earlier content.
class TMemoryClipboard : public IClipboardService {
public:
  void SetText(const std::string& text) override { SetData(kTextFormat, text); }
  std::string GetText() override {
    std::string text;
    GetData(kTextFormat, text);
    return text;
  }
  bool HasFormat(const std::string& format) override {
    std::lock_guard<std::mutex> lock(FLock);
    return FFormat == format && FHasData;
  }
  void SetData(const std::string& format, const std::string& data) override {
    std::lock_guard<std::mutex> lock(FLock);
    FFormat = format;
    FData = data;
    FHasData = true;
  }
  bool GetData(const std::string& format, std::string& data) override {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FHasData || FFormat != format) return false;
    data = FData;
    return true;
  }
  void Clear() override {
    std::lock_guard<std::mutex> lock(FLock);
    FHasData = false;
    FData.clear();
  }

private:
  static constexpr const char* kTextFormat = "\x01" "text";
  std::mutex FLock;
  std::string FFormat;
  std::string FData;
  bool FHasData = false;
};

class TQuietDesktop : public IDesktopService {
public:
  void BeginBusyCursor() override {}
  void EndBusyCursor() override {}
  void Beep() override {}
  void RequestQuit() override {}
};

}  // namespace

TModalResult DefaultMessageBoxAnswer(TMsgDlgButtons buttons) {
  switch (buttons) {
    case TMsgDlgButtons::mbOK: return TModalResult::mrOk;
    case TMsgDlgButtons::mbYesNo: return TModalResult::mrNo;
    case TMsgDlgButtons::mbAbortRetryIgnore: return TModalResult::mrAbort;
    default: return TModalResult::mrCancel;
  }
}

void ShowTipBox(const std::string& text) {
  MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
}

BMessageBox::Type BMessageBox::Default() { return std::make_shared<TDecliningMessageBox>(); }
std::shared_ptr<IMessageBoxService> MessageBoxService() { return Bindings().Get<BMessageBox>(); }

BRunMsgWindows::Type BRunMsgWindows::Default() { return std::make_shared<THeadlessRunMsgWindows>(); }
std::shared_ptr<IRunMsgWindowService> RunMsgWindowService() { return Bindings().Get<BRunMsgWindows>(); }

BInputBox::Type BInputBox::Default() { return std::make_shared<TDecliningInputBoxes>(); }
std::shared_ptr<IInputBoxService> InputBoxService() { return Bindings().Get<BInputBox>(); }

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& def) {
  std::string value = def;
  if (!InputBoxService()->InputQuery(caption, prompt, value)) return def;
  return value;
}

BFileDialogs::Type BFileDialogs::Default() { return std::make_shared<TCancellingFileDialogs>(); }
std::shared_ptr<IFileDialogService> FileDialogService() { return Bindings().Get<BFileDialogs>(); }

std::string AskLoadSaveFile(bool save, std::string_view filter, std::string_view defaultExt,
                            std::string_view folder, std::string_view name) {
  TFileDialogOptions options;
  options.Filter = filter;
  if (defaultExt.starts_with('.')) defaultExt.remove_prefix(1);
  options.DefaultExt = defaultExt;
  options.InitialDir = folder;
  options.FileName = name;
  options.OverwritePrompt = save;
  auto dialogs = FileDialogService();
  const TFileDialogResult result = save ? dialogs->SaveFileDialog(options) : dialogs->OpenFileDialog(options);
  return result.Ok && !result.Files.empty() ? result.Files.front() : std::string();
}

BWarningBoxes::Type BWarningBoxes::Default() { return std::make_shared<TSilentWarningBoxes>(); }
std::shared_ptr<IWarningBoxService> WarningBoxService() { return Bindings().Get<BWarningBoxes>(); }

BClipboard::Type BClipboard::Default() { return std::make_shared<TMemoryClipboard>(); }
std::shared_ptr<IClipboardService> ClipboardService() { return Bindings().Get<BClipboard>(); }

BDesktop::Type BDesktop::Default() { return std::make_shared<TQuietDesktop>(); }
std::shared_ptr<IDesktopService> DesktopService() { return Bindings().Get<BDesktop>(); }
