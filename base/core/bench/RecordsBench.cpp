// Binary and XML forms of a list of 100,000 records of 20 fields each.
#include <benchmark/benchmark.h>

#include "base/core/records/RecordFields.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/records/XmlValues.h"

namespace {

constexpr int kRecords = 100000;

class TBenchRec : public TFieldRecord<TBenchRec> {
  LUMTREX_CLASS(TBenchRec, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    for (size_t i = 0; i < 6; ++i) v.Elem(kIntNames[i], At(&Self::FInts, i));
    for (size_t i = 0; i < 6; ++i) v.Elem(kTextNames[i], At(&Self::FTexts, i));
    for (size_t i = 0; i < 6; ++i) v.Elem(kRealNames[i], At(&Self::FReals, i));
    v.ElemDate("Date", &Self::FDate);
    v.Elem("Flag", &Self::FFlag);
  }

  // 6 + 6 + 6 + 2 = 20 fields besides the header.
  static constexpr const char* kIntNames[6] = {"Xh", "Lb", "Dw", "Jb", "Sl", "Bm"};
  static constexpr const char* kTextNames[6] = {"Xmbm", "Xmmc", "Xmtz", "Jldw", "Bz", "Gcnr"};
  static constexpr const char* kRealNames[6] = {"Gcl", "Zhdj", "Zhhj", "Rgf", "Clf", "Jxf"};
  int32_t FInts[6] = {};
  std::string FTexts[6];
  double FReals[6] = {};
  TDateTime FDate = 0;
  bool FFlag = false;
};

class TBenchList : public TNorDataList {
  LUMTREX_CLASS(TBenchList, TNorDataList)
public:
  TBenchList() { SetNewRecordClass<TBenchRec>(); }
};

std::unique_ptr<TBenchList> MakeList() {
  auto list = std::make_unique<TBenchList>();
  list->SetAutoGenID(true);
  for (int i = 0; i < kRecords; ++i) {
    auto rec = std::make_unique<TBenchRec>();
    for (int f = 0; f < 6; ++f) {
      rec->FInts[f] = i * 7 + f;
      rec->FTexts[f] = "项目" + std::to_string(i) + "-" + std::to_string(f);
      rec->FReals[f] = i * 0.25 + f;
    }
    rec->FDate = 45000 + i % 365;
    rec->FFlag = i % 2;
    list->Add(std::move(rec));
  }
  return list;
}

void BM_BinarySaveLoad(benchmark::State& state) {
  auto list = MakeList();
  for (auto _ : state) {
    TMemoryStream s;
    list->SaveToStream(s);
    s.SetPosition(0);
    TBenchList back;
    back.LoadFromStream(s);
    benchmark::DoNotOptimize(back.Count());
    state.counters["bytes"] = static_cast<double>(s.Size());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BinarySaveLoad)->Unit(benchmark::kMillisecond);

void BM_XmlSave(benchmark::State& state) {
  auto list = MakeList();
  for (auto _ : state) {
    std::string xml = list->XMLText();
    benchmark::DoNotOptimize(xml.data());
    state.counters["bytes"] = static_cast<double>(xml.size());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_XmlSave)->Unit(benchmark::kMillisecond);

void BM_XmlLoad(benchmark::State& state) {
  std::string xml = MakeList()->XMLText();
  for (auto _ : state) {
    TBenchList back;
    back.SetXMLText(xml);
    if (back.Count() != kRecords) state.SkipWithError("lost records");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_XmlLoad)->Unit(benchmark::kMillisecond);

// One record of N fields read in the reverse of their order: the time per field stays flat
// as N grows when look-ups are answered from the name index.
void BM_WideRecordReverseRead(benchmark::State& state) {
  const int fields = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < fields; ++i) names.push_back("Field" + std::to_string(i));
  for (auto _ : state) {
    state.PauseTiming();
    XmlDocument doc;
    XmlNode e = doc.Node().AppendElement("r");
    for (int i = 0; i < fields; i += 2) XmlWriteInt(e, names[i], i + 1);  // half are absent
    state.ResumeTiming();
    int32_t sum = 0;
    for (int i = fields - 1; i >= 0; --i) {
      int32_t v = 0;
      XmlReadInt(e, names[i], v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * fields);
}
BENCHMARK(BM_WideRecordReverseRead)->Arg(20)->Arg(200)->Arg(2000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
