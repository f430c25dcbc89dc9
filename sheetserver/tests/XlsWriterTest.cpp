// The .xls writer, read back with python3-xlrd and a record reader over python3-olefile:
// values and cell kinds, formulas decompiled by xlrd, a large workbook (60,000 rows, 5,000
// long distinct texts split over CONTINUE records, a 200 KB picture placed twice), the
// format's limits failing Close, a write failing half-way, and the choice of the format.
#include <gtest/gtest.h>

#include <fstream>
#include <zlib.h>

#include "sheetserver/ExcelBook.h"
#include "sheetserver/xls/XlsWriter.h"
#include "testsupport/TestFolders.h"
#include "TestWorkbooks.h"
#include "WrittenFiles.h"
#include "XlsCheck.h"
#include "XlsxCheck.h"

using namespace sheetserver;
using sheetserver_test::FilesIn;
using sheetserver_test::LogText;
using sheetserver_test::ReadFile;
using sheetserver_test::kPyCheck;
using sheetserver_test::RunPythonOn;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The i-th of the large workbook's distinct texts; the script below makes the same ones. Most
// are Chinese of up to 250 characters, every fifth is ASCII (the compressed form) of up to
// 3,000, and a few run over two records (18,000 bytes).
std::string LongText(int i) {
  if (i % 1000 == 1) return "第" + std::to_string(i) + "条" + Repeat("长", 9000);
  if (i % 5 == 0) return "ASCII text number " + std::to_string(i) + " " + Repeat("abcdefghij", i % 300);
  return "第" + std::to_string(i) + "条：" + Repeat("工程量清单项目特征描述", 1 + i % 23);
}

constexpr const char* kLongTextPy = R"PY(
def long_text(i):
    if i % 1000 == 1: return "第%d条" % i + "长" * 9000
    if i % 5 == 0: return "ASCII text number %d " % i + "abcdefghij" * (i % 300)
    return "第%d条：" % i + "工程量清单项目特征描述" * (1 + i % 23)
)PY";

