#include "PrintMan/PrintManModule.h"

#include "PrintMan/GenReportBase.h"
#include "PrintMan/OptionTbl.h"
#include "PrintMan/UserDefReport.h"
#include "doc/ObjManager.h"

void RegisterPrintManPages(TObjManager& registry) {
  registry.RegisterObj<TGenReportBase>(TGenReportBase::kTableType);
  // Templates load as the print path's class until the designer's class takes the number.
  registry.RegisterObj<printman::TUserDefReportBase>(printman::TUserDefReportBase::kTableType);
  printman::RegisterOptionTbl(registry);
}
