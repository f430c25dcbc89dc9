// The structure of the batch run: nothing below its edge (ProcessBatchRequest) reads a
// binding, a setting or a service, or calls back into the dialog. The check reads the sources
// only, so it links nothing of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/structure/ProcessReads.h"
#include "testsupport/SourceScan.h"

namespace fs = std::filesystem;

namespace {

// -- The structure of the batch run ----------------------------------------------------------------

// BatchRequest.cpp is the edge and the only file of the batch folder that may read the process.

// "line: why" for every forbidden use in `text`.
std::vector<std::string> ForbiddenUses(std::string_view text) { return ::ForbiddenUses(text, kForbidden); }

TEST(BatchStructure, TheCheckFindsEveryKindOfForbiddenUse) {
  struct Case {
    const char* Planted;
    const char* Found;  // "" when the line is allowed
  };
  const Case cases[] = {
      {R"(  if (RegSysIni().ReadBoolean("System\\Print", "OutExcelNumString", true)) x();)", "1: the settings store"},
      {R"(  run.Host = Bindings().Get<BBatchMacroHost>();)", "1: the binding set"},
      {R"(  ComPtr<IPrint> p = WindsorContainer().Resolve<IPrint>(kUserPrintServiceKey);)", "1: the service container"},
      {R"(  MessageBoxService()->MessageBox(kMsgNoReportsTicked, "", b, t);)", "1: the message box service"},
      {R"(  const std::string f = GetDialogPath("EXLOUPUTPATH", true, "");)", "1: a remembered folder"},
      {R"(  if (GetPrintLabel()) grid->SetAddBottom(GetFooterText(), 0, 0);)", "1: a print setting"},
      {R"(  CommitDocsOnMemLimit(project, doc, nullptr, 1);)", "1: a memory check that reads its limit setting"},
      {R"(    ProcessPendingEvents();)", "1: the process's event pump"},
      {R"(  TBatchRequest again = ProcessBatchRequest(path, target, mode);)", "1: the edge"},
      {R"(  if (!FSelection.WholeViewActive()) FSelection.RebuildWholeView();)", "1: the dialog"},
      {R"(#include "base/core/settings/SettingsFuncs.h")", "1: a header of settings, bindings, services or the dialog"},
      // Allowed: what the request carries, comments and texts naming the forbidden things,
      // the edge's declaration.
      {R"(  CommitDocsOnMemLimit(project, doc, nullptr, run.MemLimit);)", ""},
      {R"(    if (FHandleEvents) FHandleEvents(); else env.PumpEvents(); events->ProcessPendingEvents();)", ""},
      {R"(  if (run.Request.Settings.ExcelNumText) FExcel->SetNumDefaultFmt("@");  // not RegSysIni())", ""},
      {R"(  const char* text = "Bindings() are read by the edge";)", ""},
      {R"(TBatchRequest ProcessBatchRequest(const std::string& path, int32_t target, int32_t mode);)", ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> found = ForbiddenUses(c.Planted);
    EXPECT_EQ(found.empty() ? std::string() : found.front(), c.Found) << c.Planted;
  }
  // A planted use in a file of many lines is found at its line.
  const std::string file = "#include \"PrintMan/batch/BatchRunner.h\"\n// Bindings() in a comment\n"
                           "void F() {\n  /* RegSysIni() */\n  auto box = MessageBoxService();\n}\n";
  EXPECT_EQ(ForbiddenUses(file), std::vector<std::string>{"5: the message box service"});
}

TEST(BatchStructure, NothingBelowTheEdgeReadsTheProcessOrTheDialog) {
  int scanned = 0;
  // BatchRequest.cpp is the edge.
  for (const std::string& use :
       ForbiddenUsesInFolder(fs::path(LUMTREX_SOURCE_DIR) / "PrintMan/batch", kForbidden, scanned, "BatchRequest.cpp"))
    ADD_FAILURE() << use;
  EXPECT_GE(scanned, 9) << "the runner, its header, the request, naming, header and footer, devices";
}

}  // namespace
