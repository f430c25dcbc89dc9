// A cell report of 10^4 lines in three columns written with PrintExcel through the registered
// spreadsheet server into an .xlsx, against the floor: the same head cells, texts, row
// formats, borders, merges and page breaks put straight through IExcelFile and saved. The
// report is laid out once on a canvas device (A4 at 150 dpi); both runs write its pages. On a
// busy machine compare the two with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <QImage>

#include "print/bench/CellReportSetup.h"
#include "platform/objects/Guid.h"
#include "platform/com/ComRegistry.h"
#include "print/devices/ExcelServer.h"
#include "print/devices/OutToExcel.h"
#include "print/tables/PrintTable.h"

namespace {

constexpr int kExcelLines = print_bench::kReportLines;
constexpr int kExcelDpi = 150;
constexpr int kExcelPageW = 1240, kExcelPageH = 1754;

using print_bench::LineText;

// The page setup, and the spreadsheet server registered for the benchmark's user.
struct TExcelBenchSetup : print_bench::TBenchSetup {
  TExcelBenchSetup() {
    platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                            TABULEX_LIBRARY_PATH};
    Registered = platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry);
  }
  bool Registered = false;
};

class TExcelBenchReport : public TPrintTable {
public:
  TExcelBenchReport() : TPrintTable(nullptr) {
    Add(24, ftLeft, 1, {}, "项目编码");
    Add(64, ftLeft, 0, {}, "项目名称");
    Add(32, ftRight, 2, {}, "金额(元)");
    title = "分部分项工程量清单";
    botb1 = "编制人:";
    for (int i = 0; i < kExcelLines; ++i) AddLine(LineText(i), 0, 0, {});
  }
  int32_t GetRecCount() override { return 0; }
};

struct TLaidOut {
  TExcelBenchSetup Setup;
  QImage Image{kExcelPageW, kExcelPageH, QImage::Format_RGB32};
  std::unique_ptr<TCanvas> Canvas;
  ComPtr<TCanvasDevice> Device;
  TExcelBenchReport Report;
  TLaidOut() {
    Image.setDotsPerMeterX(qRound(kExcelDpi / 0.0254));
    Image.setDotsPerMeterY(qRound(kExcelDpi / 0.0254));
    Canvas = std::make_unique<TCanvas>(Image);
    Device = ComPtr<TCanvasDevice>(new TCanvasDevice(Canvas.get(), kExcelPageW, kExcelPageH));
    Report.SetCanvas(Device.Get(), kExcelPageH, kExcelPageW);
    Report.PageCount = Report.ScanTable();
  }
};

void BM_CellReportPrintExcel(benchmark::State& state) {
  TLaidOut r;
  if (!r.Setup.Registered) return state.SkipWithError("cannot register the spreadsheet server");
  const std::string file = r.Setup.User.Root / "report.xlsx";
  for (auto _ : state) {
    TOutToExcelXLSRW2 writer;
    writer.SetFileName(file);
    r.Report.PrintExcel(false, 0, 0, &writer);
    writer.Save();
  }
  state.counters["pages"] = r.Report.PageCount;
  state.counters["lines_per_s"] = benchmark::Counter(double(kExcelLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CellReportPrintExcel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: every page's head (title, top texts, three head cells with borders), its lines
// (three texts, row height, alignment and wrapping), its frame and double rules, bottom text
// and page break, straight to the server.
void BM_CellReportExcelFloor(benchmark::State& state) {
  TLaidOut r;
  if (!r.Setup.Registered) return state.SkipWithError("cannot register the spreadsheet server");
  const std::string file = r.Setup.User.Root / "floor.xlsx";
  TExcelBenchReport& t = r.Report;
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < kExcelLines; ++i) lines.push_back(t.AddedLine(i));
  const double rowH = t.ExcelHeight(t.LineHi);
  for (auto _ : state) {
    ComPtr<IExcelFile> x = excel_server::CreateExcelFile(kNoExcelClass);
    for (int c = 0; c < 3; ++c) x->SetColAlign(2 + c, c == 0 ? -4131 : c == 1 ? -4131 : -4152, 0);
    x->put_ColWidths(1, 1.0);
    x->InitPageSetup(0, 42, 42, 42, 42, 75);
    int32_t row = 1;
    for (int32_t p = 1; p <= t.PageCount; ++p) {
      const int32_t head = row + 2;
      for (int c = 0; c < 3; ++c) {
        x->put_ColWidths(2 + c, 10.0 + c);
        x->SetMergeCell(head, 2 + c, head, 2 + c);
        x->SetRangeBorder(head, 2 + c, head, 2 + c, 1, 2, 0, 0, 0, 0, VARIANT_FALSE);
        x->SetCellFont(head, 2 + c, "", 1.0, VARIANT_FALSE, -4108, -4108);
        x->PutStr(head, 2 + c, t.Cells[size_t(c)]->Caption(), VARIANT_TRUE, -4108, -4108);
      }
      x->put_RowHeights(head, rowH);
      x->SetMergeCell(row, 2, row, 4);
      x->put_RowHeights(row, 2 * rowH);
      x->SetCellFont(row, 2, "", 2.0, VARIANT_TRUE, -4108, -4108);
      x->PutStr(row, 2, t.title, VARIANT_FALSE, -4108, -4108);
      x->PutStr(row + 1, 2, "", VARIANT_FALSE, -4131, -4108);
      x->PutStr(row + 1, 4, "", VARIANT_FALSE, -4152, -4108);
      const int32_t first = head + 1;
      row = first;
      for (int32_t n = t.PageStarts[size_t(p - 1)]; n < t.PageStarts[size_t(p)]; ++n, ++row) {
        const auto& texts = lines[size_t(n - 1)];
        for (int c = 0; c < 3; ++c) x->PutStr(row, 2 + c, texts[size_t(c)], VARIANT_TRUE, c == 2 ? -4152 : -4131, -4108);
        x->put_RowHeights(row, rowH);
        x->put_RowVAligns(row, uint32_t(-4108));
        x->put_RowWrapTexts(row, VARIANT_TRUE);
      }
      x->SetRangeBorder(first, 2, row - 1, 4, 2, 1, 1, 1, 2, 2, VARIANT_FALSE);
      x->SetRangeBorder(row - 1, 2, row - 1, 4, 3, 3, 1, 3, 3, 3, VARIANT_TRUE);
      x->SetRangeBorder(head, 2, head, 4, 3, 3, 1, 3, 3, 3, VARIANT_TRUE);
      x->PutStr(row, 2, t.botb1, VARIANT_FALSE, -4131, -4108);
      x->PutStr(row, 4, "", VARIANT_FALSE, -4152, -4108);
      ++row;
      x->SetPageBreak(row, 2);
    }
    excel_server::Save(*x, file);
  }
  state.counters["pages"] = t.PageCount;
  state.counters["lines_per_s"] = benchmark::Counter(double(kExcelLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CellReportExcelFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
