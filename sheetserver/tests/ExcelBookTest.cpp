// The members of the spreadsheet object on its workbook: number recognition of PutStr,
// alignment, fonts, borders, merged areas, sheets, rows and columns, search, names, links and
// pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "sheetserver/ExcelBook.h"
#include "sheetserver/book/TextRules.h"

using namespace sheetserver;

namespace {

// Rows and columns reach the book's members counted from 1, while the sheet behind them counts
// from 0, so these helpers subtract 1 before they look at the stored cell on the current sheet.
// The tests write through the public members and then read the workbook model directly this way. A
// missing cell is recorded as a failure here, and format 0 stands in for it so that the returned
// reference is still valid and the test can run on.
const TCellFormat& FormatOf(const TExcelBook& book, int row, int col) {
  const TCell* cell = book.Workbook().Sheet(book.CurrentSheetIndex()).FindCell(row - 1, col - 1);
  EXPECT_NE(cell, nullptr);
  return book.Workbook().Styles().Format(cell ? cell->Format : 0);
}

// Gives null for a cell that was never made and records no failure, so tests can use it to prove
// that a call left no cell behind.
const TCell* CellOf(const TExcelBook& book, int row, int col) {
  return book.Workbook().Sheet(book.CurrentSheetIndex()).FindCell(row - 1, col - 1);
}

// Takes two lookups: the cell's format holds only an index, which the style table turns into the
// format string.
std::string NumFmtOf(const TExcelBook& book, int row, int col) {
  return book.Workbook().Styles().NumFmt(FormatOf(book, row, col).NumFmt);
}

}  // namespace

// Digits after the point decide the number format, not the value: "12.50" is stored as 12.5 but
// shown with two places. An integer part with a needless leading zero ("007"), a bare "0", "0."
// and a lone sign stay text under the format "@", whereas "5." and "+5" are numbers. The places
// are capped: twenty typed digits give a shorter format, though the value keeps its precision.
TEST(PutStr, RecognisesNumbersByTheirText) {
  struct Case {
    const char* text;
    bool number;
    double value;
    const char* format;
  } cases[] = {
      {"0", false, 0, "@"},
      {"007", false, 0, "@"},
      {"0.", false, 0, "@"},
      {"0.5", true, 0.5, "0.0_ "},
      {"-5", true, -5, "0_ "},
      {"12.50", true, 12.5, "0.00_ "},
      {"1-2", false, 0, ""},
      {"1.2.3", false, 0, ""},
      {"12a", false, 0, ""},
      {"+", false, 0, "@"},
      {"-", false, 0, "@"},
      {"+5", true, 5, "0_ "},
      {"5.", true, 5, "0_ "},
      {"-.25", true, -0.25, "0.00_ "},
      {"0.12345678901234567890", true, 0.12345678901234567890, "0.0000000000000_ "},
      {"中文", false, 0, ""},
  };
  TExcelBook book;
  int row = 1;
  // Each case gets a row of its own, so no format or value from an earlier case can affect the
  // next.
  for (const Case& c : cases) {
    book.PutStr(row, 2, c.text);
    const TCell* cell = CellOf(book, row, 2);
    // ASSERT ends the test on null, because the cell is dereferenced right after it.
    ASSERT_NE(cell, nullptr) << c.text;
    if (c.number) {
      EXPECT_EQ(cell->Kind, TCellKind::Number) << c.text;
      EXPECT_DOUBLE_EQ(cell->Number, c.value) << c.text;
    } else {
      EXPECT_EQ(cell->Kind, TCellKind::Text) << c.text;
      EXPECT_EQ(book.GetCells(row, 2), c.text);
    }
    EXPECT_EQ(NumFmtOf(book, row, 2), c.format) << c.text;
    // The same string must come out of the public getter and out of the style table read above.
    EXPECT_EQ(book.GetNumberFormat(row, 2), c.format) << c.text;
    ++row;
  }
}

TEST(PutStr, LonePointFailsWithoutTouchingTheCell) {
  TExcelBook book;
  try {
    book.PutStr(3, 3, ".");
    // Reached only if PutStr does not throw. FAIL returns from the test and throws nothing, so the
    // catch below can't hide it.
    FAIL() << "no failure";
  } catch (const ESheetError& e) {
    EXPECT_STREQ(e.what(), "'.' is not a valid floating point value");
  }
  // The conversion has to fail before the cell is created, otherwise an empty cell would be left
  // at row 3, column 3.
  EXPECT_EQ(CellOf(book, 3, 3), nullptr);
}

