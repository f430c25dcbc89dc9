#include "shell/SourceDebugFormZivFiler.h"

#include "base/core/records/PacketSwitches.h"
#include "doc/app/MainFormIntf.h"

bool TSourceDebugFormZivFiler::GetExtFunc(TMacro* sender, const std::string& funName, TVarList& para,
                                          Variant& value) {
  if (funName == "HAVEOPENPROJECTED" && para.empty()) {
    TMainFormIntf* form = MainFormIntf();
    value = Variant(form != nullptr && form->ActiveChild() != nullptr);
    return true;
  }
  if (funName == "SETXMLNODEFAULT" && para.size() == 1) {
    const bool on = para[0].AsBoolean();
    value = Variant(PacketSwitches.XmlNoDefault);
    PacketSwitches.XmlNoDefault = on;
    return true;
  }
  return TSourceDebugForm::GetExtFunc(sender, funName, para, value);
}
