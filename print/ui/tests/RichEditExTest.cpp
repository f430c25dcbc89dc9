// The rich-text control: the kind of the next undo and redo step, text ranges with the rich
// edit's break characters, display lines, searching forward and backward with its options,
// replace and replace-all, and the paragraph formatting the editor window applies.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "platform/gfx/QtColor.h"
#include "print/ui/RichEditEx.h"
#include "print/ui/RichFindDialogs.h"
#include "print/ui/tests/PrintUiTestApp.h"

namespace {

// Each test drives a new control of its own, by key clicks, direct calls or the signals of its
// dialogs, and reads the result back from the same control. Positions in the tests count
// characters from zero, and a break of either kind takes one position. The undo history, the
// selection and the dialogs belong to the control, so steps within a test build on each other,
// while the clipboard is shared by the whole run.
class RichEditExTest : public ::testing::Test {
protected:
  void SetUp() override { Edit.resize(400, 300); }
  void Type(const QString& text) { QTest::keyClicks(&Edit, text); }
  // Members are constructed in the order they are declared, so this one makes the application
  // object before Edit is built. Qt aborts when a widget is constructed without a QApplication;
  // keep it above Edit.
  struct AppFirst {
    AppFirst() { App(); }
  } FApp;
  TRichEdit Edit;
};

}  // namespace

// Adding 128 to a kind does not change its text: 128 + 5 reads like 5. Kinds outside 1 to 5,
// negative ones included, give an empty text.
TEST(UndoNameTextTest, KindsAndTheirTexts) {
  const struct {
    int Kind;
    const char* Text;
  } cases[] = {{0, ""}, {1, "键入"}, {2, "删除"}, {3, "拖动"}, {4, "剪切"}, {5, "粘贴"},
               {6, ""}, {128 + 5, "粘贴"}, {128 + 1, "键入"}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(UndoNameText(c.Kind), c.Text) << c.Kind;
}

// Follows one history through cut, paste and delete. Each undo must move the kind of its step to
// the redo side together with the text, or the names would no longer match what the next undo or
// redo does.
TEST_F(RichEditExTest, EachEditNamesItsUndoStepAndUndoRedoKeepTheKindsInLine) {
  EXPECT_EQ(Edit.UndoName(), TUndoName::unUnknown);
  Type("hello world");
  EXPECT_EQ(Edit.UndoName(), TUndoName::unTyping);
  Edit.SetSelection(0, 5, false);
  Edit.CutSel();
  EXPECT_EQ(Edit.UndoName(), TUndoName::unCut);
  // The cut left " world"; pasting "hello" after its leading space gives " helloworld".
  Edit.SetSelection(1, 1, false);
  Edit.PasteSel();
  EXPECT_EQ(Edit.toPlainText().toStdString(), " helloworld");
  EXPECT_EQ(Edit.UndoName(), TUndoName::unPaste);
  EXPECT_EQ(UndoNameText(Edit.UndoName()), "粘贴");
  QTest::keyClick(&Edit, Qt::Key_Backspace);
  EXPECT_EQ(Edit.UndoName(), TUndoName::unDelete);

  // Takes back only the Backspace, so the paste is again the next step to undo.
  Edit.Undo();
  EXPECT_EQ(Edit.UndoName(), TUndoName::unPaste);
  EXPECT_EQ(Edit.RedoName(), TUndoName::unDelete);
  Edit.Undo();
  EXPECT_EQ(Edit.UndoName(), TUndoName::unCut);
  EXPECT_EQ(Edit.RedoName(), TUndoName::unPaste);
  EXPECT_EQ(Edit.toPlainText(), " world");
  Edit.Redo();
  EXPECT_EQ(Edit.toPlainText().toStdString(), " helloworld");
  EXPECT_EQ(Edit.UndoName(), TUndoName::unPaste);
  // A new step drops the redo side.
  Edit.Undo();
  // Typing after an undo discards both steps that could still be redone, the paste and the delete
  // behind it.
  Type("x");
  EXPECT_EQ(Edit.UndoName(), TUndoName::unTyping);
  EXPECT_FALSE(Edit.CanRedo());
  EXPECT_EQ(Edit.RedoName(), TUndoName::unUnknown);
  // The keyboard's undo goes the same way.
  QTest::keyClick(&Edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Edit.UndoName(), TUndoName::unCut);
  EXPECT_EQ(Edit.RedoName(), TUndoName::unTyping);
}

// Replacing the selection removes "abc" and inserts "XYZ", yet a single undo must bring "abc def"
// back. The kind has to be paste although the key goes through the widget's own shortcut and not
// through PasteSel.
TEST_F(RichEditExTest, PasteOverASelectionAndKeyboardPasteAreOneStep) {
  Type("abc def");
  QApplication::clipboard()->setText("XYZ");
  Edit.SetSelection(0, 3, false);
  QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit.toPlainText(), "XYZ def");
  EXPECT_EQ(Edit.UndoName(), TUndoName::unPaste);
  Edit.Undo();
  EXPECT_EQ(Edit.toPlainText(), "abc def");
  EXPECT_EQ(Edit.UndoName(), TUndoName::unTyping);
  // Clearing empties the history but not the text; without a step the name falls back to unknown.
  Edit.ClearUndo();
  EXPECT_FALSE(Edit.CanUndo());
  EXPECT_EQ(Edit.UndoName(), TUndoName::unUnknown);
}

