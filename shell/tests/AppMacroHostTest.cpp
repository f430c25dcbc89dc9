#include <gtest/gtest.h>

#include <filesystem>

#include "PrintMan/reports/PrintIntf.h"
#include "ShellTestSupport.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/settings/SysIni.h"
#include "doc/app/GlobleEnv.h"
#include "host/MacroHostEnvStores.h"
#include "shell/ShellModule.h"
#include "shell/SourceDebugFormZivFiler.h"
#include "shell/ViewMessages.h"
#include "tables/groups/TableDialogs.h"
#include "testsupport/ScopedComponent.h"
#include "testsupport/TestBindings.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestFolders.h"

using namespace shell_testing;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The print service the tests find in the container: it remembers the calls it gets.
struct TPrintCall {
  std::string Op;
  TDataPageBase* Page;
  bool PrintRange;
  int32_t From, To;
  std::string Def;
};
std::vector<TPrintCall>& PrintCalls() {
  static std::vector<TPrintCall> calls;
  return calls;
}

class TFakePrint : public TInterfacedObject, public IPrint {
  LUMTREX_CLASS(TFakePrint, TInterfacedObject, IPrint)
public:
  void PrintDataPage(TDataPageBase* page, bool printRange, int32_t from, int32_t to, const std::string& def) override {
    PrintCalls().push_back({"print", page, printRange, from, to, def});
  }
  void PreviewDataPage(TDataPageBase* page, const std::string& def) override {
    PrintCalls().push_back({"preview", page, false, 0, 0, def});
  }
  void PrintPageByDef(const std::string&, TDataPageBase*, bool, int32_t, int32_t) override {}
  void PreviewPageByDef(const std::string&, TDataPageBase*, const std::string&) override {}
  TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string&, TDataPageBase*, TPrnPageAllRec*) override {
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TPrintTableBase> CreatePrintTableByNum(int32_t, TDoc*, TDataPageBase*, TPrnPageAllRec*) override {
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TPrintTableBase> CreatePrintTableByFile(const std::string&, TDoc*, TDataPageBase*,
                                                          TPrnPageAllRec*) override {
    return NoOwned<TPrintTableBase>();
  }
  void ApplyPrintDef(TPrintTableBase*, const std::string&, const std::string&, TPrnPageAllRec*) override {}
  void PreviewDsgReport(const std::string&, TDoc*) override {}
  void PreviewReportFile(const std::string&, TDataPageBase*) override {}
  TOwnedPtr<TPrintTableBase> CreateReportFileTable(const std::string&, TDataPageBase*) override {
    return NoOwned<TPrintTableBase>();
  }
  TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string&, TPrintDataNode&, TDoc*,
                                                           TPrnPageAllRec*) override {
    return NoOwned<TUserDefPrintTable>();
  }
  TOwnedPtr<TUserDefPrintTable> CreateUserDefPrintTable(const std::string&, const TPrintDataNode&,
                                                              TDoc*) override {
    return NoOwned<TUserDefPrintTable>();
  }
  void GetDsgReportData(const std::string&, TDoc*, TPrintDataNode&) override {}
  void ShowPreview(TPrintTableBase*, bool) override {}
  void ShowDsgPreview(TPrintTableBase*, const TPrintDataNode&, const std::string&) override {}
  void ShowPrintSelect(TDoc*, std::vector<std::string>&, std::vector<std::string>&) override {}
};

// The fake as the only print service, for the life of the object.
struct TFakePrintScope {
  TScopedComponent NoPrintService{IPrint::StaticInterface()};
  TScopedComponent Fake{kUserPrintServiceKey, IPrint::StaticInterface(), TFakePrint::StaticClass(), lsTransient};
};

// A host bound to a page of the three-document project, with its folders and views.
class AppMacroHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitShellTests();
    Project = ThreeDocProject();
    Host.SetObject(Project->DocByIndex(0)->TableByName("T1"));
  }
  TDoc* Doc(int i) { return Project->DocByIndex(i); }

  TempUserFolders User;
  TempFolder Dir;
  std::unique_ptr<TSjDoc> Project;
  TSourceDebugForm Host{MacroHostEnvFromProcess()};
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
};

std::vector<int32_t> Codes(const TRecordingView& view) {
  std::vector<int32_t> codes;
  for (const auto& m : view.Msgs) codes.push_back(m.Msg);
  return codes;
}

}  // namespace

