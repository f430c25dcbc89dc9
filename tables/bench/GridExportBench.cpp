// Export of a grid table of N rows by 20 columns to delimited text and to HTML files:
// the time per row should stay flat from 10^4 to 10^5 rows.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/core/streams/MemoryStreams.h"
#include "tables/grid/GridTable.h"

namespace {

// Cell texts computed from their position, as a descendant would format its records.
class TBenchTable : public TGridTable {
public:
  explicit TBenchTable(int rows) : TGridTable(nullptr), FRows(rows) {
    for (int i = 0; i < 20; ++i) AddField(10, "F" + std::to_string(i), "列" + std::to_string(i), i % 3 ? tdaRight : tdaLeft);
    Head.Name = "分部分项工程量清单";
  }
  bool SetCurPos(int, int) override { return true; }
  bool EnableEdit(int, int) override { return false; }
  bool UpdataCell(int, int, const std::string&) override { return false; }
  std::string GetOrgData(int row, int col) override { return GetDisplayData(row, col); }
  std::string GetDisplayData(int row, int col) override {
    if (row < TitleRows()) return TGridTable::GetDisplayData(row, col);
    if (col == 1) return "土方开挖 <" + std::to_string(row) + ">";
    return std::to_string(row * 20 + col) + ".25";
  }
  int GetRowCount() override { return FRows; }

private:
  int FRows;
};

// Counts what is written and keeps nothing, so the figures show the export alone.
class TCountingStream : public TStream {
public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void*, size_t count) override {
    FSize += int64_t(count);
    return count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return FSize; }
  int64_t FSize = 0;
};

void BM_ExportCsvCounted(benchmark::State& state) {
  TBenchTable table(int(state.range(0)));
  for (auto _ : state) {
    TCountingStream out;
    table.Contents2CSV(out, ',');
    benchmark::DoNotOptimize(out.FSize);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportCsvCounted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state) {
  TBenchTable table(int(state.range(0)));
  const std::string file = std::filesystem::temp_directory_path() / "grid_export_bench.csv";
  for (auto _ : state) benchmark::DoNotOptimize(table.ExportToCSV(file, ','));
  std::filesystem::remove(file);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportCsv)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExportHtml(benchmark::State& state) {
  TBenchTable table(int(state.range(0)));
  const std::string file = std::filesystem::temp_directory_path() / "grid_export_bench.html";
  for (auto _ : state) benchmark::DoNotOptimize(table.ExportToHTML(file));
  std::filesystem::remove(file);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportHtml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
