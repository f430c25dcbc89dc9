// TAdvMacro and its function library, run by the real interpreter over a temporary settings
// folder and the recording fakes of the UI services.
#include "macro/funcs/AdvMacro.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/core/services/LogServer.h"
#include "base/core/text/TextHelpers.h"
#include "platform/files/AppPaths.h"
#include "platform/settings/Registry.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "MacroRunner.h"

namespace {

namespace fs = std::filesystem;
using macro_testing::Lines;
using macro_testing::RunMacro;
using macro_testing::TOutcome;
using testing_support::ReadTextFile;
using testing_support::TempFolder;
using testing_support::TempUserFolders;
using testing_support::WriteTextFile;

class AdvMacro : public testing::Test {
protected:
  TempUserFolders folders;  // the registry stores live here
  TempFolder dir;
  TAdvMacro m;
};

TEST_F(AdvMacro, IniFile) {
  std::string ini = dir / "Test.INI";
  WriteTextFile(ini, "[Main]\r\nA=1\r\nB= two \r\n[Other]\r\n");
  TOutcome out = RunMacro(m, {"A := INIREAD(\"Main\", \"A\", \"def\")", "W := INIWRITE(\"Main\", \"A\", \"x\")",
                              "INIOPEN(\"$DIR/test.ini\")", "B := INIREAD(\"main\", \"b\", \"def\")",
                              "C := INIREAD(\"Main\", \"none\", \"def\")", "INIWRITE(\"New\", \"K\", \"中文\")",
                              "DIM S[0]", "DIM V[0]", "INIREADSECTS(\"S\")", "INIREADSECTVALS(\"Main\", \"V\")",
                              "E := INIERASESECT(\"Other\")", "X := INIREADSECTS(\"NOSUCH\")",
                              "INICLOSE()", "Z := INIWRITE(\"Main\", \"A\", \"after close\")",
                              "RETURN \"[\" + A + \"]\" + IIF(W, \"t\", \"f\") + B + C + \"|\" + S[1] + S[2] + S[3] + \"|\" + "
                              "V[1] + \",\" + V[2] + \"|\" + IIF(E AND X AND (NOT Z), \"t\", \"f\")"},
                          dir.Path());
  // Before INIOPEN: the empty text (not the default) and false.
  EXPECT_EQ(out.result, "[]ftwodef|MainOtherNew|A=1,B=two|t") << out.message;
  std::string text = ReadTextFile(ini);
  EXPECT_EQ(text.find("Other"), std::string::npos);
  EXPECT_NE(text.find("[New]"), std::string::npos);
  // Two arguments are not INIREAD's: an unknown function.
  EXPECT_EQ(RunMacro(m, {"INIOPEN(\"$DIR/test.ini\")", "RETURN INIREAD(\"Main\", \"A\")"}, dir.Path()).error, 11);
  // The INI file does not outlive the run.
  EXPECT_EQ(RunMacro(m, {"RETURN \"[\" + INIREAD(\"Main\", \"A\", \"d\") + \"]\""}).result, "[]");
  // Without a name: the program's own INI file (read here, never written).
  EXPECT_EQ(RunMacro(m, {"INIOPEN(\"\")", "RETURN INIREAD(\"NoSuchSection\", \"K\", \"dflt\")"}).result, "dflt");
}

TEST_F(AdvMacro, RegistryStore) {
  std::string key = "Software\\Velmoran\\" + platform::ProgramName();
  TOutcome out = RunMacro(m, {"A := REGREADINT(\"S\", \"N\", 7)", "B := REGWRITE(\"S\", \"N\", \"x\")", "REGOPEN()",
                              "REGWRITE(\"System\", \"Name\", \"值\")", "REGWRITEINT(\"System\", \"Count\", 5)",
                              "C := REGREAD(\"system\", \"NAME\", \"d\") + STR(REGREADINT(\"System\", \"Count\", 0))",
                              "D := STR(REGREADINT(\"System\", \"Name\", -1)) + STR(REGREADINT(\"System\", \"None\", -2))",
                              "REGWRITE(\"Old\", \"V\", \"1\")", "DIM K[0]", "DIM V[0]", "REGREADSECTS(\"K\")",
                              "REGREADSECTVALS(\"System\", \"V\")", "REGDELETEKEY(\"System\", \"Name\")",
                              "REGERASESECT(\"Old\")", "REGCLOSE()", "E := REGREAD(\"System\", \"Count\", \"d\")",
                              "RETURN STR(A) + IIF(B, \"t\", \"f\") + \"|\" + C + \"|\" + D + \"|\" + K[1] + K[2] + \"|\" + "
                              "V[1] + \",\" + V[2] + \"|[\" + E + \"]\" + REGFILENAME()"});
  // Before REGOPEN: 0 (not the default) and false.
  EXPECT_EQ(out.result, "0f|值5|-1-2|OldSystem|Name=值,Count=5|[]" + platform::ProgramName()) << out.message;
  platform::Registry reg(platform::RegHive::CurrentUser, true);
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\System"));
  EXPECT_EQ(reg.GetDataType("Count"), platform::RegDataType::DWord);
  EXPECT_FALSE(reg.ValueExists("Name"));
  EXPECT_FALSE(reg.KeyExists("\\" + key + "\\Old"));

  // A value written as an integer is no text: reading it as text is a run-time error.
  out = RunMacro(m, {"REGOPEN()", "RETURN REGREAD(\"System\", \"Count\", \"d\")"});
  EXPECT_EQ(out.error, 11);
  EXPECT_NE(out.message.find("Invalid data type"), std::string::npos) << out.message;
  EXPECT_EQ(RunMacro(m, {"REGOPEN()", "REGREAD(\"System\", \"Count\", \"d\")", "RETURN 1"}).error, 3);
  // A key path of the macro's own.
  EXPECT_EQ(RunMacro(m, {"REGOPEN(\"Software\\Mine\")", "REGWRITE(\"\", \"V\", \"own\")",
                         "RETURN REGREAD(\"\\Software\\Mine\", \"V\", \"d\")"})
                .result,
            "own");
}

TEST_F(AdvMacro, RegistryHives) {
  // The machine store holds SOFTWARE\X; the user store a key of the same name with another value.
  {
    platform::Registry machine(platform::RegHive::LocalMachine);
    ASSERT_TRUE(machine.OpenKey("SOFTWARE\\X", true));
    machine.WriteString("V", "machine");
    machine.WriteInteger("N", 12);
    platform::Registry user(platform::RegHive::CurrentUser);
    ASSERT_TRUE(user.OpenKey("SOFTWARE\\X", true));
    user.WriteString("V", "user");
  }
  TOutcome out = RunMacro(m, {"REGOPEN(\"\", \"hk_lm\")", "A := REGREAD(\"SOFTWARE\\X\", \"V\", \"d\")",
                              "B := REGREADINT(\"SOFTWARE\\X\", \"N\", 0)", "DIM K[1]", "REGREADSECTS(\"K\")",
                              "REGOPEN(\"\", \"HK_CU\")", "C := REGREAD(\"\\SOFTWARE\\X\", \"V\", \"d\")",
                              "REGOPEN(\"\", \"nonsense\")", "D := REGREAD(\"\\SOFTWARE\\X\", \"V\", \"d\")",
                              "RETURN A + STR(B) + STR(ARRAYSIZE(\"K\")) + C + D"});
  EXPECT_EQ(out.result, "machine120useruser") << out.message;
  // The other hives are stores of their own beside the machine's.
  out = RunMacro(m, {"REGOPEN(\"\", \"HK_CR\")", "REGWRITE(\".mac\", \"\", \"MiniMacro\")",
                     "A := REGREAD(\".mac\", \"\", \"d\")", "REGOPEN(\"\", \"HK_US\")", "B := REGREAD(\".mac\", \"\", \"d\")",
                     "RETURN A + B"});
  EXPECT_EQ(out.result, "MiniMacrod") << out.message;
  EXPECT_TRUE(fs::exists(platform::RegistryStoreFile(platform::RegHive::ClassesRoot)));
  EXPECT_EQ(fs::path(platform::RegistryStoreFile(platform::RegHive::ClassesRoot)).parent_path(),
            fs::path(platform::RegistryStoreFile(platform::RegHive::LocalMachine)).parent_path());
  // REGOPEN with a hive creates the key path under the current user only.
  platform::Registry machine(platform::RegHive::LocalMachine, true);
  EXPECT_FALSE(machine.KeyExists("\\Software\\Velmoran"));
  platform::Registry user(platform::RegHive::CurrentUser, true);
  EXPECT_TRUE(user.KeyExists("\\Software\\Velmoran\\" + platform::ProgramName()));
}

TEST_F(AdvMacro, Log) {
  // Without a logger nothing happens, successfully.
  EXPECT_EQ(RunMacro(m, {"RETURN LOGERROR(\"act\", \"msg\")"}).result, "0");
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog);
  Bindings().Bind<BLogServer>(log);
  RunMacro(m, {"LOGERROR(\"导出\", \"failed\")", "LOGINFO(\"start\", \"\")", "RETURN 1"});
  Bindings().Unbind<BLogServer>();
  auto entries = log->Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Level, llError);
  EXPECT_EQ(entries[0].UserID, "");
  EXPECT_EQ(entries[0].Action, "导出");
  EXPECT_EQ(entries[0].Msg, "failed");
  EXPECT_EQ(entries[1].Level, llInfo);
}

