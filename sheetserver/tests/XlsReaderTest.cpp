// The .xls reader: a workbook written by python3-xlwt opens with its texts, numbers, formula,
// merges and styles; shared texts continued over records (compressed and wide) and formulas
// read back; hand-built record streams show the older formats, encryption and damaged records
// refused with their reason; every prefix of a small file fails cleanly.
#include <gtest/gtest.h>

#include <fstream>

#include "sheetserver/xls/CompoundFile.h"
#include "sheetserver/ExcelBook.h"
#include "sheetserver/xls/XlsReader.h"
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

// Record identifiers of the binary format the streams below use.
enum : uint16_t {
  // The underlying type matches the two-byte identifier that Rec puts at the head of a record.
  rtNumber = 0x0203, rtRk = 0x027E, rtMulRk = 0x00BD, rtFont = 0x0031, rtXf = 0x00E0, rtBoundSheet = 0x0085,
  rtEof = 0x000A, rtBof = 0x0809, rtFilePass = 0x002F, rtSst = 0x00FC, rtMergedCells = 0x00E5,
};

// Writes the low `size` bytes of each value, lowest byte first, and drops the rest: 0x7FFF gives
// FF 7F, and 70000 with size 4 gives 70 11 01 00. Sizes above 4 would shift a 32-bit value too
// far.
std::string Le(std::initializer_list<uint32_t> values, int size = 2) {
  std::string out;
  for (uint32_t v : values)
    for (int i = 0; i < size; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

// Record streams built by hand: a record, and the smallest workbook around a sheet's records.
std::string Rec(uint16_t id, const std::string& data) { return Le({id, static_cast<uint16_t>(data.size())}) + data; }

// Eight words make 16 bytes of data, 20 with the record head. The version therefore sits at bytes
// 4 and 5 of a stream, where the "BIFF5 version" case overwrites it, and the record after it
// starts at byte 20, which the "empty font" case expects in the message.
std::string Bof(uint16_t version, uint16_t kind) { return Rec(rtBof, Le({version, kind, 0, 0, 0, 0, 0, 0})); }

// Globals with one font, one cell format and `extra` records, then one sheet of `cells`.
std::string Stream(const std::string& extra, const std::string& cells) {
  // The name is a length, a zero flag byte for one-byte characters, and the letters. The literal
  // is split because "\x00Arial" would take the A as another hex digit, and the explicit 7 keeps
  // the zero byte from ending the string.
  std::string font = Rec(rtFont, Le({200, 0, 0x7FFF, 400, 0, 0, 0}) + std::string("\x05\x00" "Arial", 7));
  // This is the only cell format, so 0 is the only valid index; the "format" case uses 9 and is
  // told "9 of 1".
  std::string xf = Rec(rtXf, Le({0, 0, 1, 0x20}) + std::string(12, '\0'));
  std::string globals = Bof(0x0600, 0x0005) + font + xf + extra;
  // The first four data bytes hold the place of the sheet's position, which is filled in once the
  // sizes are known.
  std::string bound = Rec(rtBoundSheet, std::string(4, '\0') + std::string("\0\0\x01\0S", 5));
  // The sheet's BOF follows the globals, this record and the 4-byte EOF record. With no extra
  // records that is 20 + 25 + 24 + 13 + 4 = 86.
  const size_t position = globals.size() + bound.size() + 4;
  // Offset 4 skips the record head. Four bytes replace four, so the position just worked out stays
  // right.
  bound.replace(4, 4, Le({static_cast<uint32_t>(position)}, 4));
  return globals + bound + Rec(rtEof, "") + Bof(0x0600, 0x0010) + cells + Rec(rtEof, "");
}

// The stream name is a parameter because the reader also judges a file by it: "Book" and
// "EncryptedPackage" are refused with reasons of their own.
void WriteCompound(const std::string& path, const std::string& streamName, const std::string& stream) {
  TCompoundFileWriter file(path, streamName);
  file.Write(stream);
  file.Commit();
}


}  // namespace

TEST(XlsReader, XlwtWorkbookOpensWithTextsNumbersFormulaMergesAndStyles) {
  TempFolder dir;
  // The script counts rows and columns from 0 while GetCells counts from 1, so write(1, 2, ...) is
  // read back below as cell (2, 3).
  const std::string script = R"PY(
import sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet("数据")
other = wb.add_sheet("其他")
other.write(0, 0, 5)
ws.write(0, 0, "工程量清单", xlwt.easyxf("font: name 黑体, bold on, height 320; align: horiz center, vert top, wrap on"))
ws.write(0, 1, 12.5, xlwt.easyxf(num_format_str="0.00"))
ws.write(0, 2, -7)
ws.write(0, 3, True)
ws.write(1, 0, 1)
ws.write(1, 1, 2)
ws.write(1, 2, xlwt.Formula("A2+B2"))
ws.write(1, 3, xlwt.Formula('IF(A2>0,"正","负")&"数"'))
ws.write(1, 4, xlwt.Formula("SUM($A$2:B2)*2"))
ws.write(1, 5, xlwt.Formula("其他!A1"))
ws.write_merge(3, 4, 0, 2, "合并", xlwt.easyxf("borders: top thin, bottom double; pattern: pattern solid, fore_colour red"))
ws.col(1).width = 5000
ws.row(0).height_mismatch = True
ws.row(0).height = 600
wb.save(sys.argv[1])
)PY";
  std::string out;
  ASSERT_EQ(RunPythonOn(script, dir / "xlwt.xls", out), 0) << out;

  TExcelBook book;
  ASSERT_EQ(book.Open(dir / "xlwt.xls"), 0);
  ASSERT_EQ(book.SheetCount(), 2);
  EXPECT_EQ(book.GetSheetName(0), "数据");
  EXPECT_EQ(book.GetCells(1, 1), "工程量清单");
  // GetCells gives the stored value, not the "12.50" its number format would show.
  EXPECT_EQ(book.GetCells(1, 2), "12.5");
  EXPECT_EQ(book.GetNumberFormat(1, 2), "0.00");
  EXPECT_EQ(book.GetCells(1, 3), "-7");
  EXPECT_EQ(book.GetCells(1, 4), "TRUE");
  EXPECT_EQ(book.GetFormula(2, 3), "A2+B2");
  EXPECT_EQ(book.GetFormula(2, 4), "IF(A2>0,\"正\",\"负\")&\"数\"");
  EXPECT_EQ(book.GetFormula(2, 5), "SUM($A$2:B2)*2");
  // The sheet name comes back in quotes although the script wrote it without them.
  EXPECT_EQ(book.GetFormula(2, 6), "'其他'!A1");
  // The question counts from 1 and the answer from 0: cell (5, 3) is the last one of the merge
  // that write_merge put on rows 3 to 4 and columns 0 to 2.
  EXPECT_EQ(book.GetMergeCell(5, 3), "3,0:4,2");
  EXPECT_EQ(book.GetCells(4, 1), "合并");
  // The file keeps widths in 1/256 of a character and heights in twentieths of a point, so the
  // script's 5000 is 19.53125 characters and its 600 is 30 points.
  EXPECT_DOUBLE_EQ(book.GetColWidth(2), 5000 / 256.0);
  EXPECT_DOUBLE_EQ(book.GetRowHeight(1), 30);
  const TWorkbook& wb = book.Workbook();
  const TCellFormat& a1 = wb.Styles().Format(wb.Sheet(0).FindCell(0, 0)->Format);
  EXPECT_EQ(sheetserver_test::DumpFont(wb.Styles().Font(a1.Font)), "黑体/320/b/u0/c64");
  EXPECT_EQ(a1.HAlign, THorzAlign::Center);
  EXPECT_EQ(a1.VAlign, TVertAlign::Top);
  EXPECT_TRUE(a1.Wrap);
  const TCellFormat& a4 = wb.Styles().Format(wb.Sheet(0).FindCell(3, 0)->Format);
  EXPECT_EQ(a4.Border[bsTop], TBorderLine::Thin);
  EXPECT_EQ(a4.Border[bsBottom], TBorderLine::Double);
  EXPECT_TRUE(a4.SolidFill);
  // Colours stay palette indexes in the model; 10 is the index xlwt writes for red.
  EXPECT_EQ(a4.FillColor, 10);
  EXPECT_TRUE(book.SelectSheetNum(1));
  EXPECT_EQ(book.GetCells(1, 1), "5");
}

