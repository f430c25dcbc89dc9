// The edge of the batch run: the one place of the batch folder that reads the process's
// bindings, service container and settings. What it reads goes into the request; the run
// below it never reads them again.
#include "PrintMan/batch/BatchRequest.h"

#include <algorithm>

#include "PrintMan/service/UserPrint.h"
#include "PrintMan/sources/PrintDataSource.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysIni.h"
#include "platform/process/Bindings.h"
#include "print/devices/PrintEnvStores.h"

namespace {
constexpr const char* kPrintSection = "System\\Print";
constexpr int32_t kDefaultPrintMemoryLimitMB = 900;
}  // namespace

void SetWholeView(TBatchRequest& request, std::vector<TBatchRow> wholeView) {
  request.Rows.clear();
  request.Index.clear();
  for (TBatchRow& row : wholeView) {
    const bool report = row.RowKind == kRowKindData && row.Checked;
    if (!report && row.RowKind != kRowKindTotal) continue;
    printman::TIndexRec entry;
    entry.PrintRec = report ? row.Rec : nullptr;
    entry.Name = std::string(static_cast<size_t>(std::clamp(2 * (row.Level - 1), 0, 10)), ' ') + row.ReportName;
    request.Index.push_back(std::move(entry));
    if (report) request.Rows.push_back(std::move(row));
  }
}

TBatchRequest ProcessBatchRequest(const std::string& path, int32_t target, int32_t mode) {
  TBatchRequest request;
  request.Path = path;
  request.Target = target;
  request.Mode = mode;
  // The data source class and the report catalogue as they are bound now: the run asks for
  // them at each catalogue report.
  auto env = std::make_shared<TPrintEnv>(*PrintEnvFromStores());
  env->PrintDataSourceClass = [cls = Bindings().Get<printman::BPrintDataSourceClass>()] { return cls; };
  request.Env = std::move(env);
  IWindsorContainer& container = WindsorContainer();
  request.Print = container.Resolve<IPrint>(kUserPrintServiceKey);
  SetPrintServiceEnv(request.Print.Get(), request.Env);
  SetPrintServiceCatalogue(request.Print.Get(), [catalogue = container.Resolve<IDesignReport>()] { return catalogue; });
  request.Progress = Bindings().Get<BDblProgressFactory>();
  request.Devices = Bindings().Get<BBatchDeviceFactory>();
  if (const BBatchMacroHost::Type host = Bindings().Get<BBatchMacroHost>()) request.Host = host();
  TBatchSettings& s = request.Settings;
  s.ExcelNumText = request.Env->Settings.OutExcelNumString;
  s.SheetNameRightLen = RegSysIni().ReadInteger(kPrintSection, "SheetNameRightLen", s.SheetNameRightLen);
  s.PrintLabel = GetPrintLabel();
  s.FooterText = GetFooterText();
  s.PrintLabelRight = GetPrintLabelRight();
  s.TbrRightWid = GetTbrRightWid();
  s.PrintMemoryLimitMB = PrintMemoryLimitMB(kDefaultPrintMemoryLimitMB);
  request.WorkingSetProbe = Bindings().Get<BWorkingSetProbe>();
  request.Inform = [box = MessageBoxService()](const std::string& text) {
    if (box) box->MessageBox(text, "", TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
  };
  return request;
}
