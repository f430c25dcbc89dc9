// The bill-of-quantities print data made item by item as the layout walks it (the batch run's
// way): every item and the rest of the document equal the whole document's, for the shipped
// bill-list and analysis reports under the options that shape the items, with first and last
// items from a data-source library; the page record of a report laid out that way is the one of
// the whole data; templates that reach the list otherwise get the whole list; and the data is
// never whole in memory while a large bill is laid out.
#include <gtest/gtest.h>

#include <malloc.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "PrintMan/reports/LazyDataList.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/sources/PrintDataSourceQz.h"
#include "PrintMan/tests/QdSourceFixture.h"
#include "ReportTestSupport.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/DataPage.h"
#include "platform/Exception.h"
#include "print/devices/PrintEnvStores.h"
#include "print/tables/PrnTable.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/TestFolders.h"

namespace printman {
using qd_fixture::TOption;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kBool = otBoolean;
constexpr int32_t kText = otString;

// The shipped templates that take the built-in source: the first bill list and the first
// analysis found under the shipped report folders (file names in order).
struct TShipped {
  std::string BillList, Analysis;
};
const TShipped& ShippedTemplates() {
  static const TShipped shipped = [] {
    report_test::RegisterReportClass();
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(LUMTREX_SHARE_DIR) / "报表"))
      if (e.is_regular_file() && e.path().extension() == ".pRpt") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    TShipped found;
    for (const std::string& file : files) {
      TUserDefReportBase t(nullptr);
      if (!t.LoadFromAloneFile(file) || !t.SysSource) continue;
      std::string& slot = t.IsFxb ? found.Analysis : found.BillList;
      if (slot.empty()) slot = file;
    }
    return found;
  }();
  return shipped;
}

std::unique_ptr<TUserDefReportBase> LoadTemplate(const std::string& file, const std::vector<TOption>& options = {}) {
  auto t = std::make_unique<TUserDefReportBase>(nullptr);
  if (!t->LoadFromAloneFile(file)) return nullptr;
  t->FileName = file;
  qd_fixture::AddOptions(*t, options);
  return t;
}

// A bill of `items` BOQ items under divisions of ten, each with two quota rows and their
// materials; a quota row right after a division joins the BOQ item before it.
void FillLarge(qd_fixture::TQdDocument& d, int items) {
  qd_fixture::FillStandard(d);
  TGcsjFrame& j = *d.Jjb;
  for (int i = 1; i <= items; ++i) {
    const std::string n = std::to_string(i);
    if (i % 10 == 1) {
      qd_fixture::TQdDocument::Row(j, 2, 1, "01" + std::to_string(10 + i / 10), "第" + n + "部分 土石方及基础工程", "", "1200");
      if (i % 30 == 1) qd_fixture::TQdDocument::Row(j, 5, 3, "AA9" + n, "分部后的定额", "1", "10");
    }
    TQdbRec& q = qd_fixture::TQdDocument::Row(j, 3, 2, "0101010" + n, "挖一般土方 三类土 深2m内 弃土运距5km 第" + n + "项",
                                              std::to_string(i % 13 + 1),
                                              i % 9 == 0 ? "0" : std::to_string(i * 7) + ".5");
    q.Xh = n, q.Dw = "m3", q.Zhdj = std::to_string(i % 50) + ".25", q.Clf = "60", q.Rgf = "1.2", q.IsZy = i % 2 == 0;
    q.Xmtz = "1.土壤类别：三类土\n2.挖土深度：2m内", q.Gznr = "1.排地表水\n2.土方开挖\n3.围护(挡土板)及拆除";
    for (int k = 1; k <= 2; ++k) {
      TQdbRec& de = qd_fixture::TQdDocument::Row(j, 4, 3, "AA000" + std::to_string(k), "人工挖土方 一二类土", "0.1",
                                                 std::to_string(i * k) + ".5");
      de.Dw = "100m3", de.Zhdj = "250", de.Rgfhj = "120";
      qd_fixture::TQdDocument::Material(j, "R001", "2", "0.5");
      qd_fixture::TQdDocument::Material(j, "C001", "5", "5");
      qd_fixture::TQdDocument::Material(j, "J001", "0.5", "5");
    }
  }
}

// The data of the report over the bill: the whole document, and the items of a lazy list
// walked as the layout walks it, each item's markup and the document left after.
struct TBothWays {
  std::vector<std::string> Whole, Lazy;
  std::string WholeRest, LazyRest;
};

