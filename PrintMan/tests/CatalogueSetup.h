// The report catalogue of a test: the print manager and the catalogue as the start-up
// registers them, for the test; the report folders found through the print manager; report
// lists written into catalogue folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/service/PrintManager.h"
#include "PrintMan/reports/ReportItems.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "platform/process/Bindings.h"
#include "testsupport/ScopedComponent.h"

namespace catalogue_test {

// The catalogue and the print manager registered as the start-up registers them, fresh, for the
// life of the object (what was registered for their services comes back after it), and the
// report folders found through the print manager in the current bindings.
class TCatalogueRegistration {
public:
  TCatalogueRegistration() {
    IWindsorContainer& container = WindsorContainer();
    RegisterPrintManServices(container);
    container.AddComponent(kPrintManagerServiceKey, IPrintManager::StaticInterface(), TPrintManager::StaticClass(),
                           lsSingleton);
    Bindings().Bind<BReportCfgFolder>([](int32_t owner) {
      ComPtr<IPrintManager> manager = WindsorContainer().Resolve<IPrintManager>();
      manager->PrepareFiles(SysDir().System(), "");
      return manager->GetCmdCfgDirectory(owner);
    });
  }

private:
  TScopedComponent FCatalogue{IDesignReport::StaticInterface()};
  TScopedComponent FManager{IPrintManager::StaticInterface()};
};

// One function report per entry: caption, print definition, source table.
struct TItem {
  std::string Caption, Def, Table;
};
inline void WriteReportList(const std::string& folder, const std::vector<TItem>& entries) {
  TReportItems items;
  for (const TItem& e : entries) {
    auto* item = static_cast<TReportItem*>(items.AddNew());
    item->Caption = e.Caption;
    item->PrintDef = e.Def;
    item->XgTable = e.Table;
  }
  std::filesystem::create_directories(folder);
  items.SaveToXMLFile(folder + kPrintReportsDefFile);
}

}  // namespace catalogue_test
