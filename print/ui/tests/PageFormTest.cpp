// The page-setup dialog of user-defined reports: value steps and their limits, the printable
// area by orientation, placeholders, font names, Cancel, the seven watermark positions and the
// reduced form. With LUMTREX_PNG_DIR set, each page is saved there as a PNG to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "print/ui/PageForm.h"
#include "print/ui/tests/PrintUiTestApp.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace {

void SavePng(QWidget& w, const std::string& name) {
  const char* dir = std::getenv("LUMTREX_PNG_DIR");
  const QImage image = w.grab().toImage();
  ASSERT_FALSE(image.isNull());
  if (dir) image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

class PageFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    Paper.Initial();
  }
  // Types `text` into an edit and leaves it.
  static void Enter(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->editingFinished();
  }
  TPageInfo Paper;
};

}  // namespace

TEST_F(PageFormTest, ValuesAreRaisedToTheirMinimumOnExit) {
  TPageForm form;
  form.FPaper.AssignFrom(&Paper);
  form.LoadFromPaper();
  EXPECT_EQ(form.edRate->text(), "100 %");
  EXPECT_EQ(form.edRowhi->text(), "1.75 倍行高");
  EXPECT_EQ(form.edTop->text(), "1.5 cm");
  const struct {
    QLineEdit* Edit;
    const char* Typed;
    const char* Shown;
  } cases[] = {{form.edRate, "abc", "10 %"},          {form.edRate, "150.6 %", "151 %"},
               {form.edRowhi, "0.5", "0.75 倍行高"},   {form.edRowhi, "2 倍", "2 倍行高"},
               {form.edLeft, "abc", "0 cm"},           {form.edLeft, "  2.25cm", "2.25 cm"}};
  for (const auto& c : cases) {
    Enter(c.Edit, c.Typed);
    EXPECT_EQ(c.Edit->text().toStdString(), c.Shown) << c.Typed;
  }
  // Spins: rate by 1, not below 10; row height by 0.25, not below 0.75; margins by 0.1 down to 0.
  Enter(form.edRate, "10");
  form.spRate[1]->click();
  EXPECT_EQ(form.edRate->text(), "10 %");
  form.spRate[0]->click();
  EXPECT_EQ(form.edRate->text(), "11 %");
  Enter(form.edRowhi, "0.75");
  form.spRowHi[1]->click();
  EXPECT_EQ(form.edRowhi->text(), "0.75 倍行高");
  form.spRowHi[0]->click();
  EXPECT_EQ(form.edRowhi->text(), "1 倍行高");
  Enter(form.edTop, "0.05");
  form.spTop[1]->click();
  EXPECT_EQ(form.edTop->text(), "0 cm");
  form.SaveToPaper();
  EXPECT_DOUBLE_EQ(form.FPaper.Rate, 11);
  EXPECT_DOUBLE_EQ(form.FPaper.LineHeight, 1);
  EXPECT_DOUBLE_EQ(form.FPaper.Top, 0);
  EXPECT_DOUBLE_EQ(form.FPaper.Left, 2.25);
}

TEST_F(PageFormTest, PaperChoiceAndPrintableArea) {
  TPageForm form;
  form.FPaper.AssignFrom(&Paper);
  form.LoadFromPaper();
  EXPECT_EQ(form.cbPaperSize->count(), 10);
  EXPECT_EQ(form.cbPaperSize->itemText(0), "A3   （29.7×42 cm）");
  EXPECT_TRUE(form.edPaperW->isReadOnly());
  form.cbPaperSize->setCurrentIndex(0);
  EXPECT_EQ(form.edPaperW->text(), "29.7");
  EXPECT_EQ(form.edPaperH->text(), "42");
  form.cbPaperSize->setCurrentIndex(9);
  EXPECT_FALSE(form.edPaperW->isReadOnly());
  EXPECT_EQ(form.edPaperW->text(), "29.7") << "the user's paper keeps the text";
  form.cbPaperSize->setCurrentIndex(1);
  // Portrait A4, margins 1.5: 2100 - 150 - 150 wide, 2970 - 300 high; landscape uses the height.
  EXPECT_EQ(form.PrintableWidth(), 1800);
  EXPECT_EQ(form.PrintableHeight(), 2670);
  form.Rad2->setChecked(true);
  EXPECT_EQ(form.PrintableWidth(), 2670);
  EXPECT_EQ(form.PrintableHeight(), 1800);
  form.SaveToPaper();
  EXPECT_EQ(form.FPaper.Orientation(), 1);
  EXPECT_EQ(form.FPaper.PaperNum, 1);
}

