#include "PrintMan/PrintManModule.h"

#include "PrintMan/GenReportBase.h"
#include "PrintMan/UserDefReport.h"
#include "doc/ObjManager.h"
#include "PrintMan/PrintDataSourceModule.h"
#include "PrintMan/PrintManager.h"
#include "PrintMan/UserDefPrintTable.h"
#include "PrintMan/UserPrint.h"
#include "base/core/services/WindsorContainer.h"
#include "platform/Bindings.h"

void RegisterPrintManPages(TObjManager& registry) {
  registry.RegisterObj<TGenReportBase>(TGenReportBase::kTableType);
  // Templates load as the print path's class until the designer's class takes the number.
  registry.RegisterObj<printman::TUserDefReportBase>(printman::TUserDefReportBase::kTableType);
}

void InitPrintManModule(TBindings& bindings) {
  TObjManager& registry = GlobalObjManager();
  printman::RegisterUserDefPrintTable(registry);
  RegisterPrintDataSource(bindings);
  IWindsorContainer& container = WindsorContainer();
  if (!container.HasService(kUserPrintServiceKey))
    container.AddComponent(kUserPrintServiceKey, IPrint::StaticInterface(), TUserPrint::StaticClass(), lsTransient);
  if (!container.HasService(kPrintManagerServiceKey))
    container.AddComponent(kPrintManagerServiceKey, IPrintManager::StaticInterface(), TPrintManager::StaticClass(),
                           lsSingleton);
}
