#include "PrintMan/PrintManModule.h"

#include "PrintMan/GenReportBase.h"
#include "doc/ObjManager.h"

void RegisterPrintManPages(TObjManager& registry) { registry.RegisterObj<TGenReportBase>(TGenReportBase::kTableType); }
