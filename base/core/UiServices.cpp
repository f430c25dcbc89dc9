#include "UiServices.h"

#include <mutex>

namespace {

class TDecliningMessageBox : public IMessageBoxService {
public:
  TModalResult MessageBox(const std::string&, const std::string&, TMsgDlgButtons buttons,
                          TMsgDlgType) override {
    return DefaultMessageBoxAnswer(buttons);
  }
};

std::mutex gServicesLock;
std::shared_ptr<IMessageBoxService> gMessageBox;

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