TEST_F(AdvMacro, ProgressWindow) {
  auto windows = BindNew<BRunMsgWindows, TRecordingRunMsgWindows>();
  auto pump = BindNew<BProcessEvents, TRecordingProcessEvents>();
  // The stop button is pressed while the macro waits.
  pump->SetAction([&] { windows->ClickCancel(1); });
  TOutcome out = RunMacro(m, {"A := RUNMSGBREAK()", "RUNMSGMAX(5)", "RUNMSG(\"no window\")", "RUNMSGOPEN(\"first\")",
                              "B := RUNMSGBREAK()", "RUNMSGOPEN(\"Export\", 10)", "C := RUNMSGBREAK()",
                              "RUNMSGPOS(4)", "RUNMSG(\"half\")", "D := RUNMSGBREAK()",
                              "RETURN IIF(A, \"t\", \"f\") + IIF(B, \"t\", \"f\") + IIF(C, \"t\", \"f\") + IIF(D, \"t\", \"f\")"});
  // No window: true; a window not yet shown: true; shown: false; hidden by its stop button: true.
  EXPECT_EQ(out.result, "ttft") << out.message;
  auto states = windows->Windows();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(states[0]->Freed);  // RUNMSGOPEN frees the window before
  EXPECT_EQ(states[0]->ShowCount, 0);
  EXPECT_EQ(states[1]->Name, "Export");
  EXPECT_EQ(states[1]->Max, 10);
  EXPECT_EQ(states[1]->Progress, 4);
  EXPECT_EQ(states[1]->Msgs, std::vector<std::string>{"half"});
  EXPECT_TRUE(states[1]->Freed);  // the end of the run frees it
  EXPECT_GE(pump->Count(), 1);
  EXPECT_EQ(RunMacro(m, {"RUNMSGOPEN(\"t\")", "RUNMSGCLOSE()", "RETURN RUNMSGBREAK()"}).result, "True");
}

