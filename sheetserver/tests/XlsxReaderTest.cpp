// The .xlsx reader: a workbook written by openpyxl opens with its values, formats, merges,
// link and image; the forms other writers use (prefixed names, cells without references,
// shared formulas, dates, one-cell anchors); every prefix of a small package and a table of
// hostile packages fail cleanly and leave the object as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>
#include <zlib.h>

#include "sheetserver/ExcelBook.h"
#include "testsupport/TestFolders.h"
#include "WorkbookDump.h"
#include "WrittenFiles.h"
#include "XlsxCheck.h"

using namespace sheetserver;
using sheetserver_test::DumpWorkbook;
using sheetserver_test::FillKeptBook;
using sheetserver_test::LogText;
using sheetserver_test::ReadFile;
using sheetserver_test::RunPythonOn;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

namespace {

// Writes a zip package of the given parts (name, bytes) with python's zipfile; a part given as
// "blanks:N" holds N blanks.
void WritePackage(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string file = path + ".part" + std::to_string(i);
    std::ofstream(file, std::ios::binary) << parts[i].second;
    // Python resolves the marker: "blanks:68157440" loses its first seven characters and becomes
    // that many blanks, so the test never builds the large text itself. Compression level 1 keeps
    // packing such a part quick.
    script += "b = open(" + sheetserver_test::Quote(file) + ", 'rb').read()\n"
              "if b.startswith(b'blanks:'): b = b' ' * int(b[7:])\n"
              "z.writestr(" + sheetserver_test::Quote(parts[i].first) + ", b, compresslevel=1)\n";
  }
  std::string out;
  // A failed ASSERT in a helper ends only the helper; the calling test runs on and may then report
  // failures of its own.
  ASSERT_EQ(RunPythonOn(script, path, out), 0) << out;
  for (size_t i = 0; i < parts.size(); ++i) std::remove((path + ".part" + std::to_string(i)).c_str());
}

// Sets the uncompressed size that the local and central directory entries of `entry` claim.
void SetClaimedSize(const std::string& path, const std::string& entry, const char (&size)[5]) {
  // The size is an array of five chars, four bytes with the low one first and the literal's
  // closing zero; taking it by reference keeps zero bytes inside, where a C string would end.
  std::string zip = ReadFile(path);
  size_t patched = 0;
  // A zip describes each entry twice, in a local header and in the central directory, and the two
  // records place their fields differently: size at 22 and name at 30 in the first, 24 and 46 in
  // the second. The name test picks the one entry out of the records of each kind.
  for (const auto& [signature, sizeAt, nameAt] : {std::tuple{"PK\x03\x04", 22, 30}, std::tuple{"PK\x01\x02", 24, 46}})
    for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4))
      if (zip.compare(at + nameAt, entry.size(), entry) == 0) {
        zip.replace(at + sizeAt, 4, size, 4);
        ++patched;
      }
  // One record of each kind must have matched. A misspelt entry gives 0, and signature bytes that
  // happen to occur elsewhere with the same name behind them would give more.
  ASSERT_EQ(patched, 2u);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << zip;
}

const char* kRootRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// The parts of a small package whose one sheet holds `sheetData` (and what follows it).
std::vector<std::pair<std::string, std::string>> SmallPackage(const std::string& sheetData, const std::string& sst = "") {
  // Tests edit these parts by position, parts[1] for the workbook and parts[2] for its
  // relationships, so the order must stay. There is no [Content_Types].xml, and
  // FormsOfOtherProgramsAreRead still expects such a package to open.
  std::vector<std::pair<std::string, std::string>> parts = {
      {"_rels/.rels", kRootRels},
      {"xl/workbook.xml",
       R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="表" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
      {"xl/worksheets/sheet1.xml",
       R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sheetData + "</worksheet>"},
  };
  if (!sst.empty())
    parts.emplace_back("xl/sharedStrings.xml", R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sst + "</sst>");
  return parts;
}


}  // namespace

