#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "doc/app/ClipperBoard.h"
#include "doc/model/PageSaver.h"
#include "host/MacroHostEnvStores.h"
#include "shell/ChildBaseForm.h"
#include "tables/grid/GridTable.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

using namespace shell_testing;

namespace {

// The window: its focused control and what the edit box and in-place editor were asked.
class TFocusWindow : public IChildWindow {
public:
  TFocusKind Focus = TFocusKind::Grid;
  std::vector<std::string> Calls;
  void SetCaption(const std::string&) override {}
  std::string Caption() const override { return {}; }
  void SetAutoSaveTimer(bool on, int32_t) override { Calls.push_back(on ? "timer on" : "timer off"); }
  ITableView* ViewSite() override { return nullptr; }
  void CloseWindow() override {}
  void NotifyMainWindow(int32_t) override {}
  TFocusKind FocusKind() const override { return Focus; }
  void EditBoxOp(TEditOp op) override { Calls.push_back("edit " + std::to_string(static_cast<int>(op))); }
  void GridEditorOp(TEditOp op) override { Calls.push_back("editor " + std::to_string(static_cast<int>(op))); }
  void FocusGrid(TBaseTable*) override { Calls.push_back("focus grid"); }
};

// A grid table that records the commands it receives and answers its buttons from a set.
class TCmdTable : public TGridTable {
  LUMTREX_CLASS(TCmdTable, TGridTable)
public:
  static constexpr int32_t kType = 94410;
  explicit TCmdTable(TDoc* doc) : TGridTable(doc) { SetTableType(kType); }
  static TObject* CreateInstance(TObject* owner) { return new TCmdTable(ObjectAs<TDoc>(owner)); }
  std::vector<std::string> Calls;
  std::set<int> Buttons;
  bool Accept = true, Selected = false, CanUndo = true, CanRedo = true;
  bool BtnEnabled(uint8_t b) override { return Buttons.count(b) != 0; }
  void CopyClick() override { Calls.push_back("CopyClick"); }
  void CutClick() override { Calls.push_back("CutClick"); }
  void PasteClick() override { Calls.push_back("PasteClick"); }
  void CopyToClipboard() override { Calls.push_back("CopyToClipboard"); }
  void CopyRangeClick() override { Calls.push_back("CopyRangeClick"); }
  void CutRangeClick() override { Calls.push_back("CutRangeClick"); }
  void PasteRangeClick() override { Calls.push_back("PasteRangeClick"); }
  void EraseRange() override { Calls.push_back("EraseRange"); }
  void DelSelectClick() override { Calls.push_back("DelSelectClick"); }
  void SearchClick() override { Calls.push_back("SearchClick"); }
  int32_t SelectAll() override { Calls.push_back("SelectAll"); return 0; }
  int32_t UnSelectAll() override { Calls.push_back("UnSelectAll"); Selected = false; return 0; }
  bool HaveSelected() override { return Selected; }
  void FormView() override { Calls.push_back("FormView"); }
  void Undo() override { Calls.push_back("Undo"); }
  void ReDo() override { Calls.push_back("ReDo"); }
  bool GetCanUndo() override { return CanUndo; }
  bool GetCanRedo() override { return CanRedo; }
  bool Insert() override {
    Calls.push_back("Insert");
    ParentDoc()->PageSaver().AddUndo(*this, "插入");
    return Accept;
  }
  bool Delete() override { Calls.push_back("Delete"); return Accept; }
  bool AppendLine() override { Calls.push_back("AppendLine"); return Accept; }
  void AfterUndoRedo() override { Calls.push_back("AfterUndoRedo"); }
  void ReCalc() override { Calls.push_back("ReCalc"); }
};

class TPlainForm : public TMDIChildBaseForm {
public:
  using TMDIChildBaseForm::TMDIChildBaseForm;
  void Show(TBaseTable* table) {
    FCurDoc = FSjDoc->DocByIndex(0);
    FCurTable = table;
  }
};

class ChildCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitShellTests();
    static std::once_flag once;
    std::call_once(once, [] { GlobalObjManager().RegisterObj<TCmdTable>(TCmdTable::kType); });
    Form = std::make_unique<TPlainForm>(&Window);
    Doc = Form->SjDoc()->DocByIndex(0);
    auto table = std::make_unique<TCmdTable>(Doc);
    table->TableName = "G";
    Table = static_cast<TCmdTable*>(Doc->AddTable(std::move(table)));
    Form->Show(Table);
  }
  TFocusWindow Window;
  std::shared_ptr<TRecordingWarnings> Warnings = BindNew<BWarningBoxes, TRecordingWarnings>();
  std::shared_ptr<TTextClipboard> Clip = BindNew<BClipboard, TTextClipboard>();
  std::unique_ptr<TPlainForm> Form;
  TDoc* Doc = nullptr;
  TCmdTable* Table = nullptr;
};

