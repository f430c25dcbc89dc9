// The print data of a bill of 10 000 rows: 110 divisions, each with 10 BOQ rows of two quota
// rows with three materials each (9 900 item rows), built by the bill-of-quantities source and
// written as XML (the material lists rebuilt, every number evaluated from its text).
//
// Floor: writing the finished print model of the same data as XML, in the same run. Goal:
// build and write within three times the floor. Both run under the program's memory policy
// (platform/process/MemoryPolicy.h); without it each build round faults its freed working set in again.
//
//   build/PrintMan/qd_print_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "PrintMan/sources/PntQdModel.h"
#include "PrintMan/sources/PrintDataSourceQz.h"
#include "platform/process/MemoryPolicy.h"
#include "PrintMan/tests/QdSourceFixture.h"

namespace {

constexpr int kDivisions = 110;
constexpr int kBoqPerDivision = 10;
constexpr int kQuotaPerBoq = 2;
constexpr const char* kMaterials[] = {"R001", "C001", "J001"};

std::unique_ptr<qd_fixture::TQdDocument> MakeBill() {
  auto d = std::make_unique<qd_fixture::TQdDocument>();
  d->Resource("R001", "综合工日", "", "1", "100");
  d->Resource("C001", "水泥", "P.O42.5", "2", "0.5");
  d->Resource("J001", "挖掘机", "1m3", "3", "800");
  TGcsjFrame& j = *d->Jjb;
  qd_fixture::TQdDocument::Row(j, 1, 0, "", "分部分项清单", "", "1000000");
  int n = 0;
  for (int f = 0; f < kDivisions; ++f) {
    qd_fixture::TQdDocument::Row(j, 2, 1, "01" + std::to_string(f), "分部" + std::to_string(f), "", "9100.5");
    for (int q = 0; q < kBoqPerDivision; ++q, ++n) {
      TQdbRec& boq = qd_fixture::TQdDocument::Row(j, 3, 2, "0101010" + std::to_string(10000 + n), "清单项目",
                                                  "12.5", "910.05");
      boq.Xh = std::to_string(n + 1), boq.Zhdj = "72.804", boq.Rgf = "12.31", boq.Rgfhj = "153.875";
      boq.Clf = "40.2", boq.Jxf = "3.5", boq.Jxfhj = "43.75", boq.Dw = "m3";
      boq.SetCost(&TQdbCosts::Clfhj, "502.5");
      boq.Xmtz = "土壤类别：三类土", boq.Gznr = "挖土、运输";
      for (int k = 0; k < kQuotaPerBoq; ++k) {
        TQdbRec& de = qd_fixture::TQdDocument::Row(j, 4, 3, "AA000" + std::to_string(k), "定额子目", "0.125", "455.03");
        de.Zhdj = "3640.2", de.Rgf = "1231", de.Rgfhj = "153.875", de.Dw = "100m3";
        for (const char* m : kMaterials) qd_fixture::TQdDocument::Material(j, m, "1.25", "10");
      }
    }
  }
  return d;
}

void BM_BuildAndWritePrintData(benchmark::State& state) {
  auto bill = MakeBill();
  auto report = qd_fixture::SysSourceReport();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string xml = printman::TPrintDataSource_QZ::CreatePrintSource(bill->Jjb, *report);
    bytes = xml.size();
    benchmark::DoNotOptimize(xml);
  }
  state.counters["rows"] = bill->Jjb->QdmxCount();
  state.counters["xml_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildAndWritePrintData)->Unit(benchmark::kMillisecond);

// The floor: the finished model of the same bill (read back from the built XML, outside the
// timing) written as XML. Each round writes a model made for it, as the source writes the model
// it has just built: rewriting one model in a loop would find its memory already mapped, which
// the allocator's trimming does not give a build round.
void BM_WriteFinishedModel(benchmark::State& state) {
  auto bill = MakeBill();
  auto report = qd_fixture::SysSourceReport();
  const std::string built = printman::TPrintDataSource_QZ::CreatePrintSource(bill->Jjb, *report);
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<printman::TPntQdTable>();
    model->SetXMLText(built);
    state.ResumeTiming();
    std::string xml = model->XMLText();
    state.PauseTiming();
    if (xml != built) state.SkipWithError("the model read back does not write the built text");
    model.reset();
    xml = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteFinishedModel)->Unit(benchmark::kMillisecond);

}  // namespace

// Both sides run under the memory policy every program's start-up sets.
int main(int argc, char** argv) {
  platform::KeepWorkingSets();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