// Opens a workbook made by openpyxl, checks it through the book's calls and its inner model, then
// saves it as .xls and lets xlrd read the result, so what was read must also survive a change of
// format.
TEST(XlsxReader, OpenpyxlWorkbookOpensWithValuesFormatsMergesLinkAndImage) {
  TempFolder dir;
  // The raw text is broken once to splice in TEST_DATA_DIR, and the quotes around the image path
  // lie in the two raw halves. After saving, the script reads the parts back and writes the
  // archive anew, with the changed ones in place.
  const std::string script = std::string(R"PY(
import sys, zipfile, openpyxl
from openpyxl.styles import Font, PatternFill, Alignment, Border, Side
from openpyxl.drawing.image import Image
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "数据"
ws["A1"] = "工程量"
ws["A1"].font = Font(name="黑体", size=16, bold=True, italic=True, color="FFFF0000")
ws["B1"] = 12.5
ws["B1"].number_format = "0.00"
ws["C1"] = True
ws["D1"] = "#DIV/0!"
ws["A2"] = 1
ws["B2"] = 2
ws["C2"] = "=A2+B2"
ws["A3"] = "居中"
ws["A3"].fill = PatternFill("solid", fgColor="FF00FF00")
ws["A3"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
ws["A3"].border = Border(top=Side(style="thin"), bottom=Side(style="double"))
ws["B3"] = "共享"
ws.merge_cells("A5:C6")
ws["A7"] = "链接"
ws["A7"].hyperlink = "http://example.com/报表?x=1"
ws.column_dimensions["B"].width = 20
ws.row_dimensions[2].height = 30
ws.add_image(Image(")PY") + TEST_DATA_DIR + R"PY(/red.png"), "E2")
wb.create_sheet("其他")["A1"] = 7
wb.save(sys.argv[1])
# openpyxl writes texts inline and formulas without their values: give the formula its value
# and make B3 a shared text, as other programs write them
z = zipfile.ZipFile(sys.argv[1])
parts = {n: z.read(n) for n in z.namelist()}
sheet = parts["xl/worksheets/sheet1.xml"].decode()
sheet = sheet.replace("<f>A2+B2</f><v></v>", "<f>A2+B2</f><v>3</v>")
sheet = sheet.replace('t="inlineStr"><is><t>共享</t></is>', 't="s"><v>0</v>')
parts["xl/worksheets/sheet1.xml"] = sheet.encode()
parts["xl/sharedStrings.xml"] = '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" uniqueCount="1"><si><t>共享</t></si></sst>'.encode()
rels = parts["xl/_rels/workbook.xml.rels"].decode()
parts["xl/_rels/workbook.xml.rels"] = rels.replace("</Relationships>", '<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>').encode()
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for n, b in parts.items(): out.writestr(n, b)
out.close()
)PY";
  std::string out;
  ASSERT_EQ(RunPythonOn(script, dir / "openpyxl.xlsx", out), 0) << out;

  TExcelBook book;
  ASSERT_EQ(book.Open(dir / "openpyxl.xlsx"), 0);
  EXPECT_EQ(book.SheetCount(), 2);
  EXPECT_EQ(book.GetSheetName(0), "数据");
  EXPECT_EQ(book.GetCells(1, 1), "工程量");
  EXPECT_EQ(book.GetCells(1, 2), "12.5");
  EXPECT_EQ(book.GetNumberFormat(1, 2), "0.00");
  EXPECT_EQ(book.GetCells(1, 3), "TRUE");
  EXPECT_EQ(book.GetCells(1, 4), "#DIV/0!");
  EXPECT_EQ(book.GetFormula(2, 3), "A2+B2");
  EXPECT_EQ(book.GetCells(2, 3), "3");
  EXPECT_EQ(book.GetCells(3, 2), "共享");
  // Asked for B6, a cell inside A5:C6 and not its corner; the answer gives the corners counted
  // from 0, row before column.
  EXPECT_EQ(book.GetMergeCell(6, 2), "4,0:5,2");
  EXPECT_EQ(book.GetHyperlink(7, 1), "http://example.com/报表?x=1");
  EXPECT_DOUBLE_EQ(book.GetColWidth(2), 20);
  EXPECT_DOUBLE_EQ(book.GetRowHeight(2), 30);
  const TWorkbook& wb = book.Workbook();
  // From here the model itself is read, where cells count from 0 and not from 1: FindCell(0, 0) is
  // A1 and FindCell(2, 0) is A3. A cell holds the index of a format, and the format that of its
  // font.
  const TCellFormat& a1 = wb.Styles().Format(wb.Sheet(0).FindCell(0, 0)->Format);
  const TXlsFont& font = wb.Styles().Font(a1.Font);
  // Heights are in twentieths of a point, so size 16 becomes 320, and the red FFFF0000 becomes the
  // palette index 10. Comparing dumps puts the differing fields into one failure message.
  EXPECT_EQ(sheetserver_test::DumpFont(font), sheetserver_test::DumpFont(TXlsFont{"黑体", 320, true, true, false, TUnderline::None, 10}));
  const TCellFormat& a3 = wb.Styles().Format(wb.Sheet(0).FindCell(2, 0)->Format);
  EXPECT_TRUE(a3.SolidFill);
  EXPECT_EQ(a3.FillColor, 11);  // the palette's green
  EXPECT_EQ(a3.HAlign, THorzAlign::Center);
  EXPECT_EQ(a3.VAlign, TVertAlign::Top);
  EXPECT_TRUE(a3.Wrap);
  EXPECT_EQ(a3.Border[bsTop], TBorderLine::Thin);
  EXPECT_EQ(a3.Border[bsBottom], TBorderLine::Double);
  ASSERT_EQ(wb.Sheet(0).Pictures.size(), 1u);
  EXPECT_EQ(wb.Pictures.at(0).Type, TPictureType::Png);
  // The image must come through byte for byte, not encoded anew.
  EXPECT_EQ(wb.Pictures.at(0).Bytes, ReadFile(TEST_DATA_DIR "/red.png"));
  EXPECT_EQ(wb.Sheet(0).Pictures[0].From.Row, 1);
  EXPECT_EQ(wb.Sheet(0).Pictures[0].From.Col, 4);
  EXPECT_TRUE(wb.Sheet(0).Pictures[0].SizeFixed);
  EXPECT_TRUE(book.SelectSheet("其他"));
  EXPECT_EQ(book.GetCells(1, 1), "7");

  // saved as .xls (the format follows the name once a package was read), xlrd reads it
  book.SetFileName(dir / "from-package.xls");
  ASSERT_EQ(book.Close(), 0);
  EXPECT_EQ(ReadFile(dir / "from-package.xls").substr(0, 4), "\xD0\xCF\x11\xE0");
  // xlrd counts from 0 and gives merged areas with their ends excluded: A5:C6 is rows 4 to 6 and
  // columns 0 to 3. The boolean in C1 reads as 1.
  const std::string check = std::string(sheetserver_test::kPyCheck) + R"PY(
import sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
check("sheets", bk.sheet_names(), ["数据", "其他"])
ws = bk.sheet_by_index(0)
check("values", [ws.cell_value(0, c) for c in range(3)] + [ws.cell_value(1, 2), ws.cell_value(2, 1)], ["工程量", 12.5, 1, 3.0, "共享"])
check("merge", ws.merged_cells, [(4, 6, 0, 3)])
check("link", ws.hyperlink_map[(6, 0)].url_or_path, "http://example.com/报表?x=1")
check("font", bk.font_list[bk.xf_list[ws.cell_xf_index(0, 0)].font_index].name, "黑体")
report()
)PY";
  ASSERT_EQ(RunPythonOn(check, dir / "from-package.xls", out), 0) << out;
  EXPECT_EQ(out, "OK\n");
}

