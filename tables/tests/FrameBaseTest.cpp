#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "tables/groups/TableFrame.h"
#include "tables/tests/FrameTestSupport.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

using frame_test::TFakePanel;
using frame_test::TFakeView;
using frame_test::TListFrame;
using frame_test::TProbeTable;

// Binds the in-memory panel as the frame view for the rest of the test.
void BindFakePanels() {
  Bindings().Bind<BFramePanelFactory>([](ITableView*) { return std::make_unique<TFakePanel>(); });
}

class FrameBaseTest : public ::testing::Test {
protected:
  FrameBaseTest() {
    A = Frame.Add("A");
    B = Frame.Add("B");
  }
  TListFrame Frame;
  TProbeTable* A = nullptr;
  TProbeTable* B = nullptr;
};

TEST_F(FrameBaseTest, SwitchingLeavesTheOldTableAndBindsTheNewOne) {
  std::vector<std::string> frameEvents;
  Frame.OnSelectCell = [&](TBaseTable* s, int32_t r, int32_t c) {
    frameEvents.push_back("select " + s->TableName + " " + std::to_string(r) + "," + std::to_string(c));
  };
  Frame.OnTextChange = [&](TBaseTable* s, const std::string& v) {
    frameEvents.push_back("text " + s->TableName + " [" + v + "]");
  };
  Frame.OnResetCell = [&](TBaseTable* s) { frameEvents.push_back("reset " + s->TableName); };
  Frame.OnChanged = [&](TDataPageBase* s) { frameEvents.push_back("changed " + s->TableName); };
  Frame.TableName = "FR";

  Frame.SetCurTable(A);
  ASSERT_EQ(Frame.CurTable(), A);
  EXPECT_EQ(Frame.CurTableName(), "A");
  // Entered, recalculated and repainted, in that order; the frame told with an empty text.
  const std::vector<std::string> entered{"OnEnter", "ReCalcTable", "FormView"};
  EXPECT_EQ(A->Log, entered);
  EXPECT_EQ(frameEvents, (std::vector<std::string>{"text FR []", "reset FR"}));
  // 1026 went to every sub-table, with no previous table.
  ASSERT_EQ(A->Messages.size(), 1u);
  EXPECT_EQ(A->Messages[0], (std::pair<int32_t, TObject*>{kMsgCurTableChanged, nullptr}));
  ASSERT_EQ(B->Messages.size(), 1u);

  frameEvents.clear();
  A->Log.clear();
  Frame.SetCurTable(B);
  EXPECT_EQ(Frame.CurTableName(), "B");
  EXPECT_EQ(A->Log, std::vector<std::string>{"OnExit"});
  // Message 1026 with the old table reached every sub-table, the new one included.
  for (TProbeTable* t : {A, B}) {
    ASSERT_EQ(t->Messages.size(), 2u) << t->TableName;
    EXPECT_EQ(t->Messages[1], (std::pair<int32_t, TObject*>{kMsgCurTableChanged, A}));
  }
  // The old table's events no longer reach the frame, but its change notice still does.
  EXPECT_FALSE(A->OnSelectCell);
  EXPECT_FALSE(A->OnTextChange);
  ASSERT_TRUE(A->OnChanged);
  A->SetChanged(true);
  ASSERT_TRUE(B->OnSelectCell);
  B->OnSelectCell(B, 3, 4);
  B->OnTextChange(B, "x");
  EXPECT_EQ(frameEvents, (std::vector<std::string>{"text FR []", "reset FR", "changed A", "select B 3,4",
                                                   "text B [x]"}));
}

TEST_F(FrameBaseTest, SwitchingEdgeCases) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  // The same table again runs every step.
  Frame.SetCurTable(A);
  Frame.SetCurTable(A);
  EXPECT_EQ(A->Count("OnEnter"), 2);
  EXPECT_EQ(A->Count("OnExit"), 1);

  // Tab changes disabled: nothing moves.
  Frame.SetEnableTabChange(false);
  Frame.SetCurTable(B);
  EXPECT_EQ(Frame.CurTable(), A);
  EXPECT_TRUE(B->Log.empty());
  Frame.SetEnableTabChange(true);

  // A failing recalculation is reported and the switch completes.
  B->FailReCalc = true;
  Frame.SetCurTable(B);
  EXPECT_EQ(Frame.CurTable(), B);
  EXPECT_TRUE(B->Has("FormView"));
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "表格计算失败");

  // None: the old one is left, no message goes out, the name empties, reset still fires.
  int resets = 0;
  Frame.OnResetCell = [&](TBaseTable*) { ++resets; };
  const size_t messages = A->Messages.size();
  Frame.SetCurTable(nullptr);
  EXPECT_EQ(Frame.CurTable(), nullptr);
  EXPECT_EQ(Frame.CurTableName(), "");
  EXPECT_EQ(A->Messages.size(), messages);
  EXPECT_EQ(resets, 1);
}

