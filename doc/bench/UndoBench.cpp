// Undo of a large page: one step of a page of 100,000 records is one compressed snapshot.
// Reports the time to take the step and to restore it, and the bytes a step keeps.
#include <benchmark/benchmark.h>

#include "base/core/records/DataList.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/DocModule.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/PageSaver.h"

namespace {

class TBigPage : public TDataPageBase {
  LUMTREX_CLASS(TBigPage, TDataPageBase)
public:
  explicit TBigPage(TDoc* doc) : TDataPageBase(doc) {
    Head.FileID = "BIGPG";
    SetTableType(90300);
    Records.SetNewRecordClass<TDataPacket>();
  }
  static TObject* CreateInstance(TObject* owner) { return new TBigPage(ObjectAs<TDoc>(owner)); }
  static std::string_view StaticTableTypeName() { return "大表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }
  TNorDataList Records;
  void SaveToStream(TStream& s) const override {
    TDataPageBase::SaveToStream(s);
    const_cast<TNorDataList&>(Records).SaveToStream(s);
  }
  void LoadFromStream(TStream& s) override {
    TDataPageBase::LoadFromStream(s);
    Records.LoadFromStream(s);
  }
  void AssignFrom(const TDataPageBase* source) override {
    TDataPageBase::AssignFrom(source);
    if (const auto* page = ObjectAs<TBigPage>(source)) Records.AssignFrom(&page->Records);
  }
};

TBigPage* MakeBigPage(TDoc& doc) {
  InitializeDataPages();
  GlobalObjManager().RegisterObj<TBigPage>(90300);
  auto made = std::make_unique<TBigPage>(&doc);
  made->TableName = "BIG";
  for (int i = 0; i < 100000; ++i) {
    auto rec = std::make_unique<TDataPacket>();
    rec->SetID(i);
    rec->UniqID();
    made->Records.AddItem(std::move(rec));
  }
  return static_cast<TBigPage*>(doc.AddTable(std::move(made)));
}

// Taking one step.
void BM_UndoSnapshot(benchmark::State& state) {
  TDoc doc;
  TBigPage* page = MakeBigPage(doc);
  auto& saver = static_cast<TPageSaverMemory&>(doc.PageSaver());
  for (auto _ : state) {
    page->AddUndo("step");
    state.PauseTiming();
    saver.Clear();
    state.ResumeTiming();
  }
  page->AddUndo("step");
  state.counters["bytes_per_step"] = static_cast<double>(saver.MemoryUsed());
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);

// Undoing it (the redo snapshot of the live page included).
void BM_UndoRestore(benchmark::State& state) {
  TDoc doc;
  TBigPage* page = MakeBigPage(doc);
  auto& saver = static_cast<TPageSaverMemory&>(doc.PageSaver());
  for (auto _ : state) {
    state.PauseTiming();
    saver.Clear();
    page->AddUndo("step");
    state.ResumeTiming();
    saver.Undo(doc);
  }
}
BENCHMARK(BM_UndoRestore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