// Forms of other programs: prefixed element names, cells and rows without references, rich and
// plain inline texts, shared formulas, dates as texts, shared texts with runs; a sheet-level
// name and a chart sheet are left out and logged.
TEST(XlsxReader, FormsOfOtherProgramsAreRead) {
  TempFolder dir, state;
  // Sends the log to a folder of this test's own, so LogText finds only what this test caused.
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  // The first row gives no references, so its cells must be placed by counting: A1, B1, C1. C1
  // holds the shared formula's text, C2 and C3 only its number si="0". The x: prefix stands for
  // the same namespace as the unprefixed worksheet around it, so elements must be matched by
  // namespace and not by the name as written.
  auto parts = SmallPackage(
      R"(<x:sheetData xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<x:row><x:c><x:v>1</x:v></x:c><x:c><x:v>2</x:v></x:c><x:c><x:f t="shared" ref="C1:C3" si="0">A1+B1*$A$1</x:f><x:v>3</x:v></x:c></x:row>)"
      R"(<x:row r="2"><x:c r="A2"><x:v>10</x:v></x:c><x:c r="C2"><x:f t="shared" si="0"/><x:v>10</x:v></x:c></x:row>)"
      R"(<x:row r="3"><x:c r="C3"><x:f t="shared" si="0"/></x:c><x:c r="D3" t="d"><x:v>2024-02-29T12:00:00</x:v></x:c>)"
      R"(<x:c r="E3" t="inlineStr"><x:is><x:r><x:t>粗</x:t></x:r><x:r><x:rPr><x:b/><x:sz val="14"/><x:rFont val="黑体"/></x:rPr><x:t xml:space="preserve"> 体</x:t></x:r></x:is></x:c>)"
      R"(<x:c r="F3" t="s"><x:v>0</x:v></x:c><x:c r="G3" t="str"><x:v>plain</x:v></x:c></x:row></x:sheetData>)",
      R"(<si><r><rPr><i/><color rgb="FFFF0000"/></rPr><t>斜</t></r><r><t>正</t></r></si>)");
  parts[1].second =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="表" sheetId="1" r:id="rId1"/><sheet name="图" sheetId="2" r:id="rId9"/></sheets>)"
      R"(<definedNames><definedName name="本表" localSheetId="0">'表'!$A$1</definedName><definedName name="合计">'表'!$C$1:$C$3</definedName></definedNames></workbook>)";
  parts[2].second.insert(parts[2].second.find("</Relationships>"),
                         R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/sheet1.xml"/>)");
  WritePackage(dir / "other.xlsx", parts);

  TExcelBook book;
  ASSERT_EQ(book.Open(dir / "other.xlsx"), 0);
  EXPECT_EQ(book.SheetCount(), 1);
  EXPECT_EQ(book.GetFormula(1, 3), "A1+B1*$A$1");
  // Relative references move with the cell and $A$1 stays: one row below C1, A1+B1 becomes A2+B2.
  EXPECT_EQ(book.GetFormula(2, 3), "A2+B2*$A$1");
  EXPECT_EQ(book.GetFormula(3, 3), "A3+B3*$A$1");
  EXPECT_EQ(book.GetCells(2, 3), "10");
  EXPECT_EQ(book.GetCells(3, 3), "");  // no saved value
  // 29 February 2024 is day 45351 in the 1900 date system, and noon adds half a day.
  EXPECT_EQ(book.GetCells(3, 4), "45351.5");
  EXPECT_EQ(book.GetCells(3, 5), "粗 体");
  EXPECT_EQ(book.GetCells(3, 7), "plain");
  const TSheet& sheet = book.Workbook().Sheet(0);
  const auto& runs = sheet.RunsOf(*sheet.FindCell(2, 4));
  ASSERT_EQ(runs.size(), 1u);  // the first run has no properties: the cell's font
  // Run starts are byte offsets into the UTF-8 text: 粗 takes three bytes, so the second run begins
  // at 3.
  EXPECT_EQ(runs[0].Start, 3u);
  // Size 14 gives 280 twentieths of a point; 64 stands in the dump where the run names no colour.
  EXPECT_EQ(sheetserver_test::DumpFont(book.Workbook().Styles().Font(runs[0].Font)), "黑体/280/b/u0/c64");
  const auto& shared = sheet.RunsOf(*sheet.FindCell(2, 5));
  // Here the formatted run comes first, so a second run must follow to lead back to font 0.
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(book.Workbook().Styles().Font(shared[0].Font).Color, 10);
  EXPECT_EQ(shared[1].Font, 0u);
  ASSERT_EQ(book.Workbook().Names.size(), 1u);
  EXPECT_EQ(book.Workbook().Names[0].Definition, "'表'!$C$1:$C$3");
  EXPECT_NE(LogText().find("left out on reading: chart sheets (1), names of one sheet (1)"), std::string::npos) << LogText();
}

