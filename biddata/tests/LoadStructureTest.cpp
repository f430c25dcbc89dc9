// The structure of the load road: nothing in biddata/load shows a message box or reaches one
// through a process-wide slot; the pre-check, the loader and the load thread tell the user
// through their load context's Ask, which the shell and the tools fill.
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
      // Allowed: the context's Ask, comments and texts naming the forbidden things, other slots.
      {R"(  context.Tell("未找到" + dictionary, kCaptionError, TMsgDlgType::mtError);)", ""},
      {R"(  if (FAsk) FAsk(notice);  // the shell shows it with MessageBoxService())", ""},
      {R"(  const char* text = "no MessageBox( here";)", ""},
      {R"(  auto probe = Bindings().Get<BWorkingSetProbe>();)", ""},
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

TEST(BidLoadStructure, NothingInTheLoadFolderShowsAMessageBox) {
  int scanned = 0;
  for (const std::string& use : ForbiddenUsesInFolder(fs::path(LUMTREX_SOURCE_DIR) / "biddata/load", kForbidden, scanned))
    ADD_FAILURE() << use;
  EXPECT_GE(scanned, 20) << "the pre-check, the loader, the load thread and their helpers";
}

}  // namespace
