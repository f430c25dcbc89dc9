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
#include "PrintMan/UserDefReport.h"
#include "UserDefFixture.h"
#include "doc/ObjManager.h"
#include "print/PrnTable.h"

namespace {

constexpr int kItems = 10000;
// The item fields beside 名称, 单价 and 数量 that the widened item row binds.
constexpr const char* kExtra[] = {"Bm", "Dw", "Tz", "Gz", "Rg", "Cl", "Jx"};

constexpr const char* kSample = R"(<VqDataPacket Name="P" _AtrAlias="名称=Name">
  <Items _ItemType="Item"><Item Mc="m" Bm="b" Dw="d" _AtrAlias="名称=Mc,编号=Bm,单位=Dw">
    <Dj>1</Dj><Sl>1</Sl><Tz>t</Tz><Gz>g</Gz><Rg>1</Rg><Cl>1</Cl><Jx>1</Jx>
    <Subs _ItemType="Sub"><Sub Code="c" _AtrAlias="编码=Code"/></Subs></Item></Items>
  <Parts _ItemType="Part"><Part Id="1" _AtrAlias="号=Id"/></Parts>
</VqDataPacket>)";

// Element fields are aliased by their own names in the data tree; the row binds them so.
constexpr const char* kExtraCells[] = {"[编号]", "[单位]", "[Tz]", "[Gz]", "[Rg]", "[Cl]", "[Jx]"};

std::string MakeData() {
  std::string xml = "<VqDataPacket Name=\"大工程\"><Items>";
  for (int i = 1; i <= kItems; ++i) {
    const std::string n = std::to_string(i);
    xml += "<Item Mc=\"清单项目" + n + "\" Bm=\"0101010" + n + "\" Dw=\"m3\"><Dj>" + std::to_string(i % 997) +
           ".25</Dj><Sl>12.5</Sl><Tz>土壤类别：三类土</Tz><Gz>挖土、运输</Gz><Rg>12.31</Rg><Cl>40.2</Cl><Jx>3.5</Jx>"
           "<Subs><Sub Code=\"AA" + n + "\"/></Subs></Item>";
  }
  xml += "</Items><Parts>";
  for (int p = 1; p <= 7; ++p) xml += "<Part Id=\"" + std::to_string(p) + "\"/>";
  return xml + "</Parts></VqDataPacket>";
}

void Widen(printman::TUserDefReportBase& t) {
  const int first = t.GetColCount() + 1;
  t.SetColCount(first + static_cast<int>(std::size(kExtraCells)) - 1);
  for (size_t k = 0; k < std::size(kExtraCells); ++k) {
    const int c = first + static_cast<int>(k);
    t.GetCell(c, 4)->SetFlag(printman::cfDataBind, true);
    t.SetCellValue(c, 4, kExtraCells[k]);
  }
}

void BM_UserDefLayout(benchmark::State& state) {
  RegisterPrintManPages(GlobalObjManager());
  printman::TUserDefReportBase t(nullptr);
  userdef_fixture::Build(t, kSample);
  Widen(t);
  const std::string data = MakeData();
  size_t rows = 0;
  for (auto _ : state) {
    platform::XmlDocument doc;
    doc.LoadText(data);
    TPrnTable pages(nullptr);
    t.CreatePages(printman::TUserDefReportBase::GetRootNode(doc), pages, false);
    rows = 0;
    for (const auto& block : pages.PageData) rows += static_cast<size_t>(block->RowCount());
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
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

BENCHMARK_MAIN();
