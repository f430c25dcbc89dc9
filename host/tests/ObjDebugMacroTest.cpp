#include "host/ObjDebugMacro.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "base/core/settings/SysDir.h"
#include "doc/app/BaseTable.h"
#include "doc/model/MemoManager.h"
#include "doc/tests/DocTestSupport.h"
#include "host/MacroHostEnvStores.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

// A page that knows the value X (its table name and the name part asked).
class TValuePage : public TBaseTable {
public:
  using TBaseTable::TBaseTable;
  bool ExpGetValue(const std::string& name, Variant& value) override {
    if (name != "X") return false;
    value = Variant(TableName + ".X");
    return true;
  }
};

// A project of named documents and a system document, installed through the links.
struct TFakeProject : TTestDoc {
  std::vector<std::pair<std::string, TTestDoc*>> Docs;
  TTestDoc System;
};

struct World {
  TFakeProject project;
  TTestDoc doc, other;
  TValuePage* t;
  World() {
    t = Add(doc, "T");
    Add(other, "T2");
    Add(project.System, "T");
    project.Docs = {{"D", &doc}, {"E", &other}};
    THostProjectLinks links;
    links.IsProject = [this](TData* d) { return d == &project; };
    links.ProjectOf = [this](TDoc* d) -> TData* { return d == &doc || d == &other ? &project : nullptr; };
    links.DocByName = [](TData* p, const std::string& name) -> TDoc* {
      for (auto& [n, d] : static_cast<TFakeProject*>(p)->Docs)
        if (n == name) return d;
      return nullptr;
    };
    links.SysDoc = [](TData* p) -> TDoc* { return &static_cast<TFakeProject*>(p)->System; };
    links.DocName = [this](TDoc* d) { return std::string(d == &doc ? "单位工程" : "其它"); };
    links.DocNameID = [](TData*, TDoc*, bool) { return std::string("KEY-1"); };
    auto env = std::make_shared<TMacroHostEnv>();
    env->Links = links;
    Env = std::move(env);
  }
  // The environment of the hosts that see this world.
  std::shared_ptr<const TMacroHostEnv> Env;
  static TValuePage* Add(TTestDoc& d, const std::string& name) {
    auto page = std::make_unique<TValuePage>(&d);
    page->TableName = name;
    return static_cast<TValuePage*>(d.AddPage(std::move(page)));
  }
};

Variant RunF(TObjDebugMacro& host, TMacro& m, const std::vector<std::string>& lines, bool* ok = nullptr) {
  m.SetMacros(lines);
  EXPECT_EQ(m.ErrorNum(), 0) << m.ErrorMessage();
  Variant v;
  const bool done = m.CallFunc("F", {}, v);
  if (ok) *ok = done;
  else EXPECT_TRUE(done) << m.ErrorMessage();
  (void)host;
  return v;
}

}  // namespace

TEST(ObjHost, ReferencesAreTakenApart) {
  TObjDebugMacro host;
  struct Case {
    const char* text;
    bool with;
    const char *project, *doc, *page, *name;
  };
  for (Case c : {Case{"[P]{D}T", true, "P", "D", "T", ""}, Case{"{D}T$X", false, "", "D", "T", "X"},
                 Case{"X", false, "", "", "", "X"}, Case{"T", true, "", "", "T", ""},
                 Case{"[P", true, "", "", "[P", ""}, Case{"A$B$C", false, "", "", "A", "B$C"}}) {
    host.ParseReference(c.text, c.with);
    EXPECT_EQ(host.AllDocName(), c.project) << c.text;
    EXPECT_EQ(host.DocName(), c.doc) << c.text;
    EXPECT_EQ(host.TableName(), c.page) << c.text;
    EXPECT_EQ(host.VarName(), c.name) << c.text;
  }
}

