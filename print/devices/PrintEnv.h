// TPrintEnv: what the print engine of one print works from beyond its tables and devices: the
// program's folders, the page-setup file, the print settings of the settings stores, the
// print-definition manager, the spreadsheet server's set-up, the printer device and the system
// printer's page. Whoever
// starts a print (the batch run's request, the preview, the window's print command, a tool)
// fills one value from the process's stores (PrintEnvStores.h) and hands it down; below that,
// the engine reads nothing of the process. A default value is the engine's built-in defaults:
// no folders, no page-setup file (every page setup at its defaults), no manager, no printer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/core/services/PrinterInfo.h"
#include "platform/objects/Interface.h"
#include "print/devices/PrintDevice.h"

namespace printman {
struct TPrintDataSourceClass;
}
struct TMacroHostEnv;

// The print-definition manager of the report resources: maps a report macro file's name to
// its real path. It registers itself in the service container; whoever fills a print
// environment takes it from there while it is registered.
class IUsefPrintDefManager : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IUsefPrintDefManager, IInterface, "{59E17A61-FB2E-49CB-90A2-863C1ADBD27F}")
public:
  // The real path of the report macro file `name` in `path`; 0 on success, else an error code.
  virtual int32_t GetMacRealPath(const std::string& name, std::string& path) = 0;
};

// The print settings of the settings stores, with the defaults each has when it is not set.
struct TPrintSettings {
  int32_t OutExcelType = 1;           // System\Print OutExcelType: the cell tables' workbook writer
  double ExcelXRate = 100;            // System\Print ExcelXRate, % (before a page setup gives its own)
  double ExcelYRate = 100;            // System\Print ExcelYRate, %
  double ExcelPageRate = 100;         // System\Print ExcelPageRate, %
  bool OutExcelNumString = true;      // System\Print OutExcelNumString: workbook numbers written as text
  bool AutoSaveTitle = false;         // System\Print AutoSaveTitle, else System AutoSaveTitle
  std::string TableFooter = "墨岚软件";  // System TableFooter: the bottom-right text of cell tables
  int32_t PrintPosEpsilon = 5;        // System PrintPosEpsilon: workbook cell positions this close are one
  int32_t DefaultExcelRate = 98;      // System DefaultExcelRate, %
  std::string XmtzPre = "【项目特征】";  // INI system XmtzPre: the bill source's project-features heading
  std::string GznrPre = "【工作内容】";  // INI system GznrPre: the bill source's work-content heading
  bool Develope = false;              // SYSTEM Develope: the bill source dumps its model to the work folder
};

struct TPrintEnv {
  std::string SystemDir;    // the system folder (print macro library, scripts); "" none
  std::string WorkDir;      // the user's work folder (workbooks a table writes of itself)
  std::string TemplateDir;  // the template folder (print-definition and report files)
  std::string RootDir;      // the program folder (named print definitions)
  // The page-setup file (X_PD.ini beside the program's INI file); "" none: defaults.
  std::string PageSetupFile;
  TPrintSettings Settings;
  // The print-definition manager while one is registered; none: macros are looked for as named.
  ComPtr<IUsefPrintDefManager> PrintDefManager;
  // Run before each workbook object of the spreadsheet server is made; none: nothing to run.
  std::function<void()> ExcelServerSetup;
  // The file a report template is read from: the user's copy when one exists, below the report
  // folders read when the environment is filled (SysDir.h's TReportFolders); none: the template
  // itself.
  std::function<std::string(const std::string& templateFile)> ReportFileInUse;
  // Makes a new device of the system printer, over the printer information of whoever filled
  // the environment; none: no printing support.
  std::function<ComPtr<IPrintDevice>()> PrinterDevice;
  // The page of the system's default printer as it is set up now (raises when there is none),
  // asked of the printer information of whoever filled the environment when a PDF or workbook
  // device starts from it; none: the virtual printer's page.
  std::function<TPrinterPageInfo()> DefaultPrinterPage;
  // Tells the user why an interactive print failed (the error box); none: the failure is raised.
  std::function<void(const std::string& text)> ShowPrintFailure;
  // Shows the busy cursor while the answer is held; none: nothing shown.
  std::function<std::shared_ptr<void>()> BusyCursor;
  // The print data source class the program binds (PrintMan/sources/PrintDataSource.h), asked
  // when a report's print data is made; none: the base class, which produces no data.
  std::function<const printman::TPrintDataSourceClass*()> PrintDataSourceClass;
  // Shows a warning that needs no answer (a print definition that does not compile); none: untold.
  std::function<void(const std::string& text)> Warn;
  // Lets the windows handle what queued up while a long write keeps the thread busy; none:
  // nothing.
  std::function<void()> HandleEvents;
  // What the macro hosts of the print's tables and data sources work from (host/ObjDebugMacro.h):
  // the folders their macros ask for, the host class, the XML cache; none: the hosts' built-in
  // environment.
  std::shared_ptr<const TMacroHostEnv> MacroHost;

  // The file `templateFile` is read from.
  std::string ReportFile(const std::string& templateFile) const {
    return ReportFileInUse ? ReportFileInUse(templateFile) : templateFile;
  }
  // The default printer's page, or the virtual printer's without DefaultPrinterPage.
  TPrinterPageInfo PrinterPage() const { return DefaultPrinterPage ? DefaultPrinterPage() : VirtualPrinterPageInfo(); }
  // Runs HandleEvents when there is one.
  void PumpEvents() const {
    if (HandleEvents) HandleEvents();
  }
  // A new printer device, or none without PrinterDevice.
  ComPtr<IPrintDevice> NewPrinterDevice() const { return PrinterDevice ? PrinterDevice() : ComPtr<IPrintDevice>(); }
};

// The one shared environment of built-in defaults (never null).
const std::shared_ptr<const TPrintEnv>& DefaultPrintEnv();
