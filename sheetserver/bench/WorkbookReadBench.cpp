// Opening a workbook of 60,000 rows of 10 cells (one text and nine numbers per row), written
// once by the spreadsheet object: Open of the .xlsx and of the .xls, beside python3-openpyxl
// (read-only) reading the .xlsx and python3-xlrd reading the .xls, every value visited. The
// python readers time themselves (their start and imports are left out). Run all four
// together, so the ratios compare like with like: sheetserver_read_bench --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "sheetserver/ExcelBook.h"

namespace {

constexpr int kRows = 60000;
constexpr int kCols = 10;

std::string BenchFile(const char* suffix) { return "/tmp/lumtrex-read-bench-" + std::to_string(::getpid()) + suffix; }

// The two files, written at the first use and removed at exit.
const std::string& Workbook(bool xlsx) {
  struct TFiles {
    std::string Xlsx = BenchFile(".xlsx"), Xls = BenchFile(".xls");
    TFiles() {
      sheetserver::TExcelBook book;
      std::string text;
      for (int r = 1; r <= kRows; ++r) {
        text = "项目 " + std::to_string(r % 500);
        book.PutStr(r, 1, text);
        for (int c = 2; c <= kCols; ++c) book.SetVariantCell(r, c, Variant(r * 0.25 + c));
      }
      book.SetFileName(Xls);
      if (book.Close() != 0) std::fprintf(stderr, "cannot write %s\n", Xls.c_str());
      book.SetFileName(Xlsx);
      if (book.Close() != 0) std::fprintf(stderr, "cannot write %s\n", Xlsx.c_str());
    }
    ~TFiles() {
      ::unlink(Xlsx.c_str());
      ::unlink(Xls.c_str());
    }
  };
  static TFiles files;
  return xlsx ? files.Xlsx : files.Xls;
}

void TabulexOpen(benchmark::State& state, bool xlsx) {
  const std::string& file = Workbook(xlsx);
  for (auto _ : state) {
    sheetserver::TExcelBook book;
    if (book.Open(file) != 0) state.SkipWithError("Open failed");
    benchmark::DoNotOptimize(book.LastRow());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

// Runs a python reader that prints the seconds its reading took; that is the iteration's time.
void PythonRead(benchmark::State& state, bool xlsx, const char* body) {
  const std::string& file = Workbook(xlsx);
  const std::string script = std::string("import sys, time\n") + body +
                             "\nt = time.perf_counter()\nn = read(sys.argv[1])\n"
                             "print(time.perf_counter() - t, n)\n";
  const std::string command = "/usr/bin/python3 -c '" + script + "' " + file;
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = -1;
    long cells = 0;
    if (!pipe || std::fscanf(pipe, "%lf %ld", &seconds, &cells) != 2 || ::pclose(pipe) != 0 || cells != kRows * kCols) {
      state.SkipWithError("the python reader failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

constexpr const char* kOpenpyxl = R"PY(
import openpyxl
def read(path):
    wb = openpyxl.load_workbook(path, read_only=True)
    n = 0
    for row in wb.worksheets[0].iter_rows(values_only=True):
        for v in row:
            if v is not None: n += 1
    return n
)PY";

constexpr const char* kXlrd = R"PY(
import xlrd
def read(path):
    ws = xlrd.open_workbook(path).sheet_by_index(0)
    n = 0
    for r in range(ws.nrows):
        for v in ws.row_values(r):
            if v != "": n += 1
    return n
)PY";

}  // namespace

BENCHMARK_CAPTURE(TabulexOpen, Xlsx, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(PythonRead, OpenpyxlReadOnlyXlsx, true, kOpenpyxl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(TabulexOpen, Xls, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(PythonRead, XlrdXls, false, kXlrd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_MAIN();
