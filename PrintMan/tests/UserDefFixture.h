// The fixture user-defined report shared by the layout tests and the layout benchmark: a data
// sample (the data-source tree), print data of three items, seven parts and nested sub-items,
// and a template with a head row, total and sub-total rows, a level-1 item list with a nested
// level-2 list, a merge growing over all items and one restarted for every item (numbered by
// GENXH), formatted numbers, a 3-column range over the parts, a bottom row and a
// full-page row.
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/reports/UserDefReport.h"
#include "platform/xml/XmlDom.h"

namespace userdef_fixture {

inline constexpr const char* kSample = R"(<VqDataPacket Name="P" _AtrAlias="名称=Name">
  <Items _ItemType="Item"><Item Mc="m" _AtrAlias="名称=Mc,单价=Dj,数量=Sl">
    <Dj>1</Dj><Sl>1</Sl><Subs _ItemType="Sub"><Sub Code="c" _AtrAlias="编码=Code"/></Subs></Item></Items>
  <Parts _ItemType="Part"><Part Id="1" _AtrAlias="号=Id"/></Parts>
</VqDataPacket>)";

inline constexpr const char* kData = R"(<VqDataPacket Name="工程一">
  <Items>
    <Item Mc="甲"><Dj>1234.5</Dj><Sl>2</Sl><Subs><Sub Code="S1"/><Sub Code="S2"/></Subs></Item>
    <!-- a comment counts as a child -->
    <Item Mc="乙"><Dj>0</Dj><Sl>3</Sl></Item>
    <Item Mc="丙"><Dj>-7</Dj><Sl>1</Sl></Item>
  </Items>
  <Parts><Part Id="1"/><Part Id="2"/><Part Id="3"/><Part Id="4"/><Part Id="5"/><Part Id="6"/><Part Id="7"/></Parts>
</VqDataPacket>)";

struct RowDef {
  int32_t pageType;
  const char* source;
  int32_t level;
  std::vector<const char*> cells;
};

// The template over the data-source tree of `sample` (a sample with the aliases of kSample).
inline void Build(printman::TUserDefReportBase& t, const char* sample = kSample) {
  using namespace printman;
  platform::XmlDocument sampleDoc;
  sampleDoc.LoadText(sample);
  t.DataSource().LoadFromXml(sampleDoc.DocumentElement(), "", 0);
  const RowDef rows[] = {
      {tptHead, "", 0, {"工程:", "[名称]", "", "", "序号"}},
      {tptTotal, "", 0, {"合计", "", "[2]", "[0]", ""}},
      {tptSubTotal, "", 0, {"小计", "", "", "", ""}},
      {tptBody, "Items.Item", 1, {"[名称]", "[单价]", "[数量]", "[单价]*[数量]", "[GENXH(\"A\",\"No.\",2)]"}},
      {tptBody, "Subs.Sub", 2, {"", "[编码]", "", "", ""}},
      {tptBody, "VqDataPacket", 0, {"号", "[号]", "", "", ""}},
      {tptBottom, "", 0, {"表底", "", "", "", ""}},
      {tptFullPage, "", 0, {"满页", "", "", "", ""}},
  };
  t.SetRowCount(static_cast<int>(std::size(rows)));
  t.SetColCount(5);
  for (int r = 1; r <= t.GetRowCount(); ++r) {
    const RowDef& d = rows[r - 1];
    TCellRowRpt* row = t.RowRpt(r);
    row->PageType = d.pageType;
    row->DataSource = d.source;
    row->Level = d.level;
    row->SetHeight(56);
    for (int c = 1; c <= 5; ++c) t.SetCellValue(c, r, d.cells[c - 1]);
  }
  t.GetCell(2, 4)->SetFormat("#,##0.00");
  t.GetCell(1, 4)->SetFlag(cfDataBind, true);
  t.GetCell(1, 4)->SetValue("[名称]");
  // Column 4 of the item row: a one-row merge with the sub-item row that grows over repeats.
  t.GetCell(4, 4)->Style().ExtRows = 1;
  t.GetCell(4, 4)->SetFlag(cfRowExtend, true);
  t.GetCell(4, 5)->Style().OftTop = -1;
  // Column 5: the item's number, merged with the sub-item row and restarted for every item.
  t.GetCell(5, 4)->Style().ExtRows = 1;
  t.GetCell(5, 4)->SetFlag(cfDisRowExtend, true);
  t.GetCell(5, 5)->Style().OftTop = -1;
  // The numbered row is a column range over the seven parts.
  auto range = std::make_unique<TCellRangeRpt>();
  range->Top = range->Bottom = 6;
  range->Left = 2;
  range->Right = 4;
  range->DataSource = "VqDataPacket.Parts.Part";
  t.RangeDefs.AddItem(std::move(range));
}

}  // namespace userdef_fixture
