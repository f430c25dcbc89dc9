#include "tables/groups/GroupTabSheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/core/settings/SysDir.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "tables/groups/TableDialogs.h"
#include "tables/TablesModule.h"
#include "tables/tests/GroupTestSupport.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using namespace group_test;
using testing_support::TempFolder;
using testing_support::TempUserFolders;

Variant CallTabSheet(TBaseTable& table, const std::string& name, TVarList args = {}) {
  Variant v;
  EXPECT_TRUE(table.ExpGetFunc(name, args, v)) << name;
  return v;
}

// A tabbed group whose entries a test may write as a stored file would hold them.
class TTestTabGroup : public TGroupTabSheet {
public:
  using TGroupTabSheet::TGroupTabSheet;
  void AppendEntry(const std::string& name) {
    auto entry = std::make_unique<TGroupTableRec>();
    entry->SetTableName(name);
    FTableList.Add(std::move(entry));
  }
};

class GroupTabSheetTest : public ::testing::Test {
protected:
  GroupTabSheetTest() {
    RegisterGroupTestTable();
    Bindings().Bind<BGroupPageControlFactory>([this](ITableView*) {
      auto pc = std::make_unique<TFakePageControl>();
      LastControl = pc.get();
      return pc;
    });
    A = AddPage(Doc, "A");
    B = AddPage(Doc, "B");
    C = AddPage(Doc, "C");
    Group = static_cast<TTestTabGroup*>(Doc.AddTable(std::make_unique<TTestTabGroup>(&Doc)));
  }

  // Gives the group its view, as the document window does.
  TFakePageControl& ShowGroup() {
    ITableView* view = Group->GetView(nullptr);
    EXPECT_NE(view, nullptr);
    Group->SetView(view);
    return *LastControl;
  }
  std::vector<std::string> EntryNames() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Group->TableCount(); ++i) out.push_back(Group->Entry(i)->TableName());
    return out;
  }

  TempUserFolders FUser;
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
  TDoc Doc;
  TGroupTestTable *A, *B, *C;
  TTestTabGroup* Group;
  TFakePageControl* LastControl = nullptr;
};

TEST_F(GroupTabSheetTest, ConstructionAndRegistration) {
  EXPECT_EQ(Group->Head.FileID, "TABGROUP");
  EXPECT_EQ(Group->TableName, "TABGROUP");
  EXPECT_EQ(Group->Head.Name, "页式组");
  EXPECT_EQ(Group->DefaultExt, ".SGRP");
  EXPECT_EQ(Group->Filter, "页式组数据文件[*.SGRP]|*.SGRP");
  EXPECT_EQ(Group->TableType(), 4008);
  EXPECT_EQ(Group->OwnerDoc(), &Doc);
  TObjManager registry;
  RegisterTablePages(registry);
  EXPECT_EQ(registry.GetByID(4008), &TGroupTabSheet::StaticClass());
  EXPECT_EQ(registry.GetByName("页式表格组"), &TGroupTabSheet::StaticClass());
  std::vector<TClassRef> plain;
  std::vector<int32_t> ids;
  registry.GetClassListEx(TBaseTable::StaticClass(), plain, ids, 1);
  EXPECT_NE(std::find(ids.begin(), ids.end(), 4008), ids.end()) << "containers carry status bit 0";
  auto made = registry.CreateTable(4008, &Doc);
  ASSERT_TRUE(ObjectAs<TGroupTabSheet>(made.get()));
}

