#include <gtest/gtest.h>

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "base/ui/kit/CjkFonts.h"
#include "platform/settings/IniFile.h"
#include "print/ui/PrintUi.h"
#include "print/ui/RunPrintDlg.h"
#include "print/ui/SetPageDlg.h"
#include "print/ui/SpinEditEx.h"
#include "testsupport/ChildFonts.h"
#include "testsupport/ExceptionText.h"
#include "print/ui/tests/PrintUiTestApp.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

class PrintDialogs : public ::testing::Test {
protected:
  void SetUp() override { App(); }
  TempFolder Dir;
};

}  // namespace

// Both print dialogs use the system's dialog font, down to their captions and buttons; their pictures are saved for a look.
TEST_F(PrintDialogs, DialogsUseTheDialogFont) {
  TSetPageDlg page;
  TRunPrintDlg run;
  EXPECT_EQ(page.font(), DialogFont());
  EXPECT_EQ(run.font(), DialogFont());
  EXPECT_EQ(ChildrenWithOtherFont(page, DialogFont()).join(", ").toStdString(), "");
  EXPECT_EQ(ChildrenWithOtherFont(run, DialogFont()).join(", ").toStdString(), "");
  page.adjustSize();
  run.adjustSize();
  page.grab().save(PngPath("SetPageDlg"));
  run.grab().save(PngPath("RunPrintDlg"));
}

TEST_F(PrintDialogs, EditValuesParseTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"1.5  cm", 1.5}, {"  \t2", 2},   {"abc", 0},      {"", 0},
               {"12345678901", 1234567890}, {"1.2.3", 1.2}, {"0.75  倍行高", 0.75}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParsePageEditValue(c.text), c.value) << c.text;
}

TEST_F(PrintDialogs, SetPageDialogSavesWhatTheUserChose) {
  TSetPageDlg dlg;
  dlg.PageSetupFile = Dir / "X_PD.ini";
  dlg.PageType = 3;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, testing_support::kHungAfterMs));
  EXPECT_EQ(dlg.Top.Edit->text(), "1.5  cm");
  EXPECT_EQ(dlg.Bghg.Edit->text(), "1.75  倍行高");
  EXPECT_EQ(dlg.Paper->count(), 10);
  EXPECT_EQ(dlg.Paper->currentIndex(), 1);
  EXPECT_EQ(dlg.Pages->tabText(2), "页眉页脚");

  // Top margin up twice.
  QTest::mouseClick(dlg.Top.Up, Qt::LeftButton);
  QTest::mouseClick(dlg.Top.Up, Qt::LeftButton);
  EXPECT_EQ(dlg.Top.Edit->text(), "1.7  cm");
  // Line height up twice: 1.75 -> 2.25.
  QTest::mouseClick(dlg.Bghg.Up, Qt::LeftButton);
  QTest::mouseClick(dlg.Bghg.Up, Qt::LeftButton);
  EXPECT_EQ(dlg.Bghg.Edit->text(), "2.25  倍行高");
  // Page merging 2 x 2.
  dlg.Pages->setCurrentIndex(1);
  EXPECT_TRUE(dlg.MergeGroup->isHidden());
  dlg.MergePage->setChecked(true);
  EXPECT_FALSE(dlg.MergeGroup->isHidden());
  dlg.ColCnt->SetValue(2);
  dlg.RowCnt->SetValue(2);
  // "页码" into the header's left memo, which has the focus.
  dlg.Pages->setCurrentIndex(2);
  dlg.activateWindow();
  dlg.Head.Memo[0]->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(dlg.ActiveMemo(), dlg.Head.Memo[0]);
  QTest::mouseClick(dlg.PageNumButton, Qt::LeftButton);
  EXPECT_EQ(dlg.Head.Memo[0]->toPlainText(), "第%页码%页");
  QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);

  platform::IniFile ini(dlg.PageSetupFile);
  EXPECT_EQ(ini.ReadString("PRINTER3", "TOP", ""), "1.7");
  EXPECT_EQ(ini.ReadString("PRINTER3", "LineHeight", ""), "2.25");
  EXPECT_TRUE(ini.ReadBool("PRINTER3", "MergePage", false));
  EXPECT_EQ(ini.ReadInteger("PRINTER3", "RowCnt", 0), 2);
  EXPECT_EQ(ini.ReadInteger("PRINTER3", "ColCnt", 0), 2);
  EXPECT_EQ(ini.ReadString("PRINTER3", "PHeadLeft", ""), "第%页码%页");
}