// The input holds a soft break (\v) and a paragraph end given as \r\n, which makes one break and
// not two. The length is 3 + 1 + 3 + 1 + 3 = 11, although the soft break comes out as two
// characters when the text is read.
TEST_F(RichEditExTest, TextRangesGiveParagraphEndsAsCrAndSoftBreaksAsCrLf) {
  Edit.ReplaceSel(QStringLiteral("第一行\v软换行\r\n第二段"));
  EXPECT_EQ(Edit.document()->blockCount(), 2);
  EXPECT_EQ(Edit.TextLength(), 11);
  EXPECT_EQ(Edit.GetTextRange(0, -1), "第一行\r\n软换行\r第二段");
  // Positions 2, 3 and 4 are the last character of the first line, the soft break and the next
  // character: three positions, four characters returned. A range whose end lies before its start
  // is empty, an end past the text is cut to it, and -1 as the end means up to the end.
  EXPECT_EQ(Edit.GetTextRange(2, 5), "行\r\n软");
  EXPECT_EQ(Edit.GetTextRange(5, 2), "");
  EXPECT_EQ(Edit.GetTextRange(9, 100), "二段");
}

// In "ab\vcde\rfghi" the breaks stand at 2 and 6, so the lines start at 0, 3 and 7. Both kinds of
// break start a new display line, and a line that does not exist gives -1.
TEST_F(RichEditExTest, DisplayLinesFollowTheWrapping) {
  Edit.setLineWrapMode(QTextEdit::NoWrap);
  Edit.ReplaceSel(QStringLiteral("ab\vcde\rfghi"));
  EXPECT_EQ(Edit.GetLineIndex(0), 0);
  EXPECT_EQ(Edit.GetLineIndex(1), 3);
  EXPECT_EQ(Edit.GetLineIndex(2), 7);
  EXPECT_EQ(Edit.GetLineIndex(3), -1);
  // The argument is a character position, not a line number: 4 lies in "cde" and gives 3, 8 lies
  // in "fghi" and gives 4. The break is not counted.
  EXPECT_EQ(Edit.GetLineLength(0), 2);
  EXPECT_EQ(Edit.GetLineLength(4), 3);
  EXPECT_EQ(Edit.GetLineLength(8), 4);
  Edit.SetSelection(9, 9, false);
  EXPECT_EQ(Edit.CaretPos(), QPoint(2, 2));

  // Wrapped at a narrow width, one paragraph takes several display lines.
  Edit.clear();
  Edit.setLineWrapMode(QTextEdit::FixedPixelWidth);
  Edit.setLineWrapColumnOrWidth(60);
  Edit.ReplaceSel(QString(40, QChar('w')) + QStringLiteral(" ") + QString(40, QChar('w')));
  // The text has 81 characters. Where the wrap falls depends on the font, so only its bounds are
  // checked; a wrapped line has no break character, so its length equals the start of the next
  // line.
  const int second = Edit.GetLineIndex(1);
  EXPECT_GT(second, 0);
  EXPECT_LT(second, 81);
  EXPECT_EQ(Edit.GetLineLength(0), second);
}

