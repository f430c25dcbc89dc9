#include "tables/ui/GroupViews.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/ui/PopupMenu.h"
#include "tables/groups/GroupTabSheet.h"
#include "tables/groups/GroupTree.h"
#include "tables/ui/tests/LabelTable.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

class GroupViewsTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Bindings().Bind<BGroupPageControlFactory>(MakeGroupPageControlView);
    Bindings().Bind<BGroupTreeViewFactory>(MakeGroupTreePanel);
    FHost = std::make_unique<TViewSite>();
    FHost->resize(520, 300);
  }
  TLabelTable* Add(const std::string& name, const std::string& label) {
    auto t = std::make_unique<TLabelTable>(&Doc);
    t->TableName = name;
    t->Head.Name = label;
    t->Text = label + " 的内容";
    return static_cast<TLabelTable*>(Doc.AddTable(std::move(t)));
  }
  // Docks the group's view into the host, as the document window does.
  template <class G>
  QWidget* Show(G* group) {
    ITableView* view = group->GetView(FHost.get());
    EXPECT_NE(view, nullptr);
    view->DockInto(FHost.get());
    group->SetView(view);
    return dynamic_cast<QWidget*>(view);
  }

  testing_support::TempUserFolders FUser;
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
  std::unique_ptr<TViewSite> FHost;
  TDoc Doc;
};

TEST_F(GroupViewsTest, TabbedGroupShowsOneTabPerChild) {
  auto* group = static_cast<TGroupTabSheet*>(Doc.AddTable(std::make_unique<TGroupTabSheet>(&Doc)));
  TLabelTable* a = Add("A", "工程概况");
  TLabelTable* b = Add("B", "隐藏的表");
  TLabelTable* c = Add("C", "分部分项");
  for (TLabelTable* t : {a, b, c}) ASSERT_NE(group->AddTable(t, 0), nullptr);
  b->SetStatusBit(psIsHide, true);
  auto* control = dynamic_cast<TGroupPageControlView*>(Show(group));
  ASSERT_NE(control, nullptr);
  FHost->show();
  ASSERT_EQ(control->count(), 3);
  EXPECT_EQ(control->tabText(0), QStringLiteral("工程概况"));
  EXPECT_FALSE(control->isTabVisible(1));
  EXPECT_EQ(control->currentIndex(), 0);
  EXPECT_EQ(group->CurTable(), a);
  EXPECT_TRUE(a->Label()->isVisible());

  // The user picks another tab: its table becomes current.
  control->setCurrentIndex(2);
  EXPECT_EQ(group->CurTable(), c);
  EXPECT_TRUE(RenderToPng(*FHost, PngPath("GroupTabSheet")));

  // Messages 1071 to 1073 through the real tabs.
  TDocMessage m;
  m.msg = GM_SHOWTABLE;
  m.sp1 = "B";
  group->DispatchMsg(nullptr, m);
  EXPECT_EQ(m.p1, 1);
  EXPECT_TRUE(control->isTabVisible(1));
  m = {};
  m.msg = GM_HIDETABLE;
  m.sp1 = "C";
  group->DispatchMsg(nullptr, m);
  EXPECT_EQ(m.p1, 1);
  EXPECT_FALSE(control->isTabVisible(2));
  EXPECT_EQ(group->CurTable(), b) << "the nearest visible tab before the hidden one";
  m = {};
  m.msg = GM_SELECTTABLE;
  m.sp1 = "C";
  group->DispatchMsg(nullptr, m);
  EXPECT_EQ(m.obj, group);
  EXPECT_TRUE(control->isTabVisible(2));
  EXPECT_EQ(control->currentIndex(), 2);
  EXPECT_EQ(group->CurTable(), c);

  // Tabs at the bottom as buttons; a drag of the active tab onto the first moves its entry.
  TVarList pos{Variant(1)};
  Variant old;
  group->ExpGetFunc("SETHEADPOS", pos, old);
  group->ExpGetFunc("SETTABSTYLE", pos, old);
  EXPECT_EQ(control->tabPosition(), QTabWidget::South);
  const QRect first = control->tabBar()->tabRect(0);
  const QPoint drop = control->tabBar()->mapTo(control, first.center());
  ASSERT_TRUE(control->OnTabDrop);
  control->OnTabDrop(drop.x(), drop.y());
  EXPECT_EQ(group->Entry(0)->TableName(), "C");
  EXPECT_EQ(control->tabText(0), QStringLiteral("分部分项"));
  EXPECT_EQ(control->currentIndex(), 0);
  EXPECT_TRUE(RenderToPng(*FHost, PngPath("GroupTabSheetBottom")));

  group->FreeView();
  EXPECT_EQ(group->PageControl(), nullptr);
  EXPECT_EQ(a->View(), nullptr);
}

