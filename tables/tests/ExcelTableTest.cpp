#include "tables/grid/ExcelTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TRows = std::vector<std::vector<std::string>>;

// The clipboard text of `rows` as the range copy writes it.
std::string ToClipboardText(const TRows& rows) {
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) text += "\r\n";
    for (size_t j = 0; j < rows[i].size(); ++j) {
      if (j > 0) text += '\t';
      text += QuoteExcelCell(rows[i][j]);
    }
  }
  return text;
}

TEST(ExcelTable, QuotesNonEmptyCellsAndDoublesInnerQuotes) {
  EXPECT_EQ(QuoteExcelCell(""), "");
  EXPECT_EQ(QuoteExcelCell("a"), "\"a\"");
  EXPECT_EQ(QuoteExcelCell("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(QuoteExcelCell("\""), "\"\"\"\"");
}

TEST(ExcelTable, CellTextsWithSeparatorsAndQuotesSurviveTheRoundTrip) {
  const std::vector<TRows> cases = {
      {{"plain", "工程量", "12.5"}},
      {{"a\tb", "c"}, {"d", "line1\r\nline2"}},
      {{"say \"hi\"", "\""}, {"x\"\ty", "q\"\"\"\r\nz"}},
      {{"\"\tx", "end\""}, {"\"start", "mid\"dle"}},
      {{"one", "", "three"}, {"", "", "six"}},
  };
  for (const TRows& rows : cases) {
    TExcelTable t;
    t.FormTable(ToClipboardText(rows));
    ASSERT_EQ(t.MaxRow(), static_cast<int>(rows.size())) << ToClipboardText(rows);
    for (size_t i = 0; i < rows.size(); ++i)
      for (size_t j = 0; j < rows[i].size(); ++j)
        EXPECT_EQ(t.GetCell(static_cast<int>(j), static_cast<int>(i)), rows[i][j]) << i << "," << j;
  }
}

TEST(ExcelTable, ParsesRowsCellsAndCounts) {
  struct TCase {
    const char* text;
    TRows cells;
    int maxCol;
  };
  const std::vector<TCase> cases = {
      {"", {}, 0},
      {"a", {{"a"}}, 1},
      {"a\tb\r\nc", {{"a", "b"}, {"c"}}, 2},
      {"a\tb\rc\td\te\r\n", {{"a", "b"}, {"c", "d", "e"}}, 3},
      // A lone LF is ordinary text.
      {"a\nb\tc", {{"a\nb", "c"}}, 2},
      // Blanks and control characters around a cell go; a quote inside a plain cell stays.
      {"  x  \t5\"", {{"x", "5\""}}, 2},
      // An unquoted cell keeps doubled quotes; a two-character quoted text keeps its quotes
      // before the pair becomes one.
      {"a\"\"b\t\"\"", {{"a\"\"b", "\""}}, 2},
      // An unclosed quote runs to the end of the text.
      {"\"open\tstill\r\nopen", {{"\"open\tstill\r\nopen"}}, 1},
  };
  for (const TCase& c : cases) {
    TExcelTable t;
    t.FormTable(c.text);
    EXPECT_EQ(t.MaxRow(), static_cast<int>(c.cells.size())) << c.text;
    EXPECT_EQ(t.MaxCol(), c.maxCol) << c.text;
    for (size_t i = 0; i < c.cells.size(); ++i)
      for (size_t j = 0; j < c.cells[i].size(); ++j)
        EXPECT_EQ(t.GetCell(static_cast<int>(j), static_cast<int>(i)), c.cells[i][j]) << c.text;
  }
}

TEST(ExcelTable, CellsOutsideTheParsedRowsAreEmptyAndClearForgetsAll) {
  TExcelTable t;
  t.FormTable("a\tb\r\nc");
  EXPECT_EQ(t.GetCell(1, 1), "");
  EXPECT_EQ(t.GetCell(0, 2), "");
  EXPECT_EQ(t.GetCell(-1, 0), "");
  EXPECT_EQ(t.GetCell(0, -1), "");
  t.FormTable("z");
  EXPECT_EQ(t.MaxRow(), 1);
  EXPECT_EQ(t.MaxCol(), 1);
  EXPECT_EQ(t.GetCell(0, 0), "z");
  t.Clear();
  EXPECT_EQ(t.MaxRow(), 0);
  EXPECT_EQ(t.MaxCol(), 0);
  EXPECT_EQ(t.GetCell(0, 0), "");
}

TEST(ExcelTable, ParsesAMillionCellsInLinearTime) {
  std::string text;
  text.reserve(4u << 20);
  for (int r = 0; r < 1000; ++r) {
    for (int c = 0; c < 1000; ++c) text += c ? "\t\"x\"" : "\"x\"";
    text += "\r\n";
  }
  TExcelTable t;
  t.FormTable(text);
  EXPECT_EQ(t.MaxRow(), 1000);
  EXPECT_EQ(t.MaxCol(), 1000);
  EXPECT_EQ(t.GetCell(999, 999), "x");
}

}  // namespace
