// The 10 000-item bill of the user-defined report benchmarks: the sample with the aliases of
// the widened item row, the print data and the widening of the fixture template's item row to a
// dozen bound cells (each item with one sub-item, seven parts in a column range).
#pragma once

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/UserDefReport.h"
#include "../tests/UserDefFixture.h"
#include "doc/model/ObjManager.h"
#include "platform/xml/XmlDom.h"
#include "print/tables/PrnTable.h"

namespace userdef_bench {

inline constexpr int kItems = 10000;
// The item fields beside 名称, 单价 and 数量 that the widened item row binds.
inline constexpr const char* kExtra[] = {"Bm", "Dw", "Tz", "Gz", "Rg", "Cl", "Jx"};

inline constexpr const char* kSample = R"(<VqDataPacket Name="P" _AtrAlias="名称=Name">
  <Items _ItemType="Item"><Item Mc="m" Bm="b" Dw="d"
      _AtrAlias="名称=Mc,编号=Bm,单位=Dw,单价=Dj,数量=Sl,Tz=Tz,Gz=Gz,Rg=Rg,Cl=Cl,Jx=Jx">
    <Dj>1</Dj><Sl>1</Sl><Tz>t</Tz><Gz>g</Gz><Rg>1</Rg><Cl>1</Cl><Jx>1</Jx>
    <Subs _ItemType="Sub"><Sub Code="c" _AtrAlias="编码=Code"/></Subs></Item></Items>
  <Parts _ItemType="Part"><Part Id="1" _AtrAlias="号=Id"/></Parts>
</VqDataPacket>)";

// The element fields beside 单价 and 数量 are aliased by their own names; the row binds them so.
inline constexpr const char* kExtraCells[] = {"[编号]", "[单位]", "[Tz]", "[Gz]", "[Rg]", "[Cl]", "[Jx]"};

inline std::string MakeData() {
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

inline void Widen(printman::TUserDefReportBase& t) {
  const int first = t.GetColCount() + 1;
  t.SetColCount(first + static_cast<int>(std::size(kExtraCells)) - 1);
  for (size_t k = 0; k < std::size(kExtraCells); ++k) {
    const int c = first + static_cast<int>(k);
    t.GetCell(c, 4)->SetFlag(printman::cfDataBind, true);
    t.SetCellValue(c, 4, kExtraCells[k]);
  }
}

// The rows of all blocks of a page model.
inline size_t RowsOf(TPrnTable& pages) {
  size_t rows = 0;
  for (const auto& block : pages.PageData) rows += static_cast<size_t>(block->RowCount());
  return rows;
}

// The headless layout: the data parsed and the template laid out into a new page model; the
// number of laid-out rows. `filled`, when given, tells whether every cell of the first item's
// line has a value (a field the sample does not alias would print empty and cost nothing).
inline size_t LayoutRows(printman::TUserDefReportBase& t, const std::string& data, bool* filled = nullptr) {
  platform::XmlDocument doc;
  doc.LoadText(data);
  TPrnTable pages(nullptr);
  t.CreatePages(printman::TUserDefReportBase::GetRootNode(doc), pages, false);
  if (filled) {
    *filled = false;
    for (const auto& block : pages.PageData)
      for (int32_t r = 1; r <= block->RowCount(); ++r)
        if (const ::TCell* first = block->GetCell(1, r); first && first->Value == "清单项目1") {
          *filled = true;
          for (int32_t c = 1; c <= block->ColCount(); ++c) *filled = *filled && !block->GetCell(c, r)->Value.empty();
        }
  }
  return RowsOf(pages);
}

// Times the headless layout of the sample template, widened, over the data of kItems items;
// answers the bytes of data laid out in each round.
inline size_t TimeHeadlessLayout(benchmark::State& state) {
  RegisterPrintManPages(GlobalObjManager());
  printman::TUserDefReportBase t(nullptr);
  userdef_fixture::Build(t, kSample);
  Widen(t);
  const std::string data = MakeData();
  size_t rows = 0;
  for (auto _ : state) {
    rows = LayoutRows(t, data);
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  bool filled = false;
  LayoutRows(t, data, &filled);
  if (!filled) state.SkipWithError("the first item's line has empty cells: its fields are not bound");
  return data.size();
}

}  // namespace userdef_bench
