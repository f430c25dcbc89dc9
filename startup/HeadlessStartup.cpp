#include "startup/HeadlessStartup.h"

#include "biddata/BidModule.h"
#include "doc/DocModule.h"
#include "platform/Bindings.h"
#include "doc/ObjManager.h"
#include "macro/MacroModule.h"
#include "platform/MemoryPolicy.h"
#include "tables/TablesModule.h"

namespace {

// In the order of the layers.
constexpr TStartupStep kHeadlessStartup[] = {
    {"memory", [](TBindings&) { platform::KeepWorkingSets(); }},
    {"macro", InitMacroModule},
    {"doc",
     [](TBindings& bindings) {
       InitializeDataPages();
       BindDocServices(bindings);
     }},
    {"tables", [](TBindings&) { RegisterTablePages(GlobalObjManager()); }},
    {"biddata", [](TBindings&) { InitBidDataModule(GlobalObjManager()); }},
};

}  // namespace

std::span<const TStartupStep> HeadlessStartup() { return kHeadlessStartup; }

void RunHeadlessStartup(TBindings& bindings) { RunStartup(HeadlessStartup(), bindings); }