TBothWays BothWays(TGcsjFrame* frame, const TUserDefReportBase& report) {
  TBothWays b;
  const TPrintData whole = TPrintDataSource_QZ::CreatePrintData(frame, report, *PrintEnvFromStores());
  EXPECT_TRUE(whole.Document && !whole.Lazy);
  if (!whole.Document) return b;
  platform::XmlNode list = TUserDefReportBase::GetRootNode(*whole.Document).FindChild("XMList");
  for (platform::XmlNode c = list.FirstChild(); c; c = c.NextSibling()) b.Whole.push_back(c.Xml());
  list.RemoveChildren();
  b.WholeRest = whole.Document->Text();

  TLazyDataScope scope;
  const TPrintData lazy = TPrintDataSource_QZ::CreatePrintData(frame, report, *PrintEnvFromStores());
  EXPECT_TRUE(lazy.Lazy);
  if (!lazy.Lazy) return b;
  EXPECT_EQ(TLazyDataScope::ListUnder(TUserDefReportBase::GetRootNode(*lazy.Document)), lazy.Lazy.get());
  for (platform::XmlNode c = lazy.Lazy->First(); c;) {
    b.Lazy.push_back(c.Xml());
    const platform::XmlNode next = lazy.Lazy->Next(c);
    lazy.Lazy->Release(c);
    // At most the item walked and the next one are in the document.
    int held = 0;
    for (platform::XmlNode h = lazy.Lazy->List().FirstChild(); h; h = h.NextSibling()) ++held;
    EXPECT_LE(held, 1);
    c = next;
  }
  b.LazyRest = lazy.Document->Text();
  return b;
}

void ExpectSameItems(const TBothWays& b, const std::string& what) {
  EXPECT_EQ(b.LazyRest, b.WholeRest) << what;
  ASSERT_EQ(b.Lazy.size(), b.Whole.size()) << what;
  for (size_t i = 0; i < b.Whole.size(); ++i) EXPECT_EQ(b.Lazy[i], b.Whole[i]) << what << ", item " << i + 1;
}

// The page record of the template laid out over the data the way CreateTbl lays it out.
std::string PageRecord(TUserDefReportBase& t, platform::XmlNode root, int32_t& pages) {
  auto table = TUserDefPrintTable::CreateTbl(root, &t, PrintEnvFromStores());
  table->Context().LayOutOnce = true;
  // The paper's printable area in logical units (32 units are 0.317625 cm), as FormPages has it.
  const auto units = [](double cm) { return static_cast<int32_t>(std::nearbyint(cm / 0.317625 * 32)); };
  int32_t width = units(t.Paper.PaperWidth), height = units(t.Paper.PaperHeight);
  if (!t.Paper.IsPortrait) std::swap(width, height);
  width -= units(t.Paper.Left + t.Paper.Right);
  height -= units(t.Paper.Top + t.Paper.Bottom);
  pages = table->Context().GetPages(width, height, t.Paper.Bgmy);
  table->Context().Pages.PreProcessBound();
  table->Context().PageData.clear();
  TMemoryStream s;
  WriteDataPageRecordInPlace(s, *table, false);
  return std::string(s.View());
}

// The record laid out from the whole data and from a lazy list, and whether the lazy layout
// walked the list item by item (it let items go).
struct TLaidOut {
  std::string Whole, Lazy;
  int32_t WholePages = 0, LazyPages = 0;
  bool ItemByItem = false;
};

TLaidOut LayOutBothWays(TGcsjFrame* frame, TUserDefReportBase& t) {
  TLaidOut out;
  const TPrintData whole = TPrintDataSource_QZ::CreatePrintData(frame, t, *PrintEnvFromStores());
  out.Whole = PageRecord(t, whole.DataNode().Node, out.WholePages);
  TLazyDataScope scope;
  const TPrintData lazy = TPrintDataSource_QZ::CreatePrintData(frame, t, *PrintEnvFromStores());
  EXPECT_TRUE(lazy.Lazy);
  out.Lazy = PageRecord(t, lazy.DataNode().Node, out.LazyPages);
  out.ItemByItem = lazy.Lazy && lazy.Lazy->Released();
  EXPECT_TRUE(!lazy.Lazy || lazy.Lazy->Ended());
  return out;
}

}  // namespace

