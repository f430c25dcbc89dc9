#include <gtest/gtest.h>

#include <filesystem>

#include "DocTestSupport.h"
#include "doc/DocModule.h"
#include "doc/model/PageScript.h"
#include "doc/model/TableSettings.h"
#include "macro/funcs/AdvMacro.h"
#include "macro/funcs/XmlManager.h"
#include "platform/process/ProcessReads.h"
#include "testsupport/ProcessReadsHeard.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A page that answers the value V and records the function names it was asked.
class TValuePage : public TTestPage {
  LUMTREX_CLASS(TValuePage, TTestPage)
public:
  using TTestPage::TTestPage;
  int32_t V = 0;
  std::vector<std::string> Asked;
  bool ExpGetValue(const std::string& name, Variant& value) override {
    if (name != "V") return false;
    value = Variant(V);
    return true;
  }
  bool ExpGetFunc(const std::string& name, TVarList& p, Variant& value) override {
    Asked.push_back(name);
    return TTestPage::ExpGetFunc(name, p, value);
  }
};

// A document that records the function names it was asked.
class TRecordingDoc : public TDoc {
  LUMTREX_CLASS(TRecordingDoc, TDoc)
public:
  using TDoc::TDoc;
  std::vector<std::string> Asked;
  bool ExpGetFunc(const std::string& name, TVarList& p, Variant& value) override {
    Asked.push_back(name);
    return TDoc::ExpGetFunc(name, p, value);
  }
  TValuePage* Add(const std::string& name, int32_t v) {
    auto page = std::make_unique<TValuePage>(this);
    page->TableName = name;
    page->Head.Name = "标题" + name;
    page->V = v;
    page->SetCalcLevel(v);
    return static_cast<TValuePage*>(AddTable(std::move(page)));
  }
};

class TRecordingProject : public TAllDoc {
  LUMTREX_CLASS(TRecordingProject, TAllDoc)
public:
  std::vector<std::string> Asked;
  bool ExpGetFunc(const std::string& name, TVarList& p, Variant& value) override {
    Asked.push_back(name);
    return TAllDoc::ExpGetFunc(name, p, value);
  }
};

struct ScriptRecordingView : IDocView {
  std::vector<std::pair<int32_t, intptr_t>> Got;
  void OnDocMessage(int32_t msg, intptr_t, intptr_t l) override { Got.emplace_back(msg, l); }
};

constexpr const char* kUnanswered = "<unanswered>";

// A page type made by its type name: its constructor gives it a caption and a print file of its
// own and notes the document it was made for; it records the start-up calls it gets.
class TMadePage : public TTestPage {
  LUMTREX_CLASS(TMadePage, TTestPage)
public:
  static constexpr int32_t kType = 91031;
  explicit TMadePage(TDoc* doc) : TTestPage(doc), MadeFor(doc) {
    Head.Name = "默认标题";
    SetPrintFile("默认.rpt");
    SetTableType(kType);
  }
  static TObject* CreateInstance(TObject* owner) { return new TMadePage(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "造表"; }
  bool Initial() override {
    Calls += "I";
    return TTestPage::Initial();
  }
  bool FisrtAppend() override {
    Calls += "F";
    return TTestPage::FisrtAppend();
  }
  TDoc* MadeFor = nullptr;
  std::string Calls;
};

// A registered class with a type name that is not a page.
class TNamedObject : public TObject {
  LUMTREX_CLASS(TNamedObject, TObject)
public:
  static constexpr int32_t kType = 91032;
  static std::string_view StaticTableTypeName() { return "非表格"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }
};

}  // namespace

