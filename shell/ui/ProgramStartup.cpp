#include "shell/ui/ProgramStartup.h"

#include <QGuiApplication>
#include <QIcon>
#include <algorithm>
#include <iterator>
#include <filesystem>

#include "base/core/crypto/Blowfish.h"
#include "base/core/crypto/EncryptBase.h"
#include "base/core/services/LogServer.h"
#include "base/core/settings/InstallPaths.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "platform/files/AppPaths.h"
#include "platform/Exception.h"
#include "print/devices/ExcelServer.h"
#include "PrintMan/service/PrintLaunchers.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/tree/PrintSelectModel.h"
#include "shell/AppMacroHostLink.h"
#include "shell/ShellModule.h"
#include "shell/ZivFilerApp.h"
#include "shell/ZivFilerChildFrm.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/MyMainFormIntf.h"
#include "shell/ui/SelectGcDlg.h"
#include "shell/ui/SmallForms.h"
#include "shell/ui/ZivFilerChildHost.h"
#include "doc/app/MainFormIntf.h"
#include "OnlineUpGrade/ui/VqNewsFrame.h"
#include "PrintMan/ui/PrintManUi.h"
#include "base/ui/BaseUi.h"
#include "biddata/ui/BidDataUi.h"
#include "doc/model/ObjManager.h"
#include "doc/ui/DocUi.h"
#include "host/ui/MacroUi.h"
#include "print/PrintModule.h"
#include "print/ui/PrintUi.h"
#include "startup/HeadlessStartup.h"
#include "tables/ui/TablesUi.h"