// Shared texts that run over CONTINUE records, compressed and wide, some with runs; numbers in
// every record form; the saved values of formulas.
TEST(XlsReader, SharedTextsOverContinueRecordsAndFormulaValuesReadBack) {
  TempFolder dir;
  TExcelBook book;
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    // A text with any Chinese character needs two bytes per character. Only multiples of 21 stay
    // pure ASCII: i = 0 is "ascii " and 40 letters, while i = 3 also gets the Chinese phrase three
    // times. Lengths vary so that the record ends fall at different places inside the texts.
    std::string t = (i % 3 == 0) ? "ascii " + std::string(40 + i % 90, static_cast<char>('a' + i % 26)) : "文字" + std::to_string(i);
    for (int k = 0; k < i % 7; ++k) t += "工程量清单项目";
    texts.push_back(t);
    book.SetCells(i + 1, 1, t);
    // Quarters around a thousand million are exact in a double, so the check below may compare
    // with equality.
    book.SetVariantCell(i + 1, 2, Variant(i * 0.25 - 1e9));
    book.SetVariantCell(i + 1, 3, Variant(static_cast<double>(i)));
  }
  book.SetFormula(1, 4, "=B1*2");
  book.SetFileName(dir / "texts.xls");
  ASSERT_EQ(book.Close(), 0);
  TExcelBook back;
  ASSERT_EQ(back.Open(dir / "texts.xls"), 0);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(back.GetCells(i + 1, 1), texts[i]) << i;
    ASSERT_EQ(back.GetVariantCell(i + 1, 2).AsDouble(), i * 0.25 - 1e9) << i;
    ASSERT_EQ(back.GetCells(i + 1, 3), std::to_string(i)) << i;
  }
  EXPECT_EQ(back.GetFormula(1, 4), "B1*2");
  // The formula was set without a result, so its cell reads back as an empty text.
  EXPECT_EQ(back.GetCells(1, 4), "");

  // the values formulas give in a file keep through a save
  TWorkbook model;
  TSheet& sheet = model.Sheet(0);
  TFormulaResult number{TCellKind::Number, false, 0, 42.5, ""}, text{TCellKind::Text, false, 0, 0, "结果"},
      boolean{TCellKind::Boolean, true, 0, 0, ""}, error{TCellKind::Error, false, errDiv0, 0, ""};
  // The saved result is deliberately not what 1+2 gives: 42.5 can come back only if the stored
  // value was carried through, not recalculated.
  sheet.SetFormula(sheet.NewCell(0, 0), "1+2", number);
  sheet.SetFormula(sheet.NewCell(0, 1), "\"结\"&\"果\"", text);
  sheet.SetFormula(sheet.NewCell(0, 2), "TRUE", boolean);
  sheet.SetFormula(sheet.NewCell(0, 3), "1/0", error);
  for (const char* name : {"values.xls", "values.xlsx"}) {
    TExcelBook writer;
    writer.Open("/nonexistent/x");
    // Workbook() gives read access only, hence the cast. The model is swapped in for the save and
    // swapped out again after it; without the second swap the next file name would be written from
    // the previous writer's own workbook.
    const_cast<TWorkbook&>(writer.Workbook()).Swap(model);
    writer.SetFileName(dir / name);
    ASSERT_EQ(writer.Close(), 0) << name;
    const_cast<TWorkbook&>(writer.Workbook()).Swap(model);
    TExcelBook reader;
    ASSERT_EQ(reader.Open(dir / name), 0) << name;
    EXPECT_EQ(reader.GetCells(1, 1), "42.5") << name;
    EXPECT_EQ(reader.GetCells(1, 2), "结果") << name;
    EXPECT_EQ(reader.GetCells(1, 3), "TRUE") << name;
    EXPECT_EQ(reader.GetCells(1, 4), "#DIV/0!") << name;
    EXPECT_EQ(reader.GetFormula(1, 2), "\"结\"&\"果\"") << name;
  }
}

