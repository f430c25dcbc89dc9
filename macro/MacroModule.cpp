#include "macro/MacroModule.h"

#include <string>

#include "base/core/services/LogServer.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComRegistry.h"
#include "platform/docx/WordApplication.h"

void InitMacroModule(TBindings& bindings) {
  bindings.Bind<platform::com::BComLogHandler>([](int level, const std::string& message) {
    if (level >= platform::com::kComLogError) TLogUtils::Error("", "COM", message);
    else TLogUtils::Warn("", "COM", message);
  });
  // The classes the program serves itself: "Word.Application" over .docx files.
  platform::com::TComClassTable classes = bindings.Get<platform::com::BComClassTable>();
  platform::docx::AddWordClass(classes);
  bindings.Bind<platform::com::BComClassTable>(std::move(classes));
}
