// The bill-of-quantities frame in its Qt form: the item table in Panel1, the memos of the current
// item, the splitters' size buttons that open the memo panels and store it in the frame, and the
// form going away before its frame.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "doc/model/Doc.h"
#include "base/ui/controls/SplitterEx.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/ui/FrmQdInfo.h"
#include "biddata/ui/BidFrameForms.h"
#include "biddata/ui/QdXmmxbView.h"
#include "tables/ui/GridTableView.h"
#include "tables/ui/TableTheme.h"
#include "testsupport/QtTestApp.h"

namespace {

void AddQdInfoItem(TQdXmmxb& table, int deep, int type, const std::string& name, const std::string& xmtz,
             const std::string& gznr) {
  auto rec = std::make_unique<TQdbRec>();
  rec->deep = deep, rec->QdType = type, rec->Xmmc = name, rec->Xmtz = xmtz, rec->Gznr = gznr;
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
}

void ClickButton(TSplitterEx* splitter) {
  QTest::mouseClick(splitter, Qt::LeftButton, Qt::NoModifier, splitter->BtnBound().center());
}

class FrmQdInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    Bindings().Bind<BGridViewFactory>(MakeGridTableView);
    Bindings().Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
    Bindings().Bind<BQdXmmxbViewFactory>(MakeQdXmmxbView);
    Bindings().Bind<BFrmQdInfo>(MakeFrmQdInfo);
    frame = std::make_unique<TGcsjFrame>(&doc);
    TQdXmmxb& items = *frame->QdmxTable();
    AddQdInfoItem(items, 1, 1, "土石方工程", "", "");
    AddQdInfoItem(items, 2, 2, "挖一般土方", "1.土壤类别:三类土\n2.挖土深度:2m内", "1.排地表水\n2.土方开挖");
    AddQdInfoItem(items, 2, 2, "回填方", "密实度要求:满足设计", "回填、夯实");
    window = std::make_unique<TBidViewPanel>();
    window->resize(760, 420);
    frame->DockToWindow(window.get(), true);
    window->show();
    QApplication::processEvents();
    form = dynamic_cast<TFrmQdInfo*>(frame->View());
  }
  void TearDown() override {
    frame.reset();
    window.reset();
  }

  TDoc doc;
  std::unique_ptr<TGcsjFrame> frame;
  std::unique_ptr<TBidViewPanel> window;
  TFrmQdInfo* form = nullptr;
};

TEST_F(FrmQdInfoTest, TheSplitterButtonsOpenTheMemosOfTheCurrentItem) {
  ASSERT_NE(form, nullptr);
  auto* itemView = dynamic_cast<QWidget*>(frame->QdmxTable()->View());
  ASSERT_NE(itemView, nullptr);
  EXPECT_EQ(itemView->parentWidget(), dynamic_cast<QWidget*>(form->Panel1()));
  EXPECT_EQ(frame->CurTable(), frame->QdmxTable());
  // A new frame shows neither memo.
  EXPECT_TRUE(form->pnlBot()->isHidden());
  EXPECT_TRUE(form->pnlGznr()->isHidden());

  TQdXmmxb& items = *frame->QdmxTable();
  items.SetCurPos(items.GetRecRow(items.RecByIndex(1)), 2);
  EXPECT_EQ(form->mmoXmtz()->toPlainText(), QString::fromUtf8("1.土壤类别:三类土\n2.挖土深度:2m内"));
  EXPECT_EQ(form->mmoGznr()->toPlainText(), QString::fromUtf8("1.排地表水\n2.土方开挖"));

  ClickButton(form->SplitterEx1());
  EXPECT_FALSE(form->pnlBot()->isHidden());
  EXPECT_TRUE(form->pnlGznr()->isHidden());  // the work content only after its own button
  EXPECT_TRUE(frame->ViewXmtz);
  EXPECT_FALSE(frame->ViewGznr);
  ClickButton(form->SplitterEx2());
  EXPECT_FALSE(form->pnlGznr()->isHidden());
  EXPECT_TRUE(frame->ViewGznr);
  QApplication::processEvents();
  form->grab().save(PngPath(QStringLiteral("FrmQdInfo")));
  EXPECT_GT(form->pnlGznr()->geometry().left(), form->mmoXmtz()->mapTo(form, QPoint(0, 0)).x());

  // The stored switches come back through the frame's forming.
  frame->ViewXmtz = false;
  frame->FormView();
  EXPECT_TRUE(form->pnlBot()->isHidden());
  ClickButton(form->SplitterEx1());
  EXPECT_FALSE(form->pnlBot()->isHidden());
}

TEST_F(FrmQdInfoTest, TheFormMayGoBeforeItsFrame) {
  ASSERT_NE(form, nullptr);
  window.reset();  // the window frees the form with the item table's view inside
  EXPECT_EQ(frame->View(), nullptr);
  EXPECT_EQ(frame->QdmxTable()->View(), nullptr);
  EXPECT_EQ(frame->QdmxTable()->ShowGrid(), nullptr);
  TDocMessage current;
  current.msg = BTM_QDROWCHANGED;
  EXPECT_EQ(frame->DispatchMsg(nullptr, current), 0);
}

}  // namespace