TEST_F(GroupTabSheetTest, AddAndDeleteThroughScriptFunctions) {
  TRecordingDocView docView(Doc);
  const int pages = Doc.TableCount();
  EXPECT_TRUE(CallTabSheet(*Group, "ADDTABLE", {Variant("x"), Variant(std::string(TGroupTestTable::kTypeName)),
                                        Variant("标签X")})
                  .AsBoolean());
  EXPECT_EQ(CallTabSheet(*Group, "CHILDTABLECOUNT").AsInteger(), 1);
  auto* x = ObjectAs<TGroupTestTable>(Doc.TableByName("X"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(Doc.TableCount(), pages + 1);
  EXPECT_TRUE(x->StatusBit(psIsDisVisible));
  EXPECT_FALSE(x->StatusBit(psIsHide));
  EXPECT_EQ(x->Initials, 1);
  EXPECT_EQ(x->Appends, 1);
  EXPECT_EQ(CallTabSheet(*Group, "CHILDTABLENAME", {Variant(0)}).AsString(), "X");
  EXPECT_EQ(CallTabSheet(*Group, "CHILDTABLELABEL", {Variant("x")}).AsString(), "标签X");
  EXPECT_EQ(CallTabSheet(*Group, "CURRENTCHILDTABLE").AsString(), "");

  // Refusals free the table made for them and add nothing.
  const int live = TGroupTestTable::Live;
  struct Refusal {
    const char* name;
    std::string type;
  } refusals[] = {{"A", std::string(TGroupTestTable::kTypeName)},
                  {"X", std::string(TGroupTestTable::kTypeName)},
                  {"Y", "没有这种表"}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(CallTabSheet(*Group, "ADDTABLE", {Variant(r.name), Variant(r.type)}).AsBoolean());
    EXPECT_EQ(TGroupTestTable::Live, live);
    EXPECT_EQ(Doc.TableCount(), pages + 1);
    EXPECT_EQ(Group->ChildTableCnt(), 1);
  }
  EXPECT_FALSE(A->StatusBit(psIsDisVisible));

  // DELTABLE of a name without entry answers false and tells nobody.
  EXPECT_FALSE(CallTabSheet(*Group, "DELTABLE", {Variant("A")}).AsBoolean());
  EXPECT_TRUE(docView.Messages.empty());
  EXPECT_NE(Doc.TableByName("A"), nullptr);

  const intptr_t identity = reinterpret_cast<intptr_t>(x);
  EXPECT_TRUE(CallTabSheet(*Group, "DELTABLE", {Variant("X")}).AsBoolean());
  EXPECT_EQ(Doc.TableByName("X"), nullptr);
  EXPECT_EQ(Doc.TableCount(), pages);
  EXPECT_EQ(Group->ChildTableCnt(), 0);
  ASSERT_EQ(docView.Codes(), std::vector<int32_t>{WM_TABLEDELETED});
  EXPECT_EQ(docView.Messages[0].LParam, identity);
  EXPECT_EQ(TGroupTestTable::Live, live - 1);
}

TEST_F(GroupTabSheetTest, AnswersTheGroupQueryAndRefusesAnotherOwner) {
  TDocMessage m;
  m.msg = GM_ISGROUP;
  EXPECT_EQ(Group->DispatchMsg(nullptr, m), 0);
  EXPECT_EQ(m.p1, 1);

  ASSERT_NE(Group->AddTable(A, 0), nullptr);
  TDoc other;
  EXPECT_EQ(MessageOf([&] { Group->SetOwnerDoc(&other); }), "有子表格时组不能改变OwnerDoc");
  EXPECT_EQ(Group->OwnerDoc(), &Doc);
  Group->SetOwnerDoc(&Doc);  // the same document again is allowed

  TGroupTabSheet loose(nullptr);
  EXPECT_EQ(loose.OwnerDoc(), nullptr);
  loose.SetParentDoc(&other);
  EXPECT_EQ(loose.OwnerDoc(), &other);
  loose.SetParentDoc(&Doc);
  EXPECT_EQ(loose.OwnerDoc(), &other) << "the first parent document stays the owner";
}

TEST_F(GroupTabSheetTest, AddTableRules) {
  ASSERT_NE(Group->AddTable(A, 2), nullptr);
  EXPECT_EQ(Group->Entry(0)->Deep(), 2);
  EXPECT_TRUE(A->StatusBit(psIsDisVisible));
  EXPECT_EQ(Group->AddTable(A, 0), nullptr) << "never two entries for one table";

  // A new table under a name the document uses for another page: refused, caller keeps it.
  auto clash = std::make_unique<TGroupTestTable>(nullptr);
  clash->TableName = "b";
  EXPECT_EQ(Group->AddTable(clash.get(), 0), nullptr);
  EXPECT_FALSE(clash->StatusBit(psIsDisVisible));
  EXPECT_EQ(Doc.TableByName("B"), B);

  // A new table of a new name: the document takes it over, upper-cased.
  auto fresh = std::make_unique<TGroupTestTable>(nullptr);
  fresh->TableName = "neu";
  TGroupTestTable* raw = fresh.get();
  ASSERT_NE(Group->AddTable(fresh.release(), 1), nullptr);
  EXPECT_EQ(Doc.TableByName("NEU"), raw);
  EXPECT_EQ(raw->ParentDoc(), &Doc);
  EXPECT_EQ(Group->Entry(1)->TableName(), "NEU");

  // Without an owner document the group keeps names only, one entry per name.
  TGroupTabSheet loose(nullptr);
  TGroupTestTable t(nullptr);
  t.TableName = "free";
  ASSERT_NE(loose.AddTable(&t, 0), nullptr);
  EXPECT_EQ(loose.AddTable(&t, 0), nullptr);
  EXPECT_EQ(loose.ChildTableCnt(), 1);
  EXPECT_EQ(loose.ChildTableValidCnt(), 0);
  EXPECT_EQ(loose.GetChildTable(0), nullptr);
}

TEST_F(GroupTabSheetTest, MissingTablesCountButAreSkipped) {
  for (TGroupTestTable* t : {A, B, C}) ASSERT_NE(Group->AddTable(t, 0), nullptr);
  Doc.DeleteTable(B);
  EXPECT_EQ(Group->ChildTableCnt(), 3);
  EXPECT_EQ(Group->ChildTableValidCnt(), 2);
  EXPECT_EQ(Group->ChildTableName(0), "A");
  EXPECT_EQ(Group->ChildTableName(1), "C");
  EXPECT_EQ(CallTabSheet(*Group, "CHILDTABLENAME", {Variant(2)}).AsString(), "");
  EXPECT_EQ(Group->GetChildTable(-1), nullptr);
  EXPECT_EQ(Group->FindTableRec("b"), Group->Entry(1));
  EXPECT_EQ(Group->ChildTableByName("b"), nullptr);
  EXPECT_EQ(Group->ChildTableLabel("c"), "表C");
}

TEST_F(GroupTabSheetTest, SgrpRoundTripAndMissingPages) {
  ASSERT_NE(Group->AddTable(A, 0), nullptr);
  ASSERT_NE(Group->AddTable(B, 1), nullptr);
  Group->SetCurTable(B);
  TVarList p{Variant(3)};
  Variant old;
  ASSERT_TRUE(Group->ExpGetFunc("SETHEADPOS", p, old));
  TVarList s{Variant(1)};
  ASSERT_TRUE(Group->ExpGetFunc("SETTABSTYLE", s, old));

  TMemoryStream stream;
  Group->SaveToStream(stream);

  // The group part after the page header: current name, entries, reserved, head pos, style.
  TDoc lacking;
  AddPage(lacking, "A");
  TGroupTabSheet read(&lacking);
  stream.SetPosition(0);
  read.LoadFromStream(stream);
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_GE(read.LoadingVer(), 2000);
  EXPECT_EQ(read.CurTableName(), "B");
  EXPECT_EQ(read.HeadPos(), 3);
  EXPECT_EQ(read.TabStyle(), 1);
  ASSERT_EQ(read.ChildTableCnt(), 2);
  EXPECT_EQ(read.ChildTableValidCnt(), 1);
  EXPECT_EQ(read.Entry(1)->TableName(), "B");
  EXPECT_EQ(read.Entry(1)->Deep(), 1);

  // The tail of the stream by hand: reserved, head position and style.
  const std::string bytes(stream.View());
  ASSERT_GE(bytes.size(), 12u);
  auto intAt = [&bytes](size_t fromEnd) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + bytes.size() - fromEnd, 4);
    return v;
  };
  EXPECT_EQ(intAt(4), 1);
  EXPECT_EQ(intAt(8), 3);
  EXPECT_EQ(intAt(12), 0);

  // Every shorter stream is refused and leaves the entries as they were.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TReadOnlyMemoryStream part(std::string_view(bytes).substr(0, cut));
    EXPECT_ANY_THROW(read.LoadFromStream(part)) << cut;
    ASSERT_EQ(read.ChildTableCnt(), 2) << cut;
    ASSERT_EQ(read.HeadPos(), 3) << cut;
  }

  // A stream of another page class is refused.
  TMemoryStream foreign;
  A->SaveToStream(foreign);
  foreign.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { read.LoadFromStream(foreign); }), "错误的文件类型");

  // Copies take the entries, the reserved field and the tab settings.
  TGroupTabSheet copy(&Doc);
  copy.AssignFrom(Group);
  EXPECT_EQ(copy.ChildTableCnt(), 2);
  EXPECT_EQ(copy.HeadPos(), 3);
  EXPECT_EQ(copy.TabStyle(), 1);
  EXPECT_EQ(copy.CurTableName(), "B");
}

