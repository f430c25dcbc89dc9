#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ShellTestSupport.h"
#include "PrintMan/tests/PrintStub.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "host/MacroHostEnvStores.h"
#include "shell/ChildBaseForm.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using namespace shell_testing;
using namespace testing_support;

namespace {

class TMenuForm : public TMDIChildBaseForm {
public:
  using TMDIChildBaseForm::TMDIChildBaseForm;
  void Show(TBaseTable* table) {
    FCurDoc = FSjDoc->DocByIndex(0);
    FCurTable = table;
  }
  std::vector<std::string> Ran;
  void AfterPrintAll() override {
    Ran.push_back("after");
    TMDIChildBaseForm::AfterPrintAll();
  }
};

// A table whose popup menu holds items with the tags 10, 11 and 12.
class TMenuTable : public TBaseTable {
  LUMTREX_CLASS(TMenuTable, TBaseTable)
public:
  explicit TMenuTable(TDoc* doc) : TBaseTable(doc) {}
  TTablePopupMenu Menu;
  void Fill() {
    for (int tag : {10, 11, 12}) AddMenuItem(&Menu, tag, "项" + std::to_string(tag), true);
  }
};

class ChildMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitShellTests();
    OldSystem = SysDir().System();
    SysDir().SetSystem(Dir.Path() + "/");
    std::ofstream(Dir.Path() + "/interface.def")
        << "[HIDEMENUITEM]\n"
           "HideMe=\n"
           "Plain=新标题\n"
           "WithMacro=标题二,DoIt\n"
           "[CHILDTREEMENUITEM]\n"
           "A10=全体,0,Act10\n"
           "T11_Foo=仅Foo,0,Act11\n"
           "X12_Foo=零号,0,Act0\n"
           "A12=\n";
    Form = std::make_unique<TMenuForm>(nullptr);
    for (auto* item : {&HideMe, &Plain, &WithMacro}) item->Visible = true;
    Form->RegisterMenuItem("HideMe", &HideMe);
    Form->RegisterMenuItem("Plain", &Plain);
    Form->RegisterMenuItem("WithMacro", &WithMacro);
    Form->LoadMenuDef();
  }
  void TearDown() override { SysDir().SetSystem(OldSystem); }

  TempFolder Dir;
  std::string OldSystem;
  TTableMenuItem HideMe, Plain, WithMacro;
  std::unique_ptr<TMenuForm> Form;
};

TEST_F(ChildMenuTest, OwnMenuItemsAreHiddenOrRenamed) {
  EXPECT_FALSE(HideMe.Visible);
  EXPECT_TRUE(Plain.Visible);
  EXPECT_EQ(Plain.Caption, "新标题");
  ASSERT_NE(Form->MenuItemMacro(&Plain), nullptr);
  EXPECT_EQ(*Form->MenuItemMacro(&Plain), "") << "a value without comma is all caption";
  EXPECT_EQ(*Form->MenuItemMacro(&WithMacro), "DoIt");
  EXPECT_EQ(WithMacro.Caption, "标题二");

  // Hidden again after every popup, shown again by a reload (3141) without the entry.
  TTablePopupMenu menu;
  HideMe.Visible = true;
  Form->PopupMenuPopup(&menu);
  EXPECT_FALSE(HideMe.Visible);
  std::ofstream(Dir.Path() + "/interface.def") << "[HIDEMENUITEM]\n";
  Form->HandleMessage(3141, 0, 0);
  EXPECT_TRUE(HideMe.Visible);
  EXPECT_EQ(Form->MenuItemMacro(&Plain), nullptr);
}

TEST_F(ChildMenuTest, PopupActionsByTagAndTable) {
  const TMenuActions& defs = Form->MenuDefs();
  EXPECT_EQ(defs.GetAction(10), "Act10");
  EXPECT_EQ(defs.GetActionByNameID("foo", 11), "Act11") << "table name compared ignoring case";
  EXPECT_EQ(defs.GetAction(11), "") << "a table entry is not general";
  EXPECT_EQ(defs.GetAction(0), "Act0") << "another letter with a _ part gives tag 0";

  TSjDoc* set = Form->SjDoc();
  TDoc* doc = set->DocByIndex(0);
  auto owner = std::make_unique<TMenuTable>(doc);
  owner->TableName = "FOO";
  TMenuTable* foo = static_cast<TMenuTable*>(doc->AddTable(std::move(owner)));
  TMenuTable sub(doc);
  sub.TableName = "Inner";
  sub.SetOwnerTable(foo);
  sub.Fill();
  bool done = false;
  Form->TableMenuPopupEx(&sub, &sub.Menu, done);
  EXPECT_TRUE(done);
  EXPECT_EQ(sub.Menu.Items.FindByTag(10)->Caption, "全体");
  EXPECT_EQ(sub.Menu.Items.FindByTag(11)->Caption, "仅Foo") << "the owner table's entries apply";
  EXPECT_FALSE(sub.Menu.Items.FindByTag(12)->Visible) << "a value without comma hides the tag";

  TMenuTable bar(doc);
  bar.TableName = "BAR";
  bar.Fill();
  Form->TableMenuPopupEx(&bar, &bar.Menu, done);
  EXPECT_EQ(bar.Menu.Items.FindByTag(11)->Caption, "项11") << "not for another table";
}

TEST_F(ChildMenuTest, MissingFileGivesNoDefinitions) {
  std::filesystem::remove(Dir.Path() + "/interface.def");
  Form->LoadMenuDef();
  EXPECT_TRUE(Form->MenuDefs().Actions.empty());
  EXPECT_TRUE(HideMe.Visible);
}

// -- Printing ---------------------------------------------------------------------------------