// Item by item under the options that shape the items: divisions and their subtotals (a quota
// row after a division joins the item before it, so that item waits), skipped zero rows and fee
// rows, numbering rules, both item tables, main items only.
TEST(LazyQdData, EveryItemEqualsTheWholeDocumentsForTheShippedReportsAndOptions) {
  qd_fixture::TQdDocument d;
  FillLarge(d, 45);
  const std::vector<std::vector<TOption>> optionSets = {
      {},
      {{"P_IncFb", kBool, "True"}, {"P_IncFbxj", kBool, "True"}},
      {{"P_IncFb", kBool, "True"}, {"P_IncFbxj", kBool, "True"}, {"P_OnlyCheck", kBool, "True"},
       {"P_QdxhRule", kText, "按分部编排"}, {"P_DexhRule", kText, "按分部编排"}},
      {{"P_IncFb", kBool, "True"}, {"P_OnlyNoZero", kBool, "True"}, {"P_QdxhRule", kText, "按项目编排"}},
      {{"P_OnlyNoZeroFjfy", kBool, "True"}, {"P_RecalcQdhj", kBool, "True"}},
      {{"P_Qdnr", kText, "分部分项+措施清单"}, {"P_IncFb", kBool, "True"}, {"P_IncFbxj", kBool, "True"}},
      {{"P_Qdnr", kText, "措施清单"}},
      {{"P_OnlyZyqd", kBool, "True"}, {"P_IncFb", kBool, "True"}},
  };
  for (const std::string& file : {ShippedTemplates().BillList, ShippedTemplates().Analysis}) {
    ASSERT_FALSE(file.empty());
    for (size_t k = 0; k < optionSets.size(); ++k) {
      auto t = LoadTemplate(file, optionSets[k]);
      ASSERT_TRUE(t) << file;
      const TBothWays b = BothWays(d.Jjb, *t);
      if (optionSets[k].empty() || optionSets[k][0].Value != "措施清单") EXPECT_GT(b.Whole.size(), 10u);
      ExpectSameItems(b, fs::path(file).filename().string() + " options " + std::to_string(k));
    }
  }
}

// A bill without rows gives its one empty item either way; a bill of one BOQ row its one item.
TEST(LazyQdData, EmptyAndOneRowBillsGiveTheSameItems) {
  auto t = LoadTemplate(ShippedTemplates().BillList);
  ASSERT_TRUE(t);
  qd_fixture::TQdDocument empty;
  TBothWays b = BothWays(empty.Jjb, *t);
  EXPECT_EQ(b.Whole.size(), 1u);
  ExpectSameItems(b, "empty");
  qd_fixture::TQdDocument one;
  qd_fixture::TQdDocument::Row(*one.Jjb, 2, 2, "010101001001", "平整场地", "100", "250");
  b = BothWays(one.Jjb, *t);
  EXPECT_EQ(b.Whole.size(), 1u);
  ExpectSameItems(b, "one row");
}

// The hooks of a data-source library in the system folder: first and last items, item
// variables and caption lists, as the whole data has them.
class LazyQdDataHooks : public qd_fixture::TQdLibraryTest {};

TEST_F(LazyQdDataHooks, FirstAndLastItemsAndItemVariablesAreTheWholeDocuments) {
  WriteLibrary(
      "FUNCTION SetFirstXmSource(L, T, A)\r\n"
      "RETURN \"<R><\" + L + \"><\" + T + \" _AtrAlias='首=Mc'><Mc>首项</Mc><Zhhj>12.5</Zhhj></\" + T + \"><\" + T + "
      "\"><Mc>第二首项</Mc></\" + T + \"></\" + L + \"></R>\"\r\n"
      "FUNCTION SetLastXmSource(L, T, A)\r\n"
      "RETURN \"<R><\" + L + \"><\" + T + \"><Bm>W1</Bm></\" + T + \"></\" + L + \"></R>\"\r\n"
      "FUNCTION SetQdSourceEx(I, T)\r\n"
      "RETURN \"Row=\" + T + STR(I)\r\n"
      "FUNCTION SetTitleSource()\r\n"
      "RETURN \"Title=标题\"\r\n");
  qd_fixture::TQdDocument d;
  FillLarge(d, 12);
  for (const std::string& file : {ShippedTemplates().BillList, ShippedTemplates().Analysis}) {
    auto t = LoadTemplate(file, {{"P_IncFb", kBool, "True"}, {"P_IncFbxj", kBool, "True"}});
    ASSERT_TRUE(t);
    const TBothWays b = BothWays(d.Jjb, *t);
    ASSERT_GT(b.Whole.size(), 3u);
    EXPECT_NE(b.Whole[0].find("首项"), std::string::npos);
    EXPECT_NE(b.Whole[1].find("第二首项"), std::string::npos);
    EXPECT_NE(b.Whole.back().find("W1"), std::string::npos);
    EXPECT_TRUE(std::any_of(b.Whole.begin(), b.Whole.end(),
                            [](const std::string& item) { return item.find("<Row>Q_JJB") != std::string::npos; }));
    ExpectSameItems(b, fs::path(file).filename().string());
  }
}