TEST(PutStr, EmptyTextMakesAnEmptyCellWithFlagsFormatAndAlignment) {
  TExcelBook book;
  book.PutStr(2, 2, "", true, xlRight, xlTop);
  ASSERT_NE(CellOf(book, 2, 2), nullptr);
  EXPECT_EQ(book.GetCells(2, 2), "");
  const TCellFormat& f = FormatOf(book, 2, 2);
  EXPECT_TRUE(f.Wrap);
  EXPECT_EQ(f.HAlign, THorzAlign::Right);
  EXPECT_EQ(f.VAlign, TVertAlign::Top);
  // an empty text leaves a value that is there alone
  book.PutStr(2, 2, "12");
  // With the trailing arguments left out, the call still sets the format: the text "12" survives,
  // but the wrap flag from the first call is gone.
  book.PutStr(2, 2, "");
  EXPECT_EQ(book.GetCells(2, 2), "12");
  EXPECT_FALSE(FormatOf(book, 2, 2).Wrap);
}

// A CR LF pair counts as one break, so it becomes one LF and not two. The lone CR and the lone LF
// each count as a break too.
TEST(PutStr, LineBreaksBecomeLfAndTheFontStays) {
  TExcelBook book;
  book.SetCellFont(1, 1, "黑体", 14, true);
  book.PutStr(1, 1, "a\r\nb\rc\nd");
  EXPECT_EQ(book.GetCells(1, 1), "a\nb\nc\nd");
  // The font was set before the text, so PutStr must change the existing format and not start from
  // a fresh one.
  EXPECT_EQ(book.Workbook().Styles().Font(FormatOf(book, 1, 1).Font).Name, "黑体");
  EXPECT_EQ(book.AdjTextBreak("a\r\nb\rc\nd", xtlbsCRLF), "a\r\nb\r\nc\r\nd");
  // Two pairs in a row give two LFs, which keeps the blank line between a and b.
  EXPECT_EQ(book.AdjTextBreak("a\r\n\r\nb", xtlbsLF), "a\n\nb");
}

// A constant that belongs to the other axis (xlTop as horizontal, xlLeft as vertical) falls back
// to centre, as do xlGeneral and xlFill. Zero is different: on a fresh cell it ends as General and
// Bottom.
TEST(Alignment, ArgumentsMapToHorizontalAndVertical) {
  struct Case {
    int32_t h, v;
    THorzAlign horz;
    TVertAlign vert;
  } cases[] = {
      {xlLeft, xlTop, THorzAlign::Left, TVertAlign::Top},
      {xlRight, xlBottom, THorzAlign::Right, TVertAlign::Bottom},
      {xlJustify, xlCenter, THorzAlign::Justify, TVertAlign::Center},
      {xlTop, xlLeft, THorzAlign::Center, TVertAlign::Center},
      {xlGeneral, xlFill, THorzAlign::Center, TVertAlign::Center},
      {0, 0, THorzAlign::General, TVertAlign::Bottom},
  };
  TExcelBook book;
  int row = 1;
  for (const Case& c : cases) {
    book.SetCellAlign(row, 1, c.h, c.v);
    EXPECT_EQ(FormatOf(book, row, 1).HAlign, c.horz) << row;
    EXPECT_EQ(FormatOf(book, row, 1).VAlign, c.vert) << row;
    ++row;
  }
  // a column takes justify as centre
  book.SetColAlign(3, xlJustify, xlTop);
  // Index 2 is column 3, since the model counts from 0.
  const TColRecord* col = book.Workbook().Sheet(0).FindCol(2);
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(book.Workbook().Styles().Format(col->Format).HAlign, THorzAlign::Center);
  // Only the alignment was set, yet the column record now exists and needs a width, which is
  // kTakenColWidth.
  EXPECT_EQ(col->Width, kTakenColWidth);
  // new cells of that column start in its format
  book.PutStr(5, 3, "x");
  // PutStr was given no alignment, so Top can only have come from the column's format.
  EXPECT_EQ(FormatOf(book, 5, 3).VAlign, TVertAlign::Top);
}

