#include "base/ui/kit/GuardedSlot.h"

#include <exception>
#include <string>

#include "base/core/services/LogServer.h"
#include "base/core/services/UiServices.h"

namespace {

// Set while the error box of an escaped exception is open on this thread: a second failure
// inside it (a handler of the box's own loop) is only logged.
thread_local bool tReporting = false;

}  // namespace

void ReportEscapedException(std::string_view what) noexcept {
  try {
    TLogUtils::Error("", "未处理的异常", what);
  } catch (...) {
  }
  if (tReporting) return;
  tReporting = true;
  try {
    MessageBoxService()->MessageBox(std::string(what), kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  } catch (...) {
    // The log entry above is all that can be told.
  }
  tReporting = false;
}

void ReportCurrentException() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    ReportEscapedException(e.what());
  } catch (...) {
    ReportEscapedException("未知错误");
  }
}
