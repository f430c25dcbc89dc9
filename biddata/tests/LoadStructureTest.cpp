// The structure of the load road: nothing in biddata/load shows a message box or reaches one
// through a process-wide slot, and nothing reads a binding, a setting, a service or the
// process's main thread (the load thread is given the one it reports to); the
// pre-check, the loader and the load thread tell the user through their load context's Ask and
// take what they need of the process from the context, which the shell and the tools fill.
#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/SourceScan.h"

namespace fs = std::filesystem;

namespace {

const TForbiddenUse kForbidden[] = {
    {R"(\bMessageBoxService\s*\()", "the message box service"},
    {R"(\bB(MessageBox|WarningBoxes|InputBox)\b)", "a box slot"},
    {R"(\b(\w*MessageBox|MessageDlg|ShowMessage|ShowTipBox)\s*\()", "a message box"},
    {R"(\bQMessageBox\b)", "Qt's message box"},
    {R"(\bSendToMainThread\s*\()", "a call on the GUI thread"},
    {R"(\bBindings\s*\(\s*\))", "the binding set"},
    {R"(\b(Reg)?SysIni\s*\(\s*\))", "the settings store"},
    {R"(\bSysDir\s*\(\s*\))", "the system folders"},
    {R"(\bWindsorContainer\s*\(\s*\))", "the service container"},
    {R"(\bMainThreadDispatcher\s*\(\s*\))", "the process's main-thread dispatcher"},
    {R"((^|[^>.:\w])ProcessPendingEvents\s*\(\s*\))", "the process's event pump"},
    {R"(#\s*include\s*"(platform/process/Bindings\.h|base/core/settings/(SysIni|SysDir)\.h|base/core/services/WindsorContainer\.h))",
     "a header of bindings, settings or services"},
};

std::vector<std::string> LoadForbiddenUses(std::string_view text) { return ForbiddenUses(text, kForbidden); }

TEST(BidLoadStructure, TheCheckFindsEveryKindOfForbiddenUse) {
  struct Case {
    const char* Planted;
    const char* Found;  // "" when the line is allowed
  };
  const Case cases[] = {
      {R"(  MessageBoxService()->MessageBox(text, kCaptionError, b, t);)", "1: the message box service"},
      {R"(  auto box = Bindings().Get<BMessageBox>();)", "1: a box slot"},
      {R"(  BidMessageBox("解压失败！", kCaptionError, TMsgDlgType::mtError);)", "1: a message box"},
      {R"(  ShowTipBox("未找到" + tpl);)", "1: a message box"},
      {R"(  QMessageBox::warning(nullptr, "", "");)", "1: Qt's message box"},
      {R"(  SendToMainThread([&] { Tell(text); });)", "1: a call on the GUI thread"},
      {R"(  auto probe = Bindings().Get<BWorkingSetProbe>();)", "1: the binding set"},
      {R"(  if (auto check = Bindings ( ).Get<BBidSchemaCheck>()) check->ClearFindings();)", "1: the binding set"},
      {R"(  const int32_t mb = RegSysIni().ReadInteger("SYSTEM\\MemoryMgr", "MaxMrySize", 1000);)", "1: the settings store"},
      {R"(  if (SysIni().ReadBoolean("SYSTEM", "Develope", false)) return;)", "1: the settings store"},
      {R"(  const std::string dictionary = SysDir().System() + kBidDictionaryName;)", "1: the system folders"},
      {R"(  auto check = WindsorContainer().Resolve<IBidSchemaCheck>("check");)", "1: the service container"},
      {R"(    if (auto dispatcher = MainThreadDispatcher()) dispatcher->Wake();)", "1: the process's main-thread dispatcher"},
      {R"(  auto dispatcher = MainThreadDispatcher();)", "1: the process's main-thread dispatcher"},
      {R"(    ProcessPendingEvents();)", "1: the process's event pump"},
      {R"(#include "platform/process/Bindings.h")", "1: a header of bindings, settings or services"},
      {R"(#include "base/core/settings/SysIni.h")", "1: a header of bindings, settings or services"},
      // Allowed: what the context carries, comments and texts naming the forbidden things.
      {R"(  context.Tell("未找到" + dictionary, kCaptionError, TMsgDlgType::mtError);)", ""},
      {R"(  if (FAsk) FAsk(notice);  // the shell shows it with MessageBoxService())", ""},
      {R"(  const char* text = "no MessageBox( here";)", ""},
      {R"(  FWorkingSetProbe = context.WorkingSetProbe;  // the shell takes it from Bindings())", ""},
      {R"(  if (FSchemaCheck) FSchemaCheck->ClearFindings();)", ""},
      {R"(  const std::string& dictionary = context.DictionaryFile;  /* not SysDir().System() */)", ""},
      {R"(  FMySysIni = 0; FBindingsCount = 0;)", ""},
      {R"(    if (FMainThread.Dispatcher) FMainThread.Dispatcher->Wake();)", ""},
      {R"(  events->ProcessPendingEvents();)", ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> found = LoadForbiddenUses(c.Planted);
    EXPECT_EQ(found.empty() ? std::string() : found.front(), c.Found) << c.Planted;
  }
  // A planted use in a file of many lines is found at its line.
  const std::string file = "#include \"biddata/load/BidLoader.h\"\n// MessageBoxService() in a comment\n"
                           "void F() {\n  /* BidMessageBox(x) */\n  auto box = MessageBoxService();\n}\n";
  EXPECT_EQ(LoadForbiddenUses(file), std::vector<std::string>{"5: the message box service"});
}

TEST(BidLoadStructure, NothingInTheLoadFolderShowsAMessageBoxOrReadsTheProcess) {
  int scanned = 0;
  for (const std::string& use : ForbiddenUsesInFolder(fs::path(LUMTREX_SOURCE_DIR) / "biddata/load", kForbidden, scanned))
    ADD_FAILURE() << use;
  EXPECT_GE(scanned, 20) << "the pre-check, the loader, the load thread and their helpers";
}

}  // namespace