// Project P: D (pages A and T) with its child D2 (page X), then D3 (page Y).
class PageScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    GlobalObjManager().RegisterObj<TTestPage>(TTestPage::kType);
    auto add = [&](const std::string& caption, int32_t level) {
      auto doc = std::make_unique<TRecordingDoc>(&P);
      doc->Head.Name = caption;
      doc->Level = level;
      return static_cast<TRecordingDoc*>(P.AddDoc(std::move(doc)));
    };
    D = add("D", 0);
    D2 = add("D2", 1);
    D3 = add("D3", 0);
    A = D->Add("A", 1);
    T = D->Add("T", 2);
    X = D2->Add("X", 3);
    D3->Add("Y", 4);
  }
  void TearDown() override { FreeFuncLib(); }

  // The value of an expression evaluated on page A, as text; kUnanswered when it fails.
  std::string Eval(const std::string& text, TDataPageBase* page = nullptr) {
    Variant value;
    if ((page ? page : A)->GetExpValueEx(text, value) != 0) return kUnanswered;
    return value.AsString();
  }

  TRecordingProject P;
  TRecordingDoc *D = nullptr, *D2 = nullptr, *D3 = nullptr;
  TValuePage *A = nullptr, *T = nullptr, *X = nullptr;
  TempFolder FDir;
};

