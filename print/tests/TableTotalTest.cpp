/*
 * Checks how column values are summed line by line and turned into page, running and grand total
 * strings. The tests register totals, call Initial, open a page, fill the current line and add it,
 * and then read the strings. Several share one two-page layout, in which column 1 sums to 3.5 and
 * 4.
 */
#include "print/cells/TableTotal.h"

#include <gtest/gtest.h>

#include "platform/Exception.h"

namespace {

std::vector<std::string> Lines(size_t n) { return std::vector<std::string>(n); }

// Two pages of body lines over a 4-column table with totals on columns 1 and 3.
void LayOut(TTableTotal& t, bool newSectionOnPage2) {
  t.Initial();
  t.NewPage();
  t.SetCurLineStrings({"a", "1.5", "x", "10"});
  t.AddLine();
  // "abc" is not a number and adds nothing, so column 3 holds just 10 on page 1.
  t.SetCurLineStrings({"b", "2", "y", "abc"});
  t.AddLine();
  t.NewPage();
  // The restart comes before page 2 gets its line, so that line is the first of the new section.
  if (newSectionOnPage2) t.ClearSecTotal();
  t.ClearCurLine();
  t.SetCurLineValue(1, 4);
  t.SetCurLineValue(3, 0.25);
  t.AddLine();
}

}  // namespace

TEST(TableTotal, PageSubAndGrandTotals) {
  TTableTotal t;
  // The second argument is the number of decimals, the first the column, counted from 0.
  t.AddTotal(1, 2);
  t.AddTotal(3, 1);
  EXPECT_EQ(t.ColCount(), 2);
  EXPECT_TRUE(t.HaveTotal());
  LayOut(t, false);
  auto lines = Lines(4);
  t.GetTotalStrings(lines);
  // Column 1 gives 1.5 + 2 + 4 = 7.50. Column 3 gives 10 + 0.25 = 10.25, which rounds up to 10.3
  // at one decimal.
  EXPECT_EQ(lines, (std::vector<std::string>{"", "7.50", "", "10.3"}));
  t.GetSubTotalStrings(1, lines, false);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "3.50", "", "10.0"}));
  t.GetSubTotalStrings(2, lines, false);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "4.00", "", "0.3"}));
  // With true the sums run from the start of the section through the given page; with false they
  // cover that page alone.
  t.GetSubTotalStrings(2, lines, true);
  EXPECT_EQ(lines, (std::vector<std::string>{"", "7.50", "", "10.3"}));
  // Pages count from 1 and there are two, so 0 and 3 do not exist; the old strings must be
  // emptied, not kept.
  for (int page : {0, 3}) {
    lines = {"keep", "keep", "keep", "keep"};
    t.GetSubTotalStrings(page, lines, true);
    EXPECT_EQ(lines, Lines(4)) << page;
  }
}

TEST(TableTotal, ANewSectionRestartsSubTotalsOnly) {
  TTableTotal t;
  t.AddTotal(1, 2);
  LayOut(t, true);
  auto lines = Lines(4);
  t.GetSubTotalStrings(2, lines, true);
  EXPECT_EQ(lines[1], "4.00");
  t.GetTotalStrings(lines);
  EXPECT_EQ(lines[1], "7.50");
}

TEST(TableTotal, ZeroTotalsPrintEmpty) {
  TTableTotal t;
  t.AddTotal(0, 2);
  t.Initial();
  t.NewPage();
  t.SetCurLineStrings({"0"});
  t.AddLine();
  auto lines = Lines(1);
  t.GetTotalStrings(lines);
  EXPECT_EQ(lines[0], "");
}

TEST(TableTotal, TextsSpreadOverTheColumnsOnlyWithOneBarPerColumn) {
  TTableTotal t;
  t.AddTotal(2, 0);
  // The texts serve the grand, page and running totals, in that order. The first has four bars for
  // four columns, so it is cut into one piece per column.
  t.AddTotalText(0, "合计||||", "本页合计|||小计|", "累计");
  LayOut(t, false);
  auto lines = Lines(4);
  t.GetTotalStrings(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"合计", "", "", ""}));

  TTableTotal u;
  u.AddTotal(1, 0);
  // Three bars are one too few for four columns, so the first text stays whole in column 0, bars
  // included. The second has 3 + 1 = 4 and is split, its fourth piece landing in column 3. An
  // empty piece leaves the numeric total: 3.5 shows as 4 in column 1.
  u.AddTotalText(0, "合计|||", "本页合计|||小计|", "累计");
  LayOut(u, false);
  u.GetTotalStrings(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"合计|||", "8", "", ""}));
  // Pieces that are not empty replace numeric totals too.
  u.GetSubTotalStrings(1, lines, false);
  EXPECT_EQ(lines, (std::vector<std::string>{"本页合计", "4", "", "小计"}));
  u.GetSubTotalStrings(1, lines, true);
  EXPECT_EQ(lines, (std::vector<std::string>{"累计", "4", "", ""}));
}

TEST(TableTotal, ErrorsAndOutOfRangeColumns) {
  TTableTotal t;
  t.AddTotal(9, 0);          // a column the table does not have
  t.AddTotalText(-1, "x", "y", "z");
  t.Initial();
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the message and rethrows, so that EXPECT_THROW still sees the
          // exception.
          t.AddLine();
        } catch (const Exception& e) {
          EXPECT_STREQ(e.what(), "Can not add line on empty page");
          throw;
        }
      },
      Exception);
  t.NewPage();
  t.SetCurLineStrings({"1", "2"});
  t.AddLine();
  auto lines = Lines(2);
  t.GetTotalStrings(lines);
  EXPECT_EQ(lines, Lines(2));
  // Totals and texts share one list in the order they were added, so the text is record 1.
  EXPECT_EQ(t.GetTotalRec(1)->tp, tttText);
  EXPECT_EQ(t.GetTotalRec(2), nullptr);
  EXPECT_EQ(t.GetTotalRec(-1), nullptr);
  t.HaveSubTotal = true;
  t.Clear();
  EXPECT_FALSE(t.HaveSubTotal);
  EXPECT_FALSE(t.HaveTotal());
}