// Heights are stored in twentieths of a point after rounding to a half point: 10.3 becomes 10.5,
// stored as 210, and 9.74 becomes 9.5, stored as 190.
TEST(Fonts, SizeRoundsToHalfPointsAndStyleBitsApply) {
  TExcelBook book;
  book.SetCellFont(1, 1, "宋体", 10.3, true, xlLeft);
  const TXlsFont& f1 = book.Workbook().Styles().Font(FormatOf(book, 1, 1).Font);
  EXPECT_EQ(f1.Height, 210);
  EXPECT_TRUE(f1.Bold);
  EXPECT_EQ(FormatOf(book, 1, 1).HAlign, THorzAlign::Left);

  // The style is a set of bits. Here 2, 4 and 16 give italic, strikeout and a double underline,
  // and bold stays off. The last two arguments are the text colour, with red in the low byte, and
  // the palette index of the fill.
  book.SetCellFontEx(2, 1, "Arial", 9.74, 2 | 4 | 16, 0x0000FF, 13);
  const TXlsFont& f2 = book.Workbook().Styles().Font(FormatOf(book, 2, 1).Font);
  EXPECT_EQ(f2.Height, 190);
  EXPECT_FALSE(f2.Bold);
  EXPECT_TRUE(f2.Italic);
  EXPECT_TRUE(f2.StrikeOut);
  EXPECT_EQ(f2.Underline, TUnderline::Double);
  EXPECT_EQ(f2.Color, 10);  // pure red
  EXPECT_TRUE(FormatOf(book, 2, 1).SolidFill);
  EXPECT_EQ(FormatOf(book, 2, 1).FillColor, 13);

  // With both underline bits set, 8 wins over 16 and the line is single. Colour 0 is stored as the
  // automatic colour and not as palette entry 8, and fill 64 means no solid fill.
  book.SetCellFontEx(3, 1, "Arial", 9, 8 | 16, 0, 64);
  const TXlsFont& f3 = book.Workbook().Styles().Font(FormatOf(book, 3, 1).Font);
  EXPECT_EQ(f3.Underline, TUnderline::Single);
  EXPECT_EQ(f3.Color, kColorAuto);
  EXPECT_FALSE(FormatOf(book, 3, 1).SolidFill);
  // A size of zero is refused with an exception.
  EXPECT_THROW(book.SetCellFont(4, 1, "Arial", 0, false), ESheetError);
}

// Colours carry red in the low byte and blue in the high one, so 0x000080 is a dark red. The entry
// need not match exactly: 0x0101FE is one step away from pure red in each channel and still gives
// entry 10.
TEST(Fonts, NearestPaletteEntryLowestWinsATie) {
  EXPECT_EQ(NearestPaletteIndex(0x000000), 8);
  EXPECT_EQ(NearestPaletteIndex(0xFFFFFF), 9);
  EXPECT_EQ(NearestPaletteIndex(0x000080), 16);  // maroon is entry 16 and 37
  EXPECT_EQ(NearestPaletteIndex(0x0101FE), 10);  // near red
  EXPECT_EQ(NearestPaletteIndex(0xCCFFFF), 26);  // 0xFFFFCC light yellow
}

TEST(Styles, CellsShareOneRecordPerCombination) {
  TExcelBook book;
  for (int r = 1; r <= 2000; ++r)
    for (int c = 1; c <= 5; ++c) {
      // Column 3 is first written in its plain format and then restyled below, so the bounds on
      // the style table also cover formats that cells pass through on the way.
      book.PutStr(r, c, c == 1 ? "text" : "1.5", false, c == 2 ? xlRight : 0);
      if (c == 3) book.SetCellFont(r, c, "Arial", 11, true);
    }
  // The 10,000 cells use only a few combinations, so the count must not grow with the rows. One
  // record per cell would bloat the style table.
  EXPECT_LE(book.Workbook().Styles().FormatCount(), 6u);
  EXPECT_LE(book.Workbook().Styles().FontCount(), 2u);
  EXPECT_EQ(book.Workbook().Strings().Count(), 1u);  // the "" of taken cells went with their numbers
}

TEST(Borders, SidesStylesAndColours) {
  TExcelBook book;
  // The kinds come in the order top, left, bottom, right. The last argument, Side, says whether a
  // removal also reaches the neighbouring cells.
  book.SetCellBorder(2, 2, cbtSingle, cbtDouble, cbtSingle, cbtNone, false);
  const TCellFormat& f = FormatOf(book, 2, 2);
  EXPECT_EQ(f.Border[bsTop], TBorderLine::Thin);
  EXPECT_EQ(f.Border[bsLeft], TBorderLine::Double);
  EXPECT_EQ(f.Border[bsBottom], TBorderLine::Thin);
  EXPECT_EQ(f.Border[bsRight], TBorderLine::None);
  for (uint8_t c : f.BorderColor) EXPECT_EQ(c, kColorAuto);

  // no change keeps every style
  book.SetCellBorder(2, 2, cbtNoChange, cbtNoChange, cbtNoChange, cbtNoChange, true);
  EXPECT_EQ(FormatOf(book, 2, 2), f);

  // removal with Side clears the touching edge above and below, not left or right
  book.SetCellBorder(1, 3, cbtNoChange, cbtNoChange, cbtSingle, cbtNoChange, false);
  book.SetCellBorder(3, 3, cbtSingle, cbtNoChange, cbtNoChange, cbtNoChange, false);
  book.SetCellBorder(2, 4, cbtNoChange, cbtSingle, cbtNoChange, cbtNoChange, false);
  book.SetCellBorder(2, 3, cbtNone, cbtNone, cbtNone, cbtNone, true);
  EXPECT_EQ(FormatOf(book, 1, 3).Border[bsBottom], TBorderLine::None);
  EXPECT_EQ(FormatOf(book, 3, 3).Border[bsTop], TBorderLine::None);
  EXPECT_EQ(FormatOf(book, 2, 4).Border[bsLeft], TBorderLine::Thin);
  EXPECT_EQ(FormatOf(book, 2, 2).Border[bsTop], TBorderLine::Thin);
  // without Side the neighbours keep their lines
  book.SetCellBorder(5, 3, cbtNoChange, cbtNoChange, cbtSingle, cbtNoChange, false);
  book.SetCellBorder(6, 3, cbtNone, cbtNoChange, cbtNoChange, cbtNoChange, false);
  EXPECT_EQ(FormatOf(book, 5, 3).Border[bsBottom], TBorderLine::Thin);
  // row 1 has no row above: nothing to clear, no failure
  EXPECT_NO_THROW(book.SetCellBorder(1, 9, cbtNone, cbtNone, cbtNone, cbtNone, true));
}