// A PNG of random pixels (so it does not compress), `side` pixels square.
std::string RandomPng(int side) {
  std::string raw;
  uint32_t seed = 12345;
  for (int y = 0; y < side; ++y) {
    raw += '\0';
    for (int x = 0; x < side * 3; ++x) {
      seed = seed * 1103515245 + 12345;
      raw += static_cast<char>(seed >> 16);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 1);
  packed.resize(size);
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  auto chunk = [&](const char* type, const std::string& data) {
    std::string body = std::string(type, 4) + data;
    return be32(static_cast<uint32_t>(data.size())) + body +
           be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header = be32(side) + be32(side) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

Variant Bytes(const std::string& s) { return Variant::FromBytes(std::vector<uint8_t>(s.begin(), s.end())); }

}  // namespace

TEST(XlsWriter, CellValuesKindsAndLinksReadBack) {
  TempFolder dir;
  TExcelBook book;
  const double numbers[] = {0.0, -0.0, 1.0, -536870912.0, 536870911.0, 536870912.0, 0.1, 0.01, 12.34, -5.75,
                            123456789.12, 1e300, 5e-324, 1.0 / 3};
  for (size_t i = 0; i < std::size(numbers); ++i) book.SetVariantCell(1, static_cast<int32_t>(i) + 1, Variant(numbers[i]));
  book.SetVariantCell(2, 1, Variant(true));
  book.SetVariantCell(2, 2, Variant(false));
  book.SetVariantCell(2, 3, Variant(-2.5));
  book.SetCells(2, 4, "");                    // an empty text: a blank cell
  book.SetCellBorder(2, 5, cbtSingle, cbtNoChange, cbtNoChange, cbtNoChange, false);
  book.SetCellBorder(2, 6, cbtSingle, cbtNoChange, cbtNoChange, cbtNoChange, false);
  book.SetCells(2, 7, "Latin-1 é and ü");     // the compressed form
  book.SetCells(2, 8, "混合 text");
  book.SetHyperlink(3, 1, "\\\\server\\share\\报表.xls");
  book.SetHyperlink(3, 2, "..\\报表\\a.xls");
  book.SetHyperlink(3, 3, "mailto:a@example.com");
  book.SetRowWrapText(5, true);       // a row format
  book.SetColAlign(10, xlRight, 0);   // a column format
  book.SetRowHeight(6, 0);            // a row of its own height, 0
  book.SetFileName(dir / "v.xls");
  ASSERT_EQ(book.Close(), 0);

  const std::string script = std::string(kPyCheck) + R"PY(
import sys, struct, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
ws = bk.sheet_by_index(0)
want = [0.0, -0.0, 1.0, -536870912.0, 536870911.0, 536870912.0, 0.1, 0.01, 12.34, -5.75,
        123456789.12, 1e300, 5e-324, 1.0 / 3]
got = [ws.cell_value(0, c) for c in range(len(want))]
check("numbers", [struct.pack('<d', v) for v in got], [struct.pack('<d', v) for v in want])
check("kinds", [ws.cell_type(1, c) for c in range(8)], [xlrd.XL_CELL_BOOLEAN, xlrd.XL_CELL_BOOLEAN, xlrd.XL_CELL_NUMBER,
      xlrd.XL_CELL_BLANK, xlrd.XL_CELL_BLANK, xlrd.XL_CELL_BLANK, xlrd.XL_CELL_TEXT, xlrd.XL_CELL_TEXT])
check("values", [ws.cell_value(1, c) for c in (0, 1, 2, 6, 7)], [1, 0, -2.5, "Latin-1 é and ü", "混合 text"])
check("borders", [bk.xf_list[ws.cell_xf_index(1, c)].border.top_line_style for c in (4, 5)], [1, 1])
links = [(h.fcolx, h.type, h.url_or_path) for h in ws.hyperlink_list]
check("links", links, [(0, "unc", "\\\\server\\share\\报表.xls"), (1, "local file", "报表\\a.xls"), (2, "url", "mailto:a@example.com")])
row = ws.rowinfo_map[4]
check("row format", (row.has_default_xf_index, bk.xf_list[row.xf_index].alignment.text_wrapped), (1, 1))
check("row height", (ws.rowinfo_map[5].height, ws.rowinfo_map[5].height_mismatch), (0, 1))
col = ws.colinfo_map[9]
check("column format", (col.width, bk.xf_list[col.xf_index].alignment.hor_align), (2499, 3))
report()
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "v.xls", out), 0) << out;
  EXPECT_EQ(out, "OK\n");

  // the record kinds: RK for what it holds exactly, NUMBER for the rest; a run of blank cells
  // in one MULBLANK; two texts in the shared table, counted once each
  const std::string records = std::string(sheetserver_test::kBiffReader) + R"PY(
import sys, struct
subs = substreams(sys.argv[1])
kinds = {}
for r, d, p in subs[1]:
    if r in (0x27E, 0x203, 0x201, 0xBE, 0xFD):
        kinds.setdefault(r, []).append(struct.unpack_from('<H', d, 2)[0])
print(kinds[0x27E], kinds[0x203], kinds[0xBE], 0x201 in kinds, kinds[0xFD])
print(struct.unpack_from('<II', first(subs[0], 0xFC)))
)PY";
  EXPECT_EQ(RunPythonOn(records, dir / "v.xls", out), 0) << out;
  EXPECT_EQ(out, "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2] [10, 11, 12, 13] [3] False [6, 7]\n(2, 2)\n");

  // error values (the model holds them; the members make none yet)
  TWorkbook model;
  TSheet& sheet = model.Sheet(0);
  sheet.SetError(sheet.TakeCell(0, 0), errDiv0);
  sheet.SetError(sheet.TakeCell(0, 1), errNA);
  WriteXls(model, dir / "e.xls");
  EXPECT_EQ(RunPythonOn("import sys, xlrd\nws = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                        "print([(c.ctype, xlrd.error_text_from_code[c.value]) for c in ws.row(0)])",
                        dir / "e.xls", out),
            0)
      << out;
  EXPECT_EQ(out, "[(5, '#DIV/0!'), (5, '#N/A')]\n");
}

