#include "doc/app/BaseTable.h"

#include <gtest/gtest.h>

#include "DocTestSupport.h"
#include "doc/DocModule.h"
#include "macro/lang/Macro.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

// A view that remembers what the table did to it.
class TFakeView : public ITableView {
public:
  bool Shown = false;
  int Repaints = 0;
  ITableView* Site = nullptr;
  bool* Destroyed = nullptr;
  ~TFakeView() override {
    if (Destroyed) *Destroyed = true;
  }
  void SetVisible(bool v) override { Shown = v; }
  bool Visible() const override { return Shown; }
  void Invalidate() override { ++Repaints; }
  void DockInto(ITableView* site) override { Site = site; }
};

// A table that makes a fake view and an empty popup menu, and counts the edit commands.
class TViewTable : public TBaseTable {
public:
  using TBaseTable::TBaseTable;
  bool* ViewDestroyed = nullptr;
  bool MakesMenu = true;
  std::vector<std::string> Calls;
  std::vector<int32_t> Clicked;
  std::unique_ptr<ITableView> CreateView(ITableView*) override {
    auto v = std::make_unique<TFakeView>();
    v->Destroyed = ViewDestroyed;
    return v;
  }
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override {
    return MakesMenu ? std::make_unique<TTablePopupMenu>() : nullptr;
  }
  void CopyClick() override { Calls.push_back("copy"); }
  void PasteClick() override { Calls.push_back("paste"); }
  void SearchClick() override { Calls.push_back("search"); }
  int32_t SelectAll() override { return Calls.push_back("all"), 1; }
  void PopMenuClick(TTableMenuItem* item) override { Clicked.push_back(item->Tag); }
};

class TRecordingDocView : public IDocView {
public:
  std::vector<std::tuple<int32_t, intptr_t, intptr_t>> Messages;
  void OnDocMessage(int32_t msg, intptr_t w, intptr_t l) override { Messages.emplace_back(msg, w, l); }
};

Variant RunFunc(TBaseTable& t, const std::vector<std::string>& lines, const char* func = "F") {
  t.SetMacroList(lines);
  EXPECT_TRUE(t.MacroLoaded()) << t.Macro().ErrorMessage();
  Variant v;
  EXPECT_TRUE(t.Macro().CallFunc(func, {}, v)) << t.Macro().ErrorMessage();
  return v;
}

}  // namespace

TEST(BaseTable, DockShowsTheViewAndAFailedInitialIsFatal) {
  TTestDoc doc;
  TViewTable table(&doc);
  TFakeView site;
  table.SetMacroList({"FUNCTION INITIAL()", "RETURN 1"});
  table.DockToWindow(&site, true);
  auto* view = static_cast<TFakeView*>(table.View());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Site, &site);
  EXPECT_TRUE(view->Shown);
  EXPECT_EQ(view->Repaints, 1);  // refresh repaints
  EXPECT_EQ(table.PopupMenu(), table.MyMenu());

  // An INITIAL that fails and a user who does not ignore it.
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  box->QueueAnswer(TModalResult::mrNo);
  TViewTable failing(&doc);
  failing.SetMacroList({"FUNCTION INITIAL()", "X := 1 / \"A\"", "RETURN 1"});
  EXPECT_EQ(MessageOf([&] { failing.DockToWindow(&site, false); }), "致命错误, 立即退出程序");
  ASSERT_NE(failing.View(), nullptr);
  EXPECT_TRUE(failing.View()->Visible());  // stays docked and shown
}

TEST(BaseTable, FreeViewFreesOnlyTheOwnView) {
  TTestDoc doc;
  bool destroyed = false;
  {
    // The views outlive the table: its destructor still looks at a view it holds.
    TFakeView site;
    TFakeView foreign;
    TViewTable table(&doc);
    table.ViewDestroyed = &destroyed;
    table.DockToWindow(&site, false);
    table.FreeView();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(table.View(), nullptr);
    EXPECT_EQ(table.PopupMenu(), nullptr);
    foreign.Shown = true;
    table.SetView(&foreign);
    table.FreeView();
    EXPECT_FALSE(foreign.Shown);
    EXPECT_EQ(table.View(), &foreign);  // hidden, never freed
  }
}

