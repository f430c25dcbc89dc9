// The list pick dialog driven modally: OK only with a selection, the chosen line on OK, the
// empty text on cancel or with an empty list, and the keyboard.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "PrintMan/ui/SelectStringsDlg.h"
#include "testsupport/QtTestApp.h"

TEST(SelectStringsDlg, AnswersTheChosenLineOnlyOnOk) {
  EnsureQtApp();
  const std::vector<std::string> aliases = {"项目名称", "工程量", "综合单价"};
  bool okBeforeSelection = true;
  std::string title;
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TSelectStringsDlg*>(w);
    ASSERT_NE(d, nullptr);
    title = d->windowTitle().toStdString();
    okBeforeSelection = d->BitBtn1->isEnabled();
    // Keyboard: the list has the focus with its first line current; Down selects the next.
    EXPECT_TRUE(d->ListBox1->selectedItems().isEmpty());
    QTest::keyClick(d->ListBox1, Qt::Key_Down);
    EXPECT_TRUE(d->BitBtn1->isEnabled());
    RenderToPng(*d, PngPath("SelectStringsDlg"));
    d->BitBtn1->click();
  });
  EXPECT_EQ(SelectString("选择数据节点", aliases), "工程量");
  EXPECT_EQ(title, "选择数据节点");
  EXPECT_FALSE(okBeforeSelection);

  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<TSelectStringsDlg*>(w);
    EXPECT_EQ(d->windowTitle().toStdString(), "选择字段");
    d->ListBox1->setCurrentRow(0);
    d->BitBtn2->click();
  });
  EXPECT_EQ(SelectString("", aliases), "");

  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<TSelectStringsDlg*>(w);
    EXPECT_FALSE(d->BitBtn1->isEnabled());
    QTest::keyClick(d->ListBox1, Qt::Key_Return);  // nothing to confirm: stays open
    EXPECT_TRUE(d->isVisible());
    d->reject();
  });
  EXPECT_EQ(SelectString("", {}), "");
}
