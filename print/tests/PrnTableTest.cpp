// The page model of script-built reports: blocks filled through its script functions, the
// layout of rows and merge markers, and the pagination with repeated heads, bottoms, totals
// and filler rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/core/streams/MemoryStreams.h"
#include "platform/xml/XmlDom.h"
#include "print/tables/PrnTable.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/HeapInUse.h"
#include "PrintTableTestSupport.h"

namespace {

using print_test::StreamBytes;
using print_test::TBytesStream;

Variant Call(TPrnTable& t, const std::string& name, TVarList args = {}) {
  Variant v;
  EXPECT_TRUE(t.ExpGetFunc(name, args, v)) << name;
  return v;
}

// Three fields (20, 40 and 20 units), two titles, top texts, one head row, a bottom block of
// two rows, page totals and running sub-totals of the third column; then printing starts.
void StartReport(TPrnTable& t, const std::string& title, const std::string& project) {
  Call(t, "ADDFIELD", {1, 20, "L", 1, "序号"});
  Call(t, "ADDFIELD", {2, 40, "M", 0, "项目名称"});
  Call(t, "ADDFIELD", {3, 20, "R", 2, "金额"});
  Call(t, "SETTITLE", {title, "(投标报价)"});
  Call(t, "SETTOP", {"工程名称:" + project, "第%页码%页"});
  Call(t, "SETPAGETOTAL", {true});
  Call(t, "SETSUBTOTAL", {true});
  Call(t, "ADDTOTALCOL", {2, 0});
  Call(t, "STARTPRINT", {true});
  Call(t, "STARTBOTTOM");
  Call(t, "ADDLINE", {"编制人:||"});
  Call(t, "ADDLINE", {"复核人:||"});
}

// StartReport's report, then `bodyRows` body rows of which row 31 (when there) is a long text
// split into three rows.
void BuildReport(TPrnTable& t, int bodyRows) {
  StartReport(t, "分部分项工程量清单", "教学楼");
  Call(t, "STARTBODY");
  for (int i = 1; i <= bodyRows; ++i) {
    const std::string n = std::to_string(i);
    if (i == 31) Call(t, "ADDLINE", {n + "|" + std::string(40, 'x') + "|" + n, 1});
    else Call(t, "ADDLINE", {n + "|项目" + n + "|" + n});
  }
  t.EndPrint();
}

// Rows of page `p` that came from a body block (total and filler rows excluded).
int BodyRows(const TPrnPage& p) {
  int n = 0;
  for (const auto& r : p.CellList) n += r->PageType == prtBody && !(r->DataStatus() & prfNoTotal);
  return n;
}

}  // namespace

TEST(PrnTableTest, BaseFontSizeSetsTheStandardRowHeight) {
  TPrnTable t(nullptr);
  EXPECT_EQ(t.BaseFontSize(), 4);
  EXPECT_EQ(t.DefaultLineHi(), 6);
  EXPECT_GE(t.MinVersion(), 2004);
  t.SetBaseFontSize(9);
  EXPECT_EQ(t.DefaultLineHi(), 13);
  EXPECT_EQ(t.Top1(), "");
  t.SetTop("a", "b");
  t.FDefTop2 = "定义";
  EXPECT_EQ(Call(t, "GETTOP1").AsString(), "a");
  EXPECT_EQ(Call(t, "GETTOP2").AsString(), "定义");
}

TEST(PrnTableTest, FixedBlocksComeFromTheDefinitions) {
  TPrnTable t(nullptr);
  BuildReport(t, 1);
  // Title, top, head, bottom (from the script), body.
  ASSERT_EQ(t.PageData.size(), 5u);
  const TPrnPage& title = *t.PageData[0];
  EXPECT_EQ(title.PageType, prtTitle);
  ASSERT_EQ(title.RowCount(), 2);
  EXPECT_EQ(title.GetRowHeight(1), 11);
  EXPECT_EQ(title.GetRowHeight(2), 7);
  EXPECT_EQ(title.GetCell(1, 2)->FontSize, 14);
  EXPECT_EQ(title.GetCell(1, 1)->Style.ExtCols, 2);
  const TPrnPage& top = *t.PageData[1];
  EXPECT_EQ(top.GetCell(1, 1)->Value, "工程名称:教学楼");
  EXPECT_EQ(top.GetCell(3, 1)->Style.Horz, halRight);
  EXPECT_EQ(top.GetRowHeight(1), 6);
  const TPrnPage& head = *t.PageData[2];
  ASSERT_EQ(head.RowCount(), 1);
  EXPECT_EQ(head.GetRowHeight(1), 7);
  EXPECT_EQ(head.GetCell(2, 1)->Value, "项目名称");
  EXPECT_EQ(head.GetCell(1, 1)->Style.BLeft, grid::btDouble);
  EXPECT_EQ(head.GetCell(3, 1)->Style.BRight, grid::btDouble);
  EXPECT_EQ(t.PageData[3]->PageType, prtBottom);
  EXPECT_EQ(t.PageData[4]->PageType, prtBody);
  // A body row: double outer borders, single top, alignment of its field.
  const TCell& first = *t.PageData[4]->GetCell(1, 1);
  EXPECT_EQ(first.Style.BLeft, grid::btDouble);
  EXPECT_EQ(first.Style.BTop, grid::btSingle);
  EXPECT_EQ(t.PageData[4]->GetCell(3, 1)->Style.BRight, grid::btDouble);
  EXPECT_EQ(t.PageData[4]->GetCell(2, 1)->Style.Horz, halCenter);
  EXPECT_TRUE(first.IsWrap());
}

TEST(PrnTableTest, MergeMarkersJoinCells) {
  TPrnTable t(nullptr);
  for (int i = 0; i < 3; ++i) t.AddNewField(20, ftLeft, "");
  t.StartPrint(false);
  struct {
    const char* Text;
    int32_t Col, Ext;
    std::string Value;
    THorzAlign Horz;
  } const cases[] = {
      {"&&合计|x|y", 1, 2, "合计", halCenter},
      {"@小计|@|@R", 1, 2, "小计", halRight},
      {"@左|@l|c", 1, 1, "左", halLeft},
      {"a|@中|@", 2, 1, "中", halCenter},
      {"@a|b|@", 1, 0, "@a", halLeft},
  };
  for (const auto& c : cases) {
    const int32_t row = t.AddLine(c.Text, 0);
    const TCell& cell = *t.CurPage->GetCell(c.Col, row);
    EXPECT_EQ(cell.Style.ExtCols, c.Ext) << c.Text;
    EXPECT_EQ(cell.Value, c.Value) << c.Text;
    EXPECT_EQ(cell.Style.Horz, c.Horz) << c.Text;
    EXPECT_EQ(cell.Style.Vert, valCenter) << c.Text;
  }
}

