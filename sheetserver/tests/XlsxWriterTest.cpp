// The .xlsx writer, read back with python3-openpyxl and zipfile: values, formats, fonts,
// borders, merges, sizes, print settings, breaks, links, names and pictures; what is left out
// and logged; and the file left alone when writing fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/AppPaths.h"
#include "platform/text/DateTime.h"
#include "sheetserver/ExcelBook.h"
#include "sheetserver/book/SheetLog.h"
#include "testsupport/TestFolders.h"
#include "TestWorkbooks.h"
#include "WrittenFiles.h"
#include "XlsxCheck.h"

using namespace sheetserver;
using sheetserver_test::kPyCheck;
using sheetserver_test::RunPythonOn;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
namespace fs = std::filesystem;

using sheetserver_test::FilesIn;
using sheetserver_test::LogText;
using sheetserver_test::ReadFile;

TEST(XlsxWriter, CellsFormatsAndStylesReadBack) {
  TempFolder dir;
  TExcelBook book;
  book.PutStr(1, 1, "工程量清单", true, xlLeft, xlTop);
  // PutStr takes a text that reads as a number for one and derives the format from its decimals:
  // "12.50" is stored as 12.5 with the format "0.00_ ", and "-5" gets "0_ ". The leading zeros
  // keep "007" a text with the format "@".
  book.PutStr(1, 2, "12.50");
  book.PutStr(1, 3, "007");
  book.PutStr(1, 4, "-5");
  book.SetVariantCell(2, 1, Variant(true));
  book.SetVariantCell(2, 2, Variant(1.0 / 3));
  book.SetFormula(2, 3, "=B2*3");
  // A hard case for XML: the markup characters need escaping, the control character becomes
  // _x0001_, and the trailing blank needs xml:space. The literal _x0041_ must have its first
  // underscore written as _x005F_, or it would be read back as the letter A.
  book.SetCells(2, 4, "a & <b> \"c\" _x0041_ \x01 end ");
  // The flags 1, 2 and 8 come back as bold, italic and single underline. 0x0000FF comes back as
  // palette index 10, red, so the low byte of the colour is its red part.
  book.SetCellFontEx(3, 1, "Arial", 11, 1 | 2 | 8, 0x0000FF, 13);
  book.SetCellFont(3, 2, "黑体", 14, true, xlRight, xlBottom);
  // The range is A5:B6. The double line is its bottom edge, found at B6, and cbtNone is the line
  // between the two columns, so A5 has no right and B6 no left border.
  book.SetRangeBorder(5, 1, 6, 2, cbtSingle, cbtSingle, cbtDouble, cbtSingle, cbtSingle, cbtNone, false);
  // The format is set while the cell is still empty, and the value put in afterwards must keep it.
  book.SetNumberFormat(7, 1, "#,##0.00");
  book.SetVariantCell(7, 1, Variant(1234.5));
  // The ending in capitals must choose the package format all the same.
  book.SetFileName(dir / "cells.XLSX");
  ASSERT_EQ(book.Close(), 0);

  const std::string script = std::string(kPyCheck) + R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
check("A1", ws["A1"].value, "工程量清单")
check("A1 wrap", ws["A1"].alignment.wrap_text, True)
check("A1 h", ws["A1"].alignment.horizontal, "left")
check("A1 v", ws["A1"].alignment.vertical, "top")
check("A1 fmt", ws["A1"].number_format, "General")
check("B1", ws["B1"].value, 12.5)
check("B1 fmt", ws["B1"].number_format, "0.00_ ")
check("C1", ws["C1"].value, "007")
check("C1 fmt", ws["C1"].number_format, "@")
check("D1", ws["D1"].value, -5)
check("D1 fmt", ws["D1"].number_format, "0_ ")
check("A2", ws["A2"].value, True)
check("B2", ws["B2"].value, 1.0/3)
check("C2", ws["C2"].value, "=B2*3")
check("D2", ws["D2"].value[:12], "a & <b> \"c\" ")
import zipfile
raw = zipfile.ZipFile(sys.argv[1]).read("xl/sharedStrings.xml").decode()
check("D2 raw", "<t xml:space=\"preserve\">a &amp; &lt;b&gt; \"c\" _x005F_x0041_ _x0001_ end </t>" in raw, True)
f = ws["A3"].font
check("A3 font", (f.name, f.sz, f.b, f.i, f.u, f.color.indexed), ("Arial", 11, True, True, "single", 10))
check("A3 fill", (ws["A3"].fill.fill_type, ws["A3"].fill.fgColor.indexed), ("solid", 13))
f = ws["B3"].font
check("B3 font", (f.name, f.sz, f.b, f.i), ("黑体", 14, True, False))
check("B3 align", (ws["B3"].alignment.horizontal, ws["B3"].alignment.vertical or "bottom"), ("right", "bottom"))
b = ws["A5"].border
check("A5", (b.top.style, b.left.style, b.bottom.style, b.right.style), ("thin", "thin", "thin", None))
b = ws["B6"].border
check("B6", (b.top.style, b.left.style, b.bottom.style, b.right.style), ("thin", None, "double", "thin"))
check("A7", (ws["A7"].value, ws["A7"].number_format), (1234.5, "#,##0.00"))
f = ws["C1"].font
check("default font", (f.name, f.sz), ("宋体", 12))
report()
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "cells.XLSX", out), 0) << out;
  EXPECT_EQ(out, "OK\n");
}