TEST_F(AppMacroHostTest, DeleteTableSparesTheBoundPageAndTellsTheViews) {
  TRecordingView view(*Doc(0));
  EXPECT_EQ(Eval(Host, "DELETETABLE(\"T1\")").Result, "False");
  EXPECT_TRUE(Doc(0)->TableByName("T1"));
  EXPECT_EQ(Eval(Host, "DELETETABLE(\"NONE\")").Result, "False");
  EXPECT_TRUE(view.Msgs.empty());

  EXPECT_EQ(Eval(Host, "DELETETABLE(\"T2\")").Result, "True");
  EXPECT_FALSE(Doc(0)->TableByName("T2"));
  ASSERT_EQ(Codes(view), std::vector<int32_t>{WM_TABLEDELETED});
  EXPECT_EQ(view.Msgs[0].LParam, 0) << "a table without a live ID is sent as none, never as a pointer";

  // Without a current document the name goes on to the base host, which knows nothing of it.
  TSourceDebugForm unbound(MacroHostEnvFromProcess());
  EXPECT_FALSE(Eval(unbound, "DELETETABLE(\"T2\")").Ok);
}

TEST_F(AppMacroHostTest, LoadDocRefusesTheBoundDocumentAndMissingFiles) {
  const std::string file = Dir / "单项.FGC";
  ASSERT_TRUE(Doc(1)->SaveToAloneFile(file));
  static_cast<TShellTestTable*>(Doc(2)->TableByName("T4"))->Marker = 40;

  EXPECT_EQ(Eval(Host, "LOADDOC(\"工程\", \"" + file + "\")").Result, "False") << "the bound document";
  EXPECT_EQ(Eval(Host, "LOADDOC(\"单位\", \"" + (Dir / "missing.FGC") + "\")").Result, "False");
  EXPECT_EQ(Eval(Host, "LOADDOC(\"无\", \"" + file + "\")").Result, "False");
  EXPECT_EQ(static_cast<TShellTestTable*>(Doc(2)->TableByName("T4"))->Marker, 40);

  // Another extension in the name: the document's own is used. The name and level stay.
  EXPECT_EQ(Eval(Host, "LOADDOC(\"单位\", \"" + (Dir / "单项.xyz") + "\")").Result, "True");
  EXPECT_EQ(Doc(2)->Head.Name, "单位");
  EXPECT_EQ(Doc(2)->Level, 2);
  EXPECT_TRUE(Doc(2)->TableByName("T3"));
  EXPECT_FALSE(Doc(2)->TableByName("T4"));

  EXPECT_EQ(Eval(Host, "SAVEDOC(\"工程\", \"" + (Dir / "工程") + "\")").Result, "True");
  EXPECT_TRUE(fs::exists(Dir / "工程.FGC"));
  EXPECT_EQ(Eval(Host, "SAVEDOC(\"无\", \"" + (Dir / "x") + "\")").Result, "False");
}

TEST_F(AppMacroHostTest, SaveChildGcWritesTheProjectOrADocumentWithItsSubDocuments) {
  const std::string whole = Dir / "whole.prj";
  EXPECT_EQ(Eval(Host, "SAVECHILDGC(\"$ROOT$\", \"" + whole + "\", 5)").Result, "True");
  TSjDoc reloaded;
  ASSERT_TRUE(LoadSjDocFile(reloaded, whole, "", true, ""));
  ASSERT_EQ(reloaded.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reloaded.DocByIndex(i)->Head.Name, Doc(i)->Head.Name);
    EXPECT_EQ(reloaded.DocByIndex(i)->Level, Doc(i)->Level);
    ASSERT_EQ(reloaded.DocByIndex(i)->TableCount(), Doc(i)->TableCount());
    for (int t = 0; t < Doc(i)->TableCount(); ++t) {
      auto* a = ObjectAs<TShellTestTable>(reloaded.DocByIndex(i)->GetTable(t));
      auto* b = ObjectAs<TShellTestTable>(Doc(i)->GetTable(t));
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->TableName, b->TableName);
      EXPECT_EQ(a->Marker, b->Marker);
    }
  }
  EXPECT_EQ(reloaded.StatusSetValue(), 5u);

  const std::string part = Dir / "part.prj";
  EXPECT_EQ(Eval(Host, "SAVECHILDGC(\"单项\", \"" + part + "\")").Result, "True");
  TSjDoc partLoaded;
  ASSERT_TRUE(LoadSjDocFile(partLoaded, part, "", true, ""));
  ASSERT_EQ(partLoaded.Count(), 2);
  EXPECT_EQ(partLoaded.DocByIndex(0)->Head.Name, "单项");
  EXPECT_EQ(partLoaded.DocByIndex(0)->Level, 0);
  EXPECT_EQ(partLoaded.DocByIndex(1)->Head.Name, "单位");
  EXPECT_EQ(partLoaded.DocByIndex(1)->Level, 1);
  EXPECT_EQ(Doc(1)->Level, 1) << "the project itself is not changed";

  // A name that names nothing gives an empty project file.
  EXPECT_EQ(Eval(Host, "SAVECHILDGC(\"无\", \"" + (Dir / "empty.prj") + "\")").Result, "True");
  TSjDoc empty;
  ASSERT_TRUE(LoadSjDocFile(empty, Dir / "empty.prj", "", true, ""));
  EXPECT_EQ(empty.Count(), 0);
}