TEST_F(AdvMacro, ProgramsWaitWhileEventsFlow) {
  auto pump = BindNew<BProcessEvents, TRecordingProcessEvents>();
  EXPECT_EQ(RunMacro(m, {"RETURN WINEXECUTEWAIT(\"/bin/true\")"}).result, "True");
  // The parameters are the program's arguments (quotes group blanks); the third argument is
  // its working folder; the events keep flowing while it runs.
  int before = pump->Count();
  TOutcome out = RunMacro(m, {"RETURN WINEXECUTEWAIT(\"/bin/sh\", \"-c \\'sleep 0.2; pwd > out.txt\\'\", \"$DIR\")"},
                          dir.Path());
  EXPECT_EQ(out.result, "True") << out.message;
  EXPECT_EQ(ReadTextFile(dir / "out.txt"), fs::canonical(dir.Path()).string() + "\n");
  EXPECT_GE(pump->Count() - before, 5);
  // No shell reads the parameters.
  EXPECT_EQ(RunMacro(m, {"RETURN WINEXECUTEWAIT(\"/bin/echo\", \"a;touch $DIR/made $(touch $DIR/made2)\")"},
                     dir.Path())
                .result,
            "True");
  EXPECT_FALSE(fs::exists(dir / "made"));
  EXPECT_FALSE(fs::exists(dir / "made2"));
  EXPECT_EQ(RunMacro(m, {"RETURN WINEXECUTEWAIT(\"$DIR/nosuch\")"}, dir.Path()).result, "False");
}