// An error raised while an item is made reaches the caller of the layout, as it reaches the
// caller of the whole build; the items made before it were walked.
TEST(LazyQdData, AnErrorWhileAnItemIsMadeReachesTheLayoutsCaller) {
  testing_support::TempUserFolders folders;
  class TFailingList final : public TLazyDataList {
  public:
    explicit TFailingList(platform::XmlNode list) { SetList(list); }
    int Made = 0;

  protected:
    bool AppendNext() override {
      if (++Made == 3) throw Exception("第3项出错");
      List().AppendElement("TPntXmItem").AppendElement("QDList").AppendElement("TPntQdItem").SetAttribute("Mc", "项目");
      return true;
    }
  };
  qd_fixture::TQdDocument d;
  FillLarge(d, 3);
  auto t = LoadTemplate(ShippedTemplates().BillList);
  ASSERT_TRUE(t);
  const TPrintData whole = TPrintDataSource_QZ::CreatePrintData(d.Jjb, *t, *PrintEnvFromStores());
  platform::XmlNode list = TUserDefReportBase::GetRootNode(*whole.Document).FindChild("XMList");
  list.RemoveChildren();
  TLazyDataScope scope;
  auto failing = std::make_shared<TFailingList>(list);
  scope.Add(failing);
  int32_t pages = 0;
  EXPECT_EQ(MessageOf([&] { PageRecord(*t, whole.DataNode().Node, pages); }), "第3项出错");
  EXPECT_EQ(failing->Made, 3);
}

// The page record of the shipped reports laid out over a lazy list is the record of the whole
// data, byte for byte, and the list was walked item by item (each let go).
TEST(LazyQdData, ShippedReportsLaidOutItemByItemWriteTheWholeDatasRecord) {
  testing_support::TempUserFolders folders;
  qd_fixture::TQdDocument d;
  FillLarge(d, 120);
  for (const std::string& file : {ShippedTemplates().BillList, ShippedTemplates().Analysis}) {
    for (const std::vector<TOption>& options :
         {std::vector<TOption>{}, std::vector<TOption>{{"P_IncFb", kBool, "True"}, {"P_IncFbxj", kBool, "True"}}}) {
      auto t = LoadTemplate(file, options);
      ASSERT_TRUE(t);
      const TLaidOut out = LayOutBothWays(d.Jjb, *t);
      EXPECT_TRUE(out.ItemByItem) << file;
      EXPECT_GT(out.WholePages, 5) << file;
      EXPECT_EQ(out.LazyPages, out.WholePages) << file;
      EXPECT_TRUE(out.Lazy == out.Whole) << file;
    }
  }
}

