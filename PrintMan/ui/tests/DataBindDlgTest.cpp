// The data-input definition dialog: loading chart, image and input definitions (case ignored,
// unknown values at position 0, "Map" without a selection), writing them back, switching the
// bind type, and pages that tabs cannot change.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "PrintMan/reports/ChartInfo.h"
#include "PrintMan/ui/DataBindDlg.h"
#include "print/devices/PageRecords.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"

namespace {

class DataBindDlg : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApp(); }
};

std::string ChartText(const char* type, const char* titleX, const char* legendY) {
  TChartInfo c;
  c.ChartType = type;
  c.TitleX = titleX;
  c.LegendY = legendY;
  c.Showlegend = true;
  c.Rotate = 30;
  c.Title = "造价";
  return c.XMLText();
}

}  // namespace

TEST_F(DataBindDlg, ChartDefinitionsLoadAndWriteBack) {
  struct TCase {
    const char* type;
    const char* titleX;
    const char* legendY;
    int typeIndex, titleIndex, legendYIndex;
    const char* writtenType;
    const char* writtenTitleX;
    const char* writtenLegendY;
  } cases[] = {
      {"Map", "CENTER", "middle", -1, 1, 0, "Map", "center", "top"},
      {"pie", "right", "bottom", 2, 2, 2, "Pie", "right", "bottom"},
      {"Bar", "", "", 1, 0, 0, "Bar", "left", "top"},
  };
  for (const TCase& c : cases) {
    TDataBindDlg d;
    d.Load(ChartText(c.type, c.titleX, c.legendY), 6);
    EXPECT_EQ(d.PageControl1->currentIndex(), 1) << c.type;
    EXPECT_EQ(d.cbChartType->currentIndex(), c.typeIndex) << c.type;
    EXPECT_EQ(d.cbChartTitleX->currentIndex(), c.titleIndex) << c.type;
    EXPECT_EQ(d.cbChartLegendY->currentIndex(), c.legendYIndex) << c.type;
    EXPECT_EQ(d.cbChartXLableRoate->currentText().toStdString(), "30");
    int32_t type = 0;
    std::string def;
    d.GetResult(type, def);
    EXPECT_EQ(type, 6);
    TChartInfo back;
    back.SetXMLText(def);
    EXPECT_EQ(back.ChartType, c.writtenType);
    EXPECT_EQ(back.TitleX, c.writtenTitleX);
    EXPECT_EQ(back.LegendY, c.writtenLegendY);
    EXPECT_EQ(back.Title, "造价");
    EXPECT_EQ(back.Rotate, 30);
  }
}

TEST_F(DataBindDlg, PieHidesTheAxesAndTheLegendBoxesFollowTheTick) {
  TDataBindDlg d;
  d.Load(ChartText("Pie", "left", "top"), 6);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, testing_support::kHungAfterMs));
  EXPECT_FALSE(d.edChartTitleX->isVisible());
  EXPECT_FALSE(d.cbChartXLableRoate->isVisible());
  EXPECT_TRUE(d.cbChartLegendX->isVisible());
  d.cbChartType->setCurrentIndex(0);
  EXPECT_TRUE(d.edChartTitleX->isVisible());
  d.cbChartShowlegend->click();
  EXPECT_FALSE(d.cbChartLegendX->isVisible());
  EXPECT_TRUE(RenderToPng(d, PngPath("DataBindDlgChart")));
}

TEST_F(DataBindDlg, ImageAndInputDefinitions) {
  TDataBindDef image;
  image.Source = "QRCODE";
  image.UserAttribs = "size=4";
  TDataBindDlg d;
  d.Load(image.XMLText(), 7);
  EXPECT_EQ(d.PageControl1->currentIndex(), 2);
  EXPECT_EQ(d.cbGraphType->currentText().toStdString(), "二维码");
  int32_t type = 0;
  std::string def;
  d.GetResult(type, def);
  TDataBindDef back;
  back.SetXMLText(def);
  EXPECT_EQ(back.Source, "qrcode");
  EXPECT_EQ(back.UserAttribs, "size=4");

  // A text that is no record loads the empty defaults.
  TDataBindDlg e;
  e.Load("不是定义", 0);
  EXPECT_EQ(e.EdSource->toPlainText().toStdString(), "");
  EXPECT_EQ(e.ValType->currentIndex(), 0);
}

TEST_F(DataBindDlg, SwitchingChartToPickListWritesAnInputDefinition) {
  std::string def = ChartText("Line", "left", "top");
  int32_t type = 6;
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<TDataBindDlg*>(w);
    d->InputTypeButtons->button(1)->click();  // 下拉
    EXPECT_EQ(d->PageControl1->currentIndex(), 0);
    d->EdSource->setPlainText(QStringLiteral("  (\"甲\", \"乙\")  "));
    d->ValType->setCurrentIndex(6);
    d->CbEnEmpty->setChecked(true);
    RenderToPng(*d, PngPath("DataBindDlgInput"));
    d->OKBtn->click();
  });
  ASSERT_TRUE(TDataBindDlg::Run(def, type));
  EXPECT_EQ(type, 1);
  TDataBindDef back;
  back.SetXMLText(def);
  EXPECT_EQ(back.Source, "(\"甲\", \"乙\")");
  EXPECT_EQ(back.ChkType, 6);
  EXPECT_TRUE(back.EnEmpty);

  const std::string before = def;
  WhenModal([](QWidget* w) { qobject_cast<TDataBindDlg*>(w)->CancelBtn->click(); });
  EXPECT_FALSE(TDataBindDlg::Run(def, type));
  EXPECT_EQ(def, before);
  EXPECT_EQ(type, 1);
}

TEST_F(DataBindDlg, TabClicksCannotChangePages) {
  TDataBindDlg d;
  d.Load("", 8);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, testing_support::kHungAfterMs));
  EXPECT_EQ(d.PageControl1->currentIndex(), 3);
  QTabBar* bar = d.PageControl1->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  EXPECT_EQ(d.PageControl1->currentIndex(), 3);
  QTest::keyClick(&d, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(d.PageControl1->currentIndex(), 3);
}