TEST(BaseTable, ViewRateAndDefaultHeights) {
  TTestDoc doc;
  TBaseTable table(&doc);
  EXPECT_EQ(table.GetViewRate(), 100);
  struct Case {
    int32_t rate;
    int32_t row, font;
  };
  for (Case c : {Case{100, 16, -12}, Case{150, 24, -18}, Case{110, 18, -13}, Case{25, 4, -3},
                 Case{300, 48, -36}}) {
    table.SetViewRate(c.rate);
    EXPECT_EQ(table.GetViewRate(), c.rate);
    EXPECT_EQ(table.GetDefaultRowHeight(), c.row) << c.rate;
    EXPECT_EQ(table.GetDefaultFontHeight(), c.font) << c.rate;
  }
  table.SetViewRate(110);
  for (int32_t bad : {24, 301, 0, -5}) {
    table.SetViewRate(bad);
    EXPECT_EQ(table.GetViewRate(), 110) << bad;
  }
  // A stored rate out of range (as a stream may carry) reads as 100 with the default heights.
  table.TDataPageBase::SetViewRate(24);
  EXPECT_EQ(table.GetViewRate(), 100);
  EXPECT_EQ(table.GetDefaultRowHeight(), 16);
  EXPECT_EQ(table.GetDefaultFontHeight(), -12);
}

TEST(BaseTable, BaseAnswersOfTheEditHooks) {
  TTestDoc doc;
  TBaseTable table(&doc);
  EXPECT_FALSE(table.Insert());
  EXPECT_FALSE(table.Delete());
  EXPECT_FALSE(table.SetStyle());
  EXPECT_TRUE(table.AppendLine());
  EXPECT_TRUE(table.BtnEnabled(5));
  EXPECT_FALSE(table.GetVisible());
  EXPECT_FALSE(table.GetCanUndo());
  EXPECT_FALSE(table.GetCanPaste());
  EXPECT_EQ(table.GetUndoMessage(), "");
  Bindings().Bind<BTableStyleHook>([](TBaseTable*) { return true; });
  EXPECT_TRUE(table.SetStyle());
}

TEST(BaseTable, DoVerbDispatchesTheCommandNumbers) {
  TTestDoc doc;
  TViewTable table(&doc);
  for (int32_t verb : {-1, -2, -5, -11, 0, -12, 7}) table.DoVerb(verb);
  EXPECT_EQ(table.Calls, (std::vector<std::string>{"copy", "paste", "all", "search"}));
}

// A table class in the registry, so its snapshots can be restored.
class TUndoTable : public TBaseTable {
  LUMTREX_CLASS(TUndoTable, TBaseTable)
public:
  static constexpr int32_t kType = 91021;
  explicit TUndoTable(TDoc* doc) : TBaseTable(doc) { SetTableType(kType); }
  static TObject* CreateInstance(TObject* owner) { return new TUndoTable(ObjectAs<TDoc>(owner)); }
  static void Register() {
    InitializeDataPages();
    GlobalObjManager().RegisterObj(kType, &StaticClass(), 0);
  }
};

