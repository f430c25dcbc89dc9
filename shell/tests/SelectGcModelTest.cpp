#include "shell/SelectGcModel.h"

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "host/MacroHostEnvStores.h"
#include "testsupport/ScopedComponent.h"
#include "testsupport/TestBindings.h"
#include "testsupport/RecordingUiServices.h"

using namespace shell_testing;

namespace {

struct TDocDef {
  const char* Name;
  int32_t Level;
  const char* Flags;  // the document's DOCSELTMPATTRIBSNAME
};

std::unique_ptr<TSjDoc> Project(std::initializer_list<TDocDef> docs, const char* options = "") {
  auto project = std::make_unique<TSjDoc>();
  for (const TDocDef& def : docs) {
    auto doc = std::make_unique<TDoc>(project.get());
    doc->Head.Name = def.Name;
    doc->Level = def.Level;
    doc->SetAttrib(kDocSelTmpAttribsName, def.Flags);
    project->AddDoc(std::move(doc));
  }
  project->SetAttrib(kDocSelTmpAttribsName, options);
  return project;
}

// Multiple choice as SELECTGCLIST opens it.
void OpenList(TSelectGcModel& model, TAllDoc& project) {
  model.ApplyOptions(project.GetAttrib(kDocSelTmpAttribsName));
  model.LoadProject(&project);
  model.LabelText = kSelectGcListLabel;
  model.EndOptions();
}

std::vector<int32_t> States(const TSelectGcModel& model) {
  std::vector<int32_t> states;
  for (const auto& node : model.Nodes()) states.push_back(node.State);
  return states;
}

// A point inside the node's box.
void ClickBox(TSelectGcModel& model, int32_t node) {
  model.Click(node, (model.Node(node).Level + 1) * TSelectGcModel::kIndent + 5, 5);
}

}  // namespace

TEST(SelectGcModel, FillingFollowsLevelsFlagsAndOptions) {
  struct Case {
    const char* Name;
    std::unique_ptr<TSjDoc> Project;
    std::vector<std::string> Texts;
    std::vector<int32_t> Parents;
    std::vector<int32_t> States;
    bool Lines;
    bool Ok;
  };
  Case cases[] = {
      {"hidden first document", Project({{"隐藏", 0, "IsHide=1"}, {"子项", 1, ""}}), {"子项"}, {-1}, {1}, true, true},
      {"hidden middle document", Project({{"A", 0, ""}, {"B", 1, "IsHide=1"}, {"C", 2, ""}, {"D", 1, ""}}),
       {"A", "C", "D"}, {-1, 0, 0}, {1, 1, 1}, true, true},
      {"unticked child makes its parent partly ticked",
       Project({{"P", 0, ""}, {"A", 1, "ISSel=0"}, {"B", 1, ""}}, "DefaultSelect=0"), {"P", "A", "B"}, {-1, 0, 0},
       {3, 2, 1}, true, true},
      {"ISSel ignored while DefaultSelect is on", Project({{"P", 0, ""}, {"A", 1, "ISSel=0"}}), {"P", "A"}, {-1, 0},
       {1, 1}, true, true},
      {"locked", Project({{"P", 0, ""}, {"A", 1, "IsLock=1"}}), {"P", "A"}, {-1, 0}, {1, 4}, true, true},
      {"flat project has no lines", Project({{"A", 0, ""}, {"B", 0, "ISSel=0"}}, "DefaultSelect=0"), {"A", "B"},
       {-1, -1}, {1, 2}, false, true},
      {"nothing ticked", Project({{"A", 0, "ISSel=0"}}, "DefaultSelect=0"), {"A"}, {-1}, {2}, false, false},
      {"nothing ticked but allowed", Project({{"A", 0, "ISSel=0"}}, "DefaultSelect=0, CanNoSelected=1"), {"A"},
       {-1}, {2}, false, true},
      {"single choice", Project({{"A", 0, ""}, {"B", 1, ""}}, "MuchSelect=0"), {"A", "B"}, {-1, 0}, {0, 0}, true,
       false},
  };
  for (Case& c : cases) {
    TSelectGcModel model;
    OpenList(model, *c.Project);
    std::vector<std::string> texts;
    std::vector<int32_t> parents;
    for (const auto& node : model.Nodes()) texts.push_back(node.Text), parents.push_back(node.Parent);
    EXPECT_EQ(texts, c.Texts) << c.Name;
    EXPECT_EQ(parents, c.Parents) << c.Name;
    EXPECT_EQ(States(model), c.States) << c.Name;
    EXPECT_EQ(model.ShowLines(), c.Lines) << c.Name;
    EXPECT_EQ(model.OkEnabled(), c.Ok) << c.Name;
    EXPECT_EQ(model.Selected(), 0) << c.Name;
  }
}

