// The grid report's model and its forms: a new report, rows and columns, stored sizes, the
// ".GPT" stream (checked by an independent reader in python), the legacy rows of old files,
// broken streams and the XML form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

using namespace report_test;

namespace {

std::string Bytes(const TGenReportBase& report) {
  TMemoryStream s;
  report.SaveToStream(s);
  return std::string(s.View());
}

void LoadBytes(TGenReportBase& report, const std::string& bytes) {
  TReadOnlyMemoryStream s(bytes);
  report.LoadFromStream(s);
}

// A small report with something of everything: texts, a formula, formats, flags, a font, a
// colour of the "no background" kind and a merged area.
void Fill(TGenReportBase& r) {
  r.SetCellValue(1, 1, "项目");
  r.SetCellValue(2, 1, "2");
  r.SetCellValue(3, 1, "=B1*3");
  printman::TCell* c = r.GetCell(3, 1);
  c->SetFormat(".##");
  c->SetColor(1);
  c->Font().Style = fsBold | fsStrikeOut;
  c->Font().SetSize(12);
  c->SetFlag(printman::cfCheckBox, true);
  c->SetFlag(printman::cfWrap, true);
  c->Style().BLTRB = grid::btDouble;
  r.SetMouseRange1({1, 2, 2, 3});
  r.Combine(r.GetCellRange(), false);
  r.StoreColSize(2, 120);
  r.StoreRowSize(3, 33);
  r.SetCurPos(2, 3);
}

// An independent reader of the ".GPT" form: the page header, the column definitions and the
// report body, printed as one summary line per part.
constexpr const char* kReadGpt = R"PY(
import struct, sys
b = open(sys.argv[1], 'rb').read()
p = 0
def i32():
    global p; v = struct.unpack_from('<i', b, p)[0]; p += 4; return v
def u16():
    global p; v = struct.unpack_from('<H', b, p)[0]; p += 2; return v
def byte():
    global p; v = b[p]; p += 1; return v
def s():
    global p
    n = u16()
    if n == 0: return ''
    if n == 0xFFFF: n = i32()
    t = b[p:p + n].decode('gbk'); assert b[p + n] == 0; p += n + 1; return t
fid = s(); v = i32(); name = s(); attrib = i32(); tname = s(); status = i32(); tt = i32(); ts = i32()
s(); i32()
if v > 221: i32(); s(); i32()
if v >= 200: [s() for _ in range(i32())]
if v >= 2000: s(); s()
print('head', fid, v, name, tname, tt, ts)
fields = []
for _ in range(i32()):
    i32(); fname = s(); s(); p += 4; i32(); p += 2; p += 2; i32(); i32(); fields.append(fname)
i32()
print('fields', len(fields), fields[1] if len(fields) > 1 else '', fields[-1])
rc = i32(); cc = i32()
rs = [i32() for _ in range(i32())]; cs = [i32() for _ in range(i32())]
print('counts', rc, cc, len(rs), len(cs), rs[0], rs[2], cs[0], cs[1])
n = i32(); cells = []; versions = set()
for _ in range(n):
    if v >= 230:
        versions.add(i32()); i32(); i32()
        if u16() == 1: p += 16
    for _ in range(i32()):
        e = s(); val = s(); fmt = s(); col = i32(); ct = i32(); st = b[p:p + 24]; p += 24
        fn = s(); fs = i32(); fc = i32(); fst = byte()
        cells.append((e, val, fmt, col, ct, struct.unpack('<6bbbiiii', st), fn, fs, fst))
grid = byte(); cur = (i32(), i32())
print('rows', n, sorted(versions), len(cells), 'grid', grid, 'cur', cur, 'end', p == len(b))
c = cells[2]
print('cell', c[0], c[1], c[2], c[3], c[4], c[5][4], c[5][7], c[6], c[7], c[8])
print('merge', cells[10][5][8:], cells[11][5][8:], cells[21][5][8:])
)PY";

}  // namespace

