// Binary and XML forms of a list of 100,000 records of 20 fields each, the records described
// by their field list (TFieldRecord) and, for comparison, the same record written by hand.
// The process keeps its working sets as the program does (KeepWorkingSets), so a round does
// not pay for faulting in the memory the previous one freed.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/core/records/RecordFields.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/records/XmlValues.h"
#include "base/core/text/TextHelpers.h"
#include "platform/process/MemoryPolicy.h"

namespace {

constexpr int kRecords = 100000;

[[maybe_unused]] const bool kWorkingSetsKept = (platform::KeepWorkingSets(), true);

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

// The same fields and forms written out by hand, as records were before field lists.
class THandRec : public TDataPacket {
  LUMTREX_CLASS(THandRec, TDataPacket)
public:
  void SaveToStream(TStream& s) const override {
    TDataPacket::SaveToStream(s);
    for (int32_t v : FInts) StreamWriteInt(s, v);
    for (const std::string& v : FTexts) StreamWriteStr(s, v);
    for (double v : FReals) StreamWriteDouble(s, v);
    StreamWriteDouble(s, FDate);
    StreamWriteBool(s, FFlag);
  }
  void LoadFromStream(TStream& s) override {
    TDataPacket::LoadFromStream(s);
    for (int32_t& v : FInts) StreamReadInt(s, v);
    for (std::string& v : FTexts) StreamReadStr(s, v);
    for (double& v : FReals) StreamReadDouble(s, v);
    StreamReadDouble(s, FDate);
    StreamReadBool(s, FFlag);
  }
  void XMLEnCode(platform::XmlNode e) const override {
    TDataPacket::XMLEnCode(e);
    for (size_t i = 0; i < 6; ++i) XmlWriteInt(e, TBenchRec::kIntNames[i], FInts[i]);
    for (size_t i = 0; i < 6; ++i) XmlWriteStr(e, TBenchRec::kTextNames[i], FTexts[i]);
    for (size_t i = 0; i < 6; ++i) XmlWriteFloat(e, TBenchRec::kRealNames[i], FReals[i]);
    XmlWriteDateTime(e, "Date", FDate);
    XmlWriteBool(e, "Flag", FFlag);
  }
  void XMLDecode(platform::XmlNode e) override {
    TDataPacket::XMLDecode(e);
    for (size_t i = 0; i < 6; ++i) XmlReadInt(e, TBenchRec::kIntNames[i], FInts[i]);
    for (size_t i = 0; i < 6; ++i) XmlReadStr(e, TBenchRec::kTextNames[i], FTexts[i]);
    for (size_t i = 0; i < 6; ++i) XmlReadFloat(e, TBenchRec::kRealNames[i], FReals[i]);
    XmlReadDateTime(e, "Date", FDate);
    XmlReadBool(e, "Flag", FFlag);
  }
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

class THandList : public TNorDataList {
  LUMTREX_CLASS(THandList, TNorDataList)
public:
  THandList() { SetNewRecordClass<THandRec>(); }
};

template <class TList = TBenchList, class TRec = TBenchRec>
std::unique_ptr<TList> MakeList() {
  auto list = std::make_unique<TList>();
  list->SetAutoGenID(true);
  for (int i = 0; i < kRecords; ++i) {
    auto rec = std::make_unique<TRec>();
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

template <class TList, class TRec>
void BM_BinarySaveLoad(benchmark::State& state) {
  auto list = MakeList<TList, TRec>();
  {
    // One untimed round first, so the first timed one does not pay for the heap's growth.
    TMemoryStream warm;
    list->SaveToStream(warm);
    warm.SetPosition(0);
    TList back;
    back.LoadFromStream(warm);
  }
  for (auto _ : state) {
    TMemoryStream s;
    list->SaveToStream(s);
    s.SetPosition(0);
    TList back;
    back.LoadFromStream(s);
    benchmark::DoNotOptimize(back.Count());
    state.counters["bytes"] = static_cast<double>(s.Size());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK_TEMPLATE(BM_BinarySaveLoad, TBenchList, TBenchRec)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BinarySaveLoad, THandList, THandRec)->Unit(benchmark::kMillisecond);

// The two halves of the binary form timed apart, beside the floor they are measured against:
// one memcpy of the same number of bytes as the stream holds.
void BM_BinaryWrite(benchmark::State& state) {
  auto list = MakeList<TBenchList, TBenchRec>();
  TMemoryStream s;
  list->SaveToStream(s);  // untimed: grows the stream's buffer once
  for (auto _ : state) {
    s.SetPosition(0);
    list->SaveToStream(s);
    benchmark::DoNotOptimize(s.View().data());
  }
  state.counters["bytes"] = static_cast<double>(s.Size());
  state.SetBytesProcessed(state.iterations() * s.Size());
}
BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BinaryRead(benchmark::State& state) {
  TMemoryStream s;
  MakeList<TBenchList, TBenchRec>()->SaveToStream(s);
  for (auto _ : state) {
    s.SetPosition(0);
    TBenchList back;
    back.LoadFromStream(s);
    if (back.Count() != kRecords) state.SkipWithError("lost records");
  }
  state.counters["bytes"] = static_cast<double>(s.Size());
  state.SetBytesProcessed(state.iterations() * s.Size());
}
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MemcpyFloor(benchmark::State& state) {
  TMemoryStream s;
  MakeList<TBenchList, TBenchRec>()->SaveToStream(s);
  const std::string from(s.View());
  std::string to(from.size(), '\0');
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(from.size());
  state.SetBytesProcessed(state.iterations() * from.size());
}
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

template <class TList, class TRec>
void BM_XmlSave(benchmark::State& state) {
  auto list = MakeList<TList, TRec>();
  for (auto _ : state) {
    std::string xml = list->XMLText();
    benchmark::DoNotOptimize(xml.data());
    state.counters["bytes"] = static_cast<double>(xml.size());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK_TEMPLATE(BM_XmlSave, TBenchList, TBenchRec)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_XmlSave, THandList, THandRec)->Unit(benchmark::kMillisecond);

template <class TList, class TRec>
void BM_XmlLoad(benchmark::State& state) {
  std::string xml = MakeList<TList, TRec>()->XMLText();
  for (auto _ : state) {
    TList back;
    back.SetXMLText(xml);
    if (back.Count() != kRecords) state.SkipWithError("lost records");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK_TEMPLATE(BM_XmlLoad, TBenchList, TBenchRec)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_XmlLoad, THandList, THandRec)->Unit(benchmark::kMillisecond);

// Both forms written by one list read back by the other kind: the two record classes must
// agree byte for byte, or the comparison above measures different work.
void BM_FormsAgree(benchmark::State& state) {
  auto described = MakeList<TBenchList, TBenchRec>();
  auto hand = MakeList<THandList, THandRec>();
  for (auto _ : state) {
    TMemoryStream a, b;
    described->SaveToStream(a);
    hand->SaveToStream(b);
    if (a.View() != b.View()) state.SkipWithError("stream forms differ");
    // The record elements carry their class names, which are all that may differ.
    if (described->XMLText() != ReplaceAllStr(hand->XMLText(), "THandRec", "TBenchRec"))
      state.SkipWithError("XML forms differ");
  }
}
BENCHMARK(BM_FormsAgree)->Unit(benchmark::kMillisecond)->Iterations(1);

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
