#include "biddata/BidLoadInputs.h"

#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/settings/SettingsFuncs.h"

std::shared_ptr<IBidSchemaCheck> BidSchemaCheck() { return Bindings().Get<BBidSchemaCheck>(); }

void TakeProcessLoadInputs(TBidLoadContext& context) {
  context.WorkingSetProbe = Bindings().Get<BWorkingSetProbe>();
  context.SchemaCheck = BidSchemaCheck();
  context.MemoryLimitMB = MemoryLimitMB(kBidReliefLimitMB);
}

TLoadMainThread ProcessLoadMainThread() { return {MainThreadDispatcher(), [] { ProcessPendingEvents(); }}; }