TEST_F(GroupTabSheetTest, MakingATableCurrentLeavesEntersAndRelays) {
  ASSERT_NE(Group->AddTable(A, 0), nullptr);
  ASSERT_NE(Group->AddTable(B, 0), nullptr);
  TRecordingDocView docView(Doc);
  std::vector<std::string> events;
  Group->OnTextChange = [&](TBaseTable* s, const std::string& v) { events.push_back("text:" + s->TableName + v); };
  Group->OnResetCell = [&](TBaseTable* s) { events.push_back("reset:" + s->TableName); };
  Group->OnSelectCell = [&](TBaseTable* s, int32_t r, int32_t c) {
    events.push_back("select:" + s->TableName + std::to_string(r) + std::to_string(c));
  };

  Group->SetCurTable(A);
  EXPECT_EQ(A->Enters, 1);
  EXPECT_EQ(A->ReCalcs, 1);
  EXPECT_EQ(A->FormViews, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"text:TABGROUP", "reset:TABGROUP"}));
  ASSERT_TRUE(A->OnSelectCell);
  A->OnSelectCell(A, 3, 4);
  EXPECT_EQ(events.back(), "select:A34");

  B->FailReCalc = true;
  Group->SetCurTable(B);
  EXPECT_EQ(A->Exits, 1);
  EXPECT_FALSE(A->OnSelectCell) << "the old child is unhooked";
  EXPECT_TRUE(B->OnSelectCell);
  ASSERT_EQ(Box->Calls().size(), 1u);
  EXPECT_EQ(Box->Calls()[0].Text, "表格计算失败");
  EXPECT_EQ(Group->CurTable(), B) << "the switch completes";
  EXPECT_EQ(Group->CurTableName(), "B");
  EXPECT_EQ(docView.Codes(), (std::vector<int32_t>{WM_TABLEENTERED, WM_TABLELEFT, WM_TABLEENTERED}));

  // Quiet switches tell nobody but the group's own views.
  TRecordingDocView groupView(*Group);
  Group->SetCurTableEx(A, true);
  EXPECT_EQ(A->Enters, 1);
  EXPECT_EQ(B->Exits, 0);
  EXPECT_EQ(groupView.Codes(), std::vector<int32_t>{WM_GROUPCHILDCHANGED});

  // Disabled tab changes keep the current table.
  Group->SetEnableTabChange(false);
  Group->SetCurTable(B);
  EXPECT_EQ(Group->CurTable(), A);
  Group->SetEnableTabChange(true);

  // Deleting the current child leaves no current table.
  EXPECT_TRUE(Group->DeleteTable(A));
  EXPECT_EQ(Group->CurTable(), nullptr);
  EXPECT_EQ(Group->CurTableName(), "");
}

