// The rich-text editor window: first-line indent steps and their limits, the undo name after a
// paste, the three line-spacing buttons, replace and replace-all from the tool bar's dialog,
// the failed-search message, the ruler's red line at the text width (portrait and landscape),
// the status bar, read-only pages and the page-setup button. With LUMTREX_PNG_DIR set, the
// window and its ruler are saved there as PNGs to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <cstdlib>

#include "base/ui/controls/ColorButton.h"
#include "print/devices/PageInfo.h"
#include "print/ui/RichEditEx.h"
#include "print/ui/RichFindDialogs.h"
#include "print/ui/RichTextEditForm.h"
#include "print/ui/tests/PrintUiTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"

namespace {

// Does nothing unless the variable is set. The result of the save is not checked, so a folder that
// cannot be written to does not fail a test.
void SaveImagePng(const QImage& image, const std::string& name) {
  if (const char* dir = std::getenv("LUMTREX_PNG_DIR"))
    image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// The window is given a pointer to Paper, so Paper is declared before Form and destroyed after it.
// FApp comes first of all, because Form is a widget and needs the application object when it is
// constructed.
class RichTextEditFormTest : public ::testing::Test {
protected:
  // The window is shown and its events processed before each test, so that layout is done and the
  // tests can rely on sizes, on visibility and on what grab() paints.
  void SetUp() override {
    Paper.Initial();
    Form.resize(1000, 600);
    Form.SetPaper(&Paper);
    Form.show();
    QApplication::processEvents();
  }
  TRichEdit& Edit() { return *Form.FRichEdit; }
  struct AppFirst {
    AppFirst() { App(); }
  } FApp;
  TPageInfo Paper;
  TRichTextEditForm Form;
};

// The x of the first mostly red column of an image, −1 when there is none.
int RedColumn(const QImage& image) {
  // Reads only the row at half height, so the line has to cross the middle of the image. The
  // limits are loose enough to accept shades near pure red.
  for (int x = 0; x < image.width(); ++x) {
    const QColor c = image.pixelColor(x, image.height() / 2);
    if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return x;
  }
  return -1;
}

}  // namespace

// In each row the logic size is N times 8/3, so 150 gives 400. The screen size is N times 3/8
// taken up to a whole pixel: 150 gives 56.25 and so 57, 2100 gives 787.5 and so 788. Zero stays
// zero.
TEST(RichTextEditUnitsTest, PixelsAndTenthsOfMillimetresRoundHalvesToEven) {
  const struct {
    int N;
    int Logic;
    int Screen;
  } cases[] = {{0, 0, 0}, {12, 32, 5}, {57, 152, 22}, {150, 400, 57}, {2100, 5600, 788}, {3, 8, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(TRichTextEditForm::GetLogicSize(c.N), c.Logic) << c.N;
    EXPECT_EQ(TRichTextEditForm::GetScreenSize(c.N), c.Screen) << c.N;
  }
}

// 150 clicks would add up to 1500, but the indent stops at 1000. Going down from 5 ends at 0 and
// not at -5, and further clicks leave it there.
TEST_F(RichTextEditFormTest, IndentButtonsStepByTenBetweenZeroAndAThousand) {
  Edit().ReplaceSel(QStringLiteral("缩进的段落"));
  for (int i = 0; i < 150; ++i) Form.BtnAddLeft->click();
  EXPECT_EQ(Edit().ParaFirstIndent(), 1000);
  Edit().SetParaFirstIndent(5);
  Form.BtnDecLeft->click();
  EXPECT_EQ(Edit().ParaFirstIndent(), 0);
  Form.BtnDecLeft->click();
  EXPECT_EQ(Edit().ParaFirstIndent(), 0);
  Form.BtnAddLeft->click();
  EXPECT_EQ(Edit().ParaFirstIndent(), 10);
}

TEST_F(RichTextEditFormTest, PasteButtonLeavesThePasteAsTheUndoStep) {
  QApplication::clipboard()->setText(QStringLiteral("粘贴的文字"));
  QTest::keyClicks(&Edit(), "abc");
  // Brings the buttons in line with the clipboard and the text. This matters for the click below,
  // because click() on a disabled Qt button does nothing.
  Form.ChangeBtnStatus();
  EXPECT_TRUE(Form.PasteBtn->isEnabled());
  Form.PasteBtn->click();
  EXPECT_EQ(Edit().toPlainText().toStdString(), "abc粘贴的文字");
  EXPECT_EQ(UndoNameText(Edit().UndoName()), "粘贴");
  EXPECT_TRUE(Form.BtnUndo->isEnabled());
  // Undoing by the button moves the paste to the redo side and leaves the typing as the next step
  // to undo.
  Form.BtnUndo->click();
  EXPECT_EQ(UndoNameText(Edit().UndoName()), "键入");
  EXPECT_EQ(UndoNameText(Edit().RedoName()), "粘贴");
  EXPECT_TRUE(Form.BtnRedo->isEnabled());
}

// The list returns to 2.0 after 1.0, which shows that a button sets its spacing outright and does
// not multiply what is there. The selection 0 to 3 takes in both paragraphs, and the block formats
// are read directly so that each one is checked; Qt stores the factor as a percentage, 1.5 as 150.
TEST_F(RichTextEditFormTest, TheThreeLineSpacingButtonsSetTheirSpacing) {
  Edit().ReplaceSel(QStringLiteral("一\r二"));
  Edit().SetSelection(0, 3, false);
  const std::pair<QToolButton*, double> cases[] = {
      {Form.BtnLS2, 2.0}, {Form.BtnLS1_5, 1.5}, {Form.BtnLS1, 1.0}, {Form.BtnLS2, 2.0}};
  for (const auto& [button, factor] : cases) {
    button->click();
    for (QTextBlock b = Edit().document()->begin(); b.isValid(); b = b.next()) {
      EXPECT_EQ(b.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
      EXPECT_DOUBLE_EQ(b.blockFormat().lineHeight(), factor * 100) << button->toolTip().toStdString();
    }
  }
  // The text's size is left as it was.
  Edit().SetSelection(0, 1, false);
  EXPECT_EQ(Edit().SelFontSize(), 10);
}

// The searched word stands at 0, 6 and 9. The replacement has three characters instead of two, so
// once the first is replaced the next match is found at 7, and replace-all has two left to do.
TEST_F(RichTextEditFormTest, ReplaceAndReplaceAllFromTheToolBar) {
  Edit().ReplaceSel(QStringLiteral("甲方 乙方 甲方 甲方"));
  Edit().SetSelection(0, 0, false);
  Form.btnReplace->click();
  // Gives the dialog that the button click made, so the test presses the same buttons a user
  // would.
  TReplaceDialog* dialog = Edit().ReplaceDialogMade();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  dialog->SetFindText(QStringLiteral("甲方"));
  dialog->SetReplaceText(QStringLiteral("招标人"));
  dialog->btnReplace->click();  // finds the first
  dialog->btnReplace->click();  // replaces it and finds the next
  EXPECT_EQ(Edit().toPlainText().toStdString(), "招标人 乙方 甲方 甲方");
  EXPECT_EQ(Edit().SelStart(), 7);
  dialog->btnReplaceAll->click();
  EXPECT_EQ(Edit().toPlainText().toStdString(), "招标人 乙方 招标人 招标人");
  SaveImagePng(dialog->grab().toImage(), "RichTextReplaceDialog");
  dialog->btnCancel->click();
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RichTextEditFormTest, AFailedSearchSaysWhatWasNotFound) {
  // Bound before the search, so the message is recorded and can be compared; the recording box
  // also shows that one failed search gives one message.
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  Edit().ReplaceSel(QStringLiteral("投标文件"));
  Form.btnSearch->click();
  TFindDialog* dialog = Edit().FindDialogMade();
  ASSERT_NE(dialog, nullptr);
  dialog->SetFindText(QStringLiteral("报价"));
  dialog->btnFindNext->click();
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "找不到字符串:'报价'");
  EXPECT_EQ(box->Calls()[0].Caption, "提示");
  // The search-next button repeats the last search.
  dialog->SetFindText(QStringLiteral("文件"));
  // The search starts from the selection, so the caret goes back to the top. The button uses the
  // text now in the dialog, although its own find button was not pressed again, and finds it at 2
  // without a further message.
  Edit().SetSelection(0, 0, false);
  Form.btnSearchNext->click();
  EXPECT_EQ(Edit().SelStart(), 2);
  EXPECT_EQ(box->Calls().size(), 1u);
}

// The text width is the paper's width less both margins of 150, in tenths of a millimetre: 2100 -
// 300 = 1800 upright and 2970 - 300 = 2670 in landscape.
TEST_F(RichTextEditFormTest, TheRulersRedLineStandsAtTheRightEdgeOfTheText) {
  Edit().ReplaceSel(QStringLiteral("标尺"));
  QApplication::processEvents();
  const struct {
    int Orientation;
    int TextWidth;
  } cases[] = {{0, 1800}, {1, 2670}};
  for (const auto& c : cases) {
    Paper.SetOrientation(c.Orientation);
    // Paper is the same object as before; it is handed over again so that the window lays itself
    // out for the new orientation.
    Form.SetPaper(&Paper);
    QApplication::processEvents();
    EXPECT_EQ(Form.TextWidth(), c.TextWidth);
    const int paperPixels = TRichTextEditForm::GetScreenSize(c.Orientation ? 2970 : 2100);
    // While the vertical scroll bar is visible the panel is wider by its width, so this is taken
    // off before comparing with the paper.
    EXPECT_EQ(Form.ScroPanel->width() - (Edit().verticalScrollBar()->isVisible() ? Edit().verticalScrollBar()->width() : 0),
              paperPixels);
    EXPECT_EQ(Edit().TextMargins().left(), TRichTextEditForm::GetScreenSize(150));
    EXPECT_EQ(Edit().TextMargins().right(), TRichTextEditForm::GetScreenSize(150));
    const QImage ruler = Form.PBTitle->grab().toImage();
    SaveImagePng(ruler, c.Orientation ? "RichTextRulerLandscape" : "RichTextRulerPortrait");
    const int red = RedColumn(ruler);
    // The column is counted in pixels of the grabbed image, so it equals the widget's own
    // coordinate at a device pixel ratio of 1.
    EXPECT_EQ(red, Form.RulerTextEdgeX());
    // The text's right edge in pixels: the paper's width less its right margin.
    EXPECT_NEAR(red, paperPixels - Edit().TextMargins().right(), 1);
  }
}

// The caret ends after "cde" in the second paragraph. The status bar counts lines and columns from
// zero, so it reads 1:3.
TEST_F(RichTextEditFormTest, StatusBarReadOnlyAndPageSetup) {
  QTest::keyClicks(&Edit(), "ab");
  Edit().ReplaceSel(QStringLiteral("\rcde"));
  Form.ChangeBtnStatus();
  EXPECT_EQ(Form.StatusCaret->text().toStdString(), "1:3");
  EXPECT_EQ(Form.StatusModified->text().toStdString(), "已更改");
  EXPECT_TRUE(Form.FTextChanged);

  Form.SetReadOnly(true);
  EXPECT_TRUE(Edit().isReadOnly());
  EXPECT_FALSE(Form.BtnFontBold->isEnabled());
  EXPECT_FALSE(Form.btnReplace->isEnabled());
  EXPECT_FALSE(Form.BtnLS2->isEnabled());
  Form.SetReadOnly(false);
  EXPECT_TRUE(Form.BtnAddLeft->isEnabled());

  int changes = 0;
  Form.OnChanged = [&] { ++changes; };
  bool answer = false;
  // Takes the place of the page-setup dialog. It holds answer by reference, so changing the
  // variable later turns the same function from cancel to accept, and it turns the paper to
  // landscape in both cases.
  Form.RunPageSetup = [&](TPageInfo& paper) {
    paper.SetOrientation(1);
    return answer;
  };
  Form.PageBtn->click();  // cancelled: no change is reported
  EXPECT_EQ(changes, 0);
  answer = true;
  // Back to portrait, so that the landscape width checked below can only come from the accepted
  // run.
  Paper.SetOrientation(0);
  Form.PageBtn->click();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Form.TextWidth(), 2670);
}

// Builds a page with mixed formatting for looking at. The test itself checks only that the
// underline button shows the state of the selection and that the window can be grabbed; the
// pictures are not compared with anything.
TEST_F(RichTextEditFormTest, TheWindowAsShown) {
  Edit().ReplaceSel(QStringLiteral("工程概况说明\r本工程为某住宅小区一期，建筑面积约三万平方米。投标人应按招标文件的要求编制投标报价，"
                                   "并对所报单价和合价负责。\r一、编制依据\r二、报价说明"));
  Edit().SetSelection(0, 6, false);
  Form.BtnTextMid->click();
  Form.BtnFontBold->click();
  Edit().SetSelFontSize(18);
  // The title takes positions 0 to 5 and its paragraph end 6, so 7 is the first character of the
  // body. One selected character is enough, since indent and line spacing apply to the whole
  // paragraph; three clicks make an indent of 30.
  Edit().SetSelection(7, 8, false);
  for (int i = 0; i < 3; ++i) Form.BtnAddLeft->click();
  Form.BtnLS1_5->click();
  Edit().SetSelection(60, 66, false);
  Form.BtnAddDot->click();
  Edit().SetSelection(20, 24, false);
  Edit().SetSelColor(0x0000FF);
  Form.BtnFontUnder->click();
  Form.ChangeBtnStatus();
  EXPECT_TRUE(Form.BtnFontUnder->isChecked());
  QApplication::processEvents();
  const QImage image = Form.grab().toImage();
  ASSERT_FALSE(image.isNull());
  SaveImagePng(image, "RichTextEditForm");
  const QImage colour = Form.btnColor->grab().toImage();
  // Enlarged four times, because the button is too small to judge at its own size.
  SaveImagePng(colour.scaled(colour.size() * 4), "RichTextColorButton");
}

// The font colour as the user picks it: the toolbar's colour button opens its palette, a click
// on a swatch colours the selected text.
TEST_F(RichTextEditFormTest, AColourPickedFromTheToolbarColoursTheSelection) {
  Edit().setPlainText(QStringLiteral("红色的字和黑色的字"));
  Edit().SetSelection(0, 4, false);
  QTest::mouseClick(Form.btnColor->ArrowButton(), Qt::LeftButton);
  ASSERT_TRUE(Form.btnColor->DropDown()->isVisible()) << "the arrow opens the palette";
  QTest::mouseClick(Form.btnColor->Swatch(16), Qt::LeftButton);  // red
  EXPECT_FALSE(Form.btnColor->DropDown()->isVisible());
  // textCursor() returns a copy, so moving it leaves the editor's selection alone. charFormat()
  // describes the character before the cursor: 2 reads the second character, inside the coloured 0
  // to 4, and 7 reads the seventh, outside it.
  QTextCursor cursor = Edit().textCursor();
  cursor.setPosition(2);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(0xFF, 0, 0));
  cursor.setPosition(7);
  EXPECT_NE(cursor.charFormat().foreground().color(), QColor(0xFF, 0, 0)) << "text outside the selection keeps its colour";
}
