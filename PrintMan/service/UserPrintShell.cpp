// Where the shell and the tools reach the print service: the service the container makes for
// them fills its print environment from the process's stores and takes its report catalogue
// from the container, and the windows it opens come through the launchers the ui/ targets
// bind. The rest of the service reads what it is handed.
#include "PrintMan/service/PrintLaunchers.h"
#include "PrintMan/service/UserPrint.h"
#include "base/core/services/WindsorContainer.h"
#include "platform/process/Bindings.h"
#include "platform/Exception.h"
#include "PrintMan/sources/PrintDataSourceModule.h"
#include "print/devices/PrintEnvStores.h"

TUserPrint::TUserPrint()
    : TUserPrint(PrintEnvWithDataSourceFromStores(), [] { return WindsorContainer().Resolve<IDesignReport>(); }) {}

// -- Windows ----------------------------------------------------------------------------------

void TUserPrint::ShowPreview(TPrintTableBase* table, bool) {
  const auto& launcher = Bindings().Get<BPreviewPrintTable>();
  if (!launcher) throw Exception(kMsgPreviewNotAvailable);
  launcher(table, false);
}

void TUserPrint::ShowDsgPreview(TPrintTableBase* table, const TPrintDataNode& dataNode,
                                const std::string& templateFile) {
  const auto& launcher = Bindings().Get<BPreviewReport>();
  if (!launcher) throw Exception(kMsgReportPreviewNotAvailable);
  launcher(table, dataNode, templateFile);
}

void TUserPrint::ShowPrintSelect(TDoc* doc, std::vector<std::string>& printTables,
                                 std::vector<std::string>& printDefs) {
  const auto& launcher = Bindings().Get<BPrintSelectLauncher>();
  if (!launcher) throw Exception(kMsgPrintSelectNotAvailable);
  launcher(doc, printTables, printDefs, std::string());
}
