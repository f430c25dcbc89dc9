// The edge of the print engine: the one file of print/devices that reads the process.
#include "print/devices/PrintEnvStores.h"

#include "base/core/services/LogServer.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/PrinterInfo.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "host/MacroHostEnvStores.h"
#include "platform/process/Bindings.h"
#include "print/devices/ExcelServer.h"
#include "print/devices/PageInfo.h"

namespace {

constexpr const char* kPrintSection = "System\\Print";

// A registry value of the settings store; `def` when it is missing or does not read.
template <class Read, class T>
T ReadSetting(Read read, T def) {
  try {
    return read();
  } catch (const std::exception&) {
    return def;
  }
}

TPrintSettings SettingsFromStores() {
  TPrintSettings s;
  TRegSysIni& reg = RegSysIni();
  s.OutExcelType = static_cast<int32_t>(
      ReadSetting([&] { return reg.ReadReal(kPrintSection, "OutExcelType", s.OutExcelType); }, double(s.OutExcelType)));
  s.ExcelXRate = ReadSetting([&] { return reg.ReadReal(kPrintSection, "ExcelXRate", s.ExcelXRate); }, s.ExcelXRate);
  s.ExcelYRate = ReadSetting([&] { return reg.ReadReal(kPrintSection, "ExcelYRate", s.ExcelYRate); }, s.ExcelYRate);
  s.ExcelPageRate =
      ReadSetting([&] { return reg.ReadReal(kPrintSection, "ExcelPageRate", s.ExcelPageRate); }, s.ExcelPageRate);
  s.OutExcelNumString = reg.ReadBoolean(kPrintSection, "OutExcelNumString", s.OutExcelNumString);
  const bool autoSave = ReadSetting([&] { return reg.ReadBoolean("System", "AutoSaveTitle", false); }, false);
  s.AutoSaveTitle = ReadSetting([&] { return reg.ReadBoolean(kPrintSection, "AutoSaveTitle", autoSave); }, autoSave);
  s.TableFooter = ReadSetting([&] { return reg.ReadString("System", "TableFooter", s.TableFooter); }, s.TableFooter);
  s.PrintPosEpsilon = reg.ReadInteger("System", "PrintPosEpsilon", s.PrintPosEpsilon);
  s.DefaultExcelRate = reg.ReadInteger("System", "DefaultExcelRate", s.DefaultExcelRate);
  s.XmtzPre = SysIni().ReadString("system", "XmtzPre", s.XmtzPre);
  s.GznrPre = SysIni().ReadString("system", "GznrPre", s.GznrPre);
  s.Develope = reg.ReadBoolean("SYSTEM", "Develope", s.Develope);
  return s;
}

// The print-definition manager while one is registered in the service container.
ComPtr<IUsefPrintDefManager> PrintDefManagerOfContainer() {
  IWindsorContainer& container = WindsorContainer();
  if (!container.HasService<IUsefPrintDefManager>()) return {};
  try {
    return container.Resolve<IUsefPrintDefManager>();
  } catch (const std::exception& e) {
    TLogUtils::Error("", "打印表", e.what());
    return {};
  }
}

// The failure of an interactive print in the error box `box`.
void ShowPrintFailureIn(const std::shared_ptr<IMessageBoxService>& box, const std::string& text) {
  if (box) box->MessageBox(text, kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
}

}  // namespace

void ShowPrintFailureBox(const std::string& text) { ShowPrintFailureIn(MessageBoxService(), text); }

ComPtr<IPrintDevice> MakePrinterDevice() {
  const BPrinterDevice::Type make = Bindings().Get<BPrinterDevice>();
  return make ? make(PrinterInfoService()) : ComPtr<IPrintDevice>();
}

std::string PageSetupFileName() { return PageSetupFileNameFor(SysIni().IniFileName); }

std::shared_ptr<const TPrintEnv> PrintEnvFromStores() {
  auto env = std::make_shared<TPrintEnv>();
  const TSysDir& dirs = SysDir();
  env->SystemDir = dirs.System();
  env->WorkDir = dirs.Work();
  env->TemplateDir = dirs.MbDef();
  env->RootDir = dirs.RootPath();
  env->PageSetupFile = PageSetupFileName();
  env->Settings = SettingsFromStores();
  env->PrintDefManager = PrintDefManagerOfContainer();
  env->ExcelServerSetup = Bindings().Get<excel_server::BExcelServerSetup>();
  env->ReportFileInUse = [folders = ReportFoldersOfProcess()](const std::string& templateFile) {
    return folders.FileInUse(templateFile);
  };
  // The printer information of now goes with the environment: its devices and the default
  // printer's page are asked of it, not of the binding, when the print needs them.
  const std::shared_ptr<IPrinterInfo> printers = PrinterInfoService();
  if (const BPrinterDevice::Type make = Bindings().Get<BPrinterDevice>())
    env->PrinterDevice = [make, printers] { return make(printers); };
  env->DefaultPrinterPage = [printers] { return printers->PageInfo(""); };
  // The boxes bound now tell what goes wrong: a print asks no binding for them when it fails.
  env->ShowPrintFailure = [box = MessageBoxService()](const std::string& text) { ShowPrintFailureIn(box, text); };
  env->BusyCursor = [desktop = DesktopService()] {
    return std::static_pointer_cast<void>(std::make_shared<TBusyCursor>(desktop));
  };
  env->Warn = [warnings = WarningBoxService()](const std::string& text) {
    if (warnings) warnings->ShowWarningMsg(text, 0);
  };
  env->HandleEvents = ProcessEventPump();
  env->MacroHost = MacroHostEnvFromProcess();
  return env;
}