TEST(Borders, RangeUsesOuterAndInnerKinds) {
  TExcelBook book;
  // After the four outer kinds come the inner horizontal and the inner vertical kind. In this
  // block of two by two cells, the double line runs between rows 2 and 3, and no line runs between
  // columns 2 and 3.
  book.SetRangeBorder(2, 2, 3, 3, cbtSingle, cbtSingle, cbtSingle, cbtSingle, cbtDouble, cbtNone, false);
  auto side = [&](int r, int c, TBorderSide s) { return FormatOf(book, r, c).Border[s]; };
  EXPECT_EQ(side(2, 2, bsTop), TBorderLine::Thin);
  // An inner line is stored on both cells that share it: as the bottom of row 2 and as the top of
  // row 3.
  EXPECT_EQ(side(2, 2, bsBottom), TBorderLine::Double);
  EXPECT_EQ(side(3, 2, bsTop), TBorderLine::Double);
  EXPECT_EQ(side(2, 2, bsRight), TBorderLine::None);
  EXPECT_EQ(side(2, 3, bsLeft), TBorderLine::None);
  EXPECT_EQ(side(3, 3, bsRight), TBorderLine::Thin);
  EXPECT_EQ(side(3, 3, bsBottom), TBorderLine::Thin);
  // one cell takes the outer kinds only
  book.SetRangeBorder(8, 8, 8, 8, cbtSingle, cbtDouble, cbtSingle, cbtDouble, cbtNone, cbtNone, false);
  EXPECT_EQ(side(8, 8, bsLeft), TBorderLine::Double);
  EXPECT_EQ(side(8, 8, bsTop), TBorderLine::Thin);
  // an inverted range does nothing
  book.SetRangeBorder(20, 1, 19, 1, cbtSingle, cbtSingle, cbtSingle, cbtSingle, cbtSingle, cbtSingle, false);
  // Row 20 to row 19 is no range, so not even an empty cell may be created.
  EXPECT_EQ(CellOf(book, 20, 1), nullptr);
}

TEST(Merges, ReportedZeroBasedAndOutputsKeptWhenNone) {
  TExcelBook book;
  // Areas go in counted from 1 and are reported from 0: rows 2 to 3 and columns 2 to 4 come back
  // as "1,1:2,3".
  book.SetMergeCell(2, 2, 3, 4);
  book.SetMergeCell(2, 2, 5, 5);  // overlapping areas are accepted in the list
  // This cell lies in both areas, and the one added first is reported.
  EXPECT_EQ(book.GetMergeCell(3, 4), "1,1:2,3");
  EXPECT_EQ(book.GetMergeCell(5, 5), "1,1:4,4");
  EXPECT_EQ(book.GetMergeCell(1, 1), "");
  // The sevens are markers: the sum of 28 below shows that a lookup without a hit writes to none
  // of the four outputs.
  int32_t r1 = 7, c1 = 7, r2 = 7, c2 = 7;
  EXPECT_EQ(book.GetMergeCellEx(9, 9, r1, c1, r2, c2), -1);
  EXPECT_EQ(r1 + c1 + r2 + c2, 28);
  // Row 5 is outside the first area, so the second one answers, and its last row, 5, is reported
  // as 4.
  EXPECT_EQ(book.GetMergeCellEx(5, 2, r1, c1, r2, c2), 1);
  EXPECT_EQ(r2, 4);
  EXPECT_EQ(book.Workbook().Sheet(0).Merges().size(), 2u);
  EXPECT_THROW(book.SetMergeCell(0, 1, 2, 2), ESheetError);
}