TEST(GenReportModel, ANewReportHasItsShape) {
  TGenReportBase r(nullptr);
  EXPECT_EQ(r.RowCount(), 20);
  EXPECT_EQ(r.ColCount(), 10);
  EXPECT_EQ(r.RowSizeCount(), 32);
  EXPECT_EQ(r.ColSizeCount(), 16);
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(r.StoredRowSize(row), 20) << row;
  for (int col = 1; col <= 10; ++col) EXPECT_EQ(r.StoredColSize(col), 80) << col;
  EXPECT_EQ(r.StoredRowSize(21), 0);
  ASSERT_EQ(r.Fields().Count(), 11);
  EXPECT_EQ(r.Fields().Items(0)->name, "");
  EXPECT_EQ(r.Fields().Items(0)->Align, tdaMid);
  EXPECT_EQ(r.Fields().Items(1)->name, "A");
  EXPECT_EQ(r.Fields().Items(10)->name, "J");
  EXPECT_EQ(r.Fields().Items(10)->Align, tdaLeft);
  EXPECT_EQ(r.TableType(), 4023);
  EXPECT_EQ(r.TableTypeSub(), 10);
  EXPECT_EQ(r.Head.FileID, "GPTB");
  EXPECT_EQ(r.Head.Name, "基本报表");
  EXPECT_EQ(r.TableName, "GPTB");
  EXPECT_EQ(r.DefaultExt, ".GPT");
  EXPECT_EQ(r.MinVersion(), 2000);
  EXPECT_TRUE(r.GridOn());
  EXPECT_TRUE(r.EnabledRangeEdit());
  EXPECT_TRUE(r.AutoSplitCell());
  const printman::TCell* cell = r.GetCell(10, 20);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Row, 20);
  EXPECT_EQ(cell->Col, 10);
  EXPECT_EQ(cell->AlignV(), valCenter);
  EXPECT_EQ(cell->Font().Name, "宋体");
  EXPECT_EQ(cell->Font().Size(), 9);
  EXPECT_EQ(cell->Owner(), &r);
  EXPECT_EQ(r.GetCell(11, 1), nullptr);
  EXPECT_EQ(r.GetCell(1, 21), nullptr);
  EXPECT_EQ(r.GetCell(0, 1), nullptr);
}

TEST(GenReportModel, SizesOutsideTheCountsRaiseWithTheirTexts) {
  TGenReportBase r(nullptr);
  struct TCase {
    std::function<void()> call;
    std::string text;
  } cases[] = {
      {[&] { r.StoreRowSize(0, 5); }, "行超界:0"},
      {[&] { r.StoreColSize(11, 5); }, "列超界:11"},
      {[&] { r.SetRowSize(21, 5); }, "行超界: 21"},
      {[&] { r.SetColSize(0, 5); }, "列超界: 0"},
  };
  for (const TCase& c : cases) EXPECT_EQ(MessageOf(c.call), c.text);
  r.SetRowSize(3, 0);
  EXPECT_EQ(r.StoredRowSize(3), 0);
  EXPECT_EQ(r.RowHeight(3), 0);
}

TEST(GenReportModel, RowCountCutsMergesBackAndGrowsWithDefaultHeights) {
  TGenReportBase r(nullptr);
  r.SetMouseRange1({1, 4, 3, 7});
  r.Combine(r.GetCellRange(), false);
  EXPECT_EQ(MergeOf(r, 1, 4), "0,0,3,2");
  r.StoreRowSize(12, 44);
  r.SetRowCount(5);
  EXPECT_EQ(r.RowCount(), 5);
  EXPECT_EQ(r.GetRow(6), nullptr);
  EXPECT_EQ(r.RowSizeCount(), 16);
  EXPECT_EQ(MergeOf(r, 1, 4), "0,0,1,2");
  EXPECT_TRUE(MergesConsistent(r));
  r.SetRowCount(20);
  EXPECT_EQ(r.StoredRowSize(12), 20);
  EXPECT_EQ(r.GetCell(1, 7)->Style().OftTop, 0);
  r.SetColCount(2);
  EXPECT_EQ(MergeOf(r, 1, 4), "0,0,1,1");
  EXPECT_EQ(r.Fields().Count(), 3);
}

