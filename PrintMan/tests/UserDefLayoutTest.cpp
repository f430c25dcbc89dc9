// Steps of the template layout that prepare the page model: the levels and definition nodes of
// rows, and the total definitions taken from the total and subtotal rows.
#include <gtest/gtest.h>

#include <string>

#include "PrintMan/UserDefReport.h"
#include "ReportTestSupport.h"
#include "print/PrnTable.h"
#include "testsupport/ExceptionText.h"

using namespace printman;

namespace {

constexpr const char* kSample = R"(<VqDataPacket Name="P">
  <Items _ItemType="Item"><Item Mc="m" _AtrAlias="名称=Mc"/></Items>
</VqDataPacket>)";

void LoadSample(TUserDefReportBase& t) {
  platform::XmlDocument doc;
  doc.LoadText(kSample);
  t.DataSource().LoadFromXml(doc.DocumentElement(), "", 0);
}

}  // namespace

TEST(UserDefLayout, InitialLevelGivesRowsTheirLevelAndNode) {
  report_test::RegisterReportClass();
  TUserDefReportBase t(nullptr);
  LoadSample(t);
  t.SetRowCount(4);
  t.RowRpt(2)->DataSource = "Items.Item";
  t.RowRpt(2)->Level = 1;
  t.RowRpt(3)->Level = 7;  // unbound: takes the level of row 2
  t.InitialLevel();
  EXPECT_EQ(t.RowRpt(1)->Level, 0);
  EXPECT_EQ(t.RowRpt(1)->DefNode, &t.DataSource());
  EXPECT_EQ(t.RowRpt(3)->Level, 1);
  EXPECT_EQ(t.RowRpt(3)->DefNode, t.DataSource().GetNode("VqDataPacket.Items.Item"));
  t.RowRpt(4)->DataSource = "Nothing.X";
  t.RowRpt(4)->Level = 1;
  EXPECT_EQ(MessageOf([&] { t.InitialLevel(); }), "数据源定义错误:4 : Nothing.X");
}

TEST(UserDefLayout, TotalsComeFromTheLastTotalAndSubtotalRows) {
  report_test::RegisterReportClass();
  TUserDefReportBase t(nullptr);
  t.SetRowCount(4);
  t.SetColCount(4);
  // An earlier total row is replaced by the last one.
  t.RowRpt(1)->PageType = tptTotal;
  t.SetCellValue(2, 1, "[3]");
  t.RowRpt(2)->PageType = tptTotal;
  t.SetCellValue(1, 2, "合计");
  t.SetCellValue(3, 2, "[2]");
  t.SetCellValue(4, 2, "[x]");
  t.GetCell(3, 2)->SetAlignH(halRight);
  t.GetCell(4, 2)->SetAlignH(halCenter);
  t.RowRpt(3)->PageType = tptSubTotal;
  t.SetCellValue(1, 3, "小计");
  t.SetCellValue(3, 3, "x");  // a summed column: emptied
  t.Options = uoIsTotal2 | uoUseTotalFmtDef;

  TPrnTable pages(nullptr);
  for (int c = 0; c < 4; ++c) pages.AddNewField(50, TFieldAlign{}, "");
  t.AnsysTotal(pages);
  ASSERT_EQ(pages.Total.ColCount(), 3);
  EXPECT_EQ(pages.Total.GetTotalRec(0)->sou, 2);
  EXPECT_EQ(pages.Total.GetTotalRec(0)->dec, 2);
  EXPECT_EQ(pages.Total.GetTotalRec(1)->sou, 3);
  EXPECT_EQ(pages.Total.GetTotalRec(1)->dec, 0);
  const TTotalRec* text = pages.Total.GetTotalRec(2);
  EXPECT_EQ(text->tp, tttText);
  EXPECT_EQ(text->sou, 0);
  EXPECT_EQ(text->txt, "合计||||");
  EXPECT_EQ(text->pgtxt, "小计||||");
  EXPECT_EQ(text->pgtxt2, "合计||||");
  EXPECT_TRUE(pages.Total.HaveSubTotal);
  EXPECT_TRUE(pages.Total.HaveSubTotal2);
  EXPECT_EQ(pages.Options & kUseTotalFmtDef, kUseTotalFmtDef);
  EXPECT_EQ(pages.SetFieldAlign(2, "L"), "R");
  EXPECT_EQ(pages.SetFieldAlign(3, "L"), "M");

  // Without a total row the totals are cleared.
  t.RowRpt(1)->PageType = tptBody;
  t.RowRpt(2)->PageType = tptBody;
  t.AnsysTotal(pages);
  EXPECT_EQ(pages.Total.ColCount(), 0);
}