// The words start at 0, 4, 8 and 17. Forward, Length counts up from Start; backward, it counts
// down from Start, so starting at 17 passes over the "CAT" there and finds 8. Without stMatchCase
// case is ignored, and stWholeWord passes over "category". An empty search text finds nothing.
TEST_F(RichEditExTest, FindTextForwardBackwardAndItsOptions) {
  Edit.ReplaceSel(QStringLiteral("Cat cat category CAT"));
  const int all = Edit.TextLength() + 1;
  const struct {
    const char* Text;
    int Start;
    int Length;
    TRichSearchType Options;
    int Found;
  } cases[] = {
      {"cat", 0, all, 0, 0},
      {"cat", 1, all, 0, 4},
      {"cat", 0, all, stMatchCase, 4},
      {"cat", 5, all, stWholeWord, 17},
      {"CAT", 5, all, stWholeWord | stMatchCase, 17},
      {"cat", 5, 3, 0, -1},  // the range ends before "category" is complete
      {"cat", 20, 21, stBackward, 17},
      {"cat", 17, 18, stBackward, 8},
      {"cat", 8, 9, stBackward | stWholeWord, 4},
      {"cat", 4, 5, stBackward | stMatchCase, -1},
      {"cat", 17, 5, stBackward, -1},  // 8 lies before the range
      {"dog", 0, all, 0, -1},
      {"", 0, all, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Edit.FindText(QString::fromUtf8(c.Text), c.Start, c.Length, c.Options), c.Found)
        << c.Text << " from " << c.Start << " options " << c.Options;
  // With stSetSelection the match also becomes the selection, all three characters of it.
  EXPECT_EQ(Edit.FindText("cat", 1, all, stSetSelection), 4);
  EXPECT_EQ(Edit.SelStart(), 4);
  EXPECT_EQ(Edit.SelLength(), 3);
}

// The searched text stands at 1, 5 and 9. Each search goes on from the current selection, and
// there is no wrapping round: past the last match it fails and reports the text.
TEST_F(RichEditExTest, DialogSearchesGoDownAndUpAndSayWhenNothingIsFound) {
  Edit.ReplaceSel(QStringLiteral("一二三 一二三 一二三"));
  QStringList notFound;
  QObject::connect(&Edit, &TRichEditEx::FindTextNotFound, [&](const QString& t) { notFound << t; });
  EXPECT_FALSE(Edit.CanFindNext());
  // Without an earlier search this returns false and reports nothing; the list checked further
  // down holds just the one later failure.
  EXPECT_FALSE(Edit.FindNext());
  Edit.SetSelection(0, 0, false);
  TFindDialog* dialog = Edit.FindDialog(QStringLiteral("二三"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->rbUp->isEnabled());  // searching up is offered
  emit dialog->Find();
  EXPECT_EQ(Edit.SelStart(), 1);
  EXPECT_TRUE(Edit.CanFindNext());
  EXPECT_TRUE(Edit.FindNext());
  EXPECT_EQ(Edit.SelStart(), 5);
  EXPECT_TRUE(Edit.FindNext());
  EXPECT_EQ(Edit.SelStart(), 9);
  EXPECT_FALSE(Edit.FindNext());
  EXPECT_EQ(notFound, QStringList{QStringLiteral("二三")});
  EXPECT_EQ(Edit.SelStart(), 9);  // a failed search leaves the selection
  // The direction is taken from the dialog at each search, so the open dialog turns the next
  // FindNext round without a new Find.
  dialog->SetDown(false);
  EXPECT_TRUE(Edit.FindNext());
  EXPECT_EQ(Edit.SelStart(), 5);
  EXPECT_TRUE(Edit.FindNext());
  EXPECT_EQ(Edit.SelStart(), 1);
  EXPECT_FALSE(Edit.FindNext());
  EXPECT_EQ(notFound.size(), 2);

  // The replace dialog takes over the find dialog's text.
  TReplaceDialog* replace = Edit.ReplaceDialog();
  EXPECT_EQ(replace->FindText(), QStringLiteral("二三"));
  replace->close();
  EXPECT_FALSE(replace->isVisible());
}

// The searched character stands at 0, 4 and 8. Its replacement is one character longer, so after
// the first replace the next match has moved from 4 to 5.
TEST_F(RichEditExTest, ReplaceReplacesTheFindAndSearchesOnReplaceAllIsOneUndoStep) {
  Edit.ReplaceSel(QStringLiteral("红 绿 红 蓝 红"));
  Edit.SetSelection(0, 0, false);
  TReplaceDialog* dialog = Edit.ReplaceDialog(QStringLiteral("红"), QStringLiteral("黄色"));
  // The first press finds, the next replace and find on.
  emit dialog->Replace();
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("红 绿 红 蓝 红"));
  EXPECT_EQ(Edit.SelStart(), 0);
  emit dialog->Replace();
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("黄色 绿 红 蓝 红"));
  EXPECT_EQ(Edit.SelStart(), 5);
  EXPECT_EQ(Edit.SelLength(), 1);

  // Two matches are left, and the single undo below must restore both of them.
  EXPECT_EQ(Edit.ReplaceAllFromDialog(dialog), 2);
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("黄色 绿 黄色 蓝 黄色"));
  Edit.Undo();
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("黄色 绿 红 蓝 红"));

  // Replacing by a text holding the searched one ends; nothing found says so.
  QStringList notFound;
  QObject::connect(&Edit, &TRichEditEx::FindTextNotFound, [&](const QString& t) { notFound << t; });
  dialog->SetFindText(QStringLiteral("蓝"));
  dialog->SetReplaceText(QStringLiteral("蓝蓝"));
  EXPECT_EQ(Edit.ReplaceAllFromDialog(dialog), 1);
  dialog->SetFindText(QStringLiteral("紫"));
  EXPECT_EQ(Edit.ReplaceAllFromDialog(dialog), 0);
  EXPECT_EQ(notFound, QStringList{QStringLiteral("紫")});
  EXPECT_EQ(Edit.toPlainText(), QStringLiteral("黄色 绿 红 蓝蓝 红"));
}

