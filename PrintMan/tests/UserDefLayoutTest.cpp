// Steps of the template layout that prepare the page model: the levels and definition nodes of
// rows, and the total definitions taken from the total and subtotal rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PrintMan/reports/UserDefReport.h"
#include "ReportTestSupport.h"
#include "print/devices/PageRecords.h"
#include "print/tables/PrnTable.h"
#include "testsupport/ExceptionText.h"

namespace printman {

namespace {

constexpr const char* kLayoutSample = R"(<VqDataPacket Name="P">
  <Items _ItemType="Item"><Item Mc="m" _AtrAlias="名称=Mc"/></Items>
</VqDataPacket>)";

void LoadSample(TUserDefReportBase& t) {
  platform::XmlDocument doc;
  doc.LoadText(kLayoutSample);
  t.DataSource().LoadFromXml(doc.DocumentElement(), "", 0);
}

// A template of rows x cols over the sample whose first row repeats for every item; every row
// prints in the body.
void ItemTemplate(TUserDefReportBase& t, int32_t rows, int32_t cols) {
  LoadSample(t);
  t.SetRowCount(rows);
  t.SetColCount(cols);
  t.RowRpt(1)->DataSource = "Items.Item";
  t.RowRpt(1)->Level = 1;
  for (int32_t r = 1; r <= rows; ++r) t.RowRpt(r)->PageType = tptBody;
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

namespace {

// Each printed line of the body block: "o<rows>x<cols>" for a merge origin, "c" for a covered
// cell, "." for a plain one.
std::string MergeShape(const TPrnTable& pages) {
  std::string out;
  for (const auto& block : pages.PageData) {
    EXPECT_TRUE(block->MergesValid()) << "no printed cell belongs to two merges";
    for (int r = 1; r <= block->RowCount(); ++r) {
      for (int c = 1; c <= block->ColCount(); ++c) {
        const auto& s = block->GetCell(c, r)->Style;
        out += c > 1 ? " " : "";
        if (s.OftTop || s.OftLeft) out += "c";
        else if (s.ExtRows || s.ExtCols) out += "o" + std::to_string(s.ExtRows) + "x" + std::to_string(s.ExtCols);
        else out += ".";
      }
      out += "\n";
    }
  }
  return out;
}

}  // namespace

// A repeated pair of rows with a merge: without a flag the merge of the first item keeps
// growing over every later item, and the later items' own merges, which would start inside
// it, are not started (their cells are covered by the growing one); with IsDisRowExtend each
// item starts its own.
TEST(UserDefLayout, MergesOfRepeatedRowsNeverOverlap) {
  report_test::RegisterReportClass();
  platform::XmlDocument data;
  data.LoadText(R"(<VqDataPacket><Items><Item Mc="a"/><Item Mc="b"/><Item Mc="c"/></Items></VqDataPacket>)");
  struct Case {
    const char* name;
    std::function<void(TUserDefReportBase&)> merges;
    const char* shape;
  } cases[] = {
      {"two-row merge grows over all items",
       [](TUserDefReportBase& t) {
         t.GetCell(1, 1)->Style().ExtRows = 1;
         t.GetCell(1, 2)->Style().OftTop = -1;
       },
       "o5x0 . .\nc . .\nc . .\nc . .\nc . .\nc . .\n"},
      {"IsDisRowExtend restarts it for every item",
       [](TUserDefReportBase& t) {
         t.GetCell(1, 1)->Style().ExtRows = 1;
         t.GetCell(1, 1)->SetFlag(cfDisRowExtend, true);
         t.GetCell(1, 2)->Style().OftTop = -1;
       },
       "o1x0 . .\nc . .\no1x0 . .\nc . .\no1x0 . .\nc . .\n"},
      {"IsRowExtend grows a one-row merge over the repeats of its row",
       [](TUserDefReportBase& t) {
         t.RowRpt(2)->PageType = kNoPageType;
         t.GetCell(1, 1)->Style().ExtCols = 1;
         t.GetCell(1, 1)->SetFlag(cfRowExtend, true);
         t.GetCell(2, 1)->Style().OftLeft = -1;
       },
       "o2x1 c .\nc c .\nc c .\n"},
      {"a one-row merge without IsRowExtend stays one row",
       [](TUserDefReportBase& t) { t.GetCell(2, 2)->Style().ExtCols = 1, t.GetCell(3, 2)->Style().OftLeft = -1; },
       ". . .\n. o0x1 c\n. . .\n. o0x1 c\n. . .\n. o0x1 c\n"},
  };
  for (const Case& k : cases) {
    TUserDefReportBase t(nullptr);
    ItemTemplate(t, 2, 3);
    t.SetCellValue(1, 1, "[名称]");
    k.merges(t);
    TPrnTable pages(nullptr);
    t.CreatePages(TUserDefReportBase::GetRootNode(data), pages, false);
    EXPECT_EQ(MergeShape(pages), k.shape) << k.name;
  }
}

// User attributes of a bound cell whose value starts with "[" are evaluated for every printed
// line (the value's quotes escaped); other attributes, and cells whose binding has none such,
// keep their definition as it is. Two cells share one binding text, so each line's values
// must be its own.
TEST(UserDefLayout, BoundCellsEvaluateTheirUserAttributesOnEveryLine) {
  report_test::RegisterReportClass();
  platform::XmlDocument data;
  data.LoadText(R"(<VqDataPacket><Items><Item Mc="a"/><Item Mc='b"c'/></Items></VqDataPacket>)");
  auto bindText = [](const std::string& attribs) {
    TDataBindDef def;
    def.Hint = "h";
    def.UserAttribs = attribs;
    return def.GetXMLText();
  };
  const std::string evaluated = bindText("Tip=[名称]\r\nKind=plain\r\nEmpty=");
  const std::string constant = bindText("Kind=plain");
  TUserDefReportBase t(nullptr);
  ItemTemplate(t, 1, 3);
  for (int c = 1; c <= 3; ++c) {
    t.GetCell(c, 1)->SetFlag(cfDataBind, true);
    t.GetCell(c, 1)->SetValue("[名称]");
    t.GetCell(c, 1)->SetDataSource(c < 3 ? evaluated : constant);
  }
  TPrnTable pages(nullptr);
  t.CreatePages(TUserDefReportBase::GetRootNode(data), pages, false);
  ASSERT_EQ(pages.PageData.size(), 1u);
  const TPrnPage& body = *pages.PageData[0];
  ASSERT_EQ(body.RowCount(), 2);
  const char* const tips[] = {R"(Tip="a")", R"(Tip="b&#34;c")"};
  for (int r = 1; r <= 2; ++r) {
    const std::string line = bindText(std::string(tips[r - 1]) + "\r\nKind=plain\r\nEmpty=");
    EXPECT_EQ(body.GetCell(1, r)->DataSource, line) << r;
    EXPECT_EQ(body.GetCell(2, r)->DataSource, line) << r;
    EXPECT_EQ(body.GetCell(3, r)->DataSource, constant) << r;
    EXPECT_EQ(body.GetCell(1, r)->Express, "Items/Item[" + std::to_string(r) + "]/@Mc");
  }
}

}  // namespace printman

namespace printman {

// A total row below a nested list takes that list's level, yet prints once whatever the lists
// hold: with no sub-item anywhere it still goes into its own block, at its template height, so
// the form's 合计 line is as high as the template makes it and keeps its rules.
TEST(UserDefLayout, ATotalRowBelowAnEmptyListStillPrints) {
  report_test::RegisterReportClass();
  const char* sample = R"(<VqDataPacket Name="P">
  <Items _ItemType="Item"><Item Mc="m" _AtrAlias="名称=Mc">
    <Subs _ItemType="Sub"><Sub Code="c" _AtrAlias="编码=Code"/></Subs></Item></Items>
</VqDataPacket>)";
  struct TCase {
    const char* what;
    const char* data;
  };
  const TCase cases[] = {
      {"no item has sub-items", R"(<VqDataPacket Name="P"><Items><Item Mc="甲"><Subs/></Item><Item Mc="乙"/></Items></VqDataPacket>)"},
      {"the first item has sub-items",
       R"(<VqDataPacket Name="P"><Items><Item Mc="甲"><Subs><Sub Code="1"/></Subs></Item></Items></VqDataPacket>)"},
      {"no item at all", R"(<VqDataPacket Name="P"><Items/></VqDataPacket>)"},
  };
  for (const TCase& c : cases) {
    TUserDefReportBase t(nullptr);
    platform::XmlDocument sampleDoc;
    sampleDoc.LoadText(sample);
    t.DataSource().LoadFromXml(sampleDoc.DocumentElement(), "", 0);
    t.SetRowCount(3);
    t.SetColCount(2);
    t.RowRpt(1)->DataSource = "Items.Item";
    t.RowRpt(1)->Level = 1;
    t.RowRpt(2)->DataSource = "Subs.Sub";
    t.RowRpt(2)->Level = 2;
    t.RowRpt(3)->PageType = tptTotal;
    t.SetCellValue(1, 3, "合计");
    t.SetCellValue(2, 3, "[2]");
    for (int32_t r = 1; r <= 3; ++r) {
      if (r < 3) t.RowRpt(r)->PageType = tptBody;
      t.RowRpt(r)->SetHeight(r == 3 ? 80 : 56);
    }
    t.SetOptionBit(uoUseTotalFmtDef, true);
    t.BaseFontSize = 32;
    platform::XmlDocument data;
    data.LoadText(c.data);
    TPrnTable pages(nullptr);
    t.CreatePages(TUserDefReportBase::GetRootNode(data), pages, false);
    const TPrnPage* total = nullptr;
    for (const auto& block : pages.PageData)
      if (block->PageType == prtTotal) total = block.get();
    ASSERT_NE(total, nullptr) << c.what;
    ASSERT_EQ(total->RowCount(), 1) << c.what;
    EXPECT_EQ(total->GetRow(1)->Height, 80) << c.what;
    EXPECT_EQ(total->GetCell(1, 1)->Value, "合计") << c.what;
  }
}

}  // namespace printman