// One row per action: the button that enables it (-1: none), whether read-only disables it,
// and the call executing it makes on the table.
struct TActionCase {
  const char* Name;
  int Button;
  bool NeedsWritable;
  const char* Call;
};

TEST_F(ChildCommandsTest, NamedActionsEnableAndCallTheTable) {
  const TActionCase cases[] = {
      {"EDITCOPY", 0, false, "CopyClick"},       {"editcut", 1, true, "CutClick"},
      {"ACT_DELETE", 4, true, "Delete"},         {"ACT_DELETEROW", 4, true, "Delete"},
      {"ACT_DELETECELL", 4, true, "EraseRange"}, {"ACT_INSERT", 3, true, "Insert"},
      {"ACT_ADD", 3, true, "AppendLine"},        {"ACT_SELECTALL", 6, false, "SelectAll"},
      {"ACT_SEARCH", 10, false, "SearchClick"},  {"ACT_DELSELECT", 9, true, ""},
      {"ACT_REFRESH", -1, false, "ReCalc"},      {"ACT_UNDO", -1, true, "Undo"},
      {"ACT_REDO", -1, true, "ReDo"},            {"ACT_ACCEPTMODIFY", -1, true, ""},
  };
  for (const TActionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int state = 0; state < 3; ++state) {  // ready, read-only, without the button
      Table->Buttons = {0, 1, 2, 3, 4, 6, 9, 10};
      if (state == 2 && c.Button >= 0) Table->Buttons.erase(c.Button);
      Form->SjDoc()->SetReadOnly(state == 1);
      TChildAction action{c.Name};
      bool handled = false;
      Form->HandleActionUpdate(action, handled);
      EXPECT_TRUE(handled);
      const bool expected = state == 0 || (state == 1 && !c.NeedsWritable) || (state == 2 && c.Button < 0);
      EXPECT_EQ(action.Enabled, expected) << "state " << state;
    }
    Form->SjDoc()->SetReadOnly(false);
    Table->Calls.clear();
    Table->Selected = true;
    TChildAction action{c.Name};
    bool handled = false;
    Form->HandleActionExecute(action, handled);
    EXPECT_EQ(handled, std::string(c.Name) != "ACT_DELSELECT");
    if (*c.Call) {
      EXPECT_NE(std::find(Table->Calls.begin(), Table->Calls.end(), c.Call), Table->Calls.end());
    }
    Table->Selected = false;
  }
  TChildAction other{"FILEOPEN"};
  bool handled = false;
  Form->HandleActionExecute(other, handled);
  EXPECT_FALSE(handled);
  other.Enabled = false;
  Form->HandleActionUpdate(other, handled);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(other.Enabled) << "an unknown name is left untouched";
}

TEST_F(ChildCommandsTest, NothingIsEnabledWithoutACurrentTable) {
  Form->ForgetCurTable();
  for (const char* name : {"EDITCOPY", "ACT_REFRESH", "ACT_INSERT", "ACT_MODIFY"}) {
    TChildAction action{name};
    bool handled = false;
    Form->HandleActionUpdate(action, handled);
    EXPECT_FALSE(action.Enabled) << name;
  }
  bool handled = false;
  TChildAction copy{"EDITCOPY"};
  Form->HandleActionExecute(copy, handled);  // does nothing, does not crash
  EXPECT_TRUE(handled);
}