// Every script function of pages, documents and projects, asked from page A (names go page,
// document, project), with the argument counts it takes and one it does not.
TEST_F(PageScriptTest, EveryScriptFunctionByArgumentCount) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  A->SetCalcLevel(-1);
  const std::string txt = FDir / "A.TXT";
  const std::string page = FDir / "page.bin";
  struct Case {
    std::string expression;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // Page functions.
      {"GETVALUE(\"1 + [remark] 2\")", "3"},
      {"GETVALUE()", kUnanswered},
      {"SETATTRIBS(\"rate\", \"2.5\")", "True"},
      {"GETATTRIBS(\"RATE\")", "2.5"},
      {"GETATTRIBVALS(\"rate\")", "2.5"},
      {"GETATTRIBVALS(\"missing\")", "0"},
      {"SETATTRIBS(\"rate\")", kUnanswered},
      {"LOADFROMFILE(\"" + (FDir / "none.bin") + "\")", "False"},
      {"CLEAR()", "0"},
      {"RECALC()", "0"},
      {"FORCECALC()", "0"},
      {"SETCALCULATED(1)", "True"},
      {"SETSTATUS(3, 1)", "True"},
      {"GETSTATUS(3)", "True"},
      {"GETSTATUS(4)", "False"},
      {"CLEARRESPONSEMSG()", "True"},
      {"ADDRESPONSEMSG(77)", "True"},
      {"SETMSGTYPE(5)", "True"},
      {"SETMSGTYPE(6, 2)", "True"},
      {"SETMSGTYPE(6, 2, 1)", kUnanswered},
      {"SETCALCLEVEL(3)", "-1"},
      {"GETCALCLEVEL()", "3"},
      {"SAVETOFILE(\"" + page + "\")", "0"},
      {"ADDUNDO()", "0"},
      {"ADDUNDO(\"提示\")", "0"},
      {"REMOVEUNDO()", "0"},
      {"LOADFROMXML(\"" + (FDir / "none.xml") + "\")", "False"},
      {"SAVETOXML(\"" + txt + "\")", "True"},
      {"LOADFROMXML(\"" + (FDir / "A.XML") + "\")", "True"},
      {"SETREADONLY(1)", "False"},
      {"SETREADONLY(0)", "True"},
      {"SETTABLENAME(\"新标题\")", "标题A"},
      {"CHECKTABLE()", ""},
      // Expression texts lose their blanks before they are evaluated.
      {"SETMACRO(\"FUNCTION Q()\")", "False"},
      {"GETMACRO()", "FUNCTIONQ()"},
      {"SENDMSGTO(\"T\", 100, 1, \"x\")", "0"},
      {"GETANSTEXT()", kUnanswered},
      {"GETSOUTEXT()", kUnanswered},
      {"GETEXPTEXT(\"1+2\")", "3"},
      // Document functions.
      {"TABLEEXISTS(\"T\")", "True"},
      {"TABLEEXISTS(\"Q\")", "False"},
      {"TABLE(2)", "T"},
      {"TABLE(9)", ""},
      {"TABLENAME(2)", "标题T"},
      {"TABLETYPE(1)", "测试表"},
      {"TABLETYPE(0)", ""},
      {"TABLETYPEBYNAME(\"T\")", "测试表"},
      {"TABLETYPEBYNAME(\"Q\")", ""},
      {"TABLECOUNT()", "2"},
      {"TABLECOUNT(1)", kUnanswered},
      {"DOCNAME()", "D"},
      {"DOCID()", "1"},
      {"DOCLEVEL()", "0"},
      {"SETDOCSTATUS(2, 1)", "True"},
      {"GETDOCSTATUS(2)", "True"},
      {"CREATETABLE(\"new\", \"无此类\", 1)", "False"},
      {"CREATETABLE(\"t\", \"测试表\", 1)", "False"},
      {"CREATETABLE(\"t\", \"测试表\")", kUnanswered},
      {"SAVEDOCXML(\"" + txt + "\")", "True"},
      {"SETDOCREADONLY(1)", "False"},
      {"SETDOCREADONLY(0)", "True"},
      {"SETDOCATTRIBS(\"n\", \"7\")", "True"},
      {"GETDOCATTRIBS(\"N\")", "7"},
      {"GETDOCATTRIBVALS(\"n\")", "7"},
      // Project functions.
      {"CHILDCOUNT(\"D\")", "1"},
      {"CHILDCOUNT()", kUnanswered},
      {"CHILDNAME(\"D\", 1)", "D2"},
      {"CHILDNAME(\"D\", 1, 0, 1)", "D2"},
      {"PARENTNAME(\"D2\")", "D"},
      {"DOCNAME(\"D2\")", "D2"},
      {"DOCNAME(\"none\")", ""},
      {"DOCFUNC(\"D2\", \"tablecount\")", "1"},
      {"DOCFUNC(\"D2\", \"X$getcalclevel\")", "3"},
      {"DOCFUNC(\"none\", \"TABLECOUNT\")", kUnanswered},
      {"DOCFUNC(\"D2\")", kUnanswered},
      {"DOCVALUE(\"D2\", \"x$v\")", "3"},
      {"DOCVALUE(\"none\", \"X$V\")", kUnanswered},
      {"SAVEFILEXML(\"" + txt + "\")", "True"},
      {"DOCEXISTS(\"D3\")", "True"},
      {"DOCEXISTS(\"D9\")", "False"},
      {"DOCDEEP(\"D2\")", "2"},
      {"DOCDEEP(\"D9\")", "-1"},
      {"SETFILESTATUS(4, 1)", "True"},
      {"GETFILESTATUS(4)", "True"},
      {"SETFILEREADONLY(1)", "False"},
      {"SETXMATTRIBS(\"m\", \"1.5\")", "True"},
      {"GETXMATTRIBS(\"M\")", "1.5"},
      {"GETXMATTRIBVALS(\"m\")", "1.5"},
      {"CREATEDOC(\"新\", \"D\", \"\")", kUnanswered},
      {"COPYDOC(\"D9\", \"D2\")", "False"},
      {"NOSUCHFUNCTION(1)", kUnanswered},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;

  // Effects that the values do not show.
  EXPECT_EQ(A->Response(), std::vector<int32_t>{77});
  EXPECT_EQ(A->ChangeMsg(), 6);
  EXPECT_EQ(A->ChangeLevel(), 2);
  EXPECT_TRUE(A->GetStatusSetBit(3));
  EXPECT_EQ(A->Head.Name, "新标题");
  EXPECT_EQ(A->TableName, "A") << "SETTABLENAME sets the caption only";
  EXPECT_EQ(A->MacroList(), std::vector<std::string>{"FUNCTIONQ()"});
  EXPECT_FALSE(A->MacroLoaded()) << "one argument stores without compiling";
  EXPECT_TRUE(fs::exists(page));
  EXPECT_TRUE(fs::exists(FDir / "A.XML")) << "SAVETOXML replaces the extension";
  EXPECT_TRUE(fs::exists(txt + ".XML")) << "SAVEDOCXML and SAVEFILEXML append it";
  EXPECT_TRUE(D->GetStatusSetBit(2));
  EXPECT_EQ(D->GetAttrib("N"), "7");
  EXPECT_TRUE(P.GetStatusSetBit(4));
  EXPECT_EQ(P.GetAttrib("M"), "1.5");
  EXPECT_NE(Eval("GETXMLTEXT()").find("VqData"), std::string::npos);
  EXPECT_EQ(Eval("CHILDNAMEID(\"D\", 1)"), D2->DocNameID());
  EXPECT_EQ(Eval("CHILDNAME(\"D\", 1, 1)"), Eval("CHILDNAME(\"D\", 1, 1, 0)"));
}

