#include "base/core/services/DialogServices.h"

#include <mutex>

namespace {

class TCancellingInputBox : public IInputBoxService {
public:
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

class TCancellingFileDialogs : public IFileDialogService {
public:
  bool OpenFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
  bool SaveFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
};

std::mutex gLock;
std::shared_ptr<IInputBoxService> gInputBox;
std::shared_ptr<IFileDialogService> gFileDialogs;

}  // namespace

void SetInputBoxService(std::shared_ptr<IInputBoxService> service) {
  std::lock_guard<std::mutex> lock(gLock);
  gInputBox = std::move(service);
}

void SetFileDialogService(std::shared_ptr<IFileDialogService> service) {
  std::lock_guard<std::mutex> lock(gLock);
  gFileDialogs = std::move(service);
}

std::shared_ptr<IInputBoxService> InputBoxService() {
  std::lock_guard<std::mutex> lock(gLock);
  if (!gInputBox) gInputBox = std::make_shared<TCancellingInputBox>();
  return gInputBox;
}

std::shared_ptr<IFileDialogService> FileDialogService() {
  std::lock_guard<std::mutex> lock(gLock);
  if (!gFileDialogs) gFileDialogs = std::make_shared<TCancellingFileDialogs>();
  return gFileDialogs;
}
