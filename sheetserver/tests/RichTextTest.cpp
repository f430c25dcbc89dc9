// Rich-text cells: RTF put makes a cell of runs (code page 936 bytes and Unicode escapes
// decoded), get gives the runs back as RTF, both writers write the runs (read back by
// openpyxl's rich-text parser and xlrd, and by our readers), and malformed RTF fails
// without touching the cell.
#include <gtest/gtest.h>

#include "sheetserver/book/CellRtf.h"
#include "sheetserver/ExcelBook.h"
#include "testsupport/TestFolders.h"
#include "WorkbookDump.h"
#include "XlsxCheck.h"

using namespace sheetserver;
using sheetserver_test::DumpFont;
using sheetserver_test::RunPythonOn;
using testing_support::TempFolder;

namespace {

// Two runs: "粗红" bold red 宋体 14 points (its text and font name as code page 936 bytes), then
// " 斜" italic Arial 10 points (as \uN with \uc1 fallbacks, one negative).
constexpr const char* kTwoRuns =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss Arial;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}\n\\pard\\plain\\f0\\fs28\\b\\cf1 \\'b4\\'d6\\'ba\\'ec"
    "\\plain\\f1\\fs20\\i  \\uc1\\u26012?\\u-200?\\par}";

std::string RunsOf(const TExcelBook& book, int row, int col) {
  const TSheet& sheet = book.Workbook().Sheet(book.CurrentSheetIndex());
  const TCell* cell = sheet.FindCell(row - 1, col - 1);
  if (!cell || cell->Kind != TCellKind::Text) return "no text";
  std::string out = sheet.TextOf(*cell);
  for (const TRichRun& r : sheet.RunsOf(*cell)) out += " [" + std::to_string(r.Start) + " " + DumpFont(book.Workbook().Styles().Font(r.Font)) + "]";
  return out;
}

}  // namespace