TEST_F(PageScriptTest, NamesGoPageThenDocumentThenProject) {
  // Unknown everywhere: page, document, project, each once.
  EXPECT_EQ(Eval("ZZZ(1)"), kUnanswered);
  EXPECT_EQ(A->Asked, std::vector<std::string>{"ZZZ"});
  EXPECT_EQ(D->Asked, std::vector<std::string>{"ZZZ"});
  EXPECT_EQ(P.Asked, std::vector<std::string>{"ZZZ"});
  // "T$X" skips the page and reaches page T of the document.
  A->Asked.clear();
  EXPECT_EQ(Eval("T$GETCALCLEVEL()"), "2");
  EXPECT_TRUE(A->Asked.empty());
  EXPECT_EQ(T->Asked, std::vector<std::string>{"GETCALCLEVEL"});
  // "{D2}X" skips page and document and reaches document D2 through the project.
  D->Asked.clear();
  EXPECT_EQ(Eval("{D2}TABLECOUNT()"), "1");
  EXPECT_EQ(Eval("{D2}X$GETCALCLEVEL()"), "3");
  EXPECT_TRUE(A->Asked.empty());
  EXPECT_TRUE(D->Asked.empty());
  EXPECT_EQ(D2->Asked, (std::vector<std::string>{"TABLECOUNT", "X$GETCALCLEVEL"}));
  // Values: the page, the document's "T$V", the project's "{D2}X$V".
  EXPECT_EQ(Eval("V + 0"), "1");
  EXPECT_EQ(Eval("T$V"), "2");
  EXPECT_EQ(Eval("{D2}X$V"), "3");
  EXPECT_EQ(Eval("{D9}X$V"), kUnanswered);
  // The page's own engine and the page's own macro resolve alike.
  EXPECT_EQ(A->GetValue("T$V * 10").AsInteger(), 20);
  EXPECT_EQ(A->GetValue("NOSUCH(").AsInteger(), 0);
  A->SetMacroList({"FUNCTION F()", "RETURN {D2}X$V + TABLECOUNT()"});
  Variant v;
  ASSERT_TRUE(A->CallMacro("F", {}, v)) << A->Macro().ErrorMessage();
  EXPECT_EQ(v.AsInteger(), 5);
}

TEST_F(PageScriptTest, PageMacroFunctionsAnswerWhileTheMacroIsIdle) {
  A->SetMacroList({"FUNCTION TWICE(N)", "RETURN N * 2"});
  ASSERT_TRUE(A->MacroLoaded());
  EXPECT_EQ(Eval("TWICE(21)"), "42");
  EXPECT_EQ(Eval("TWICE(21)", T), kUnanswered) << "another page's macro is not asked";
  EXPECT_EQ(Eval("A$TWICE(4)", T), "8");
  // With a loaded macro that lacks it, GETEXPTEXT stays unanswered at the page and goes up.
  EXPECT_EQ(Eval("GETEXPTEXT(\"1+2\")"), kUnanswered);
  // A separate interpreter runs the function while the page's own one is busy.
  A->SetMacroList({"FUNCTION OUTER()", "RETURN A$INNER(5)", "FUNCTION INNER(N)", "RETURN N + 1"});
  Variant v;
  EXPECT_FALSE(A->CallMacro("OUTER", {}, v)) << "the page's busy macro answers no macro function";
  const Variant five[] = {Variant(int32_t{5})};
  ASSERT_TRUE(A->CallMacroEx("INNER", five, v));
  EXPECT_EQ(v.AsInteger(), 6);
  EXPECT_FALSE(A->CallMacroEx("MISSING", five, v));
  EXPECT_FALSE(A->RunMacro("OUTER"));
  EXPECT_TRUE(A->RunMacro("INNER") == false) << "INNER needs its argument";
  A->SetMacroList({"FUNCTION OUTER()", "RETURN T$GETCALCLEVEL()"});
  EXPECT_TRUE(A->RunMacro("OUTER"));
}

