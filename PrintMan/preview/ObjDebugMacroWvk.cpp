#include "PrintMan/preview/ObjDebugMacroWvk.h"

#include "base/core/services/UiServices.h"

void TObjDebugMacro_Wvk::DoMacError(TMacro& sender) {
  TObjDebugMacro::DoMacError(sender);
  if (const auto box = ErrorBox())
    box->MessageBox("表格定义错误，请用打印预览重新定义！", kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
}

void TObjDebugMacro_Wvk::DoMessage(TMacro& sender, const std::string& msg, const std::string& buttons,
                                   const std::string& title, int32_t helpCount, bool& done, std::string& retCode) {
  TObjDebugMacro::DoMessage(sender, msg, buttons, title, helpCount, done, retCode);
}
