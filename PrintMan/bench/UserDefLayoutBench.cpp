// A bill of 10 000 items laid out through the fixture user-defined report, widened to a dozen
// bound cells in the item row (each item with one sub-item, seven parts in a column range):
// the print data is parsed and the template laid out into the page model.
//
// Floor: parsing the same print data with pugixml and reading each bound value once through
// XPath queries compiled before the loop, in the same run. Goal: the layout within three
// times the floor.
//
//   build/PrintMan/userdef_layout_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/bench/UserDefBenchData.h"
#include "PrintMan/tests/UserDefFixture.h"
#include "doc/model/ObjManager.h"
#include "print/tables/PrnTable.h"
#include "testsupport/RatioReporter.h"

namespace {

using namespace userdef_bench;

void BM_UserDefLayout(benchmark::State& state) {
  const size_t bytes = TimeHeadlessLayout(state);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_UserDefLayout)->Unit(benchmark::kMillisecond);

void BM_FloorPugiXPath(benchmark::State& state) {
  const std::string data = MakeData();
  const pugi::xpath_query items("/VqDataPacket/Items/*"), name("/VqDataPacket/@Name"), parts("/VqDataPacket/Parts/*");
  const pugi::xpath_query id("@Id"), subs("Subs/*"), code("@Code");
  const char* const fields[] = {"@Mc", "Dj", "Sl", "@Bm", "@Dw", "Tz", "Gz", "Rg", "Cl", "Jx"};
  std::vector<pugi::xpath_query> queries;
  for (const char* f : fields) queries.emplace_back(f);
  size_t chars = 0;
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(data.data(), data.size());
    chars = std::string(name.evaluate_node(doc).attribute().value()).size();
    for (const pugi::xpath_node& item : items.evaluate_node_set(doc)) {
      for (const pugi::xpath_query& q : queries) chars += q.evaluate_string(item).size();
      for (const pugi::xpath_node& sub : subs.evaluate_node_set(item)) chars += code.evaluate_string(sub).size();
    }
    for (const pugi::xpath_node& part : parts.evaluate_node_set(doc)) chars += id.evaluate_string(part).size();
    benchmark::DoNotOptimize(chars);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_FloorPugiXPath)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter reporter("UserDefLayout", "layout", 3);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
