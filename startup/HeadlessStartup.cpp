#include "startup/HeadlessStartup.h"

#include <csignal>

#include "biddata/BidModule.h"
#include "doc/DocModule.h"
#include "platform/process/Bindings.h"
#include "doc/model/ObjManager.h"
#include "macro/MacroModule.h"
#include "platform/process/MemoryPolicy.h"
#include "tables/TablesModule.h"

// Constant-initialised, so other lists may copy them while they are initialised themselves.
// A write past the limit on a file's size (ulimit -f) fails with its reason, as on a full disk,
// and is told so, instead of ending the process half-way with files written aside left behind.
extern constexpr TStartupStep kSignalsStep{"signals", [](TBindings&) { std::signal(SIGXFSZ, SIG_IGN); }};
extern constexpr TStartupStep kMemoryStep{"memory", [](TBindings&) { platform::KeepWorkingSets(); }};
extern constexpr TStartupStep kMacroStep{"macro", InitMacroModule};
extern constexpr TStartupStep kDocStep{"doc", [](TBindings& bindings) {
                                         InitializeDataPages();
                                         BindDocServices(bindings);
                                       }};
extern constexpr TStartupStep kTablesStep{"tables", [](TBindings&) { RegisterTablePages(GlobalObjManager()); }};
extern constexpr TStartupStep kBidDataStep{"biddata", [](TBindings&) { InitBidDataModule(GlobalObjManager()); }};

namespace {

// In the order of the layers.
constexpr TStartupStep kHeadlessStartup[] = {kSignalsStep, kMemoryStep, kMacroStep, kDocStep, kTablesStep, kBidDataStep};

}  // namespace

std::span<const TStartupStep> HeadlessStartup() { return kHeadlessStartup; }

void RunHeadlessStartup(TBindings& bindings) { RunStartup(HeadlessStartup(), bindings); }
