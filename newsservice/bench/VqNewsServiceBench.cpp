// Exchanges per second between the news client and the news service on the loopback address
// (one connection per exchange, as the client makes them), and the cache's search alone.
//   build/newsservice/newsservice_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include "newsservice/NetServerBase.h"
#include "OnlineUpGrade/VqNewsClient.h"
#include "newsservice/VqNewsManager.h"
#include "newsservice/VqNewsService.h"

namespace {

constexpr int kNews = 200;

// A cache of a feed's size: 8 classifies, 24 types, 200 news.
void FillCache(TVqNewsManager& cache) {
  auto classifys = std::make_unique<TVqNewsClassifyList>();
  auto types = std::make_unique<TVqNewsTypeList>();
  for (int c = 1; c <= 8; ++c) {
    auto* classify = static_cast<TVqNewsClassifyrec*>(classifys->AddNew());
    classify->ClassifyID = c;
    classify->ClassifyName = "分类" + std::to_string(c);
    for (int t = 0; t < 3; ++t) {
      auto* type = static_cast<TVqNewsTypeRec*>(types->AddNew());
      type->ClassifyID = c;
      type->NewsTypeID = c * 10 + t;
      type->TypeName = "类型";
    }
  }
  classifys->VqNewsClassifyVer = 1;
  types->VqNewsTypeVer = 1;
  cache.ReplaceVqNewsClassifys(classifys);
  cache.ReplaceVqNewsTypes(types);
  TVqNewsList news;
  for (int i = 1; i <= kNews; ++i) {
    auto* n = static_cast<TVqNewsRec*>(news.AddNew());
    n->NewsId = i;
    n->Sort = i;
    n->ClassifyID = 1 + i % 8;
    n->NewsTypeID = n->ClassifyID * 10 + i % 3;
    n->Title = i % 7 == 0 ? "工程造价指数发布第" + std::to_string(i) + "期" : "建设工程材料价格信息";
    n->Describe = "本月各地区人工、材料、机械台班价格及造价指数的说明";
    n->NewsUrl = "http://news.example/" + std::to_string(i);
  }
  cache.AppendVqNewses(news);
}

struct TBenchService {
  TBenchService() {
    FillCache(Cache);
    SetVqNewsManager(&Cache);
    RegisterVqNewsService();
    Server->SetActive(true);
    Port = Server->BoundPort();
  }
  TVqNewsManager Cache;
  ComPtr<TNetServerBase> Server{new TNetServerBase(0, kVqNewsServiceName)};
  int32_t Port = 0;
};

TBenchService& Service() {
  static TBenchService service;
  return service;
}

void BM_Exchange(benchmark::State& state, uint16_t cmd) {
  TVqNewsClient client("127.0.0.1", Service().Port, 10000);
  for (auto _ : state) {
    auto m = client.CreateMessage();
    m->SetCmd(cmd);
    if (cmd == vncSearchVqNewses) {
      m->SetP1(-1);
      m->SetSp2("gczj");
    } else if (cmd == vncGetLastVqNewses) {
      m->SetP1(kNews - 20);  // the panel's poll: the few newest items
    }
    if (client.SendMessage(*m) != 0) {
      state.SkipWithError("exchange failed");
      break;
    }
    benchmark::DoNotOptimize(m->Sp5().size());
  }
  state.counters["exchanges/s"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Exchange, MaxNewsID, vncGetMaxVqNewsID)
    ->ThreadRange(1, 16)->UseRealTime();
BENCHMARK_CAPTURE(BM_Exchange, LastNews20, vncGetLastVqNewses)
    ->ThreadRange(1, 16)->UseRealTime();
BENCHMARK_CAPTURE(BM_Exchange, Search, vncSearchVqNewses)->ThreadRange(1, 16)->UseRealTime();

void BM_SearchInCache(benchmark::State& state) {
  TVqNewsManager& cache = Service().Cache;
  for (auto _ : state) {
    TVqNewsList found;
    int32_t unviewed = 0;
    benchmark::DoNotOptimize(cache.SearchVqNewses("", -1, "gczj", found, unviewed));
  }
  state.SetItemsProcessed(state.iterations() * kNews);
}
BENCHMARK(BM_SearchInCache);

}  // namespace

BENCHMARK_MAIN();