// Every prefix of a small file: the compound file's chains cut anywhere fail with -1 and the
// object as it was; every prefix of its workbook stream fails to read.
TEST(XlsReader, EveryPrefixFailsCleanlyAndLeavesTheWorkbook) {
  TempFolder dir, state;
  // Declared after `state`, so it is destroyed before the folder it names.
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  TExcelBook source;
  source.PutStr(1, 1, "甲");
  source.PutStr(2, 2, "1.25");
  source.SetFormula(3, 1, "=A1&B2");
  source.SetMergeCell(4, 1, 4, 3);
  source.SetHyperlink(5, 1, "http://example.com");
  source.SetFileName(dir / "small.xls");
  ASSERT_EQ(source.Close(), 0);
  const std::string bytes = ReadFile(dir / "small.xls");

  TExcelBook book;
  FillKeptBook(book, "/kept/name.xlsx");
  const std::string before = DumpWorkbook(book.Workbook());
  // Every length below 1024 is tried, then every seventh, to keep the run short. The full length
  // is never reached, so each Open has to fail. One book serves all the cuts, and the dump is
  // compared after each, so the first length that disturbs it is the one reported.
  for (size_t n = 0; n < bytes.size(); n += (n < 1024 ? 1 : 7)) {
    std::ofstream(dir / "cut.xls", std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(n));
    ASSERT_EQ(book.Open(dir / "cut.xls"), -1) << n;
    ASSERT_EQ(DumpWorkbook(book.Workbook()), before) << n;
  }
  EXPECT_EQ(book.GetFileName(), "/kept/name.xlsx");

  const std::string stream = ReadWorkbookStream(dir / "small.xls", kMaxWorkbookStream);
  // Steps from record to record, 4 bytes of head plus the length in bytes 2 and 3, until an
  // identifier of zero marks the padding. The casts stop a length byte of 0x80 or more from being
  // extended as a negative char.
  size_t end = 0;  // the end of the last record, before the padding
  while (end + 4 <= stream.size() && (stream[end] || stream[end + 1])) end += 4 + (static_cast<uint8_t>(stream[end + 2]) | static_cast<uint8_t>(stream[end + 3]) << 8);
  // Some of these cuts fall exactly between two records; they must fail too, since the last EOF
  // record is then missing. Each try gets a fresh workbook, so nothing half-read carries over.
  for (size_t n = 0; n < end; ++n) {
    TWorkbook scratch;
    TReadNotes notes;
    ASSERT_THROW(ReadXlsStream(std::string_view(stream).substr(0, n), "cut", scratch, notes), ESheetError) << n;
  }
  // The same stream cut at `end` reads, which shows that the failures above come from the missing
  // records and not from the missing padding.
  TWorkbook whole;
  TReadNotes notes;
  ReadXlsStream(std::string_view(stream).substr(0, end), "whole", whole, notes);
  EXPECT_EQ(whole.Sheet(0).FormulaOf(*whole.Sheet(0).FindCell(2, 0)), "A1&B2");
}

