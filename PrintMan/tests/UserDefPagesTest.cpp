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

namespace {

// A table's scratch store that counts the records put into it.
class TCountingScratch final : public IPrnStore {
public:
  explicit TCountingScratch(int& puts) : FPuts(puts) {}
  bool Put(const std::function<void(TStream&)>& write, int64_t& at, int64_t& size) override {
    ++FPuts;
    return FScratch.Put(write, at, size);
  }
  std::unique_ptr<TStream> Open(int64_t at, int64_t size) const override { return FScratch.Open(at, size); }

private:
  TTableScratch FScratch;
  int& FPuts;
};

}  // namespace

// A table laid out inside a kept-tables scope keeps its finished blocks and its pages in files of
// their own and writes the page record a table laid out in memory writes, byte for byte: a
// report of hundreds of pages with its head, page totals, sub-totals, bottom and full-page rows,
// merges that grow over the sub-items and a column range. Without merges that grow over the
// items, the list of items is one long block whose items are split into one-line rows: stored
// in segments of a few lines, it is laid out as the one block.
TEST(UserDefPages, AKeptTableWritesTheRecordOfATableLaidOutInMemory) {
  testing_support::TempUserFolders folders;
  std::string text = R"(<VqDataPacket Name="某市第一中学教学楼及附属工程"><Items>)";
  // 902 items end on a page whose last rows give way to the grand total.
  for (int i = 1; i <= 902; ++i) {
    const std::string n = std::to_string(i);
    // Every fifth item's name is long: split into lines.
    const std::string name = "清单项目" + n + " 平整场地 三类土 弃土运距5km" +
                             (i % 5 == 0 ? std::string(" 含场地内挖填找平及场内运输、弃土外运 ", 2) : std::string());
    text += "<Item Mc=\"" + name + "\"><Dj>" + n + ".25</Dj><Sl>" + std::to_string(i % 7 + 1) +
            "</Sl><Subs><Sub Code=\"S" + n + "-1\"/><Sub Code=\"S" + n + "-2\"/></Subs></Item>";
  }
  text += "</Items><Parts><Part Id=\"1\"/><Part Id=\"2\"/><Part Id=\"3\"/><Part Id=\"4\"/></Parts></VqDataPacket>";
  platform::XmlDocument data;
  data.LoadText(text);
  for (const bool growing : {true, false}) {
    SCOPED_TRACE(growing ? "merges growing over the items" : "items split into lines");
    TUserDefReportBase t(nullptr);
    Build(t);
    if (!growing) {
      for (int c : {4, 5}) {
        t.GetCell(c, 4)->Style().ExtRows = 0;
        t.GetCell(c, 4)->SetFlag(cfRowExtend, false);
        t.GetCell(c, 4)->SetFlag(cfDisRowExtend, false);
        t.GetCell(c, 5)->Style().OftTop = 0;
      }
      t.RowRpt(4)->SetIsAutoSplit(true);
      t.RowRpt(5)->SetIsNoTotal(true);
    }
    // The record of the table, kept in stores with segments of `segmentRows` lines (0: laid
    // out in memory); `puts` counts the records put into its stores.
    auto record = [&](int32_t segmentRows, int32_t& pages, int& stores, int& puts) {
      std::optional<TKeptTablesScope> scope;
      if (segmentRows > 0) {
        scope.emplace([&stores, &puts] {
          ++stores;
          return std::make_shared<TCountingScratch>(puts);
        });
        scope->SegmentRows = segmentRows;
      }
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
    int32_t pages = 0;
    int stores = 0, puts = 0;
    const std::string expected = record(0, pages, stores, puts);
    EXPECT_GT(pages, 200);
    for (const int32_t segmentRows : {kSegmentRows, 1, 3}) {
      SCOPED_TRACE(testing::Message() << "segments of " << segmentRows);
      int32_t keptPages = 0;
      stores = puts = 0;
      const std::string kept = record(segmentRows, keptPages, stores, puts);
      EXPECT_TRUE(kept == expected) << "a record of " << kept.size() << " bytes for one of " << expected.size();
      EXPECT_EQ(keptPages, pages);
      EXPECT_EQ(stores, 2);
      // The blocks stored beside the pages: a few whole blocks, or segments of the items' lines.
      const int blocks = puts - pages;
      if (growing || segmentRows == kSegmentRows) {
        EXPECT_LT(blocks, 10);
      } else {
        EXPECT_GT(blocks, 2700 / segmentRows / 2);
      }
    }
  }
}

}  // namespace printman
