// A user-defined report template of the tests: a head row with the data's name and a body row
// per item ("Items.Item", the field Mc as 项目), the option IsTotal2 and, when asked, the option
// BottomType with its three picks.
#pragma once

#include <memory>
#include <string>

#include "PrintMan/reports/OptionRecs.h"
#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/reports/UserDefReport.h"
#include "platform/xml/XmlDom.h"

namespace report_fixture {

inline void BuildItemsTemplate(printman::TUserDefReportBase& t, bool bottomOption) {
  using namespace printman;
  platform::XmlDocument sample;
  sample.LoadText(R"(<VqDataPacket Name="P" _AtrAlias="名称=Name"><Items _ItemType="Item">
    <Item Mc="m" _AtrAlias="项目=Mc"/></Items></VqDataPacket>)");
  t.DataSource().LoadFromXml(sample.DocumentElement(), "", 0);
  t.Title = "项目表";
  t.SetRowCount(2);
  t.SetColCount(2);
  t.RowRpt(1)->PageType = tptHead;
  t.RowRpt(2)->PageType = tptBody;
  t.RowRpt(2)->DataSource = "Items.Item";
  t.RowRpt(2)->Level = 1;
  for (int r = 1; r <= 2; ++r) t.RowRpt(r)->SetHeight(56);
  t.SetCellValue(1, 1, "工程:");
  t.SetCellValue(2, 1, "[名称]");
  t.SetCellValue(1, 2, "项目");
  t.SetCellValue(2, 2, "[项目]");
  auto total = std::make_unique<TOptionTblRec>();
  total->VarName = "IsTotal2";
  total->Caption = "双合计";
  total->Values = total->DefaultValue = "FALSE";
  total->rtype = dtData;
  t.AttribItems.Add(std::move(total));
  if (!bottomOption) return;
  auto bottom = std::make_unique<TOptionTblRec>();
  bottom->VarName = "BottomType";
  bottom->Caption = "表底";
  bottom->AType = otString;
  bottom->Values = bottom->DefaultValue = "无";
  bottom->PickItems = {"无", "填满", "空行"};
  bottom->rtype = dtData;
  t.AttribItems.Add(std::move(bottom));
}

// The catalogue's lookup over one template file: a fresh copy of the file's template for its
// name, none for any other.
inline printman::TDsgReportLookup LookupOfFile(const std::string& file) {
  return [file](const std::string& name) -> std::unique_ptr<printman::TUserDefReportBase> {
    if (name != file) return nullptr;
    auto report = std::make_unique<printman::TUserDefReportBase>(nullptr);
    if (!report->LoadFromAloneFile(file)) return nullptr;
    report->FileName = file;
    return report;
  };
}

}  // namespace report_fixture
