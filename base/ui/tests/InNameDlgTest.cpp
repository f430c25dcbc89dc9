#include "base/ui/dialogs/InNameDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "testsupport/QtTestApp.h"

TEST(InNameDlg, OkAnswersTheTextAndCancelAnswersNothing) {
  EnsureQtApp();
  std::string caption, label;
  {
    WhenModalOf<TInNameDlgExt>([&](TInNameDlgExt& dlg) {
      caption = dlg.windowTitle().toStdString();
      label = dlg.Label1->text().toStdString();
      EXPECT_EQ(dlg.CBox1->count(), 2);
      EXPECT_EQ(dlg.CBox1->completer(), nullptr);
      dlg.CBox1->setEditText(QStringLiteral(" 报表一 "));
      QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
    });
    std::vector<std::string> items{"甲", "乙"};
    EXPECT_EQ(InputTableName("", "", "默认", &items, 0), " 报表一 ");  // not trimmed
  }
  EXPECT_EQ(caption, "输入表格名称");
  EXPECT_EQ(label, "名称");
  {
    WhenModalOf<TInNameDlgExt>([&](TInNameDlgExt& dlg) {
      caption = dlg.windowTitle().toStdString();
      label = dlg.Label1->text().toStdString();
      EXPECT_EQ(dlg.CBox1->currentText().toStdString(), "默认");
      QTest::mouseClick(dlg.CancelButton, Qt::LeftButton);
    });
    EXPECT_EQ(InputTableName("保存报表", "报表名", "默认", nullptr, 0), "");
  }
  EXPECT_EQ(caption, "保存报表");
  EXPECT_EQ(label, "报表名");
}
