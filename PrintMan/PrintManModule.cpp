#include "PrintMan/PrintManModule.h"

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/GenReportBase.h"
#include "PrintMan/reports/OptionTbl.h"
#include "PrintMan/sources/PrintDataSourceModule.h"
#include "PrintMan/service/PrintManager.h"
#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/service/PrintParamTables.h"
#include "PrintMan/tree/PrintRptsTbl.h"
#include "PrintMan/tree/PrintTreeTbl.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/service/UserPrint.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "doc/model/ObjManager.h"
#include "platform/process/Bindings.h"

void RegisterPrintManPages(TObjManager& registry) {
  registry.RegisterObj<TGenReportBase>(TGenReportBase::kTableType);
  // Templates are the designer's class, so a template from the catalogue can be edited.
  printman::RegisterUserDefReport(registry);
  registry.RegisterObj<TPrintRptsTbl>(kTblPrintRptsTbl);
  printman::RegisterOptionTbl(registry);
  printman::RegisterPrintParamTables(registry);
}

void RegisterPrintManServices(IWindsorContainer& container) {
  if (!container.HasService(kDesignReportKey))
    container.AddComponent(kDesignReportKey, IDesignReport::StaticInterface(), TDesignReport::StaticClass(), lsSingleton);
}

void InitPrintManModule(TBindings& bindings) {
  TObjManager& registry = GlobalObjManager();
  RegisterPrintManPages(registry);
  printman::RegisterUserDefPrintTable(registry);
  RegisterPrintDataSource(bindings);
  registry.RegisterObj<TPrintTreeTbl>(TPrintTreeTbl::kTableType);
  IWindsorContainer& container = WindsorContainer();
  RegisterPrintManServices(container);
  if (!container.HasService(kUserPrintServiceKey))
    container.AddComponent(kUserPrintServiceKey, IPrint::StaticInterface(), TUserPrint::StaticClass(), lsTransient);
  if (!container.HasService(kPrintManagerServiceKey))
    container.AddComponent(kPrintManagerServiceKey, IPrintManager::StaticInterface(), TPrintManager::StaticClass(),
                           lsSingleton);
  // The catalogue's private report folder is the print manager's, filled as the batch dialog
  // fills it (system folder, no product id).
  bindings.Bind<BReportCfgFolder>([](int32_t ownerType) {
    ComPtr<IPrintManager> manager = WindsorContainer().Resolve<IPrintManager>();
    if (!manager) return std::string();
    manager->PrepareFiles(SysDir().System(), "");
    return manager->GetCmdCfgDirectory(ownerType);
  });
  // The preview's report commands (options, page setup, fit, rebuild) fetch the template
  // through the catalogue.
  bindings.Bind<printman::BDsgReportLookup>([](const std::string& templateFile) {
    ComPtr<IDesignReport> catalogue = WindsorContainer().Resolve<IDesignReport>();
    return catalogue ? catalogue->GetDsgReport(templateFile) : nullptr;
  });
}
