// The bid tables and frames as the class registry creates them by type: one expectation table
// of their identities, columns and hidden columns, and the registry entries of the start-up.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "doc/model/ObjManager.h"
#include "biddata/BidModule.h"
#include "tables/grid/GridTable.h"

namespace {

struct TTypeCase {
  int32_t ID;
  const char* Class;
  int32_t Status;
  const char* TypeName;
  const char* FileID;
  const char* PageName;
  const char* TableName;
  int Columns;                  // -1: a frame, no columns of its own
  std::vector<int> Hidden;      // data columns hidden when created
};

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// Registers and frees the bid module around a test.
class TBidRegistry {
public:
  TBidRegistry() { InitBidDataModule(Registry); }
  ~TBidRegistry() { FinalizeBidDataModule(); }
  int32_t StatusOf(int32_t id) const {
    for (int i = 0; i < Registry.size(); ++i)
      if (Registry.GetByIndex(i) == Registry.GetByID(id)) return Registry.GetStatusByIndex(i);
    return -1;
  }
  TObjManager Registry;
};

TEST(BidTableTypes, EveryTypeIsCreatedWithItsIdentityAndColumns) {
  const TTypeCase cases[] = {
      {25004, "TClInfoFrame", 0, "材料表框架", "101", "材料信息框架表", "CLINFOFRAME", -1, {}},
      {25005, "TRcjhzb", 0, "人材机汇总表", ".", "", "", 36, {}},
      {25006, "TRcjfl", 1, "材料分类表", "CLFL", "材料分类表", "CLFLB", 1, {}},
      {25007, "TPbMxb", 1, "配比明细表", ".", "配比明细表", "PBMXB", 7, {}},
      {25008, "TGenFyb", 0, "通用费用表", ".", "", "", 31, Range(11, 30)},
      {25009, "TZyQdHzb", 0, "主要清单汇总表", "*.ZYQDHZB", "主要清单汇总表", "ZYQDHZB", 8, {}},
      {25010, "TPsClHzb", 0, "评审材料汇总表", "*.PSCLHZB", "评审材料汇总表", "PSCLHZB", 6, {}},
      {25011, "TGcTzb", 0, "工程特征表", ".", "", "", 4, {}},
      {25012, "TDeepGcxxFrame", 0, "层次工程信息框架", "101", "层次工程信息框架表", "DEEPGCXXFRAME", -1, {}},
      {25013, "TDeepGcxx", 1, "工程信息表（带级别）", ".", "工程信息明细", "GCXXMX", 5, {}},
      {25032, "TZhdjJsflTbl", 1, "综合单价计算程序分类", ".综合单价计算程序分类", "综合单价计算程序分类",
       "综合单价计算程序分类", 4, {}},
      {25033, "TZhdjjsbTbl", 1, "综合单价计算程序", ".综合单价计算程序", "综合单价计算程序", "综合单价计算程序", 8,
       {}},
      {25034, "TZhdjjsbFrame", 0, "综合单价计算表", "101", "综合单价计算表", "ZHDJJSBRAME", -1, {}},
  };
  TBidRegistry bid;
  for (const TTypeCase& c : cases) {
    SCOPED_TRACE(c.ID);
    std::unique_ptr<TDataPageBase> page = bid.Registry.CreateTable(c.ID, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ClassName(), c.Class);
    EXPECT_EQ(page->TableType(), c.ID);
    EXPECT_EQ(bid.Registry.TableTypeNameOf(page->ClassType()), c.TypeName);
    EXPECT_EQ(bid.StatusOf(c.ID), c.Status);
    EXPECT_EQ(page->Head.FileID, c.FileID);
    EXPECT_EQ(page->Head.Name, c.PageName);
    EXPECT_EQ(page->TableName, c.TableName);
    EXPECT_EQ(page->Head.Version, 101);
    auto* grid = ObjectAs<TGridTable>(page.get());
    if (c.Columns < 0) {
      EXPECT_EQ(grid, nullptr);
      continue;
    }
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->ColCount(), c.Columns);
    std::vector<int> hidden;
    for (int col = 0; col < grid->ColCount(); ++col)
      if (grid->GetDisplayNum(col) < 0) hidden.push_back(col);
    EXPECT_EQ(hidden, c.Hidden);
  }
}

TEST(BidTableTypes, RecordTypesAndUnusedIds) {
  TBidRegistry bid;
  const std::pair<int32_t, const char*> rows[] = {
      {27002, "TGenTblBaseRec"}, {27003, "TQdbRec"},         {27004, "TRcjRec"},
      {27005, "TPbMxbRec"},      {27006, "TClflRec"},        {27007, "TDeepGcxxRec"},
      {27008, "TGcTzbRec"},      {27009, "TGenFybRec"},      {27010, "TPsClHzbRec"},
      {27011, "TZhdjJsflTblRec"}, {27013, "TZyQdHzbRec"},
  };
  for (const auto& [id, cls] : rows) {
    std::unique_ptr<TObject> obj = bid.Registry.CreateObject(id, nullptr);
    EXPECT_EQ(obj ? obj->ClassName() : "", cls) << id;
    EXPECT_EQ(bid.StatusOf(id), 0) << id;
  }
  for (int32_t unused : {27012, 25001, 25014, 25031, 25035, 25036}) EXPECT_EQ(bid.Registry.CreateObject(unused, nullptr), nullptr) << unused;
  // A class registered again keeps its ID and only changes its status word.
  EXPECT_FALSE(bid.Registry.RegisterObj(25032, bid.Registry.GetByID(25032), 0));
  EXPECT_EQ(bid.StatusOf(25032), 0);
}

}  // namespace