TEST(Sheets, AddSelectFindAndName) {
  TExcelBook book;
  EXPECT_EQ(book.SheetCount(), 1);
  EXPECT_EQ(book.GetSheetName(0), "Sheet1");
  EXPECT_TRUE(book.AddSheet("目录"));
  EXPECT_TRUE(book.AddSheet("it's"));
  // Adding a sheet does not select it.
  EXPECT_EQ(book.CurrentSheetIndex(), 0u);
  // Each added sheet brings a defined name that points to its cell A1. The sheet that a new book
  // starts with has none.
  ASSERT_EQ(book.Workbook().Names.size(), 2u);
  EXPECT_EQ(book.Workbook().Names[0].Name, "_TAG1");
  EXPECT_EQ(book.Workbook().Names[0].Definition, "'目录'!$A$1");
  // An apostrophe inside a sheet name is doubled within the quotes, otherwise it would end the
  // quoted name early.
  EXPECT_EQ(book.Workbook().Names[1].Definition, "'it''s'!$A$1");
  // Selecting and finding a sheet respect case, unlike the check for duplicate names.
  EXPECT_FALSE(book.SelectSheet("IT'S"));
  EXPECT_TRUE(book.SelectSheet("it's"));
  EXPECT_EQ(book.CurrentSheetIndex(), 2u);
  // Sheet numbers start at 0, so with three sheets -1 and 3 are the nearest values outside the
  // range.
  EXPECT_FALSE(book.SelectSheetNum(-1));
  EXPECT_FALSE(book.SelectSheetNum(3));
  EXPECT_TRUE(book.SelectSheetNum(1));
  EXPECT_TRUE(book.FindSheet("目录"));
  EXPECT_FALSE(book.FindSheet("sheet1"));
  EXPECT_THROW(book.GetSheetName(3), ESheetError);

  book.SetSheetName(1, "Contents");
  // Renaming a sheet also rewrites the definitions that refer to it, or they would point to a
  // sheet that no longer exists.
  EXPECT_EQ(book.Workbook().Names[0].Definition, "'Contents'!$A$1");
  EXPECT_NO_THROW(book.SetSheetName(1, "CONTENTS"));  // its own name in another case
}

TEST(Sheets, InvalidNamesAreRefused) {
  TExcelBook book;
  // Covers the empty name, the forbidden characters, a control character, 32 characters (one too
  // many) and the first sheet's own name in capitals.
  for (const char* name : {"", "a:b", "a\\b", "a/b", "a?b", "a*b", "a[b", "a]b", "tab\there",
                           "12345678901234567890123456789012", "SHEET1"}) {
    EXPECT_THROW(book.AddSheet(name), ESheetError) << name;
  }
  // A refused name must leave no half-added sheet behind.
  EXPECT_EQ(book.SheetCount(), 1);
  EXPECT_TRUE(book.AddSheet("1234567890123456789012345678901"));  // 31 characters
  EXPECT_TRUE(book.AddSheet("三十一个字符的名字"));
  // Renaming checks for duplicates just as adding does.
  EXPECT_THROW(book.SetSheetName(0, "三十一个字符的名字"), ESheetError);
}

// A sheet's name is its own whatever the case of its letters, Latin or not; names that share a
// beginning, or differ only in length, are names of their own.
TEST(Sheets, NamesDifferingOnlyInCaseAreOneName) {
  struct TCase {
    const char* Existing;
    const char* Added;
    bool Same;
  } cases[] = {
      {"Sheet2", "sHEET2", true},
      {"表-08【1#实训楼】", "表-08【1#实训楼】", true},
      {"Äpfel Straße", "äPFEL STRAßE", true},
      {"ΣΎΝΟΨΗ", "σύνοψη", true},
      {"表-08【1#实训楼】", "表-08【1#实训楼（2）】", false},
      {"表-08【1#喆堃楼】", "表-08【2#喆堃楼】", false},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"Ä", "A", false},
  };
  // A new book for each case keeps the names of earlier cases from clashing with this one.
  for (const TCase& c : cases) {
    TExcelBook book;
    ASSERT_TRUE(book.AddSheet(c.Existing)) << c.Existing;
    if (c.Same) {
      EXPECT_THROW(book.AddSheet(c.Added), ESheetError) << c.Existing << " / " << c.Added;
      // Sheet 1 is the one added above. The duplicate check has to skip the sheet being renamed,
      // or its spelling could never be changed.
      EXPECT_NO_THROW(book.SetSheetName(1, c.Added)) << "its own name in another case: " << c.Added;
    } else {
      EXPECT_TRUE(book.AddSheet(c.Added)) << c.Existing << " / " << c.Added;
    }
  }
}

