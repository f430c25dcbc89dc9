// The macro text dialog driven modally: what passes the check without compiling, a line the
// compiler rejects keeps the dialog open with the compiler's line and message, and the status
// panels follow typing and the Insert key.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "PrintMan/ui/InputMacDlg.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

class InputMacDlg : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApp(); }
  std::shared_ptr<TRecordingMessageBox> box = BindNew<BMessageBox, TRecordingMessageBox>();
};

}  // namespace

TEST_F(InputMacDlg, EmptyAndBlankTextsPassWithoutCompiling) {
  for (std::vector<std::string> given : {std::vector<std::string>{}, std::vector<std::string>{"   \t"}}) {
    WhenModal([](QWidget* w) { qobject_cast<TInputMacDlg*>(w)->QuitBtn->click(); });
    std::vector<std::string> lines = given;
    EXPECT_TRUE(EditMacroText(lines));
  }
  EXPECT_TRUE(box->Calls().empty());
}

TEST_F(InputMacDlg, ABadLineKeepsTheDialogOpenWithTheCompilersMessage) {
  std::vector<std::string> lines = {"A := 1", "ENDIF", "PRINT A"};
  bool stayedOpen = false;
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TInputMacDlg*>(w);
    d->QuitBtn->click();
    stayedOpen = d->isVisible();
    RenderToPng(*d, PngPath("InputMacDlg"));
    d->reject();
  });
  EXPECT_FALSE(EditMacroText(lines, {"GETCELL"}));
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "错误(第2行): IF/ELSE/ENDIF 不配套");
  EXPECT_EQ(lines.size(), 3u);  // cancelled: unchanged

  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<TInputMacDlg*>(w);
    d->SetLines({"A := 1", "B := A + 2"});
    d->SynCheckBtn->click();
    d->QuitBtn->click();
  });
  EXPECT_TRUE(EditMacroText(lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"A := 1", "B := A + 2"}));
  ASSERT_EQ(box->Calls().size(), 2u);
  EXPECT_EQ(box->Calls()[1].Text, "语法检查通过");
}

TEST_F(InputMacDlg, StatusFollowsTypingAndTheInsertKey) {
  TInputMacDlg d;
  d.SetLines({"A := 1"});
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, testing_support::kHungAfterMs));
  EXPECT_EQ(d.StatusPanels[1]->text().toStdString(), "");
  EXPECT_EQ(d.StatusPanels[2]->text().toStdString(), "插入");
  QTest::keyClick(d.mwEdit, Qt::Key_End);
  QTest::keyClicks(d.mwEdit, "2");
  EXPECT_EQ(d.StatusPanels[1]->text().toStdString(), "已更改");
  EXPECT_EQ(d.StatusPanels[0]->text().toStdString(), "1:8");
  QTest::keyClick(d.mwEdit, Qt::Key_Insert);
  EXPECT_EQ(d.StatusPanels[2]->text().toStdString(), "修改");
  QTest::keyClick(d.mwEdit, Qt::Key_Home);
  QTest::keyClicks(d.mwEdit, "B");
  EXPECT_EQ(d.Lines(), (std::vector<std::string>{"B := 12"}));
  QTest::keyClick(d.mwEdit, Qt::Key_Insert);
  EXPECT_EQ(d.StatusPanels[2]->text().toStdString(), "插入");
  RenderToPng(d, PngPath("InputMacDlgTyped"));
}