// Formulas written as cells and read back by xlrd's own decompiler. xlrd prints every number
// with a decimal point, quotes a sheet name only when it holds a blank and shows a relative
// 3-D cell reference as a range of that cell ("目录!B2:B2"), so its text is brought back to
// the usual form before comparing, and the quotes around sheet names are dropped on both
// sides. (xlrd cannot decompile relative 3-D areas in cell formulas at all.)
TEST(XlsWriter, FormulasDecompileBackToTheirTexts) {
  TempFolder dir;
  TExcelBook book;
  book.AddSheet("目录");
  const char* formulas[] = {"A1+B1", "SUM(A1:A3)", "IF(A1>0,\"是\",\"否\")", "'目录'!B2*2", "ROUND(A1/3,2)",
                            "$A$1*B$2-$C3", "(A1+B1)*-2%", "SUM($A$1:$B$3)&\"元\"", "NOT(A1<>B1)"};
  for (size_t i = 0; i < std::size(formulas); ++i)
    book.SetFormula(static_cast<int32_t>(i) + 5, 4, std::string("=") + formulas[i]);
  book.SetFileName(dir / "f.xls");
  ASSERT_EQ(book.Close(), 0);

  std::string expected;
  for (const char* f : formulas) expected += std::string(f) + "\n";
  const std::string script = std::string(sheetserver_test::kBiffReader) + R"PY(
import sys, re, struct, xlrd
from xlrd.formula import decompile_formula, FMLA_TYPE_CELL
bk = xlrd.open_workbook(sys.argv[1])
def plain(text):
    text = re.sub(r"!(\$?[A-Z]+\$?\d+):\1\b", r"!\1", text.replace("'", ""))
    return re.sub(r"(\d)\.0\b", r"\1", text)
for r, d, p in substreams(sys.argv[1])[1]:
    if r == 0x06:
        row, col = struct.unpack_from('<HH', d, 0)
        size = struct.unpack_from('<H', d, 20)[0]
        print(plain(decompile_formula(bk, d[22:22 + size], size, FMLA_TYPE_CELL, row, col)))
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "f.xls", out), 0) << out;
  std::string plainExpected;
  for (char c : expected)
    if (c != '\'') plainExpected += c;
  EXPECT_EQ(out, plainExpected);
}

