// The column property dialog: filling, enabling, writing back on OK, nothing on cancel, and the
// editor the bid tables call.
#include "biddata/ui/FrmAddDynamicCol.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "base/ui/kit/CjkFonts.h"
#include "biddata/ui/BidDataUi.h"
#include "tables/grid/TableField.h"
#include "testsupport/ChildFonts.h"
#include "testsupport/QtTestApp.h"

namespace {

TTableField MakeField() {
  TTableField field;
  field.ID = 7;
  field.Displaylabel = "合价\r\n(元)";
  field.DecNum = 3;
  field.Align = tdaRight;
  return field;
}

// The dialog draws in the system's dialog font, down to its captions and buttons.
TEST(FrmAddDynamicCol, UsesTheDialogFont) {
  EnsureQtApp();
  TFrmAddDynamicCol dialog;
  EXPECT_EQ(dialog.font(), DialogFont());
  EXPECT_EQ(ChildrenWithOtherFont(dialog, DialogFont()).join(", ").toStdString(), "");
}

TEST(FrmAddDynamicCol, FillsTheControlsAndStoresTheLabelWithoutItsFinalLineBreak) {
  EnsureQtApp();
  TTableField field = MakeField();
  TColumnOptions options{1, 4, true, false};
  WhenModalOf<TFrmAddDynamicCol>([](TFrmAddDynamicCol& dlg) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("设置列属性"));
    EXPECT_EQ(dlg.Label7->text(), QStringLiteral("7"));
    EXPECT_EQ(dlg.Edtlabel->toPlainText(), QStringLiteral("合价\n(元)"));
    EXPECT_EQ(dlg.SpinEdit->value(), 3);
    EXPECT_EQ(dlg.CmbAlign->currentText(), QStringLiteral("居右"));
    EXPECT_EQ(dlg.CmbType->currentText(), QStringLiteral("实数"));
    EXPECT_EQ(dlg.spColDisXsDec->value(), 4);
    EXPECT_TRUE(dlg.CBSum->isChecked());
    EXPECT_FALSE(dlg.chkDj->isVisible());
    EXPECT_TRUE(dlg.SpinEdit->isEnabled());
    EXPECT_FALSE(dlg.CmbType->isEnabled());  // the type may not change
    EXPECT_TRUE(dlg.grab().save(PngPath(QStringLiteral("ColumnPropertyDialog"))));
    dlg.Edtlabel->setPlainText(QStringLiteral("单价\n"));
    dlg.CmbAlign->setCurrentIndex(1);
    dlg.SpinEdit->setValue(2);
    dlg.chkMulSel->setChecked(true);
    dlg.CBSum->setChecked(false);
    QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
  });
  ASSERT_TRUE(ShowColumnPropertyDialog(false, true, &field, options));
  EXPECT_EQ(field.Displaylabel, "单价");
  EXPECT_EQ(field.Align, tdaMid);
  EXPECT_EQ(field.DecNum, 2);
  EXPECT_EQ(field.DisplayType, dstCheck);
  EXPECT_FALSE(options.AutoSum);
  EXPECT_EQ(options.DataType, 1);
}

TEST(FrmAddDynamicCol, CancelChangesNothing) {
  EnsureQtApp();
  TTableField field = MakeField();
  TColumnOptions options{0, 2, true, true};
  WhenModalOf<TFrmAddDynamicCol>([](TFrmAddDynamicCol& dlg) {
    dlg.Edtlabel->setPlainText(QStringLiteral("另一个"));
    dlg.CBSum->setChecked(false);
    QTest::mouseClick(dlg.BitBtn2, Qt::LeftButton);
  });
  EXPECT_FALSE(ShowColumnPropertyDialog(true, true, &field, options));
  EXPECT_EQ(field.Displaylabel, "合价\r\n(元)");
  EXPECT_TRUE(options.AutoSum);
  EXPECT_TRUE(options.IsDj);
}

TEST(FrmAddDynamicCol, AnUnknownTypeSelectsNothingAndComesBackAsMinusOne) {
  EnsureQtApp();
  TTableField field = MakeField();
  TColumnOptions options{5, 2, false, false};
  WhenModalOf<TFrmAddDynamicCol>([](TFrmAddDynamicCol& dlg) {
    EXPECT_EQ(dlg.CmbType->currentIndex(), -1);
    EXPECT_FALSE(dlg.SpinEdit->isEnabled());  // only "实数" enables the decimals
    EXPECT_TRUE(dlg.CmbType->isEnabled());
    dlg.accept();
  });
  ASSERT_TRUE(ShowColumnPropertyDialog(true, true, &field, options));
  EXPECT_EQ(options.DataType, -1);
}

TEST(FrmAddDynamicCol, WithoutAColumnOnlyTheOptionsAreWritten) {
  EnsureQtApp();
  TColumnOptions options{2, 1, false, false};
  WhenModalOf<TFrmAddDynamicCol>([](TFrmAddDynamicCol& dlg) {
    EXPECT_TRUE(dlg.Label7->text().isEmpty());
    dlg.CmbType->setCurrentIndex(3);
    dlg.CBSum->setChecked(true);
    dlg.accept();
  });
  ASSERT_TRUE(ShowColumnPropertyDialog(true, true, nullptr, options));
  EXPECT_EQ(options.DataType, 3);
  EXPECT_TRUE(options.AutoSum);
}

TEST(FrmAddDynamicCol, TheInstalledDialogIsWhatTheCoreCalls) {
  EnsureQtApp();
  TTableField field = MakeField();
  TColumnOptions options;
  EXPECT_FALSE(EditColumnProperties(false, true, &field, options));  // no dialog: nothing edited
  InstallBidDataUi(Bindings());
  WhenModalOf<TFrmAddDynamicCol>([](TFrmAddDynamicCol& dlg) {
    dlg.Edtlabel->setPlainText(QStringLiteral("编码\n"));
    dlg.accept();
  });
  EXPECT_TRUE(EditColumnProperties(false, true, &field, options));
  EXPECT_EQ(field.Displaylabel, "编码");
}

}  // namespace