// Every prefix of a small valid package fails with -1 and leaves the object as it was.
TEST(XlsxReader, EveryPrefixOfAPackageFailsCleanlyAndLeavesTheWorkbook) {
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  TExcelBook source;
  source.PutStr(1, 1, "甲");
  source.PutStr(2, 2, "1.25");
  source.SetFormula(3, 1, "=A1&B2");
  source.SetMergeCell(4, 1, 4, 3);
  source.SetFileName(dir / "small.xlsx");
  ASSERT_EQ(source.Close(), 0);
  const std::string bytes = ReadFile(dir / "small.xlsx");
  // Each length costs one file written and one Open, so the package must stay small for the loop
  // to finish soon.
  ASSERT_LT(bytes.size(), 8000u);

  TExcelBook book;
  // The book starts with content and a name of its own, which makes a trace of a failed Open
  // visible.
  FillKeptBook(book, "/kept/name.xls");
  const std::string before = DumpWorkbook(book.Workbook());
  // Runs from the empty file to one byte short of the whole; the whole package is opened after the
  // loop.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::ofstream(dir / "cut.xlsx", std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(n));
    ASSERT_EQ(book.Open(dir / "cut.xlsx"), -1) << n;
    ASSERT_EQ(DumpWorkbook(book.Workbook()), before) << n;
    ASSERT_EQ(book.GetFileName(), "/kept/name.xls") << n;
  }
  ASSERT_EQ(book.Open(dir / "small.xlsx"), 0);
  EXPECT_EQ(book.GetFormula(3, 1), "A1&B2");
}