TEST(GenReportModel, CellFlagsKindsAndCopies) {
  struct TCase {
    int32_t type;
    printman::TCellFlag bit;
  } kinds[] = {{printman::dbtPickList, printman::cfPickList}, {printman::dbtDataTime, printman::cfDateTime},
               {printman::dbtCheck, printman::cfCheckBox},    {printman::dbtRadio, printman::cfRadio},
               {printman::dbtDialog, printman::cfDialog},     {printman::dbtChart, printman::cfChart},
               {printman::dbtGraph, printman::cfGraph},       {printman::dbtLabel, printman::cfLabel}};
  for (const TCase& k : kinds) {
    printman::TCell cell;
    cell.SetFlag(printman::cfWrap, true);
    cell.SetDataBindType(k.type);
    EXPECT_TRUE(cell.Flag(k.bit)) << k.type;
    EXPECT_TRUE(cell.IsWrap()) << "other bits stay";
    EXPECT_EQ(cell.DataBindType(), k.type);
  }
  printman::TCell both;
  both.SetFlag(printman::cfCheckBox, true);
  both.SetFlag(printman::cfPickList, true);
  EXPECT_EQ(both.DataBindType(), printman::dbtPickList) << "the pick-list bit is tested first";
  both.SetDataBindType(0);
  EXPECT_EQ(both.CellType(), 0);

  printman::TCell bound;
  bound.SetDataSource("ignored");
  EXPECT_EQ(bound.DataSource(), "");
  bound.SetFlag(printman::cfDataBind, true);
  bound.SetDataSource("Items/Item/@Mc");
  EXPECT_EQ(bound.DataSource(), "Items/Item/@Mc");
  bound.SetValue("直接值");
  EXPECT_EQ(bound.Express(), "Items/Item/@Mc");
  EXPECT_EQ(bound.Value(), "直接值");

  printman::TCell copy;
  copy.BindExpress = "kept";
  bound.Row = 4;
  bound.Height = 7;
  copy.AssignFrom(bound);
  EXPECT_EQ(copy.Express(), "Items/Item/@Mc");
  EXPECT_EQ(copy.Row, 4);
  EXPECT_EQ(copy.Height, 7);
  EXPECT_EQ(copy.BindExpress, "kept");
  copy.Clear();
  EXPECT_EQ(copy.Express(), "");
  EXPECT_EQ(copy.CellType(), 0);
  EXPECT_EQ(copy.AlignV(), valTop) << "Clear zeroes every style byte";
  EXPECT_EQ(copy.Font().Name, "宋体");
}

TEST(GenReportFile, WriteReadWriteIsByteIdenticalAndAnIndependentReaderAgrees) {
  testing_support::TempFolder dir;
  TGenReportBase r(nullptr);
  Fill(r);
  const std::string first = Bytes(r);
  TGenReportBase back(nullptr);
  LoadBytes(back, first);
  EXPECT_EQ(Bytes(back), first);
  EXPECT_EQ(back.GetCellExpress(3, 1), "=B1*3");
  EXPECT_EQ(back.GetCell(3, 1)->Color(), 1u);
  EXPECT_EQ(back.CurRow(), 2);
  EXPECT_EQ(back.GetCellValue(3, 1), "6") << "a loaded formula is evaluated when read";

  const std::string file = dir / "r.GPT";
  ASSERT_TRUE(r.SaveToAloneFile(file));
  std::string out;
  ASSERT_EQ(testing_support::RunPython(kReadGpt, {file}, out), 0) << out;
  EXPECT_EQ(out,
            "head GPTB 2000 基本报表 GPTB 4023 10\n"
            "fields 11 A J\n"
            "counts 20 10 32 16 20 33 80 120\n"
            "rows 20 [1000] 200 grid 1 cur (2, 3) end True\n"
            "cell =B1*3 6 .## 1 260 5 0 宋体 12 9\n"
            "merge (0, 0, 1, 1) (0, -1, 0, 0) (-1, -1, 0, 0)\n");
}

