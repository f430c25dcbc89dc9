// Reading a frame stream of 10^2, 10^3 and 10^4 sub-tables (pages of a type this program does
// not know, kept as raw pages). Names are checked through a set, so the time per sub-table
// stays the same as the count grows.
#include <benchmark/benchmark.h>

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

void BM_LoadFrame(benchmark::State& state) {
  const std::string bytes = FrameStream(state.range(0));
  for (auto _ : state) {
    TFrame frame(nullptr);
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), bytes.size());
    s.SetPosition(0);
    frame.LoadFromStream(s);
    benchmark::DoNotOptimize(frame.GetTableCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