TEST(RowsAndColumns, UnitsDefaultsAndAlignment) {
  TExcelBook book;
  EXPECT_DOUBLE_EQ(book.GetRowHeight(4), 12.75);
  // The default width is given in 256ths of a character: 2500 / 256 is 9.765625.
  EXPECT_DOUBLE_EQ(book.GetColWidth(4), 2500 / 256.0);
  book.SetRowHeight(4, 20.26);
  // The height is not kept as given: 20.26 comes back as 20.25, which is 405 twentieths of a
  // point.
  EXPECT_DOUBLE_EQ(book.GetRowHeight(4), 20.25);
  book.SetRowHeight(5, 12.75);
  // Row 5 is index 4. Setting the default height creates the row record but does not mark the
  // height as custom.
  EXPECT_FALSE(book.Workbook().Sheet(0).FindRow(4)->CustomHeight);
  book.SetColWidth(4, 15.5);
  EXPECT_DOUBLE_EQ(book.GetColWidth(4), 15.5);
  EXPECT_THROW(book.SetColWidth(4, -1), ESheetError);

  EXPECT_EQ(static_cast<int32_t>(book.GetRowVAlign(7)), xlBottom);
  for (int32_t v : {xlTop, xlJustify, xlCenter, xlBottom}) {
    // The constants are signed and the setter takes an unsigned value, so the casts carry the same
    // bits there and back.
    book.SetRowVAlign(7, static_cast<uint32_t>(v));
    EXPECT_EQ(static_cast<int32_t>(book.GetRowVAlign(7)), v);
  }
  book.SetRowVAlign(7, 12345);
  // An unknown value is accepted and read back as centre.
  EXPECT_EQ(static_cast<int32_t>(book.GetRowVAlign(7)), xlCenter);
  EXPECT_FALSE(book.GetRowWrapText(7));
  book.SetRowWrapText(7, true);
  EXPECT_TRUE(book.GetRowWrapText(7));
  EXPECT_THROW(book.GetRowHeight(0), ESheetError);
}

TEST(Cells, ValuesAsTextAndVariant) {
  TExcelBook book;
  book.SetVariantCell(1, 1, Variant(0.1 + 0.2));
  book.SetVariantCell(1, 2, Variant(true));
  book.SetVariantCell(1, 3, Variant("文字"));
  book.SetVariantCell(1, 4, Variant(int32_t{42}));
  book.SetCells(1, 5, "007");
  // The sum is really 0.30000000000000004 as a double, so the text is rounded to fewer digits than
  // the stored value has.
  EXPECT_EQ(book.GetCells(1, 1), "0.3");
  EXPECT_EQ(book.GetCells(1, 2), "TRUE");
  EXPECT_EQ(book.GetCells(1, 3), "文字");
  EXPECT_EQ(book.GetCells(1, 4), "42");
  EXPECT_EQ(book.GetCells(1, 5), "007");
  // SetCells follows the same number recognition as PutStr, so the leading zeros survive as text.
  EXPECT_EQ(CellOf(book, 1, 5)->Kind, TCellKind::Text);
  // Reading is lenient: column 0 and a cell that was never made both give an empty text, where
  // GetRowHeight throws for row 0.
  EXPECT_EQ(book.GetCells(1, 0), "");
  EXPECT_EQ(book.GetCells(9, 9), "");
  EXPECT_EQ(book.GetVariantCell(1, 1).VarType(), varDouble);
  EXPECT_EQ(book.GetVariantCell(1, 2).VarType(), varBoolean);
  EXPECT_EQ(book.GetVariantCell(1, 3).AsString(), "文字");
  EXPECT_TRUE(book.GetVariantCell(9, 9).IsEmpty());
  // NaN and arrays have no cell value to become. They are refused before the cell is created, as
  // the null check below shows.
  EXPECT_THROW(book.SetVariantCell(2, 1, Variant(std::nan(""))), ESheetError);
  EXPECT_THROW(book.SetVariantCell(2, 1, Variant::CreateArray(0, 1, varVariant)), ESheetError);
  EXPECT_EQ(CellOf(book, 2, 1), nullptr);
  // An empty variant clears a cell that had a value.
  book.SetVariantCell(1, 1, Variant());
  EXPECT_TRUE(book.GetVariantCell(1, 1).IsEmpty());
}

TEST(Cells, UsedRange) {
  TExcelBook book;
  // For an empty sheet the last row is below the first, so a loop from FirstRow to LastRow runs
  // zero times.
  EXPECT_EQ(book.FirstRow(), 1);
  EXPECT_EQ(book.LastRow(), 0);
  EXPECT_EQ(book.LastCol(), 0);
  // Two cells in opposite corners show that rows and columns are bounded separately: the range
  // starts at row 3 and column 7, where no cell was written.
  book.PutStr(5, 7, "a");
  book.PutStr(3, 9, "b");
  book.SetRowHeight(100, 20);  // a row record alone is no used cell
  EXPECT_EQ(book.FirstRow(), 3);
  EXPECT_EQ(book.LastRow(), 5);
  EXPECT_EQ(book.FirstCol(), 7);
  EXPECT_EQ(book.LastCol(), 9);
}

