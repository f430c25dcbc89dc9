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

// One process-wide service: the installed one, or a default made at first use.
template <class TService, class TDefault>
class TServiceSlot {
public:
  void Set(std::shared_ptr<TService> service) {
    std::lock_guard<std::mutex> lock(FLock);
    FService = std::move(service);
  }
  std::shared_ptr<TService> Get() {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FService) FService = std::make_shared<TDefault>();
    return FService;
  }

private:
  std::mutex FLock;
  std::shared_ptr<TService> FService;
};

TServiceSlot<IMessageBoxService, TDecliningMessageBox> gMessageBox;
TServiceSlot<IRunMsgWindowService, THeadlessRunMsgWindows> gRunMsgWindows;
TServiceSlot<IInputBoxService, TDecliningInputBoxes> gInputBoxes;
TServiceSlot<IFileDialogService, TCancellingFileDialogs> gFileDialogs;
TServiceSlot<IWarningBoxService, TSilentWarningBoxes> gWarningBoxes;
TServiceSlot<IClipboardService, TMemoryClipboard> gClipboard;
TServiceSlot<IDesktopService, TQuietDesktop> gDesktop;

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

void SetMessageBoxService(std::shared_ptr<IMessageBoxService> service) {
  gMessageBox.Set(std::move(service));
}
std::shared_ptr<IMessageBoxService> MessageBoxService() { return gMessageBox.Get(); }

void SetRunMsgWindowService(std::shared_ptr<IRunMsgWindowService> service) {
  gRunMsgWindows.Set(std::move(service));
}
std::shared_ptr<IRunMsgWindowService> RunMsgWindowService() { return gRunMsgWindows.Get(); }

void SetInputBoxService(std::shared_ptr<IInputBoxService> service) {
  gInputBoxes.Set(std::move(service));
}
std::shared_ptr<IInputBoxService> InputBoxService() { return gInputBoxes.Get(); }

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& def) {
  std::string value = def;
  if (!InputBoxService()->InputQuery(caption, prompt, value)) return def;
  return value;
}

void SetFileDialogService(std::shared_ptr<IFileDialogService> service) {
  gFileDialogs.Set(std::move(service));
}
std::shared_ptr<IFileDialogService> FileDialogService() { return gFileDialogs.Get(); }

void SetWarningBoxService(std::shared_ptr<IWarningBoxService> service) {
  gWarningBoxes.Set(std::move(service));
}
std::shared_ptr<IWarningBoxService> WarningBoxService() { return gWarningBoxes.Get(); }

void SetClipboardService(std::shared_ptr<IClipboardService> service) {
  gClipboard.Set(std::move(service));
}
std::shared_ptr<IClipboardService> ClipboardService() { return gClipboard.Get(); }

void SetDesktopService(std::shared_ptr<IDesktopService> service) {
  gDesktop.Set(std::move(service));
}
std::shared_ptr<IDesktopService> DesktopService() { return gDesktop.Get(); }
