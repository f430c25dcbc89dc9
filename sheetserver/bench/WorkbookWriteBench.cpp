// Writing 60,000 rows of 10 cells (one text and nine numbers per row): through the spreadsheet
// object's members and Close to .xlsx and to .xls, and with libxlsxwriter to .xlsx for
// comparison (linked into this program only). Run all three together, so the ratios compare
// like with like: sheetserver_bench --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>
#include <xlsxwriter.h>

#include "sheetserver/ExcelBook.h"

namespace {

constexpr int kRows = 60000;
constexpr int kCols = 10;

std::string BenchFile(const char* name) { return "/tmp/lumtrex-bench-" + std::to_string(::getpid()) + name; }

// The cells put and the workbook closed to `suffix`, as the program's export does.
void TabulexWrite(benchmark::State& state, const char* suffix) {
  std::string file = BenchFile(suffix);
  std::string text;
  for (auto _ : state) {
    sheetserver::TExcelBook book;
    for (int r = 1; r <= kRows; ++r) {
      text = "项目 " + std::to_string(r % 500);
      book.PutStr(r, 1, text);
      for (int c = 2; c <= kCols; ++c) book.SetVariantCell(r, c, Variant(r * 0.25 + c));
    }
    book.SetFileName(file);
    if (book.Close() != 0) state.SkipWithError("Close failed");
  }
  ::unlink(file.c_str());
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void LibXlsxWriterWrite(benchmark::State& state) {
  std::string file = BenchFile("-libxlsxwriter.xlsx");
  std::string text;
  for (auto _ : state) {
    lxw_workbook* wb = workbook_new(file.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (int r = 0; r < kRows; ++r) {
      text = "项目 " + std::to_string((r + 1) % 500);
      worksheet_write_string(ws, r, 0, text.c_str(), nullptr);
      for (int c = 1; c < kCols; ++c) worksheet_write_number(ws, r, static_cast<lxw_col_t>(c), (r + 1) * 0.25 + c + 1, nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) state.SkipWithError("workbook_close failed");
  }
  ::unlink(file.c_str());
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

}  // namespace

BENCHMARK_CAPTURE(TabulexWrite, Xlsx, "-tabulex.xlsx")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(TabulexWrite, Xls, "-tabulex.xls")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LibXlsxWriterWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