TEST(Cells, Formulas) {
  TExcelBook book;
  book.SetFormula(1, 1, "=SUM(A2:A3)*2");
  // The leading equals sign is optional on input and is not stored.
  EXPECT_EQ(book.GetFormula(1, 1), "SUM(A2:A3)*2");
  // No result is calculated when a formula is set, so the cell's text stays empty.
  EXPECT_EQ(book.GetCells(1, 1), "");
  EXPECT_EQ(book.GetFormula(2, 2), "");
  EXPECT_EQ(book.GetFormula(0, 0), "");
  // Accepted forms include quoted and plain sheet references, whole columns and rows, array
  // constants, error values, doubled quotes inside a string and an argument left out, as in
  // ROUND(,2).
  for (const char* ok : {"1+2", "'目录'!B1", "IF(A1>0,\"yes\",\"no\")", "-A1%", "SUM(Sheet1!A1:B2,3)",
                         "{1,2;3,4}", "TODAY()", "A:A", "1:3", "#REF!", "\"a\"\"b\"&C3", "ROUND(,2)"}) {
    EXPECT_NO_THROW(book.SetFormula(2, 1, ok)) << ok;
  }
  // These fail for unclosed brackets, strings or sheet names, a missing operand, an empty formula,
  // a name inside an array constant, or an error value that does not exist.
  for (const char* bad : {"SUM(", "1+", "(1))", "\"abc", "'sheet", "A1 +* 2", "", "{1,x}", "#BAD!"}) {
    EXPECT_THROW(book.SetFormula(2, 1, bad), ESheetError) << bad;
  }
  EXPECT_THROW(book.SetFormula(2, 1, std::string(9000, '1')), ESheetError);
  // The brackets balance and the text has only 1001 characters, far fewer than the 9000 above, so
  // it is the depth of nesting that is refused.
  EXPECT_THROW(book.SetFormula(2, 1, std::string(500, '(') + "1" + std::string(500, ')')), ESheetError);
}

TEST(Names, AddedOnceWithReadableDefinitions) {
  TExcelBook book;
  // Adding the sheet already creates the name _TAG1, which the clash below relies on.
  book.AddSheet("目录");
  book.AddInName(0, 0, "Total", "='目录'!$B$3");
  EXPECT_EQ(book.Workbook().Names.back().Definition, "'目录'!$B$3");
  EXPECT_THROW(book.AddInName(0, 0, "TOTAL", "'目录'!$B$4"), ESheetError);
  EXPECT_THROW(book.AddInName(0, 0, "_tag1", "'目录'!$B$4"), ESheetError);
  // The definition is parsed like a formula, so a reference without its row number is refused.
  EXPECT_THROW(book.AddInName(0, 0, "Other", "'目录'!$B$"), ESheetError);
  // A1, R1C1, r and XFD100 would read as cell references. The others are empty, start with a digit
  // or contain a space.
  for (const char* bad : {"", "A1", "R1C1", "r", "1abc", "a b", "XFD100"}) {
    EXPECT_THROW(book.AddInName(0, 0, bad, "1"), ESheetError) << bad;
  }
  EXPECT_NO_THROW(book.AddInName(0, 0, "合计_1", "1"));
  // The three are _TAG1, Total and 合计_1, so none of the refused calls added anything.
  EXPECT_EQ(book.Workbook().Names.size(), 3u);
}

TEST(Hyperlinks, KindFollowsTheAddress) {
  TExcelBook book;
  struct Case {
    const char* address;
    THyperlinkKind kind;
  } cases[] = {
      {"HTTP://example.com", THyperlinkKind::Url}, {"https://x", THyperlinkKind::Url},
      {"www.x.cn", THyperlinkKind::Url},           {"ftp://f", THyperlinkKind::Url},
      {"mailto:a@b", THyperlinkKind::Url},         {"\\\\server\\share\\a.xls", THyperlinkKind::Unc},
      {"'目录'!B1", THyperlinkKind::Workbook},      {"'a''b'!$C$10", THyperlinkKind::Workbook},
      {"目录!B1", THyperlinkKind::File},            {"report.xlsx", THyperlinkKind::File},
  };
  int row = 1;
  for (const Case& c : cases) {
    book.SetHyperlink(row, 2, c.address);
    EXPECT_EQ(book.GetHyperlink(row, 2), c.address);
    // A new link is appended, so the last entry belongs to this row.
    EXPECT_EQ(book.Workbook().Sheet(0).Hyperlinks.back().Kind, c.kind) << c.address;
    ++row;
  }
  // Entry 6 is the quoted reference '目录'!B1 from the table. Its tip is the address with # in
  // front.
  EXPECT_EQ(book.Workbook().Sheet(0).Hyperlinks[6].ScreenTip, "#'目录'!B1");
  book.SetHyperlink(1, 2, "www.other.cn");  // the link at the cell is reused
  EXPECT_EQ(book.Workbook().Sheet(0).Hyperlinks.size(), 10u);
  EXPECT_EQ(book.GetHyperlink(1, 2), "www.other.cn");
  EXPECT_EQ(book.GetHyperlink(1, 3), "");
}

