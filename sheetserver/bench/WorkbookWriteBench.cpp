// Writing 60,000 rows of 10 cells (one text and nine numbers per row): through the spreadsheet
// object's members and Close to .xlsx and to .xls, and with libxlsxwriter to .xlsx for
// comparison (linked into this program only). BM_XlsxBesideLibXlsxWriter runs both writers of
// .xlsx in turns, round after round, each timed by the processor time of this thread, and
// reports the median round of each side and their ratio (a round slowed down by a busy machine
// counts no more than any other).
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

#include "sheetserver/ExcelBook.h"
#include "testsupport/BenchRounds.h"

namespace {

constexpr int kRows = 60000;
constexpr int kCols = 10;

std::string BenchFile(const char* name) { return "/tmp/lumtrex-bench-" + std::to_string(::getpid()) + name; }

// The cells put and the workbook closed to `file`, as the program's export does; false when
// Close failed.
bool TabulexOnce(const std::string& file) {
  sheetserver::TExcelBook book;
  std::string text;
  for (int r = 1; r <= kRows; ++r) {
    text = "项目 " + std::to_string(r % 500);
    book.PutStr(r, 1, text);
    for (int c = 2; c <= kCols; ++c) book.SetVariantCell(r, c, Variant(r * 0.25 + c));
  }
  book.SetFileName(file);
  return book.Close() == 0;
}

// The same cells through libxlsxwriter; false when workbook_close failed.
bool LibXlsxWriterOnce(const std::string& file) {
  std::string text;
  lxw_workbook* wb = workbook_new(file.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  for (int r = 0; r < kRows; ++r) {
    text = "项目 " + std::to_string((r + 1) % 500);
    worksheet_write_string(ws, r, 0, text.c_str(), nullptr);
    for (int c = 1; c < kCols; ++c) worksheet_write_number(ws, r, static_cast<lxw_col_t>(c), (r + 1) * 0.25 + c + 1, nullptr);
  }
  return workbook_close(wb) == LXW_NO_ERROR;
}

void TabulexWrite(benchmark::State& state, const char* suffix) {
  std::string file = BenchFile(suffix);
  for (auto _ : state)
    if (!TabulexOnce(file)) state.SkipWithError("Close failed");
  ::unlink(file.c_str());
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

using testing_support::MedianOf;
using testing_support::ThreadCpuSeconds;

// One round of each writer per iteration, ours first in even rounds and libxlsxwriter first in
// odd ones; the iteration's time is ours.
void BM_XlsxBesideLibXlsxWriter(benchmark::State& state) {
  const std::string ours = BenchFile("-tabulex.xlsx"), theirs = BenchFile("-libxlsxwriter.xlsx");
  std::vector<double> oursRuns, theirRuns;
  auto time = [](auto&& write, const std::string& file, std::vector<double>& runs) {
    double start = ThreadCpuSeconds();
    bool ok = write(file);
    runs.push_back(ThreadCpuSeconds() - start);
    return ok;
  };
  for (auto _ : state) {
    bool ok;
    if (oursRuns.size() % 2 == 0)
      ok = time(TabulexOnce, ours, oursRuns) && time(LibXlsxWriterOnce, theirs, theirRuns);
    else
      ok = time(LibXlsxWriterOnce, theirs, theirRuns) && time(TabulexOnce, ours, oursRuns);
    if (!ok) {
      state.SkipWithError("a workbook was not written");
      break;
    }
    state.SetIterationTime(oursRuns.back());
  }
  ::unlink(ours.c_str());
  ::unlink(theirs.c_str());
  if (oursRuns.empty() || theirRuns.empty()) return;
  const double a = MedianOf(oursRuns), b = MedianOf(theirRuns);
  state.counters["tabulex_ms"] = a * 1000;
  state.counters["libxlsxwriter_ms"] = b * 1000;
  state.counters["ratio"] = a / b;
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

}  // namespace

BENCHMARK(BM_XlsxBesideLibXlsxWriter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(TabulexWrite, Xls, "-tabulex.xls")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
