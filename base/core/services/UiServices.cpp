#include "base/core/services/UiServices.h"

#include <mutex>

#include "base/core/threads/MainThreadDispatcher.h"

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

std::mutex gServicesLock;
std::shared_ptr<IMessageBoxService> gMessageBox;
std::shared_ptr<IRunMsgWindowService> gRunMsgWindows;

}  // namespace

TModalResult DefaultMessageBoxAnswer(TMsgDlgButtons buttons) {
  switch (buttons) {
    case TMsgDlgButtons::mbOK: return TModalResult::mrOk;
    case TMsgDlgButtons::mbYesNo: return TModalResult::mrNo;
    case TMsgDlgButtons::mbAbortRetryIgnore: return TModalResult::mrAbort;
    default: return TModalResult::mrCancel;
  }
}

void SetMessageBoxService(std::shared_ptr<IMessageBoxService> service) {
  std::lock_guard<std::mutex> lock(gServicesLock);
  gMessageBox = std::move(service);
}

std::shared_ptr<IMessageBoxService> MessageBoxService() {
  std::lock_guard<std::mutex> lock(gServicesLock);
  if (!gMessageBox) gMessageBox = std::make_shared<TDecliningMessageBox>();
  return gMessageBox;
}

void SetRunMsgWindowService(std::shared_ptr<IRunMsgWindowService> service) {
  std::lock_guard<std::mutex> lock(gServicesLock);
  gRunMsgWindows = std::move(service);
}

std::shared_ptr<IRunMsgWindowService> RunMsgWindowService() {
  std::lock_guard<std::mutex> lock(gServicesLock);
  if (!gRunMsgWindows) gRunMsgWindows = std::make_shared<THeadlessRunMsgWindows>();
  return gRunMsgWindows;
}