TEST(Pictures, AnchorsIdsAndBuffers) {
  TExcelBook book;
  // The PNG signature and two filler bytes are enough here, so the content beyond the signature is
  // not decoded.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
  EXPECT_EQ(book.AddPicBuf(4, Variant::FromBytes(png)), 1);
  // Stores the picture and places it in one call, so the picture with id 2 is the first one on the
  // sheet while id 1 is not placed yet.
  EXPECT_EQ(book.InsertPicBuf(2, 3, 5, 6, 4, Variant::FromBytes(png)), 2);
  // Negative values carry a position inside a cell: 1024 times the number counted from 1, plus
  // thousandths of the cell. So -(1024 * 4 + 250) is row index 3 at offset 0.25, and 1000
  // thousandths give 1.0, the far edge. Such a picture is marked SizeFixed, unlike one placed by
  // plain cell numbers.
  book.InsertPicId(-(1024 * 4 + 250), -(1024 * 2), -(1024 * 8 + 1000), -(1024 * 3 + 500), 1);
  const auto& pics = book.Workbook().Sheet(0).Pictures;
  ASSERT_EQ(pics.size(), 2u);
  EXPECT_EQ(pics[0].PicId, 2u);
  EXPECT_EQ(pics[0].From.Row, 1);
  EXPECT_EQ(pics[0].From.Col, 2);
  EXPECT_DOUBLE_EQ(pics[0].From.RowOffset, 0.05);
  EXPECT_EQ(pics[0].To.Row, 4);
  EXPECT_DOUBLE_EQ(pics[0].To.ColOffset, 0);
  EXPECT_FALSE(pics[0].SizeFixed);
  EXPECT_EQ(pics[1].From.Row, 3);
  EXPECT_DOUBLE_EQ(pics[1].From.RowOffset, 0.25);
  EXPECT_DOUBLE_EQ(pics[1].From.ColOffset, 0);
  EXPECT_EQ(pics[1].To.Row, 7);
  EXPECT_DOUBLE_EQ(pics[1].To.RowOffset, 1.0);
  EXPECT_DOUBLE_EQ(pics[1].To.ColOffset, 0.5);
  EXPECT_TRUE(pics[1].SizeFixed);

  // Only ids 1 and 2 exist at this point.
  EXPECT_THROW(book.InsertPicId(1, 1, 2, 2, 3), ESheetError);
  EXPECT_THROW(book.InsertPicId(0, 1, 2, 2, 1), ESheetError);
  // The array holds bytes but starts at index 1, and only one that starts at 0 is accepted.
  Variant shifted = Variant::CreateArray(1, 3, varByte);
  EXPECT_THROW(book.AddPicBuf(4, shifted), ESheetError);
  EXPECT_THROW(book.AddPicBuf(4, Variant("not bytes")), ESheetError);
  EXPECT_THROW(book.AddPicBuf(0, Variant::FromBytes({1, 2, 3})), ESheetError);  // no bitmap
  EXPECT_THROW(book.InsertPicture(1, 1, 2, 2, "/nonexistent/picture.png"), ESheetError);
  EXPECT_THROW(book.InsertPicture(1, 1, 2, 2, TEST_DATA_DIR "/../ExcelBookTest.cpp"), ESheetError);  // no image
  // None of the refused calls may leave a stored picture or a placement behind.
  EXPECT_EQ(book.Workbook().Pictures.size(), 2u);
  EXPECT_EQ(book.Workbook().Sheet(0).Pictures.size(), 2u);
}

TEST(Workbook, ClearKeepsFileNameAndOpenOfAMissingFileSetsIt) {
  TExcelBook book;
  // A missing file gives 0 and its name is kept, while a file that exists but can't be read as a
  // workbook gives -1 and changes nothing.
  EXPECT_EQ(book.Open("/nonexistent/folder/book.xlsx"), 0);
  EXPECT_EQ(book.GetFileName(), "/nonexistent/folder/book.xlsx");
  book.AddSheet("Two");
  book.SelectSheetNum(1);
  book.PutStr(1, 1, "x");
  book.Clear();
  EXPECT_EQ(book.SheetCount(), 1);
  EXPECT_EQ(book.CurrentSheetIndex(), 0u);
  // AddSheet had created a name for the second sheet, so Clear has to drop the names along with
  // the sheets.
  EXPECT_TRUE(book.Workbook().Names.empty());
  EXPECT_EQ(book.GetFileName(), "/nonexistent/folder/book.xlsx");
  // This path exists on Linux. On a system without it, the call would take the missing-file route
  // tested above.
  EXPECT_EQ(book.Open("/proc/self/status"), -1);  // no workbook: the object stays as it was
  EXPECT_EQ(book.GetFileName(), "/nonexistent/folder/book.xlsx");
}
