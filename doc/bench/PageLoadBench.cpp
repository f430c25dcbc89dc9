// Loading a project-sized set of pages: 500 pages of 2,000 records each, written as page
// records (compressed, as documents keep them) and read back.
#include <benchmark/benchmark.h>

#include "base/core/records/DataList.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/DataPage.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"

namespace {

class TBenchDoc : public TDoc {
  LUMTREX_CLASS(TBenchDoc, TDoc)
public:
  static TObject* CreateInstance(TObject*) { return new TBenchDoc(); }
  void SaveToStream(TStream&) const override {}
  void LoadFromStream(TStream&) override {}
};

// A page holding a list of records, as the bid tables do.
class TBenchPage : public TDataPageBase {
  LUMTREX_CLASS(TBenchPage, TDataPageBase)
public:
  explicit TBenchPage(TDoc* doc) : TDataPageBase(doc) {
    Head.FileID = "BENCH";
    SetTableType(90100);
    Records.SetNewRecordClass<TDataPacket>();
  }
  static TObject* CreateInstance(TObject* owner) { return new TBenchPage(ObjectAs<TDoc>(owner)); }
  TNorDataList Records;
  void SaveToStream(TStream& s) const override {
    TDataPageBase::SaveToStream(s);
    const_cast<TNorDataList&>(Records).SaveToStream(s);
  }
  void LoadFromStream(TStream& s) override {
    TDataPageBase::LoadFromStream(s);
    Records.LoadFromStream(s);
  }
};

constexpr int kPages = 500;
constexpr int kRecords = 2000;

std::string BuildProject() {
  GlobalObjManager().RegisterObj<TBenchPage>(90100, 0);
  TBenchDoc doc;
  TMemoryStream out;
  for (int p = 0; p < kPages; ++p) {
    TBenchPage page(&doc);
    page.TableName = "PAGE" + std::to_string(p);
    for (int r = 0; r < kRecords; ++r) {
      auto rec = std::make_unique<TDataPacket>();
      rec->SetID(r + 1);
      page.Records.Add(std::move(rec));
    }
    WriteDataPageToStream(out, &page, true);
  }
  return std::string(out.View());
}

void BM_LoadProjectPages(benchmark::State& state) {
  static const std::string bytes = BuildProject();
  TBenchDoc doc;
  for (auto _ : state) {
    TPacketSwitchGuard switches;
    TReadOnlyMemoryStream s(bytes);
    int loaded = 0;
    for (int p = 0; p < kPages; ++p) loaded += ReadDataPageFromStream(s, &doc, true) != nullptr;
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(kPages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadProjectPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