TEST(SelectGcModel, TheBoxHitsOnlyAtItsPlace) {
  auto project = Project({{"P", 0, ""}, {"A", 1, ""}});
  struct Case {
    int X, Y;
    bool Hit;
  };
  // Node "A" lies at level 1: its box spans x 38 to 56 and y 0 to 18.
  const Case cases[] = {{37, 5, false}, {38, 5, true}, {56, 18, true}, {57, 5, false}, {45, 19, false},
                        {45, -1, false}, {10, 5, false}};
  for (const Case& c : cases) {
    TSelectGcModel model;
    OpenList(model, *project);
    EXPECT_EQ(model.InBox(1, c.X, c.Y), c.Hit) << c.X << "," << c.Y;
    EXPECT_EQ(model.Click(1, c.X, c.Y), c.Hit) << c.X << "," << c.Y;
    EXPECT_EQ(model.Node(1).State, c.Hit ? 2 : 1) << "a click on the caption does not tick";
    EXPECT_EQ(model.Selected(), 1);
  }
}

TEST(SelectGcModel, LockedNodesIgnoreEverythingAndDoNotCount) {
  auto project = Project({{"P", 0, ""}, {"L", 1, "IsLock=1"}, {"B", 1, ""}});
  TSelectGcModel model;
  OpenList(model, *project);
  ClickBox(model, 1);
  model.SetSelected(1);
  model.Space();
  EXPECT_FALSE(model.DoubleClick(1));
  EXPECT_EQ(States(model), (std::vector<int32_t>{1, 4, 1}));
  model.Invert();
  EXPECT_EQ(States(model), (std::vector<int32_t>{2, 4, 2}));
  EXPECT_FALSE(model.OkEnabled());
  model.TickAll();
  EXPECT_EQ(States(model), (std::vector<int32_t>{1, 4, 1}));
  ClickBox(model, 2);
  EXPECT_EQ(States(model), (std::vector<int32_t>{2, 4, 2})) << "the parent follows B alone";
  EXPECT_FALSE(model.OkEnabled());
}