TEST_F(PageScriptTest, EventsRunInOrderAndOnMessageAnswersTheSender) {
  A->SetMacroList({
      "FUNCTION INITIAL()", "SETATTRIBS(\"LOG\", GETATTRIBS(\"LOG\") + \"I\")", "RETURN 1",
      "FUNCTION RECALC()", "SETATTRIBS(\"LOG\", GETATTRIBS(\"LOG\") + \"R\")", "RETURN 1",
      "FUNCTION AFTERRECALC()", "SETATTRIBS(\"LOG\", GETATTRIBS(\"LOG\") + \"A\")", "RETURN 1",
      "FUNCTION OnMessage(SENDER, CODE)", "GLOBE Msg_SP1$",
      "SETATTRIBS(\"LOG\", GETATTRIBS(\"LOG\") + \"M\")", "Msg_SP1$ := \"from \" + SENDER", "RETURN CODE + 1"});
  ASSERT_TRUE(A->HaveMessageMacro()) << A->Macro().ErrorMessage();
  EXPECT_TRUE(A->Initial());
  A->SetCalculated(false);
  A->ReCalc();
  TDocMessage m;
  m.msg = 500;
  m.sp1 = "question";
  EXPECT_EQ(T->SendMsgToName("A", m), 501);
  EXPECT_EQ(m.sp1, "from T");
  EXPECT_EQ(A->GetAttrib("LOG"), "IRAM");
}

// An XML cache that notes the files its documents are opened from.
class TNotingXmlCache : public TXmlManager {
public:
  std::vector<std::string> Opened;
  ComPtr<TXmlNodeObject> OpenDoc(const std::string& file) override {
    Opened.push_back(file);
    return TXmlManager::OpenDoc(file);
  }
};

// A page made for a document of a set whose settings carry an XML cache: its script's XML
// functions open their documents there, and below an operation's edge (a load running the
// pages' scripts) they read nothing of the process.
TEST_F(PageScriptTest, AScriptsXmlFunctionsUseTheCacheOfTheSet) {
  ComPtr<TNotingXmlCache> cache(new TNotingXmlCache);
  TTableSettings settings;
  settings.Xml = cache;
  P.SetTableSettings(settings);
  const std::string file = FDir / "数据.xml";
  WriteTextFile(file, "<a>1</a>");
  testing_support::TProcessReadsHeard heard;
  platform::TBelowEdge below("the test's load");
  TValuePage* page = D->Add("Z", 5);
  page->SetMacroList({"FUNCTION F()", "GLOBE DOC", "DOC := XMLOPENDOCEX(\"" + file + "\")", "RETURN 1"});
  Variant value;
  ASSERT_TRUE(page->CallMacro("F", {}, value)) << page->Macro().ErrorMessage();
  EXPECT_EQ(cache->Opened, std::vector<std::string>{file});
  EXPECT_TRUE(heard.Reads().empty()) << ::testing::PrintToString(heard.Reads());
}

TEST_F(PageScriptTest, FailingInitialAsksWhetherToIgnoreIt) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  A->SetMacroList({"FUNCTION INITIAL()", "RETURN NOSUCHFUNCTION(1)"});
  ASSERT_TRUE(A->MacroLoaded());
  box->QueueAnswer(TModalResult::mrYes);
  box->QueueAnswer(TModalResult::mrNo);
  EXPECT_TRUE(A->Initial());
  EXPECT_FALSE(A->Initial());
  ASSERT_EQ(box->Calls().size(), 2u);
  EXPECT_EQ(box->Calls()[0].Caption, "错误");
  EXPECT_EQ(box->Calls()[0].Buttons, TMsgDlgButtons::mbYesNo);
  EXPECT_EQ(box->Calls()[0].Text.rfind("忽略初始化宏错:", 0), 0u) << box->Calls()[0].Text;
  EXPECT_GT(box->Calls()[0].Text.size(), std::string("忽略初始化宏错:").size());
}

// A page of a set handed a box asks that box whether to ignore its failing start-up script.
TEST_F(PageScriptTest, AFailingInitialOfAPageOfASetAsksTheSetsBox) {
  auto processBox = BindNew<BMessageBox, TRecordingMessageBox>();
  auto setBox = std::make_shared<TRecordingMessageBox>();
  TTableSettings settings;
  settings.Box = setBox;
  P.SetTableSettings(settings);
  A->SetMacroList({"FUNCTION INITIAL()", "RETURN NOSUCHFUNCTION(1)"});
  setBox->QueueAnswer(TModalResult::mrYes);
  EXPECT_TRUE(A->Initial());
  ASSERT_EQ(setBox->Calls().size(), 1u);
  EXPECT_EQ(setBox->Calls()[0].Text.rfind("忽略初始化宏错:", 0), 0u) << setBox->Calls()[0].Text;
  EXPECT_TRUE(processBox->Calls().empty());
}