TEST_F(GroupTabSheetTest, OperationsGoToTheCurrentChild) {
  ASSERT_NE(Group->AddTable(A, 0), nullptr);
  Group->SetPrintFile("组.prt");
  Group->SetPrintNum(4);
  EXPECT_EQ(Group->GetPrintFile(), "组.prt");
  EXPECT_EQ(Group->GetPrintNum(), 4);
  EXPECT_FALSE(Group->BtnEnabled(1));
  Group->SetCurTable(A);
  A->SetPrintFile("子.prt");
  A->SetPrintNum(9);
  EXPECT_EQ(Group->GetPrintFile(), "子.prt");
  EXPECT_EQ(Group->GetPrintNum(), 9);
  EXPECT_TRUE(Group->BtnEnabled(1));
  const int views = A->FormViews;
  Group->FormView();
  EXPECT_EQ(A->FormViews, views + 1);
  const int undos = Doc.PageSaver().GetUndoCount();
  Group->AddUndo("改");
  EXPECT_EQ(Doc.PageSaver().GetUndoCount(), undos + 1);
  // A table deleted behind the group's back is forgotten, not used.
  Doc.DeleteTable(A);
  EXPECT_EQ(Group->CurTable(), nullptr);
  Group->FormView();
  EXPECT_EQ(Group->GetPrintFile(), "组.prt");
}

TEST_F(GroupTabSheetTest, TabsCollapseDuplicatesAndHideHiddenChildren) {
  // A stored group may name a table twice; the later entry survives.
  for (const char* name : {"A", "B", "A", "GONE", "C", "C"}) Group->AppendEntry(name);
  B->SetStatusBit(psIsHide, true);

  TFakePageControl& pc = ShowGroup();
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"B", "A", "GONE", "C"}));
  ASSERT_EQ(pc.PageCount(), 3);
  EXPECT_EQ(pc.Pages[0].Table, B);
  EXPECT_FALSE(pc.Pages[0].Visible) << "a hidden child has a hidden tab";
  EXPECT_EQ(pc.Pages[1].Caption, "表A");
  EXPECT_TRUE(pc.Pages[1].Visible);
  EXPECT_EQ(pc.Pages[2].Table, C);
  EXPECT_EQ(pc.Active, 1) << "the first visible tab, never the hidden one at position 0";
  EXPECT_EQ(Group->CurTable(), A);
  EXPECT_EQ(pc.Menu, nullptr) << "the children show their own menus";
  EXPECT_EQ(pc.Style, 0);
  EXPECT_TRUE(A->GetVisible());
  EXPECT_EQ(static_cast<TFakeView*>(A->View())->Site, pc.PageSite(1));
  EXPECT_EQ(A->HintStyle(), Group->SysHintStyle);

  // A rebuild keeps the current page; fewer tables leave the spare tabs hidden and empty.
  pc.Click(2);
  EXPECT_EQ(Group->CurTable(), C);
  Group->RefreshGroupView();
  EXPECT_EQ(pc.Active, 2);
  EXPECT_TRUE(CallTabSheet(*Group, "DELTABLE", {Variant("A")}).AsBoolean());
  Group->RefreshGroupView();
  ASSERT_EQ(pc.PageCount(), 3);
  EXPECT_EQ(pc.Pages[1].Table, C);
  EXPECT_FALSE(pc.Pages[2].Visible);
  EXPECT_EQ(pc.Pages[2].Table, nullptr);
}