TEST(ObjHost, WithPushesWhatItFinds) {
  World w;
  TMacro m;
  TObjDebugMacro host(w.Env);
  host.SetMacro(&m);
  ASSERT_TRUE(host.SetObject(w.t));
  EXPECT_EQ(host.OriDoc(), &w.doc);
  EXPECT_EQ(host.OriAllDoc(), &w.project);

  // The system document and its page T, then the page's value through the stacks.
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "WITH \"{_@SysDoc_}T\" DO", "GLOBE V", "V := X", "ENDWITH",
                          "RETURN V"}).AsString(),
            "T.X");
  EXPECT_EQ(host.CurTable(), w.t);  // popped again
  // An unknown project name falls back to the bound project and succeeds without the page.
  bool ok = false;
  RunF(host, m, {"FUNCTION F()", "WITH \"[Unknown]NOPAGE\" DO", "ENDWITH", "RETURN 1"}, &ok);
  EXPECT_TRUE(ok) << m.ErrorMessage();
  // A page that is neither an alias nor in the current document fails the line.
  RunF(host, m, {"FUNCTION F()", "WITH \"NOPAGE\" DO", "ENDWITH", "RETURN 1"}, &ok);
  EXPECT_FALSE(ok);
  // Another document's page by {doc}page.
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN {E}T2$X"}).AsString(), "T2.X");
}

TEST(ObjHost, AliasesAndStackRemoval) {
  World w;
  TMacro m;
  TObjDebugMacro host(w.Env);
  host.SetMacro(&m);
  host.SetObject(&w.doc);
  TValuePage alias(&w.other);
  alias.TableName = "ALIASED";
  host.AddAlias("_DATATABLE", &alias);
  host.AddAlias("_DATATABLE", w.t);  // the first wins
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN _DATATABLE$X"}).AsString(), "ALIASED.X");
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN _datatable$X"}).AsString(), "ALIASED.X");

  bool s = false;
  host.DoWith(m, "T", s);
  ASSERT_TRUE(s);
  host.DoWith(m, "{E}T2", s);
  ASSERT_TRUE(s);
  EXPECT_EQ(host.CurDoc(), &w.other);
  host.RemoveTableRef(host.CurTable());
  EXPECT_EQ(host.CurTable(), w.t);
  host.RemoveDocRef(&w.other);
  EXPECT_EQ(host.CurDoc(), &w.doc);
}

TEST(ObjHost, HostNamesAndExtensionFunctions) {
  World w;
  TMacro m;
  TObjDebugMacro host(w.Env);
  host.SetMacro(&m);
  host.SetObject(nullptr);
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN CURRENTGC()"}).AsString(), "");
  host.SetObject(w.t);
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN CURRENTGC() + CURRENTGC(TRUE) + CURRENTTABLE()"}).AsString(),
            "单位工程KEY-1T");
  std::vector<std::string> asked;
  host.OnGetFunc = [&](TMacro*, const std::string& name, TVarList& para, Variant& value, bool& exist) {
    asked.push_back(name + "/" + std::to_string(para.size()));
    value = Variant(7);
    exist = true;
  };
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN WORKDIR(1)"}).AsInteger(), 7);
  EXPECT_EQ(asked, std::vector<std::string>{"WORKDIR/1"});
  EXPECT_NE(RunF(host, m, {"FUNCTION F()", "RETURN WORKDIR()"}).AsString(), "7");
  // The current page's own functions come first.
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "SETVIEWRATE(150)", "RETURN 1"}).AsInteger(), 1);
  EXPECT_EQ(w.t->GetViewRate(), 150);
}

