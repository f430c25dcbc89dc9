// «适应宽度» over a report's data: what each column needs to keep its numbers, codes and words
// whole, how the paper's width is shared out, and the type made smaller when the paper is too
// narrow, down to the point where the table does not fit and is left as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrintMan/reports/ReportCells.h"
#include "PrintMan/reports/UserDefFit.h"
#include "PrintMan/reports/UserDefReport.h"
#include "ReportTestSupport.h"
#include "print/devices/PageRecords.h"
#include "print/tables/PrnTable.h"

namespace printman {

namespace {

// Layout units of a 9-point character (an ASCII one takes half), and what a cell keeps free
// beside its text: half a character and 3 units.
constexpr int32_t kFull9 = 32, kHalf9 = 16, kRoom9 = kHalf9 + 3;

struct TCellCase {
  const char* Name;
  std::string Text;
  bool Wrap;
  int32_t FontSize;
  int32_t Need;
};

}  // namespace

TEST(UserDefFit, EachColumnNeedsItsWidestPieceThatALineMayNotBreak) {
  const TCellCase cases[] = {
      {"a code", "010101001001", true, 0, 12 * kHalf9 + kRoom9},
      {"a quantity among words", "工程量 1420.500 立方米", true, 9, 8 * kHalf9 + kRoom9},
      {"Chinese breaks between characters", "平整场地", true, 0, kFull9 + kRoom9},
      {"a closing bracket stays with its word", "（C30）", true, 0, kFull9 + 3 * kHalf9 + kFull9 + kRoom9},
      {"hanging blanks do not count", "ab   ", true, 0, 2 * kHalf9 + kRoom9},
      {"every line of a text with breaks", "12\r\n123456\r1", true, 0, 6 * kHalf9 + kRoom9},
      {"soft breaks of the layout are no breaks", "010101\n001001", true, 0, 12 * kHalf9 + kRoom9},
      {"a cell that does not wrap needs its whole line", "合计 12.00", false, 0, 2 * kFull9 + 6 * kHalf9 + kRoom9},
      {"smaller type needs less", "010101001001", true, 6, 12 * 10 + 10 + 3},
  };
  for (const TCellCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrnTable pages(nullptr);
    pages.SetBaseFontSize(TUserDefReportBase::kBaseFontSize);
    auto block = std::make_unique<TPrnPage>();
    block->SetColCount(3);
    block->SetRowCount(1);
    ::TCell& cell = *block->GetCell(2, 1);
    cell.Value = c.Text;
    cell.SetIsWrap(c.Wrap);
    cell.FontSize = c.FontSize;
    // A merged cell spanning columns does not count.
    ::TCell& merged = *block->GetCell(1, 1);
    merged.Value = "0123456789012345678901234567890123456789";
    merged.Style.ExtCols = 2;
    pages.PageData.push_back(std::move(block));
    EXPECT_EQ(UnbreakableWidths(pages, 3), (std::vector<int32_t>{0, 0, c.Need, 0}));
  }
}

TEST(UserDefFit, ThePapersWidthIsSharedKeepingEveryColumnsNeed) {
  struct TCase {
    const char* Name;
    std::vector<int32_t> Widths, Needs;
    int32_t Width;
    std::vector<int32_t> Fitted;
  };
  const TCase cases[] = {
      {"in proportion when every share holds its need", {0, 100, 300}, {0, 50, 50}, 200, {0, 50, 150}},
      {"a column whose share falls short keeps its need", {0, 260, 320, 960, 210}, {0, 211, 51, 51, 147}, 1200,
       {0, 211, 210, 632, 147}},
      {"growing to a wider paper", {0, 100, 100}, {0, 0, 0}, 301, {0, 151, 150}},
      {"needs that fill the paper exactly", {0, 100, 300}, {0, 150, 50}, 200, {0, 150, 50}},
      {"needs wider than the paper", {0, 100, 300}, {0, 150, 60}, 200, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<int32_t> fitted = FitWidths(c.Widths, c.Needs, c.Width);
    EXPECT_EQ(fitted, c.Fitted);
  }
}

namespace {

// A template of one row over the items of `kFitData`: the code and the name, both wrapping,
// 25 mm and 150 mm wide, on a portrait paper `paperCm` wide without margins to speak of.
constexpr const char* kFitData = R"(<VqDataPacket>
  <Items _ItemType="Item">
    <Item Bm="010101001001" Mc="平整场地" _AtrAlias="编码=Bm,名称=Mc"/>
    <Item Bm="010101004001" Mc="挖基坑土方"/>
  </Items>
</VqDataPacket>)";

void FitTemplate(TUserDefReportBase& t, const platform::XmlDocument& data, double paperCm) {
  t.DataSource().LoadFromXml(TUserDefReportBase::GetRootNode(data), "", 0);
  t.SetRowCount(1);
  t.SetColCount(2);
  t.RowRpt(1)->DataSource = "Items.Item";
  t.RowRpt(1)->Level = 1;
  t.RowRpt(1)->PageType = tptBody;
  t.SetCellValue(1, 1, "[编码]");
  t.SetCellValue(2, 1, "[名称]");
  for (int c = 1; c <= 2; ++c) t.GetCell(c, 1)->SetFlag(cfWrap, true);
  t.SetColSize(1, GetScreenSize(250));
  t.SetColSize(2, GetScreenSize(1500));
  t.Paper.PaperWidth = paperCm;
  t.Paper.PaperHeight = 29.7;
  t.Paper.Left = t.Paper.Right = 0.15;
  t.Paper.IsPortrait = true;
}

std::vector<int32_t> LogicalWidths(TUserDefReportBase& t) {
  std::vector<int32_t> widths;
  for (int c = 1; c <= t.GetColCount(); ++c) widths.push_back(GetLogicSize(t.ColWidth(c)));
  return widths;
}

}  // namespace

// On a paper of 18 cm the code keeps its width and the name takes the rest; on 2 cm the code
// fits only in smaller type, which fitting sets; on 1.5 cm it does not fit even in 6 points:
// the template stays as it was and the text says how wide the table must be.
TEST(UserDefFit, TheTypeGetsSmallerUntilTheTableFitsOrItIsLeftAsItWas) {
  report_test::RegisterReportClass();
  platform::XmlDocument data;
  data.LoadText(kFitData);
  {
    TUserDefReportBase t(nullptr);
    FitTemplate(t, data, 18.3);
    const TFitOutcome fit = FitToPaper(t, TUserDefReportBase::GetRootNode(data));
    EXPECT_TRUE(fit.Fits);
    EXPECT_EQ(fit.Width, 1800);
    const std::vector<int32_t> widths = LogicalWidths(t);
    EXPECT_GE(widths[0], 12 * kHalf9 + kRoom9) << "the code stays whole";
    EXPECT_LE(widths[0] + widths[1], 1800);
    EXPECT_GE(widths[0] + widths[1], 1800 - 6);
    EXPECT_EQ(t.GetCell(1, 1)->Font().Size(), 9) << "the type stays";
  }
  {
    TUserDefReportBase t(nullptr);
    FitTemplate(t, data, 2.3);
    const TFitOutcome fit = FitToPaper(t, TUserDefReportBase::GetRootNode(data));
    EXPECT_TRUE(fit.Fits);
    EXPECT_EQ(fit.Width, 200);
    EXPECT_EQ(t.GetCell(1, 1)->Font().Size(), kMinFitTypeSize);
    EXPECT_EQ(t.GetCell(2, 1)->Font().Size(), kMinFitTypeSize);
    const std::vector<int32_t> widths = LogicalWidths(t);
    EXPECT_GE(widths[0], 12 * 10 + 10 + 3) << "the code stays whole in 6 points";
    EXPECT_LE(widths[0] + widths[1], 200);
  }
  {
    TUserDefReportBase t(nullptr);
    FitTemplate(t, data, 1.5);
    const std::vector<int32_t> before = LogicalWidths(t);
    const TFitOutcome fit = FitToPaper(t, TUserDefReportBase::GetRootNode(data));
    EXPECT_FALSE(fit.Fits);
    EXPECT_EQ(fit.Width, 120);
    EXPECT_EQ(fit.Needed, (12 * 10 + 10 + 3) + (21 + 10 + 3));
    EXPECT_EQ(LogicalWidths(t), before);
    EXPECT_EQ(t.GetCell(1, 1)->Font().Size(), 9) << "the type as it was";
    EXPECT_EQ(TableTooWideText(fit),
              "表格在纸张上放不下：即使字号减到6磅，各列的数字和编码也需要16.7毫米宽，而纸张的可打印宽度只有12毫米。");
  }
}

}  // namespace printman
