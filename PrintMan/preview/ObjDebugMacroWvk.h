// The macro host class of print macros: a failing print macro also tells the user to define
// the table again in the print preview. The preview marks the host of the table it shows.
#pragma once

#include <cstdint>
#include <string>

#include "host/ObjDebugMacro.h"

class TObjDebugMacro_Wvk : public TObjDebugMacro {
public:
  using TObjDebugMacro::TObjDebugMacro;
  // The inherited error report, then "表格定义错误，请用打印预览重新定义！".
  void DoMacError(TMacro& sender) override;
  // The inherited behaviour.
  void DoMessage(TMacro& sender, const std::string& msg, const std::string& buttons, const std::string& title,
                 int32_t helpCount, bool& done, std::string& retCode) override;

  bool PreViewing() const noexcept { return FPreViewing; }
  void SetPreViewing(bool value) noexcept { FPreViewing = value; }

private:
  bool FPreViewing = false;
};
