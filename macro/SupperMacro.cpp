#include "macro/SupperMacro.h"

#include <mutex>

#include "base/core/services/LogServer.h"
#include "macro/SupperFuncs_p.h"
#include "platform/com/ComRegistry.h"

namespace {

// The COM layer's lines (refused registration files and libraries) go to the program's log.
void RouteComLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::com::SetComLogHandler([](int level, const std::string& message) {
      if (level >= platform::com::kComLogError) TLogUtils::Error("", "COM", message);
      else TLogUtils::Warn("", "COM", message);
    });
  });
}

// The libraries of TSupperMacro, in the order its resolver compares them.
const TMacroFuncTable<TSupperMacro>& SupperFuncTable() {
  static const TMacroFuncTable<TSupperMacro> table{ComFuncs(), ZipFuncs(), XmlFuncs(), WebFuncs(),
                                                   Base64Funcs()};
  return table;
}

}  // namespace

TSupperMacro::TSupperMacro() {
  RouteComLog();
  XmlMan = ResolveXmlManager();
}

TSupperMacro::~TSupperMacro() = default;

void TSupperMacro::GetFuncValue(const std::string& name, TVarList& para, Variant& value) {
  TAdvMacro::GetFuncValue(name, para, value);
  if (value.IsEmpty()) SupperFuncTable().Call(*this, name, para, value);
}

void TSupperMacro::FreeRunObjects() {
  TAdvMacro::FreeRunObjects();
  for (int32_t i = VarCount() - 1; i >= 0; --i)
    if (VarAt(i).v.VarType() == varDispatch) DeleteVar(i);
}

void TSupperMacro::MsgBoxNoTitle(const std::string& text) { MsgBox(text, ""); }