TEST(XlsxWriter, MergesThatRepeatOrOverlapAreLeftOutAndLogged) {
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  TExcelBook book;
  book.SetMergeCell(1, 1, 2, 2);
  book.SetMergeCell(1, 1, 2, 2);  // repeats
  book.SetMergeCell(2, 2, 3, 3);  // overlaps at B2
  // Rows and columns are put in order on writing: this becomes C4:D5, and rows 200 to 70 become
  // A70:A200.
  book.SetMergeCell(5, 4, 4, 3);  // corners given the other way round
  book.SetMergeCell(200, 1, 70, 1);
  // It lies within A70:A200 too, but the log is to call it a single cell, not an overlap.
  book.SetMergeCell(100, 1, 100, 1);  // inside the previous one
  book.SetFileName(dir / "m.xlsx");
  ASSERT_EQ(book.Close(), 0);
  EXPECT_EQ(book.Workbook().Sheet(0).Merges().size(), 6u);  // the list stays as given
  std::string out;
  EXPECT_EQ(RunPythonOn("import sys, openpyxl\n"
                        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                        "print(sorted(str(r) for r in ws.merged_cells.ranges))",
                        dir / "m.xlsx", out),
            0);
  EXPECT_EQ(out, "['A1:B2', 'A70:A200', 'C4:D5']\n");
  std::string log = LogText();
  EXPECT_NE(log.find("the merged area A1:B2 repeats an earlier one"), std::string::npos) << log;
  EXPECT_NE(log.find("the merged area B2:C3 overlaps an earlier one"), std::string::npos) << log;
  EXPECT_NE(log.find("the merged area A100 covers a single cell"), std::string::npos) << log;
}

TEST(XlsxWriter, ManyCellsInFewStylesWriteFewStyleRecords) {
  TempFolder dir;
  TExcelBook book;
  // The 20,000 rows share few styles and 100 texts, so the counts checked below must follow what
  // differs and not the number of cells.
  sheetserver_test::FillRowsInFewStyles(book, 20000);
  book.SetFileName(dir / "big.xlsx");
  ASSERT_EQ(book.Close(), 0);
  std::string out;
  EXPECT_EQ(RunPythonOn("import sys, zipfile, re\n"
                        "z = zipfile.ZipFile(sys.argv[1])\n"
                        "s = z.read('xl/styles.xml').decode()\n"
                        "print(re.search(r'<cellXfs count=\"(\\d+)\"', s).group(1))\n"
                        "t = z.read('xl/sharedStrings.xml').decode()\n"
                        "print(re.search(r'uniqueCount=\"(\\d+)\"', t).group(1))\n"
                        "import openpyxl\n"
                        "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active\n"
                        "rows = list(ws.iter_rows(min_row=20000, max_row=20000, values_only=True))\n"
                        "print(rows[0][:2], ws.max_row)",
                        dir / "big.xlsx", out),
            0)
      << out;
  int xfs = std::stoi(out);
  EXPECT_LE(xfs, 6) << out;
  // the 100 texts; a taken cell left empty is a styled blank and takes no entry
  EXPECT_NE(out.find("\n100\n"), std::string::npos) << out;
  EXPECT_NE(out.find("('行0', 20000.25) 20000"), std::string::npos) << out;
}