TEST_F(AdvMacro, WinExecuteOpensThroughTheService) {
  auto shell = BindNew<BShellOpen, TRecordingShellOpen>();
  shell->QueueAnswer(2);
  TOutcome out = RunMacro(m, {"A := WINEXECUTE(\"$DIR/doc.pdf\")", "B := WINEXECUTE(\"prog\", \"-x 1\", \"$DIR\")",
                              "RETURN STR(A) + \",\" + STR(B)"},
                          dir.Path());
  EXPECT_EQ(out.result, "2,42");
  auto calls = shell->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].File, dir / "doc.pdf");
  EXPECT_EQ(calls[0].Parameters, "");
  EXPECT_EQ(calls[1].File, "prog");
  EXPECT_EQ(calls[1].Parameters, "-x 1");
  EXPECT_EQ(calls[1].Folder, dir.Path());
}

// The default opener starts programs itself and reports what it could not open.
TEST(ShellOpen, DefaultService) {
  EXPECT_GT(ShellOpenService()->ShellOpen("/bin/true", "", ""), 32);
  EXPECT_GT(ShellOpenService()->ShellOpen("true", "a b", ""), 32);  // found on PATH
  EXPECT_EQ(ShellOpenService()->ShellOpen("/nonexistent/prog", "", ""), kShellFileNotFound);
  EXPECT_EQ(ShellOpenService()->ShellOpen("no-such-program-here", "", ""), kShellFileNotFound);
  EXPECT_EQ(ShellOpenService()->ShellOpen("", "", ""), kShellFileNotFound);
}

TEST(ShellOpen, SplitCommandLine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitCommandLine(""), V{});
  EXPECT_EQ(SplitCommandLine("  a  b\tc "), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitCommandLine("\"a b\" c\"d e\"f"), (V{"a b", "cd ef"}));
  EXPECT_EQ(SplitCommandLine("\"\" x"), (V{"", "x"}));
  EXPECT_EQ(SplitCommandLine("say \\\"hi\\\" C:\\dir\\"), (V{"say", "\"hi\"", "C:\\dir\\"}));
}

// What a sleep does is counted, not timed: a busy machine may stretch any sleep, never shorten it.
TEST_F(AdvMacro, SleepKeepsEventsFlowing) {
  auto pump = BindNew<BProcessEvents, TRecordingProcessEvents>();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunMacro(m, {"RETURN SLEEP(25)"}).result, "True");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_EQ(pump->Count(), 2);  // 5 ms, then two rounds of 10 ms with events
  EXPECT_EQ(RunMacro(m, {"SLEEP(0)", "SLEEP(-5)", "RETURN 1"}).result, "1");
  EXPECT_EQ(pump->Count(), 2);  // neither waits nor pumps
}

TEST_F(AdvMacro, FileDialogs) {
  auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  using R = TFileDialogResult;
  dialogs->QueueAnswer(R{true, {"/home/u/abc"}, 1});
  dialogs->QueueAnswer(R{true, {"/home/u/abc"}, 2});
  dialogs->QueueAnswer(R{true, {"/home/u/abc.txt"}, 1});
  dialogs->QueueAnswer(std::nullopt);
  dialogs->QueueAnswer(R{true, {"/home/u/abc"}, 3});
  TOutcome out = RunMacro(m, {"F := \"表格(*.xls)|*.xls|全部(*.*)|*.*\"", "A := SELECTSAVEFILE(F, \"C:\\out\\book.xls\")",
                              "B := SELECTSAVEFILE(F, \"\")", "C := SELECTSAVEFILE(F, \"\")", "D := SELECTSAVEFILE(F, \"\")",
                              "E := SELECTSAVEFILE(F, \"\")", "RETURN A + \",\" + B + \",\" + C + \",[\" + D + \"],\" + E"});
  // The selected filter's extension is added to a name without one, unless it is a wildcard.
  EXPECT_EQ(out.result, "/home/u/abc.xls,/home/u/abc,/home/u/abc.txt,[],/home/u/abc") << out.message;
  auto calls = dialogs->Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_TRUE(calls[0].Save);
  EXPECT_TRUE(calls[0].Options.OverwritePrompt);
  EXPECT_EQ(calls[0].Options.InitialDir, "C:\\out\\");
  EXPECT_EQ(calls[0].Options.FileName, "book.xls");

  dialogs->QueueAnswer(R{true, {"/d/a.txt"}, 1});
  dialogs->QueueAnswer(R{true, {"/d/a.txt", "/d/b.txt"}, 1});
  dialogs->QueueAnswer(R{true, {"/d/a.txt"}, 1});
  dialogs->QueueAnswer(std::nullopt);
  out = RunMacro(m, {"A := SELECTFILE(\"\", \"/d/x.txt\")", "DIM L[0]", "N := SELECTFILELIST(\"L\", \"\", \"/d\")",
                     "M := SELECTFILELIST(\"NOSUCH\", \"\", \"/d\")", "C := SELECTFILELIST(\"L\", \"\", \"/d\")",
                     "RETURN A + \",\" + STR(N) + L[2] + \",\" + STR(M) + STR(C)"});
  EXPECT_EQ(out.result, "/d/a.txt,2/d/b.txt,-1-1") << out.message;
  calls = dialogs->Calls();
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_FALSE(calls[5].Save);
  EXPECT_EQ(calls[5].Options.Filter, "全部文件(*.*)|*.*");
  EXPECT_EQ(calls[5].Options.InitialDir, "/d/");
  EXPECT_TRUE(calls[6].Options.MultiSelect);
  EXPECT_EQ(calls[6].Options.InitialDir, "/d");
}

