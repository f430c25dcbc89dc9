#include "tables/TablesModule.h"

#include "base/doc/ObjManager.h"
#include "tables/InfoSet.h"

void RegisterTablePages(TObjManager& registry) { registry.RegisterObj<TSysDoc>(TSysDoc::kTableType); }
