#include "tables/ui/SearchDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>

#include "base/ui/kit/CjkFonts.h"
#include "tables/grid/GridFind.h"
#include "tables/tests/TestGridTable.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

class SearchDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    view.SetRowCount(6);
    table.Rows = 5;
    table.SetView(&view);
    table.SetCell(2, 1, "Total 合计");
    table.SetCell(4, 3, "total");
    table.SetCell(5, 0, "=SUM(A1)");
    view.SetCurrentCell(0, 1);
  }
  testing_support::TempUserFolders folders;
  TRecordingGridView view;
  TTestGridTable table;
};

// The dialog uses the system's dialog font, and the direction buttons sit in a captioned box
// with room around them.
TEST_F(SearchDlgTest, DialogFontAndCaptionedDirectionBox) {
  TSearchDlg dialog(table);
  EXPECT_EQ(dialog.font(), DialogFont());
  QRadioButton* up = nullptr;
  for (QRadioButton* b : dialog.findChildren<QRadioButton*>())
    if (b->text() == QString::fromUtf8("向上")) up = b;
  ASSERT_NE(up, nullptr);
  auto* box = qobject_cast<QGroupBox*>(up->parentWidget());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->title(), QString::fromUtf8("方向"));
  ASSERT_NE(box->layout(), nullptr);
  EXPECT_GE(box->layout()->contentsMargins().left(), 6);
  dialog.adjustSize();
  dialog.grab().save(PngPath("SearchDlg"));
}

TEST_F(SearchDlgTest, FindsTheNextCellAndMovesTheGridThere) {
  TSearchDlg dialog(table);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("搜索"));
  EXPECT_TRUE(dialog.RBDown->isChecked());
  EXPECT_EQ(dialog.SchType->currentText(), QString::fromUtf8("按行"));
  EXPECT_EQ(dialog.CBContext->currentText(), QString::fromUtf8("值"));
  dialog.Edit1->setEditText("total");
  dialog.BitBtn1->click();
  EXPECT_EQ(view.Row(), 4);
  EXPECT_EQ(view.Col(), 3);
  EXPECT_EQ(table.CurRow(), 4);
  // Ignoring case, searching from the top of the table finds the first one.
  dialog.CBCase->setChecked(true);
  dialog.RadioButton1->setChecked(true);
  dialog.BitBtn1->click();
  EXPECT_EQ(view.Row(), 2);
  EXPECT_EQ(view.Col(), 1);
  // Stored texts with "公式", upward by columns.
  dialog.CBContext->setCurrentIndex(1);
  dialog.Edit1->setEditText("sum(");
  dialog.RadioButton1->setChecked(true);
  dialog.SchType->setCurrentIndex(1);
  dialog.BitBtn1->click();
  EXPECT_EQ(view.Row(), 5);
  EXPECT_EQ(view.Col(), 0);
}

TEST_F(SearchDlgTest, NothingFoundLeavesTheCellAndSaysSo) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TSearchDlg dialog(table);
  view.SetCurrentCell(2, 3);
  dialog.Edit1->setEditText("不存在");
  dialog.BitBtn1->click();
  EXPECT_EQ(view.Row(), 3);
  EXPECT_EQ(view.Col(), 2);
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "找不到匹配的文字");
}

TEST_F(SearchDlgTest, HistoryIsKeptAcrossDialogs) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  {
    TSearchDlg dialog(table);
    for (const char* text : {"甲", "乙", "甲"}) {
      dialog.Edit1->setEditText(QString::fromUtf8(text));
      dialog.BitBtn1->click();
    }
    ASSERT_EQ(dialog.Edit1->count(), 2);
    EXPECT_EQ(dialog.Edit1->itemText(0), QString::fromUtf8("甲"));
  }
  EXPECT_EQ(LoadSearchHistory(), (std::vector<std::string>{"甲", "乙"}));
  TSearchDlg again(table);
  EXPECT_EQ(again.Edit1->count(), 2);
  EXPECT_EQ(again.Edit1->itemText(1), QString::fromUtf8("乙"));
}

TEST_F(SearchDlgTest, SearchCommandOpensTheInstalledDialog) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  Bindings().Bind<BGridSearchDialog>(ShowSearchDlg);
  bool shown = false;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<TSearchDlg*>(w);
    shown = dialog != nullptr;
    if (!dialog) return;
    dialog->Edit1->setEditText("合计");
    dialog->RadioButton1->setChecked(true);
    dialog->BitBtn1->click();
    dialog->resize(dialog->sizeHint());
    RenderToPng(*dialog, PngPath("SearchDlg"));
    dialog->BitBtn2->click();
  });
  table.SearchClick();
  Bindings().Unbind<BGridSearchDialog>();
  EXPECT_TRUE(shown);
  EXPECT_EQ(view.Row(), 2);
}

}  // namespace
