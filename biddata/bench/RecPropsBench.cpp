// Setting row fields by name through the property table, as the bid-file loader does for every
// attribute: 10^6 sets over the bill-of-quantities row's properties, once with a lookup per
// set and once with the lookup made once per name (what the loader caches per attribute pair).
// Direct member assignment of the same texts is the floor.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "biddata/model/BidRecords.h"

namespace {

constexpr int kSets = 1000000;

struct TInput {
  std::vector<std::string> Names;   // property names as a bid file spells them (any case)
  std::vector<std::string> Values;
};

const TInput& Input() {
  static const TInput input = [] {
    TInput in;
    for (const TRecProp& p : TQdbRec::StaticPropTable()) {
      if (p.Kind() != TPropKind::String) continue;
      std::string name(p.Name());
      if (in.Names.size() % 2) name = platform::UpperCaseAscii(name);
      in.Names.push_back(name);
      in.Values.push_back("12345.67");
    }
    return in;
  }();
  return input;
}

void BM_SetByNameLookupEachTime(benchmark::State& state) {
  const TInput& in = Input();
  TQdbRec row;
  const TRecPropTable& table = row.PropTable();
  for (auto _ : state) {
    for (int i = 0; i < kSets; ++i) {
      const size_t k = static_cast<size_t>(i) % in.Names.size();
      if (const TRecProp* p = table.Find(in.Names[k])) p->SetText(row, in.Values[k]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSets);
}
BENCHMARK(BM_SetByNameLookupEachTime)->Unit(benchmark::kMillisecond);

void BM_SetByCachedProperty(benchmark::State& state) {
  const TInput& in = Input();
  TQdbRec row;
  std::vector<const TRecProp*> props;
  for (const std::string& n : in.Names) props.push_back(row.PropTable().Find(n));
  for (auto _ : state) {
    for (int i = 0; i < kSets; ++i) {
      const size_t k = static_cast<size_t>(i) % props.size();
      props[k]->SetText(row, in.Values[k]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSets);
}
BENCHMARK(BM_SetByCachedProperty)->Unit(benchmark::kMillisecond);

void BM_DirectAssignment(benchmark::State& state) {
  const TInput& in = Input();
  TQdbRec row;
  TFieldStr* fields[] = {&row.Xmbm, &row.Xmmc, &row.Dw, &row.Bz, &row.Rgf, &row.Gcl, &row.Zhdj, &row.Zhhj};
  for (auto _ : state) {
    for (int i = 0; i < kSets; ++i) *fields[i % 8] = in.Values[static_cast<size_t>(i) % in.Values.size()];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSets);
}
BENCHMARK(BM_DirectAssignment)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