TEST_F(PageScriptTest, ContentScriptsKeepNameStatusAndGroup) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  T->SetStatus(5);
  T->SetGroup(3);
  const std::string file = FDir / "t.bin";
  ASSERT_TRUE(T->SaveToAloneFile(file));
  A->SetStatus(9);
  A->SetGroup(7);
  A->Head.Name = "旧";
  EXPECT_EQ(Eval("LOADFROMFILE(\"" + file + "\")"), "True");
  EXPECT_EQ(A->TableName, "A");
  EXPECT_EQ(A->Status(), 9u);
  EXPECT_EQ(A->Group(), 7);
  EXPECT_EQ(A->Head.Name, "标题T") << "the content came from the file";
  const std::string xml = Eval("GETXMLTEXT()", T);
  A->Head.Name = "旧";
  EXPECT_EQ(Eval("SETXMLTEXT(GETXMLTEXT())", T), "True");
  Variant text(xml);
  TVarList args{text};
  Variant value;
  ASSERT_TRUE(A->ExpGetFunc("SETXMLTEXT", args, value));
  EXPECT_TRUE(value.AsBoolean());
  EXPECT_EQ(A->Head.Name, "标题T");
  EXPECT_EQ(A->Status(), 9u);
  EXPECT_EQ(A->TableName, "A");
}

TEST_F(PageScriptTest, CreateTableAndCopyDocTellTheViews) {
  ScriptRecordingView docView, projectView;
  TViewHandle h1 = RegisterView(&docView), h2 = RegisterView(&projectView);
  D->AddFormView(h1);
  P.AddFormView(h2);
  EXPECT_EQ(Eval("CREATETABLE(\"neu\", \"测试表\", 0, \"说明\", \"p.rpt\")"), "True");
  TDataPageBase* made = D->TableByName("NEU");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->StatusBit(psIsHide));
  EXPECT_EQ(made->Head.Name, "说明");
  EXPECT_EQ(made->PrintFile(), "p.rpt");
  ASSERT_EQ(docView.Got.size(), 1u);
  EXPECT_EQ(docView.Got[0], std::make_pair(int32_t{3125}, reinterpret_cast<intptr_t>(made)));

  const std::string guid = D3->UniqIDStr();
  EXPECT_EQ(Eval("COPYDOC(\"D3\", \"D2\")"), "True");
  EXPECT_EQ(D3->Head.Name, "D3");
  EXPECT_EQ(D3->Level, 0);
  EXPECT_EQ(D3->UniqIDStr(), guid);
  EXPECT_TRUE(D3->TableByName("X")) << "the pages came from D2";
  ASSERT_EQ(projectView.Got.size(), 1u);
  EXPECT_EQ(projectView.Got[0], std::make_pair(int32_t{3142}, reinterpret_cast<intptr_t>(D3)));
  UnregisterView(h1);
  UnregisterView(h2);
}