// Going above puts the dialog's top at text top - 20 - height: 200 - 20 - 150 = 30. For a text at
// 120 that would be -50, off the screen, so the dialog goes to 120 + 40 = 160.
TEST(PlaceFindDialogTest, MovesTheDialogOffTheFoundText) {
  const QRect dialog(100, 100, 300, 150);  // 100..249 high
  const struct {
    QRect Text;
    QPoint Expected;
  } cases[] = {
      {QRect(500, 500, 50, 30), QPoint(100, 100)},   // not covered: stays
      {QRect(120, 200, 50, 30), QPoint(100, 30)},    // room above: bottom 20 above the text
      {QRect(120, 120, 50, 30), QPoint(100, 160)},   // no room above: 40 below the text top
      {QRect(50, 90, 60, 30), QPoint(100, 130)},     // bottom-right corner covered
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceFindDialog(dialog, c.Text, 1000), c.Expected) << c.Text.y();
  // Neither above nor below fits: it stays.
  EXPECT_EQ(PlaceFindDialog(dialog, QRect(120, 120, 50, 30), 200), QPoint(100, 100));
}

TEST_F(RichEditExTest, IndentLineSpacingBulletsAlignmentAndStyle) {
  Edit.ReplaceSel(QStringLiteral("段落一\r段落二"));
  Edit.SetSelection(0, 0, false);
  EXPECT_EQ(Edit.ParaFirstIndent(), 0);
  Edit.SetParaFirstIndent(1000);
  EXPECT_EQ(Edit.ParaFirstIndent(), 1000);
  Edit.SetParaFirstIndent(0);
  EXPECT_EQ(Edit.ParaFirstIndent(), 0);

  // Ends with 1.0, so going back to single spacing is tested as well as widening it.
  for (double f : {1.5, 2.0, 1.0}) {
    Edit.SetLineSpacing(f);
    EXPECT_DOUBLE_EQ(Edit.LineSpacing(), f);
  }
  // Position 3 is the paragraph end, so a selection up to 5 reaches one character into the second
  // paragraph, which is enough for paragraph formatting to apply to it.
  Edit.SetSelection(0, 5, false);  // both paragraphs
  Edit.SetParaBullet(true);
  EXPECT_TRUE(Edit.ParaBullet());
  // Looks at the second paragraph in the document itself, since ParaBullet gives one answer for
  // the whole selection.
  EXPECT_TRUE(Edit.document()->lastBlock().textList());
  Edit.SetParaBullet(false);
  EXPECT_FALSE(Edit.ParaBullet());
  EXPECT_FALSE(Edit.document()->lastBlock().textList());

  Edit.SetParaAlignment(TParaAlign::Center);
  EXPECT_EQ(Edit.ParaAlignment(), TParaAlign::Center);
  Edit.SetParaAlignment(TParaAlign::Right);
  EXPECT_EQ(Edit.ParaAlignment(), TParaAlign::Right);

  Edit.SetSelection(0, 2, false);
  Edit.SetSelBold(true);
  Edit.SetSelItalic(true);
  Edit.SetSelFontSize(18);
  Edit.SetSelFontName(QStringLiteral("黑体"));
  Edit.SetSelColor(0x0000FF);  // red in 0x00BBGGRR
  EXPECT_TRUE(Edit.SelBold());
  EXPECT_TRUE(Edit.SelItalic());
  EXPECT_FALSE(Edit.SelUnderline());
  EXPECT_EQ(Edit.SelFontSize(), 18);
  EXPECT_EQ(Edit.SelFontName(), QStringLiteral("黑体"));
  EXPECT_EQ(Edit.currentCharFormat().foreground().color(), QColor(255, 0, 0));
  // The default colour removes the foreground property instead of writing a colour, so the text
  // carries none of its own.
  Edit.SetSelColor(clDefault);
  Edit.SetSelection(0, 2, false);
  EXPECT_FALSE(Edit.currentCharFormat().hasProperty(QTextFormat::ForegroundBrush));
  EXPECT_TRUE(Edit.SelBold());  // clearing the colour kept the rest
}