TEST_F(AdvMacro, ValueFromStrHasTwoVersions) {
  // In expressions the expression engine's built-in answers: (text, name).
  EXPECT_EQ(RunMacro(m, {"RETURN VALUEFROMSTR(\"A = 1, B = 2\", \"b\")"}).result, "2");
  // Asked directly, the library's: (name, text). Values a custom dialog wrote (escaped once)
  // come back exactly, backslashes and quotes included.
  for (std::string original : {"plain", "say \"hi\"", "\\\\server\\share\\", "a\\'b", ""}) {
    TVarList args{Variant("Edit1"), Variant("MEMO1=\"x\", EDIT1=\"" + EscapeQuotes(original) + "\"")};
    Variant value;
    m.GetFuncValue("VALUEFROMSTR", args, value);
    EXPECT_EQ(value.AsString(), original);
  }
  Variant value;
  TVarList missing{Variant("None"), Variant("Edit1=\"x\"")};
  m.GetFuncValue("VALUEFROMSTR", missing, value);
  EXPECT_EQ(value.VarType(), varOleStr);
  EXPECT_EQ(value.AsString(), "");
  // A call statement reaches it too.
  EXPECT_EQ(RunMacro(m, {"VALUEFROMSTR(\"A\", \"A=1\")", "RETURN 1"}).error, 0);
}

TEST_F(AdvMacro, CustomDialogsAndWord) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  EXPECT_EQ(RunMacro(m, {"RETURN \"[\" + RUNCUSTOMDLG(\"C:\\dlg\\ask.txt\", \"Edit1=\\'x\\'\") + \"]\""}).result, "[]");
  auto calls = box->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, "打开文件: C:\\dlg\\ask.Dlg 失败");
  EXPECT_EQ(calls[0].Buttons, TMsgDlgButtons::mbOK);
  // Word cannot be reached: a failing automation call; closing without a connection is fine.
  TOutcome out = RunMacro(m, {"RETURN WORDOPEN()"});
  EXPECT_EQ(out.error, 11);
  EXPECT_NE(out.message.find("Word.Application"), std::string::npos);
  EXPECT_EQ(RunMacro(m, {"WORDOPEN()", "RETURN 1"}).error, 3);
  EXPECT_EQ(RunMacro(m, {"RETURN WORDCLOSE()"}).result, "True");
}

// The advanced functions come first, then the base library and the host, then Word.
TEST_F(AdvMacro, ResolutionOrder) {
  m.SetOnGetFunc([](TExpress&, const std::string& name, TVarList&, Variant& value, bool& exist) {
    if (name == "RUNMSGBREAK" || name == "WORDCLOSE" || name == "RGB" || name == "SLEEP") {
      value = Variant("host");
      exist = true;
    }
  });
  EXPECT_EQ(RunMacro(m, {"RETURN STR(RUNMSGBREAK()) + WORDCLOSE() + STR(RGB(1, 2, 3)) + SLEEP()"}).result,
            "-1host197121host");
}

}  // namespace