TEST(XlsWriter, FormulaOutsideTheCompilerFailsCloseNamingSheetCellAndToken) {
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  TExcelBook book;
  book.AddSheet("报表");
  book.SelectSheet("报表");
  book.SetFormula(3, 2, "=SUM(A1:A2)");
  book.SetFormula(4, 2, "=XLOOKUP(A1,B1:B3,C1:C3)");
  book.SetFileName(dir / "f.xls");
  EXPECT_EQ(book.Close(), -1);
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
  EXPECT_NE(LogText().find("Sheet \"报表\": the formula \"=XLOOKUP(A1,B1:B3,C1:C3)\" in cell B4 cannot be written in the "
                           "binary format (.xls): the function XLOOKUP is not available"),
            std::string::npos)
      << LogText();
  // a defined name the format cannot hold fails the same way
  TExcelBook named;
  named.AddInName(0, 0, "本页", "$A$1");
  named.SetFileName(dir / "n.xls");
  EXPECT_EQ(named.Close(), -1);
  EXPECT_NE(LogText().find("The defined name \"本页\" (\"=$A$1\") cannot be written"), std::string::npos);
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// 60,000 rows of ten cells: the first column cycles through 5,000 long distinct texts, the
// others hold numbers; a 200 KB PNG is placed twice. xlrd reads every row; the record reader
// checks where the shared texts were split, their index, and that the picture is stored once.
TEST(XlsWriter, LargeWorkbookReadsBackWhole) {
  TempFolder dir;
  TExcelBook book;
  for (int r = 0; r < 60000; ++r) {
    book.SetCells(r + 1, 1, LongText(r % 5000));
    for (int c = 1; c < 10; ++c) book.SetVariantCell(r + 1, c + 1, Variant(c == 9 ? r * 0.1 : r * 0.25 + c));
  }
  const std::string png = RandomPng(260);
  ASSERT_GT(png.size(), 200000u);
  std::ofstream(dir / "big.png", std::ios::binary) << png;
  ASSERT_EQ(book.InsertPicBuf(2, 12, 12, 16, 4, Bytes(png)), 1);
  book.InsertPicId(20, 12, 30, 16, 1);
  book.SetFileName(dir / "big.xls");
  ASSERT_EQ(book.Close(), 0);

  const std::string cells = std::string(kPyCheck) + kLongTextPy + R"PY(
import sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], on_demand=True)
ws = bk.sheet_by_index(0)
if (ws.nrows, ws.ncols) != (60000, 10): errors.append("size %r" % ((ws.nrows, ws.ncols),))
texts = [long_text(i) for i in range(5000)]
bad = [r for r in range(60000) if ws.cell_value(r, 0) != texts[r % 5000]]
if bad: errors.append("texts differ in %d rows, first %d" % (len(bad), bad[0]))
for r in (0, 1, 4999, 33333, 59999):
    want = [r * 0.25 + c for c in range(1, 9)] + [r * 0.1]
    if ws.row_values(r, 1) != want: errors.append("row %d: %r" % (r, ws.row_values(r, 1)))
report()
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(cells, dir / "big.xls", out), 0) << out;
  EXPECT_EQ(out, "OK\n");

  // The shared texts walked by the rules of the format: a string's head and first character in
  // one record, a continued string opening the next record with its option byte, and every
  // eighth-or-so string noted in the index by its stream position and record offset.
  const std::string records = std::string(sheetserver_test::kBiffReader) + kPyCheck + kLongTextPy + R"PY(
import sys, struct, hashlib
subs = substreams(sys.argv[1])
glob = subs[0]
i = next(k for k, (r, d, p) in enumerate(glob) if r == 0xFC)
parts = [(glob[i][1], glob[i][2])]
while glob[i + 1][0] == 0x3C:
    i += 1
    parts.append((glob[i][1], glob[i][2]))
