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
const TMacroFuncIndex<TSupperMacro>& SupperFuncIndex() {
  static const TMacroFuncIndex<TSupperMacro> index{ComFuncs(), ZipFuncs(), XmlFuncs(), WebFuncs(),
                                                   Base64Funcs()};
  return index;
}

}  // namespace

TSupperMacro::TSupperMacro() {
  RouteComLog();
  XmlMan = ResolveXmlManager();
}

TSupperMacro::~TSupperMacro() = default;

void TSupperMacro::GetFuncValue(const std::string& name, TVarList& para, Variant& value) {
  TSupperMacroBase::GetFuncValue(name, para, value);
  if (!value.IsEmpty()) return;
  if (const TMacroFunc<TSupperMacro>* f = SupperFuncIndex().Find(name, para.size())) f->Run(*this, para, value);
}

void TSupperMacro::FreeRunObjects() {
  TSupperMacroBase::FreeRunObjects();
  for (int32_t i = VarCount() - 1; i >= 0; --i)
    if (VarAt(i).v.VarType() == varDispatch) DeleteVar(i);
}

void TSupperMacro::MsgBoxNoTitle(const std::string& text) { MsgBox(text, ""); }
