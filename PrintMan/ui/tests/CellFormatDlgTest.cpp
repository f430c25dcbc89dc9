// The cell format dialog offscreen: loading codes, the controls each category shows, building
// while the user clicks, keyboard order, and the dialog driven modally over a grid report.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "PrintMan/reports/GenReportBase.h"
#include "PrintMan/ui/CellFormatDlg.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"

namespace {

class CellFormatDlg : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApp(); }
};

// Which of the seven number controls are shown: decimals label and spin, zero label and combo,
// the three check boxes.
std::string Shown(const TCellFormat& d) {
  std::string out;
  for (const QWidget* w : {static_cast<const QWidget*>(d.SpDecLabel), static_cast<const QWidget*>(d.SpDec),
                           static_cast<const QWidget*>(d.cbZeroLabel), static_cast<const QWidget*>(d.cbZero),
                           static_cast<const QWidget*>(d.cbSplit), static_cast<const QWidget*>(d.cbKh),
                           static_cast<const QWidget*>(d.cbLastZero)})
    out += w->isVisibleTo(&d) ? '1' : '0';
  return out;
}

}  // namespace

TEST_F(CellFormatDlg, LoadsCodesIntoTheControls) {
  struct TCase {
    const char* code;
    int category;
    int decimals;
    bool split, kh, lastZero;
    const char* zero;
    const char* shownCode;
    const char* shown;
  } cases[] = {
      {"0.", 1, 0, false, false, false, "", "0.", "1111111"},
      {"#,##0.%", 2, 0, true, false, false, "", "#,##0.%", "1111111"},
      {"0", 1, 0, false, false, false, "", "0.", "1111111"},
      {"#,##0.0#_(;[-]", 1, 2, true, true, true, "-", "#,##0.0#_(;[-]", "1111111"},
      {"0.00000000", 1, 6, false, false, false, "", "0.000000", "1111111"},
      {"[RMB]0.00", 3, 2, false, false, false, "", "[RMB]0.00", "1100000"},
      {"常规", 0, 0, false, false, false, "", "常规", "0000000"},
      {"", 0, 0, false, false, false, "", "常规", "0000000"},
  };
  for (const TCase& c : cases) {
    TCellFormat d;
    d.SetData(c.code);
    EXPECT_EQ(d.lbFL->currentRow(), c.category) << c.code;
    EXPECT_EQ(d.SpDec->value(), c.decimals) << c.code;
    EXPECT_EQ(d.cbSplit->isChecked(), c.split) << c.code;
    EXPECT_EQ(d.cbKh->isChecked(), c.kh) << c.code;
    EXPECT_EQ(d.cbLastZero->isChecked(), c.lastZero) << c.code;
    EXPECT_EQ(d.cbZero->currentText().toStdString(), c.zero) << c.code;
    EXPECT_EQ(d.FormatText(), c.shownCode) << c.code;
    EXPECT_EQ(Shown(d), c.shown) << c.code;
  }
}

TEST_F(CellFormatDlg, ClicksBuildTheCodeAndTheCategoriesShowTheirControls) {
  TCellFormat d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, testing_support::kHungAfterMs));
  d.SetData("0.");
  QTest::mouseClick(d.cbSplit, Qt::LeftButton, {}, QPoint(6, d.cbSplit->height() / 2));
  EXPECT_EQ(d.FormatText(), "#,##0.");
  d.SpDec->setValue(2);
  EXPECT_EQ(d.FormatText(), "#,##0.00");
  QTest::mouseClick(d.cbLastZero, Qt::LeftButton, {}, QPoint(6, d.cbLastZero->height() / 2));
  QTest::mouseClick(d.cbKh, Qt::LeftButton, {}, QPoint(6, d.cbKh->height() / 2));
  d.cbZero->setCurrentIndex(2);
  EXPECT_EQ(d.FormatText(), "#,##0.0#_(;[-]");
  d.lbFL->setCurrentRow(2);
  EXPECT_EQ(d.FormatText(), "#,##0.0#_(%;[-]");
  d.lbFL->setCurrentRow(3);
  EXPECT_EQ(d.FormatText(), "[RMB]#,##0.0#_(;[-]") << "hidden check boxes still count";
  EXPECT_EQ(Shown(d), "1100000");
  d.lbFL->setCurrentRow(0);
  EXPECT_EQ(d.FormatText(), "常规");
  EXPECT_EQ(Shown(d), "0000000");
  d.lbFL->setCurrentRow(3);
  EXPECT_EQ(Shown(d), "0000000") << "the money category keeps the decimals hidden as they were";
  EXPECT_EQ(d.PageControl->tabText(0), "数字");
  EXPECT_EQ(d.NumberGroup->title(), "数字格式");
  EXPECT_EQ(d.windowTitle(), "单元格格式");
  EXPECT_EQ(d.size(), QSize(400, 300));
}

TEST_F(CellFormatDlg, TabGoesThroughTheControlsInOrder) {
  TCellFormat d;
  d.SetData("0.00");
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, testing_support::kHungAfterMs));
  d.activateWindow();
  d.lbFL->setFocus();
  std::vector<QWidget*> order{d.SpDec, d.cbZero, d.cbSplit, d.cbKh, d.cbLastZero, d.OkBtn, d.CancelBtn};
  for (QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    // The editable combo box gives the focus to its line edit.
    if (focus && focus->parentWidget() == expected) focus = expected;
    EXPECT_EQ(focus, expected);
  }
}

TEST_F(CellFormatDlg, RendersForAGeneralAndANumberCode) {
  for (const char* code : {"0.", "常规"}) {
    TCellFormat d;
    d.SetData(code);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, testing_support::kHungAfterMs));
    const QString name = QStringLiteral("CellFormatDlg_") + (std::string(code) == "0." ? "number" : "general");
    EXPECT_TRUE(RenderToPng(d, PngPath(name))) << code;
  }
}

TEST_F(CellFormatDlg, OkGivesTheSelectedCellsTheCode) {
  TGenReportBase report(nullptr);
  report.GetCell(2, 2)->SetFormat("0.0%");
  report.SetCurPos(2, 2);
  report.SetMouseRange1({2, 2, 3, 2});
  WhenModal([](QWidget* w) {
    auto* d = static_cast<TCellFormat*>(w);
    EXPECT_EQ(d->FormatText(), "0.0%");
    d->SpDec->setValue(3);
    d->OkBtn->click();
  });
  EXPECT_TRUE(ExecCellFormatDlg(report));
  EXPECT_EQ(report.GetCell(3, 2)->Format(), "0.000%");
  WhenModal([](QWidget* w) { static_cast<TCellFormat*>(w)->CancelBtn->click(); });
  EXPECT_FALSE(ExecCellFormatDlg(report));
}