TEST(GenReportFile, LegacyRowsLoadAndAreWrittenBackWithPacketHeaders) {
  // A version 229 stream as old programs wrote it: rows without packet headers, no current cell.
  TMemoryStream s;
  StreamWriteStr(s, "GPTB");
  StreamWriteInt(s, 229);
  StreamWriteStr(s, "旧报表");
  StreamWriteInt(s, 0);
  StreamWriteStr(s, "OLD");
  StreamWriteInt(s, 0);
  StreamWriteInt(s, 4023);
  StreamWriteInt(s, 10);
  StreamWriteStr(s, "");
  StreamWriteInt(s, 0);
  StreamWriteInt(s, 0);    // tag
  StreamWriteStr(s, "");   // attributes
  StreamWriteInt(s, 100);  // view rate
  StreamWriteStrings(s, {});
  StreamWriteInt(s, 0);  // no column definitions
  StreamWriteInt(s, 0);  // status set
  StreamWriteInt(s, 2);
  StreamWriteInt(s, 2);
  StreamWriteIntArray(s, {18, 19});
  StreamWriteIntArray(s, {70, 71});
  StreamWriteInt(s, 2);
  for (int row = 1; row <= 2; ++row) {
    StreamWriteInt(s, 2);
    for (int col = 1; col <= 2; ++col) {
      printman::TCell cell;
      cell.SetValue(row == 2 && col == 2 ? "=A1+A2" : std::to_string(row * 10 + col));
      cell.SaveToStream(s);
    }
  }
  StreamWriteBool(s, true);
  TGenReportBase r(nullptr);
  LoadBytes(r, std::string(s.View()));
  const std::string written = Bytes(r);
  EXPECT_EQ(r.RowCount(), 2);
  EXPECT_EQ(r.Head.Name, "旧报表");
  EXPECT_EQ(r.LoadingVer(), 229);
  EXPECT_EQ(r.CurRow(), 0);
  EXPECT_EQ(r.GetCellValue(2, 2), "32");
  EXPECT_EQ(r.StoredColSize(2), 71);

  TReadOnlyMemoryStream check(written);
  std::string tag;
  int32_t version = 0;
  StreamReadStr(check, tag);
  StreamReadInt(check, version);
  EXPECT_EQ(version, 2000);
  TGenReportBase again(nullptr);
  LoadBytes(again, written);
  EXPECT_EQ(Entries(again), Entries(r));
  EXPECT_EQ(Bytes(again), written);
  // The written form adds the unique ID and remarks (two empty texts), a packet header of 14
  // bytes per row and the current cell.
  EXPECT_EQ(written.size(), s.View().size() + 4 + 2 * 14 + 8);
}