TEST_F(PageFormTest, PlaceholdersGoIntoTheFocusedMemo) {
  TPageForm form;
  form.FPaper.AssignFrom(&Paper);
  form.LoadFromPaper();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, testing_support::kHungAfterMs));
  form.PageControl1->setCurrentIndex(2);
  QPlainTextEdit* left = form.Memos[0][0];
  QPlainTextEdit* right = form.Memos[1][2];
  form.SpeedButton5->click();  // no memo focused: nothing
  EXPECT_EQ(left->toPlainText(), "");
  left->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(form.ActiveMemo(), left);
  form.SpeedButton5->click();
  EXPECT_EQ(left->toPlainText(), " %年%年%月%月%日%日") << "the date keeps its blank on an empty memo";
  form.SpeedButton3->click();
  EXPECT_EQ(left->toPlainText(), " %年%年%月%月%日%日 第%页码%页");
  right->setFocus();
  QApplication::processEvents();
  form.SpeedButton3->click();
  EXPECT_EQ(right->toPlainText(), "第%页码%页");
  right->setPlainText("共计 ");
  right->moveCursor(QTextCursor::End);
  form.SpeedButton4->click();
  EXPECT_EQ(right->toPlainText(), "共计 共%总页数%页") << "no second blank";
  // A font chosen for a memo: "Arial" is stored as "宋体", a Chinese name stays.
  std::vector<std::string> asked;
  form.AskFont = [&](const std::string& current) {
    asked.push_back(current);
    return std::string("Arial");
  };
  form.SpeedButton2->click();
  EXPECT_EQ(asked, std::vector<std::string>{"宋体"});
  form.SaveToPaper();
  EXPECT_EQ(form.FPaper.PageFoot.FontRight.FontName, "宋体");
  EXPECT_EQ(form.FPaper.PageFoot.Right, "共计 共%总页数%页");
  EXPECT_EQ(form.FPaper.PageHead.Left, " %年%年%月%月%日%日 第%页码%页");
  SavePng(form, "pageform_headfoot");
  const struct {
    const char* Name;
    const char* Result;
  } names[] = {{"Arial", "宋体"}, {"方正姚体", "宋体"}, {"黑", "宋体"}, {"黑体", "黑体"},
               {"@仿宋", "@仿宋"}, {"@Arial", "宋体"}, {"", "宋体"}};
  for (const auto& n : names) EXPECT_EQ(NormalizeChineseFontName(n.Name), n.Result) << n.Name;
}

TEST_F(PageFormTest, CancelLeavesPaperAndReportUnchanged) {
  Paper.Top = 2;
  TWaterMarkValue water{10, 20, "w.png"};
  WhenModalOf<TPageForm>([](TPageForm& form) {
    form.edTop->setText("5 cm");
    form.PositionButtons[6]->click();
    form.CancelBtn->click();
  });
  EXPECT_FALSE(TPageForm::Run(Paper, water));
  EXPECT_DOUBLE_EQ(Paper.Top, 2);
  EXPECT_EQ(water.X, 10);
  EXPECT_EQ(water.Y, 20);
  EXPECT_EQ(water.File, "w.png");
  // OK copies both back.
  WhenModalOf<TPageForm>([](TPageForm& form) {
    form.edTop->setText("5 cm");
    form.edWaterFile->setText("v.png");
    form.OkBtn->click();
  });
  EXPECT_TRUE(TPageForm::Run(Paper, water));
  EXPECT_DOUBLE_EQ(Paper.Top, 5);
  EXPECT_EQ(water.File, "v.png");
  EXPECT_EQ(water.X, 10) << "offsets move only with a position button";
}

TEST_F(PageFormTest, SevenWatermarkPositions) {
  testing_support::TempFolder dir;
  QImage picture(24, 12, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(dir / "w.png")));
  TWaterMarkValue water{0, 0, dir / "w.png"};
  std::vector<std::pair<int, int>> offsets;
  WhenModalOf<TPageForm>([&](TPageForm& form) {
    form.show();
    form.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(form.WaterPicture().size(), QSize(24, 12));
    for (int i = 0; i < 7; ++i) {
      form.PositionButtons[i]->click();
      offsets.emplace_back(form.WaterX, form.WaterY);
      if (i == 5) SavePng(form, "pageform_watermark");
    }
    form.OkBtn->click();
  });
  ASSERT_TRUE(TPageForm::Run(Paper, water));
  // Printable 1800 x 2670; the picture is round(24 / 12 x 32 + 0.5) = 64 by 32 (halves even).
  const int w = 1800, h = 2670, p = 64, q = 32;
  EXPECT_EQ(offsets, (std::vector<std::pair<int, int>>{{0, 0},
                                                         {(w - p) / 2, 0},
                                                         {w - p, 0},
                                                         {0, h - q},
                                                         {(w - p) / 2, h - q},
                                                         {w - p, h - q},
                                                         {(w - p) / 2, (h - q) / 2}}));
  EXPECT_EQ(water.X, (w - p) / 2);
  EXPECT_EQ(water.Y, (h - q) / 2);
  EXPECT_EQ(PixelsToPaper(24), 64);
  EXPECT_EQ(PixelsToPaper(12), 32);
  EXPECT_EQ(PixelsToPaper(0), 0);
}

TEST_F(PageFormTest, ReducedFormShowsPaperOnly) {
  Paper.StartPageNum = 7;
  WhenModalOf<TPageForm>([](TPageForm& form) {
    form.show();
    EXPECT_FALSE(form.PageControl1->isTabVisible(1));
    EXPECT_FALSE(form.PageControl1->isTabVisible(2));
    EXPECT_FALSE(form.edRate->isVisible());
    EXPECT_FALSE(form.edRowhi->isVisible());
    EXPECT_FALSE(form.cbFullPage->isVisible());
    EXPECT_TRUE(form.edTop->isVisible());
    EXPECT_EQ(form.StartPageNum->value(), 7);
    SavePng(form, "pageform_reduced");
    form.StartPageNum->setValue(3);
    form.OkBtn->click();
  });
  ASSERT_TRUE(TPageForm::Run(Paper));
  EXPECT_EQ(Paper.StartPageNum, 3);
}

TEST_F(PageFormTest, PaperPageAsShown) {
  TPageForm form;
  form.FPaper.AssignFrom(&Paper);
  form.LoadFromPaper();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, testing_support::kHungAfterMs));
  EXPECT_EQ(form.windowTitle(), "页面设置");
  EXPECT_EQ(form.PageControl1->tabText(0), "页面");
  EXPECT_EQ(form.PageControl1->tabText(1), "水印");
  SavePng(form, "pageform_page");
}