TEST_F(AppMacroHostTest, SaveProjectToFileUsesTheStorageOfAContainerProject) {
  RegSysIni().WriteString("User", "Name", "张三");
  RegSysIni().WriteString("User", "Auther", "李四");
  auto project = ThreeDocProject();
  project->SetUseStorage(true);
  project->SetIncludeTables(false);
  const std::string file = Dir / "stored.zbx";
  TSourceDebugForm::SaveProjectToFile(*project, file, 3);
  TSummerInfo summary;
  ASSERT_TRUE(ReadSummaryInfoFromFile(file, summary));
  EXPECT_EQ(summary.UserName, "张三");
  EXPECT_EQ(summary.Auther, "李四");
  EXPECT_EQ(summary.Modifier, "") << "the modifier is cleared on save";
  EXPECT_GT(summary.ModifyDate, 0);
  TSjDoc reloaded;
  ASSERT_TRUE(LoadSjDocFile(reloaded, file, "", true, ""));
  ASSERT_EQ(reloaded.Count(), 3);
  EXPECT_EQ(ObjectAs<TShellTestTable>(reloaded.DocByIndex(2)->TableByName("T4"))->Marker, 4);
  EXPECT_EQ(reloaded.StatusSetValue(), 3u);
}

TEST_F(AppMacroHostTest, ExtraProjectsLastForOneRun) {
  const std::string file = Dir / "extra.prj";
  ASSERT_TRUE(Project->SaveToAloneFile(file));
  // Loaded, reached by its name in brackets, saved, then gone with the end of the run.
  TRun run = RunProgram(Host, {"OK := LOADADDGC(\"" + file + "\")", "WITH \"[" + file + "]{单位}T4\" DO", "ENDWITH",
                               "OK2 := SAVEADDGC(\"" + file + "\", \"" + (Dir / "copy.prj") + "\")",
                               "RETURN OK AND OK2"});
  EXPECT_EQ(run.Result, "True") << run.Error;
  EXPECT_EQ(Host.AddAlldocCount(), 0) << "freed at the end of the run";
  EXPECT_TRUE(fs::exists(Dir / "copy.prj"));
  EXPECT_EQ(Eval(Host, "FREEADDGC(\"" + file + "\")").Result, "False");

  run = RunProgram(Host, {"OK := LOADADDGC(\"" + file + "\")", "RETURN FREEADDGC(\"" + file + "\")"});
  EXPECT_EQ(run.Result, "True") << run.Error;
  EXPECT_EQ(Eval(Host, "LOADADDGC(\"" + (Dir / "missing.prj") + "\")").Result, "False");
  EXPECT_EQ(Eval(Host, "SAVEADDGC(\"none\", \"" + (Dir / "x.prj") + "\")").Result, "False");
}

