// Writing and reading a 100 MB container of 2,000 elements of 50 KB, for both local kinds.
// Run by hand: build/doc/storage_bench [--benchmark_filter=...]. Reports the peak
// resident memory of the process as a counter (MB), to show the file is not held twice.
#include <benchmark/benchmark.h>

#include <random>
#include <sys/resource.h>

#include "doc/storage/StructStorage.h"
#include "doc/storage/ZipStorage.h"
#include "testsupport/TestFolders.h"

namespace {

constexpr int kElements = 2000;
constexpr size_t kElementBytes = 50 * 1000;

// Record-like content: runs of repeated words and random bytes, about half compressible.
std::string ElementBytes(int index) {
  std::mt19937 gen(static_cast<unsigned>(index));
  std::string s;
  s.reserve(kElementBytes);
  while (s.size() < kElementBytes) {
    if (gen() % 2) {
      s += "工程量清单 项目编码 " + std::to_string(gen() % 1000) + ";";
    } else {
      for (int i = 0; i < 32; ++i) s += static_cast<char>(gen());
    }
  }
  s.resize(kElementBytes);
  return s;
}

const std::vector<std::string>& Elements() {
  static const std::vector<std::string> elements = [] {
    std::vector<std::string> v;
    for (int i = 0; i < kElements; ++i) v.push_back(ElementBytes(i));
    return v;
  }();
  return elements;
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <class Container>
void Write(const std::string& path) {
  Container c;
  c.Open(path, kOpenCreate);
  for (int i = 0; i < kElements; ++i) {
    auto stream = c.CreateStream(MainDocElementName(static_cast<uint32_t>(i)));
    stream->WriteBuffer(Elements()[i].data(), Elements()[i].size());
    stream->Commit();
  }
  c.Close();
}

template <class Container>
void BM_Write(benchmark::State& state) {
  testing_support::TempFolder dir;
  std::string path = dir / "bench.dat";
  Elements();
  for (auto _ : state) Write<Container>(path);
  state.SetBytesProcessed(state.iterations() * int64_t{kElements} * int64_t{kElementBytes});
  state.counters["peak_rss_MB"] = PeakRssMb();
}

template <class Container>
void BM_Read(benchmark::State& state) {
  testing_support::TempFolder dir;
  std::string path = dir / "bench.dat";
  Write<Container>(path);
  for (auto _ : state) {
    Container c;
    c.Open(path, kOpenRead);
    std::vector<std::string> names;
    c.EnumElements(names);
    size_t total = 0;
    for (const auto& name : names) total += static_cast<size_t>(c.OpenStream(name, kOpenRead)->Size());
    benchmark::DoNotOptimize(total);
    c.Close();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kElements} * int64_t{kElementBytes});
  state.counters["peak_rss_MB"] = PeakRssMb();
}

BENCHMARK(BM_Write<TZipStorageFile>)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Read<TZipStorageFile>)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Write<TStorageFile>)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Read<TStorageFile>)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
