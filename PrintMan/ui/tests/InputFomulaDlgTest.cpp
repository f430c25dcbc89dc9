// The formula dialog driven modally: keys replace the selection at the caret, names go in by a
// double click, backspace and clear, and OK / cancel.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "PrintMan/ui/InputFomulaDlg.h"
#include "testsupport/QtTestApp.h"

TEST(InputFomulaDlg, KeysNamesBackspaceAndClear) {
  EnsureQtApp();
  std::string formula = "SL";
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<TInputFomulaDlg*>(w);
    EXPECT_EQ(d->Memo1->textCursor().selectedText().toStdString(), "SL");  // selected on load
    d->Keys[17]->click();  // 空格 replaces the selection
    d->Keys[1]->click();
    d->Keys[2]->click();
    d->Keys[13]->click();  // *
    const QPoint dj = d->ListBox1->visualItemRect(d->ListBox1->item(1)).center();
    QTest::mousePress(d->ListBox1->viewport(), Qt::LeftButton, {}, dj);
    QTest::mouseRelease(d->ListBox1->viewport(), Qt::LeftButton, {}, dj);
    QTest::mouseDClick(d->ListBox1->viewport(), Qt::LeftButton, {}, dj);
    EXPECT_EQ(d->Express(), " 12*DJ");
    d->BackBtn->click();
    EXPECT_EQ(d->Express(), " 12*D");
    RenderToPng(*d, PngPath("InputFomulaDlg"));
    d->ClearBtn->click();
    EXPECT_EQ(d->Express(), "");
    for (int tag : {15, 9, 11, 10, 5, 16}) d->Keys[tag]->click();
    d->OkBtn->click();
  });
  ASSERT_TRUE(EditFomula(formula, {"SL", "DJ"}));
  EXPECT_EQ(formula, "(9+.5)");

  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<TInputFomulaDlg*>(w);
    d->Keys[0]->click();
    d->CancelBtn->click();
  });
  EXPECT_FALSE(EditFomula(formula, {}));
  EXPECT_EQ(formula, "(9+.5)");
}