TEST(RichText, PutMakesRunsAndGetGivesThemBack) {
  TExcelBook book;
  book.SetRichText(1, 1, kTwoRuns);
  const std::string want = "粗红 斜Ｘ [0 宋体/280/b/u0/c10] [6 Arial/200/i/u0/c64]";
  EXPECT_EQ(RunsOf(book, 1, 1), want);
  EXPECT_EQ(book.GetCells(1, 1), "粗红 斜Ｘ");

  // get, then put of what get gave, makes the same cell
  const std::string rtf = book.GetRichText(1, 1);
  EXPECT_NE(rtf.find("\\fcharset134 \\uc2\\u23435\\'cb\\'ce\\u20307\\'cc\\'e5;"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\colortbl;\\red255\\green0\\blue0;}"), std::string::npos) << rtf;
  book.SetRichText(2, 1, rtf);
  EXPECT_EQ(RunsOf(book, 2, 1), want);

  // a text outside GBK keeps its characters (a pair of UTF-16 halves, a Devanagari letter)
  book.SetRichText(3, 1, "{\\rtf1\\ansi\\ansicpg936 a\\u-10179?\\u-8704?b\\u2361?}");
  EXPECT_EQ(book.GetCells(3, 1), "a\xF0\x9F\x98\x80" "b\xE0\xA4\xB9");
  book.SetRichText(4, 1, book.GetRichText(3, 1));
  EXPECT_EQ(book.GetCells(4, 1), book.GetCells(3, 1));

  // a cell that is no text reads in its own font; a missing cell fails
  book.PutStr(5, 1, "12.50");
  EXPECT_NE(book.GetRichText(5, 1).find("\\plain\\f0\\fs24 12.5}"), std::string::npos) << book.GetRichText(5, 1);
  EXPECT_THROW(book.GetRichText(6, 1), ESheetError);
  try {
    book.GetRichText(6, 1);
  } catch (const ESheetError& e) {
    EXPECT_STREQ(e.what(), "There is no cell A6 to read as rich text");
  }
}

TEST(RichText, MalformedRtfFailsAndLeavesTheCell) {
  const struct {
    const char* name;
    std::string rtf;
    const char* fault;
  } cases[] = {
      {"no rtf", "plain text", "does not begin with {\\rtf"},
      {"cut off", "{\\rtf1 abc{\\b d}", "the document is cut off (1 groups are not closed)"},
      {"extra brace", "{\\rtf1 a}}", "a \"}\" closes no group"},
      {"text after", "{\\rtf1 a}b", "text stands outside the document's group"},
      {"deep", "{\\rtf1 " + std::string(300, '{') + std::string(300, '}') + "}", "groups nest deeper than 256"},
      {"bad hex", "{\\rtf1 \\'4g}", "\\' is not followed by two hex digits"},
      {"cut hex", "{\\rtf1 \\'4", "\\' is not followed by two hex digits"},
      {"cut word", "{\\rtf1 \\", "the document ends inside a control word"},
      {"too large", "{\\rtf1 " + std::string(kMaxRtfSize, 'x') + "}", "larger than"},
      {"too long", "{\\rtf1 " + std::string(32768, 'x') + "}", "longer than the 32,767 characters"},
  };
  TExcelBook book;
  book.PutStr(1, 1, "kept");
  for (const auto& c : cases) {
    try {
      book.SetRichText(1, 1, c.rtf);
      ADD_FAILURE() << c.name << " was read";
    } catch (const ESheetError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("RTF格式错误 (at byte ", 0), 0u) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(book.GetCells(1, 1), "kept") << c.name;
  }
}

// The runs in both files: openpyxl's own rich-text parser and xlrd see them, and our readers
// read them back.
TEST(RichText, BothFormatsWriteTheRunsAndReadThemBack) {
  TempFolder dir;
  TExcelBook book;
  book.SetRichText(1, 1, kTwoRuns);
  book.PutStr(2, 1, "plain");
  book.SetFileName(dir / "rich.xls");  // first: a package name switches the object for good
  ASSERT_EQ(book.Close(), 0);
  std::string out;
  const std::string xls = std::string(sheetserver_test::kPyCheck) + R"PY(
import sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
ws = bk.sheet_by_index(0)
runs = ws.rich_text_runlist_map.get((0, 0))
fonts = [(pos, bk.font_list[f].name, bk.font_list[f].height, bk.font_list[f].bold, bk.font_list[f].italic, bk.font_list[f].colour_index) for pos, f in runs]
check("runs", fonts, [(0, "宋体", 280, 1, 0, 10), (2, "Arial", 200, 0, 1, 0x7FFF)])
check("text", ws.cell_value(0, 0), "粗红 斜Ｘ")
check("plain", ws.rich_text_runlist_map.get((1, 0)), None)
report()
)PY";
  EXPECT_EQ(RunPythonOn(xls, dir / "rich.xls", out), 0) << out;
  EXPECT_EQ(out, "OK\n");

  book.SetFileName(dir / "rich.xlsx");
  ASSERT_EQ(book.Close(), 0);
  const std::string xlsx = std::string(sheetserver_test::kPyCheck) + R"PY(
import sys, zipfile
from openpyxl.xml.functions import fromstring
from openpyxl.cell.text import Text
root = fromstring(zipfile.ZipFile(sys.argv[1]).read("xl/sharedStrings.xml"))
texts = [Text.from_tree(si) for si in root]
rich = [t for t in texts if t.r]
check("count", len(rich), 1)
val = lambda x: getattr(x, "val", x)
runs = [(r.t, val(r.rPr.rFont), val(r.rPr.sz), bool(val(r.rPr.b)), bool(val(r.rPr.i)), r.rPr.color.indexed if r.rPr.color else None) for r in rich[0].r]
check("runs", runs, [("粗红", "宋体", 14, True, False, 10), (" 斜Ｘ", "Arial", 10, False, True, None)])
report()
)PY";
  EXPECT_EQ(RunPythonOn(xlsx, dir / "rich.xlsx", out), 0) << out;
  EXPECT_EQ(out, "OK\n");

  for (const char* name : {"rich.xlsx", "rich.xls"}) {
    TExcelBook back;
    ASSERT_EQ(back.Open(dir / name), 0) << name;
    EXPECT_EQ(RunsOf(back, 1, 1), RunsOf(book, 1, 1)) << name;
    EXPECT_EQ(RunsOf(back, 2, 1), "plain") << name;
  }
}
