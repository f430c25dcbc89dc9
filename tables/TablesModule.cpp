#include "tables/TablesModule.h"

#include "base/doc/ObjManager.h"
#include "tables/GroupTabSheet.h"
#include "tables/GroupTree.h"
#include "tables/InfoSet.h"

namespace {
// The status word of container types (frames and groups).
constexpr int32_t kContainerStatus = 1;
}  // namespace

void RegisterTablePages(TObjManager& registry) {
  registry.RegisterObj<TSysDoc>(TSysDoc::kTableType);
  registry.RegisterObj<TGroupTabSheet>(TGroupTabSheet::kTableType, kContainerStatus);
  registry.RegisterObj<TGroupTree>(TGroupTree::kTableType, kContainerStatus);
}