namespace {

std::string ProgramFolder() {
  std::string folder = std::filesystem::path(platform::ProgramFilePath()).parent_path().string();
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The main window between its creation and the end of the start-up, when the program takes it.
std::unique_ptr<TMainFormView>& StartingWindow() {
  static std::unique_ptr<TMainFormView> window;
  return window;
}

// What the main window is to the rest of the program: the main-form object, its macro host as
// the application macro host, and the view that takes its messages.
void BindProgramWindow(TBindings& bindings, TMainFormView& window) {
  bindings.Bind<BMainFormIntf>(&window.MainFormObject());
  bindings.Bind<BAppMacroHost>(window.AppMacroHost());
  bindings.Bind<BBidMainWindow>(window.ViewHandle());
}

void UnbindProgramWindow(TBindings& bindings) {
  bindings.Unbind<BAppMacroHost>();
  bindings.Unbind<BBidMainWindow>();
  bindings.Unbind<BMainFormIntf>();
}

// The program's start-up, in order: every module's registrations and Qt side (in the order of
// the layers), the shell's modules, then the program body up to the shown main window.
const TStartupStep kProgramStartup[] = {
    kSignalsStep,
    kMemoryStep,
    kMacroStep,
    kDocStep,
    kTablesStep,
    kBidDataStep,
    {"print", InitPrintModule},
    {"base_ui", InstallBaseUi},
    {"doc_ui", InstallDocUi},
    {"macro_ui", InstallMacroUi},
    {"tables_ui", InstallTablesUi},
    {"print_ui", InstallPrintUi},
    {"PrintMan_ui", InstallPrintManUi},
    {"biddata_ui", InstallBidDataUi},
    {"OnlineUpGrade_ui", [](TBindings&) { RegisterVqNewsTables(GlobalObjManager()); }},
    {"startup_init",
     [](TBindings&) {
       // A settings store whose file cannot be read or does not parse is told once; the program
       // starts with the defaults and leaves the file as it is.
       ReportUnreadableSettingsStores();
       // What killed sessions left in the temporary folder goes now, whether or not this
       // session opens a file.
       RemoveKilledSessionsTempFolders();
       RunStartupInit(ProgramFolder());
       if (StartupValues().HasTitle)
         QGuiApplication::setApplicationDisplayName(QString::fromStdString(StartupValues().TitleText));
       // The OEM pack's icon, else the installation's, is every window's icon.
       const QIcon icon = ProgramIcon(StartupValues().Icon);
       if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
     }},
    {"shell_pages", [](TBindings&) { RegisterShellPages(); }},
    {"child_form", [](TBindings&) { RegisterZivFilerChildForm(); }},
    {"working_folder",
     [](TBindings&) {
       std::error_code ec;
       std::filesystem::current_path(ProgramFolder(), ec);
     }},
    {"bid_tables",
     [](TBindings&) {
       InitExFileExts(RegSysIni(), SysIni());
       WriteProgramPath(platform::ProgramFilePath());
     }},
    {"app_macro", RegisterAppMacroHost},
    // The tables' calculation hooks and the batch print run in the main window's macro host.
    {"app_macro_links", RegisterAppMacroHostLinks},
    // The project selection dialog of SELECTGC and SELECTGCLIST.
    {"select_gc", [](TBindings&) { RegisterShellUi(WindsorContainer()); }},
    // The export command opens the batch print dialog with the selection file of the opened
    // bid file (one per full path).
    {"batch_print",
     [](TBindings& b) {
       b.Bind<BBatchPrintLauncher>([](const std::string& openedFile, TDoc* doc) {
         const TPrintSelectLauncher& launch = Bindings().Get<BPrintSelectLauncher>();
         if (!launch) throw Exception(kMsgPrintSelectNotAvailable);
         std::vector<std::string> tables, defs;
         launch(doc, tables, defs, openedFile.empty() ? std::string() : printman::SelectionFileFor(openedFile));
       });
     }},
    // Workbook output first registers the spreadsheet server that ships with the program when
    // the user has no usable registration of it; for the run, told as a settings store is,
    // where the registration file cannot be written.
    {"spreadsheet_server",
     [](TBindings& b) {
       b.Bind<excel_server::BExcelServerSetup>([] {
         excel_server::RegisterShippedServer(install_paths::TabulexLibrary(ProgramFolder()),
                                             [](const std::string& file, const std::string& why) {
                                               ReportUnwritableStore(file, why);
                                             });
       });
     }},
    // The program body. Enciphered packets of encode type 1 use Blowfish.
    {"cipher", [](TBindings&) { EnDataCipherClass = &TBlowfish::StaticClass(); }},
    // The program's log; its level is the registry's "System"/"LogLevel".
    {"log_server", [](TBindings& b) { InitLogServer("", -1, b); }},
    {"macro_host", RegisterZivFilerMacroHost},
    {"title",
     [](TBindings&) {
       if (!StartupValues().HasTitle) QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
     }},
    // A window whose run library failed has told the user so; the program ends.
    {"main_window",
     [](TBindings& b) {
       auto window = std::make_unique<TMainFormView>();
       BindProgramWindow(b, *window);
       if (window->RunLibFailed()) {
         UnbindProgramWindow(b);
         throw TStartupStopped();
       }
       StartingWindow() = std::move(window);
     }},
    // The print module's registrations (the user-defined print table 21600 among them) come
    // once the main window exists.
    {"print_module", InitPrintManModule},
    {"tips",
     [](TBindings&) {
       TTipState& tips = StartupValues().Tips;
       ShowTip(tips, StartingWindow().get());
       WriteTips(tips, RegSysIni());
     }},
    {"show", [](TBindings&) { StartingWindow()->show(); }},
};

// The program body begins with its first step, "cipher".
size_t FirstBodyStep() {
  static const size_t first = static_cast<size_t>(
      std::find_if(std::begin(kProgramStartup), std::end(kProgramStartup),
                   [](const TStartupStep& step) { return step.Name == "cipher"; }) -
      std::begin(kProgramStartup));
  return first;
}

}  // namespace

std::span<const TStartupStep> ProgramStartup() { return kProgramStartup; }

std::span<const TStartupStep> ProgramModules() { return ProgramStartup().first(FirstBodyStep()); }

std::unique_ptr<TMainFormView> CreateProgramWindow() {
  TBindings& bindings = Bindings();
  try {
    RunStartup(ProgramStartup().subspan(FirstBodyStep()), bindings);
  } catch (const TStartupStopped&) {
    return nullptr;
  } catch (...) {
    // A step after the window's creation failed: the window goes with its links.
    if (StartingWindow()) ReleaseProgramWindow(std::move(StartingWindow()));
    throw;
  }
  return std::move(StartingWindow());
}

std::unique_ptr<TMainFormView> StartProgram() {
  RunStartup(ProgramModules(), Bindings());
  return CreateProgramWindow();
}

void ReleaseProgramWindow(std::unique_ptr<TMainFormView> window) {
  // The window's links go before the window; the main-form object stays while it closes.
  Bindings().Unbind<BAppMacroHost>();
  Bindings().Unbind<BBidMainWindow>();
  window.reset();
  Bindings().Unbind<BMainFormIntf>();
}