TEST(GenReportFile, BrokenStreamsRaiseAndLeaveTheReportAsItWas) {
  TGenReportBase source(nullptr);
  source.SetRowCount(3);
  source.SetColCount(2);
  source.SetCellValue(1, 1, "甲");
  source.SetCellValue(2, 3, "=A1");
  const std::string good = Bytes(source);
  TMemoryStream head;
  source.TGridTable::SaveToStream(head);
  const size_t body = head.View().size();

  TGenReportBase target(nullptr);
  Fill(target);
  const std::string before = Bytes(target);
  auto expectRefused = [&](const std::string& bytes, const std::string& what) {
    EXPECT_ANY_THROW(LoadBytes(target, bytes)) << what;
    EXPECT_EQ(Bytes(target), before) << what;
  };
  for (size_t n = 0; n < good.size(); ++n) expectRefused(good.substr(0, n), "prefix " + std::to_string(n));

  auto patched = [&](size_t at, int32_t value) {
    std::string bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  const size_t rowSizes = body + 8, colSizes = rowSizes + 4 + 4 * 16, rows = colSizes + 4 + 4 * 16;
  expectRefused(patched(body, -1), "negative row count");
  expectRefused(patched(body + 4, -1), "negative column count");
  expectRefused(patched(rowSizes, -2), "negative size count");
  expectRefused(patched(rowSizes, 1 << 30), "size count beyond the bytes");
  expectRefused(patched(rows, 1 << 30), "row count beyond the bytes");
  expectRefused(patched(rows, -1), "negative number of rows");
  expectRefused(patched(rows + 4 + 14, 1 << 28), "cell count beyond the bytes");
  std::string wrongTag = good;
  wrongTag[3] = 'X';
  EXPECT_EQ(MessageOf([&] { LoadBytes(target, wrongTag); }), "错误的文件类型");
  EXPECT_EQ(Bytes(target), before);
}

TEST(GenReportFile, XmlFormRoundTripsAndKeepsPropagationWorking) {
  TGenReportBase r(nullptr);
  Fill(r);
  r.SetCellValue(1, 5, "=B5+1");
  r.SetCellValue(2, 5, "2");
  const std::string xml = r.XMLText();
  EXPECT_NE(xml.find("GridOn=\"TRUE\""), std::string::npos);
  EXPECT_NE(xml.find("<CellList>"), std::string::npos);
  EXPECT_NE(xml.find("<TCellRow>"), std::string::npos);
  EXPECT_NE(xml.find("FontStyle=\"BS\""), std::string::npos);

  TGenReportBase back(nullptr);
  back.SetXMLText(xml);
  EXPECT_EQ(back.XMLText(), xml);
  EXPECT_EQ(back.RowCount(), 20);
  EXPECT_EQ(MergeOf(back, 2, 3), "-1,-1,0,0");
  EXPECT_EQ(back.GetCellValue(1, 5), "3");
  back.SetCellValue(2, 5, "5");
  EXPECT_EQ(back.GetCellValue(1, 5), "6");
  EXPECT_EQ(back.GetCell(1, 5)->Row, 5);

  std::string damaged = xml;
  const size_t at = damaged.find("<RowSize>");
  ASSERT_NE(at, std::string::npos);
  damaged.replace(at + 9, 2, "-1");
  const std::string kept = back.XMLText();
  EXPECT_ANY_THROW(back.SetXMLText(damaged));
  EXPECT_EQ(back.XMLText(), kept);
}

TEST(GenReportFile, CellXmlReadsFontStyleLettersAndKeepsANewStyleWithoutOne) {
  struct TCase {
    const char* xml;
    TFontStyles style;
    TVertAlign vert;
  } cases[] = {
      {R"(<TCell FontStyle="BU" FontSize="12"/>)", TFontStyles(fsBold | fsUnderline), valCenter},
      {R"(<TCell FontStyle="" FontSize="12"/>)", 0, valCenter},
      {R"(<TCell FontStyle="SIB" FontSize="12"><Style Vert="2"/></TCell>)",
       TFontStyles(fsBold | fsItalic | fsStrikeOut), valBottom},
  };
  for (const TCase& c : cases) {
    platform::XmlDocument doc;
    ASSERT_TRUE(doc.TryLoadText(c.xml)) << c.xml;
    printman::TCell cell;
    cell.XMLDecode(doc.DocumentElement());
    EXPECT_EQ(cell.Font().Style, c.style) << c.xml;
    EXPECT_EQ(cell.Font().Size(), 12) << c.xml;
    EXPECT_EQ(cell.AlignV(), c.vert) << c.xml;
  }
}