TEST_F(AppMacroHostTest, AppendGcAppendsCopiesOrNothing) {
  TRecordingView view(*Project);
  EXPECT_EQ(Eval(Host, "APPENDGC(\"" + (Dir / "missing.prj") + "\")").Result, "False");
  EXPECT_EQ(Project->Count(), 3);
  EXPECT_TRUE(view.Msgs.empty()) << "a file that does not load is no success";

  auto other = ThreeDocProject();
  const std::string file = Dir / "other.prj";
  ASSERT_TRUE(other->SaveToAloneFile(file));
  EXPECT_EQ(Eval(Host, "APPENDGC(\"" + file + "\")").Result, "True");
  ASSERT_EQ(Project->Count(), 6);
  EXPECT_EQ(Project->DocByIndex(4)->Level, 1);
  EXPECT_NE(Project->DocByIndex(3)->UniqIDStr(), other->DocByIndex(0)->UniqIDStr());
  EXPECT_EQ(Codes(view), std::vector<int32_t>{WM_GCAPPENDED});
}

TEST_F(AppMacroHostTest, DeleteDocTakesSubDocumentsOnlyWhenAllowed) {
  TRecordingView view(*Project);
  EXPECT_EQ(Eval(Host, "DELETEDOC(\"单项\")").Result, "False") << "it has a sub-document";
  EXPECT_EQ(Project->Count(), 3);
  EXPECT_TRUE(view.Msgs.empty());
  const intptr_t id = Doc(1)->ID();
  EXPECT_EQ(Eval(Host, "DELETEDOC(\"单项\", 1)").Result, "True");
  EXPECT_EQ(Project->Count(), 1);
  ASSERT_EQ(Codes(view), (std::vector<int32_t>{WM_DOCDELETING, WM_DOCDELETED}));
  EXPECT_EQ(view.Msgs[1].LParam, id);

  // Deleting the bound document unbinds the host.
  EXPECT_EQ(Eval(Host, "DELETEDOC(\"工程\")").Result, "True");
  EXPECT_EQ(Host.OriDoc(), nullptr);
  EXPECT_EQ(Host.OriTable(), nullptr);
  EXPECT_EQ(Eval(Host, "CURRENTGC()").Result, "");
}

TEST_F(AppMacroHostTest, PagesAndDocumentsOfTheBinding) {
  TShellTestTable* t3 = static_cast<TShellTestTable*>(Doc(1)->TableByName("T3"));
  t3->SetOwnerTable(static_cast<TBaseTable*>(Doc(1)->TableByName("T3")));  // a loop ends the walk
  EXPECT_EQ(Eval(Host, "CURRENTGCID()").Result, Doc(0)->DocNameID());
  EXPECT_EQ(Eval(Host, "OWNERTABLE()").Result, "T1");
  EXPECT_EQ(Eval(Host, "CURRENTTYPE()").Result, "外壳测试表");
  static_cast<TBaseTable*>(Doc(0)->TableByName("T1"))->SetOwnerTable(t3);
  EXPECT_EQ(Eval(Host, "OWNERTABLE()").Result, "T3");
  TSourceDebugForm unbound(MacroHostEnvFromProcess());
  EXPECT_EQ(Eval(unbound, "OWNERTABLE()").Result, "");
  EXPECT_EQ(Eval(unbound, "CURRENTGCID()").Result, "");
  EXPECT_EQ(Eval(unbound, "CURRENTTYPE()").Result, "");
}

TEST_F(AppMacroHostTest, ViewMessagesCarryNumbers) {
  TRecordingView docView(*Doc(0));
  TRecordingView projectView(*Project);
  struct Case {
    std::string Expression, Result;
    int32_t Msg;
    intptr_t WParam, LParam;
    std::string Text;
  };
  const Case cases[] = {
      {"SHOWPAGE(\"T2\")", "True", WM_SHOWTABLE, 0, 0, ""},
      {"SHOWDOC(\"单位\")", "False", WM_SHOWDOC, 0, Doc(2)->ID(), ""},
      {"SHOWDOC(\"无\")", "False", WM_SHOWDOC, 0, 0, ""},
      {"UNDO()", "False", WM_TABLEUNDO, 0, 0, ""},
      {"REDO()", "False", WM_TABLEREDO, 0, 0, ""},
      {"SETMWINVISIBLE(1)", "True", WM_MWINVISIBLE, -1, 0, ""},
      {"SETMWINVISIBLE(0)", "True", WM_MWINVISIBLE, 0, 0, ""},
      {"SAVEFILE(\"d:\\a.prj\")", "True", WM_SAVEFILE, 0, -1, "d:\\a.prj"},
      {"CLOSEFILE(1)", "True", WM_CLOSEFILE, -1, 0, ""},
  };
  for (const Case& c : cases) {
    docView.Msgs.clear();
    projectView.Msgs.clear();
    TRun run = Eval(Host, c.Expression);
    EXPECT_EQ(run.Result, c.Result) << c.Expression << run.Error;
    const auto& msgs = c.Msg == WM_SHOWTABLE ? docView.Msgs : projectView.Msgs;
    ASSERT_EQ(msgs.size(), 1u) << c.Expression;
    EXPECT_EQ(msgs[0].Msg, c.Msg) << c.Expression;
    EXPECT_EQ(msgs[0].WParam, c.WParam) << c.Expression;
    if (c.LParam >= 0) {
      EXPECT_EQ(msgs[0].LParam, c.LParam) << c.Expression;
    }
    EXPECT_EQ(msgs[0].Text, c.Text) << c.Expression;
  }
  TSourceDebugForm unbound(MacroHostEnvFromProcess());
  EXPECT_EQ(Eval(unbound, "SHOWPAGE(\"T2\")").Result, "False");
}

