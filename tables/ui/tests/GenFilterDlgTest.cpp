// The filter pop-ups of the general row table offscreen: the value list opened from the table,
// "交换选择" inverting the ticks, "确认" applying the filter through message 2100; the condition
// pop-up storing its text.
#include "tables/ui/GenFilterDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/process/Bindings.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/gen/GenTableUi.h"
#include "tables/tests/GenTestSupport.h"
#include "testsupport/QtTestApp.h"
#include "base/ui/kit/QtText.h"

namespace {


using gen_test::Kept;

TEST(GenFilterDlg, ValueListSwapAndConfirm) {
  EnsureQtApp();
  Bindings().Bind<BGenTableUi>(MakeGenTableUi());
  gen_test::TGenProject p;
  gen_test::AddRows(*p.table, {{1, "土方工程"}, {1, "砌体工程"}, {1, "钢筋工程"}, {1, "土方工程"}});
  p.table->ReSetLineNum();
  p.table->ShowFilterPick(kGenColXmmc1, TRect{100, 100, 300, 118});
  TGenFilterPopup* popup = GenFilterPopupOf(*p.table);
  auto* dlg = qobject_cast<TSelectItemsDlg*>(popup);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->size(), QSize(230, 300));
  EXPECT_TRUE(dlg->windowFlags() & Qt::Popup);
  ASSERT_EQ(dlg->ItemList->count(), 3);
  EXPECT_FALSE(dlg->AllCheck->isChecked());
  QTest::mouseClick(dlg->SwapBtn, Qt::LeftButton);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg->ItemList->item(i)->checkState(), Qt::Checked) << i;
  EXPECT_TRUE(dlg->AllCheck->isChecked());
  // Untick 砌体工程: "全部" follows, the items stay.
  QListWidgetItem* masonry = dlg->ItemList->findItems(Q("砌体工程"), Qt::MatchExactly).value(0);
  ASSERT_NE(masonry, nullptr);
  masonry->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(dlg->AllCheck->isChecked());
  QTest::mouseClick(dlg->SwapBtn, Qt::LeftButton);
  EXPECT_EQ(masonry->checkState(), Qt::Checked);
  EXPECT_EQ(dlg->ItemList->item(0)->checkState(), Qt::Unchecked);
  dlg->grab().save(PngPath("GenSelectItemsDlg"));
  QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Kept(*p.table), "砌体工程");
  EXPECT_EQ(p.table->GetFilterCol(kGenColXmmc1)->Filter, "(过滤)");
  EXPECT_EQ(GenFilterPopupOf(*p.table), nullptr);
  // Changing the current cell closes an open pop-up without applying it.
  p.table->ShowFilterPick(kGenColXmmc1, TRect{100, 100, 300, 118});
  ASSERT_NE(GenFilterPopupOf(*p.table), nullptr);
  p.table->SetCurPos(2, 3);
  QApplication::processEvents();
  EXPECT_EQ(GenFilterPopupOf(*p.table), nullptr);
  EXPECT_EQ(Kept(*p.table), "砌体工程");
}

TEST(GenFilterDlg, ConditionPopup) {
  EnsureQtApp();
  Bindings().Bind<BGenTableUi>(MakeGenTableUi());
  gen_test::TGenProject p;
  gen_test::AddRows(*p.table, {{1, "甲", "5"}, {1, "乙", "40"}, {1, "丙", "600"}});
  p.table->ReSetLineNum();
  p.table->ShowFilterPick(kGenColAmount, TRect{100, 100, 300, 118});
  auto* dlg = qobject_cast<TFilterExpressDlg*>(GenFilterPopupOf(*p.table));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->size(), QSize(254, 299));
  EXPECT_EQ(dlg->OpList->count(), 7);
  EXPECT_FALSE(dlg->OpList->isEnabled());
  dlg->ExpEdit->setText(Q("(>=30 and < 50 ) or (>500)"));
  dlg->grab().save(PngPath("GenFilterExpressDlg"));
  QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Kept(*p.table), "乙 丙");
}

}  // namespace
