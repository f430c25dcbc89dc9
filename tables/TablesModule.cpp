#include "tables/TablesModule.h"

#include "base/doc/ObjManager.h"
#include "tables/InfoSet.h"
#include "tables/TableFrame.h"

void RegisterTablePages(TObjManager& registry) {
  registry.RegisterObj<TSysDoc>(TSysDoc::kTableType);
  // Status bit 0 marks a container, which the table-type dialog leaves out.
  registry.RegisterObj<TFrame>(TFrame::kTableType, 1);
}