TEST(XlsxWriter, MacroEnabledNameGetsItsContentType) {
  TempFolder dir;
  TExcelBook book;
  book.PutStr(1, 1, "x");
  // One book is closed three times, each time under a new name, and each Close writes a file.
  book.SetFileName(dir / "a.xlsm");
  ASSERT_EQ(book.Close(), 0);
  book.SetFileName(dir / "b.Zip");
  ASSERT_EQ(book.Close(), 0);
  // once chosen, the package format stays, whatever the next name says
  book.SetFileName(dir / "c.xls");
  // The check below opens c.xls as a zip. In the reader's test a package that was read and then
  // named .xls turned into a binary file; here an earlier name had chosen the format.
  ASSERT_EQ(book.Close(), 0);
  const char* script = "import sys, zipfile\n"
                       "t = zipfile.ZipFile(sys.argv[1]).read('[Content_Types].xml').decode()\n"
                       "print('macroEnabled' in t, 'sheet.main+xml' in t)";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "a.xlsm", out), 0);
  EXPECT_EQ(out, "True False\n");
  EXPECT_EQ(RunPythonOn(script, dir / "b.Zip", out), 0);
  EXPECT_EQ(out, "False True\n");
  EXPECT_EQ(RunPythonOn(script, dir / "c.xls", out), 0);
  EXPECT_EQ(out, "False True\n");
}

// A user with root's rights ignores folder modes, so the child process changes to user 65534
// first. The outer folder gets mode 0755 so that this user can reach the locked one. The child
// ends with 0 only if Close gave -1; 3 means that the change of user failed.
TEST(XlsxWriter, UnwritableFolderFailsCleanly) {
  TempFolder dir;
  std::string locked = dir / "locked";
  fs::create_directory(locked);
  ::chmod(dir.Path().c_str(), 0755);
  ::chmod(locked.c_str(), 0555);
  // In a child process without root's rights, so the folder really cannot be written.
  EXPECT_EXIT(
      {
        if (::getuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
        TExcelBook book;
        book.PutStr(1, 1, "x");
        book.SetFileName(locked + "/t.xlsx");
        std::_Exit(book.Close() == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Checked in the parent: the failed write must leave no partial or temporary file behind.
  EXPECT_TRUE(FilesIn(locked).empty());
}

TEST(SheetLog, OneFileADayAndEveryLineStartsWithDateAndTime) {
  TempFolder state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  // The date is taken before and after logging, as midnight may fall between; the two lines may
  // then lie in two files.
  const std::string before = platform::DateToStr(platform::Today());
  LogWarning("Close", "第一行");
  LogWarning("Save", "second");
  const std::string after = platform::DateToStr(platform::Today());
  const std::vector<std::string> files = FilesIn(LogFolder());
  ASSERT_GE(files.size(), 1u);
  for (const std::string& name : files)
    EXPECT_TRUE(name == "Tabulex" + before + ".log" || name == "Tabulex" + after + ".log") << name;
  const std::string uid = std::to_string(::getuid());
  // Month and day may have one digit, while the time has two in each place. After the user id come
  // the two arguments of LogWarning, and regex_match demands that nothing else is on the line.
  const std::regex line("\\d{4}-\\d{1,2}-\\d{1,2} \\d{2}:\\d{2}:\\d{2}, " + uid +
                        ", (Close, 第一行|Save, second)");
  std::istringstream lines(LogText());
  int count = 0;
  for (std::string text; std::getline(lines, text); ++count) EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_EQ(count, 2);
}
