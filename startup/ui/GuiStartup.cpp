#include "startup/ui/GuiStartup.h"

#include "OnlineUpGrade/ui/VqNewsFrame.h"
#include "PrintMan/ui/PrintManUi.h"
#include "base/ui/BaseUi.h"
#include "biddata/ui/BidDataUi.h"
#include "doc/ObjManager.h"
#include "doc/ui/DocUi.h"
#include "host/ui/MacroUi.h"
#include "print/PrintModule.h"
#include "print/ui/PrintUi.h"
#include "startup/HeadlessStartup.h"
#include "tables/ui/TablesUi.h"

namespace {

// In the order of the layers.
constexpr TStartupStep kGuiStartup[] = {
    {"headless", RunHeadlessStartup},
    {"print", InitPrintModule},
    {"base_ui", InstallBaseUi},
    {"doc_ui", InstallDocUi},
    {"macro_ui", InstallMacroUi},
    {"tables_ui", InstallTablesUi},
    {"print_ui", InstallPrintUi},
    {"PrintMan_ui", InstallPrintManUi},
    {"biddata_ui", InstallBidDataUi},
    {"OnlineUpGrade_ui", [](TBindings&) { RegisterVqNewsTables(GlobalObjManager()); }},
};

}  // namespace

std::span<const TStartupStep> GuiStartup() { return kGuiStartup; }
