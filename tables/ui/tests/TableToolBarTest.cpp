// The tables' tool bar in Qt: the tree table's level buttons made through the tool-button
// factory, their groups, and buttons on a control that is not a tool bar.
#include "tables/ui/TableToolBar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "tables/records/AdvStrTblNStyled.h"
#include "testsupport/QtTestApp.h"

namespace {

class TableToolBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Bindings().Bind<BToolBarFactory>(MakeTableToolBar);
    Bindings().Bind<BToolButtonFactory>(MakeSpeedButton);
    for (int level : {1, 2, 3, 3, 2, 1}) {  // a(b(c d) e) f
      auto rec = std::make_unique<TAdvStrRec>();
      rec->deep = level;
      table.recs()->Add(std::move(rec));
    }
    table.ReSetLineNum();
  }
  TAdvStrTblN table{nullptr};
};

TEST_F(TableToolBarTest, TheTreeTablesLevelButtonsShowTheirLevelsAndStayDownByGroup) {
  auto* bar = dynamic_cast<TTableToolBar*>(table.ToolBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(table.ToolBar(), bar);  // made once
  const QList<TSpeedButton*> buttons = bar->findChildren<TSpeedButton*>();
  ASSERT_EQ(buttons.size(), 5);
  const struct {
    const char* Caption;
    const char* Hint;
    int32_t Tag, Group;
  } expected[] = {{"1", "显示第1级数据", 1, 99}, {"2", "显示第2级数据", 2, 99}, {"3", "显示第3级数据", 3, 99},
                  {"全", "显示全部数据", 99, 99}, {"", "允许全面修改表格", 0, 98}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(buttons[i]->text(), QString::fromUtf8(expected[i].Caption));
    EXPECT_EQ(buttons[i]->toolTip(), QString::fromUtf8(expected[i].Hint));
    EXPECT_EQ(buttons[i]->Tag(), expected[i].Tag);
    EXPECT_EQ(buttons[i]->GroupIndex(), expected[i].Group);
    EXPECT_TRUE(buttons[i]->AllowAllUp());
    EXPECT_EQ(buttons[i]->icon().isNull(), i < 4);  // only the edit button has a glyph
  }

  EXPECT_EQ(table.RowCount(), 6);
  buttons[0]->click();
  EXPECT_EQ(table.RowCount(), 2);  // a f
  EXPECT_TRUE(buttons[0]->Down());
  buttons[1]->click();
  EXPECT_EQ(table.RowCount(), 4);  // a b e f
  EXPECT_FALSE(buttons[0]->Down());
  EXPECT_TRUE(buttons[1]->Down());
  buttons[1]->click();  // the group lets all its buttons up
  EXPECT_FALSE(buttons[1]->Down());
  // The edit button is a group of its own and runs no level.
  buttons[3]->click();
  EXPECT_EQ(table.RowCount(), 6);
  buttons[4]->click();
  EXPECT_TRUE(buttons[4]->Down());
  EXPECT_TRUE(buttons[3]->Down());
  EXPECT_EQ(table.RowCount(), 6);

  bar->show();
  bar->adjustSize();
  EXPECT_TRUE(bar->grab().toImage().save(PngPath(QStringLiteral("TreeLevelToolBar"))));
}

TEST_F(TableToolBarTest, AHiddenToolBarOrNoToolBarClassMakesNone) {
  table.SetStatus(table.Status() | 1u);  // status bit 0 hides the tool bar
  EXPECT_EQ(table.ToolBar(), nullptr);
  table.SetStatus(table.Status() & ~1u);
  Bindings().Unbind<BToolBarFactory>();
  EXPECT_EQ(table.ToolBar(), nullptr);
}

TEST(SpeedButtons, OnAControlThatIsNoToolBarAButtonIsOwnedButNotPlaced) {
  EnsureQtApp();
  Bindings().Bind<BToolButtonFactory>(MakeSpeedButton);
  struct TPlainView : QWidget, ITableView {
    void SetVisible(bool v) override { setVisible(v); }
    bool Visible() const override { return !isHidden(); }
    void Invalidate() override {}
    void DockInto(ITableView*) override {}
  } view;
  int clicks = 0;
  ITableToolButton* button = TBaseTable::AddToolButton(&view, "", "按钮", "提示",
                                                       [&clicks](ITableToolButton&) { ++clicks; }, false, 0);
  ASSERT_NE(button, nullptr);
  auto* speed = dynamic_cast<TSpeedButton*>(button);
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->parentWidget(), &view);
  EXPECT_TRUE(speed->isHidden());
  speed->click();
  EXPECT_EQ(clicks, 1);
  button->SetDown(true);  // a button without a group never stays down
  EXPECT_FALSE(button->Down());
  EXPECT_EQ(TBaseTable::AddToolButton(nullptr, "", "x", "", {}, false, 0), nullptr);
  Bindings().Unbind<BToolButtonFactory>();
  EXPECT_EQ(TBaseTable::AddToolButton(&view, "", "x", "", {}, false, 0), nullptr);
}

}  // namespace
