// The serial-number scheme window offscreen: opening it on a table's scheme, editing a level,
// the "包含" chain, and saving and deleting saved schemes with the system schemes' protection.
#include "tables/ui/XhFrm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/core/settings/SysIni.h"
#include "testsupport/TestBindings.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "tables/tests/XhSchemeTestSupport.h"
#include "base/ui/kit/QtText.h"

namespace {


// Types Chinese text as an input method commits it.
void TypeText(QWidget* widget, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(widget, &event);
}

class XhFrmTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    FFolders.List.Scheme(3)->Level(0)->xhStyle = 1;
    FFolders.Write("AutoXHPlan.xml");
  }
  TSavedSchemeFolders FFolders{{"系统一", "系统二", "系统三", "自定义"}, "AutoXHPlan.xml"};
};

TEST_F(XhFrmTest, EditsALevelOfATableSchemeAndReturnsIt) {
  TAutoxhEdit scheme;
  scheme.SchemeName = "旧名";
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    auto* frm = qobject_cast<TXhFrm*>(modal);
    ASSERT_NE(frm, nullptr);
    checked = true;
    EXPECT_EQ(frm->windowTitle(), Q("序号编号规则"));
    EXPECT_TRUE(frm->OKBtn->isEnabled());
    EXPECT_EQ(frm->Edit1->text(), QString());
    EXPECT_EQ(frm->schemeCB->count(), 4);
    EXPECT_EQ(frm->schemeCB->currentIndex(), -1);
    EXPECT_EQ(frm->levelLabels[8]->text(), Q("≥9级"));
    EXPECT_EQ(frm->xhCb[0]->count(), 17);
    EXPECT_EQ(frm->xhCb[1]->currentIndex(), 2);
    EXPECT_EQ(frm->qzEdit[1]->text(), Q("."));
    EXPECT_TRUE(frm->ctCB[1]->isChecked());
    EXPECT_TRUE(frm->cbReS[1]->isChecked());
    EXPECT_EQ(frm->ctCB[0], nullptr);
    EXPECT_EQ(frm->font().pointSize(), 9);
    // Level 2: letters in parentheses, numbered among the siblings.
    frm->xhCb[1]->setCurrentIndex(4);
    frm->qzEdit[1]->setText(Q("("));
    frm->hzEdit[1]->setText(Q(")"));
    frm->cbReS[1]->setChecked(false);
    // Switching "包含" off clears the deeper rows, switching it on only its own.
    frm->ctCB[3]->setChecked(false);
    EXPECT_FALSE(frm->ctCB[8]->isChecked());
    EXPECT_TRUE(frm->ctCB[2]->isChecked());
    frm->ctCB[5]->setChecked(true);
    EXPECT_FALSE(frm->ctCB[6]->isChecked());
    frm->AutoSJCk->setChecked(false);
    EXPECT_TRUE(RenderToPng(*frm, PngPath("XhFrm")));
    frm->OKBtn->click();
  });
  ASSERT_TRUE(EditAutoXhPlan(scheme, "序号编号规则"));
  ASSERT_TRUE(checked);
  ASSERT_EQ(scheme.Count(), kXhLevels);
  EXPECT_EQ(scheme.SchemeName, "");
  EXPECT_FALSE(scheme.AutoIndent);
  const TxhEditRec& level2 = *scheme.Level(1);
  EXPECT_EQ(level2.xhStyle, 4);
  EXPECT_EQ(level2.PreFix, "(");
  EXPECT_EQ(level2.SufFix, ")");
  EXPECT_FALSE(level2.ReStart);
  EXPECT_TRUE(scheme.Level(2)->Contain);
  EXPECT_FALSE(scheme.Level(3)->Contain);
  EXPECT_TRUE(scheme.Level(5)->Contain);
  EXPECT_TRUE(scheme.Level(0)->Contain);
  EXPECT_EQ(scheme.GetCurHandleXh("2", 3, 7, 2), "2(C)");

  // Cancel keeps the scheme; an empty scheme is opened as the default one.
  WhenModal([](QWidget* modal) { qobject_cast<TXhFrm*>(modal)->CancelBtn->click(); });
  EXPECT_FALSE(EditAutoXhPlan(scheme, ""));
  EXPECT_EQ(scheme.Level(1)->xhStyle, 4);
  TAutoxhEdit empty;
  empty.Clear();
  WhenModal([](QWidget* modal) {
    auto* frm = qobject_cast<TXhFrm*>(modal);
    EXPECT_EQ(frm->windowTitle(), Q("自动编号方案"));
    frm->OKBtn->click();
  });
  EXPECT_TRUE(EditAutoXhPlan(empty, ""));
  EXPECT_EQ(empty.Count(), kXhLevels);
  EXPECT_EQ(empty.Level(4)->PreFix, ".");
}

