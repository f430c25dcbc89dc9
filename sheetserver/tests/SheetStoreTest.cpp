// A workbook larger than its memory limit: blocks of rows and the merged areas and page breaks
// of sheets left behind move out of memory and come back when used. The workbook reads, and its
// files write, as one held whole in memory does: the model (dumped whole), the files read back
// with our reader, and with xlrd and openpyxl.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/objects/Variant.h"
#include "sheetserver/ExcelBook.h"
#include "sheetserver/ExcelFileIntf.h"
#include "sheetserver/book/SheetTypes.h"
#include "testsupport/TestFolders.h"
#include "WorkbookDump.h"
#include "XlsCheck.h"
#include "XlsxCheck.h"

using namespace sheetserver;
using testing_support::TempFolder;

namespace {

// A bill of quantities of `rows` rows on each of three report sheets after a contents sheet, as
// a report export writes them (texts, rich texts, numbers, formulas, Booleans, blank cells,
// row heights, column widths and alignments, borders, merged areas, page breaks, page setup,
// header and footer, hyperlinks, a picture, defined names), then a return to the first report
// to change it. `step` runs after every member, as the object runs KeepWithinLimit.
void BuildBill(TExcelBook& book, int rows, const std::function<void()>& step) {
  book.SetSheetName(0, "目录");
  step();
  for (const char* report : {"表08", "表09", "表11"}) {
    const std::string name = std::string(report) + "【1#实训楼－建筑与装饰工程】";
    book.AddSheet(name);
    book.SelectSheet(name);
    step();
    book.InitPageSetup(1, 36, 36, 72, 54, 85);
    book.SetPageHeader("&C&\"宋体\"&10 " + name);
    book.SetPageFooter("&L第&P页&R共&N页");
    book.SetColWidth(2, 12.5);
    book.SetColAlign(4, xlRight, xlCenter);
    step();
    for (int r = 1; r <= rows; ++r) {
      book.SetRowHeight(r, 14.25 + r % 3);
      book.PutStr(r, 2, std::to_string(r), false, xlCenter, xlCenter);
      book.PutStr(r, 3, "挖一般土方 三类土 深度" + std::to_string(r % 37) + "m以内 " + report, true, xlLeft, xlTop);
      book.SetCellFont(r, 3, r % 11 == 0 ? "黑体" : "宋体", 9 + r % 2, r % 11 == 0);
      book.PutStr(r, 4, std::to_string(r * 7 % 1000) + ".25", false, xlRight);
      book.SetNumberFormat(r, 4, "#,##0.00");
      book.SetRangeBorder(r, 2, r, 5, cbtSingle, cbtSingle, r % 40 == 0 ? cbtMedium : cbtSingle, cbtSingle, cbtSingle,
                          cbtSingle, true);
      if (r % 5 == 0) book.SetMergeCell(r, 5, r, 6);
      if (r % 40 == 0) book.SetPageBreak(r + 1, 2);
      if (r % 97 == 0) book.SetFormula(r, 7, "=D" + std::to_string(r) + "*2");
      if (r % 101 == 0) book.SetVariantCell(r, 8, Variant(r % 2 == 0));
      if (r % 113 == 0)
        book.SetRichText(r, 10, "{\\rtf1{\\fonttbl{\\f0 宋体;}{\\f1 黑体;}}\\f0\\fs20 合计\\f1\\b\\fs28 " +
                                    std::to_string(r) + "}");
      if (r % 211 == 0) book.SetHyperlink(r, 3, "'目录'!B" + std::to_string(r % 50 + 1));
      step();
    }
    book.InsertPicture(3, 6, 6, 8, TEST_DATA_DIR "/red.png");
    book.AddInName(0, 0, std::string("合计") + report, "'" + name + "'!$D$" + std::to_string(rows));
    step();
  }
  // back to the first report: its first rows change, and it grows
  book.SelectSheet("表08【1#实训楼－建筑与装饰工程】");
  step();
  for (int r = 1; r <= 30; ++r) {
    book.PutStr(r, 3, "改 " + book.GetCells(r, 3));
    step();
  }
  book.PutStr(rows + 1, 2, "合计", false, xlCenter);
  book.SetMergeCell(rows + 1, 2, rows + 1, 3);
  book.SelectSheetNum(0);
  step();
  book.PutStr(1, 2, "目  录", false, xlCenter, xlCenter);
  step();
}

// Every cell, format, merged area, page break, column, row, picture, name and page setting of
// every sheet, as xlrd (.xls) or openpyxl (.xlsx) reads them.
constexpr const char* kDumpScript = R"PY(
import sys
name = sys.argv[1]
out = []
if name.endswith('.xls'):
    import xlrd
    wb = xlrd.open_workbook(name, formatting_info=True)
    for ws in wb.sheets():
        out.append('sheet %s %d %d' % (ws.name, ws.nrows, ws.ncols))
        for r in range(ws.nrows):
            for c in range(ws.ncols):
                cell = ws.cell(r, c)
                xf = wb.xf_list[cell.xf_index]
                font = wb.font_list[xf.font_index]
                b = xf.border
                out.append('%d,%d %d %r %s/%d/%d %d/%d/%d %s %d%d%d%d' % (
                    r, c, cell.ctype, cell.value, font.name, font.height, font.bold, xf.alignment.hor_align,
                    xf.alignment.vert_align, xf.alignment.text_wrapped, wb.format_map[xf.format_key].format_str,
                    b.top_line_style, b.left_line_style, b.bottom_line_style, b.right_line_style))
        out.append('merged %s' % sorted(ws.merged_cells))
        out.append('breaks %s' % [b[0] for b in ws.horizontal_page_breaks])
        out.append('cols %s' % sorted((k, v.width) for k, v in ws.colinfo_map.items()))
        out.append('rows %s' % sorted((k, v.height) for k, v in ws.rowinfo_map.items()))
        out.append('links %s' % sorted((l.frowx, l.fcolx, l.textmark) for l in ws.hyperlink_list))
    # the page setup, header and footer xlrd does not read
    for sub in substreams(name)[1:]:
        head, foot = first(sub, 0x14), first(sub, 0x15)
        out.append('page %s %s %s %s %s' % (xls_text(head, 0)[0] if head else '', xls_text(foot, 0)[0] if foot else '',
                                          struct.unpack_from('<HHHHHH', first(sub, 0xA1)),
                                          struct.unpack('<d', first(sub, 0x26)), struct.unpack('<d', first(sub, 0x28))))
    out.append('names %s' % sorted((n.name, str(n.result.value)) for n in wb.name_obj_list if n.name.startswith('合计')))
else:
    import openpyxl
    wb = openpyxl.load_workbook(name)
    for ws in wb.worksheets:
        out.append('sheet %s %d %d' % (ws.title, ws.max_row, ws.max_column))
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None and not cell.has_style: continue
                f, a, b = cell.font, cell.alignment, cell.border
                out.append('%s %r %s/%s/%s %s/%s/%s %s %s%s%s%s' % (
                    cell.coordinate, cell.value, f.name, f.sz, f.b, a.horizontal, a.vertical, a.wrap_text,
                    cell.number_format, b.top.style, b.left.style, b.bottom.style, b.right.style))
        out.append('merged %s' % sorted(str(m) for m in ws.merged_cells.ranges))
        out.append('breaks %s' % [b.id for b in ws.row_breaks.brk])
        out.append('cols %s' % sorted((k, d.width) for k, d in ws.column_dimensions.items()))
        out.append('rows %s' % sorted((k, d.height) for k, d in ws.row_dimensions.items() if d.height))
        out.append('page %s %s %s %s %s %s' % (ws.oddHeader.center.text, ws.oddFooter.left.text, ws.page_setup.orientation,
                                             ws.page_setup.scale, ws.page_margins.left, ws.page_margins.top))
        out.append('links %s' % sorted((h.ref, h.location) for h in ws._hyperlinks))
        out.append('pictures %d' % len(ws._images))
    out.append('names %s' % sorted((n.name, n.attr_text) for n in wb.defined_names.definedName if n.name.startswith('合计')))
print('\n'.join(out))
)PY";