// The folder functions answer the environment's folders (TMPDIR makes its folder), and the
// host's own interpreter takes its system folder as library folder.
TEST(ObjHost, FolderFunctionsAnswerTheEnvironment) {
  testing_support::TempFolder dir;
  auto env = std::make_shared<TMacroHostEnv>();
  env->WorkDir = "/w/", env->SystemDir = "/s/", env->DbfDir = "/d/", env->TemplateDir = "/m/", env->JgbDir = "/j/";
  env->TmpDir = dir.Path() + "/tmp/";
  TMacro m;
  TObjDebugMacro host(env);
  host.SetMacro(&m);
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN WORKDIR() + SYSDIR() + DBFDIR() + MBDIR() + JGBDIR()"}).AsString(),
            "/w//s//d//m//j/");
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN TMPDIR()"}).AsString(), env->TmpDir);
  EXPECT_TRUE(std::filesystem::is_directory(env->TmpDir));
  host.SetMacro(nullptr);
  host.CreateDefaultMacro();
  EXPECT_EQ(host.Macro()->Libdir(), "/s/");
  // The built-in environment has no folders.
  TObjDebugMacro plain;
  plain.SetMacro(&m);
  EXPECT_EQ(RunF(plain, m, {"FUNCTION F()", "RETURN SYSDIR() + \"|\" + TMPDIR()"}).AsString(), "|");
}

// What the places that start an operation hand their hosts: the program's folders, and the links,
// host class and XML cache the process has, read once.
TEST(ObjHost, TheProcessEnvironmentTakesTheFoldersAndTheBoundSlots) {
  THostProjectLinks links;
  links.DocName = [](TDoc*) { return std::string("bound"); };
  Bindings().Bind<BHostProjectLinks>(links);
  int made = 0;
  Bindings().Bind<BObjMacroHostClass>([&made](std::shared_ptr<const TMacroHostEnv> e) {
    ++made;
    return std::make_unique<TObjDebugMacro>(std::move(e));
  });
  const std::shared_ptr<const TMacroHostEnv> env = MacroHostEnvFromProcess();
  EXPECT_EQ(env->WorkDir, SysDir().Work());
  EXPECT_EQ(env->SystemDir, SysDir().System());
  EXPECT_EQ(env->DbfDir, SysDir().SysDBF());
  EXPECT_EQ(env->TemplateDir, SysDir().MbDef());
  EXPECT_EQ(env->JgbDir, SysDir().Jgb());
  EXPECT_EQ(env->TmpDir, SysDir().Tmp());
  ASSERT_TRUE(env->Links.DocName);
  EXPECT_EQ(env->Links.DocName(nullptr), "bound");
  EXPECT_EQ(env->XmlManager.Get(), ResolveXmlManager().Get());
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  EXPECT_EQ(MacroHostEnvFromProcess()->ErrorBox, box);
  std::unique_ptr<TObjDebugMacro> host = TObjDebugMacro::CreateHost(env);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(&host->Env(), env.get());
  host->CreateDefaultMacro();
  EXPECT_EQ(host->Macro()->Libdir(), SysDir().System());
}

TEST(ObjHost, PagesWithoutAViewAnswerTheirFunctions) {
  // A plain data page (a print table is one) answers its script functions through the host.
  struct TPlainPage : TDataPageBase {
    using TDataPageBase::TDataPageBase;
    bool ExpGetFunc(const std::string& name, TVarList& p, Variant& value) override {
      if (name != "TWICE" || p.size() != 1) return TDataPageBase::ExpGetFunc(name, p, value);
      value = Variant(p[0].AsInteger() * 2);
      return true;
    }
  };
  TTestDoc doc;
  TPlainPage page(&doc);
  TMacro m;
  TObjDebugMacro host;
  host.SetMacro(&m);
  host.SetObject(&page);
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "RETURN TWICE(21)"}).AsInteger(), 42);
}