TEST_F(ChildCommandsTest, ModifyActionsFollowTheAmendmentSwitch) {
  bool handled = false;
  TChildAction begin{"ACT_BEGINMODIFY"};
  Form->HandleActionExecute(begin, handled);
  EXPECT_TRUE(Table->InAmendment());
  TChildAction modify{"ACT_MODIFY"};
  handled = false;
  Form->HandleActionUpdate(modify, handled);
  EXPECT_TRUE(modify.Enabled);
  EXPECT_TRUE(modify.Checked);
  TChildAction accept{"ACT_ACCEPTMODIFY"};
  handled = false;
  Form->HandleActionExecute(accept, handled);
  EXPECT_FALSE(Table->InAmendment());
}

TEST_F(ChildCommandsTest, RefusedInsertDropsTheTopUndoStep) {
  TPageSaver& saver = Doc->PageSaver();
  Table->Accept = true;
  Form->InsertClick();
  EXPECT_EQ(saver.GetUndoCount(), 1);
  Table->Accept = false;
  Form->InsertClick();
  EXPECT_EQ(saver.GetUndoCount(), 1) << "the step of the refused insert is gone, the other stays";
  Form->SjDoc()->SetReadOnly(true);
  Table->Calls.clear();
  Form->InsertClick();
  EXPECT_TRUE(Table->Calls.empty()) << "read-only: nothing asked of the table";
}

TEST_F(ChildCommandsTest, CopyCutPasteFollowTheFocusedControl) {
  Window.Focus = TFocusKind::EditBox;
  Form->CopyBtnClick();
  EXPECT_EQ(Window.Calls, std::vector<std::string>{"edit 0"});
  EXPECT_TRUE(Table->Calls.empty()) << "an edit box copies its own selection only";

  Window.Focus = TFocusKind::Other;
  Form->CopyBtnClick();
  EXPECT_TRUE(Table->Calls.empty()) << "copy outside any grid does nothing";
  Form->CutBtnClick();
  EXPECT_EQ(Table->Calls, (std::vector<std::string>{"CutClick", "CopyToClipboard"})) << "cut at table level";

  Window.Focus = TFocusKind::Grid;
  Table->Calls.clear();
  Form->CopyBtnClick();
  Table->Selected = true;
  Form->CopyBtnClick();
  EXPECT_EQ(Table->Calls, (std::vector<std::string>{"CopyRangeClick", "CopyClick", "CopyToClipboard"}));

  Table->Calls.clear();
  Clip->Text = "1\t2";
  Form->PasteBtnClick();
  EXPECT_EQ(Table->Calls, std::vector<std::string>{"PasteRangeClick"}) << "plain text goes into the range";
}

// The object format of the program on the clipboard pastes through the table.
class TObjectClipboard : public TTextClipboard {
public:
  bool HasFormat(const std::string& format) override { return format == ClipboardFormatName(0); }
};

TEST_F(ChildCommandsTest, ProgramFormatPastesThroughTheTable) {
  BindNew<BClipboard, TObjectClipboard>();
  Form->PasteBtnClick();
  EXPECT_EQ(Table->Calls, std::vector<std::string>{"PasteClick"});
}

TEST_F(ChildCommandsTest, EscapeClearsASelection) {
  Table->Selected = true;
  EXPECT_TRUE(Form->IsShortCut(27, true));
  EXPECT_EQ(Table->Calls, (std::vector<std::string>{"UnSelectAll", "FormView"}));
  Table->Calls.clear();
  EXPECT_FALSE(Form->IsShortCut(27, false));
  EXPECT_TRUE(Table->Calls.empty());
  Form->ForgetCurTable();
  EXPECT_TRUE(Form->IsShortCut(27, true));
}