// Hand-built streams: the older formats, encryption and damaged records are refused with their
// reason in the log and the object as it was.
TEST(XlsReader, OlderFormatsEncryptionAndDamagedRecordsAreRefused) {
  TempFolder dir, state;
  ScopedEnv env("XDG_STATE_HOME", state.Path());
  // Row 0, column 0, format 0, then the eight bytes of the double 1.0, lowest first; the valid
  // case reads it as "1".
  const std::string cell = Rec(rtNumber, Le({0, 0, 0}) + std::string("\0\0\0\0\0\0\xF0\x3F", 8));
  // texts counted: far more than the record holds
  const std::string sst = Le({1, 70000}, 4) + std::string("\x01\x00\x00x", 4);
  // A null reason marks the stream that must open; it comes first and shows that the base the
  // others alter is readable. The other reasons are parts of the logged message. Numbers in them
  // follow from the bytes: FF 7F is a length of 32767, and column index 300 is reported as 301. In
  // "several cells" the 40 bytes less row, first and last column leave 34, which is no multiple of
  // a 6-byte cell.
  const struct {
    const char* name;
    std::string streamName;
    std::string stream;
    const char* reason;
  } cases[] = {
      {"valid", "Workbook", Stream("", cell), nullptr},
      {"BIFF5 stream", "Book", Bof(0x0500, 0x0005), "older binary format (BIFF5/BIFF7)"},
      {"BIFF5 version", "Workbook", Stream("", cell).replace(4, 2, "\x00\x05", 2), "older binary format (BIFF5/BIFF7)"},
      {"encrypted", "Workbook", Stream(Rec(rtFilePass, Le({1, 1, 1})), cell), "it is encrypted"},
      {"encrypted package", "EncryptedPackage", std::string(100, 'x'), "it is encrypted"},
      {"no workbook", "Other", "x", "holds no workbook stream"},
      {"bogus length", "Workbook", Stream("", cell.substr(0, 2) + "\xFF\x7F" + cell.substr(4)), "claims 32767 bytes"},
      {"past the end", "Workbook", Stream("", cell).replace(Stream("", cell).size() - 2, 2, "\x10\x00", 2),
       "runs past the end of the stream"},
      {"cut head", "Workbook", Stream("", cell).substr(0, Stream("", cell).size() - 2), "the stream ends inside a record head"},
      {"text count", "Workbook", Stream(Rec(rtSst, sst), cell), "counts 70000 texts, more than it holds"},
      {"column", "Workbook", Stream("", Rec(rtNumber, Le({0, 300, 0}) + std::string(8, '\0'))), "names the column 301"},
      {"format", "Workbook", Stream("", Rec(rtNumber, Le({0, 0, 9}) + std::string(8, '\0'))), "names the cell format 9 of 1"},
      {"short cell", "Workbook", Stream("", Rec(rtRk, Le({0, 0}))), "ends early"},
      {"several cells", "Workbook", Stream("", Rec(rtMulRk, Le({0, 250, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))),
       "does not hold whole cells"},
      {"merges", "Workbook", Stream("", Rec(rtMergedCells, Le({5000, 0, 0, 0, 1}))), "counts more merged areas"},
      {"empty font", "Workbook", Bof(0x0600, 0x0005) + Rec(rtFont, ""), "the record 0x0031 at byte 20 ends early"},
      {"no EOF", "Workbook", Bof(0x0600, 0x0005), "the workbook globals end without their EOF record"},
      {"sheets overlap", "Workbook", [&] {  // a second sheet on the same substream
         std::string two = Stream("", cell);
         const size_t bound = two.find(std::string("\x85\x00\x09\x00", 4));
         // The position is 86, so its low byte is the whole value. The second sheet record takes
         // 13 bytes and pushes the sheet to 99.
         const uint32_t position = static_cast<uint8_t>(two[bound + 4]) + 13;
         two.replace(bound + 4, 4, Le({position}, 4));
         // The copy is taken after the position was corrected, so both records point to byte 99.
         return two.insert(bound, two.substr(bound, 13));
       }(), "the sheets' substreams overlap"},
      {"sheet outside", "Workbook",
       Bof(0x0600, 0x0005) + Rec(rtBoundSheet, std::string("\xFF\xFF\x00\x00\0\0\x01\0S", 9)) + Rec(rtEof, ""),
       "lies outside the stream"},
  };
  for (const auto& c : cases) {
    WriteCompound(dir / "hand.xls", c.streamName, c.stream);
    TExcelBook book;
    FillKeptBook(book, "/kept/name.xlsx");
    const std::string before = DumpWorkbook(book.Workbook());
    // The valid case must leave the loop body here, since the log search below needs a reason that
    // is not null.
    if (!c.reason) {
      ASSERT_EQ(book.Open(dir / "hand.xls"), 0) << LogText();
      EXPECT_EQ(book.GetCells(1, 1), "1");
      continue;
    }
    EXPECT_EQ(book.Open(dir / "hand.xls"), -1) << c.name;
    EXPECT_EQ(DumpWorkbook(book.Workbook()), before) << c.name;
    EXPECT_NE(LogText().find(c.reason), std::string::npos) << c.name << "\n" << LogText();
  }
}
