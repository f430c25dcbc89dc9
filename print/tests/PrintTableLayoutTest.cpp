// Layout of cell report tables on a recording device that measures every character as half the
// font height: at 180 dpi a character cell is 24 pixels, a body line 42 (1.75 lines), a
// character 12 pixels wide, and a 20-quarter column 120 pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "print/tables/PrintTable.h"
#include "LinesTable.h"
#include "PrintTableTestSupport.h"

namespace {

using print_test::TRecordingDevice;

using print_test::TLinesTable;

class PrintTableLayoutTest : public ::testing::Test {
protected:
  void Layout(TPrintTable& t) { t.SetCanvas(Device.Get(), Device->GetPageHeight(), Device->GetPageWidth()); }
  bool DrewText(const std::string& text) const {
    return std::any_of(Device->Texts.begin(), Device->Texts.end(), [&](const auto& x) { return x.Text == text; });
  }
  print_test::TPrintSetupScope Setup;
  ComPtr<TRecordingDevice> Device{new TRecordingDevice(1800, 2400, 180)};
};

}  // namespace

TEST_F(PrintTableLayoutTest, SizesFromThePageSetup) {
  TLinesTable t;
  Layout(t);
  EXPECT_EQ(t.TextHi, 24);
  EXPECT_EQ(t.LineHi, 42);
  EXPECT_EQ(t.FontHeight, 24);
  EXPECT_EQ(t.Tablewidth, 360);
  EXPECT_EQ(t.TitleHi0(), 96);      // Round(24 x (2.75 + 1.25))
  EXPECT_EQ(t.TitleHi(), 96 + 42);  // plus the 7-quarter head cells
  EXPECT_EQ(t.FooterHi(), 30);      // one bottom line: 24 + 24 div 4
  t.title2 = "副";
  EXPECT_EQ(t.TitleHi0(), 138);     // Round(24 x (2.75 + 1.75 + 1.25))
}

TEST_F(PrintTableLayoutTest, LineHeightSettingIsBounded) {
  struct Case {
    const char* value;
    int quarters;
  };
  for (const Case& c : {Case{"0.5", 3}, Case{"6", 20}, Case{"1.5", 6}, Case{"1.234", 5}}) {
    print_test::TPrintSetupScope scope;
    scope.Write("PRINTER0", {std::string("LINEHEIGHT=") + c.value});
    TLinesTable t;
    EXPECT_EQ(t.ReadLineHeight(), c.quarters) << c.value;
  }
  TLinesTable t;
  EXPECT_EQ(t.ReadLineHeight(), 7);  // default 1.75
}

TEST_F(PrintTableLayoutTest, BodyLineHeightAtTheWidthLimit) {
  TLinesTable t;
  Layout(t);
  // Column 120 pixels; the limit is 120 - FontHeight div 2; nine characters are 108 pixels.
  struct Case {
    int fontHeight;
    std::vector<std::string> texts;
    int height;
  };
  const std::string nine = "123456789";
  const Case cases[] = {
      {24, {nine, "", ""}, 42},            // exactly at the limit 108
      {26, {nine, "", ""}, 42 + 26},       // limit 107: one pixel over
      {24, {nine + "0", "", ""}, 42 + 24},
      {24, {nine + "0", "@", ""}, 42},     // merged with the next column: 240 wide
      {24, {"", "", nine + nine}, 42 + 24},
      {24, {"", "@R", nine + nine}, 42 + 24},  // "@" text is not measured
  };
  for (const Case& c : cases) {
    t.FontHeight = c.fontHeight;
    EXPECT_EQ(t.LineHeightStr(c.texts), c.height) << c.texts[0] << "|" << c.texts[1] << "|" << c.texts[2];
  }
}

TEST_F(PrintTableLayoutTest, MergedFieldsAndControlTexts) {
  TLinesTable t;
  Layout(t);
  const std::vector<std::string> texts{"x", "@R", "@"};
  TDataField f = t.GetMergedField(0, texts);
  EXPECT_EQ(f.Width, 360);
  EXPECT_EQ(f.Align, ftMid);  // the last "@" without a letter
  EXPECT_TRUE(t.Fields[1]->Merged);
  EXPECT_TRUE(t.Fields[2]->Merged);
  f = t.GetMergedField(0, {"x", "@R", "z"});
  EXPECT_EQ(f.Width, 240);
  EXPECT_EQ(f.Align, ftRight);
  t.Fields[1]->Visible = false;  // hidden fields are passed over
  t.SizeTitle();
  f = t.GetMergedField(0, {"x", "q", "@l"});
  EXPECT_EQ(f.Width, 240);
  EXPECT_EQ(f.Align, ftLeft);
  EXPECT_TRUE(TPrintTable::CtrlDrawsLine("", 1));
  EXPECT_FALSE(TPrintTable::CtrlDrawsLine("YN", 2));
  EXPECT_FALSE(TPrintTable::CtrlDrawsLine("n", 1));
  EXPECT_TRUE(TPrintTable::CtrlDrawsLine("N", 2));
  EXPECT_EQ(TPrintTable::ExcelCellName(3, 28), "AB3");
  EXPECT_EQ(TPrintTable::ExcelCellName(1, 1), "A1");
  EXPECT_EQ(TPrintTable::ExcelCellName(12, 26), "Z12");
  EXPECT_EQ(TPrintTable::ExcelCellName(7, 703), "AAA7");
}

