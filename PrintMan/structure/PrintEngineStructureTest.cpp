// The structure of the print engine a print run reaches: its tables, devices, print data
// sources, the print service and the preview read no binding, setting, folder or service of
// the process.
// Whoever starts a print fills a print environment
// (print/devices/PrintEnv.h) and hands it down; the few files that fill it, or that only open
// windows for the shell, are the edges named below, each with its reason. The check reads the
// sources only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PrintMan/structure/ProcessReads.h"
#include "testsupport/SourceScan.h"

namespace fs = std::filesystem;

namespace {

// A file of a scanned folder that may read the process, and why.
struct TAllowedEdge {
  const char* File;    // folder and file name from the source root
  const char* Reason;
};

const TAllowedEdge kAllowedEdges[] = {
    {"print/devices/PrintEnvStores.h", "declares what fills the print environment, for the places that start a print"},
    {"print/devices/PrintEnvStores.cpp", "fills the print environment from the stores, bindings and container"},
    {"print/tables/RichEditTableView.cpp", "the window's editor view of a rich-text page, bound by print/ui"},
    {"PrintMan/service/UserPrintShell.cpp",
     "the print service as the container makes it for the shell and the tools, and the windows it opens"},
    {"PrintMan/service/PrintService.cpp", "the shell's print commands resolve the print service"},
    {"PrintMan/service/PrintManagerStores.cpp",
     "the print manager the container makes reads its folders from the stores, and the catalogue the personal work "
     "folder"},
    {"PrintMan/service/PrintParamEditors.cpp",
     "the print-definition editor's tables open the date picker, the formula dialog and the move question there"},
    {"PrintMan/sources/PrintDataSourceModule.cpp",
     "the start-up binds the data source class, and a print service's environment names the class bound"},
    {"PrintMan/preview/ObjDebugMacroWvk.cpp",
     "the macro host class the shell may bind: it tells a macro's error in the message box, as its base class in host/ "
     "does"},
};

// A use a file may make without being an edge: the header of the binding set in headers that
// declare a slot the start-up binds (declaring is not reading), the INI-file settings object a
// page-setup file is read through, and the record type of the print manager's register.
const std::pair<const char*, const char*> kAllowedIncludes[] = {
    {"print/devices/ColorDefs.h", "platform/process/Bindings.h"},
    {"print/devices/LineType.h", "platform/process/Bindings.h"},
    {"print/devices/PrintProgress.h", "platform/process/Bindings.h"},
    {"print/devices/PageRecords.h", "base/core/settings/SysIni.h"},
    {"PrintMan/service/PrintManager.h", "base/core/settings/SettingsRecords.h"},
};

// The folders the print run reaches and that are free of reads, with the fewest files each
// holds below its edges (a folder moved or emptied fails); the rest of the run's folders are
// checked as they are freed.
const struct {
  const char* Path;
  int MinFiles;
} kFolders[] = {{"print/devices", 10}, {"print/tables", 10}, {"PrintMan/sources", 10}, {"PrintMan/service", 10},
                {"PrintMan/preview", 8}};

// "line: why" for every forbidden use in the text of `file` (folder and name from the source
// root) that no allowance covers.
std::vector<std::string> UnallowedUses(const std::string& file, std::string code) {
  // An allowed include line is blanked, its line kept, so only it is let pass.
  for (const auto& [allowedFile, header] : kAllowedIncludes) {
    const std::string line = std::string("#include \"") + header + "\"";
    if (file == allowedFile)
      if (const size_t at = code.find(line); at != std::string::npos) code.replace(at, line.size(), "");
  }
  return ForbiddenUses(code, kForbidden);
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "folder/file:line: why" for every forbidden use in the folder's files that no allowance
// covers; the edges are not read.
std::vector<std::string> UnallowedUsesInFolder(const fs::path& root, const std::string& folder, int& scanned) {
  std::set<std::string> edges;
  for (const TAllowedEdge& e : kAllowedEdges) edges.insert(e.File);
  std::vector<std::string> found;
  scanned = 0;
  for (const auto& entry : fs::directory_iterator(root / folder)) {
    const std::string file = folder + "/" + entry.path().filename().string();
    if (!entry.is_regular_file() || edges.count(file)) continue;
    ++scanned;
    for (const std::string& use : UnallowedUses(file, FileText(entry.path()))) found.push_back(file + ":" + use);
  }
  return found;
}

TEST(PrintStructure, NothingBelowTheEdgeReadsTheProcessOrTheDialog) {
  const fs::path root(LUMTREX_SOURCE_DIR);
  for (const auto& folder : kFolders) {
    int scanned = 0;
    for (const std::string& use : UnallowedUsesInFolder(root, folder.Path, scanned)) ADD_FAILURE() << use;
    EXPECT_GE(scanned, folder.MinFiles) << folder.Path;
  }
  // Every edge named is a file of a scanned folder or of one still to be freed.
  for (const TAllowedEdge& e : kAllowedEdges) EXPECT_TRUE(fs::is_regular_file(root / e.File)) << e.File << ": " << e.Reason;
}

// The check fails on a real line: the lines of the engine, the print data sources, the print
// service and the preview as they read the page-setup file, the settings, the folders, the
// binding, the container, the message box, the printer information and the stores' print
// environment before these were handed in, each
// planted into its file as it stands now, are found at their line; an allowed include in
// another file than its own is too.
TEST(PrintStructure, TheCheckFailsOnAPlantedRead) {
  const fs::path root(LUMTREX_SOURCE_DIR);
  struct Case {
    const char* File;
    const char* Line;
    const char* Found;
  };
  const Case cases[] = {
      {"print/devices/PageInfo.cpp", "std::string PageSetupFileName() { return PageSetupFileNameFor(SysIni().IniFileName); }",
       "the settings store"},
      {"print/tables/PrintTableBase.cpp", "    return RegSysIni().ReadReal(kPrintSection, name, def);", "the settings store"},
      {"print/tables/PrintTable.cpp", "  const std::string& folder = SysDir().System();", "the program's folders"},
      {"print/tables/PrintTable.cpp", "  IWindsorContainer& container = WindsorContainer();", "the service container"},
      {"print/devices/ExcelServer.cpp", "  if (BExcelServerSetup::Type setup = Bindings().Get<BExcelServerSetup>()) setup();",
       "the binding set"},
      {"print/tables/PrintTableBase.cpp", "#include \"base/core/settings/SysIni.h\"",
       "a header of settings, bindings, services or the dialog"},
      {"print/devices/ColorDefs.h", "#include \"base/core/settings/SysIni.h\"",
       "a header of settings, bindings, services or the dialog"},
      {"print/devices/PageInfo.h", "#include \"platform/process/Bindings.h\"",
       "a header of settings, bindings, services or the dialog"},
      {"PrintMan/sources/PrintDataSource.cpp", "  const std::string& folder = SysDir().System();", "the program's folders"},
      {"PrintMan/sources/PrintDataSource.cpp",
       "  const TPrintDataSourceClass* cls = Bindings().Get<BPrintDataSourceClass>();", "the binding set"},
      {"PrintMan/sources/PrintDataSourceQz.cpp",
       "  if (RegSysIni().ReadBoolean(\"SYSTEM\", \"Develope\", false)) DumpModel(model);", "the settings store"},
      {"PrintMan/sources/PrintDataSourceQz.cpp", "#include \"base/core/settings/SysIni.h\"",
       "a header of settings, bindings, services or the dialog"},
      {"print/devices/ExcelDevice.cpp", "  TPrinterPageInfo page = PrinterInfoService()->PageInfo(\"\");",
       "the printer information service"},
      {"print/devices/PdfDevice.cpp", "  TPrinterPageInfo page = PrinterInfoService()->PageInfo(\"\");",
       "the printer information service"},
      {"print/devices/ExcelDevice.cpp", "    ProcessPendingEvents();", "the process's event pump"},
      {"print/tables/PrintTableBase.cpp", "  ProcessPendingEvents();", "the process's event pump"},
      {"PrintMan/service/PrintManager.cpp", "  std::string folder = RegSysIni().ReadString(\"SysPath\", \"PRIWORKDIR\", \"\");",
       "the settings store"},
      {"PrintMan/service/PrintManager.cpp", "  if (folder.empty()) folder = SysDir().Work() + \"个人环境/\";",
       "the program's folders"},
      {"PrintMan/service/PrintManager.cpp", "  if (ownerType == kOwnerSys) return SysDir().System();", "the program's folders"},
      {"PrintMan/service/PrintManager.cpp", "#include \"base/core/settings/SysIni.h\"",
       "a header of settings, bindings, services or the dialog"},
      {"PrintMan/service/PrintParamTables.cpp",
       "  if (const TParamDatePickerFactory& make = Bindings().Get<BParamDatePicker>())", "the binding set"},
      {"PrintMan/service/PrintParamTables.cpp", "  const TFomulaEditor& edit = Bindings().Get<BFomulaEditor>();",
       "the binding set"},
      {"PrintMan/service/PrintParamTables.cpp",
       "    answer = MessageBoxService()->MessageBox(kAskMoveAsChild, kCaptionConfirm, TMsgDlgButtons::mbYesNoCancel,",
       "the message box service"},
      {"PrintMan/service/PrintParamTables.cpp", "#include \"base/core/services/UiServices.h\"",
       "a header of settings, bindings, services or the dialog"},
      {"PrintMan/service/UserPrintLinks.cpp",
       "  ComPtr<IDesignReport> design = WindsorContainer().Resolve<IDesignReport>();", "the service container"},
      {"PrintMan/service/UserPrintLinks.cpp", "#include \"base/core/services/WindsorContainer.h\"",
       "a header of settings, bindings, services or the dialog"},
      {"PrintMan/preview/PreviewReport.cpp", "  const TDsgReportLookup& lookup = Bindings().Get<BDsgReportLookup>();",
       "the binding set"},
      {"PrintMan/preview/PreviewReport.cpp", "  if (ComPtr<IPrint> service = WindsorContainer().Resolve<IPrint>()) {",
       "the service container"},
      {"PrintMan/preview/PreviewReport.cpp",
       "    FOwnedTable = TUserDefPrintTable::CreateTbl(FDoc, FRptFileName, FDataNode.Node, PrintEnvFromStores());",
       "what fills the print environment from the stores"},
      {"PrintMan/preview/PreviewReport.cpp", "  report->Paper.SaveToFile(PageSetupFileName(), report->PageNum());",
       "what fills the print environment from the stores"},
      {"PrintMan/preview/PreviewReport.cpp", "#include \"base/core/settings/SysDir.h\"",
       "a header of settings, bindings, services or the dialog"},
      {"PrintMan/preview/PreviewModel.cpp", "  const std::shared_ptr<const TPrintEnv> env = PrintEnvFromStores();",
       "what fills the print environment from the stores"},
      {"PrintMan/preview/PreviewModel.cpp",
       "    if (excel && PrintEnvFromStores()->Settings.OutExcelNumString) excel->SetNumDefaultFmt(\"@\");",
       "what fills the print environment from the stores"},
      {"PrintMan/preview/PreviewModel.cpp",
       "  const std::string setup = FTable ? FTable->PrintEnv().PageSetupFile : PageSetupFileName();",
       "what fills the print environment from the stores"},
      {"PrintMan/preview/PreviewModel.cpp", "#include \"print/devices/PrintEnvStores.h\"",
       "the header of what fills the print environment from the stores"},
      {"PrintMan/sources/PrintDataSource.cpp",
       "  FPrintSourceMac = TObjDebugMacro::CreateHost(MacroHostEnvFromProcess());",
       "what fills a macro host's environment from the process"},
      {"print/tables/PrintTable.cpp", "#include \"host/MacroHostEnvStores.h\"",
       "what fills a macro host's environment from the process"},
  };
  for (const Case& c : cases) {
    const std::string text = FileText(root / c.File);
    ASSERT_FALSE(text.empty()) << c.File;
    EXPECT_TRUE(UnallowedUses(c.File, text).empty()) << c.File << " as it stands";
    const auto line = std::count(text.begin(), text.end(), '\n') + 1;
    // Found at the planted line only, for the reason named (a line may read more than one thing).
    const std::string at = std::to_string(line) + ": ";
    const std::vector<std::string> found = UnallowedUses(c.File, text + c.Line + "\n");
    EXPECT_NE(std::find(found.begin(), found.end(), at + c.Found), found.end()) << c.File << ": " << c.Line;
    for (const std::string& use : found) EXPECT_EQ(use.rfind(at, 0), 0u) << c.File << ": " << use;
  }
}

}  // namespace
