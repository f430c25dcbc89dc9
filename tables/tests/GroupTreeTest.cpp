#include "tables/groups/GroupTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "tables/groups/TableDialogs.h"
#include "tables/TablesModule.h"
#include "tables/tests/GroupTestSupport.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

using namespace group_test;
using testing_support::TempUserFolders;

Variant CallTree(TBaseTable& table, const std::string& name, TVarList args = {}) {
  Variant v;
  EXPECT_TRUE(table.ExpGetFunc(name, args, v)) << name;
  return v;
}

// The tree as text: captions, children in parentheses, "*" after the selected node.
std::string Dump(const TGroupTreeNodes& nodes, const TGroupTreeNode* parent = nullptr) {
  std::string out;
  const int count = parent ? parent->Count() : nodes.TopCount();
  for (int i = 0; i < count; ++i) {
    const TGroupTreeNode* node = parent ? parent->Item(i) : nodes.Top(i);
    if (!out.empty()) out += ",";
    out += node->Text;
    if (node == nodes.Selected) out += "*";
    if (node->HasChildren()) out += "(" + Dump(nodes, node) + ")";
  }
  return out;
}

class GroupTreeTest : public ::testing::Test {
protected:
  GroupTreeTest() {
    RegisterGroupTestTable();
    Bindings().Bind<BGroupTreeViewFactory>([this](ITableView*) {
      auto view = std::make_unique<TFakeTreeView>();
      LastView = view.get();
      return view;
    });
    Group = static_cast<TGroupTree*>(Doc.AddTable(std::make_unique<TGroupTree>(&Doc)));
  }

  // Child tables named by their captions, at the given levels.
  void AddChildren(const std::vector<std::pair<std::string, int>>& tables) {
    for (const auto& [name, level] : tables) {
      TGroupTestTable* t = AddPage(Doc, name, name);
      ASSERT_NE(Group->AddTable(t, level), nullptr);
    }
  }
  TFakeTreeView& ShowGroup() {
    ITableView* view = Group->GetView(nullptr);
    EXPECT_NE(view, nullptr);
    Group->SetView(view);
    return *LastView;
  }
  TGroupTestTable* Table(const std::string& name) { return ObjectAs<TGroupTestTable>(Doc.TableByName(name)); }
  TGroupTreeNode* Node(const std::string& caption) {
    for (TGroupTreeNode* n : Group->Nodes().InOrder())
      if (n->Text == caption) return n;
    return nullptr;
  }
  std::string Entries() const {
    std::string out;
    for (int32_t i = 0; i < Group->TableCount(); ++i)
      out += (i ? "," : "") + Group->Entry(i)->TableName() + std::to_string(Group->Entry(i)->Deep());
    return out;
  }

  TempUserFolders FUser;
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
  TDoc Doc;
  TGroupTree* Group;
  TFakeTreeView* LastView = nullptr;
};

TEST_F(GroupTreeTest, ConstructionAndRegistration) {
  EXPECT_EQ(Group->Head.FileID, "TREEGROUP");
  EXPECT_EQ(Group->TableName, "TREEGROUP");
  EXPECT_EQ(Group->Head.Name, "树式组");
  EXPECT_EQ(Group->Filter, "树式组数据文件[*.TGRP]|*.TGRP");
  EXPECT_EQ(Group->DefaultExt, ".TGRP");
  EXPECT_EQ(Group->TableType(), 4009);
  EXPECT_EQ(Group->TreeWidth(), 150);
  TObjManager registry;
  RegisterTablePages(registry);
  EXPECT_EQ(registry.GetByID(4009), &TGroupTree::StaticClass());
  EXPECT_EQ(registry.GetByName("树式表格组"), &TGroupTree::StaticClass());
  TDocMessage m;
  m.msg = GM_ISGROUP;
  Group->DispatchMsg(nullptr, m);
  EXPECT_EQ(m.p1, 1);
}

