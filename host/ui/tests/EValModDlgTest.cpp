/*
 * Takes the evaluate and modify dialog through typing, evaluating, a failed change and a resize,
 * then opens a second one to show that the expression history is stored outside the dialog.
 */
#include "host/ui/EValModDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "base/core/settings/SysIni.h"
#include "macro/lang/Macro.h"
#include "host/ui/MacroDebugTools.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace {

TEST(EValModDlg, EvaluatesQuietlyKeepsHistoryAndEnablesButtons) {
  EnsureQtApp();
  // Settings go to temporary folders, and the history entry is cleared, so entries from elsewhere
  // can't upset the counts below.
  testing_support::TempUserFolders folders;
  RegSysIni().WriteString(kHistorySection, kHistoryValue, "");
  TMacro m;
  int errors = 0;
  m.SetOnError([&](TExpress&) { ++errors; });
  m.AddGloabVar("A", Variant(5));
  {
    TEValModDlg dlg(&m);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "表达式求值/变量修改");
    EXPECT_FALSE(dlg.EvalBtn->isEnabled());
    EXPECT_FALSE(dlg.ModifyBtn->isEnabled());
    dlg.Exp->setCurrentText("   ");
    EXPECT_FALSE(dlg.EvalBtn->isEnabled());
    // Text that can't be evaluated still enables the button, since only blank input counts as
    // nothing to do.
    dlg.Exp->setCurrentText("1+");
    EXPECT_TRUE(dlg.EvalBtn->isEnabled());
    EXPECT_FALSE(dlg.ModifyBtn->isEnabled());
    QTest::keyClick(dlg.Exp->lineEdit(), Qt::Key_Return);  // Enter evaluates
    EXPECT_EQ(dlg.Memo1->toPlainText().toStdString(), "未定义变量或表达式错");
    // The failure shows in the memo alone and the interpreter's error handler isn't called.
    EXPECT_EQ(errors, 0);
    dlg.Exp->setCurrentText("A > 1");
    dlg.EvalBtn->click();
    EXPECT_EQ(dlg.Memo1->toPlainText().toStdString(), "True");
    dlg.Exp->setCurrentText("nosuch");
    dlg.NewVal->setCurrentText("3");
    EXPECT_TRUE(dlg.ModifyBtn->isEnabled());
    dlg.ModifyBtn->click();
    EXPECT_EQ(dlg.Memo1->toPlainText().toStdString(), "变量未找到");
    // The two evaluated texts. The failed change of nosuch added nothing.
    ASSERT_EQ(dlg.Exp->count(), 2);
    EXPECT_EQ(dlg.Exp->itemText(0).toStdString(), "A > 1");
    dlg.resize(500, 300);
    // Fixed margins: the memo gets 300 - 158 = 142 pixels.
    EXPECT_EQ(dlg.Memo1->height(), 300 - 158);
    EXPECT_EQ(dlg.NewVal->width(), 500 - 15);
    dlg.resize(376, 233);
    EXPECT_TRUE(dlg.grab().toImage().save(PngPath("macro_eval_dialog")));
  }
  // The history outlives the dialog.
  TEValModDlg again(&m);
  ASSERT_EQ(again.Exp->count(), 2);
  EXPECT_EQ(again.Exp->itemText(0).toStdString(), "A > 1");
  EXPECT_EQ(again.Exp->itemText(1).toStdString(), "1+");
}

}  // namespace
