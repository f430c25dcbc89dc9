// Writes and reads 10^6 mixed fields (the shape of bid-table records) through the stream
// primitives over a memory stream, and through zlib at the fastest level.
#include <benchmark/benchmark.h>

#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "base/core/streams/ZStreams.h"

namespace {

constexpr int kFields = 1000000;
constexpr int kFieldsPerRecord = 8;
constexpr int kRecords = kFields / kFieldsPerRecord;

const std::string kCode = "010101001001";
const std::string kName = "C20混凝土 现浇构件";
const std::string kUnit = "m3";

void WriteRecords(TStream& s) {
  for (int i = 0; i < kRecords; ++i) {
    StreamWriteInt(s, i);
    StreamWriteStr(s, kCode);
    StreamWriteStr(s, kName);
    StreamWriteStr(s, kUnit);
    StreamWriteDouble(s, i * 1.25);
    StreamWriteDouble(s, 356.78);
    StreamWriteBool(s, (i & 1) != 0);
    StreamWriteInt64(s, int64_t{i} << 20);
  }
}

void ReadRecords(TStream& s) {
  int32_t id;
  std::string code, name, unit;
  double quantity, price;
  bool flag;
  int64_t big;
  for (int i = 0; i < kRecords; ++i) {
    StreamReadInt(s, id);
    StreamReadStr(s, code);
    StreamReadStr(s, name);
    StreamReadStr(s, unit);
    StreamReadDouble(s, quantity);
    StreamReadDouble(s, price);
    StreamReadBool(s, flag);
    StreamReadInt64(s, big);
    benchmark::DoNotOptimize(id);
    benchmark::DoNotOptimize(name.data());
  }
}

void BM_WriteFields(benchmark::State& state) {
  TMyMemoryStream s;
  for (auto _ : state) {
    s.SetPosition(0);
    WriteRecords(s);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
  state.SetBytesProcessed(state.iterations() * s.Size());
}
BENCHMARK(BM_WriteFields)->Unit(benchmark::kMillisecond);

void BM_ReadFields(benchmark::State& state) {
  TMyMemoryStream s;
  WriteRecords(s);
  for (auto _ : state) {
    s.SetPosition(0);
    ReadRecords(s);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
  state.SetBytesProcessed(state.iterations() * s.Size());
}
BENCHMARK(BM_ReadFields)->Unit(benchmark::kMillisecond);

void BM_WriteFieldsCompressed(benchmark::State& state) {
  for (auto _ : state) {
    TMemoryStream packed;
    TZCompressionStream z(packed, zcFastest);
    WriteRecords(z);
    z.Finish();
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_WriteFieldsCompressed)->Unit(benchmark::kMillisecond);

void BM_ReadFieldsCompressed(benchmark::State& state) {
  TMemoryStream packed;
  {
    TZCompressionStream z(packed, zcFastest);
    WriteRecords(z);
  }
  for (auto _ : state) {
    packed.SetPosition(0);
    TZDecompressionStream z(packed);
    ReadRecords(z);
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_ReadFieldsCompressed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