TEST_F(GroupTreeTest, LevelsBuildTheTree) {
  struct Case {
    std::vector<int> levels;
    const char* tree;
  } cases[] = {
      {{0, 1, 1, 0}, "T0*(T1,T2),T3"},
      {{0, 2, 1, 0}, "T0*(T1,T2),T3"},  // a jump of two levels makes a child; its real level counts
      {{0, 1, 2, 0, 1}, "T0*(T1(T2)),T3(T4)"},
      {{0, 1, 2, 1}, "T0*(T1(T2),T3)"},
      {{1, 1, 0}, "T0*(T1),T2"},  // the first node is top level whatever its level
      {{}, ""},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    TDoc doc;
    auto* group = static_cast<TGroupTree*>(doc.AddTable(std::make_unique<TGroupTree>(&doc)));
    for (size_t i = 0; i < c.levels.size(); ++i) {
      const std::string name = "T" + std::to_string(i);
      ASSERT_NE(group->AddTable(AddPage(doc, name, name), c.levels[i]), nullptr);
    }
    group->SetView(group->GetView(nullptr));
    EXPECT_EQ(Dump(group->Nodes()), c.tree);
    EXPECT_EQ(group->CurTable(), c.levels.empty() ? nullptr : doc.TableByName("T0"));
    ++round;
  }
  EXPECT_EQ(round, 6);
}

TEST_F(GroupTreeTest, HiddenAndMissingTablesGetNoNodeAndTheChildViewShows) {
  AddChildren({{"A", 0}, {"B", 1}, {"C", 2}, {"D", 0}});
  Table("B")->SetStatusBit(psIsHide, true);
  Doc.DeleteTable(Table("D"));
  TFakeTreeView& view = ShowGroup();
  EXPECT_EQ(Dump(Group->Nodes()), "A*(C)");
  EXPECT_EQ(Group->CurTable(), Table("A"));
  EXPECT_EQ(static_cast<TFakeView*>(Table("A")->View())->Site, view.ChildSite());
  EXPECT_EQ(view.Front, Table("A")->View());
  EXPECT_EQ(view.Width, 150);
  EXPECT_GT(view.Shows, 0);
  // The user selects C: its view is placed and brought forward.
  ASSERT_TRUE(view.OnChange);
  view.OnChange(Node("C"));
  EXPECT_EQ(Group->CurTable(), Table("C"));
  EXPECT_EQ(view.Front, Table("C")->View());
}