total, count = struct.unpack_from('<II', parts[0][0], 0)
strings, starts, k, pos = [], [], 0, 8
while len(strings) < count:
    data, base = parts[k]
    if pos == len(data):
        k, pos = k + 1, 0
        continue
    if len(data) - pos < 4: errors.append("a string head is cut at record %d" % k)
    starts.append((base + 4 + pos, pos + 4))
    n, flags = struct.unpack_from('<HB', data, pos)
    pos += 3
    text = ""
    while True:
        size = 2 if flags & 1 else 1
        take = min(n - len(text), (len(data) - pos) // size)
        raw = data[pos:pos + take * size]
        text += raw.decode('utf-16-le') if size == 2 else raw.decode('latin-1')
        pos += take * size
        if len(text) == n: break
        k, data, base = k + 1, parts[k + 1][0], parts[k + 1][1]
        flags, pos = data[0], 1
    strings.append(text)
if len(parts[0][0]) != 8224: errors.append("the table is not split at full records")
if (total, count, len(parts) > 100) != (60000, 5000, True): errors.append("counts %r" % ((total, count, len(parts)),))
if sorted(strings) != sorted(long_text(i) for i in range(5000)): errors.append("the table's texts differ")
ext = first(glob, 0xFF)
per = struct.unpack_from('<H', ext, 0)[0]
buckets = [struct.unpack_from('<IH', ext, 2 + 8 * b) for b in range((len(ext) - 2) // 8)]
if buckets != [starts[b * per] for b in range(len(buckets))] or len(buckets) != (count + per - 1) // per:
    errors.append("the index does not point at its strings")
# the picture: one store entry placed twice, its bytes the PNG's, the group continued
group = drawing_group(glob)
if first(glob, 0xEB) is None or len(first(glob, 0xEB)) != 8224: errors.append("the drawing group is not continued")
store = next(at for at, rtype in children(group, 8) if rtype == 0xF001)
if struct.unpack_from('<H', group, store)[0] >> 4 != 1: errors.append("more than one store entry")
refs = struct.unpack_from('<I', group, store + 8 + 8 + 24)[0]
blip = store + 8 + 8 + 36
size = struct.unpack_from('<I', group, blip + 4)[0]
png = group[blip + 8 + 17:blip + 8 + size]
if refs != 2 or hashlib.md5(png).hexdigest() != hashlib.md5(open(sys.argv[1][:-4] + ".png", "rb").read()).hexdigest():
    errors.append("store entry: %d references, %d bytes" % (refs, len(png)))
report()
)PY";
  EXPECT_EQ(RunPythonOn(records, dir / "big.xls", out), 0) << out;
  EXPECT_EQ(out, "OK\n");
}

TEST(XlsWriter, LimitsOfTheFormatFailCloseWithTheirMessageAndLeaveNoFile) {
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  const struct {
    const char* what;
    void (*fill)(TExcelBook&);
    const char* message;
  } cases[] = {
      {"row 65,537", [](TExcelBook& b) { b.PutStr(65537, 1, "x"); },
       "Sheet \"Sheet1\": the cell A65537 lies beyond the 65,536 rows of the binary format (.xls)"},
      {"column 257", [](TExcelBook& b) { b.PutStr(1, 257, "x"); },
       "Sheet \"Sheet1\": the cell IW1 lies beyond the 256 columns of the binary format (.xls)"},
      {"footer of 300", [](TExcelBook& b) { b.SetPageFooter(std::string(300, 'f')); },
       "Sheet \"Sheet1\": the page footer has 300 characters; the binary format (.xls) takes at most 255"},
      {"header of 256", [](TExcelBook& b) { b.SetPageHeader(Repeat("页", 256)); }, "the page header has 256 characters"},
      {"text of 32,768", [](TExcelBook& b) { b.SetCells(2, 3, Repeat("字", 32768)); },
       "the cell C2 holds a text of 32768 characters; the binary format (.xls) takes at most 32,767"},
      {"row height", [](TExcelBook& b) { b.SetRowHeight(70000, 20); }, "the height or format of row 70000 lies beyond"},
      {"column width", [](TExcelBook& b) { b.SetColWidth(300, 2); }, "the width or format of column KN lies beyond"},
      {"merged area", [](TExcelBook& b) { b.SetMergeCell(1, 255, 2, 258); }, "the merged area IU1:IX2 lies beyond"},
      {"4,001 formats", [](TExcelBook& b) {
         for (int i = 0; i < 4001; ++i) b.SetNumberFormat(i + 1, 1, "0.00_ ;" + std::to_string(i));
       }, "more than 4,000 cell format records"},
      {"600 fonts", [](TExcelBook& b) {
         for (int i = 0; i < 600; ++i) b.SetCellFont(i + 1, 1, "宋体", 1 + i * 0.5);
       }, "more than 506 fonts"},
  };
  for (const auto& c : cases) {
    TExcelBook book;
    book.PutStr(1, 1, "fits");
    c.fill(book);
    book.SetFileName(dir / "limit.xls");
    EXPECT_EQ(book.Close(), -1) << c.what;
    EXPECT_TRUE(FilesIn(dir.Path()).empty()) << c.what;
    EXPECT_NE(LogText().find(c.message), std::string::npos) << c.what << "\n" << LogText();
  }
  // just inside the limits it is written
  TExcelBook book;
  book.PutStr(65536, 256, "last");
  book.SetCells(1, 1, Repeat("字", 32767));
  book.SetPageFooter(std::string(255, 'f'));
  book.SetFileName(dir / "edge.xls");
  ASSERT_EQ(book.Close(), 0);
  std::string out;
  EXPECT_EQ(RunPythonOn("import sys, xlrd\nws = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                        "print(ws.nrows, ws.ncols, ws.cell_value(65535, 255), len(ws.cell_value(0, 0)))",
                        dir / "edge.xls", out),
            0)
      << out;
  EXPECT_EQ(out, "65536 256 last 32767\n");
}

// The binary format is written until a name ending in .xlsx, .xlsm or .zip switches the
// workbook to the Excel 2007 format, which then stays for every later save.
TEST(XlsWriter, BinaryFormatUntilAPackageNameSwitchesForGood) {
  TempFolder dir;
  TExcelBook book;
  book.PutStr(1, 1, "x");
  const char kOle[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  const struct {
    const char* name;
    bool package;
  } saves[] = {{"a.xls", false}, {"b.XLS", false}, {"c.dat", false}, {"d", false},
               {"e.Xlsx", true}, {"f.xls", true},  {"g.dat", true}};
  for (const auto& s : saves) {
    book.SetFileName(dir / s.name);
    ASSERT_EQ(book.Close(), 0) << s.name;
    const std::string head = ReadFile(dir / s.name).substr(0, 8);
    EXPECT_EQ(head == std::string(kOle, 8), !s.package) << s.name;
    EXPECT_EQ(head.substr(0, 2) == "PK", s.package) << s.name;
  }
  // Clear keeps the chosen format
  book.Clear();
  book.SetFileName(dir / "h.xls");
  ASSERT_EQ(book.Close(), 0);
  EXPECT_EQ(ReadFile(dir / "h.xls").substr(0, 2), "PK");
}

TEST(XlsWriter, MergedAreasSplitOverRecordsAndOverlapsAreDroppedAndLogged) {
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  TExcelBook book;
  for (int r = 1; r <= 2100; ++r) book.SetMergeCell(r, 1, r, 2);
  book.SetMergeCell(5, 1, 5, 2);  // repeats
  book.SetMergeCell(7, 2, 8, 3);  // overlaps at B7
  book.SetFileName(dir / "m.xls");
  ASSERT_EQ(book.Close(), 0);
  const std::string script = std::string(sheetserver_test::kBiffReader) + R"PY(
import sys, struct, xlrd
ws = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)
print(len(ws.merged_cells), sorted(ws.merged_cells)[:2], sorted(ws.merged_cells)[-1])
print([struct.unpack_from('<H', d)[0] for r, d, p in substreams(sys.argv[1])[1] if r == 0xE5])
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "m.xls", out), 0) << out;
  EXPECT_EQ(out, "2100 [(0, 1, 0, 2), (1, 2, 0, 2)] (2099, 2100, 0, 2)\n[1026, 1026, 48]\n");
  EXPECT_NE(LogText().find("the merged area A5:B5 repeats an earlier one"), std::string::npos);
  EXPECT_NE(LogText().find("the merged area B7:C8 overlaps an earlier one"), std::string::npos);
}