TEST(PrnTableTest, LongRowsSplitIntoOneLineRows) {
  TPrnTable t(nullptr);
  t.AddNewField(20, ftLeft, "");
  t.AddNewField(40, ftLeft, "");
  t.StartPrint(false);
  std::string broken;
  EXPECT_EQ(t.LineBreak("abc$de  \nf", 100, broken), 3);
  EXPECT_EQ(broken, "abc\r\nde\r\nf");
  EXPECT_EQ(t.LineBreak("一二三四五六", 14, broken), 2);  // 4 units each, 12 per line
  EXPECT_EQ(broken, "一二三\n四五六");
  EXPECT_EQ(t.LineBreak("abc", 2, broken), 1);
  // A CR alone is a hard break as CR LF and LF are (the features of a bill item); soft breaks
  // keep words and brackets whole, and centred texts break into even lines.
  struct TCase {
    std::string Text;
    int32_t Width;
    bool Balanced;
    int32_t Lines;
    std::string Broken;
  };
  const TCase cases[] = {
      {"类别：三类\r运距：5km\r\n深度", 100, false, 3, "类别：三类\r\n运距：5km\r\n深度"},
      {"a \r\rb", 100, false, 3, "a\r\n\r\nb"},
      {"调整费率（%）", 23, false, 2, "调整费率\n（%）"},  // 4 units a character, 21 a line
      {"计量单位", 14, false, 2, "计量\n单位"},  // no one character alone on the last line
      {"依据GB 50500-2013", 30, false, 2, "依据\nGB 50500-2013"},
      {"计量单位", 14, true, 2, "计量\n单位"},
      {"钢筋HRB400", 14, false, 2, "钢筋\nHRB400"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(t.LineBreak(c.Text, c.Width, broken, c.Balanced), c.Lines) << c.Text;
    EXPECT_EQ(broken, c.Broken) << c.Text;
  }

  EXPECT_EQ(t.AddLine("1|" + std::string(40, 'x'), prfAutoSplit), 1);
  EXPECT_EQ(t.CurPage->RowCount(), 3);
  EXPECT_EQ(t.CurPage->GetCell(1, 1)->Style.ExtRows, 2);
  EXPECT_EQ(t.CurPage->GetCell(2, 1)->Style.ExtRows, 2);
  t.EndPrint();
  const TPrnPage& body = *t.PageData.back();
  EXPECT_EQ(body.GetCell(2, 1)->Height, 16);
  EXPECT_EQ(body.GetRowHeight(1) + body.GetRowHeight(2) + body.GetRowHeight(3), 16);
  EXPECT_EQ(body.GetRowHeight(3), 6);
  // AUTOSPLITLINE splits every row that does not refuse it.
  TPrnTable u(nullptr);
  u.AddNewField(10, ftLeft, "");
  u.StartPrint(false);
  EXPECT_FALSE(Call(u, "AUTOSPLITLINE", {true}).AsBoolean());
  u.AddLine("abcdefghij", 0);
  u.AddLine("abcdefghij", prfNoSplit);
  EXPECT_EQ(u.CurPage->RowCount(), 4);
}

// Lines are broken within the room the device wraps in (the cell less half a character), so
// that the device draws the lines the row was made high for; lines of a type larger than the
// base size make their row higher in proportion.
TEST(PrnTableTest, LinesFitTheDevicesRoomAndLargeTypeMakesRowsHigher) {
  TPrnTable t(nullptr);
  t.SetBaseFontSize(32);  // a 9-point character is 32 units wide
  std::string broken;
  // Ten characters of 32 in a cell of 322: the old width - 2 took them on one line, which the
  // device (322 less half a character, 306) would have broken again into two.
  EXPECT_EQ(t.LineRoom(322, 0), 306);
  EXPECT_EQ(t.LineBreak("一二三四五六七八九十", 322, broken), 2);
  EXPECT_EQ(t.LineBreak("一二三四五六七八九", 322, broken), 1);
  // At 18 points a character is 64 wide and the room is 32 less.
  EXPECT_EQ(t.LineRoom(322, 18), 290);
  EXPECT_EQ(t.LineBreak("一二三四五", 322, broken, false, 18), 2);
  // The small base size of script reports keeps its two units.
  TPrnTable small(nullptr);
  EXPECT_EQ(small.LineRoom(40, 0), 38);

  // Base 4, line height 6: an 18-point cell (8 units a character, 4 a line in 40 less 4)
  // of eight characters splits into two lines, as high as twice those of the base size:
  // (6 + (6 - 4) / 2 + 4) x 2 = 22; a 9-point text of two lines takes 11.
  TPrnTable u(nullptr);
  u.AddNewField(20, ftLeft, "");
  u.AddNewField(40, ftLeft, "");
  u.StartPrint(false);
  const int32_t big = u.AddLine("1|一二三四五六七八", 0);
  u.CurPage->GetCell(2, big)->FontSize = 18;
  u.CurPage->GetCell(2, big)->SetIsWrap(true);
  u.DoAutoSplitLine(big);
  const int32_t plain = u.AddLine("2|" + std::string(30, 'x'), 0);
  u.CurPage->GetCell(2, plain)->SetIsWrap(true);
  u.DoAutoSplitLine(plain);
  u.EndPrint();
  const TPrnPage& body = *u.PageData.back();
  ASSERT_EQ(body.RowCount(), 4);
  EXPECT_EQ(body.GetCell(2, 1)->Height, 22);
  EXPECT_EQ(body.GetRowHeight(1) + body.GetRowHeight(2), 22);
  EXPECT_EQ(body.GetRowHeight(3) + body.GetRowHeight(4), 11);
}

// A split row that ends the table (the frame of a form's notes, say) keeps the bottom rule
// of its cells on its last line, where no row below draws it.
TEST(PrnTableTest, ASplitRowEndsWithTheBottomRuleOfItsCells) {
  TPrnTable t(nullptr);
  t.AddNewField(20, ftLeft, "");
  t.AddNewField(40, ftLeft, "");
  t.StartPrint(false);
  const int32_t row = t.AddLine("1|" + std::string(40, 'x'), 0);
  for (int32_t c = 1; c <= 2; ++c) t.CurPage->GetCell(c, row)->Style.BBottom = grid::btSingle;
  t.DoAutoSplitLine(row);
  ASSERT_EQ(t.CurPage->RowCount(), 3);
  for (int32_t c = 1; c <= 2; ++c) {
    EXPECT_EQ(t.CurPage->GetCell(c, 3)->Style.BBottom, grid::btSingle) << c;
    EXPECT_EQ(t.CurPage->GetCell(c, 1)->Style.ExtRows, 2) << c;
  }
}

// A report of thousands of blocks of a few rows each (a unit price analysis: one block a page):
// the cells of all blocks fill shared chunks, so the report costs about its cells, not a chunk
// started and half left empty in every block.
TEST(PrnTableTest, ManySmallBlocksCostAboutTheirCells) {
  constexpr int kFields = 12, kBlocks = 2000, kRows = 7;
  TPrnTable t(nullptr);
  for (int i = 0; i < kFields; ++i) t.AddNewField(10, ftLeft, "");
  const size_t before = testing_support::HeapInUse();
  t.StartPrint(true);
  for (int b = 0; b < kBlocks; ++b) {
    t.SetCurrentPage(prtBody);
    for (int r = 0; r < kRows; ++r) t.AddLine("1|2|3", 0);
  }
  t.EndPrint();
  ASSERT_EQ(t.PageData.size(), static_cast<size_t>(kBlocks));
  const double perCell = static_cast<double>(testing_support::HeapInUse() - before) / (kBlocks * kRows * kFields);
  // The cell itself, its pointer in the row and its share of the row and the block.
  EXPECT_LT(perCell, static_cast<double>(sizeof(TCell)) + 48) << sizeof(TCell);
}

TEST(PrnTableTest, PaginationFollowsTheBottomType) {
  // Page height 110: title 18, top 6, head 7, page total and sub-total reserve 12; bottom rows
  // of 6. Body: 30 rows of 6, the split row (5, 5, 6), 30 rows of 6. Per page: body rows and
  // all rows (4 fixed, body, total rows, bottom rows). The split row's three rows stay on one
  // page: where they do not all fit below a page's rows they start the next.
  struct TPage {
    int Body, Rows;
  };
  const std::vector<std::vector<TPage>> expected = {
      {{9, 17}, {9, 17}, {9, 17}, {9, 17}, {9, 17}, {9, 17}, {9, 17}},
      {{9, 17}, {11, 17}, {10, 16}, {11, 17}, {11, 17}, {11, 17}},
      {{11, 17}, {11, 17}, {11, 17}, {11, 17}, {11, 17}, {8, 16}},
      {{9, 17}, {11, 17}, {9, 17}, {11, 17}, {9, 17}, {11, 17}, {3, 11}},
      {{11, 17}, {9, 17}, {10, 16}, {9, 17}, {11, 17}, {9, 17}, {4, 10}},
      {{10, 17}, {10, 17}, {10, 17}, {10, 17}, {10, 17}, {10, 17}, {3, 10}},
      {{10, 17}, {10, 17}, {10, 17}, {10, 17}, {10, 17}, {10, 17}, {3, 10}},
      {{10, 17}, {10, 17}, {10, 17}, {10, 17}, {10, 17}, {10, 17}, {3, 10}},
  };
  for (int type = 0; type < 8; ++type) {
    SCOPED_TRACE("BottomType " + std::to_string(type));
    TPrnTable t(nullptr);
    BuildReport(t, 61);
    t.BottomType = type;
    const auto& pages = expected[static_cast<size_t>(type)];
    ASSERT_EQ(t.GetPages(0, 110, false), static_cast<int32_t>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
      const TPrnPage& p = *t.Pages.Page(static_cast<int32_t>(i));
      EXPECT_EQ(BodyRows(p), pages[i].Body) << "page " << i + 1;
      EXPECT_EQ(p.RowCount(), pages[i].Rows) << "page " << i + 1;
      EXPECT_EQ(p.GetRow(1)->PageType, prtTitle);
      EXPECT_EQ(p.GetRow(4)->PageType, prtHead);
      EXPECT_TRUE(p.MergesValid());
    }
    // Pagination can be repeated and gives the same pages.
    const std::string once = StreamBytes(t.Pages);
    t.GetPages(0, 110, false);
    EXPECT_EQ(StreamBytes(t.Pages), once);
  }
}

TEST(PrnTableTest, TotalsEndLinesAndSplitMerges) {
  TPrnTable t(nullptr);
  BuildReport(t, 61);
  t.BottomType = 1;
  ASSERT_EQ(t.GetPages(0, 110, false), 6);
  const TPrnPage& p1 = *t.Pages.Page(0);
  // Rows 5..13 are body rows 1..9; then the page total (45) and the running sub-total.
  EXPECT_EQ(p1.GetCell(3, 13)->Value, "9");
  EXPECT_EQ(p1.GetCell(3, 13)->Style.BBottom, grid::btNone);
  EXPECT_NE(p1.GetCell(3, 14)->Value.find("45"), std::string::npos);
  EXPECT_NE(p1.GetCell(3, 15)->Value.find("45"), std::string::npos);
  EXPECT_EQ(p1.GetRow(14)->Height, 6);
  // The end line lies under the last table row, then the bottom block follows.
  EXPECT_EQ(p1.GetCell(2, 15)->Style.BBottom, grid::btDouble);
  EXPECT_EQ(p1.GetCell(1, 16)->Value, "编制人:");
  const TPrnPage& p2 = *t.Pages.Page(1);
  EXPECT_NE(p2.GetCell(3, 16)->Value.find("165"), std::string::npos);  // 10..20
  EXPECT_NE(p2.GetCell(3, 17)->Value.find("210"), std::string::npos);  // 1..20
  // The split row's three rows do not all fit below row 30 on page 3: page 4 opens with them,
  // its centred text in even lines.
  const TPrnPage& p3 = *t.Pages.Page(2);
  EXPECT_EQ(p3.GetCell(3, 14)->Value, "30");
  EXPECT_EQ(p3.GetRow(15)->PageType, prtBody);
  EXPECT_NE(p3.GetCell(3, 15)->Value.find("255"), std::string::npos) << "the page total of rows 21..30";
  const TPrnPage& p4 = *t.Pages.Page(3);
  const TCell& whole = *p4.GetCell(2, 5);
  EXPECT_EQ(whole.Style.ExtRows, 2);
  EXPECT_EQ(whole.Value, std::string(14, 'x') + "\n" + std::string(14, 'x') + "\n" + std::string(12, 'x'));
  // The last page: page total and the grand total 1 + ... + 61.
  const TPrnPage& last = *t.Pages.Page(5);
  EXPECT_NE(last.GetCell(3, last.RowCount())->Value.find("1891"), std::string::npos);
}

// The grand total is the table's last row: when the last body rows fill the page, the rows that
// leave it no room go to a new page with it, and no page is taller than the page height.
TEST(PrnTableTest, TheGrandTotalNeverOverrunsTheLastPage) {
  struct TCase {
    bool PageTotal, SubTotal;
    int BodyRows;                 // of 6 on pages of 60
    std::vector<int> PageBodies;  // body rows per page
  };
  const TCase cases[] = {
      {false, false, 10, {9, 1}},  // the grand total alone: the tenth row gives way to it
      {false, false, 9, {9}},      // nine rows and the total fit
      {true, false, 9, {8, 1}},    // page totals: the last page prints its page total and the grand total
      {true, false, 8, {8}},
      {true, true, 8, {8}},        // the running sub-total's place, unprinted on the last page, takes it
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "page total " << c.PageTotal << ", sub-total " << c.SubTotal << ", "
                                    << c.BodyRows << " rows");
    TPrnTable t(nullptr);
    Call(t, "ADDFIELD", {1, 20, "L", 1, "序号"});
    Call(t, "ADDFIELD", {2, 20, "R", 2, "金额"});
    Call(t, "SETPAGETOTAL", {c.PageTotal});
    Call(t, "SETSUBTOTAL", {c.SubTotal});
    Call(t, "ADDTOTALCOL", {1, 0});
    Call(t, "STARTPRINT", {false});
    for (int i = 1; i <= c.BodyRows; ++i) Call(t, "ADDLINE", {std::to_string(i) + "|" + std::to_string(i)});
    t.EndPrint();
    const int32_t pages = t.GetPages(0, 60, false);
    std::vector<int> bodies;
    for (int32_t i = 0; i < pages; ++i) {
      const TPrnPage& p = *t.Pages.Page(i);
      bodies.push_back(BodyRows(p));
      EXPECT_LE(p.TotalHi(), 60) << "page " << i + 1;
    }
    EXPECT_EQ(bodies, c.PageBodies);
    const TPrnPage& last = *t.Pages.Page(pages - 1);
    EXPECT_NE(last.GetCell(2, last.RowCount())->Value.find(std::to_string(c.BodyRows * (c.BodyRows + 1) / 2)),
              std::string::npos)
        << "the grand total ends the last page";
  }
}

