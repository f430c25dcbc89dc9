#include "macro/funcs/SupperMacro.h"

#include "macro/funcs/SupperFuncs_p.h"

namespace {

// The libraries of TSupperMacro, in the order its resolver compares them.
const TMacroFuncTable<TSupperMacro>& SupperFuncTable() {
  static const TMacroFuncTable<TSupperMacro> table{ComFuncs(), ZipFuncs(), XmlFuncs(), WebFuncs(),
                                                   Base64Funcs()};
  return table;
}

}  // namespace

TSupperMacro::TSupperMacro(ComPtr<IXmlManager> xmlManager) : FXmlMan(std::move(xmlManager)) {}

IXmlManager& TSupperMacro::XmlMan() {
  if (!FXmlMan) FXmlMan = ResolveXmlManager();
  return *FXmlMan;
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