TEST(BaseTable, UndoAndRedoAskTheProjectsViews) {
  TUndoTable::Register();
  TAllDoc project;
  TTestDoc alone;
  TRecordingDocView docView, projectView;
  const TViewHandle dh = RegisterView(&docView), ph = RegisterView(&projectView);
  alone.AddFormView(dh);
  project.AddFormView(ph);
  TBaseTable table(&alone);

  table.Undo();  // no project: the document's views
  ASSERT_EQ(docView.Messages.size(), 1u);
  EXPECT_EQ(docView.Messages[0], std::make_tuple(3132, intptr_t{0}, intptr_t{0}));

  auto* doc = static_cast<TTestDoc*>(project.AddDoc(std::make_unique<TTestDoc>(&project)));
  TBaseTable* inProject = static_cast<TBaseTable*>(doc->AddTable(std::make_unique<TUndoTable>(doc)));
  EXPECT_FALSE(inProject->GetCanUndo());
  inProject->AddUndo("撤消输入");
  inProject->AddUndo("撤消删除");
  inProject->Undo();
  inProject->DoVerb(-8);
  EXPECT_EQ(projectView.Messages, (std::vector<std::tuple<int32_t, intptr_t, intptr_t>>{
                                      {3132, 0, 0}, {3133, 0, 0}}));
  EXPECT_EQ(docView.Messages.size(), 1u);
  EXPECT_TRUE(inProject->GetCanUndo());
  EXPECT_FALSE(inProject->GetCanRedo());
  EXPECT_EQ(inProject->GetUndoMessage(), doc->PageSaver().GetUndoMessage());
  EXPECT_NE(inProject->GetUndoMessage(), "");
  TBaseTable orphan(nullptr);
  orphan.Undo();  // without a document nothing is sent
  EXPECT_FALSE(orphan.GetCanUndo());
  UnregisterView(dh);
  UnregisterView(ph);
}

TEST(BaseTable, StepsOfAContainedTableSnapshotItsOwner) {
  TUndoTable::Register();
  TTestDoc doc;
  auto* owner = static_cast<TBaseTable*>(doc.AddTable(std::make_unique<TUndoTable>(&doc)));
  owner->TableName = "OWNER";
  TBaseTable inner(&doc);
  inner.TableName = "INNER";
  inner.SetOwnerTable(owner);
  TDataPacket record;
  inner.AddUndo("改单元", &record);
  ASSERT_EQ(doc.PageSaver().GetUndoCount(), 1);
  owner->SetAttrib("X", "1");
  EXPECT_EQ(doc.PageSaver().Undo(doc), "OWNER");  // the owner's whole page came back
  EXPECT_EQ(static_cast<TBaseTable*>(doc.TableByName("OWNER"))->GetAttrib("X"), "");
  inner.AddUndo("再改");
  EXPECT_EQ(doc.PageSaver().GetUndoCount(), 1);
  inner.RemoveUndo();
  EXPECT_EQ(doc.PageSaver().GetUndoCount(), 0);
}

TEST(BaseTable, PasteNeedsClipboardObjectsAndTheButton) {
  TTestDoc doc;
  TBaseTable table(&doc);
  int32_t count = 0;
  Bindings().Bind<BTableClipboardCount>([&] { return count; });
  EXPECT_FALSE(table.GetCanPaste());
  count = 1;
  EXPECT_TRUE(table.GetCanPaste());
}