TEST_F(FrameBaseTest, RequestsGoToTheCurrentTable) {
  struct Case {
    const char* logged;
    std::function<void(TFrameBase&)> call;
  };
  TTableMenuItem item;
  item.Tag = 12;
  TTablePopupMenu menu;
  const std::vector<Case> cases{
      {"SetStyle", [](TFrameBase& f) { f.SetStyle(); }},
      {"BtnEnabled3", [](TFrameBase& f) { f.BtnEnabled(3); }},
      {"CopyClick", [](TFrameBase& f) { f.CopyClick(); }},
      {"PasteClick", [](TFrameBase& f) { f.PasteClick(); }},
      {"CutClick", [](TFrameBase& f) { f.CutClick(); }},
      {"DelSelectClick", [](TFrameBase& f) { f.DelSelectClick(); }},
      {"CopyToClipboard", [](TFrameBase& f) { f.CopyToClipboard(); }},
      {"SearchClick", [](TFrameBase& f) { f.SearchClick(); }},
      {"Undo", [](TFrameBase& f) { f.Undo(); }},
      {"ReDo", [](TFrameBase& f) { f.ReDo(); }},
      {"UnChange", [](TFrameBase& f) { f.UnChange(); }},
      {"EnUnChange", [](TFrameBase& f) { f.EnUnChange(); }},
      {"Insert", [](TFrameBase& f) { f.Insert(); }},
      {"Delete", [](TFrameBase& f) { f.Delete(); }},
      {"HaveSelected", [](TFrameBase& f) { f.HaveSelected(); }},
      {"PopMenuClick12", [&item](TFrameBase& f) { f.PopMenuClick(&item); }},
      {"MenuPopup", [&menu](TFrameBase& f) { f.MenuPopup(&menu); }},
      {"EditCell:abc", [](TFrameBase& f) { f.EditCell("abc"); }},
      {"PostCell", [](TFrameBase& f) { f.PostCell(); }},
      {"DoVerb-3", [](TFrameBase& f) { f.DoVerb(-3); }},
      {"DoPrint", [](TFrameBase& f) { f.DoPrint(); }},
      {"DoPreView", [](TFrameBase& f) { f.DoPreView(); }},
      {"OnPageChanged", [](TFrameBase& f) { f.OnPageChanged(); }},
  };
  Frame.SetCurTable(B);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    A->Log.clear();
    B->Log.clear();
    c.call(Frame);
    EXPECT_EQ(B->Log, std::vector<std::string>{c.logged});
    EXPECT_TRUE(A->Log.empty());
  }
  EXPECT_EQ(Frame.SelectAll(), 7);
  EXPECT_EQ(Frame.UnSelectAll(), 8);
  EXPECT_EQ(Frame.GetStatusStr(), "status of B");
  B->Answer = false;
  EXPECT_FALSE(Frame.Insert());
  EXPECT_FALSE(Frame.BtnEnabled(1));
  B->SetPrintFile("b.prn");
  B->SetPrintNum(4);
  Frame.SetPrintFile("frame.prn");
  EXPECT_EQ(Frame.GetPrintFile(), "b.prn");
  EXPECT_EQ(Frame.GetPrintNum(), 4);

  // Without a current table nothing is reached and the answers are empty.
  Frame.SetCurTable(nullptr);
  A->Log.clear();
  B->Log.clear();
  for (const Case& c : cases) c.call(Frame);
  EXPECT_TRUE(A->Log.empty());
  EXPECT_TRUE(B->Log.empty());
  EXPECT_FALSE(Frame.SetStyle());
  EXPECT_FALSE(Frame.BtnEnabled(0));
  EXPECT_EQ(Frame.SelectAll(), 0);
  EXPECT_EQ(Frame.GetStatusStr(), "");
  EXPECT_EQ(Frame.GetToolBarControl(), nullptr);
  EXPECT_EQ(Frame.GetPrintFile(), "frame.prn");
}

