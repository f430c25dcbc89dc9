// The layout of a fixture template over fixture print data into the page model, dumped block by
// block and compared with a committed golden text (regenerate with LUMTREX_UPDATE_GOLDEN=1 and
// check the dump by hand). Errors of the layout are checked beside it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PrintMan/batch/TableSpool.h"
#include "PrintMan/reports/UserDefReport.h"
#include "ReportTestSupport.h"
#include "PrintMan/tests/UserDefFixture.h"
#include "print/tables/PrnTable.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/GoldenFile.h"
#include "testsupport/TestFolders.h"
#include "PrintMan/reports/ReportTransEngine.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/DataPage.h"
#include "print/devices/PrintEnvStores.h"

namespace printman {

namespace {

using userdef_fixture::kData;

void Build(TUserDefReportBase& t) {
  report_test::RegisterReportClass();
  userdef_fixture::Build(t);
}

std::string Dump(TPrnTable& pages) {
  std::string out;
  for (const auto& block : pages.PageData) {
    out += "block " + std::to_string(block->PageType) + "\n";
    for (int r = 1; r <= block->RowCount(); ++r) {
      out += "  h" + std::to_string(block->GetRowHeight(r)) + ":";
      for (int c = 1; c <= block->ColCount(); ++c) {
        const ::TCell* q = block->GetCell(c, r);
        out += " [" + q->Value;
        if (!q->Express.empty()) out += " {" + q->Express + "}";
        if (q->Style.ExtRows || q->Style.ExtCols)
          out += " span" + std::to_string(q->Style.ExtRows) + "x" + std::to_string(q->Style.ExtCols);
        if (q->Style.OftTop || q->Style.OftLeft)
          out += " oft" + std::to_string(q->Style.OftTop) + "," + std::to_string(q->Style.OftLeft);
        out += "]";
      }
      out += "\n";
    }
  }
  out += "totals:";
  for (int i = 0; i < pages.Total.ColCount(); ++i) {
    const TTotalRec* t = pages.Total.GetTotalRec(i);
    out += " " + std::to_string(t->sou) + "/" + std::to_string(t->dec) + (t->tp == tttText ? " text " + t->txt : "");
  }
  return out + "\n";
}

}  // namespace

TEST(UserDefPages, FixtureLayoutGivesTheGoldenDump) {
  TUserDefReportBase t(nullptr);
  Build(t);
  platform::XmlDocument data;
  data.LoadText(kData);
  TPrnTable pages(nullptr);
  t.CreatePages(TUserDefReportBase::GetRootNode(data), pages, false);
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/user_def_pages.golden", Dump(pages)));
  for (const auto& block : pages.PageData) EXPECT_TRUE(block->MergesValid()) << "block " << block->PageType;
}

TEST(UserDefPages, LayoutErrorsNameTheirCause) {
  platform::XmlDocument data;
  data.LoadText(kData);
  {
    // A merge still growing when the page type changes.
    TUserDefReportBase t(nullptr);
    Build(t);
    t.GetCell(1, 1)->Style().ExtRows = 1;
    t.GetCell(1, 2)->Style().OftTop = -1;
    TPrnTable pages(nullptr);
    EXPECT_EQ(MessageOf([&] { t.CreatePages(TUserDefReportBase::GetRootNode(data), pages, false); }),
              "合并单元不能跨类别");
  }
  {
    // A column range whose row has no free column.
    TUserDefReportBase t(nullptr);
    Build(t);
    t.GetCell(2, 6)->Style().ExtCols = 2;
    t.GetCell(3, 6)->Style().OftLeft = -1;
    t.GetCell(4, 6)->Style().OftLeft = -2;
    t.RangeDefs.Range(0)->Left = 3;
    TPrnTable pages(nullptr);
    EXPECT_EQ(MessageOf([&] { t.CreatePages(TUserDefReportBase::GetRootNode(data), pages, false); }),
              "列区域没有可用的列: 第6行");
  }
  {
    // A template whose rows are never printed gives fields but no blocks; a data document
    // without the list prints the range's rows once, emptied.
    TUserDefReportBase t(nullptr);
    Build(t);
    platform::XmlDocument bare;
    bare.LoadText("<VqDataPacket Name=\"x\"/>");
    TPrnTable pages(nullptr);
    t.CreatePages(TUserDefReportBase::GetRootNode(bare), pages, false);
    const std::string dump = Dump(pages);
    EXPECT_NE(dump.find("h56: [号] [] [] [] []\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("[甲"), std::string::npos);
    for (int r = 1; r <= t.GetRowCount(); ++r) t.RowRpt(r)->PageType = kNoPageType;
    t.CreatePages(TUserDefReportBase::GetRootNode(bare), pages, false);
    EXPECT_TRUE(pages.PageData.empty());
    EXPECT_EQ(pages.Fields.size(), 5u);
  }
}

TEST(UserDefPages, TemplateFileAndDataGiveHtmlPages) {
  testing_support::TempFolder dir;
  TUserDefReportBase t(nullptr);
  Build(t);
  ASSERT_TRUE(t.SaveReportToFile(dir / "r.uRpt"));
  const std::string html = TReportTransEngine::TransByFile(kData, dir / "r.uRpt", "", false);
  EXPECT_NE(html.find(">工程一</td>"), std::string::npos) << html.substr(0, 2000);
  EXPECT_NE(html.find("DataSource=\"Items/Item[2]/@Mc\""), std::string::npos);
  EXPECT_NE(html.find("1,234.50"), std::string::npos);
  EXPECT_NE(html.find("\tpage-break-after:always;"), std::string::npos);
  EXPECT_EQ(TReportTransEngine::TransByFile("<Other/>", dir / "r.uRpt", "", false), "");
  EXPECT_EQ(TReportTransEngine::TransByFile("<broken", dir / "r.uRpt", "", false), "");
  EXPECT_EQ(TReportTransEngine::Trans(kData, nullptr, "", false), "");

  // A table over the file names its template by the file: two files have two page setups.
  ASSERT_TRUE(t.SaveReportToFile(dir / "s.uRpt"));
  platform::XmlDocument data;
  data.LoadText(kData);
  auto r = TUserDefPrintTable::CreateTbl(nullptr, dir / "r.uRpt", TUserDefReportBase::GetRootNode(data), PrintEnvFromStores());
  auto s = TUserDefPrintTable::CreateTbl(nullptr, dir / "s.uRpt", TUserDefReportBase::GetRootNode(data), PrintEnvFromStores());
  EXPECT_EQ(r->TempTable()->FileName, dir / "r.uRpt");
  EXPECT_EQ(r->PageTypeNum, r->TempTable()->PageNum());
  EXPECT_NE(r->PageTypeNum, s->PageTypeNum);
}

TEST(UserDefPages, PrintTableLaysOutWithThePageSetupLineHeight) {
  testing_support::TempUserFolders folders;
  TUserDefReportBase t(nullptr);
  Build(t);
  platform::XmlDocument data;
  data.LoadText(kData);
  auto table = TUserDefPrintTable::CreateTbl(TUserDefReportBase::GetRootNode(data), &t, PrintEnvFromStores());
  EXPECT_EQ(table->PageTypeNum, t.PageNum());
  EXPECT_EQ(table->Context().DefaultLineHi(), 56);  // no page-setup section: 1.75 x 32
  EXPECT_EQ(table->Context().BaseFontSize(), 32);
  EXPECT_EQ(table->TempTable(), &t);
  ASSERT_FALSE(table->Context().PageData.empty());

  // Streamed and read back (the page model's reader checks the printed merges), the table owns
  // a copy of the template and its totals.
  TMemoryStream s;
  table->SaveToStream(s);
  const std::string bytes(s.View());
  TReadOnlyMemoryStream in(bytes);
  TUserDefPrintTable back(nullptr);
  back.LoadFromStream(in);
  ASSERT_NE(back.TempTable(), nullptr);
  EXPECT_NE(back.TempTable(), &t);
  EXPECT_EQ(back.TempTable()->GetRowCount(), t.GetRowCount());
  EXPECT_EQ(back.Context().Total.ColCount(), 3);

}

// A table laid out inside a kept-tables scope keeps its finished blocks and its pages in files of
// their own and writes the page record a table laid out in memory writes, byte for byte: a
// report of hundreds of pages with its head, page totals, sub-totals, bottom and full-page rows,
// merges that grow over the sub-items and a column range.
TEST(UserDefPages, AKeptTableWritesTheRecordOfATableLaidOutInMemory) {
  testing_support::TempUserFolders folders;
  TUserDefReportBase t(nullptr);
  Build(t);
  std::string text = R"(<VqDataPacket Name="某市第一中学教学楼及附属工程"><Items>)";
  for (int i = 1; i <= 900; ++i) {
    const std::string n = std::to_string(i);
    text += "<Item Mc=\"清单项目" + n + " 平整场地 三类土 弃土运距5km\"><Dj>" + n + ".25</Dj><Sl>" + std::to_string(i % 7 + 1) +
            "</Sl><Subs><Sub Code=\"S" + n + "-1\"/><Sub Code=\"S" + n + "-2\"/></Subs></Item>";
  }
  text += "</Items><Parts><Part Id=\"1\"/><Part Id=\"2\"/><Part Id=\"3\"/><Part Id=\"4\"/></Parts></VqDataPacket>";
  platform::XmlDocument data;
  data.LoadText(text);
  auto record = [&](bool kept, int32_t& pages, int& stores) {
    std::optional<TKeptTablesScope> scope;
    if (kept)
      scope.emplace([&stores] {
        ++stores;
        return std::make_shared<TTableScratch>();
      });
    auto table = TUserDefPrintTable::CreateTbl(TUserDefReportBase::GetRootNode(data), &t, PrintEnvFromStores());
    scope.reset();
    table->Context().LayOutOnce = true;
    pages = table->Context().GetPages(0, 700, true);
    table->Context().Pages.PreProcessBound();
    table->Context().PageData.clear();
    TMemoryStream s;
    WriteDataPageRecordInPlace(s, *table, false);
    return std::string(s.View());
  };
  int32_t pages = 0, keptPages = 0;
  int stores = 0;
  const std::string expected = record(false, pages, stores);
  EXPECT_GT(pages, 200);
  EXPECT_EQ(record(true, keptPages, stores), expected);
  EXPECT_EQ(keptPages, pages);
  EXPECT_EQ(stores, 2);
}

}  // namespace printman
