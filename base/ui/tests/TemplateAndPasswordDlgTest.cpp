// The password dialog and the template dialog: captions, keys and tab order, what they answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <memory>
#include <vector>

#include "base/ui/dialogs/InPassWordDlg.h"
#include "base/ui/dialogs/SaveAsMbDlg.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"

namespace {

// The widgets Tab visits from the focused one, in order, until focus comes back round.
std::vector<QWidget*> TabChain(QWidget& window, QWidget* start, int steps) {
  window.show();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testing_support::kHungAfterMs));
  start->setFocus();
  std::vector<QWidget*> chain{QApplication::focusWidget()};
  for (int i = 0; i < steps; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    chain.push_back(QApplication::focusWidget());
  }
  return chain;
}

}  // namespace

TEST(InPassWordDlg, CaptionsMaskedEditAndTabOrder) {
  EnsureQtApp();
  TInPassWordDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("输入口令"));
  EXPECT_EQ(dlg.Label1->text(), QStringLiteral("口令:"));
  EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("确认"));
  EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("放弃"));
  EXPECT_EQ(dlg.Password->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(dlg.OKBtn->isDefault());
  EXPECT_EQ(dlg.Label1->buddy(), dlg.Password);
  dlg.Password->setText(QStringLiteral("秘密"));
  dlg.adjustSize();
  EXPECT_TRUE(RenderToPng(dlg, PngPath(QStringLiteral("InPassWordDlg"))));
  const auto chain = TabChain(dlg, dlg.Password, 3);
  EXPECT_EQ(chain, (std::vector<QWidget*>{dlg.Password, dlg.OKBtn, dlg.CancelBtn, dlg.Password}));
  dlg.hide();
}

TEST(InPassWordDlg, ReturnConfirmsEscapeCancels) {
  EnsureQtApp();
  QString title, label;
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TInPassWordDlg*>(modal);
    ASSERT_NE(dlg, nullptr);
    title = dlg->windowTitle();
    label = dlg->Label1->text();
    EXPECT_TRUE(dlg->Password->text().isEmpty());
    QTest::keyClicks(dlg->Password, QStringLiteral("ab c"));
    QTest::keyClick(dlg->Password, Qt::Key_Return);
  });
  std::string value = "old";
  EXPECT_TRUE(RunInPassWordDlg("输入口令-工程一", "", value));
  EXPECT_EQ(value, "ab c");  // as typed, blanks kept
  EXPECT_EQ(title, QStringLiteral("输入口令-工程一"));
  EXPECT_EQ(label, QStringLiteral("口令:"));

  WhenModal([](QWidget* modal) {
    auto* dlg = qobject_cast<TInPassWordDlg*>(modal);
    ASSERT_NE(dlg, nullptr);
    QTest::keyClicks(dlg->Password, QStringLiteral("zzz"));
    QTest::keyClick(dlg->Password, Qt::Key_Escape);
  });
  EXPECT_FALSE(RunInPassWordDlg("", "", value));
  EXPECT_EQ(value, "ab c");
}

TEST(SaveAsMbDlg, CaptionsTabOrderAndLook) {
  EnsureQtApp();
  TSaveAsMbDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("保存为模板"));
  EXPECT_EQ(dlg.Label1->text(), QStringLiteral("模板名称"));
  EXPECT_EQ(dlg.Label2->text(), QStringLiteral("模板说明"));
  EXPECT_EQ(dlg.OKBtn->text(), QStringLiteral("确认"));
  EXPECT_EQ(dlg.CancelBtn->text(), QStringLiteral("放弃"));
  EXPECT_EQ(dlg.HelpBtn->text(), QStringLiteral("&帮助"));
  EXPECT_EQ(TSaveAsMbDlg::kHelpContext, 420);
  dlg.EdName->setText(QStringLiteral("住宅楼土建"));
  dlg.MemoSM->setPlainText(QStringLiteral("适用于六层以下砖混结构\n含基础与主体"));
  dlg.adjustSize();
  EXPECT_TRUE(RenderToPng(dlg, PngPath(QStringLiteral("SaveAsMbDlg"))));
  // Tab leaves the description instead of typing a tab into it; the disabled help button is
  // skipped while no help is installed.
  const auto chain = TabChain(dlg, dlg.EdName, 4);
  std::vector<QWidget*> expected{dlg.EdName, dlg.MemoSM, dlg.OKBtn, dlg.CancelBtn};
  expected.push_back(dlg.HelpBtn->isEnabled() ? static_cast<QWidget*>(dlg.HelpBtn) : dlg.EdName);
  EXPECT_EQ(chain, expected);
  EXPECT_EQ(dlg.MemoSM->toPlainText(), QStringLiteral("适用于六层以下砖混结构\n含基础与主体"));
  dlg.hide();
}

TEST(SaveAsMbDlg, ConfirmStaysOpenWithoutANameAndTrimsIt) {
  EnsureQtApp();
  struct Case {
    QString typed;
    bool accepted;
    std::string name;
  };
  const Case cases[] = {
      {QString(), false, ""},
      {QStringLiteral("   "), false, ""},
      {QStringLiteral(" \t\x01"), false, ""},
      {QStringLiteral("  钢结构 厂房\t"), true, "钢结构 厂房"},
      {QStringLiteral("a"), true, "a"},
  };
  for (const Case& c : cases) {
    TSaveAsMbDlg dlg;
    dlg.show();
    dlg.EdName->setText(c.typed);
    dlg.MemoSM->setPlainText(QStringLiteral("第一行\n第二行"));
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.typed.toStdString();
    EXPECT_EQ(dlg.isVisible(), !c.accepted) << c.typed.toStdString();
    EXPECT_EQ(dlg.MBFileName, c.name);
    EXPECT_EQ(dlg.MBSM, c.accepted ? "第一行\n第二行" : "");
  }
}