TEST(SelectGcModel, TogglesPassToSubTreesAndParents) {
  auto project = Project({{"P", 0, ""}, {"A", 1, ""}, {"A1", 2, ""}, {"B", 1, ""}});
  TSelectGcModel model;
  OpenList(model, *project);
  ClickBox(model, 1);
  EXPECT_EQ(States(model), (std::vector<int32_t>{3, 2, 2, 1}));
  model.SetSelected(0);
  model.Space();
  EXPECT_EQ(States(model), (std::vector<int32_t>{2, 2, 2, 2})) << "P's own tick was 1";
  EXPECT_FALSE(model.OkEnabled());
  EXPECT_TRUE(model.DoubleClick(0)) << "a node with children is expanded, not ticked";
  EXPECT_FALSE(model.DoubleClick(3));
  EXPECT_EQ(States(model), (std::vector<int32_t>{3, 2, 2, 1}));
  EXPECT_TRUE(model.OkEnabled());

  // After tick-all a node whose own tick was 2 is unticked by one click.
  TSelectGcModel again;
  OpenList(again, *project);
  ClickBox(again, 3);
  ASSERT_EQ(again.Node(3).Tick, 2);
  again.TickAll();
  ClickBox(again, 3);
  EXPECT_EQ(again.Node(3).State, 2);

  // The options turn the sub-tree and the parent update off.
  project->SetAttrib(kDocSelTmpAttribsName, "AutoSelChild=1, AutoChangeParentSel=0");
  TSelectGcModel noParents;
  OpenList(noParents, *project);
  ClickBox(noParents, 1);
  EXPECT_EQ(States(noParents), (std::vector<int32_t>{1, 2, 2, 1}));
  project->SetAttrib(kDocSelTmpAttribsName, "AutoSelChild=0, AutoChangeParentSel=0");
  TSelectGcModel noChildren;
  OpenList(noChildren, *project);
  ClickBox(noChildren, 1);
  EXPECT_EQ(States(noChildren), (std::vector<int32_t>{3, 2, 1, 1})) << "the parent update stays on";
}

TEST(SelectGcModel, SingleChoice) {
  auto project = Project({{"A", 0, ""}, {"B", 0, ""}});
  const std::string keyB = project->DocByIndex(1)->DocNameID();
  struct Case {
    std::string Key;
    int32_t Selected;
    bool Ok;
  };
  for (const Case& c : {Case{keyB, 1, true}, Case{"@_NOSUCH", 0, true}, Case{"", 0, false}}) {
    TSelectGcModel model;
    model.MuchSelect = model.AutoSelChild = false;
    model.LoadProject(project.get());
    model.SelectByKey(c.Key);
    model.LabelText = kSelectGcSingleLabel;
    model.EndOptions();
    EXPECT_EQ(model.Selected(), c.Selected) << c.Key;
    EXPECT_EQ(model.OkEnabled(), c.Ok) << c.Key;
    EXPECT_EQ(States(model), (std::vector<int32_t>{0, 0}));
    EXPECT_FALSE(model.TickLinksShown);
    EXPECT_FALSE(model.PopupAttached);
    EXPECT_TRUE(model.LabelPanelShown);
    model.Click(1, 0, 0);
    EXPECT_TRUE(model.OkEnabled()) << "a click on any node enables OK";
    EXPECT_EQ(model.Selected(), 1);
    model.Space();
    EXPECT_EQ(model.Node(1).State, 1) << "Space shows the ticked state";
  }
}

TEST(SelectGcModel, OptionsExtraInputAndCleanUp) {
  auto project = Project({{"A", 0, "ISSel=0"}, {"B", 0, ""}},
                         "Caption=\"选择单位工程\", LabelTxt=\"请勾选\", CkCap=\"含子项\", CkDef=1, "
                         "EditCap=\"备注\", EditTxt=\"x\"");
  {
    TSelectGcModel model;
    OpenList(model, *project);
    EXPECT_EQ(model.Caption, "选择单位工程");
    EXPECT_EQ(model.LabelText, kSelectGcListLabel);
    EXPECT_EQ(model.CheckCaption, "含子项");
    EXPECT_TRUE(model.CheckDefault);
    EXPECT_TRUE(model.CheckShown());
    EXPECT_FALSE(model.EditShown()) << "the check box wins over the edit";
    EXPECT_EQ(model.EditText, "x");
    EXPECT_TRUE(model.TickLinksShown);
    EXPECT_TRUE(model.PopupAttached);
    EXPECT_EQ(model.TickedDocs().size(), 2u);
  }
  EXPECT_EQ(project->GetAttrib(kDocSelTmpAttribsName), "") << "removed when the dialog goes";
  EXPECT_EQ(project->DocByIndex(0)->GetAttrib(kDocSelTmpAttribsName), "");
  EXPECT_EQ(TSelectGcModel::ExtraText(true, "text"), " CK=1,EDIT=\"text\"");
  EXPECT_EQ(TSelectGcModel::ExtraText(false, ""), " ");
  EXPECT_EQ(TSelectGcModel::ExtraText(false, "a"), " EDIT=\"a\"");

  project->SetAttrib(kDocSelTmpAttribsName, "X=1");
  { TSelectGcModel notLoaded; }
  EXPECT_EQ(project->GetAttrib(kDocSelTmpAttribsName), "X=1") << "nothing removed without a project";
}

