#include "tables/TablesModule.h"

#include "doc/model/ObjManager.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/groups/GroupTabSheet.h"
#include "tables/groups/GroupTree.h"
#include "tables/InfoSet.h"
#include "tables/groups/TableFrame.h"

namespace {
// The status word of container types (frames and groups).
constexpr int32_t kContainerStatus = 1;
}  // namespace

void RegisterTablePages(TObjManager& registry) {
  registry.RegisterObj<TSysDoc>(TSysDoc::kTableType);
  registry.RegisterObj<TGenStrtbl>(TGenStrtbl::kTableType);
  registry.RegisterObj<TGenStrRec>(TGenStrtbl::kRecType);
  registry.RegisterObj<TFrame>(TFrame::kTableType, kContainerStatus);
  registry.RegisterObj<TGroupTabSheet>(TGroupTabSheet::kTableType, kContainerStatus);
  registry.RegisterObj<TGroupTree>(TGroupTree::kTableType, kContainerStatus);
}