// A template that reaches the item list other than by walking it once as a child list gets
// the whole list (and the whole data's pages): a second walk of the list from the table, a column
// range over the items, a field of the table reading an item. A second layout over data already
// walked item by item is refused.
TEST(LazyQdData, TemplatesThatReachTheListOtherwiseGetTheWholeList) {
  testing_support::TempUserFolders folders;
  qd_fixture::TQdDocument d;
  FillLarge(d, 40);
  auto base = LoadTemplate(ShippedTemplates().BillList);
  ASSERT_TRUE(base);
  // The template's row that walks the list.
  int32_t listRow = 0;
  for (int32_t r = 1; r <= base->GetRowCount() && !listRow; ++r)
    if (base->RowRpt(r)->DataSource.rfind("XMList.", 0) == 0) listRow = r;
  ASSERT_GT(listRow, 0);

  struct TCase {
    const char* Name;
    std::function<void(TUserDefReportBase&)> Change;
  };
  const TCase cases[] = {
      {"a second row walking the list",
       [&](TUserDefReportBase& t) {
         const int32_t rows = t.GetRowCount();
         t.SetRowCount(rows + 3);
         t.RowRpt(rows + 1)->AssignFrom(t.RowRpt(listRow - 1));
         t.RowRpt(rows + 2)->AssignFrom(t.RowRpt(listRow));
         t.RowRpt(rows + 3)->AssignFrom(t.RowRpt(listRow + 2));
       }},
      {"a column range over the items",
       [&](TUserDefReportBase& t) {
         auto range = std::make_unique<TCellRangeRpt>();
         range->Top = range->Bottom = 1, range->Left = 1, range->Right = 3;
         range->DataSource = "VqDataPacket.XMList.TPntXmItem";
         t.RangeDefs_().AddItem(std::move(range));
       }},
      {"a field of the table reading the first item",
       [&](TUserDefReportBase& t) {
         t.DataSource().AddAttrib("XMList.TPntXmItem.QDList.TPntQdItem.Bm", "首项编码", false, 1);
         t.SetCellValue(1, 1, "[首项编码]");
       }},
  };
  for (const TCase& c : cases) {
    auto t = LoadTemplate(ShippedTemplates().BillList);
    c.Change(*t);
    TLaidOut out;
    try {
      out = LayOutBothWays(d.Jjb, *t);
    } catch (const std::exception& e) {
      ADD_FAILURE() << c.Name << ": " << e.what();
      continue;
    }
    EXPECT_FALSE(out.ItemByItem) << c.Name;
    EXPECT_EQ(out.LazyPages, out.WholePages) << c.Name;
    EXPECT_TRUE(out.Lazy == out.Whole) << c.Name;
  }

  TLazyDataScope scope;
  const TPrintData lazy = TPrintDataSource_QZ::CreatePrintData(d.Jjb, *base, *PrintEnvFromStores());
  int32_t pages = 0;
  PageRecord(*base, lazy.DataNode().Node, pages);
  ASSERT_TRUE(lazy.Lazy && lazy.Lazy->Released());
  EXPECT_EQ(MessageOf([&] { PageRecord(*base, lazy.DataNode().Node, pages); }),
            std::string(kLazyDataWalked));
}

namespace {

// The bytes pugixml holds (every document of the process) and the most it held since the last
// reset: the allocator's functions replaced by counting ones for the test program.
std::atomic<int64_t> gXmlBytes{0}, gXmlPeak{0};
void* CountedAllocate(size_t size) {
  void* p = std::malloc(size);
  if (p) {
    const int64_t now = gXmlBytes += static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = gXmlPeak.load();
    while (now > peak && !gXmlPeak.compare_exchange_weak(peak, now)) {
    }
  }
  return p;
}
void CountedFree(void* p) {
  if (p) gXmlBytes -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

// A large bill laid out the batch run's way never has its whole data document in memory: the
// most the documents hold while it is laid out stays a small part of the whole document, which
// the layout of the whole data holds at once.
TEST(LazyQdData, ALargeBillsDataIsNeverWholeWhileItIsLaidOut) {
  pugi::set_memory_management_functions(CountedAllocate, CountedFree);
  testing_support::TempUserFolders folders;
  qd_fixture::TQdDocument d;
  FillLarge(d, 1500);
  auto t = LoadTemplate(ShippedTemplates().BillList, {{"P_IncFb", kBool, "True"}, {"P_IncFbxj", kBool, "True"}});
  ASSERT_TRUE(t);
  auto peakOfLayout = [&](bool lazy) {
    std::optional<TLazyDataScope> scope;
    if (lazy) scope.emplace();
    const int64_t before = gXmlBytes.load();
    gXmlPeak = before;
    int32_t pages = 0;
    {
      const TPrintData data = TPrintDataSource_QZ::CreatePrintData(d.Jjb, *t, *PrintEnvFromStores());
      PageRecord(*t, data.DataNode().Node, pages);
      EXPECT_GT(pages, 100);
    }
    EXPECT_LE(gXmlBytes.load() - before, 64 << 10) << "the data's documents are gone after the layout";
    return gXmlPeak.load() - before;
  };
  const int64_t whole = peakOfLayout(false);
  const int64_t lazy = peakOfLayout(true);
  std::cout << "pugixml peak while laid out: whole data " << whole << " bytes, item by item " << lazy << " bytes\n";
  EXPECT_GT(whole, 20 << 20);
  EXPECT_LT(lazy, 2 << 20) << "whole: " << whole;
}

}  // namespace printman