TEST_F(AppMacroHostTest, PrintTableReachesThePrintService) {
  TFakePrintScope printService;
  PrintCalls().clear();
  EXPECT_EQ(Eval(Host, "PRINTTABLE(\"1205;def\")").Result, "True");
  EXPECT_EQ(Eval(Host, "PREVIEWTABLE(\"x.PTB\", \"T2\")").Result, "True");
  EXPECT_EQ(Eval(Host, "PRINTTABLE(\"x\", \"NONE\")").Result, "False");
  ASSERT_EQ(PrintCalls().size(), 2u);
  const TPrintCall& print = PrintCalls()[0];
  EXPECT_EQ(print.Op, "print");
  EXPECT_EQ(print.Page, Doc(0)->TableByName("T1"));
  EXPECT_FALSE(print.PrintRange);
  EXPECT_EQ(print.From, 0);
  EXPECT_EQ(print.To, 0);
  EXPECT_EQ(print.Def, "1205;def");
  EXPECT_EQ(PrintCalls()[1].Op, "preview");
  EXPECT_EQ(PrintCalls()[1].Page, Doc(0)->TableByName("T2"));
  EXPECT_EQ(PrintCalls()[1].Def, "x.PTB");
}

// Run in a process of its own, where no print service was ever registered.
TEST(AppMacroHostDeathTest, PrintTableWithoutPrintServiceIsARunTimeError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InitShellTests();
        auto project = ThreeDocProject();
        TSourceDebugForm host(MacroHostEnvFromProcess());
        host.SetObject(project->DocByIndex(0)->TableByName("T1"));
        TRun run = Eval(host, "PRINTTABLE(\"def\")");
        const bool raised = !run.Ok && run.Error.find("打印服务未注册") != std::string::npos;
        std::exit(raised && !WindsorContainer().HasService(IPrint::StaticInterface()) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AppMacroHostTest, TemplatesAndPageMacros) {
  auto* t2 = static_cast<TShellTestTable*>(Doc(0)->TableByName("T2"));
  t2->SetAttrib("STYLE", "蓝");
  const std::string mbt = Dir / "样式.MBT";
  ASSERT_TRUE(SaveTemplateFile(t2, mbt, "样式"));
  EXPECT_EQ(Eval(Host, "APPLYTEMPLATE(\"" + mbt + "\")").Result, "True");
  EXPECT_EQ(Eval(Host, "APPLYTEMPLATE(\"T2\", \"" + (Dir / "missing.MBT") + "\")").Result, "False");
  EXPECT_EQ(Eval(Host, "APPLYTEMPLATE(\"NONE\", \"" + mbt + "\")").Result, "False");

  const std::string mas = Dir / "page.mas";
  WriteTextFile(mas, "FUNCTION AFTERCHANGEMACRO()\r\nRETURN 1\r\n");
  EXPECT_EQ(Eval(Host, "LOADTABLEMACRO(\"" + mas + "\")").Result, "True");
  EXPECT_EQ(Eval(Host, "UPDATETABLEMACRO()").Result, "True");
  TSourceDebugForm unbound(MacroHostEnvFromProcess());
  EXPECT_EQ(Eval(unbound, "LOADTABLEMACRO(\"" + mas + "\")").Result, "False");
  EXPECT_EQ(Eval(unbound, "UPDATETABLEMACRO()").Result, "False");
}

TEST_F(AppMacroHostTest, QuestionsAndSettings) {
  std::vector<std::string> asked;
  Bindings().Bind<BInNameDlgHandler>([&](const std::string& caption, const std::string& label, const std::string& def, int32_t,
                          std::string& text) {
    asked.push_back(caption + "|" + label + "|" + def);
    text = "答" + def;
    return caption != "取消";
  });
  EXPECT_EQ(Eval(Host, "INPUT(\"标题\")").Result, "答");
  EXPECT_EQ(Eval(Host, "INPUT(\"标题\", \"名称\", \"默认\")").Result, "答默认");
  EXPECT_EQ(Eval(Host, "INPUT(\"取消\")").Result, "");
  Bindings().Unbind<BInNameDlgHandler>();
  EXPECT_EQ(asked, (std::vector<std::string>{"标题|标题|", "标题|名称|默认", "取消|取消|"}));

  EXPECT_EQ(Eval(Host, "DEKNAME()").Result, "");
  RegSysIni().WriteString("Installed Library", "Current", "四川2015");
  EXPECT_EQ(Eval(Host, "DEKNAME()").Result, "四川2015");
  EXPECT_EQ(Eval(Host, "COMMITMACRO()").Result, "True");
  EXPECT_EQ(Eval(Host, "GETMACROVERDESC(\"x\")").Result, "");
  EXPECT_EQ(Eval(Host, "GETMACROTEMPDESC(\"x\", 1)").Result, "");
}

namespace {

class TRecordingDesktop : public IDesktopService {
public:
  void BeginBusyCursor() override {}
  void EndBusyCursor() override {}
  void Beep() override {}
  void RequestQuit() override { ++Quits; }
  int Quits = 0;
};

}  // namespace

TEST_F(AppMacroHostTest, MainWindowCalls) {
  EXPECT_EQ(Eval(Host, "OEMVERSION()").Result, "");
  EXPECT_EQ(Eval(Host, "SETUSERBTNIMG(\"b1\", 3)").Result, "-1");
  EXPECT_EQ(Eval(Host, "GETPANELVISIBLE(1)").Result, "False");
  TFakeMainForm form;
  Bindings().Bind<BMainFormIntf>(&form);
  EXPECT_EQ(Eval(Host, "OEMVERSION()").Result, "OEM-7");
  EXPECT_EQ(Eval(Host, "SETUSERBTNIMG(\"b1\", 3)").Result, "103");
  EXPECT_EQ(Eval(Host, "SETUSERBTNIMG(\"b1\", 4, \"提示\")").Result, "104");
  EXPECT_EQ(Eval(Host, "SETUSERBTNEN(\"b1\", 0)").Result, "True");
  EXPECT_EQ(Eval(Host, "SETSYSBTNVISIBLE(\"打印\", 1)").Result, "True");
  EXPECT_EQ(form.Calls, (std::vector<std::string>{"img b1  3", "img b1 提示 4", "en b1 0", "vis 打印 1"}));
  EXPECT_EQ(Eval(Host, "SETPANELVISIBLE(2, 1)").Result, "False") << "the state before";
  EXPECT_EQ(Eval(Host, "SETPANELVISIBLE(2, 0)").Result, "True");
  EXPECT_EQ(Eval(Host, "GETPANELVISIBLE(2)").Result, "False");

  auto desktop = std::make_shared<TRecordingDesktop>();
  Bindings().Bind<BDesktop>(desktop);
  EXPECT_EQ(Eval(Host, "QUITAPP()").Result, "True");
  Bindings().Unbind<BDesktop>();
  EXPECT_EQ(desktop->Quits, 1);
}

// -- The product's host -------------------------------------------------------------------------

TEST_F(AppMacroHostTest, ProductHostFunctions) {
  TSourceDebugFormZivFiler host(MacroHostEnvFromProcess());
  EXPECT_EQ(Eval(host, "HAVEOPENPROJECTED()").Result, "False") << "no main-form object";
  TFakeMainForm form;
  Bindings().Bind<BMainFormIntf>(&form);
  EXPECT_EQ(Eval(host, "HAVEOPENPROJECTED()").Result, "False");
  int child = 0;
  form.Child = &child;
  EXPECT_EQ(Eval(host, "HAVEOPENPROJECTED()").Result, "True");
  EXPECT_FALSE(Eval(host, "HAVEOPENPROJECTED(1)").Ok) << "with arguments it is an unknown function";

  PacketSwitches.XmlNoDefault = false;
  EXPECT_EQ(Eval(host, "SETXMLNODEFAULT(1)").Result, "False");
  EXPECT_TRUE(PacketSwitches.XmlNoDefault);
  EXPECT_EQ(Eval(host, "SETXMLNODEFAULT(0)").Result, "True");
  EXPECT_FALSE(PacketSwitches.XmlNoDefault);
  EXPECT_FALSE(Eval(host, "SETXMLNODEFAULT(1, 2)").Ok) << "two arguments: an unknown function";
  EXPECT_FALSE(PacketSwitches.XmlNoDefault);
  TSourceDebugForm base(MacroHostEnvFromProcess());
  EXPECT_FALSE(Eval(base, "SETXMLNODEFAULT(1)").Ok) << "only the product's host has it";
  EXPECT_FALSE(PacketSwitches.XmlNoDefault);
  // The application host's table is still there behind the product's two names.
  EXPECT_EQ(Eval(host, "CHECKSTRTYPE(\"0101\")").Result, "4");
}

TEST_F(AppMacroHostTest, TheGlobalEnvironmentPageIsSysGlobe) {
  EXPECT_FALSE(Eval(Host, "SYSGLOBE$GETSTATUS(3)").Ok) << "no page: no alias";
  CreateGlobalEnvPage();
  {
    TSourceDebugForm host(MacroHostEnvFromProcess());
    TRun run = RunProgram(host, {"OK := SYSGLOBE$SETSTATUS(3, 1)", "RETURN SYSGLOBE$GETSTATUS(3)"});
    EXPECT_EQ(run.Result, "True") << run.Error;
  }
  EXPECT_TRUE(GlobalEnvPage()->GetEnvStatusBit(3));
  FreeGlobalEnvPage();
}

TEST_F(AppMacroHostTest, CanRunfunctionOffRunsNothing) {
  Host.Macro()->SetMacros({"FUNCTION F()", "OK := LOADADDGC(\"" + (Dir / "x") + "\")", "RETURN 7"});
  Variant result;
  ASSERT_TRUE(Host.CallFunc("F", {}, result));
  EXPECT_EQ(result.AsInteger(), 7);
  Host.SetCanRunfunction(false);
  result = Variant(int32_t{9});
  EXPECT_TRUE(Host.CallFunc("F", {}, result));
  EXPECT_EQ(result.AsInteger(), 0);
  EXPECT_TRUE(Host.RunMacro("NOSUCHFUNCTION")) << "runs nothing and answers true";
  Host.SetCanRunfunction(true);
  EXPECT_FALSE(Host.RunMacro("NOSUCHFUNCTION"));
}

TEST(AppMacroHostClass, TheStartUpChoosesTheClassOfEveryHost) {
  InitShellTests();
  EXPECT_FALSE(dynamic_cast<TSourceDebugForm*>(TObjDebugMacro::CreateHost(MacroHostEnvFromProcess()).get()));
  RegisterAppMacroHost(Bindings());
  auto app = TObjDebugMacro::CreateHost(MacroHostEnvFromProcess());
  EXPECT_TRUE(dynamic_cast<TSourceDebugForm*>(app.get()));
  EXPECT_FALSE(dynamic_cast<TSourceDebugFormZivFiler*>(app.get()));
  RegisterZivFilerMacroHost(Bindings());
  auto product = TObjDebugMacro::CreateHost(MacroHostEnvFromProcess());
  EXPECT_TRUE(dynamic_cast<TSourceDebugFormZivFiler*>(product.get()));
  product->CreateDefaultMacro();
  EXPECT_EQ(product->Macro(), static_cast<TSourceDebugForm*>(product.get())->OwnMacro())
      << "the own interpreter stays the host's";
  Bindings().Unbind<BObjMacroHostClass>();
  EXPECT_FALSE(dynamic_cast<TSourceDebugForm*>(TObjDebugMacro::CreateHost(MacroHostEnvFromProcess()).get()));
}