// Page height 2188, head 138, page end 30: 2020 pixels of lines, 48 lines of 42. Line 10 is
// 66 high, so page 1 takes 47 lines; the control line 60 ends page 2; then 48 a page.
TEST_F(PrintTableLayoutTest, PaginationOfAddedLines) {
  TLinesTable t;
  for (int i = 1; i <= 200; ++i) {
    if (i == 10)
      t.AddLine("1234567890|b|c", 0, 0, "");
    else if (i == 20)
      t.AddLine("上$下|b|c", 0, 0, "YN");
    else if (i == 30)
      t.AddLine("a|@R|c", 0, 0, "");
    else if (i == 40)
      t.AddLine("&&一行文字|x", 0, 0, "");
    else if (i == 60)
      t.AddNewPageLine("二页$副题", "", "", "Sheet2");
    else
      t.AddLine("a|b|" + std::to_string(i), 0, 0, "");
  }
  Layout(t);
  EXPECT_EQ(t.PageHeight(), 2188);
  ASSERT_EQ(t.ScanTable(), 5);
  EXPECT_EQ(t.TotalRecCount, 200);
  EXPECT_EQ(t.TotalPages, 5);
  EXPECT_EQ(std::vector<int>(t.PageStarts.begin(), t.PageStarts.begin() + 6), (std::vector<int>{1, 48, 61, 109, 157, 201}));
  EXPECT_EQ(t.PageTitles[1], "");
  EXPECT_EQ(t.PageTitles[2], "二页$副题");
  EXPECT_EQ(t.PageSheetNames[2], "Sheet2");
  EXPECT_EQ(t.PageSheetNames[1], "");
  // Room left for filler lines on the last page: (2188 - 168 - 44 x 42) div 42.
  EXPECT_EQ(t.PageMyLines[4], (2188 - 168 - 44 * 42) / 42);

  Device->ClearDrawing();
  Device->Calls.clear();
  t.PrintPage(0, 3, 1);
  EXPECT_TRUE(DrewText("二页"));   // the page's own title ...
  EXPECT_TRUE(DrewText("副题"));   // ... and second title
  EXPECT_FALSE(DrewText("工程"));
  EXPECT_EQ(t.title, "工程");       // restored after the page
  EXPECT_TRUE(DrewText("61"));
  EXPECT_TRUE(DrewText("108"));
  EXPECT_FALSE(DrewText("109"));
  t.PrintPage(0, 9, 1);  // outside the pages: nothing
}

TEST_F(PrintTableLayoutTest, NoLinesGiveOnePage) {
  TLinesTable t;
  Layout(t);
  EXPECT_EQ(t.ScanTable(), 1);
  EXPECT_EQ(t.PageStarts[0], 1);  // the page holds no lines
  EXPECT_EQ(t.PageStarts[1], 1);
  EXPECT_EQ(t.SubPageNums[0], 1);
}

// One page: head 138, three lines to 264; filler lines while y + 42 < 2188 - 30 - 42 - 42
// (page sub-total and grand total): 43 of them to 2070; the two total lines end at 2154.
TEST_F(PrintTableLayoutTest, PrintPageDrawsHeadLinesFillersTotalsAndEnd) {
  Setup.Write("PRINTER0", {"BGMY=1"});
  TLinesTable t;
  t.topb1 = "左上";
  t.botb2 = "右下";
  t.Total().AddTotal(2, 0);
  t.Total().HaveSubTotal = true;
  t.AddLine("a|b|1", 0, 0, "");
  t.AddLine("a|b|2", 0, 0, "");
  t.AddLine("a|b|3", 0, 0, "");
  Layout(t);
  ASSERT_EQ(t.ScanTable(), 1);
  Device->ClearDrawing();
  t.PrintPage(0, 1, 1);
  EXPECT_EQ(t.PageRealHi, 2154);
  for (const char* s : {"工程", "左上", "甲", "乙", "丙", "a", "3", "6", "编制", "右下"}) EXPECT_TRUE(DrewText(s)) << s;
  const int top = t.PageTop(), left = t.PageLeft();
  auto hasLine = [&](int x1, int y1, int x2, int y2) {
    return std::any_of(Device->Lines.begin(), Device->Lines.end(), [&](const auto& l) {
      return l.X1 == x1 + left && l.Y1 == y1 + top && l.X2 == x2 + left && l.Y2 == y2 + top;
    });
  };
  // The top line of the first field in every line, filler lines included.
  int rows = 0;
  for (int y = 138; y < 2154; y += 42) rows += hasLine(0, y, 120, y);
  EXPECT_EQ(rows, 3 + 43 + 2);
  EXPECT_TRUE(hasLine(0, 2154, 360, 2154));  // the page end
  // Head frame: thick lines round the head cells 96..138.
  EXPECT_TRUE(hasLine(360, 138, 360, 96));
  EXPECT_TRUE(hasLine(360, 96, 0, 96));
}