TEST_F(FrameBaseTest, EnterAndExitRunTheFrameMacroFirst) {
  Frame.SetMacroList({"FUNCTION ONENTER()", "RETURN WHO()", "FUNCTION ONEXIT()", "RETURN WHO()"});
  ASSERT_TRUE(Frame.MacroLoaded());
  Frame.SetCurTable(A);
  A->Log.clear();
  Frame.OnEnter();
  Frame.OnExit();
  // The frame's macro (which asks A for WHO) runs before A is entered or left.
  EXPECT_EQ(A->Log, (std::vector<std::string>{"Func:WHO", "OnEnter", "Func:WHO", "OnExit"}));
}

TEST_F(FrameBaseTest, InitialStopsAtTheFirstFailureAndFirstAppendAsksAll) {
  TProbeTable* c = Frame.Add("C");
  B->InitialResult = false;
  EXPECT_FALSE(Frame.Initial());
  EXPECT_TRUE(A->Has("Initial"));
  EXPECT_TRUE(B->Has("Initial"));
  EXPECT_FALSE(c->Has("Initial"));

  A->Answer = false;
  EXPECT_FALSE(Frame.FisrtAppend());
  for (TProbeTable* t : {A, B, c}) EXPECT_TRUE(t->Has("FisrtAppend")) << t->TableName;
  A->Answer = true;
  EXPECT_TRUE(Frame.FisrtAppend());
}

