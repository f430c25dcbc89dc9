#include "PrintMan/PrintManModule.h"

#include "PrintMan/DesignReport.h"
#include "PrintMan/GenReportBase.h"
#include "PrintMan/OptionTbl.h"
#include "PrintMan/PrintRptsTbl.h"
#include "PrintMan/UserDefReport.h"
#include "base/core/services/WindsorContainer.h"
#include "doc/ObjManager.h"

void RegisterPrintManPages(TObjManager& registry) {
  registry.RegisterObj<TGenReportBase>(TGenReportBase::kTableType);
  // Templates load as the print path's class until the designer's class takes the number.
  registry.RegisterObj<printman::TUserDefReportBase>(printman::TUserDefReportBase::kTableType);
  registry.RegisterObj<TPrintRptsTbl>(kTblPrintRptsTbl);
  printman::RegisterOptionTbl(registry);
}

void RegisterPrintManServices(IWindsorContainer& container) {
  if (!container.HasService(kDesignReportKey))
    container.AddComponent(kDesignReportKey, IDesignReport::StaticInterface(), TDesignReport::StaticClass(), lsSingleton);
}