// CREATETABLE(name, type name, visible[, caption[, print file]]) adds a page of the type to the
// document: the name upper-cased, hidden unless the third argument is true, the caption and the
// print file set only when given (even empty); the document's views are told of it.
TEST_F(PageScriptTest, CreateTableMakesAPageOfATypeByName) {
  GlobalObjManager().RegisterObj<TMadePage>(TMadePage::kType);
  GlobalObjManager().RegisterObj<TNamedObject>(TNamedObject::kType);
  ScriptRecordingView view;
  TViewHandle handle = RegisterView(&view);
  D->AddFormView(handle);
  struct Case {
    std::string expression, result;
    // The page made, for "True".
    std::string name = {};
    bool hidden = false;
    std::string label = {}, printFile = {};
  };
  const Case cases[] = {
      {"CREATETABLE(\"neu\", \"造表\", 1)", "True", "NEU", false, "默认标题", "默认.rpt"},
      {"CREATETABLE(\"Zwei\", \"造表\", 0, \"说明\")", "True", "ZWEI", true, "说明", "默认.rpt"},
      {"CREATETABLE(\"drei\", \"造表\", 0, \"\")", "True", "DREI", true, "", "默认.rpt"},
      {"CREATETABLE(\"vier\", \"造表\", 1 > 0, \"\", \"\")", "True", "VIER", false, "", ""},
      {"CREATETABLE(\"fünf\", \"造表\", 1, \"说明\", \"p.rpt\")", "True", "FüNF", false, "说明", "p.rpt"},
      {"CREATETABLE(\"neu\", \"造表\", 1)", "False"},   // the name is taken
      {"CREATETABLE(\"a\", \"测试表\", 1)", "False"},   // by page A
      {"CREATETABLE(\"x\", \"无此类\", 1)", "False"},   // no such type
      {"CREATETABLE(\"x\", \"非表格\", 1)", "False"},   // not a page
      // A visibility that is no truth value counts only when a page is made.
      {"CREATETABLE(\"x\", \"无此类\", \"abc\")", "False"},
      {"CREATETABLE(\"x\", \"造表\", \"abc\")", kUnanswered},
      {"CREATETABLE(\"x\", \"造表\")", kUnanswered},
      {"CREATETABLE(\"x\", \"造表\", 1, \"\", \"\", 0)", kUnanswered},
  };
  for (const Case& c : cases) {
    const int32_t before = D->TableCount();
    view.Got.clear();
    EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
    if (c.result != "True") {
      EXPECT_EQ(D->TableCount(), before) << c.expression;
      EXPECT_TRUE(view.Got.empty()) << c.expression;
      continue;
    }
    ASSERT_EQ(D->TableCount(), before + 1) << c.expression;
    auto* made = dynamic_cast<TMadePage*>(D->GetTable(before));
    ASSERT_TRUE(made) << c.expression;
    EXPECT_EQ(made->TableName, c.name) << c.expression;
    EXPECT_EQ(made->MadeFor, D) << c.expression;
    EXPECT_EQ(made->ParentDoc(), D) << c.expression;
    EXPECT_EQ(made->StatusBit(psIsHide), c.hidden) << c.expression;
    EXPECT_EQ(made->Head.Name, c.label) << c.expression;
    EXPECT_EQ(made->PrintFile(), c.printFile) << c.expression;
    EXPECT_EQ(made->Calls, "IF") << c.expression;
    ASSERT_EQ(view.Got.size(), 1u) << c.expression;
    EXPECT_EQ(view.Got[0], std::make_pair(int32_t{WM_PAGECREATED}, reinterpret_cast<intptr_t>(made))) << c.expression;
  }
  UnregisterView(handle);
}

TEST_F(PageScriptTest, SharedFuncLibIsOptional) {
  LoadFuncLib(FDir.Path());
  EXPECT_FALSE(FuncLibLoaded()) << "no FuncLib in the folder";
  EXPECT_EQ(Eval("LIBF(4)"), kUnanswered);
  WriteTextFile(FDir / "funclib.mas", "FUNCTION LIBF(N)\r\nRETURN N * 10\r\n");
  LoadFuncLib(FDir.Path());
  ASSERT_TRUE(FuncLibLoaded());
  EXPECT_EQ(Eval("LIBF(4)"), "40");
  EXPECT_EQ(Eval("TABLECOUNT() + LIBF(1)"), "12");
}

TEST_F(PageScriptTest, LoadMacroKeepsThePageWhenTheFileDoesNotCompile) {
  const std::string good = FDir / "good.mas", bad = FDir / "bad.mas";
  WriteTextFile(good, "FUNCTION G()\r\nRETURN 7\r\n");
  WriteTextFile(bad, "FUNCTION 5\r\n");
  A->SetMacroList({"FUNCTION H()", "RETURN 1"});
  EXPECT_FALSE(A->LoadMacro(bad));
  EXPECT_FALSE(A->LoadMacro(FDir / "missing.mas"));
  EXPECT_EQ(A->MacroList().front(), "FUNCTION H()");
  EXPECT_TRUE(A->LoadMacro(good));
  EXPECT_EQ(Eval("G()"), "7");
}