TEST_F(GroupTabSheetTest, EmptyGroupShowsOneHiddenActiveTabWithTheGroupMenu) {
  TFakePageControl& pc = ShowGroup();
  ASSERT_EQ(pc.PageCount(), 1);
  EXPECT_FALSE(pc.Pages[0].Visible);
  EXPECT_EQ(pc.Active, 0);
  ASSERT_NE(pc.Menu, nullptr);
  EXPECT_EQ(pc.Menu, Group->PopupMenu());
  EXPECT_EQ(pc.GroupMenu, pc.Menu);
  EXPECT_EQ(Group->CurTable(), nullptr);
  // Without a parent window nothing is built.
  TGroupTabSheet other(&Doc);
  other.SetView(nullptr);
  EXPECT_EQ(MessageOf([&] { other.RefreshGroupView(); }), "");
}

TEST_F(GroupTabSheetTest, HideShowAndSelectMessages) {
  for (TGroupTestTable* t : {A, B, C}) ASSERT_NE(Group->AddTable(t, 0), nullptr);
  TFakePageControl& pc = ShowGroup();
  pc.Click(1);
  ASSERT_EQ(Group->CurTable(), B);
  auto send = [&](int32_t code, const std::string& name) {
    TDocMessage m;
    m.msg = code;
    m.sp1 = name;
    EXPECT_EQ(Group->DispatchMsg(nullptr, m), 0);
    return m;
  };
  Group->SetChanged(false);

  // 1071: the active tab hides, its table is marked, the nearest visible tab before it takes over.
  EXPECT_EQ(send(GM_HIDETABLE, "b").p1, 1);
  EXPECT_FALSE(pc.Pages[1].Visible);
  EXPECT_TRUE(B->StatusBit(psIsHide));
  EXPECT_TRUE(Group->Changed());
  EXPECT_EQ(pc.Active, 0);
  EXPECT_EQ(Group->CurTable(), A);
  EXPECT_EQ(send(GM_HIDETABLE, "nosuch").p1, 0);
  // Hiding the first tab hands over to the first visible one.
  EXPECT_EQ(send(GM_HIDETABLE, "A").p1, 1);
  EXPECT_EQ(pc.Active, 2);
  EXPECT_EQ(Group->CurTable(), C);

  // 1072: shows the tab again without activating it.
  EXPECT_EQ(send(GM_SHOWTABLE, "B").p1, 1);
  EXPECT_TRUE(pc.Pages[1].Visible);
  EXPECT_FALSE(B->StatusBit(psIsHide));
  EXPECT_EQ(pc.Active, 2);
  EXPECT_EQ(send(GM_SHOWTABLE, "nosuch").p1, 0);

  // 1073: exact TableName; a hidden tab comes back; the group answers in obj.
  TDocMessage m = send(GM_SELECTTABLE, "A");
  EXPECT_EQ(m.obj, Group);
  EXPECT_TRUE(pc.Pages[0].Visible);
  EXPECT_FALSE(A->StatusBit(psIsHide));
  EXPECT_EQ(pc.Active, 0);
  EXPECT_EQ(Group->CurTable(), A);
  const int views = A->FormViews;
  EXPECT_EQ(send(GM_SELECTTABLE, "A").obj, Group) << "found at the active tab: redrawn";
  EXPECT_EQ(A->FormViews, views + 1);
  EXPECT_EQ(send(GM_SELECTTABLE, "a").obj, nullptr) << "names compare exactly";
  EXPECT_EQ(A->FormViews, views + 2);
  EXPECT_EQ(Group->CurTable(), A);
}