TEST(BaseTable, MacroMenuFunctions) {
  TTestDoc doc;
  TViewTable table(&doc);
  const std::vector<std::string> make = {"FUNCTION F()", "RETURN CREATEMENUITEM(10, \"复制\", TRUE)"};
  EXPECT_FALSE(RunFunc(table, make).AsBoolean());  // no menu yet
  table.MyMenu();
  EXPECT_TRUE(RunFunc(table, make).AsBoolean());
  TTableMenuItem& top = table.MyMenu()->Items;
  ASSERT_EQ(top.Count(), 1);
  EXPECT_EQ(top.Item(0)->Caption, "复制");
  EXPECT_EQ(top.Item(0)->Tag, 10);

  // Before the anchor, as the anchor's child, and at the top level for an unknown anchor.
  RunFunc(table, {"FUNCTION F()", "A := INSERTMENUITEM(10, 20, \"前\", TRUE)",
                  "B := INSERTMENUITEM(10, 30, \"子\", TRUE, TRUE)",
                  "C := INSERTMENUITEM(99, 40, \"尾\", FALSE)",
                  "D := INSERTMENUITEM(99, 20, \"改\", TRUE)", "RETURN A"});
  ASSERT_EQ(top.Count(), 3);
  EXPECT_EQ(top.Item(0)->Tag, 20);
  EXPECT_EQ(top.Item(0)->Caption, "改");  // an existing item stays where it is
  EXPECT_EQ(top.Item(1)->Tag, 10);
  EXPECT_EQ(top.Item(2)->Tag, 40);
  EXPECT_FALSE(top.Item(2)->Visible);
  ASSERT_EQ(top.Item(1)->Count(), 1);
  EXPECT_EQ(top.Item(1)->Item(0)->Tag, 30);

  // Item functions act on the menu in use only.
  EXPECT_FALSE(RunFunc(table, {"FUNCTION F()", "RETURN FINDMENUITEM(30)"}).AsBoolean());
  TFakeView site;
  table.DockToWindow(&site, false);
  table.SetMacroList({"FUNCTION F()", "RETURN FINDMENUITEM(30)"});  // keeps the menu
  Variant v;
  ASSERT_TRUE(table.Macro().CallFunc("F", {}, v));
  EXPECT_TRUE(v.AsBoolean());
  RunFunc(table, {"FUNCTION F()", "ENABLEDALLMENUITEM(FALSE)", "CHECKEDMENUITEM(30, TRUE)",
                  "SETMENUITEM(40, \"新\", TRUE)", "RETURN 1"});
  EXPECT_FALSE(top.Item(1)->Enabled);
  EXPECT_TRUE(top.Item(1)->Item(0)->Enabled);  // top level only
  EXPECT_TRUE(top.Item(1)->Item(0)->Checked);
  EXPECT_EQ(top.Item(2)->Caption, "新");
  EXPECT_TRUE(top.Item(2)->Visible);
  EXPECT_TRUE(top.Item(2)->Enabled);
  RunFunc(table, {"FUNCTION F()", "VISIBLEALLMENUITEM(FALSE)", "RETURN 1"});
  EXPECT_FALSE(top.Item(1)->Item(0)->Visible);
}

TEST(BaseTable, StatusAndOtherScriptFunctions) {
  TTestDoc doc;
  TViewTable table(&doc);
  table.StatusNames() = {"行", "列"};
  EXPECT_EQ(RunFunc(table, {"FUNCTION F()", "RETURN STATUSNAME(1) + STATUSNAME(-1) + STATUSNAME(2)"})
                .AsString(),
            "列");
  // The macro answers the status text until a fixed one is set.
  table.SetMacroList({"FUNCTION GetStatusStr()", "RETURN \"宏\"", "FUNCTION F()",
                      "X := SETSTATUSTEXT(\"固定\")", "RETURN SETSTATUSTEXT(\"再\") + X"});
  EXPECT_EQ(table.GetStatusStr(), "宏");
  Variant v;
  ASSERT_TRUE(table.Macro().CallFunc("F", {}, v)) << table.Macro().ErrorMessage();
  EXPECT_EQ(v.AsString(), "固定");
  EXPECT_EQ(table.GetStatusStr(), "再");

  RunFunc(table, {"FUNCTION F()", "SETVIEWRATE(24)", "SETVIEWRATE(150)", "SETHINTSTYLE(3)",
                  "CLPCOPY()", "RETURN SELECTALL()"});
  EXPECT_EQ(table.GetViewRate(), 150);
  EXPECT_EQ(table.HintStyle(), THintStyle::hsCol);
  EXPECT_EQ(table.Calls, (std::vector<std::string>{"copy", "all"}));

  // With a wrong argument count the name is not the table's.
  TVarList one{Variant(1)};
  Variant r;
  EXPECT_FALSE(table.ExpGetFunc("CLPCOPY", one, r));
  EXPECT_FALSE(table.ExpGetFunc("NOSUCH", one, r));
}