// Hostile packages: each fails with its reason in the log and the object as it was.
TEST(XlsxReader, HostilePackagesAreRefusedWithTheirReason) {
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  // 65 MB of blanks deflate to about 65 KB: the styles part inflates past its cap (python
  // makes the blanks; the part's text here holds their count)
  auto bomb = SmallPackage("<sheetData/>");
  bomb[2].second.insert(bomb[2].second.find("</Relationships>"),
                        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)");
  // 65 << 20 is 68157440, one MiB over the cap of 67108864, which is 64 << 20.
  bomb.emplace_back("xl/styles.xml", "blanks:" + std::to_string(65 << 20));
  // Each case pairs a package with a piece of the message expected in the log. Several sit just
  // past a limit: row 1048577 follows the last row 1048576, XFE follows the last column XFD, 32768
  // characters are one over the cap, and columns start at 1, so 0 does not exist.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> parts;
    const char* reason;
  } cases[] = {
      {"bomb", bomb, "the part \"xl/styles.xml\": it would inflate to 68157440 bytes, more than the 67108864"},
      {"malformed", SmallPackage("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData>"), "is no well-formed XML"},
      {"no workbook", {{"_rels/.rels", kRootRels}}, "the part \"xl/workbook.xml\": it is missing"},
      {"bad shared text", SmallPackage(R"(<sheetData><row r="1"><c r="A1" t="s"><v>5</v></c></row></sheetData>)", "<si><t>a</t></si>"),
       "the cell A1 names the shared text \"5\" of 1"},
      {"row past the sheet", SmallPackage(R"(<sheetData><row r="1048577"/></sheetData>)"), "the row 1048577 does not exist"},
      {"cell past the sheet", SmallPackage(R"(<sheetData><row r="1"><c r="XFE1"><v>1</v></c></row></sheetData>)"), "\"XFE1\" is no cell reference"},
      {"no number", SmallPackage(R"(<sheetData><row r="1"><c r="A1"><v>1x</v></c></row></sheetData>)"), "holds \"1x\", which is no number"},
      {"columns", SmallPackage(R"(<cols><col min="0" max="3"/></cols><sheetData/>)"), "the columns 0 to 3 do not exist"},
      {"escape", SmallPackage("<sheetData/>"), "lies outside the package"},
      {"long text", SmallPackage(R"(<sheetData/>)", "<si><t>" + std::string(32768, 'x') + "</t></si>"), "longer than the 32,767"},
  };
  for (const auto& c : cases) {
    auto parts = c.parts;
    // The 21 characters of "worksheets/sheet1.xml" give way to a target that climbs from xl/ to
    // above the package root. The edit works on a copy, as the table is const.
    if (std::string(c.name) == "escape") parts[2].second.replace(parts[2].second.find("worksheets/sheet1.xml"), 21, "../../../etc/passwd");
    WritePackage(dir / "hostile.xlsx", parts);
    TExcelBook book;
    FillKeptBook(book, "/kept/name.xls");
    const std::string before = DumpWorkbook(book.Workbook());
    EXPECT_EQ(book.Open(dir / "hostile.xlsx"), -1) << c.name;
    EXPECT_EQ(DumpWorkbook(book.Workbook()), before) << c.name;
    // The log grows from case to case, so a new case needs a message that no earlier one produces;
    // otherwise this search would pass on an old line.
    EXPECT_NE(LogText().find(c.reason), std::string::npos) << c.name << "\n" << LogText();
  }
  // The bomb again, its directory entries claiming 1,000 bytes: inflating stops at the cap
  // (or at the claimed size), never past it.
  WritePackage(dir / "lying.xlsx", bomb);
  // E8 03 00 00 is 0x03E8, the 1,000 bytes claimed, low byte first.
  SetClaimedSize(dir / "lying.xlsx", "xl/styles.xml", "\xE8\x03\x00\x00");
  TExcelBook book;
  EXPECT_EQ(book.Open(dir / "lying.xlsx"), -1);
  // a sheet whose entry claims 2 GiB is refused before inflating
  WritePackage(dir / "claims.xlsx", SmallPackage("<sheetData/>" + std::string(3000, ' ')));
  // F0 FF FF 7F is 0x7FFFFFF0, or 2147483632, the figure the message must repeat; it shows that
  // the claim was read.
  SetClaimedSize(dir / "claims.xlsx", "xl/worksheets/sheet1.xml", "\xF0\xFF\xFF\x7F");
  EXPECT_EQ(book.Open(dir / "claims.xlsx"), -1);
  EXPECT_NE(LogText().find("it would inflate to 2147483632 bytes"), std::string::npos) << LogText();
  // and a file that is no workbook at all
  std::ofstream(dir / "text.xlsx") << "plain text";
  EXPECT_EQ(book.Open(dir / "text.xlsx"), -1);
  EXPECT_NE(LogText().find("is neither a binary workbook (.xls) nor an Excel 2007 package (.xlsx)"), std::string::npos);
}
