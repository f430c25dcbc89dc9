#include "shell/ui/ProgramStartup.h"

#include <QGuiApplication>
#include <filesystem>

#include "base/core/settings/SysIni.h"
#include "platform/AppPaths.h"
#include "shell/ShellModule.h"
#include "shell/ZivFilerApp.h"
#include "shell/ZivFilerChildFrm.h"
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
};

}  // namespace

std::span<const TStartupStep> ProgramStartup() { return kProgramStartup; }