TEST_F(PrintTableLayoutTest, SplitTextDrawsTwoHalvesAndARule) {
  TLinesTable t;
  Layout(t);
  const int top = t.PageTop(), left = t.PageLeft();
  auto ruleAt = [&](int y) {
    return std::count_if(Device->Lines.begin(), Device->Lines.end(), [&](const auto& l) {
      return l.Y1 == y + top && l.Y2 == y + top && l.X1 == left && l.X2 == left + 120;
    });
  };
  Device->ClearDrawing();
  EXPECT_EQ(t.DrawStringsEx(1000, {"上$下", "b", "c"}, true, ""), 1042);
  EXPECT_TRUE(DrewText("上"));
  EXPECT_TRUE(DrewText("下"));
  EXPECT_EQ(ruleAt(1021), 1);
  EXPECT_EQ(ruleAt(1000), 1);
  Device->ClearDrawing();
  t.DrawStringsEx(1000, {"上$下", "b", "c"}, true, "N");
  EXPECT_EQ(ruleAt(1021), 0);
  EXPECT_EQ(ruleAt(1000), 0);
}

TEST_F(PrintTableLayoutTest, WideTitleShrinksToFit) {
  TLinesTable t;
  t.title = "一二三四五六七八九十一二";  // 12 characters of 30 pixels: 360 > 360 - 24
  Layout(t);
  Device->ClearDrawing();
  t.PrintHeader(0);
  auto it = std::find_if(Device->Texts.begin(), Device->Texts.end(), [](const auto& x) { return x.Text.find("一") == 0; });
  ASSERT_NE(it, Device->Texts.end());
  EXPECT_EQ(it->Height, -(60 * 336 / 360));
  EXPECT_EQ(Device->GetFont().Height, -24);  // restored
}

// Title font sizes below 50 % are taken as 50 % by the title block (the body font setting of
// the page takes such a size as 100 %).
TEST_F(PrintTableLayoutTest, TitleSizeBelowTheMinimumIsTheMinimum) {
  Setup.Write("PRINTER0", {"TITLESIZE=30", "TITLESIZE2=300"});
  TLinesTable t;
  t.title2 = "副";
  Layout(t);
  Device->ClearDrawing();
  t.PrintHeader(0);
  auto heightOf = [&](const std::string& s) {
    auto it = std::find_if(Device->Texts.begin(), Device->Texts.end(), [&](const auto& x) { return x.Text == s; });
    return it == Device->Texts.end() ? 0 : it->Height;
  };
  EXPECT_EQ(heightOf("工程"), -30);  // 2.5 x 24 x 50 %
  EXPECT_EQ(heightOf("副"), -84);    // 1.75 x 24 x 200 %
}

// Page totals on every page, the running total on all but the last, the grand total on the
// last; %页% carries the sub-page when a page has several.
TEST_F(PrintTableLayoutTest, TotalsOverTwoPagesAndSubPageNumbers) {
  TLinesTable t;
  t.Total().AddTotal(2, 1);
  t.Total().HaveSubTotal = true;
  t.Total().HaveSubTotal2 = true;
  t.AddLine("a|b|1", 0, 0, "");
  t.AddLine("a|b|2", 0, 0, "");
  t.AddNewPageLine("", "", "", "");
  t.AddLine("a|b|4", 0, 0, "");
  Layout(t);
  ASSERT_EQ(t.ScanTable(), 2);
  Device->ClearDrawing();
  t.PrintPage(0, 1, 1);
  EXPECT_TRUE(DrewText("3.0"));   // page total and running total of page 1
  EXPECT_FALSE(DrewText("7.0"));
  Device->ClearDrawing();
  t.PrintPage(0, 2, 1);
  EXPECT_TRUE(DrewText("4.0"));   // page total of page 2
  EXPECT_TRUE(DrewText("7.0"));   // grand total
  t.SubPageNums[0] = 2;
  t.PageNum = 1;
  t.SubPageNum = 2;
  EXPECT_EQ(t.TransText("第%页%页"), "第1-2/2页");
  EXPECT_EQ(t.TransText("%原页码%"), "1-2");
  t.PageNum = 2;
  EXPECT_EQ(t.TransText("第%页%页"), "第2/2页");
}