TEST(ObjHost, RunMacroSetObjectAndLibraries) {
  World w;
  TMacro m;
  TMacro fresh;  // outlives the host, which lets go of its interpreter when it goes
  TObjDebugMacro host(w.Env);
  host.SetMacro(&m);
  m.SetMacros({"FUNCTION ONE()", "RETURN 1", "FUNCTION ZERO()", "RETURN 0", "FUNCTION NONE()", "X := 1"});
  EXPECT_FALSE(host.RunMacro("ONE"));
  EXPECT_TRUE(host.RunMacro("ZERO"));
  EXPECT_FALSE(host.RunMacro("NONE"));

  testing_support::TempFolder dir;
  const auto lib = std::filesystem::path(dir.Path()) / "LIBA.MAS";
  {
    std::ofstream f(lib);
    f << "FUNCTION Initial()\r\nGLOBE INITED\r\nINITED := 5\r\nRETURN 1\r\n";
  }
  EXPECT_TRUE(host.SetLibary(lib.string()));
  EXPECT_EQ(m.GetGloabVar("INITED").AsInteger(), 5);
  {
    std::ofstream f(lib);
    f << "FUNCTION Other()\r\nRETURN 1\r\n";
  }
  host.SetMacro(&fresh);
  EXPECT_TRUE(host.SetLibary(lib.string()));
  EXPECT_FALSE(host.SetLibary((std::filesystem::path(dir.Path()) / "missing.mas").string()));
  EXPECT_EQ(m.OnWith(), nullptr);  // the earlier interpreter was let go

  TObjDebugMacro other;
  TData* p = &w.project;
  other.AddAllDoc(p, "Main");
  other.AddAllDoc(&w.doc, "main");  // same name ignoring case: kept out
  other.AddAllDoc(p, "Again");      // same project: kept out
  EXPECT_EQ(other.AddAlldocCount(), 1);
  EXPECT_EQ(other.FindAddAllDoc("MAIN"), nullptr);
  EXPECT_EQ(other.FindAddAllDoc("Main"), p);
  other.RemoveAllDoc("MAIN");
  EXPECT_EQ(other.AddAlldocCount(), 0);
}

// A host seen as IObjectMacro answers the interpreter bound at the time of asking; interface
// references neither keep nor free it.
TEST(ObjHost, AsIObjectMacroItAnswersItsInterpreter) {
  TMacro first, second;
  TObjDebugMacro host;
  ComPtr<IInterface> unknown(static_cast<IObjectMacro*>(&host));
  ComPtr<IObjectMacro> intf = unknown.As<IObjectMacro>();
  ASSERT_TRUE(intf);
  EXPECT_EQ(intf->GetMacro(), nullptr);
  host.SetMacro(&first);
  EXPECT_EQ(intf->GetMacro(), &first);
  host.SetMacro(&second);
  EXPECT_EQ(intf->GetMacro(), &second);
  EXPECT_EQ(host.GetInterface<IObjectMacro>(), static_cast<IObjectMacro*>(&host));
  EXPECT_FALSE(unknown.As<IMemoManager>());  // an interface the host does not declare
  intf.Reset();
  unknown.Reset();
  EXPECT_EQ(host.Macro(), &second);  // still alive: the last reference freed nothing
  EXPECT_EQ(host.ClassName(), "TObjDebugMacro");
}

// The environment's host class chooses the class of every host CreateHost makes; without one it
// is the plain host, with no interpreter until its creator gives it one.
TEST(ObjHost, ObjMacroHostClassChoosesTheClassOfNewHosts) {
  struct TOwnHost : TObjDebugMacro {
    bool GetExtFunc(TMacro*, const std::string& name, TVarList&, Variant& value) override {
      value = Variant(name + " answered");
      return true;
    }
  };
  std::unique_ptr<TObjDebugMacro> plain = TObjDebugMacro::CreateHost(nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dynamic_cast<TOwnHost*>(plain.get()), nullptr);
  EXPECT_EQ(plain->Macro(), nullptr);
  auto env = std::make_shared<TMacroHostEnv>();
  env->HostClass = [](std::shared_ptr<const TMacroHostEnv> e) {
    auto host = std::make_unique<TOwnHost>();
    host->SetEnv(std::move(e));
    return host;
  };
  std::unique_ptr<TObjDebugMacro> own = TObjDebugMacro::CreateHost(env);
  ASSERT_NE(dynamic_cast<TOwnHost*>(own.get()), nullptr);
  EXPECT_EQ(&own->Env(), env.get());  // the new host works from the environment it was made with
  own->CreateDefaultMacro();
  ComPtr<IObjectMacro> intf(static_cast<IObjectMacro*>(own.get()));
  EXPECT_EQ(intf->GetMacro(), own->Macro());
  ASSERT_NE(own->Macro(), nullptr);
  own->Macro()->SetMacros({"FUNCTION F()", "RETURN HOSTFN()"});
  Variant result;
  EXPECT_TRUE(own->CallFunc("F", {}, result));
  EXPECT_EQ(result.AsString(), "HOSTFN answered");  // the subclass answers the interpreter
}

