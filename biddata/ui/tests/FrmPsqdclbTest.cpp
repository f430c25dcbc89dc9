// The reviewed-items frame in its Qt form: the item table without level buttons above the
// material table, the lower panel following the current item and the splitter's button.
#include <gtest/gtest.h>

#include <QTest>

#include "doc/model/Doc.h"
#include "base/ui/controls/SplitterEx.h"
#include "biddata/frames/PsqdclFrame.h"
#include "biddata/ui/FrmPsqdclb.h"
#include "biddata/ui/BidFrameForms.h"
#include "biddata/ui/QdXmmxbView.h"
#include "tables/ui/GridTableView.h"
#include "tables/ui/TableTheme.h"
#include "testsupport/QtTestApp.h"

namespace {

void AddItem(TPsqdclFrame& frame, const std::string& code, const std::string& name, int materials) {
  auto rec = std::make_unique<TQdbRec>();
  rec->deep = 1, rec->QdType = 2, rec->Xmbm = code, rec->Xmmc = name;
  for (int i = 0; i < materials; ++i) {
    auto material = std::make_unique<TRcjRec>();
    material->Cldm = "C" + std::to_string(i + 1);
    material->Clmc = "钢筋" + std::to_string(i + 1);
    material->Dw = "t";
    rec->childs.push_back(std::move(material));
  }
  frame.QdmxTable()->recs()->Add(std::move(rec));
  frame.QdmxTable()->RowsChanged();
}

TEST(FrmPsqdclb, TheMaterialsOfTheCurrentItemShowBelowIt) {
  EnsureQtApp();
  Bindings().Bind<BGridViewFactory>(MakeGridTableView);
  Bindings().Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
  Bindings().Bind<BQdXmmxbViewFactory>(MakeQdXmmxbView);
  Bindings().Bind<BFrmPsqdclb>(MakeFrmPsqdclb);
  TDoc doc;
  auto frame = std::make_unique<TPsqdclFrame>(&doc);
  AddItem(*frame, "010515001001", "现浇构件钢筋", 3);
  AddItem(*frame, "010515002001", "预制构件钢筋", 0);
  auto window = std::make_unique<TBidViewPanel>();
  window->resize(900, 520);
  frame->DockToWindow(window.get(), true);
  window->show();
  QApplication::processEvents();
  auto* form = dynamic_cast<TFrmPsqdclb*>(frame->View());
  ASSERT_NE(form, nullptr);
  auto* itemView = dynamic_cast<TQdXmmxbView*>(frame->QdmxTable()->View());
  ASSERT_NE(itemView, nullptr);
  EXPECT_FALSE(itemView->ToolPanel()->Visible());  // no level buttons in this frame
  EXPECT_EQ(itemView->parentWidget(), dynamic_cast<QWidget*>(form->Panel1()));
  auto* materialView = dynamic_cast<QWidget*>(frame->ClmxTable()->View());
  ASSERT_NE(materialView, nullptr);
  EXPECT_EQ(materialView->parentWidget(), dynamic_cast<QWidget*>(form->PnlBot()));

  TQdXmmxb& items = *frame->QdmxTable();
  items.SetCurPos(items.GetRecRow(items.RecByIndex(0)), 2);
  EXPECT_EQ(frame->ClmxTable()->RecCount(), 3);
  EXPECT_TRUE(form->BotVisible());
  EXPECT_TRUE(form->Splitter1Visible());
  QApplication::processEvents();
  form->grab().save(PngPath(QStringLiteral("FrmPsqdclb")));

  // The button closes the panel; the next item keeps it closed, the splitter stays.
  QTest::mouseClick(form->SplitterEx1(), Qt::LeftButton, Qt::NoModifier, form->SplitterEx1()->BtnBound().center());
  EXPECT_FALSE(form->BotVisible());
  items.SetCurPos(items.GetRecRow(items.RecByIndex(1)), 2);
  EXPECT_FALSE(form->BotVisible());
  EXPECT_TRUE(form->Splitter1Visible());
  // A row without an item hides both.
  items.SetCurPos(items.RowCount() + 3, 2);
  EXPECT_FALSE(form->Splitter1Visible());

  window.reset();  // the window frees the form first
  EXPECT_EQ(frame->View(), nullptr);
  EXPECT_EQ(frame->ClmxTable()->View(), nullptr);
  frame.reset();
}

}  // namespace
