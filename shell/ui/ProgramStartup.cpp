#include "shell/ui/ProgramStartup.h"

#include <QGuiApplication>
#include <filesystem>

#include "base/core/crypto/Blowfish.h"
#include "base/core/crypto/EncryptBase.h"
#include "base/core/services/LogServer.h"
#include "base/core/settings/InstallPaths.h"
#include "base/core/settings/SysIni.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "print/ExcelServer.h"
#include "PrintMan/PrintLaunchers.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/PrintSelectModel.h"
#include "shell/ShellModule.h"
#include "shell/ZivFilerApp.h"
#include "shell/ZivFilerChildFrm.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/MyMainFormIntf.h"
#include "shell/ui/SmallForms.h"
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

std::unique_ptr<TMainFormView> CreateProgramWindow() {
  TBindings& bindings = Bindings();
  // Enciphered packets of encode type 1 use Blowfish.
  EnDataCipherClass = &TBlowfish::StaticClass();
  // The program's log; its level is the registry's "System"/"LogLevel".
  InitLogServer("", -1, bindings);
  RegisterZivFilerMacroHost(bindings);
  if (!StartupValues().HasTitle) QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
  auto window = std::make_unique<TMainFormView>();
  bindings.Bind<BMainFormIntf>(&window->MainFormObject());
  if (window->RunLibFailed()) {
    bindings.Unbind<BMainFormIntf>();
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
  window.reset();
  Bindings().Unbind<BMainFormIntf>();
}