TEST(ObjHost, RunErrorsAreShown) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TMacro m;
  TObjDebugMacro host;
  host.SetMacro(&m);
  host.DoMacError(m);
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text.rfind("运行错误:", 0), 0u);
  EXPECT_EQ(box->Calls()[0].Caption, "错误");

  // A host handed an error box tells its errors there, not in the bound one.
  auto handed = std::make_shared<TRecordingMessageBox>();
  auto env = std::make_shared<TMacroHostEnv>();
  env->ErrorBox = handed;
  TObjDebugMacro withEnv(env);
  withEnv.SetMacro(&m);
  withEnv.DoMacError(m);
  ASSERT_EQ(handed->Calls().size(), 1u);
  EXPECT_EQ(handed->Calls()[0].Text.rfind("运行错误:", 0), 0u);
  EXPECT_EQ(box->Calls().size(), 1u);
}

TEST(ObjHost, RealProjectsAnswerWithoutInstalledLinks) {
  TAllDoc project;
  auto* doc = static_cast<TTestDoc*>(project.AddDoc(std::make_unique<TTestDoc>(&project)));
  doc->Head.Name = "单位工程";
  TValuePage* t = World::Add(*doc, "T");
  auto sys = std::make_unique<TTestDoc>();
  World::Add(*sys, "S");
  project.SetSysDoc(std::move(sys));
  TMacro m;
  TObjDebugMacro host;
  host.SetMacro(&m);
  ASSERT_TRUE(host.SetObject(t));
  EXPECT_EQ(host.OriDoc(), doc);
  EXPECT_EQ(host.OriAllDoc(), &project);
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "WITH \"{单位工程}T\" DO", "GLOBE V", "V := X", "ENDWITH",
                          "RETURN V"}).AsString(),
            "T.X");
  const std::string byGuid = "{@_" + doc->UniqIDStr() + "}T";
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "WITH \"" + byGuid + "\" DO", "GLOBE V", "V := X",
                          "ENDWITH", "RETURN V"}).AsString(),
            "T.X");
  EXPECT_EQ(RunF(host, m, {"FUNCTION F()", "WITH \"{_@SysDoc_}S\" DO", "GLOBE V", "V := X",
                          "ENDWITH", "RETURN V"}).AsString(),
            "S.X");
}

