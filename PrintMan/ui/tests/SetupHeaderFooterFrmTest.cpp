// The «页眉页脚» dialog offscreen: its look (a PNG), the macro buttons on the focused memo, the
// picture button that follows the focus, and the dialog run over a definition's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "PrintMan/ui/SetupHeaderFooterFrm.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/TestBindings.h"

namespace {

// Gives every test a Qt application before it builds a dialog, since Qt widgets cannot be
// constructed without one.
class SetupHeaderFooterFrm : public ::testing::Test {
protected:
  void SetUp() override { EnsureQtApp(); }
  // Gives the memo the focus as a click would.
  static void Focus(QPlainTextEdit* memo) {
    // The event is sent straight to the memo, so the dialog need not be shown or be the active
    // window. The cursor then moves to the end because setPlainText leaves it at the start, and
    // the cases expect inserted text after what is already there.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(memo, &in);
    memo->moveCursor(QTextCursor::End);
  }
};

TEST_F(SetupHeaderFooterFrm, RendersToPng) {
  TSetupHeaderFooterFrm dialog;
  THeaderFooterTexts texts;
  texts[hfPhCenter] = "某某工程招标控制价";
  texts[hfPfCenter] = "第%页码%页 共%总页数%页";
  texts[hfPtLeft] = "工程名称：某工程";
  dialog.SetTexts(texts);
  dialog.resize(640, 520);
  const QImage image = dialog.grab().toImage();
  ASSERT_TRUE(image.save(PngPath("SetupHeaderFooterFrm")));
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("页眉页脚"));
  // Compares the whole set, so a text in the wrong slot, or a slot filled without being set, fails
  // as well.
  EXPECT_EQ(dialog.Texts(), texts);
}

TEST_F(SetupHeaderFooterFrm, MacroButtonsFollowTheInsertRule) {
  struct Case {
    const char* memo;
    // A pointer to member lets the table name a button before any dialog exists; the loop applies
    // it to each new dialog.
    QPushButton* TSetupHeaderFooterFrm::*button;
    const char* after;
  };
  // The cases pin the separating space. Page total on "第1页" gets one, on an empty memo none. The
  // date brings its own space even to an empty memo, but "制表 " already ends in one and gets no
  // second.
  const Case cases[] = {
      {"第1页", &TSetupHeaderFooterFrm::PageTotalBtn, "第1页 共%总页数%页"},
      {"", &TSetupHeaderFooterFrm::PageTotalBtn, "共%总页数%页"},
      {"", &TSetupHeaderFooterFrm::DateBtn, " %年%年%月%月%日%日"},
      {"制表 ", &TSetupHeaderFooterFrm::DateBtn, "制表 %年%年%月%月%日%日"},
      {"", &TSetupHeaderFooterFrm::BatchTotalBtn, "共%连续总页数%页"},
      {"x", &TSetupHeaderFooterFrm::OwnPageNoBtn, "x 第%原页码%页"},
  };
  for (const Case& c : cases) {
    // A new dialog per case keeps the text and focused memo of one case out of the next.
    TSetupHeaderFooterFrm dialog;
    dialog.Memos[hfPfLeft]->setPlainText(QString::fromUtf8(c.memo));
    Focus(dialog.Memos[hfPfLeft]);
    (dialog.*c.button)->click();
    EXPECT_EQ(dialog.Memos[hfPfLeft]->toPlainText().toStdString(), c.after) << c.memo;
  }
  TSetupHeaderFooterFrm untouched;
  untouched.DateBtn->click();  // no memo had the focus: nothing happens
  EXPECT_EQ(untouched.Texts(), THeaderFooterTexts{});
}

TEST_F(SetupHeaderFooterFrm, PictureButtonOnlyForPageHeadersAndFooters) {
  auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  TFileDialogResult chosen;
  chosen.Ok = true;
  chosen.Files = {"/tmp/徽标.bmp"};
  // The answer has to be queued before the click, which asks for a file and uses the reply at
  // once.
  dialogs->QueueAnswer(chosen);
  TSetupHeaderFooterFrm dialog;
  Focus(dialog.Memos[hfPtLeft]);
  EXPECT_FALSE(dialog.PictureBtn->isEnabled()) << "表头";
  Focus(dialog.Memos[hfPbRight]);
  EXPECT_FALSE(dialog.PictureBtn->isEnabled()) << "表底";
  Focus(dialog.Memos[hfPhRight]);
  EXPECT_TRUE(dialog.PictureBtn->isEnabled()) << "页眉";
  // Must come while the page header memo has the focus, as the picture mark goes there; a disabled
  // button would ignore the click.
  dialog.PictureBtn->click();
  EXPECT_EQ(dialog.Memos[hfPhRight]->toPlainText().toStdString(), "[IMG=/tmp/徽标.bmp]");
  // Asserted, because the next line indexes the first call.
  ASSERT_EQ(dialogs->Calls().size(), 1u);
  EXPECT_EQ(dialogs->Calls()[0].Options.Filter, "Bitmaps (*.bmp)|*.bmp");
  Focus(dialog.Memos[hfPfCenter]);
  EXPECT_TRUE(dialog.PictureBtn->isEnabled()) << "页脚";
}

TEST_F(SetupHeaderFooterFrm, EditWritesBackOnlyWhenConfirmed) {
  std::vector<std::string> attribs{"OTHER=1"};
  WriteHeaderFooter(attribs, "PH_LEFT", "旧页眉");
  const std::vector<std::string> before = attribs;
  // Set up before EditHeaderFooter, which blocks until the handler closes the dialog with a
  // button.
  WhenModal([](QWidget* w) {
    auto* d = static_cast<TSetupHeaderFooterFrm*>(w);
    d->Memos[hfPhLeft]->setPlainText("改过");
    d->CancelBtn->click();
  });
  EXPECT_FALSE(EditHeaderFooter(attribs));
  EXPECT_EQ(attribs, before);
  WhenModal([](QWidget* w) {
    auto* d = static_cast<TSetupHeaderFooterFrm*>(w);
    // The old text shows that the cancelled edit did not reach this second run.
    EXPECT_EQ(d->Memos[hfPhLeft]->toPlainText().toStdString(), "旧页眉");
    d->Memos[hfPhLeft]->setPlainText("");
    d->Memos[hfPbRight]->setPlainText(QString::fromUtf8("制表人"));
    d->OkBtn->click();
  });
  EXPECT_TRUE(EditHeaderFooter(attribs));
  EXPECT_EQ(ReadHeaderFooter(attribs, "PH_LEFT"), "");
  EXPECT_EQ(ReadHeaderFooter(attribs, "PB_RIGHT"), "制表人");
  // A missing key also reads as empty, so the count settles it: OTHER and PB_RIGHT make two, and a
  // kept empty PH_LEFT line would make three.
  EXPECT_EQ(attribs.size(), 2u) << "the emptied key's line is gone";
}

}  // namespace