TEST_F(GroupTabSheetTest, MenuStateAndMoreThanThirtyHiddenTables) {
  for (int i = 0; i < 33; ++i) {
    TGroupTestTable* t = AddPage(Doc, "H" + std::to_string(i), "隐" + std::to_string(i));
    t->SetStatusBit(psIsHide, true);
    ASSERT_NE(Group->AddTable(t, 0), nullptr);
  }
  TFakePageControl& pc = ShowGroup();
  TTablePopupMenu* menu = pc.GroupMenu;
  ASSERT_NE(menu, nullptr);
  menu->Popup();
  ASSERT_EQ(Group->HideTables().size(), 33u);
  EXPECT_EQ(Group->HideTables()[32].first, "32");
  TTableMenuItem* show = menu->Items.FindByTag(cmdTabShowTable);
  ASSERT_EQ(show->Count(), 30);
  int visible = 0;
  for (int i = 0; i < show->Count(); ++i) visible += show->Item(i)->Visible;
  EXPECT_EQ(visible, 30);
  EXPECT_EQ(show->Item(29)->Caption, "隐29");
  EXPECT_EQ(show->Item(29)->Tag, 400062);
  // No current table: only "增加新表格..." and "显示表格".
  for (int i = 0; i < menu->Items.Count(); ++i) {
    TTableMenuItem* item = menu->Items.Item(i);
    SCOPED_TRACE(item->Caption);
    EXPECT_EQ(item->Enabled, item->Tag == cmdTabAddNewTable || item->Tag == cmdTabShowTable);
  }

  // Showing hidden table 3 makes its tab visible and leaves the others.
  show->Item(2)->Click();
  EXPECT_TRUE(pc.Pages[2].Visible);
  EXPECT_FALSE(ObjectAs<TBaseTable>(Doc.TableByName("H2"))->StatusBit(psIsHide));
  pc.Click(2);
  menu->Popup();
  EXPECT_EQ(Group->HideTables().size(), 32u);
  EXPECT_EQ(show->Item(2)->Caption, "隐3");
  EXPECT_TRUE(menu->Items.FindByTag(cmdTabDeleteTable)->Enabled);
  EXPECT_TRUE(menu->Items.FindByTag(cmdTabRenameTable)->Enabled);
  EXPECT_FALSE(menu->Items.FindByTag(cmdTabReserved1)->Visible);

  // Fewer hidden tables: the spare sub-items hide; a read-only group disables everything.
  for (int i = 0; i < 33; ++i) ObjectAs<TBaseTable>(Doc.TableByName("H" + std::to_string(i)))->SetStatusBit(psIsHide, i == 5);
  menu->Popup();
  ASSERT_EQ(Group->HideTables().size(), 1u);
  EXPECT_TRUE(show->Item(0)->Visible);
  EXPECT_FALSE(show->Item(1)->Visible);
  Group->SetReadOnly(true);
  menu->Popup();
  for (int i = 0; i < menu->Items.Count(); ++i) EXPECT_FALSE(menu->Items.Item(i)->Enabled);
}

TEST_F(GroupTabSheetTest, MenuCommandsDeleteRenameAndStyle) {
  for (TGroupTestTable* t : {A, B, C}) ASSERT_NE(Group->AddTable(t, 0), nullptr);
  TFakePageControl& pc = ShowGroup();
  TTablePopupMenu* menu = pc.GroupMenu;
  pc.Click(1);

  // Rename through the name dialog: caption, label, default and help context as given.
  std::vector<std::string> asked;
  Bindings().Bind<BInNameDlgHandler>([&](const std::string& caption, const std::string& label, const std::string& def,
                          int32_t help, std::string& text) {
    asked = {caption, label, def, std::to_string(help)};
    text = "新名";
    return true;
  });
  menu->Items.FindByTag(cmdTabRenameTable)->Click();
  Bindings().Unbind<BInNameDlgHandler>();
  EXPECT_EQ(asked, (std::vector<std::string>{"输入表格名称", "<B>名称", "表B", "180"}));
  EXPECT_EQ(B->Head.Name, "新名");
  EXPECT_EQ(pc.Pages[1].Caption, "新名");
  EXPECT_TRUE(B->Changed());

  // Delete asks first; No keeps everything.
  const int pages = Doc.TableCount();
  Box->QueueAnswer(TModalResult::mrNo);
  menu->Items.FindByTag(cmdTabDeleteTable)->Click();
  EXPECT_EQ(Doc.TableCount(), pages);
  Box->QueueAnswer(TModalResult::mrYes);
  menu->Items.FindByTag(cmdTabDeleteTable)->Click();
  EXPECT_EQ(Box->Calls().back().Text, "删除后表格不能恢复,是否继续?");
  EXPECT_EQ(Doc.TableByName("B"), nullptr);
  EXPECT_EQ(Doc.TableCount(), pages - 1);
  ASSERT_EQ(pc.PageCount(), 3);
  EXPECT_EQ(pc.Pages[2].Table, nullptr) << "the deleted table's tab moved last, emptied";
  EXPECT_FALSE(pc.Pages[2].Visible);
  EXPECT_EQ(pc.Pages[1].Table, C);
  EXPECT_EQ(Group->CurTable(), A);

  // The style command redraws and marks the child when the style dialog confirms.
  Bindings().Bind<BTableStyleHook>([](TBaseTable*) { return true; });
  A->SetChanged(false);
  const int views = A->FormViews;
  menu->Items.FindByTag(cmdTabSetStyle)->Click();
  Bindings().Unbind<BTableStyleHook>();
  EXPECT_EQ(A->FormViews, views + 1);
  EXPECT_TRUE(A->Changed());

  // Deleting the last children leaves the group menu on the page control.
  for (int i = 0; i < 2; ++i) {
    Box->QueueAnswer(TModalResult::mrYes);
    menu->Items.FindByTag(cmdTabDeleteTable)->Click();
  }
  EXPECT_EQ(Group->ChildTableValidCnt(), 0);
  EXPECT_EQ(Group->CurTable(), nullptr);
  EXPECT_EQ(pc.Menu, menu);
}

