#include "shell/ui/ProgramStartup.h"

#include <QGuiApplication>
#include <QIcon>
#include <filesystem>

#include "base/core/crypto/Blowfish.h"
#include "base/core/crypto/EncryptBase.h"
#include "base/core/services/LogServer.h"
#include "base/core/settings/InstallPaths.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "platform/AppPaths.h"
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
#include "biddata/load/BidCheck.h"
#include "biddata/load/BidFuncs.h"
#include "startup/ui/GuiStartup.h"

namespace {

std::string ProgramFolder() {
  std::string folder = std::filesystem::path(platform::ProgramFilePath()).parent_path().string();
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

constexpr TStartupStep kProgramStartup[] = {
    {"modules", [](TBindings& b) { RunStartup(GuiStartup(), b); }},
    {"startup_init",
     [](TBindings&) {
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
    // the user has no usable registration of it.
    {"spreadsheet_server",
     [](TBindings& b) {
       b.Bind<excel_server::BExcelServerSetup>(
           [] { excel_server::RegisterShippedServer(install_paths::TabulexLibrary(ProgramFolder())); });
     }},
    // Once the main window exists: the print module's registrations and services.
    {"print_hook", [](TBindings& b) { b.Bind<BStartupHook>([&b] { InitPrintManModule(b); }); }},
};

}  // namespace

std::span<const TStartupStep> ProgramStartup() { return kProgramStartup; }

namespace {

// What the main window is to the rest of the program: the main-form object, its macro host as
// the application macro host, the document of its active document window (the bid macro
// functions), and the view that takes its messages.
void BindProgramWindow(TBindings& bindings, TMainFormView& window) {
  bindings.Bind<BMainFormIntf>(&window.MainFormObject());
  bindings.Bind<BAppMacroHost>(window.AppMacroHost());
  bindings.Bind<BActiveChildDocFunc>([w = &window]() -> TDoc* {
    TZivFilerChildHost* child = w->ActiveForm();
    return child && child->Frm() ? child->Frm()->CurDoc() : nullptr;
  });
  bindings.Bind<BBidMainWindow>(window.ViewHandle());
}

void UnbindProgramWindow(TBindings& bindings) {
  bindings.Unbind<BMainFormIntf>();
  bindings.Unbind<BAppMacroHost>();
  bindings.Unbind<BActiveChildDocFunc>();
  bindings.Unbind<BBidMainWindow>();
}

}  // namespace

std::unique_ptr<TMainFormView> CreateProgramWindow() {
  TBindings& bindings = Bindings();
  // Enciphered packets of encode type 1 use Blowfish.
  EnDataCipherClass = &TBlowfish::StaticClass();
  // The program's log; its level is the registry's "System"/"LogLevel".
  InitLogServer("", -1, bindings);
  RegisterZivFilerMacroHost(bindings);
  if (!StartupValues().HasTitle) QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
  auto window = std::make_unique<TMainFormView>();
  BindProgramWindow(bindings, *window);
  if (window->RunLibFailed()) {
    UnbindProgramWindow(bindings);
    return nullptr;
  }
  if (const auto& hook = bindings.Get<BStartupHook>()) hook();
  TTipState& tips = StartupValues().Tips;
  ShowTip(tips, window.get());
  WriteTips(tips, RegSysIni());
  window->show();
  return window;
}

void ReleaseProgramWindow(std::unique_ptr<TMainFormView> window) {
  // The window's links go before the window; the main-form object stays while it closes.
  Bindings().Unbind<BAppMacroHost>();
  Bindings().Unbind<BActiveChildDocFunc>();
  Bindings().Unbind<BBidMainWindow>();
  window.reset();
  Bindings().Unbind<BMainFormIntf>();
}