// -- SELECTGC and SELECTGCLIST through a dialog in the container --------------------------------

namespace {

struct TDialogScript {
  int Calls = 0;
  bool Cancel = false;
  std::string Key;
  std::vector<std::string> Names;  // the ticked documents to answer
};
TDialogScript& Script() {
  static TDialogScript script;
  return script;
}

class TFakeSelectGcDialog : public TInterfacedObject, public ISelectGcDialog {
  LUMTREX_CLASS(TFakeSelectGcDialog, TInterfacedObject, ISelectGcDialog)
public:
  TDoc* ShowSelectProject(TAllDoc* project, const std::string& docKey) override {
    ++Script().Calls;
    Script().Key = docKey;
    return Script().Cancel ? nullptr : project->DocByIndex(1);
  }
  int32_t ShowSelectProjectList(TAllDoc* project, std::vector<std::pair<std::string, TDoc*>>& list,
                                std::string& extraText) override {
    ++Script().Calls;
    list.clear();
    if (Script().Cancel) return 0;
    for (const std::string& name : Script().Names) list.emplace_back(name, project->DocByName(name));
    extraText = " ";
    return static_cast<int32_t>(list.size());
  }
};

}  // namespace

TEST(SelectGcFunctions, AnswerWhatTheDialogChose) {
  InitShellTests();
  TScopedComponent dialog(kSelectGcDialogKey, ISelectGcDialog::StaticInterface(), TFakeSelectGcDialog::StaticClass(),
                          lsTransient);
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto project = ThreeDocProject();
  TSourceDebugForm host(MacroHostEnvFromProcess());
  host.SetObject(project.get());
  Script() = {};
  EXPECT_EQ(Eval(host, "SELECTGC(\"@_KEY\")").Result, "单项");
  EXPECT_EQ(Script().Key, "@_KEY");
  Script().Cancel = true;
  EXPECT_EQ(Eval(host, "SELECTGC(\"\")").Result, "");

  Script() = {0, false, "", {"工程", "单位"}};
  TRun run = RunProgram(host, {"DIM A[1]", "N := SELECTGCLIST(\"A\")", "RETURN N * 10 + ARRAYSIZE(A)"});
  EXPECT_EQ(run.Result, "22") << run.Error;
  run = RunProgram(host, {"DIM A[1]", "N := SELECTGCLIST(\"A\")", "RETURN A[2]"});
  EXPECT_EQ(run.Result, "单位") << run.Error;
  Script().Cancel = true;
  run = RunProgram(host, {"DIM A[3]", "N := SELECTGCLIST(\"A\")", "RETURN N * 10 + ARRAYSIZE(A)"});
  EXPECT_EQ(run.Result, "0") << run.Error;
  const int calls = Script().Calls;
  EXPECT_EQ(Eval(host, "SELECTGCLIST(\"NOARRAY\")").Result, "-1");
  EXPECT_EQ(Script().Calls, calls) << "no dialog for an array that does not exist";

  TSourceDebugForm unbound(MacroHostEnvFromProcess());
  EXPECT_EQ(RunProgram(unbound, {"DIM A[1]", "RETURN SELECTGCLIST(\"A\")"}).Result, "-1");
  EXPECT_EQ(Eval(unbound, "SELECTGC(\"x\")").Result, "");
  EXPECT_EQ(Script().Calls, calls);
}