TEST_F(GroupTabSheetTest, DraggingATabMovesItsEntry) {
  for (TGroupTestTable* t : {A, B, C}) ASSERT_NE(Group->AddTable(t, 0), nullptr);
  TFakePageControl& pc = ShowGroup();
  pc.Click(0);
  pc.TabUnderMouse = 2;
  ASSERT_TRUE(pc.OnTabDrop);
  pc.OnTabDrop(50, 5);
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(pc.Pages[2].Table, A);
  EXPECT_EQ(pc.Active, 2);
  EXPECT_EQ(Group->CurTable(), A);
  pc.TabUnderMouse = -1;  // dropped beside the tabs: nothing moves
  pc.OnTabDrop(500, 5);
  EXPECT_EQ(EntryNames(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(pc.Active, 2);
}

TEST_F(GroupTabSheetTest, TabScriptFunctions) {
  TFakePageControl& pc = ShowGroup();
  struct Case {
    const char* func;
    int32_t arg;
    int32_t answer;
    int32_t applied;  // what the control got
  } cases[] = {{"SETHEADPOS", 1, 0, 1}, {"SETHEADPOS", 7, 1, 1}, {"SETHEADPOS", 3, 7, 3},
               {"SETTABSTYLE", 2, 0, 2}, {"SETTABSTYLE", 9, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.func) + std::to_string(c.arg));
    EXPECT_EQ(CallTabSheet(*Group, c.func, {Variant(c.arg)}).AsInteger(), c.answer);
    EXPECT_EQ(std::string(c.func) == "SETHEADPOS" ? pc.Position : pc.Style, c.applied);
  }
  EXPECT_EQ(Group->HeadPos(), 3);
  EXPECT_EQ(Group->TabStyle(), 9);
  Group->Head.Name = "分部";
  EXPECT_TRUE(CallTabSheet(*Group, "DISPLAYHEAD").AsBoolean());
  EXPECT_EQ(pc.HostCaption, "分部");
  EXPECT_TRUE(CallTabSheet(*Group, "REFRESH").AsBoolean());
  // Names neither the group nor its base know go to the current child.
  ASSERT_NE(Group->AddTable(A, 0), nullptr);
  Group->RefreshGroupView();
  A->StatusNames() = {"零"};
  Group->StatusNames() = {};
  TVarList p{Variant(0)};
  Variant v;
  ASSERT_TRUE(Group->ExpGetFunc("STATUSNAME", p, v));
  EXPECT_EQ(v.AsString(), "") << "the group's own base answers first";
  TVarList none;
  EXPECT_FALSE(Group->ExpGetFunc("NOSUCHFUNCTION", none, v));
}

TEST_F(GroupTabSheetTest, LoadingAFileIntoTheCurrentChild) {
  TempFolder dir;
  ASSERT_NE(Group->AddTable(A, 0), nullptr);
  ASSERT_NE(Group->AddTable(B, 0), nullptr);
  TFakePageControl& pc = ShowGroup();
  A->Text = "原来";
  A->SetGroup(3);
  A->SetStatusBit(psIsSelected, true);

  TGroupTestTable source(nullptr);
  source.TableName = "OTHER";
  source.Text = "调入的";
  source.Head.Name = "源表";
  ASSERT_TRUE(source.SaveToAloneFile(dir / "good.gtt"));
  TGroupTabSheet foreign(nullptr);
  ASSERT_TRUE(foreign.SaveToAloneFile(dir / "wrong.gtt"));

  auto dialogs = BindNew<BFileDialogs, group_test::TQueuedFileDialogs>();
  const int undos = Doc.PageSaver().GetUndoCount();
  struct Case {
    std::string file;
    bool ok;
  } cases[] = {{dir / "wrong.gtt", false}, {dir / "missing.gtt", false}, {dir / "good.gtt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const size_t shown = Box->Calls().size();
    dialogs->Answers.push_back(c.file);
    pc.GroupMenu->Items.FindByTag(cmdTabLoadTable)->Click();
    if (c.ok) {
      EXPECT_EQ(Box->Calls().size(), shown);
      EXPECT_EQ(A->Text, "调入的");
      EXPECT_EQ(A->TableName, "A");
      EXPECT_EQ(A->Group(), 3);
      EXPECT_TRUE(A->StatusBit(psIsDisVisible));
      EXPECT_TRUE(A->StatusBit(psIsSelected));
      EXPECT_EQ(Doc.PageSaver().GetUndoCount(), undos + 1);
      EXPECT_NE(Doc.PageSaver().GetUndoMessage().find("调入表格数据"), std::string::npos);
    } else {
      ASSERT_EQ(Box->Calls().size(), shown + 1);
      EXPECT_EQ(Box->Calls().back().Text, "调入表格错: " + c.file.substr(c.file.rfind('/') + 1));
      EXPECT_EQ(A->Text, "原来");
      EXPECT_EQ(Doc.PageSaver().GetUndoCount(), undos);
    }
  }
  EXPECT_EQ(dialogs->Asked[0].Filter, "组测试表[*.GTT]|*.GTT");
  EXPECT_EQ(dialogs->Asked[0].DefaultExt, "GTT");
  EXPECT_EQ(dialogs->Asked[0].InitialDir, SysDir().MbDef());
  EXPECT_FALSE(dialogs->Asked[0].OverwritePrompt);

  // Saving the current child alone, under its label by default.
  dialogs->Answers.push_back(dir / "saved.gtt");
  pc.GroupMenu->Items.FindByTag(cmdTabSaveTable)->Click();
  EXPECT_EQ(dialogs->Asked.back().FileName, "源表") << "the label came with the file";
  EXPECT_EQ(dialogs->Asked.back().DefaultExt, "GTT");
  EXPECT_EQ(dialogs->Asked.back().InitialDir, SysDir().MbDef());
  EXPECT_TRUE(dialogs->Asked.back().OverwritePrompt);
  TGroupTestTable back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(dir / "saved.gtt"));
  EXPECT_EQ(back.Text, "调入的");
}

TEST_F(GroupTabSheetTest, AddingANewTableThroughTheTypeDialog) {
  TFakePageControl& pc = ShowGroup();
  struct Answer {
    const TClassInfo* cls;
    std::string name;
  };
  std::deque<Answer> answers{{&TGroupTestTable::StaticClass(), "NEW1"}, {nullptr, ""},
                             {&TGroupTabSheet::StaticClass(), "NEW2"}};
  Bindings().Bind<BSelectTableTypeHandler>([&](TDoc* doc, std::string& file, std::string& name, std::string& title) {
    EXPECT_EQ(doc, &Doc);
    Answer a = answers.front();
    answers.pop_front();
    if (!a.cls) return static_cast<const TClassInfo*>(nullptr);
    file.clear();
    name = a.name;
    title = "新表";
    return a.cls;
  });
  pc.GroupMenu->Items.FindByTag(cmdTabAddNewTable)->Click();
  auto* made = ObjectAs<TGroupTestTable>(Doc.TableByName("NEW1"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Head.Name, "新表");
  EXPECT_EQ(made->Appends, 1);
  EXPECT_GE(made->Initials, 1);
  EXPECT_EQ(Group->ChildTableCnt(), 1);
  EXPECT_EQ(pc.Pages[0].Table, made) << "the tabs are rebuilt";
  EXPECT_EQ(Group->CurTable(), made);

  const size_t shown = Box->Calls().size();
  EXPECT_EQ(Group->AddNewTable(), nullptr) << "cancelled";
  EXPECT_EQ(Box->Calls().size(), shown);
}

TEST_F(GroupTabSheetTest, GroupAndDocumentGoAwayCleanly) {
  for (TGroupTestTable* t : {A, B}) ASSERT_NE(Group->AddTable(t, 0), nullptr);
  ShowGroup();
  ASSERT_TRUE(A->GetVisible());
  Doc.DeleteTable(Group);  // the group alone: children stay, unmarked and without views
  EXPECT_FALSE(A->StatusBit(psIsDisVisible));
  EXPECT_EQ(A->View(), nullptr);
  EXPECT_EQ(Doc.TableByName("B"), B);

  // A document freed with a group among its pages (the group first or last).
  for (bool groupFirst : {true, false}) {
    auto doc = std::make_unique<TDoc>();
    if (groupFirst) doc->AddTable(std::make_unique<TGroupTabSheet>(doc.get()));
    TGroupTestTable* x = AddPage(*doc, "X");
    if (!groupFirst) doc->AddTable(std::make_unique<TGroupTabSheet>(doc.get()));
    auto* group = ObjectAs<TGroupTabSheet>(doc->TableByType(4008));
    ASSERT_NE(group->AddTable(x, 0), nullptr);
    const int live = TGroupTestTable::Live;
    doc.reset();
    EXPECT_EQ(TGroupTestTable::Live, live - 1);
  }
}

}  // namespace
