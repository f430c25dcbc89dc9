#include "print/PrintModule.h"

#include "doc/ObjManager.h"
#include "print/GeneralPrintTables.h"

void RegisterPrintPages(TObjManager& registry) {
  registry.RegisterObj<TP_GridTable>(TP_GridTable::kTableType);
  registry.RegisterObj<TP_Normal>(TP_Normal::kTableType);
}