TEST_F(GroupTreeTest, TreeWidthIsClamped) {
  TFakeTreeView& view = ShowGroup();
  struct Case {
    int32_t arg, answer, width;
  } cases[] = {{10, 150, 50}, {1000, 50, 300}, {120, 300, 120}, {-5, 120, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(CallTree(*Group, "SETTREEWIDTH", {Variant(c.arg)}).AsInteger(), c.answer);
    EXPECT_EQ(Group->TreeWidth(), c.width);
    EXPECT_EQ(view.Width, c.width);
  }
}

TEST_F(GroupTreeTest, HideAndShowLists) {
  AddChildren({{"A", 0}, {"B", 0}, {"C", 0}});
  ShowGroup();
  const int enters = Table("B")->Enters;
  EXPECT_TRUE(CallTree(*Group, "HIDETABLEEXS", {Variant("A,,B"), Variant("B")}).AsBoolean());
  EXPECT_TRUE(Table("A")->StatusBit(psIsHide));
  EXPECT_FALSE(Table("B")->StatusBit(psIsHide)) << "names after an empty one are not taken";
  EXPECT_EQ(Dump(Group->Nodes()), "B*,C");
  EXPECT_EQ(Group->CurTable(), Table("B"));
  EXPECT_EQ(Table("B")->Enters, enters) << "tables made current meanwhile are bound quietly";

  // A SelectName whose table is hidden selects nothing.
  EXPECT_TRUE(CallTree(*Group, "HIDETABLEEXS", {Variant("c"), Variant("A")}).AsBoolean());
  EXPECT_EQ(Dump(Group->Nodes()), "B");
  EXPECT_EQ(Group->CurTable(), nullptr);
  EXPECT_FALSE(CallTree(*Group, "HIDETABLEEXS", {Variant("X,Y"), Variant("B")}).AsBoolean());
  EXPECT_FALSE(CallTree(*Group, "SHOWTABLEEXS", {Variant(""), Variant("B")}).AsBoolean());
  EXPECT_TRUE(CallTree(*Group, "SHOWTABLEEXS", {Variant("A,C"), Variant("C")}).AsBoolean());
  EXPECT_EQ(Dump(Group->Nodes()), "A,B,C*");
  EXPECT_EQ(Group->CurTable(), Table("C"));
}

TEST_F(GroupTreeTest, ShowAndHideMessages) {
  AddChildren({{"A", 0}, {"B", 1}, {"C", 0}});
  TFakeTreeView& view = ShowGroup();
  auto send = [&](int32_t code, const std::string& name) {
    TDocMessage m;
    m.msg = code;
    m.sp1 = name;
    m.p1 = -1;
    EXPECT_EQ(Group->DispatchMsg(nullptr, m), 0);
    return m.p1;
  };
  view.OnChange(Node("B"));
  ASSERT_TRUE(Table("B")->View());
  EXPECT_EQ(send(GM_HIDETABLE, "b"), 0);
  EXPECT_TRUE(Table("B")->StatusBit(psIsHide));
  EXPECT_EQ(Table("B")->View(), nullptr) << "the hidden table's view is freed";
  EXPECT_EQ(Dump(Group->Nodes()), "A*,C") << "the next node takes over the selection";
  EXPECT_EQ(Group->CurTable(), Table("A"));
  EXPECT_TRUE(Group->Changed());
  EXPECT_EQ(send(GM_SHOWTABLE, "B"), 0) << "still hidden: no node";
  EXPECT_EQ(send(GM_SHOWTABLE, "C"), 1);
  EXPECT_EQ(Dump(Group->Nodes()), "A,C*");
  EXPECT_EQ(send(GM_SHOWTABLE, "nosuch"), 0);
  TDocMessage select;
  select.msg = GM_SELECTTABLE;
  select.sp1 = "A";
  Group->DispatchMsg(nullptr, select);
  EXPECT_EQ(select.obj, nullptr) << "the tree group does not select by message";
}

TEST_F(GroupTreeTest, DeletingANodeWithChildrenDeletesTheSubtree) {
  AddChildren({{"A", 0}, {"B", 1}, {"C", 2}, {"D", 1}, {"E", 0}});
  TFakeTreeView& view = ShowGroup();
  const int pages = Doc.TableCount();
  view.OnMouseUp(Node("A"));
  ASSERT_EQ(Group->MousNode(), Node("A"));
  TTablePopupMenu* menu = view.GroupMenu;
  Box->QueueAnswer(TModalResult::mrNo);
  menu->Items.FindByTag(cmdTreeDeleteTable)->Click();
  EXPECT_EQ(Box->Calls().back().Text, "本表格有子表格,是否删除?");
  EXPECT_EQ(Doc.TableCount(), pages);

  Box->QueueAnswer(TModalResult::mrYes);
  menu->Items.FindByTag(cmdTreeDeleteTable)->Click();
  for (const char* name : {"A", "B", "C", "D"}) EXPECT_EQ(Doc.TableByName(name), nullptr) << name;
  EXPECT_EQ(Doc.TableCount(), pages - 4);
  EXPECT_EQ(Dump(Group->Nodes()), "E*");
  EXPECT_EQ(Group->CurTable(), Table("E"));
  EXPECT_EQ(Group->MousNode(), Node("E"));
  EXPECT_EQ(Entries(), "E0");

  // A leaf asks the other question; the next node in tree order is selected.
  AddChildren({{"F", 0}});
  Group->RefreshGroupView();
  view.OnMouseUp(Node("E"));
  Box->QueueAnswer(TModalResult::mrYes);
  menu->Items.FindByTag(cmdTreeDeleteTable)->Click();
  EXPECT_EQ(Box->Calls().back().Text, "删除后表格不能恢复,是否继续?");
  EXPECT_EQ(Dump(Group->Nodes()), "F*");
  EXPECT_EQ(Group->MousNode(), Node("F"));
  // The last node: nothing left current.
  Box->QueueAnswer(TModalResult::mrYes);
  menu->Items.FindByTag(cmdTreeDeleteTable)->Click();
  EXPECT_EQ(Dump(Group->Nodes()), "");
  EXPECT_EQ(Group->CurTable(), nullptr);
  EXPECT_EQ(Group->MousNode(), nullptr);
}

TEST_F(GroupTreeTest, DropsOntoTheOwnSubtreeAreRefused) {
  AddChildren({{"A", 0}, {"B", 1}, {"C", 2}, {"D", 0}});
  TFakeTreeView& view = ShowGroup();
  struct Case {
    const char* dragged;
    const char* target;
    bool accepted;
  } cases[] = {{"A", "B", false}, {"A", "C", false}, {"A", "A", false}, {"B", "C", false},
               {"C", "A", true},  {"D", "B", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + ">" + c.target);
    EXPECT_EQ(view.OnDragOver(Node(c.dragged), Node(c.target)), c.accepted);
  }
  // Refused drops change nothing; an accepted one moves the node before the target.
  view.OnDragDrop(Node("A"), Node("C"));
  EXPECT_EQ(Dump(Group->Nodes()), "A*(B(C)),D");
  view.OnDragDrop(Node("D"), Node("B"));
  EXPECT_EQ(Dump(Group->Nodes()), "A*(D,B(C))");
  EXPECT_EQ(Entries(), "A0,D1,B1,C2");
  view.OnDragDrop(Node("C"), Node("A"));
  EXPECT_EQ(Dump(Group->Nodes()), "C,A*(D,B)");
  EXPECT_EQ(Entries(), "C0,A0,D1,B1");
}

TEST_F(GroupTreeTest, MenuAddsNodesWhereAsked) {
  AddChildren({{"A", 0}, {"B", 0}});
  TFakeTreeView& view = ShowGroup();
  TTablePopupMenu* menu = view.GroupMenu;
  std::deque<std::string> names{"N1", "N2", "N3", "N4"};
  Bindings().Bind<BSelectTableTypeHandler>([&](TDoc*, std::string& file, std::string& name, std::string& title) {
    file.clear();
    name = names.front();
    title = names.front();
    names.pop_front();
    return &TGroupTestTable::StaticClass();
  });
  // Without a node under the mouse only inserting and adding are offered.
  menu->Popup();
  for (int i = 0; i < menu->Items.Count(); ++i) {
    TTableMenuItem* item = menu->Items.Item(i);
    SCOPED_TRACE(item->Caption);
    EXPECT_EQ(item->Enabled, item->Tag == cmdTreeInsertTable || item->Tag == cmdTreeAddTable);
  }
  view.OnMouseUp(Node("A"));
  menu->Popup();
  EXPECT_TRUE(menu->Items.FindByTag(cmdTreeDeleteTable)->Enabled);

  menu->Items.FindByTag(cmdTreeAddChildTable)->Click();
  EXPECT_EQ(Dump(Group->Nodes()), "A(N1*),B");
  view.OnMouseUp(Node("A"));
  menu->Items.FindByTag(cmdTreeAddTable)->Click();
  EXPECT_EQ(Dump(Group->Nodes()), "A(N1),N2*,B");
  view.OnMouseUp(Node("B"));
  menu->Items.FindByTag(cmdTreeInsertTable)->Click();
  EXPECT_EQ(Dump(Group->Nodes()), "A(N1),N2,N3*,B");
  view.OnMouseUp(nullptr);
  menu->Items.FindByTag(cmdTreeInsertTable)->Click();
  EXPECT_EQ(Dump(Group->Nodes()), "A(N1),N2,N3,B,N4*");
  EXPECT_EQ(Entries(), "A0,N11,N20,N30,B0,N40");
  EXPECT_EQ(Group->CurTable(), Table("N4"));
  Bindings().Unbind<BSelectTableTypeHandler>();

  // Renaming edits the caption; the edited text becomes the label.
  view.OnMouseUp(Node("B"));
  menu->Items.FindByTag(cmdTreeRenameTable)->Click();
  EXPECT_EQ(view.Editing, Node("B"));
  EXPECT_EQ(Group->CurTable(), Table("B"));
  view.OnEdited(Node("B"), "乙表");
  EXPECT_EQ(Table("B")->Head.Name, "乙表");

  // Hiding through the menu, showing through the sub-item.
  view.OnMouseUp(Node("A"));
  menu->Items.FindByTag(cmdTreeHideTable)->Click();
  EXPECT_EQ(Dump(Group->Nodes()), "N2,N3,乙表*,N4");
  menu->Popup();
  ASSERT_EQ(Group->HideTables().size(), 1u);
  TTableMenuItem* show = menu->Items.FindByTag(cmdTreeShowTable);
  EXPECT_EQ(show->Item(0)->Caption, "A");
  EXPECT_TRUE(show->Item(0)->Visible);
  EXPECT_FALSE(show->Item(1)->Visible);
  show->Item(0)->Click();
  EXPECT_EQ(Dump(Group->Nodes()), "A*(N1),N2,N3,乙表,N4");
}

TEST_F(GroupTreeTest, TgrpRoundTripKeepsTheStoredWidth) {
  AddChildren({{"A", 0}, {"B", 1}});
  TVarList p{Variant(200)};
  Variant v;
  ASSERT_TRUE(Group->ExpGetFunc("SETTREEWIDTH", p, v));
  TMemoryStream stream;
  Group->SaveToStream(stream);
  const std::string bytes(stream.View());
  TGroupTree read(&Doc);
  TReadOnlyMemoryStream in(bytes);
  read.LoadFromStream(in);
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(read.TreeWidth(), 200);
  EXPECT_EQ(read.ChildTableCnt(), 2);
  EXPECT_EQ(read.Entry(1)->Deep(), 1);

  // A stored width outside 50 .. 300 reads back as stored.
  std::string wide = bytes;
  const int32_t stored = 1000;
  std::memcpy(wide.data() + wide.size() - 8, &stored, 4);
  TReadOnlyMemoryStream in2(wide);
  read.LoadFromStream(in2);
  EXPECT_EQ(read.TreeWidth(), 1000);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TReadOnlyMemoryStream part(std::string_view(bytes).substr(0, cut));
    EXPECT_ANY_THROW(read.LoadFromStream(part)) << cut;
    ASSERT_EQ(read.TreeWidth(), 1000) << cut;
  }
  TGroupTree copy(&Doc);
  copy.AssignFrom(Group);
  EXPECT_EQ(copy.TreeWidth(), 200);
  EXPECT_EQ(copy.ChildTableCnt(), 2);
}

TEST_F(GroupTreeTest, EmptyTreeSelectsNothing) {
  TFakeTreeView& view = ShowGroup();
  EXPECT_EQ(Dump(Group->Nodes()), "");
  EXPECT_EQ(Group->Nodes().Selected, nullptr);
  EXPECT_EQ(Group->CurTable(), nullptr);
  view.Parent = false;
  AddChildren({{"A", 0}});
  Group->RefreshGroupView();
  EXPECT_EQ(Dump(Group->Nodes()), "") << "nothing is built without a parent window";
  Group->FreeView();
  EXPECT_EQ(Group->TreeView(), nullptr);
}

}  // namespace