class TRecordingPrint : public TPrintStub {
public:
  std::vector<std::string> Calls;
  void PreviewDataPage(TDataPageBase* page, const std::string&) override { Calls.push_back("page " + page->TableName); }
  void PreviewDsgReport(const std::string& file, TDoc*) override { Calls.push_back("report " + file); }
  void PrintPageByDef(const std::string& def, TDataPageBase* page, bool, int32_t, int32_t) override {
    Calls.push_back("print " + def + " " + page->TableName);
  }
  void PreviewPageByDef(const std::string& def, TDataPageBase* page, const std::string& title) override {
    Calls.push_back("preview " + def + " " + page->TableName + " " + title);
  }
  void ShowPrintSelect(TDoc*, std::vector<std::string>& t, std::vector<std::string>&) override {
    Calls.push_back("select " + std::to_string(t.size()));
  }
};

class ChildPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitShellTests();
    OldIni = SysIni().IniFileName;
    SysIni().IniFileName = Dir.Path() + "/prog.ini";
    std::ofstream(SysIni().IniFileName) << "[PRINTDEF]\n"
                                           "表一=d1.def,T1,x\n"
                                           "SubMenu1=组\n"
                                           "endsubm=\n"
                                           "表二=d2.def\n";
    Print = ComPtr<TRecordingPrint>(new TRecordingPrint);
    Form = std::make_unique<TMenuForm>(nullptr);
    Form->PrintService = [print = Print] { return ComPtr<IPrint>(print.Get()); };
    Form->AfterConstruction();
    Doc = Form->SjDoc()->DocByIndex(0);
    Table = AddTable(*Doc, "T1", 1);
    Form->Show(Table);
  }
  void TearDown() override {
    SysIni().IniFileName = OldIni;
  }
  TempFolder Dir;
  std::string OldIni;
  ComPtr<TRecordingPrint> Print;
  std::unique_ptr<TMenuForm> Form;
  TDoc* Doc = nullptr;
  TShellTestTable* Table = nullptr;
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
};

TEST_F(ChildPrintTest, PrintDefinitionListsForEachForm) {
  struct TCase {
    bool Sou, InSub;
    std::vector<std::string> Keys, Values;
  };
  const TCase cases[] = {
      {false, false, {"表一", "SubMenu1", "endsubm", "表二"}, {"d1.def,T1", "组,", ",", "d2.def,"}},
      {true, false, {"表一", "表二"}, {"d1.def,T1,x", "d2.def"}},
      {true, true, {"表一", "SubMenu1", "endsubm", "表二"}, {"d1.def,T1,x", "组", "", "d2.def"}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> keys{"old"}, values;
    Form->GetPrintDefs(keys, values, c.Sou, c.InSub, "PRINTDEF");
    EXPECT_EQ(keys, c.Keys) << c.Sou << c.InSub;
    EXPECT_EQ(values, c.Values) << c.Sou << c.InSub;
  }
}

TEST_F(ChildPrintTest, PrintAndPreviewByDefinition) {
  Form->PrintDef("d1.def,T1,ignored");
  Form->PrintDef("d1.def,NOPE");
  Form->PreViewDef("标题;d2.def,T1");
  EXPECT_EQ(Print->Calls, (std::vector<std::string>{"print d1.def T1", "preview d2.def T1 标题"}));
  EXPECT_TRUE(Form->CheckPrintDefValid("x,T1"));
  EXPECT_FALSE(Form->CheckPrintDefValid("x,T9"));
}

TEST_F(ChildPrintTest, UpperCaseReportExtensionPreviewsAsDataPage) {
  Form->SetIsAutoCalcMode(true);
  for (const char* name : {"r.PRPT", "r.prpt"}) std::ofstream(Dir.Path() + "/" + name) << "x";
  Table->SetPrintFile(Dir.Path() + "/r.PRPT");
  Form->PrintViewBtnClick();
  Table->SetPrintFile(Dir.Path() + "/r.prpt");
  Form->PrintViewBtnClick();
  EXPECT_EQ(Print->Calls, (std::vector<std::string>{"page T1", "report " + Dir.Path() + "/r.prpt"}));
}

TEST_F(ChildPrintTest, NoToTheRealTimeQuestionPrintsNothing) {
  Form->SetIsAutoCalcMode(false);
  Box->QueueAnswer(TModalResult::mrNo);
  Form->PrintViewBtnClick();
  EXPECT_TRUE(Print->Calls.empty());
  EXPECT_FALSE(Form->IsAutoCalcMode());
  ASSERT_EQ(Box->Calls().size(), 1u);
  EXPECT_EQ(Box->Calls()[0].Text, "重启实时处理功能，以保证工程数据的正确，是否继续?");
  EXPECT_EQ(Box->Calls()[0].Caption, "警告");
}

TEST_F(ChildPrintTest, BeforePrintAllCancelsButAfterPrintAllRuns) {
  Form->SetIsAutoCalcMode(true);
  TSourceDebugForm host(MacroHostEnvFromProcess());
  host.Macro()->SetMacros({"FUNCTION ONBEFOREPRINTALL(F)", "RETURN -1000", "FUNCTION ONAFTERPRINTALL(F)", "RETURN 0"});
  ASSERT_EQ(host.Macro()->ErrorNum(), 0) << host.Macro()->ErrorMessage();
  Form->AppMacroHost = &host;
  Form->PrintAllBtnClickEx();
  EXPECT_TRUE(Print->Calls.empty()) << "no dialog";
  EXPECT_EQ(Form->Ran, std::vector<std::string>{"after"});
  EXPECT_EQ(Form->PrintTbls().size(), 4u);

  Form->AppMacroHost = nullptr;
  Form->PrintAllBtnClickEx();
  EXPECT_EQ(Print->Calls, std::vector<std::string>{"select 4"});
}

}  // namespace
