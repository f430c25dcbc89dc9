// The fixture bid file of biddata/tests loaded the way the program loads it, turned into print
// data by the bill-of-quantities source and laid out through a template bound to that data.
#include <gtest/gtest.h>

#include <string>

#include "biddata/tests/BidFixture.h"
#include "PrintMan/sources/PrintDataSourceQz.h"
#include "PrintMan/reports/UserDefReport.h"
#include "ReportTestSupport.h"
#include "biddata/BidModule.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/load/BidLoader.h"
#include "doc/model/Doc.h"
#include "doc/DocModule.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "print/tables/PrnTable.h"
#include "testsupport/TestFolders.h"

namespace printman {

namespace {

// A template with a title row and a row per BOQ item and per quota item, each showing code and
// name; its data tree comes from the print data itself.
void BuildTemplate(TUserDefReportBase& t, const std::string& sampleXml) {
  report_test::RegisterReportClass();
  platform::XmlDocument sample;
  sample.LoadText(sampleXml);
  t.DataSource().LoadFromXml(TUserDefReportBase::GetRootNode(sample), "", 0);
  struct TRowDef { int32_t pageType; const char* source; int32_t level; const char* a; const char* b; };
  const TRowDef rows[] = {
      {tptHead, "", 0, "清单", ""},
      {tptBody, "XMList.TPntXmItem", 1, "", ""},
      {tptBody, "QDList.TPntQdItem", 2, "[编码]", "[名称]"},
      {tptBody, "DEList.TPntDeItem", 3, "[编码]", "[名称]"},
  };
  t.SetRowCount(static_cast<int>(std::size(rows)));
  t.SetColCount(2);
  for (int r = 1; r <= t.GetRowCount(); ++r) {
    const TRowDef& d = rows[r - 1];
    TCellRowRpt* row = t.RowRpt(r);
    row->PageType = d.pageType;
    row->DataSource = d.source;
    row->Level = d.level;
    row->SetHeight(56);
    t.SetCellValue(1, r, d.a);
    t.SetCellValue(2, r, d.b);
  }
}

// The laid-out body rows as "a|b" lines.
std::string BodyLines(TPrnTable& pages) {
  std::string out;
  for (const auto& block : pages.PageData) {
    if (block->PageType != prtBody) continue;
    for (int r = 1; r <= block->RowCount(); ++r) {
      const std::string line = block->GetCell(1, r)->Value + "|" + block->GetCell(2, r)->Value;
      if (line != "|") out += line + "\n";
    }
  }
  return out;
}

TEST(QdPrintEndToEnd, FixtureBidFileGivesLaidOutBill) {
  InitializeDataPages();
  InitBidDataModule(GlobalObjManager());
  struct TFinalize {
    ~TFinalize() { FinalizeBidDataModule(); }
  } finalize;
  testing_support::TempFolder dir;
  bid_fixture::TInstalledSystem installed{dir.Path(), LUMTREX_SHARE_DIR};
  const std::string path = dir / "bid.ZWQ";
  bid_fixture::WriteFile(path, bid_fixture::BuildBidFile());
  TSjDoc set;
  ASSERT_TRUE(LoadBidData(installed.Context(path), set, false));
  ASSERT_EQ(set.Count(), 3);
  auto* bill = ObjectAs<TGcsjFrame>(set.DocByIndex(2)->TableByName("Q_JJB"));
  ASSERT_NE(bill, nullptr);

  auto report = std::make_unique<TUserDefReportBase>(nullptr);
  report->SysSource = true;
  const std::string xml = TPrintDataSource_QZ::CreatePrintSource(bill, *report);
  ASSERT_NE(xml.find("<Bm>010101001001</Bm>"), std::string::npos) << xml.substr(0, 400);

  BuildTemplate(*report, xml);
  platform::XmlDocument data;
  data.LoadText(xml);
  TPrnTable pages(nullptr);
  report->CreatePages(TUserDefReportBase::GetRootNode(data), pages, false);
  EXPECT_EQ(BodyLines(pages), "010101001001|平整场地\nAA0001|平整场地\n");
}

}  // namespace

}  // namespace printman
