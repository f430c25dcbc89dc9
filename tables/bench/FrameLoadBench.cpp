// Reading a frame stream of 10^2, 10^3 and 10^4 sub-tables (pages of a type this program does
// not know, kept as raw pages). Names are checked through a set, so the time per sub-table
// stays the same as the count grows. Beside the warm times: the first load of 10^4 in the
// process (what a user meets opening a file once) and the heap a raw sub-table keeps.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <string>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "tables/groups/TableFrame.h"

namespace {

std::string FrameStream(int64_t tables) {
  TFrame empty(nullptr);
  TMemoryStream head;
  empty.SaveToStream(head);
  std::string bytes(head.View());
  bytes.resize(bytes.size() - 8);  // the two zero counts
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  StreamWriteInt(s, static_cast<int32_t>(tables));
  for (int64_t i = 0; i < tables; ++i) {
    TDataPageBase page(nullptr);
    page.SetTableType(98765);
    page.TableName = "T" + std::to_string(i);
    TMemoryStream body;
    page.SaveToStream(body);
    StreamWriteInt(s, 98765);
    StreamWriteInt(s, static_cast<int32_t>(body.Size()));
    s.WriteBuffer(body.View().data(), body.View().size());
  }
  StreamWriteInt(s, 0);
  return std::string(s.View());
}

void LoadFrame(TFrame& frame, const std::string& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  frame.LoadFromStream(s);
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// Registered first, so it runs before any other load: one timed load of a fresh process.
void BM_LoadFrameFirst(benchmark::State& state) {
  const std::string bytes = FrameStream(state.range(0));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TFrame frame(nullptr);
    LoadFrame(frame, bytes);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.GetTableCount());
  }
}
BENCHMARK(BM_LoadFrameFirst)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadFrame(benchmark::State& state) {
  const std::string bytes = FrameStream(state.range(0));
  double kept = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    TFrame frame(nullptr);
    LoadFrame(frame, bytes);
    kept = static_cast<double>(HeapInUse() - before);
    benchmark::DoNotOptimize(frame.GetTableCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // The heap the loaded frame holds per sub-table, and the bytes each sub-table's record has.
  state.counters["heap/sub-table"] = kept / static_cast<double>(state.range(0));
  state.counters["bytes/sub-table"] = static_cast<double>(bytes.size()) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadFrame)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(1.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