TEST_F(PrintDialogs, ButtonsWithoutAFocusedMemoAndStepLimits) {
  TSetPageDlg dlg;
  dlg.PageSetupFile = Dir / "X_PD.ini";
  dlg.PageType = 1;
  bool asked = false;
  dlg.AskImageFile = [&] {
    asked = true;
    return std::string("a.bmp");
  };
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, testing_support::kHungAfterMs));
  dlg.activateWindow();
  dlg.Top.Edit->setFocus();
  QApplication::processEvents();
  QTest::mouseClick(dlg.DateButton, Qt::LeftButton);
  QTest::mouseClick(dlg.ImageButton, Qt::LeftButton);
  EXPECT_FALSE(asked);
  for (QPlainTextEdit* m : dlg.Head.Memo) EXPECT_TRUE(m->toPlainText().isEmpty());

  dlg.Foot.Memo[2]->setFocus();
  QApplication::processEvents();
  QTest::mouseClick(dlg.ImageButton, Qt::LeftButton);
  QTest::mouseClick(dlg.TimeButton, Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_EQ(dlg.Foot.Memo[2]->toPlainText(), "[IMG=a.bmp]%时间%");

  // Margins go down by 0.1 only while above 0.1; the scale stays within 51 ... 200; the line
  // height within 0.75 ... 5; header positions down only while above 1.
  for (int i = 0; i < 30; ++i) QTest::mouseClick(dlg.Top.Down, Qt::LeftButton);
  EXPECT_EQ(dlg.Top.Edit->text(), "0.1  cm");
  dlg.vRate = 52;
  for (int i = 0; i < 3; ++i) QTest::mouseClick(dlg.RateEdit.Down, Qt::LeftButton);
  EXPECT_EQ(dlg.RateEdit.Edit->text(), "51");
  for (int i = 0; i < 10; ++i) QTest::mouseClick(dlg.Bghg.Down, Qt::LeftButton);
  EXPECT_EQ(dlg.Bghg.Edit->text(), "0.75  倍行高");
  dlg.Head.Pos.Edit->setText("2");
  for (int i = 0; i < 3; ++i) QTest::mouseClick(dlg.Head.Pos.Down, Qt::LeftButton);
  EXPECT_EQ(dlg.Head.Pos.Edit->text(), "1");
  // Typing a margin reads its leading number.
  dlg.Left.Edit->selectAll();
  QTest::keyClicks(dlg.Left.Edit, "2.3 cm");
  EXPECT_DOUBLE_EQ(dlg.vLeft, 2.3);

  // The user-defined paper has no size: PWid and PHi hold their minimum 1.
  dlg.Pages->setCurrentIndex(1);
  dlg.UserPaper->setChecked(true);
  EXPECT_FALSE(dlg.PWid->isHidden());
  dlg.Paper->setCurrentIndex(9);
  emit dlg.Paper->activated(9);
  EXPECT_DOUBLE_EQ(dlg.PWid->Value(), 1);
  EXPECT_DOUBLE_EQ(dlg.PHi->Value(), 1);
  emit dlg.Paper->activated(0);
  EXPECT_DOUBLE_EQ(dlg.PHi->Value(), 42);

  // "放弃" saves nothing.
  QTest::mouseClick(dlg.CancelButton, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  platform::IniFile ini(dlg.PageSetupFile);
  EXPECT_FALSE(ini.SectionExists("PRINTER1"));
}

TEST_F(PrintDialogs, SpinEditKeepsItsValueWithinLimits) {
  TSpinEditEx spin;
  spin.SetMinValue(1);
  spin.SetMaxValue(100);
  spin.SetValue(250);
  EXPECT_DOUBLE_EQ(spin.Value(), 100);
  spin.setText("abc");
  EXPECT_DOUBLE_EQ(spin.Value(), 1);
  spin.SetValue(5);
  spin.show();
  spin.setFocus();
  QTest::keyClick(&spin, Qt::Key_Up);
  EXPECT_DOUBLE_EQ(spin.Value(), 6);
  QTest::keyClick(&spin, Qt::Key_Down);
  QTest::keyClick(&spin, Qt::Key_Down);
  EXPECT_DOUBLE_EQ(spin.Value(), 4);
  // Letters are refused, number characters taken.
  spin.selectAll();
  QTest::keyClicks(&spin, "7a.5");
  EXPECT_EQ(spin.text(), "7.5");
  spin.SetEditorEnabled(false);
  QTest::keyClicks(&spin, "9");
  QTest::keyClick(&spin, Qt::Key_Backspace);
  EXPECT_EQ(spin.text(), "7.5");
  // No limit when both bounds are equal.
  TSpinEditEx free;
  free.SetValue(-12345.5);
  EXPECT_DOUBLE_EQ(free.Value(), -12345.5);
  free.setReadOnly(true);
  free.UpClick();
  EXPECT_DOUBLE_EQ(free.Value(), -12345.5);
}

TEST_F(PrintDialogs, RunPrintDialogShowsProgressAndStops) {
  TRunPrintDlg dlg;
  IPrintProgress& progress = dlg;
  progress.SetName("清单");
  EXPECT_EQ(dlg.windowTitle(), "打印 清单");
  progress.SetPageCount(10);
  progress.SetPageNum(3);
  EXPECT_EQ(dlg.Label()->text(), "正在打印 第 3 页, 共 10 页");
  dlg.show();
  EXPECT_FALSE(progress.Cancelled());
  QTest::mouseClick(dlg.StopButton(), Qt::LeftButton);
  EXPECT_TRUE(progress.Cancelled());
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(PrintDialogs, TheProgressBoxIsWhatThePrintUiBinds) {
  // Forgotten: the error names the slot instead of calling through null.
  EXPECT_EQ(MessageOf([] { Bindings().Get<BPrintProgressFactory>(); }),
            "未绑定的服务: PrintProgressFactory");
  InstallPrintUi(Bindings());
  std::unique_ptr<IPrintProgress> progress = Bindings().Get<BPrintProgressFactory>()();
  auto* dlg = dynamic_cast<TRunPrintDlg*>(progress.get());
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(dlg->isVisible());
  progress->SetName("汇总表");
  EXPECT_EQ(dlg->windowTitle(), "打印 汇总表");
  progress.reset();  // freeing it closes the box
}