TEST_F(FrameBaseTest, OperationsOnEverySubTable) {
  struct Case {
    const char* logged;
    std::function<void(TFrameBase&)> call;
  };
  const std::vector<Case> cases{
      {"AppIdle", [](TFrameBase& f) { f.AppIdle(); }},
      {"SetViewTitle", [](TFrameBase& f) { f.SetViewTitle(); }},
      {"FormView", [](TFrameBase& f) { f.FormView(); }},
      {"UpToView", [](TFrameBase& f) { f.UpToView(); }},
      {"DownFromView", [](TFrameBase& f) { f.DownFromView(); }},
      {"FreeViewEnvent", [](TFrameBase& f) { f.FreeViewEnvent(); }},
      {"SetData", [](TFrameBase& f) { f.SetData(nullptr); }},
      {"CopyMemoBuffer", [](TFrameBase& f) { f.CopyMemoBuffer(nullptr, nullptr, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    A->Log.clear();
    B->Log.clear();
    c.call(Frame);
    for (TProbeTable* t : {A, B}) EXPECT_EQ(t->Log, std::vector<std::string>{c.logged});
  }

  TDoc doc;
  Frame.SetParentDoc(&doc);
  EXPECT_EQ(Frame.ParentDoc(), &doc);
  EXPECT_EQ(A->ParentDoc(), &doc);
  EXPECT_EQ(B->ParentDoc(), &doc);
  Frame.SetParentDoc(nullptr);

  // AddFormView registers with the frame too; the other three leave the frame's list alone.
  Frame.AddFormView(11);
  Frame.AddFormView(12);
  EXPECT_EQ(Frame.FormViews(), (std::vector<TViewHandle>{11, 12}));
  EXPECT_EQ(B->FormViews(), (std::vector<TViewHandle>{11, 12}));
  Frame.RemoveFormView(11);
  EXPECT_EQ(Frame.FormViews().size(), 2u);
  EXPECT_EQ(A->FormViews(), std::vector<TViewHandle>{12});
  Frame.ClearFormView();
  EXPECT_EQ(Frame.FormViews().size(), 2u);
  EXPECT_TRUE(A->FormViews().empty());
  Frame.AppendFormView(Frame);
  EXPECT_EQ(A->FormViews(), (std::vector<TViewHandle>{11, 12}));
}

// The frame's own recalculation marks the frame calculated; the sub-tables are still
// recalculated rather than marked calculated behind their back.
TEST_F(FrameBaseTest, RecalculationReachesEverySubTable) {
  Frame.ReCalc();
  EXPECT_TRUE(Frame.Calculated());
  for (TProbeTable* t : {A, B}) {
    EXPECT_EQ(t->Count("ReCalcTable"), 1) << t->TableName;
    EXPECT_TRUE(t->Calculated());
  }
  Frame.SetCalculated(false);
  EXPECT_FALSE(A->Calculated());
  EXPECT_FALSE(B->Calculated());
  Frame.SetCalculated(true);
  EXPECT_TRUE(B->Calculated());
}

TEST_F(FrameBaseTest, FreeViewUnbindsTheCurrentTableAndFreesEveryView) {
  BindFakePanels();
  ITableView* view = Frame.GetView(nullptr);
  ASSERT_NE(view, nullptr);
  Frame.SetView(view);
  EXPECT_NE(A->View(), nullptr);
  Frame.SetCurTable(A);
  int selects = 0;
  Frame.OnSelectCell = [&](TBaseTable*, int32_t, int32_t) { ++selects; };

  Frame.FreeView();
  EXPECT_EQ(Frame.CurTable(), nullptr);
  EXPECT_EQ(Frame.CurTableName(), "A");
  EXPECT_FALSE(A->OnSelectCell);
  EXPECT_EQ(selects, 0);
  EXPECT_EQ(A->View(), nullptr);
  EXPECT_EQ(B->View(), nullptr);
  EXPECT_EQ(Frame.View(), nullptr);
  EXPECT_TRUE(A->Has("FreeView"));
}

TEST_F(FrameBaseTest, CreateViewCutsAPanelAndSettingItPlacesTheSubTables) {
  EXPECT_EQ(Frame.GetView(nullptr), nullptr);  // no panel factory: no view
  BindFakePanels();
  Frame.FreeView();
  int viewEnters = 0;
  Frame.OnViewEnter = [&](TBaseTable* s) { viewEnters += s == &Frame; };
  auto* root = dynamic_cast<TFakePanel*>(Frame.GetView(nullptr));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Frame.PanelCuts, 1);
  ASSERT_EQ(root->Panels().size(), 2u);
  Frame.SetView(root);
  // Each sub-table's view sits in its panel, shown, bound, initialised and repainted.
  for (size_t i = 0; i < 2; ++i) {
    TProbeTable* t = Frame.Subs[i].get();
    auto* view = dynamic_cast<TFakeView*>(t->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Site, root->Panels()[i]);
    EXPECT_TRUE(view->Visible());
    EXPECT_TRUE(t->Has("Initial"));
    EXPECT_EQ(t->Log.back(), "FormView");
  }
  root->Enter();
  EXPECT_EQ(viewEnters, 1);
}

// A document window that answers the popup-menu question for one table type.
class TMenuWindow : public IDocView {
public:
  TTablePopupMenu Menu;
  int32_t AnsweredType = 0;
  std::vector<int32_t> Asked;
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override {
    if (msg != kWmTablePopupMenu) return;
    Asked.push_back(static_cast<int32_t>(wParam));
    if (wParam == AnsweredType) *reinterpret_cast<TTablePopupMenu**>(lParam) = &Menu;
  }
};

TEST_F(FrameBaseTest, ShowTableInAsksTheWindowsForAMenuAndFailsOnInitial) {
  TFakePanel parent;
  Frame.ShowTableIn(nullptr, A);  // nothing without a parent
  EXPECT_EQ(A->View(), nullptr);
  EXPECT_TRUE(A->Log.empty());

  TDoc doc;
  TMenuWindow window;
  const TViewHandle handle = RegisterView(&window);
  doc.AddFormView(handle);
  Frame.SetParentDoc(&doc);

  window.AnsweredType = TProbeTable::kType;
  Frame.ShowTableIn(&parent, A);
  EXPECT_EQ(window.Asked, std::vector<int32_t>{TProbeTable::kType});
  EXPECT_EQ(A->PopupMenu(), &window.Menu);
  EXPECT_EQ(dynamic_cast<TFakeView*>(A->View())->Site, &parent);

  window.AnsweredType = 0;
  B->InitialResult = false;
  EXPECT_EQ(MessageOf([&] { Frame.ShowTableIn(&parent, B); }), "致命错误, 立即退出程序");
  // Docked and shown before Initial failed; no window menu, so its own one is in use.
  ASSERT_NE(B->View(), nullptr);
  EXPECT_TRUE(B->View()->Visible());
  EXPECT_NE(B->PopupMenu(), &window.Menu);
  EXPECT_FALSE(B->Has("FormView"));

  Frame.FreeView();
  Frame.SetParentDoc(nullptr);
  UnregisterView(handle);
}

TEST_F(FrameBaseTest, ScriptFunctions) {
  struct Case {
    const char* name;
    std::vector<Variant> args;
    bool handled;
    std::string result;
  };
  const std::vector<Case> cases{
      {"SUBCOUNT", {}, true, "2"},
      {"SUBNAME", {Variant(1)}, true, "B"},
      {"SUBNAME", {Variant(0)}, true, "A"},
      {"SUBNAME", {Variant(5)}, true, ""},
      {"SUBNAME", {Variant(-1)}, true, ""},
      {"b@CELLS", {Variant(3), Variant("x")}, true, "B:3,x"},
      {"A@CELLS", {Variant(1), Variant(2)}, true, "A:1,2"},
      {"A@WHO", {}, true, "A"},
      {"Z@CELLS", {Variant(1), Variant(2)}, false, ""},   // no such sub-table
      {"B@NOSUCH", {}, false, ""},
      {"CELLS", {Variant(1), Variant(2)}, true, "A:1,2"},  // the first that knows it
      {"ONLYB", {}, true, "only B"},
      {"NOSUCH", {}, false, ""},
      {"SUBCOUNT", {Variant(1)}, false, ""},               // another argument count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVarList p(c.args.begin(), c.args.end());
    Variant value;
    EXPECT_EQ(Frame.ExpGetFunc(c.name, p, value), c.handled);
    if (c.handled) {
      EXPECT_EQ(value.AsString(), c.result);
    }
  }

  // The frame's calculating script travels to the sub-table asked.
  TMacro& macro = Frame.Macro();
  Frame.SetCalculatingMacro(&macro);
  TVarList p{Variant(1), Variant(2)};
  Variant value;
  ASSERT_TRUE(Frame.ExpGetFunc("B@CELLS", p, value));
  EXPECT_EQ(B->MacroSeen, &macro);

  // An empty frame counts 0.
  TListFrame empty;
  TVarList none;
  ASSERT_TRUE(empty.ExpGetFunc("SUBCOUNT", none, value));
  EXPECT_EQ(value.AsInteger(), 0);
}

TEST_F(FrameBaseTest, ScriptValuesAndTheFrameMacro) {
  Variant value;
  ASSERT_TRUE(Frame.ExpGetValue("b@MYNAME", value));
  EXPECT_EQ(value.AsString(), "B");
  ASSERT_TRUE(Frame.ExpGetValue("MYNAME", value));
  EXPECT_EQ(value.AsString(), "A");
  EXPECT_FALSE(Frame.ExpGetValue("Q@MYNAME", value));
  EXPECT_FALSE(Frame.ExpGetValue("NOSUCHVAR", value));

  // A script of the frame reaches the sub-tables' functions by plain name.
  Frame.SetMacroList({"FUNCTION MAIN()", "RETURN SUBNAME(1) + ONLYA() + SUBNAME(SUBCOUNT() - 2)"});
  ASSERT_TRUE(Frame.MacroLoaded());
  Variant result;
  ASSERT_TRUE(Frame.CallMacro("MAIN", {}, result));
  EXPECT_EQ(result.AsString(), "Bonly AA");
}

TEST_F(FrameBaseTest, StreamFormKeepsTheCurrentTableName) {
  Frame.SetCurTable(B);
  TMemoryStream stream;
  Frame.SaveToStream(stream);
  TListFrame copy;
  stream.SetPosition(0);
  copy.LoadFromStream(stream);
  EXPECT_EQ(copy.CurTableName(), "B");
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(copy.CurTable(), nullptr);

  TListFrame assigned;
  assigned.AssignFrom(&Frame);
  EXPECT_EQ(assigned.CurTableName(), "B");
  EXPECT_EQ(assigned.Head.FileID, "LISTFRAME");

  // A stream cut inside the name fails cleanly.
  TMemoryStream cut;
  cut.WriteBuffer(stream.View().data(), stream.View().size() - 1);
  cut.SetPosition(0);
  TListFrame broken;
  EXPECT_THROW(broken.LoadFromStream(cut), EReadError);
}

TEST_F(FrameBaseTest, AssignStyleMatchesSubTablesByNameAndType) {
  TListFrame source;
  source.Add("b")->SetPrintNum(9);
  TProbeTable* other = source.Add("A");
  other->SetTableType(123);  // same name, other type: not styled
  source.SetPrintNum(5);
  Frame.AssignStyle(&source);
  EXPECT_TRUE(B->Has("AssignStyle:b"));
  EXPECT_EQ(B->PrintNum(), 9);
  EXPECT_FALSE(A->Has("AssignStyle:A"));
  EXPECT_EQ(Frame.PrintNum(), 5);
}

}  // namespace