namespace {

// A debugger window that records what the host asks of it.
struct TFakeDebugForm : IDebugForm {
  std::vector<std::string>* Log;
  bool* Freed;
  TMacro* Attached = nullptr;
  bool Shown = false;
  TFakeDebugForm(std::vector<std::string>* log, bool* freed) : Log(log), Freed(freed) {}
  ~TFakeDebugForm() override { *Freed = true; }
  void SetMacro(TMacro* macro) override {
    Attached = macro;
    Log->push_back(macro ? "attach" : "detach");
  }
  TMacro* Macro() const override { return Attached; }
  void SetBreak() override { Log->push_back(Attached && Attached->Runing() ? "break(running)" : "break"); }
  void LoadMasFromFile(const std::string& fileName) override { Log->push_back("load " + fileName); }
  void Show() override {
    Shown = true;
    Log->push_back("show");
  }
  void Close() override {
    Shown = false;
    Log->push_back("close");
  }
  bool Visible() const override { return Shown; }
};

struct DebugFormFactoryGuard {
  std::vector<std::string> log;
  bool freed = false;
  int made = 0;
  DebugFormFactoryGuard() {
    Bindings().Bind<BDebugFormFactory>([this] {
      ++made;
      freed = false;
      return std::make_unique<TFakeDebugForm>(&log, &freed);
    });
  }
  ~DebugFormFactoryGuard() { Bindings().Unbind<BDebugFormFactory>(); }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

}  // namespace

TEST(ObjHostDebugger, WithoutAWindowFactoryTheDebuggerOperationsDoNothing) {
  TMacro m;
  TObjDebugMacro host;
  host.SetMacro(&m);
  host.ShowDebugForm("x.mas");
  host.ActiveSourceDebug();
  host.HideDebugForm();
  host.CloseSourceDebug();
  EXPECT_EQ(host.ActiveDebugForm(), nullptr);
  m.SetMacros({"FUNCTION ZERO()", "RETURN 0"});
  EXPECT_TRUE(host.RunMacro("ZERO"));
}

TEST(ObjHostDebugger, TheWindowIsMadeOnDemandAttachedArmedAndHiddenAfterGoodRuns) {
  DebugFormFactoryGuard factory;
  TMacro m;
  TObjDebugMacro host;
  host.SetMacro(&m);
  m.SetMacros({"FUNCTION ZERO()", "RETURN 0", "FUNCTION BAD()", "RETURN NOSUCHFUNC(1)"});

  host.ShowDebugForm("lib\\A.MAS");
  ASSERT_NE(host.ActiveDebugForm(), nullptr);
  EXPECT_EQ(factory.Take(), (std::vector<std::string>{"close", "attach", "show", "load lib\\A.MAS"}));
  EXPECT_EQ(host.ActiveDebugForm()->Macro(), &m);
  host.ShowDebugForm("");  // the same window again, nothing loaded
  EXPECT_EQ(factory.made, 1);
  EXPECT_EQ(factory.Take(), std::vector<std::string>{"show"});

  // Breakpoints are armed before the call; a run without error closes the visible window.
  EXPECT_TRUE(host.RunMacro("ZERO"));
  EXPECT_EQ(factory.Take(), (std::vector<std::string>{"break", "close"}));
  EXPECT_FALSE(host.ActiveDebugForm()->Visible());
  Variant result;
  EXPECT_FALSE(host.CallFunc("BAD", {}, result));  // a run error: the window shows
  EXPECT_EQ(factory.Take(), (std::vector<std::string>{"break", "show"}));
  EXPECT_TRUE(host.ActiveDebugForm()->Visible());

  host.CloseSourceDebug();
  EXPECT_TRUE(factory.freed);
  EXPECT_EQ(host.ActiveDebugForm(), nullptr);
  EXPECT_EQ(factory.Take(), std::vector<std::string>{"detach"});
  host.ActiveSourceDebug();  // a new window, hidden and attached
  EXPECT_EQ(factory.made, 2);
  EXPECT_EQ(factory.Take(), (std::vector<std::string>{"close", "attach"}));
}

TEST(ObjHostDebugger, DuringARunTheWindowIsMadeButNeitherAttachedNorClosed) {
  DebugFormFactoryGuard factory;
  TMacro m;
  TObjDebugMacro host;
  host.SetMacro(&m);
  std::vector<std::string> seen;
  host.OnGetFunc = [&](TMacro*, const std::string& name, TVarList&, Variant& value, bool& exist) {
    if (name == "OPENDEBUG") host.ActiveSourceDebug();
    if (name == "CLOSEDEBUG") host.CloseSourceDebug();
    seen.push_back(host.ActiveDebugForm() ? "window" : "none");
    value = Variant(0);
    exist = true;
  };
  m.SetMacros({"FUNCTION F()", "X := OPENDEBUG()", "X := CLOSEDEBUG()", "RETURN 0"});
  EXPECT_TRUE(host.RunMacro("F"));
  EXPECT_EQ(seen, (std::vector<std::string>{"window", "window"}));  // closing refused while running
  EXPECT_EQ(host.ActiveDebugForm()->Macro(), nullptr);
  EXPECT_FALSE(factory.freed);
  {
    TObjDebugMacro other;
    other.SetMacro(&m);
    other.ActiveSourceDebug();
    EXPECT_FALSE(factory.freed);
  }
  EXPECT_TRUE(factory.freed);  // the host's end frees its window
}