TEST(BaseTable, MenuClickAndPopupOrder) {
  TTestDoc doc;
  TViewTable table(&doc);
  table.SetMacroList({"FUNCTION OnPopMenuClick(T)", "IF T = 2 THEN", "RETURN 1", "ENDIF", "RETURN 0",
                      "FUNCTION CreatePopMenu()", "CREATEMENUITEM(1, \"甲\", TRUE)",
                      "CREATEMENUITEM(2, \"乙\", TRUE)", "CREATEMENUITEM(3, \"丙\", TRUE)",
                      "RETURN 1"});
  TTablePopupMenu* menu = table.MyMenu();
  ASSERT_EQ(menu->Items.Count(), 3);
  std::vector<std::string> seen;
  table.OnBeforeMenuClickEx = [&](TBaseTable*, TTableMenuItem* i, bool& done) {
    seen.push_back("ex");
    done = i->Tag == 3;
  };
  table.OnBeforeMenuClick = [&](TTableMenuItem*, bool&) { seen.push_back("click"); };
  menu->Items.Item(0)->Click();  // reaches PopMenuClick
  menu->Items.Item(1)->Click();  // handled by the macro
  menu->Items.Item(2)->Click();  // handled by the Ex event
  EXPECT_EQ(table.Clicked, std::vector<int32_t>{1});
  EXPECT_EQ(seen, (std::vector<std::string>{"ex", "click", "ex", "click", "ex"}));

  bool plainPopup = false;
  table.OnPopMenuPopupEx = [](TBaseTable*, TTablePopupMenu*, bool& done) { done = true; };
  table.OnPopMenuPopup = [&](TBaseTable*) { plainPopup = true; };
  menu->Popup();
  EXPECT_FALSE(plainPopup);
  table.FreeViewEnvent();
  EXPECT_FALSE(table.OnBeforeMenuClickEx);
  EXPECT_FALSE(table.OnPopMenuPopup);
  EXPECT_EQ(table.PopupMenu(), nullptr);
}

TEST(MenuActions, AddByDefSplitsAtTheFirstTwoCommas) {
  TMenuActions actions;
  actions.AddByDef(1, "cap,3,a,b,c", "");
  actions.AddByDef(2, "nocomma", "");
  actions.AddByDef(3, "cap,act", "");
  actions.AddByDef(4, "cap,x,act", "TblA");
  std::string caption, action;
  bool visible = false;
  int32_t tp = -1;
  ASSERT_TRUE(actions.Find(1, caption, action, visible, tp));
  EXPECT_EQ(caption, "cap");
  EXPECT_EQ(tp, 3);
  EXPECT_EQ(action, "a,b,c");
  EXPECT_TRUE(visible);
  ASSERT_TRUE(actions.Find(2, caption, action, visible, tp));
  EXPECT_EQ(caption, "");
  EXPECT_EQ(action, "");
  EXPECT_FALSE(visible);
  EXPECT_EQ(actions.GetAction(3), "act");
  EXPECT_EQ(actions.GetAction(4), "");  // belongs to a table
  ASSERT_TRUE(actions.FindByNameID("tbla", 4, caption, action, visible, tp));
  EXPECT_EQ(tp, 0);
  EXPECT_EQ(actions.GetActionByNameID("TBLA", 4), "act");
}

TEST(MonComponent, FreedComponentClearsItsVariable) {
  TTestDoc doc;
  TBaseTable table(&doc);
  TMonitoredComponent* ref = nullptr;
  std::vector<TMonitoredComponent*> freed;
  table.MonComponent().OnComponentFree = [&](TMonitoredComponent* c) { freed.push_back(c); };
  table.CreateMonComponent([] { return new TMonitoredComponent(); }, ref);
  ASSERT_NE(ref, nullptr);
  TMonitoredComponent* was = ref;
  delete ref;
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(freed, std::vector<TMonitoredComponent*>{was});

  TMonitoredComponent* failing = reinterpret_cast<TMonitoredComponent*>(1);
  EXPECT_THROW(table.CreateMonComponent([]() -> TMonitoredComponent* { throw Exception("x"); }, failing),
               Exception);
  EXPECT_EQ(failing, nullptr);

  // Freeing the monitor frees no component.
  auto kept = std::make_unique<TMonitoredComponent>();
  TMonitoredComponent* keptRef = kept.get();
  {
    TMonComponent monitor;
    monitor.AddMonComponent(keptRef);
  }
  kept.reset();  // must not reach the freed monitor
  EXPECT_NE(keptRef, nullptr);
}