// Cells share their format records: 20,000 rows in three kinds of cell write two format
// records besides the 16 every workbook has, and no font beyond the default one, though
// setting the borders made passing formats on the way.
TEST(XlsWriter, FormatsAndFontsAreWrittenOncePerDistinctUse) {
  TempFolder dir;
  TExcelBook book;
  sheetserver_test::FillRowsInFewStyles(book, 20000);
  EXPECT_GT(book.Workbook().Styles().FormatCount(), 3u);
  book.SetFileName(dir / "s.xls");
  ASSERT_EQ(book.Close(), 0);
  const std::string script = std::string(sheetserver_test::kBiffReader) + R"PY(
import sys, xlrd
globs = substreams(sys.argv[1])[0]
print(sum(1 for r, d, p in globs if r == 0xE0), sum(1 for r, d, p in globs if r == 0x31),
      sum(1 for r, d, p in globs if r == 0x41E))
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
ws = bk.sheet_by_index(0)
xf = bk.xf_list[ws.cell_xf_index(19999, 2)]
print(ws.cell_value(19999, 1), bk.format_map[bk.xf_list[ws.cell_xf_index(19999, 1)].format_key].format_str,
      (xf.border.top_line_style, xf.border.right_line_style), ws.cell_type(19999, 2))
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "s.xls", out), 0) << out;
  EXPECT_EQ(out, "18 4 1\n20000.25 0.00_  (1, 1) 6\n");
}

