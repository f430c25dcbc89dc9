#include "macro/MacroModule.h"

#include <string>

#include "base/core/services/LogServer.h"
#include "platform/com/ComRegistry.h"

void InitMacroModule(TBindings& bindings) {
  bindings.Bind<platform::com::BComLogHandler>([](int level, const std::string& message) {
    if (level >= platform::com::kComLogError) TLogUtils::Error("", "COM", message);
    else TLogUtils::Warn("", "COM", message);
  });
}