// The one-line rows of a split text are one group: a group that does not fit below the rows of
// a page starts the next page whole. Only a group taller than a page is cut where the page ends,
// and then its parts hold all its lines, each in a row of its own, blank lines too.
TEST(PrnTableTest, SplitRowsStayOnOnePageUnlessTallerThanAPage) {
  struct TPart {
    int32_t Page, Rows;
    std::string Text;
  };
  struct TCase {
    int Before;        // rows of 6 units before the split row, on pages of 30
    std::string Text;  // 4 characters a line
    std::vector<int32_t> Pages;  // the pages of the parts
  };
  const TCase cases[] = {
      {3, "一二三四五六七八九十", {2}},        // 3 lines: not below 3 rows, but on the next page
      {1, "一二三四五六七八九十", {1}},        // fits below one row
      {0, "一二三四\r五六七八\r\r九十一二三四五六七八九十一二三四五六七八", {1, 2}},  // 8 lines: taller than a page
      {2, "一二三四\r五六七八\r\r九十一二三四五六七八九十一二三四五六七八", {1, 2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Before << " rows before " << c.Text);
    TPrnTable t(nullptr);
    t.AddNewField(10, ftLeft, "");
    t.AddNewField(20, ftLeft, "");
    t.StartPrint(false);
    for (int i = 1; i <= c.Before; ++i) t.AddLine(std::to_string(i) + "|a", 0);
    t.AddLine("项|" + c.Text, prfAutoSplit);
    t.AddLine("z|z", 0);
    t.EndPrint();
    const int32_t pages = t.GetPages(0, 30, false);
    std::vector<TPart> parts;
    int32_t lines = 0;
    for (int32_t k = 0; k < pages; ++k) {
      const TPrnPage& p = *t.Pages.Page(k);
      EXPECT_LE(p.TotalHi(), 30) << "page " << k + 1;
      for (int32_t r = 1; r <= p.RowCount(); ++r) {
        const TCell& cell = *p.GetCell(2, r);
        if (!(p.GetRow(r)->DataStatus() & prfAutoSplit) || cell.IsCombine()) continue;
        parts.push_back({k + 1, cell.Style.ExtRows + 1, cell.Value});
      }
    }
    std::string joined, expected;
    std::vector<int32_t> partPages;
    for (const TPart& part : parts) {
      int32_t n = 1;
      for (size_t i = 0; i < part.Text.size(); ++i) {
        const bool crAlone = part.Text[i] == '\r' && (i + 1 == part.Text.size() || part.Text[i + 1] != '\n');
        if (part.Text[i] == '\n' || crAlone) ++n;
      }
      EXPECT_EQ(n, part.Rows) << "a line for each row of the part: " << part.Text;
      lines += n;
      partPages.push_back(part.Page);
      for (char ch : part.Text)
        if (ch != '\r' && ch != '\n') joined += ch;
    }
    for (char ch : c.Text)
      if (ch != '\r') expected += ch;
    EXPECT_EQ(partPages, c.Pages);
    EXPECT_EQ(joined, expected) << "nothing of the text is dropped";
    std::string broken;
    EXPECT_EQ(lines, t.LineBreak(c.Text, 20, broken));
  }
}

// Rows left out of the totals stay with the rows they belong to: a subtotal never starts a page
// without the last row it closes, and a heading never ends a page above the row it heads.
TEST(PrnTableTest, SubtotalsAndHeadingsStayWithTheirRows) {
  struct TCase {
    const char* Rows;  // c: a counted row, S: a subtotal, H: a heading (5 rows of 6 a page of 30)
    std::vector<std::string> Pages;
  };
  const TCase cases[] = {
      {"cccccS", {"cccc", "cS"}},
      {"cccSHc", {"cccS", "Hc"}},
      {"ccccSHc", {"ccccS", "Hc"}},
      {"HccccccS", {"Hcccc", "ccS"}},
      {"ccccc", {"ccccc"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rows);
    TPrnTable t(nullptr);
    t.AddNewField(20, ftLeft, "");
    t.StartPrint(false);
    for (const char* r = c.Rows; *r; ++r) t.AddLine(std::string(1, *r), *r == 'c' ? 0 : prfNoTotal);
    t.EndPrint();
    std::vector<std::string> pages;
    for (int32_t k = 0; k < t.GetPages(0, 30, false); ++k) {
      std::string page;
      for (int32_t r = 1; r <= t.Pages.Page(k)->RowCount(); ++r) page += t.Pages.Page(k)->GetCell(1, r)->Value;
      pages.push_back(page);
    }
    EXPECT_EQ(pages, c.Pages);
  }
}

TEST(PrnTableTest, FillerRowsFillThePageFoot) {
  TPrnTable t(nullptr);
  t.AddNewField(20, ftLeft, "");
  t.AddNewField(20, ftRight, "");
  t.StartPrint(false);
  for (int i = 0; i < 3; ++i) t.AddLine("a|1", 0);
  t.EndPrint();
  // 3 rows of 6 on a page of 40: (40 - 18) div 6 = 3 filler rows, copies of the last row.
  ASSERT_EQ(t.GetPages(0, 40, true), 1);
  const TPrnPage& p = *t.Pages.Page(0);
  ASSERT_EQ(p.RowCount(), 6);
  EXPECT_EQ(p.GetCell(1, 6)->Value, "");
  EXPECT_EQ(p.GetCell(1, 6)->Style.BLeft, grid::btDouble);
  EXPECT_EQ(p.GetCell(2, 6)->Style.BBottom, grid::btDouble);
  EXPECT_EQ(p.GetCell(2, 3)->Style.BBottom, grid::btNone);
  // With a filler template (STARTMY) its first row is used.
  TPrnTable u(nullptr);
  u.AddNewField(20, ftLeft, "");
  u.StartPrint(false);
  Call(u, "STARTMY");
  Call(u, "ADDLINE", {"—"});
  Call(u, "STARTBODY");
  Call(u, "ADDLINE", {"a"});
  u.EndPrint();
  ASSERT_EQ(u.GetPages(0, 20, true), 1);
  EXPECT_EQ(u.Pages.Page(0)->RowCount(), 3);
  EXPECT_EQ(u.Pages.Page(0)->GetCell(1, 3)->Value, "—");
}

TEST(PrnTableTest, NewPageBlocksAndOversizeRows) {
  TPrnTable t(nullptr);
  t.AddNewField(20, ftLeft, "");
  t.StartPrint(false);
  EXPECT_EQ(Call(t, "NEWPAGE").AsInteger(), 0);  // no page open yet: nothing to close
  Call(t, "ADDLINE", {"a"});
  Call(t, "NEWPAGE");
  Call(t, "ADDLINE", {"b"});
  Call(t, "ADDLINE", {"big"});
  Call(t, "SETLINEHEIGHT", {2, 100});
  Call(t, "ADDLINE", {"c"});
  t.EndPrint();
  // The row of 100 does not fit a page of 30: it stands alone on its page, and the block goes on.
  ASSERT_EQ(t.GetPages(0, 30, false), 4);
  EXPECT_EQ(t.Pages.Page(0)->GetCell(1, 1)->Value, "a");
  EXPECT_EQ(t.Pages.Page(1)->GetCell(1, 1)->Value, "b");
  EXPECT_EQ(t.Pages.Page(2)->RowCount(), 1);
  EXPECT_EQ(t.Pages.Page(2)->GetCell(1, 1)->Value, "big");
  EXPECT_EQ(t.Pages.Page(3)->GetCell(1, 1)->Value, "c");
}

TEST(PrnTableTest, StreamFormFollowsTheVersion) {
  TPrnTable t(nullptr);
  BuildReport(t, 5);
  t.SetAddBottom("打印日期", 2, 12);
  t.Options = kUseTotalFmtDef;
  t.BottomType = 3;
  t.GetPages(0, 200, false);
  const std::string bytes = StreamBytes(t);
  TPrnTable back(nullptr);
  TBytesStream s(bytes);
  back.LoadFromStream(s);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(StreamBytes(back), bytes);
  EXPECT_EQ(back.Pages.Count(), 1);
  EXPECT_EQ(back.PageData.size(), t.PageData.size());
  EXPECT_EQ(back.Fields.size(), 3u);
  EXPECT_EQ(back.Cells.size(), 3u);
  EXPECT_EQ(back.AddBottom.RowCount(), 1);
  EXPECT_EQ(back.BottomType, 3);
  // Every prefix fails and leaves the table as it was.
  TPrnTable target(nullptr);
  target.Title1 = "原";
  for (size_t n = 0; n < bytes.size(); n += 7) {
    TBytesStream part(bytes.substr(0, n));
    EXPECT_ANY_THROW(target.LoadFromStream(part)) << n;
    EXPECT_EQ(target.Title1, "原");
    EXPECT_TRUE(target.PageData.empty());
  }

  // A table of version 2002 writes and reads no added bottom, no totals blocks and no pages.
  struct TOld : TPrnTable {
    TOld() : TPrnTable(nullptr) { FVersion = 2002; }
  } old;
  BuildReport(old, 5);
  old.SetAddBottom("x", 0, 0);
  old.BottomType = 2;
  old.GetPages(0, 200, false);
  const std::string oldBytes = StreamBytes(old);
  TPrnTable fromOld(nullptr);
  TBytesStream os(oldBytes);
  fromOld.LoadFromStream(os);
  EXPECT_EQ(os.Remaining(), 0);
  EXPECT_EQ(fromOld.AddBottom.RowCount(), 0);
  EXPECT_EQ(fromOld.Pages.Count(), 0);
  EXPECT_EQ(fromOld.BottomType, 2);
  EXPECT_LT(oldBytes.size(), StreamBytes(fromOld).size());
}

// The XML form of a built table (every block, the commands and the texts) and of an empty
// one, kept as golden data (regenerate: testsupport/GoldenFile.h); the golden text reads back
// into an equal table.
TEST(PrnTableTest, XmlMatchesTheGoldenTextAndReadsBack) {
  auto xmlOf = [](const TPrnTable& t) {
    platform::XmlDocument doc;
    t.XMLEnCode(doc.Node().AppendElement("PRN"));
    return doc.Text();
  };
  TPrnTable t(nullptr);
  BuildReport(t, 2);
  t.SetBottom("制表:", "审核:<&>");
  t.SetAddBottom("打印日期", 2, 12);
  t.Options = kUseTotalFmtDef;
  t.BottomType = 3;
  t.Cmds.AddItem(TPrnCmd::CreateCmd(7, "命令参数", 2));
  const std::string full = xmlOf(t);
  std::string text = "== built table xml\n" + testsupport::GoldenLine(full);
  text += "== empty table xml\n" + testsupport::GoldenLine(xmlOf(TPrnTable(nullptr)));
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/prn_table_xml.golden", text));

  platform::XmlDocument doc;
  ASSERT_TRUE(doc.TryLoadText(full));
  TPrnTable back(nullptr);
  back.Title1 = "原";
  back.XMLDecode(doc.Node().FirstChild());
  EXPECT_EQ(back.Title1, "分部分项工程量清单");
  EXPECT_EQ(back.FTop1, t.FTop1);
  EXPECT_EQ(back.FBottom2, "审核:<&>");
  EXPECT_EQ(back.Options, kUseTotalFmtDef);
  EXPECT_EQ(back.BottomType, 3);
  EXPECT_EQ(back.Body.RowCount(), t.Body.RowCount());
  EXPECT_EQ(back.AddBottom.RowCount(), 1);
  EXPECT_EQ(back.Cmds.Count(), t.Cmds.Count());
  EXPECT_EQ(xmlOf(back), full);
  // An empty table's text empties every block and text of a built one.
  platform::XmlDocument emptyDoc;
  ASSERT_TRUE(emptyDoc.TryLoadText(xmlOf(TPrnTable(nullptr))));
  back.XMLDecode(emptyDoc.Node().FirstChild());
  EXPECT_EQ(back.Body.RowCount(), 0);
  EXPECT_EQ(back.Bottom.RowCount(), 0);
  EXPECT_EQ(back.Cmds.Count(), 0);
  EXPECT_EQ(back.Title1, "");
  EXPECT_EQ(back.BottomType, 0);
  EXPECT_EQ(xmlOf(back), xmlOf(TPrnTable(nullptr)));
}

TEST(PrnTableTest, AddedBottomLineStartsWhereItsAlignmentPutsIt) {
  TPrnTable t(nullptr);
  for (int i = 0; i < 4; ++i) t.AddNewField(20, ftLeft, "");
  const struct {
    int32_t Align;
    int32_t Start;
  } cases[] = {{0, 1}, {1, 2}, {2, 1}};
  // Text 8 bytes wide = 16 units; centre: (80 - 16) div 2 - 8 = 24 -> column 2; right with
  // spacing 12: 80 - 16 - 56 = 8 -> column 1.
  for (const auto& c : cases) {
    t.SetAddBottom("打印日期", c.Align, 12);
    ASSERT_EQ(t.AddBottom.RowCount(), 1);
    EXPECT_EQ(t.AddBottom.PageType, prtAddBottom);
    EXPECT_EQ(t.AddBottom.GetCell(c.Start, 1)->Value, "打印日期") << c.Align;
    EXPECT_EQ(t.AddBottom.GetCell(c.Start, 1)->Style.ExtCols, 4 - c.Start) << c.Align;
  }
  t.SetAddBottom("", 0, 0);
  EXPECT_EQ(t.AddBottom.RowCount(), 0);
}

TEST(PrnTableTest, ScriptFunctionsOfDefinitionAndBlocks) {
  TPrnTable t(nullptr);
  Call(t, "ADDFIELD", {1, 20, "L", 1, "甲"});
  Call(t, "ADDFIELD", {2, 30, "m", 2, "乙"});
  EXPECT_EQ(t.Width, 50);
  EXPECT_EQ(t.Cells[0]->fheight, 7);
  EXPECT_EQ(t.Cells[1]->fleft, 20);
  EXPECT_EQ(t.Cells[1]->bdtRight, btDouble);
  EXPECT_EQ(t.Cells[1]->bdtLeft, btSingle);
  EXPECT_EQ(Call(t, "SETFIELDWIDTH", {1, 0}).AsInteger(), 0);
  EXPECT_EQ(t.Fields[1]->FWidth, 30);
  EXPECT_EQ(Call(t, "SETFIELDWIDTH", {1, 35}).AsInteger(), 30);
  EXPECT_EQ(Call(t, "SETFIELDWIDTH", {5, 35}).AsInteger(), 0);
  EXPECT_EQ(Call(t, "SETFIELDALIGN", {1, "R"}).AsString(), "M");
  EXPECT_EQ(Call(t, "SETFIELDALIGN", {2, "R"}).AsString(), "");
  // ADDMERGERDEF without factor: a joined head cell 2 x BaseFontSize high over both cells.
  Call(t, "SETHEIGHT", {14});
  EXPECT_EQ(Call(t, "ADDMERGERDEF", {"合并", "0,1"}).AsInteger(), 0);
  EXPECT_EQ(Call(t, "ADDFIELDDEF", {"x", "R"}).AsInteger(), 1);  // not a number: skipped
  EXPECT_EQ(Call(t, "ADDFIELDDEF", {0, "M", 24}).AsInteger(), 2);
  EXPECT_EQ(t.TitleMList[2], "FD|0,M,24");
  Call(t, "GENUSERMERGER");
  ASSERT_EQ(t.Cells.size(), 3u);
  EXPECT_EQ(t.Cells[2]->fheight, 8);
  EXPECT_EQ(t.Cells[2]->fwidth, 50);
  EXPECT_EQ(t.Cells[0]->ftop, 8);
  EXPECT_EQ(t.Cells[0]->bdtTop, btSingle);
  EXPECT_EQ(t.Fields[0]->FWidth, 24);
  EXPECT_EQ(t.Fields[0]->Align, ftMid);
  // A head cell that does not exist leaves the call unhandled.
  TVarList bad{7, "x"};
  Variant v;
  EXPECT_FALSE(t.ExpGetFunc("SETCELL", bad, v));

  Call(t, "STARTPRINT", {false});
  TPrnPage* body = t.CurPage;
  Call(t, "STARTBODY");
  EXPECT_EQ(t.CurPage, body);  // the empty body block is reused
  EXPECT_EQ(Call(t, "ADDLINE", {"a|b"}).AsInteger(), 1);
  Call(t, "ADDLINE", {"c|d"});
  EXPECT_EQ(Call(t, "LINECOUNT").AsInteger(), 2);
  EXPECT_TRUE(Call(t, "SETBOUND", {1, 1, "DSNN"}).AsBoolean());
  EXPECT_EQ(body->GetCell(1, 1)->Style.BTop, grid::btDouble);
  EXPECT_EQ(body->GetCell(1, 1)->Style.BBottom, grid::btSingle);
  EXPECT_EQ(body->GetCell(1, 1)->Style.BLeft, grid::btNone);
  EXPECT_TRUE(Call(t, "SETBOUND", {2, 1, 2, 2, "DSNN"}).AsBoolean());
  EXPECT_EQ(body->GetCell(1, 2)->Style.BTop, grid::btDouble);
  EXPECT_EQ(body->GetCell(1, 2)->Style.BLeft, grid::btSingle);
  EXPECT_FALSE(Call(t, "SETALIGN", {9, 1, "R", "T"}).AsBoolean());
  EXPECT_EQ(Call(t, "SETLINEHEIGHT", {9, 10}).AsInteger(), -1);
  EXPECT_TRUE(Call(t, "MERGERCELLS", {1, 1, 2, 1, "R"}).AsBoolean());
  EXPECT_EQ(body->GetCell(1, 1)->Style.Vert, valCenter);
  EXPECT_EQ(body->GetCell(1, 1)->Style.Horz, halRight);
  EXPECT_FALSE(Call(t, "MERGERCELLS", {1, 1, 2, 2, "L", "T"}).AsBoolean());  // already merged
  EXPECT_TRUE(Call(t, "SETFONT", {2, 2, "黑体", 12, "M", "B"}).AsBoolean());
  EXPECT_EQ(body->GetCell(2, 2)->FontSize, 12);
  EXPECT_EQ(body->GetCell(2, 2)->Style.Vert, valBottom);
  EXPECT_EQ(Call(t, "TRANSQDTZ", {"材质:钢\r\n规格:", 2}).AsString(), "\r\n材质:钢");
  Variant v1;
  ASSERT_TRUE(t.ExpGetValue("V2", v1));
  EXPECT_EQ(v1.AsInteger(), 2);
  Call(t, "CLEAR");
  EXPECT_TRUE(t.Fields.empty());
  EXPECT_TRUE(t.PageData.empty());
}

namespace {

// A block of three fields filled line by line: plain, wrapped, broken and "$" texts, a merge
// over two columns with a wrapped text and one over two lines with three text lines; then a
// second block of the same lines. Each line is measured as soon as it is complete when
// `measure`; `lineHi` is the default line height set before the second block ends. Every line
// but line `unset` gets the height `rowHi` when it is not 0.
void FillMeasured(TPrnTable& t, bool measure, int32_t lineHi, int32_t rowHi = 0, int32_t unset = 0) {
  for (int i = 0; i < 3; ++i) t.AddNewField(20, ftLeft, "");
  t.StartPrint(false);
  const std::string wide(40, 'x');
  const std::vector<std::vector<std::string>> lines = {
      {"a", "b", "c"}, {wide, "x\ny", "$"}, {wide + "0123", "", "d"}, {"e", "f", "p\nq\nr"}, {"g", "h", ""}};
  for (const TPageRangeType type : {prtBody, prtTotal}) {
    TPrnPage& b = *t.SetCurrentPage(type);
    for (size_t i = 0; i < lines.size(); ++i) {
      const int32_t line = b.AddNewLine();
      for (int32_t c = 1; c <= 3; ++c) {
        TCell& cell = *b.GetCell(c, line);
        cell.Value = lines[i][static_cast<size_t>(c - 1)];
        cell.SetIsWrap(c == 1);
      }
      if (line == 3) b.MergerCells(3, 1, 3, 2, ftLeft, ftCenter, true);
      if (line == 5) b.MergerCells(4, 3, 5, 3, ftLeft, ftCenter, true);
      if (rowHi != 0 && line != unset) b.SetRowHeight(line, rowHi);
      if (measure) t.MeasureLines(line);
    }
  }
  t.SetDefaultLineHi(lineHi);
  t.EndPrint();
}

}  // namespace

// Lines measured as they are completed end with the heights and broken texts of a block
// measured when it ends, also when the line height changes in between.
TEST(PrnTableTest, LinesMeasuredWhenCompleteMatchTheBlockMeasuredAtItsEnd) {
  for (const int32_t lineHi : {6, 9}) {
    SCOPED_TRACE(lineHi);
    TPrnTable atEnd(nullptr), byLine(nullptr);
    FillMeasured(atEnd, false, lineHi);
    FillMeasured(byLine, true, lineHi);
    ASSERT_EQ(atEnd.PageData.size(), 2u);
    ASSERT_EQ(byLine.PageData.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      const TPrnPage& a = *atEnd.PageData[k];
      const TPrnPage& b = *byLine.PageData[k];
      ASSERT_EQ(a.RowCount(), 5);
      ASSERT_EQ(b.RowCount(), 5);
      for (int32_t r = 1; r <= 5; ++r) {
        EXPECT_EQ(b.GetRowHeight(r), a.GetRowHeight(r)) << k << ":" << r;
        for (int32_t c = 1; c <= 3; ++c) {
          EXPECT_EQ(b.GetCell(c, r)->Height, a.GetCell(c, r)->Height) << k << ":" << r << "," << c;
          EXPECT_EQ(b.GetCell(c, r)->Value, a.GetCell(c, r)->Value) << k << ":" << r << "," << c;
        }
      }
      // The wrapped text over two columns and the merge of three lines make taller rows.
      EXPECT_GT(a.GetRowHeight(2), a.GetRowHeight(1));
      EXPECT_GT(a.GetCell(3, 4)->Height, a.GetCell(3, 1)->Height);
    }
    // The second block ends with the line height set before its end.
    EXPECT_EQ(atEnd.PageData[1]->GetRowHeight(1), lineHi);
  }
}

// Rows that have their heights keep them; the cells are measured and broken all the same, and a
// row left without a height gets the one it gets among rows without.
TEST(PrnTableTest, RowsWithHeightsKeepThemAndTheirCellsAreMeasured) {
  for (const bool measure : {false, true})
    for (const int32_t unset : {0, 2, 4}) {
      SCOPED_TRACE(std::to_string(measure) + " unset " + std::to_string(unset));
      TPrnTable none(nullptr), set(nullptr);
      FillMeasured(none, false, 6);
      FillMeasured(set, measure, 6, 7, unset);
      ASSERT_EQ(set.PageData.size(), 2u);
      for (size_t k = 0; k < 2; ++k) {
        const TPrnPage& a = *none.PageData[k];
        const TPrnPage& b = *set.PageData[k];
        ASSERT_EQ(b.RowCount(), 5);
        for (int32_t r = 1; r <= 5; ++r) {
          EXPECT_EQ(b.GetRowHeight(r), r == unset ? a.GetRowHeight(r) : 7) << k << ":" << r;
          for (int32_t c = 1; c <= 3; ++c) {
            EXPECT_EQ(b.GetCell(c, r)->Height, a.GetCell(c, r)->Height) << k << ":" << r << "," << c;
            EXPECT_EQ(b.GetCell(c, r)->Value, a.GetCell(c, r)->Value) << k << ":" << r << "," << c;
          }
        }
      }
      // The unset rows of the block differ from 7: the case tells something.
      if (unset) {
        EXPECT_NE(none.PageData[0]->GetRowHeight(unset), 7);
      }
    }
}

namespace {

// A store in an unnamed temporary file that takes `Room` bytes at most; its reads fail when told.
class TFileStore final : public IPrnStore {
public:
  explicit TFileStore(int64_t room = INT64_MAX) : FFile(std::tmpfile()), FRoom(room) {}
  ~TFileStore() override { std::fclose(FFile); }
  bool Put(const std::function<void(TStream&)>& write, int64_t& at, int64_t& size) override {
    TMemoryStream bytes;
    write(bytes);
    if (FUsed + bytes.Size() > FRoom) return false;
    const std::string_view view = bytes.View();
    if (::pwrite(::fileno(FFile), view.data(), view.size(), FUsed) != static_cast<ssize_t>(view.size())) return false;
    at = FUsed;
    size = bytes.Size();
    FUsed += size;
    ++Puts;
    if (WatchHeap) PeakHeap = std::max(PeakHeap, testing_support::HeapInUse());
    return true;
  }
  std::unique_ptr<TStream> Open(int64_t at, int64_t size) const override {
    if (FailReads) throw Exception("不能读取临时文件 /tmp/");
    std::string bytes(static_cast<size_t>(size), '\0');
    if (::pread(::fileno(FFile), bytes.data(), bytes.size(), at) != size) throw Exception("不能读取临时文件 /tmp/");
    return std::make_unique<TBytesStream>(bytes);
  }
  int Puts = 0;
  bool FailReads = false;
  // The most the heap held when a record was put, when watched.
  bool WatchHeap = false;
  size_t PeakHeap = 0;

private:
  std::FILE* FFile;
  int64_t FRoom, FUsed = 0;
};

// StartReport's report with `items` items, each a body block of its own: a
// heading left out of the totals, five counted rows (the third a long text split into three
// merged rows); a head block of its own before every tenth item (the head of the pages from
// there on), a page-bottom block after every seventh item, a new page after every 25th. With
// `oneBlock` the items make one body block, no other block among them. Every line is complete
// once added: a kept table may end a segment after each (SegmentMayEnd). Without
// `runningTotal` the pages have their page totals only: the last page's grand total then takes
// more room than the other pages keep, and rows give way to it.
void BuildLongReport(TPrnTable& t, int items, bool oneBlock = false, bool runningTotal = true) {
  StartReport(t, "综合单价分析表", "某市第一中学教学楼及附属工程");
  if (!runningTotal) Call(t, "SETSUBTOTAL", {false});
  int i = 1;
  // The lines of every other item are measured as they are added (MeasureLines), the others
  // when their block or segment ends.
  auto addLine = [&t, &i](const std::string& text, int32_t flags) {
    t.AddLine(text, flags);
    if (i % 2 == 1) t.MeasureLines(t.CurPage->RowCount());
    t.SegmentMayEnd();
  };
  for (; i <= items; ++i) {
    const std::string n = std::to_string(i);
    if (i % 10 == 1 && !oneBlock) {
      t.SetCurrentPage(prtHead);
      addLine("分部" + n + "|土石方工程 (第" + n + "部分)|", 0);
    }
    if (!oneBlock || i == 1) t.SetCurrentPage(prtBody);
    addLine("清单" + n + "|010101001" + n + " 平整场地 (三类土, 弃土运距 5km)|", prfNoTotal);
    for (int r = 1; r <= 5; ++r) {
      const std::string v = std::to_string(i * 10 + r);
      if (r == 3) addLine(v + "|" + std::string(40, 'x') + "|" + v, prfAutoSplit);
      else addLine(v + "|人工费 机械费 材料费" + v + "|" + v, 0);
    }
    if (oneBlock) continue;
    if (i % 7 == 0) {
      t.SetCurrentPage(prtPageBottom);
      addLine("页底" + n + "||", 0);
    }
    if (i % 25 == 0) Call(t, "NEWPAGE");
  }
  t.EndPrint();
}

// The table's record as a batch run keeps it: laid out once on pages 110 high, its pages' shared
// edges kept once, the blocks let go.
std::string KeptRecord(TPrnTable& t, int bottomType, bool bgmy, int32_t* pages = nullptr) {
  t.BottomType = bottomType;
  const int32_t n = t.GetPages(0, 110, bgmy);
  EXPECT_EQ(t.GetPages(0, 110, bgmy), n) << "a second layout keeps the pages";
  if (pages) *pages = n;
  t.Pages.PreProcessBound();
  t.PageData.clear();
  return StreamBytes(t);
}

}  // namespace

// A kept table's finished blocks and pages wait in files: its record is the one the table laid
// out in memory writes, byte for byte, whatever its bottom type and filler rows. Long blocks
// stored in segments of a few lines lay out as the whole block: segments then end at page ends,
// before the grand total's page, inside split rows' and headings' reach and in page-bottom
// blocks.
TEST(PrnTableTest, AKeptTableInStoresWritesTheRecordOfOneInMemory) {
  struct TShape {
    bool OneBlock;
    int32_t SegmentRows;
    bool RunningTotal = true;
  };
  for (const TShape shape : {TShape{false, 0}, TShape{false, 1}, TShape{false, 2}, TShape{true, 1},
                             TShape{true, 3}, TShape{true, kSegmentRows}, TShape{true, 1, false},
                             TShape{true, 4, false}, TShape{false, 0, false}, TShape{false, 1, false}})
    for (int type = 0; type < 8; ++type)
      for (bool bgmy : {false, true}) {
        SCOPED_TRACE(testing::Message() << "one block " << shape.OneBlock << ", segments of " << shape.SegmentRows
                                        << ", running total " << shape.RunningTotal << ", BottomType " << type
                                        << ", filler rows " << bgmy);
        // With page totals only, 161 items end on a page whose last rows give way to the grand total.
        const int items = shape.RunningTotal ? 160 : 161;
        TPrnTable memory(nullptr);
        memory.LayOutOnce = true;
        BuildLongReport(memory, items, shape.OneBlock, shape.RunningTotal);
        int32_t pages = 0;
        const std::string expected = KeptRecord(memory, type, bgmy, &pages);
        EXPECT_GT(pages, 100);
        TPrnTable kept(nullptr);
        auto blocks = std::make_shared<TFileStore>(), laidOut = std::make_shared<TFileStore>();
        kept.KeepInStores(blocks, laidOut);
        kept.SegmentRows = shape.SegmentRows;
        BuildLongReport(kept, items, shape.OneBlock, shape.RunningTotal);
        // 160 items of eight lines: one segment for every SegmentRows lines, more where a split row
        // runs past them.
        if (shape.SegmentRows > 0 && shape.SegmentRows < 100) {
          EXPECT_GE(blocks->Puts, 160 * 8 / shape.SegmentRows * 2 / 3);
        } else if (shape.OneBlock) {
          EXPECT_EQ(blocks->Puts, 1) << "the bottom block: the body block, the last, is in memory";
        } else {
          EXPECT_GT(blocks->Puts, 160);
          EXPECT_LT(blocks->Puts, 400);
        }
        int32_t keptPages = 0;
        EXPECT_EQ(KeptRecord(kept, type, bgmy, &keptPages), expected);
        EXPECT_EQ(keptPages, pages);
        EXPECT_EQ(laidOut->Puts, pages);
        EXPECT_EQ(kept.Pages.Count(), 0) << "every page waits in its store";
        if (type == 1 && !bgmy) {
          // A copy of the table shares the stored pages.
          TPrnTable copyOfMemory(nullptr), copyOfKept(nullptr);
          copyOfMemory.AssignFrom(&memory);
          copyOfKept.AssignFrom(&kept);
          EXPECT_EQ(StreamBytes(copyOfKept), StreamBytes(copyOfMemory));
        }
        // The record reads back with its pages.
        TBytesStream in(expected);
        TPrnTable back(nullptr);
        back.LoadFromStream(in);
        EXPECT_EQ(back.Pages.Count(), pages);
      }
}

// Where a store cannot take a block or a page (a full disk), it and the ones after it stay in
// memory and the record is the same; a stored block or page that cannot be read back fails the
// layout or the record with the reason, never a record short of pages.
TEST(PrnTableTest, AKeptTableWhoseStoreFailsStaysInMemoryOrFailsWithTheReason) {
  // Blocks of an item each, and one block of all items in segments of two lines, of which the
  // store takes the first few dozen.
  for (const bool oneBlock : {false, true}) {
    TPrnTable memory(nullptr);
    memory.LayOutOnce = true;
    BuildLongReport(memory, 60, oneBlock);
    const std::string expected = KeptRecord(memory, 1, false);
    struct TCase {
      int64_t BlockRoom, PageRoom;
    };
    for (const TCase c : {TCase{0, 0}, TCase{20000, INT64_MAX}, TCase{INT64_MAX, 30000}, TCase{20000, 30000}}) {
      SCOPED_TRACE(testing::Message() << "one block " << oneBlock << ", room " << c.BlockRoom << " / " << c.PageRoom);
      TPrnTable kept(nullptr);
      auto blocks = std::make_shared<TFileStore>(c.BlockRoom), pages = std::make_shared<TFileStore>(c.PageRoom);
      kept.KeepInStores(blocks, pages);
      if (oneBlock) kept.SegmentRows = 2;
      BuildLongReport(kept, 60, oneBlock);
      if (oneBlock && c.BlockRoom == 20000) {
        EXPECT_GT(blocks->Puts, 10);
        EXPECT_LT(blocks->Puts, 100) << "the segments after the store was full stay in memory";
      }
      EXPECT_EQ(KeptRecord(kept, 1, false), expected);
      EXPECT_EQ(kept.Pages.StoredCount(), pages->Puts);
      if (c.PageRoom > 0 && c.PageRoom < INT64_MAX) {
        EXPECT_GT(kept.Pages.Count(), 0) << "the pages after the store was full";
      }
    }
  }
  {
    TPrnTable kept(nullptr);
    auto blocks = std::make_shared<TFileStore>();
    kept.KeepInStores(blocks, std::make_shared<TFileStore>());
    BuildLongReport(kept, 60);
    blocks->FailReads = true;
    EXPECT_EQ(MessageOf([&] { kept.GetPages(0, 110, false); }), "不能读取临时文件 /tmp/");
  }
  {
    TPrnTable kept(nullptr);
    auto pages = std::make_shared<TFileStore>();
    kept.KeepInStores(std::make_shared<TFileStore>(), pages);
    BuildLongReport(kept, 60);
    kept.GetPages(0, 110, false);
    kept.PageData.clear();
    pages->FailReads = true;
    EXPECT_EQ(MessageOf([&] { StreamBytes(kept); }), "不能读取临时文件 /tmp/");
  }
}

// What a kept table holds while it is filled and laid out: stand-ins of its blocks, the block
// (or the segments of a long block) and the page at hand, not its rows.
TEST(PrnTableTest, AKeptTableHoldsNoneOfItsRowsAtOnce) {
#ifdef LUMTREX_SANITIZER_HEAP
  GTEST_SKIP() << "the sanitizer's allocator counts what it keeps aside";
#endif
  constexpr int kItems = 3000;
  struct TReading {
    size_t Filled, LaidOut, Laying;  // Laying: the most while pages were laid out
  };
  // A block of thousands of items (the bill list of a large unit project) too: stored in
  // segments of 500 lines, of which a page's and one or two are in memory at once.
  for (const bool oneBlock : {false, true}) {
    SCOPED_TRACE(oneBlock ? "one block" : "a block for each item");
    auto measure = [oneBlock](bool stores) {
      const size_t before = testing_support::HeapInUse();
      TPrnTable t(nullptr);
      auto pages = std::make_shared<TFileStore>();
      if (stores) t.KeepInStores(std::make_shared<TFileStore>(), pages);
      else t.LayOutOnce = true;
      t.SegmentRows = 500;
      BuildLongReport(t, kItems, oneBlock);
      TReading r{};
      r.Filled = testing_support::HeapInUse() - before;
      pages->WatchHeap = true;
      t.GetPages(0, 110, false);
      r.LaidOut = testing_support::HeapInUse() - before;
      r.Laying = std::max(pages->PeakHeap, before) - before;
      return r;
    };
    const TReading memory = measure(false), kept = measure(true);
    std::cout << "filled: " << memory.Filled << " bytes in memory, " << kept.Filled << " kept; laid out: "
              << memory.LaidOut << " / " << kept.LaidOut << ", at most " << kept.Laying << " while laid out\n";
    EXPECT_LT(kept.Filled, memory.Filled / 8);
    EXPECT_LT(kept.LaidOut, memory.LaidOut / 8);
    EXPECT_GT(kept.Laying, 0u);
    EXPECT_LT(kept.Laying, memory.Filled / 8);
  }
}