TEST_F(GroupViewsTest, MoreThanThirtyHiddenTablesGiveThirtyMenuItems) {
  auto* group = static_cast<TGroupTabSheet*>(Doc.AddTable(std::make_unique<TGroupTabSheet>(&Doc)));
  for (int i = 0; i < 32; ++i) {
    TLabelTable* t = Add("H" + std::to_string(i), "表" + std::to_string(i));
    t->SetStatusBit(psIsHide, i > 0);
    ASSERT_NE(group->AddTable(t, 0), nullptr);
  }
  Show(group);
  QMenu menu;
  BuildQtPopupMenu(*group->PopupMenu(), menu);
  QMenu* show = nullptr;
  for (QAction* action : menu.actions())
    if (action->text() == QStringLiteral("显示表格")) show = action->menu();
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->actions().size(), 30);
  EXPECT_EQ(show->actions()[0]->text(), QStringLiteral("表1"));
  EXPECT_EQ(group->HideTables().size(), 31u);
  group->FreeView();
}

TEST_F(GroupViewsTest, TreeGroupShowsTheLevels) {
  auto* group = static_cast<TGroupTree*>(Doc.AddTable(std::make_unique<TGroupTree>(&Doc)));
  const std::pair<const char*, int> children[] = {{"建筑工程", 0}, {"土石方", 1}, {"砌筑", 1}, {"安装工程", 0}};
  int i = 0;
  for (const auto& [label, level] : children) ASSERT_NE(group->AddTable(Add("T" + std::to_string(i++), label), level), nullptr);
  auto* panel = dynamic_cast<TGroupTreePanel*>(Show(group));
  ASSERT_NE(panel, nullptr);
  FHost->show();
  QTreeWidget* tree = panel->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("砌筑"));
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  auto* first = ObjectAs<TLabelTable>(Doc.TableByName("T0"));
  EXPECT_EQ(group->CurTable(), first);

  // The user selects a node: its table's view comes to the front.
  tree->setCurrentItem(tree->topLevelItem(1));
  auto* last = ObjectAs<TLabelTable>(Doc.TableByName("T3"));
  EXPECT_EQ(group->CurTable(), last);
  EXPECT_TRUE(last->Label()->isVisible());
  EXPECT_FALSE(first->Label()->isVisible());

  TVarList width{Variant(10)};
  Variant old;
  ASSERT_TRUE(group->ExpGetFunc("SETTREEWIDTH", width, old));
  EXPECT_EQ(old.AsInteger(), 150);
  EXPECT_EQ(panel->Splitter()->sizes().value(0), 50);
  width = {Variant(1000)};
  ASSERT_TRUE(group->ExpGetFunc("SETTREEWIDTH", width, old));
  EXPECT_EQ(panel->Splitter()->sizes().value(0), 300);
  width = {Variant(160)};
  ASSERT_TRUE(group->ExpGetFunc("SETTREEWIDTH", width, old));
  EXPECT_TRUE(RenderToPng(*FHost, PngPath("GroupTree")));

  // A caption edited in the tree becomes the table's label.
  tree->topLevelItem(1)->setText(0, QStringLiteral("安装"));
  EXPECT_EQ(last->Head.Name, "安装");
  group->FreeView();
}

}  // namespace