std::string Dump(const std::string& file) {
  std::string out;
  EXPECT_EQ(sheetserver_test::RunPythonOn(std::string(sheetserver_test::kBiffReader) + kDumpScript, file, out), 0)
      << file << "\n" << out.substr(0, 2000);
  return out;
}

// The first line of `dump` that starts with `start`, from `from` on; "" when none does.
std::string LineOf(const std::string& dump, const std::string& start, size_t from = 0) {
  for (size_t at = from; at < dump.size();) {
    const size_t end = dump.find('\n', at);
    const std::string line = dump.substr(at, end - at);
    if (line.compare(0, start.size(), start) == 0) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

// "" when the texts are equal, else their first lines that differ (a dump is too long for the
// test framework's own comparison to show).
std::string FirstDifference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  if (at == got.size() && at == want.size()) return "";
  auto line = [&](const std::string& text) {
    const size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    return text.substr(from, text.find('\n', from) - from);
  };
  return "got: " + line(got) + "\nwant: " + line(want);
}

class SheetStore : public ::testing::Test {
protected:
  // The same bill held whole and with a memory limit of 1 MiB (8,192 cells and rows in memory).
  void SetUp() override {
    BuildBill(FWhole, kRows, [] {});
    FBounded.SetMemoryLimit(1 << 20);
    BuildBill(FBounded, kRows, [&] {
      FBounded.KeepWithinLimit();
      FHighest = std::max(FHighest, FBounded.Workbook().Store().Resident);
    });
  }

  static constexpr int kRows = 4500;  // two blocks of rows a sheet
  TempFolder FDir;
  testing_support::TempUserFolders FUser;
  TExcelBook FWhole, FBounded;
  size_t FHighest = 0;  // the most cells and rows the bounded workbook held between members
};

TEST_F(SheetStore, ABoundedWorkbookReadsAsOneHeldWhole) {
  // within the limit but for the block the last member worked on (4,096 rows of up to 10 cells)
  EXPECT_LE(FHighest, 8192u + 4096 * 11);
  EXPECT_LE(FBounded.Workbook().Store().Resident, FWhole.Workbook().Store().Resident / 2);
  EXPECT_EQ(FBounded.GetCells(1, 2), "目  录");
  ASSERT_TRUE(FBounded.SelectSheetNum(2));
  EXPECT_EQ(FBounded.GetCells(kRows, 2), std::to_string(kRows)) << "a block read back";
  int32_t r1, c1, r2, c2;
  EXPECT_EQ(FBounded.GetMergeCellEx(kRows, 5, r1, c1, r2, c2), kRows / 5 - 1);
  EXPECT_TRUE(FBounded.FindText("深度36m以内 表09", fmInclude));
  EXPECT_EQ(FBounded.GetFoundRow(), 36);
  // the dump reads every sheet back whole
  EXPECT_EQ(FirstDifference(sheetserver_test::DumpWorkbook(FBounded.Workbook()),
                            sheetserver_test::DumpWorkbook(FWhole.Workbook())),
            "");
}

TEST_F(SheetStore, FilesOfABoundedWorkbookReadBackAsThoseOfOneHeldWhole) {
  for (const char* ext : {".xls", ".xlsx"}) {
    SCOPED_TRACE(ext);
    const std::string whole = FDir / (std::string("whole") + ext), bounded = FDir / (std::string("bounded") + ext);
    FWhole.SetFileName(whole);
    ASSERT_EQ(FWhole.Close(), 0);
    FBounded.SetFileName(bounded);
    ASSERT_EQ(FBounded.Close(), 0);
    EXPECT_LE(FBounded.Workbook().Store().Resident, 8192u + 4096 * 11) << "writing lets the blocks it reads go again";

    // our reader
    TExcelBook a, b;
    ASSERT_EQ(a.Open(whole), 0);
    ASSERT_EQ(b.Open(bounded), 0);
    EXPECT_EQ(FirstDifference(sheetserver_test::DumpWorkbook(b.Workbook()), sheetserver_test::DumpWorkbook(a.Workbook())),
              "");

    // xlrd and openpyxl
    const std::string expected = Dump(whole), got = Dump(bounded);
    EXPECT_EQ(FirstDifference(got, expected), "");
    EXPECT_NE(LineOf(got, "sheet 表08【1#实训楼－建筑与装饰工程】 4501"), "") << "grown by its total";
    EXPECT_NE(got.find("改 挖一般土方 三类土 深度1m以内 表08"), std::string::npos) << "changed on the way back";
    EXPECT_NE(got.find("names [('合计表08'"), std::string::npos);
    EXPECT_NE(got.find("第&P页"), std::string::npos) << "the footer";
    const std::string merged = LineOf(got, "merged ", got.find("sheet 表08"));
    EXPECT_GT(std::count(merged.begin(), merged.end(), ','), 800) << "the first report's merged areas";
  }
}

// Members that go to and fro between two blocks that do not fit the limit together move one of
// them out after nearly every member: each time into the place it had, so the store grows with
// what the blocks hold (about 300 KB here), not with the members.
TEST(SheetStoreToAndFro, BlocksMovedOutAgainTakeTheirPlace) {
  testing_support::TempUserFolders user;
  TExcelBook book;
  book.SetMemoryLimit(1 << 20);  // 8,192 cells and rows
  const int32_t far = 3 << TSheet::kBlockShift, rows = 1500;
  auto grown = [&](const std::string& when) {
    return ::testing::AssertionResult(book.Workbook().Store().Size() <= (4u << 20))
           << when << ": the store takes " << book.Workbook().Store().Size() << " bytes";
  };
  for (int32_t r = 1; r <= rows; ++r)
    for (int32_t row : {r, far + r}) {
      for (int32_t c = 2; c <= 4; ++c) {
        book.PutStr(row, c, "清单项目特征描述 " + std::to_string(row * 10 + c));
        book.KeepWithinLimit();
      }
      ASSERT_TRUE(grown("row " + std::to_string(row)));
    }
  for (int i = 0; i < 400; ++i) {
    const int32_t r = 1 + i * 3;
    book.PutStr(i % 2 ? far + r : r, 5, "改" + std::to_string(i));
    book.KeepWithinLimit();
    ASSERT_TRUE(grown("member " + std::to_string(i)));
  }
  EXPECT_GT(book.Workbook().Store().Size(), 0u) << "blocks moved out";
  EXPECT_EQ(book.GetCells(far + rows, 4), "清单项目特征描述 " + std::to_string((far + rows) * 10 + 4));
  EXPECT_EQ(book.GetCells(1, 3), "清单项目特征描述 13");
  EXPECT_EQ(book.GetCells(far + 1 + 399 * 3, 5), "改399");
  EXPECT_EQ(book.GetCells(1 + 398 * 3, 5), "改398");
}

}  // namespace