TEST_F(ChildCommandsTest, DeleteKeyErasesTheRangeOrTheSelection) {
  uint16_t key = 46;
  Form->TableKeyDown(Table, key, 0);
  EXPECT_EQ(Table->Calls, std::vector<std::string>{"EraseRange"});
  Table->Calls.clear();
  Table->Selected = true;
  Form->TableKeyDown(Table, key, 0);
  EXPECT_EQ(Table->Calls[0], "Delete");
}

TEST_F(ChildCommandsTest, UndoNotifiesTheTableItTouchedRedoDoesNot) {
  auto other = std::make_unique<TCmdTable>(Doc);
  other->TableName = "O";
  auto* o = static_cast<TCmdTable*>(Doc->AddTable(std::move(other)));
  Doc->PageSaver().AddUndo(*o, "改");
  Form->DoUndo();
  EXPECT_EQ(o->Calls, std::vector<std::string>{"AfterUndoRedo"});
  EXPECT_EQ(std::count(Table->Calls.begin(), Table->Calls.end(), "AfterUndoRedo"), 1);
  ASSERT_EQ(Doc->PageSaver().GetRedoCount(), 1);
  o->Calls.clear();
  Form->DoRedo();
  EXPECT_TRUE(o->Calls.empty());
  EXPECT_EQ(std::count(Table->Calls.begin(), Table->Calls.end(), "AfterUndoRedo"), 2);
  EXPECT_TRUE(Form->DataChanged());
}

TEST_F(ChildCommandsTest, PostedCellClearsTheRedoSteps) {
  Doc->PageSaver().AddUndo(*Table, "改");
  Doc->PageSaver().Undo(*Doc);
  ASSERT_EQ(Doc->PageSaver().GetRedoCount(), 1);
  Form->TableAfterPostCell(Table, 1, 1, "2", "1");
  EXPECT_EQ(Doc->PageSaver().GetRedoCount(), 0);
}

// A main form with user event definitions.
class TEventMainForm : public TFakeMainForm {
public:
  TUserCmdDef Events{nullptr};
  TUserCmdDef* GetUserEvtDef() override { return &Events; }
  void Add(int32_t kind, const std::string& hint, const std::string& macro) {
    auto item = std::make_unique<TUserCmdItem>();
    item->ImgNum = kind;
    item->Hint = hint;
    item->MacroName = macro;
    Events.Items().push_back(std::move(item));
  }
};

TEST_F(ChildCommandsTest, FailingEventMacroWarnsAndTheOthersRun) {
  TEventMainForm main;
  Bindings().Bind<BMainFormIntf>(&main);
  TSourceDebugForm host(MacroHostEnvFromProcess());
  host.Macro()->SetMacros({"FUNCTION BAD()", "RETURN 1", "FUNCTION GOOD()", "RETURN 0"});
  ASSERT_EQ(host.Macro()->ErrorNum(), 0) << host.Macro()->ErrorMessage();
  Form->ObjMacroHost = &host;
  main.Add(4, "G", "Bad");
  main.Add(4, "G", "Good");
  main.Add(4, "H", "Bad");  // another table
  main.Add(3, "G", "Bad");  // kind 3 compares the type name
  bool ok = false;
  EXPECT_TRUE(Form->RunUserEvents(Table, 3, {}, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(Warnings->Texts, std::vector<std::string>{"命令 Bad 运行失败"});
  EXPECT_FALSE(Form->RunUserEvents(Table, 5, {}));
}

TEST_F(ChildCommandsTest, DataWarningIsShownUntilTicked) {
  class TBadTable : public TBaseTable {
  public:
    using TBaseTable::TBaseTable;
    std::string CheckTableData() override { return "行3"; }
  };
  TBadTable bad(Doc);
  Warnings->Tick = false;
  Form->CheckTableData(&bad);
  Form->CheckTableData(&bad);
  EXPECT_EQ(Warnings->Texts, std::vector<std::string>{"表格数据异常:行3"});
  EXPECT_FALSE(Form->ShowWarningNext());
}

}  // namespace