// The picture store holds a metafile deflated behind its header (bounds, size in EMU) and a
// device-independent bitmap as given.
TEST(XlsWriter, MetafileAndBitmapPicturesAreStoredInTheirForms) {
  TempFolder dir;
  std::string emf;
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) emf += static_cast<char>(v >> (8 * i));
  };
  // a metafile of a header (bounds 0,0-99,49 pixels, frame 26.45 x 13.22 mm) and its end
  for (uint32_t v : {1u, 88u, 0u, 0u, 99u, 49u, 0u, 0u, 2645u, 1322u, 0x464D4520u, 0x10000u, 108u, 2u, 1u, 0u, 0u, 0u,
                     1920u, 1080u, 508u, 285u})
    le32(v);
  for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) le32(v);
  std::string dib;
  auto dle32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) dib += static_cast<char>(v >> (8 * i));
  };
  for (uint32_t v : {40u, 2u, 2u}) dle32(v);
  dib += std::string("\x01\x00\x18\x00", 4);  // one plane, 24 bits
  for (uint32_t v : {0u, 16u, 2835u, 2835u, 0u, 0u}) dle32(v);
  dib += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\xFF\x00\x00\xFF\x00\x00\x00", 16);
  TExcelBook book;
  ASSERT_EQ(book.InsertPicBuf(2, 2, 6, 4, 3, Bytes(emf)), 1);
  ASSERT_EQ(book.InsertPicBuf(8, 2, 12, 4, 7, Bytes(dib)), 2);
  book.SetFileName(dir / "p.xls");
  ASSERT_EQ(book.Close(), 0);
  std::ofstream(dir / "p.emf", std::ios::binary) << emf;
  std::ofstream(dir / "p.dib", std::ios::binary) << dib;
  const std::string script = std::string(sheetserver_test::kBiffReader) + R"PY(
import sys, struct, zlib
group = drawing_group(substreams(sys.argv[1])[0])
store = next(at for at, rtype in children(group, 8) if rtype == 0xF001)
emf, dib = open(sys.argv[1][:-4] + ".emf", "rb").read(), open(sys.argv[1][:-4] + ".dib", "rb").read()
for at, rtype in children(group, store + 8, store + 8 + struct.unpack_from('<I', group, store + 4)[0]):
    win, mac = group[at + 8], group[at + 9]
    blip = at + 8 + 36
    head, btype, length = struct.unpack_from('<HHI', group, blip)
    data = group[blip + 8:blip + 8 + length]
    if btype == 0xF01A:
        size, l, t, r, b, w, h, saved, packing, filt = struct.unpack_from('<I4i2iIBB', data, 16)
        print(win, mac, hex(head >> 4), size, (l, t, r, b), (w, h), saved == len(data) - 50, packing, filt,
              zlib.decompress(data[50:]) == emf)
    else:
        print(win, mac, hex(head >> 4), hex(btype), data[17:] == dib)
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "p.xls", out), 0) << out;
  EXPECT_EQ(out, "2 4 0x3d4 108 (0, 0, 99, 49) (952200, 475920) True 0 254 True\n7 7 0x7a8 0xf01f True\n");
}
