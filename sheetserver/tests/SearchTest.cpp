// Searching the current sheet: modes, walk order, positions, repeated FindNext, the wildcard
// and case folding on code points, and sparse sheets.
#include <gtest/gtest.h>

#include <chrono>

#include "sheetserver/ExcelBook.h"
#include "sheetserver/book/TextRules.h"

using namespace sheetserver;

namespace {

// Fills a 3 × 3 block at rows 2..4, columns 2..4; "k" marks where the key text stands.
void FillGrid(TExcelBook& book) {
  const char* texts[3][3] = {{"a", "xABy", "c"}, {"ab", "d", "k"}, {"k", "e", "f"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) book.PutStr(r + 2, c + 2, texts[r][c]);
}

std::pair<int, int> Found(const TExcelBook& book) { return {book.GetFoundRow(), book.GetFoundCol()}; }

}  // namespace

TEST(Search, ModesMatchAsTheyShould) {
  TExcelBook book;
  FillGrid(book);
  EXPECT_TRUE(book.FindText("ab", fmInclude));
  EXPECT_EQ(Found(book), std::make_pair(2, 3));
  EXPECT_FALSE(book.FindText("aB", fmInclude | fmCaseSensitive));
  EXPECT_TRUE(book.FindText("ab", fmInclude | fmCaseSensitive));
  EXPECT_EQ(Found(book), std::make_pair(3, 2));  // only "ab" itself
  EXPECT_TRUE(book.FindText("X%Y", fmLike));
  EXPECT_EQ(Found(book), std::make_pair(2, 3));
  EXPECT_FALSE(book.FindText("X%Y", fmLike | fmCaseSensitive));
  EXPECT_TRUE(book.FindText("XA", fmAtStart));
  EXPECT_TRUE(book.FindText("BY", fmAtEnd));
  EXPECT_FALSE(book.FindText("xab", 0));
  EXPECT_TRUE(book.FindText("XABY", 0));
  EXPECT_TRUE(book.FindText("12", 0) == false);
}

TEST(Search, WalkOrderAndFindNext) {
  TExcelBook book;
  FillGrid(book);
  ASSERT_TRUE(book.FindText("k"));
  EXPECT_EQ(Found(book), std::make_pair(3, 4));  // by rows: row 3 comes before row 4
  EXPECT_TRUE(book.FindNext());                  // the same cell again
  EXPECT_EQ(Found(book), std::make_pair(3, 4));
  book.SetFoundCol(book.GetFoundCol() + 1);
  EXPECT_TRUE(book.FindNext());
  EXPECT_EQ(Found(book), std::make_pair(4, 2));
  book.SetFoundCol(book.GetFoundCol() + 1);
  EXPECT_FALSE(book.FindNext());

  ASSERT_TRUE(book.FindText("k", fmByCol));
  EXPECT_EQ(Found(book), std::make_pair(4, 2));  // by columns: column 2 first
  ASSERT_TRUE(book.FindText("k", fmBackward));
  EXPECT_EQ(Found(book), std::make_pair(4, 2));  // from the end, row 4 first
  ASSERT_TRUE(book.FindText("k", fmBackward | fmByCol));
  EXPECT_EQ(Found(book), std::make_pair(3, 4));  // from the end, column 4 first
  book.SetFoundRow(book.GetFoundRow() - 1);  // upwards, then the columns to the left
  EXPECT_TRUE(book.FindNext());
  EXPECT_EQ(Found(book), std::make_pair(4, 2));
  book.SetFoundRow(book.GetFoundRow() - 1);
  EXPECT_FALSE(book.FindNext());
  EXPECT_EQ(Found(book), std::make_pair(4, 1));  // just past the range
}

TEST(Search, EmptyTextFindsAGapAndSelectingResets) {
  TExcelBook book;
  book.PutStr(1, 1, "a");
  book.PutStr(1, 3, "b");
  EXPECT_TRUE(book.FindText(""));
  EXPECT_EQ(Found(book), std::make_pair(1, 2));
  book.AddSheet("S2");
  book.SelectSheetNum(1);
  EXPECT_EQ(Found(book), std::make_pair(1, 1));
  EXPECT_FALSE(book.FindText("a"));  // an empty sheet has nothing to find
}

TEST(Search, SparseSheetIsSearchedByItsCells) {
  TExcelBook book;
  book.PutStr(1, 1, "first");
  book.PutStr(kMaxRows, kMaxCols, "last");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(book.FindText("absent", fmInclude));
  EXPECT_TRUE(book.FindText("LAST", fmInclude | fmByCol));
  EXPECT_EQ(Found(book), std::make_pair(kMaxRows, kMaxCols));
  EXPECT_TRUE(book.FindText("", fmBackward));  // the gap next to the last cell
  EXPECT_EQ(Found(book), std::make_pair(kMaxRows, kMaxCols - 1));
  // A search cell by cell through the empty sheet would take hours; the ceiling is generous, so a
  // busy machine never reaches it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(Search, CaseFoldingWorksOnCodePoints) {
  TExcelBook book;
  book.PutStr(1, 1, "Größe ÄÖÜ");
  book.PutStr(2, 1, "ΣΟΦΊΑ");
  book.PutStr(3, 1, "工程量清单");
  EXPECT_TRUE(book.FindText("öÖü", fmInclude) == false);
  EXPECT_TRUE(book.FindText("äöü", fmInclude));
  EXPECT_EQ(book.GetFoundRow(), 1);
  EXPECT_TRUE(book.FindText("σοφία", fmAtStart));
  EXPECT_EQ(book.GetFoundRow(), 2);
  EXPECT_TRUE(book.FindText("%清单", fmLike));
  EXPECT_EQ(book.GetFoundRow(), 3);
}

TEST(Wildcard, PercentStandsForAnyRun) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "abc", true},   {"abc", "a%", true},     {"abc", "%c", true},     {"abc", "a%c", true},
      {"abc", "%b%", true},   {"abc", "", true},       {"", "%", true},         {"abc", "b%", false},
      {"abc", "%b", false},   {"abc", "abcd", false},  {"xabab", "%ab", true},  {"abab", "a%b%b", true},
      {"工程量清单", "工%单", true}, {"工程", "工%程%", true}, {"a%b", "a%b", true}, {"ab", "a%%b", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
  std::string longText = "a" + std::string(600, 'x') + "z";
  EXPECT_TRUE(MatchWildcard(longText, "a%z"));
}