TEST_F(XhFrmTest, SavingAndDeletingSavedSchemes) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TXhFrm frm;
  EXPECT_FALSE(frm.OKBtn->isEnabled());
  EXPECT_FALSE(frm.saveSchemeBtn->isEnabled());
  // Typing a saved name selects and shows it; a system scheme cannot be deleted.
  frm.Edit1->setFocus();
  TypeText(frm.Edit1, Q("系统二"));
  EXPECT_EQ(frm.schemeCB->currentIndex(), 1);
  EXPECT_TRUE(frm.saveSchemeBtn->isEnabled());
  EXPECT_FALSE(frm.delschemeBtn->isEnabled());
  QTest::keyClicks(frm.Edit1, " ");
  EXPECT_EQ(frm.Edit1->text(), Q("系统二"));  // no spaces in names
  frm.SaveScheme();
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "系统方案不允许覆盖！ 请重新命名方案名称！");
  frm.DeleteScheme();
  EXPECT_EQ(box->Calls().back().Text, "系统方案不允许删除!");

  // A custom scheme is shown when chosen, and can be deleted after a question.
  frm.schemeCB->setCurrentIndex(3);
  EXPECT_EQ(frm.Edit1->text(), Q("自定义"));
  EXPECT_EQ(frm.xhCb[0]->currentIndex(), 1);
  EXPECT_TRUE(frm.delschemeBtn->isEnabled());
  box->QueueAnswer(TModalResult::mrCancel);
  frm.DeleteScheme();
  EXPECT_EQ(box->Calls().back().Text, "确定删除当前方案【自定义】？删除后不可恢复！");
  EXPECT_EQ(frm.Saved().Count(), 4);
  box->QueueAnswer(TModalResult::mrOk);
  frm.DeleteScheme();
  EXPECT_EQ(frm.Saved().Count(), 3);
  EXPECT_EQ(frm.schemeCB->count(), 3);

  // A new name is saved, selected and kept in the user's copy.
  frm.Edit1->clear();
  TypeText(frm.Edit1, Q("我的方案"));
  EXPECT_EQ(frm.schemeCB->currentIndex(), -1);
  frm.hzEdit[0]->setText(Q("、"));
  frm.SaveScheme();
  EXPECT_EQ(box->Calls().back().Text, "自动编号方案“我的方案”定义保存成功！");
  EXPECT_EQ(frm.schemeCB->currentText(), Q("我的方案"));
  TSavedXhSchemes again;
  ASSERT_EQ(again.Count(), 4);
  EXPECT_EQ(again.List().Scheme(3)->Level(0)->SufFix, "、");

  // Down in the name box goes to the saved-scheme box.
  frm.Edit1->setFocus();
  frm.Edit1->setText(Q("系统三"));
  QTest::keyClick(frm.Edit1, Qt::Key_Down);
  EXPECT_EQ(frm.schemeCB->currentIndex(), 2);
  frm.schemeCB->hidePopup();
}

TEST_F(XhFrmTest, DeveloperModeOverwritesASystemScheme) {
  RegSysIni().WriteString("system", "develope", "1");
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TXhFrm frm;
  frm.schemeCB->setCurrentIndex(1);
  EXPECT_TRUE(frm.delschemeBtn->isEnabled());
  frm.xhCb[2]->setCurrentIndex(12);
  frm.SaveScheme();
  EXPECT_EQ(box->Calls().back().Text, "自动编号方案“系统二”定义保存成功！");
  EXPECT_EQ(TSavedXhSchemes().List().Scheme(1)->Level(2)->xhStyle, 12);
}

}  // namespace
