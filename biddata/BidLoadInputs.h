// What a bid load takes of the process, read once by whoever opens a file (the main window, the
// tools) and handed to the load in its context: the load itself reads no setting or slot.
//
//   TBidLoadContext context(file, system + kBidDictionaryName, templates, ask);
//   TakeProcessLoadInputs(context);   // bound probe and schema check, memory limit setting
//   TZivLoadSjdataThread thread(ProcessLoadMainThread());
#pragma once

#include <memory>
#include <string_view>

#include "biddata/load/BidLoadContext.h"
#include "biddata/load/BidLoader.h"
#include "biddata/load/LoadThread.h"
#include "platform/process/Bindings.h"

// The schema check of the process: the module binds it at start-up; none before.
struct BBidSchemaCheck {
  using Type = std::shared_ptr<IBidSchemaCheck>;
  static constexpr std::string_view Name = "BidSchemaCheck";
  static Type Default() { return {}; }
};
std::shared_ptr<IBidSchemaCheck> BidSchemaCheck();

// Fills the context's working-set probe (the bound one, when a test bound one), schema check
// (the bound one) and memory limit (the setting, through MemoryLimitMB).
void TakeProcessLoadInputs(TBidLoadContext& context);

// The process's main thread for a load thread: the bound dispatcher and the bound event pump.
TLoadMainThread ProcessLoadMainThread();
