// Merging 10^4 new news into a classify of 100 types and rebuilding the type strip, against
// copying the same 10^4 records alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "OnlineUpGrade/VqNewsMerge.h"
#include "OnlineUpGrade/ui/VqNewsLayout.h"
#include "platform/process/MemoryPolicy.h"

namespace {

// Both sides run under the memory policy every program's start-up sets: without it each round
// of the merge faults its freed heap in again.
[[maybe_unused]] const bool kWorkingSetsKept = (platform::KeepWorkingSets(), true);

constexpr int kTypes = 100;
constexpr int kNews = 10000;

const TVqNewsList& NewNews() {
  static TVqNewsList* list = [] {
    auto* l = new TVqNewsList;
    for (int i = 0; i < kNews; ++i) {
      auto* n = static_cast<TVqNewsRec*>(l->AddNew());
      n->NewsId = i + 1;
      n->NewsTypeID = i % kTypes;
      n->Title = "新闻标题" + std::to_string(i);
      n->Describe = "工程造价信息的说明文字" + std::to_string(i);
      n->NewsUrl = "http://news.example/" + std::to_string(i);
    }
    return l;
  }();
  return *list;
}

std::unique_ptr<TVqNewsClassifyrec> Classify() {
  auto c = std::make_unique<TVqNewsClassifyrec>();
  for (int t = 0; t < kTypes; ++t) {
    auto* type = static_cast<TVqNewsTypeRec*>(c->NewsTypeList.AddNew());
    type->NewsTypeID = t;
    type->TypeName = "类型" + std::to_string(t);
  }
  return c;
}

void BM_MergeAndRebuildStrip(benchmark::State& state) {
  const TVqNewsList& news = NewNews();
  for (auto _ : state) {
    state.PauseTiming();
    auto classify = Classify();
    state.ResumeTiming();
    AppendLastVqNewsToClassify(*classify, news);
    auto items = BuildNewsTypeItems(classify.get(), TNewsStripMetrics{}, 57);
    benchmark::DoNotOptimize(items.data());
    state.PauseTiming();
    classify.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MergeAndRebuildStrip)->Unit(benchmark::kMillisecond);

void BM_CopyRecordsAlone(benchmark::State& state) {
  const TVqNewsList& news = NewNews();
  for (auto _ : state) {
    auto copy = std::make_unique<TVqNewsList>();
    for (int32_t i = 0; i < news.Count(); ++i) {
      auto rec = std::make_unique<TVqNewsRec>();
      rec->AssignFrom(news.Item(i));
      copy->Add(std::move(rec));
    }
    benchmark::DoNotOptimize(copy.get());
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyRecordsAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
