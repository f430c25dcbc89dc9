// TSourceDebugFormZivFiler, the macro host of this product: the application macro host with two
// more functions in front of its table.
//
//   HAVEOPENPROJECTED()    whether the main window has a document window (the main-form
//                          object's ActiveChild; false without a main-form object)
//   SETXMLNODEFAULT(on)    sets the calling thread's switch that makes the packet XML writers
//                          write zero, empty and false values too (PacketSwitches.XmlNoDefault)
//                          and answers its previous value
//
// Other argument counts go to the base host like unknown names. A macro that turns
// SETXMLNODEFAULT on and does not turn it off leaves it on for the rest of the thread's work.
#pragma once

#include "shell/SourceDebugForm.h"

class TSourceDebugFormZivFiler : public TSourceDebugForm {
public:
  using TSourceDebugForm::TSourceDebugForm;
  bool GetExtFunc(TMacro* sender, const std::string& funName, TVarList& para, Variant& value) override;
};
