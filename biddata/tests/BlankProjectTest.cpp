// The standard documents of a blank bid project: the three documents with their levels and
// kinds, the unit document's tables in their order, the column settings of the item lists, the
// day-work list and the resource summary, the groups, and the ".MBDX" templates: written, read
// back, and equal to the committed ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "doc/model/Doc.h"
#include "doc/DocModule.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "biddata/BidModule.h"
#include "biddata/load/BlankProject.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/frames/ZivGroup.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;

class BlankProjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDataPages();
    InitBidDataModule(GlobalObjManager());
    ASSERT_TRUE(CreateBlankProject(set));
    ASSERT_EQ(set.Count(), 3);
    unit = set.DocByIndex(2);
  }
  void TearDown() override { FinalizeBidDataModule(); }

  // The bid table of a page of the unit document, or its sub-table.
  TGenTblBase* Table(const char* name, int sub = -1) {
    TDataPageBase* page = unit->TableByName(name);
    if (page && sub >= 0) page = page->GetSubTable(sub);
    return ObjectAs<TGenTblBase>(page);
  }
  // The IDs of the shown columns in their display order.
  static std::vector<int> Shown(TGenTblBase& table) {
    std::vector<TTableField*> fields;
    table.GetFields(fields, false);
    std::vector<int> ids;
    for (const TTableField* f : fields) ids.push_back(f->ID);
    return ids;
  }
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }

  TSjDoc set;
  TDoc* unit = nullptr;
};

TEST_F(BlankProjectTest, ThreeDocumentsOfLevelsZeroToTwo) {
  struct TCase { const char* name; const char* kind; int level; };
  const TCase cases[] = {{"工程总项目", "ZGC", 0}, {"单项工程", "DXGC", 1}, {"单位工程", "DWGC", 2}};
  for (int i = 0; i < 3; ++i) {
    TDoc* doc = set.DocByIndex(i);
    EXPECT_EQ(doc->Head.Name, cases[i].name);
    EXPECT_EQ(doc->GetAttrib("MBLB"), cases[i].kind);
    EXPECT_EQ(doc->Level, cases[i].level);
  }
  // Building again starts from an empty set.
  ASSERT_TRUE(CreateBlankProject(set));
  EXPECT_EQ(set.Count(), 3);
}

TEST_F(BlankProjectTest, TheDocumentsHoldTheirTablesInTheListedOrder) {
  struct TPage { const char* name; int32_t type; const char* caption; };
  const std::vector<std::vector<TPage>> expected = {
      {{"Q_XMXX", kTblDeepGcxxFrame, "项目信息"},
       {"Q_GCHZB", kTblGenFyb, "工程造价汇总"},
       {"Q_PSCLHZB", kTblRcjhzb, "需评审的材料及设备汇总"},
       {"Q_ZHDJJSB", kTblZhdjjsbFrame, "定额综合单价计算程序"}},
      {{"Q_XMXX", kTblDeepGcxxFrame, "单项工程信息"},
       {"Q_XXGROUP", kTblZivGroup, "工程概况及特征"},
       {"Q_FXGCTZ", kTblGcTzb, "单位工程特征"},
       {"Q_GCGK", kTblGcTzb, "工程概况"},
       {"Q_GCHZB", kTblGenFyb, "单项工程造价汇总"}},
      {{"Q_XMXX", kTblGcTzb, "工程信息"},
       {"Q_FYB", kTblGenFyb, "单位工程造价汇总"},
       {"Q_JJB", kTblGcsjFrame, "分部分项清单"},
       {"Q_CSGROUP", kTblZivGroup, "措施项目清单"},
       {"Q_CSB1", kTblGcsjFrame, "总价措施清单表"},
       {"Q_CSB2", kTblGcsjFrame, "单价措施清单表"},
       {"Q_PSQDZYCLHLB", kTblPsqdclFrame, "需评审材料及设备的清单消耗量"},
       {"Q_QTXM", kTblZivGroup, "其他项目清单"},
       {"Q_ZLXM", kTblGenFyb, "暂列金额"},
       {"Q_ZGCLB", kTblRcjhzb, "材料及设备暂估价"},
       {"Q_ZYZGB", kTblGenFyb, "专业工程暂估价"},
       {"Q_LXXM", kTblGenFyb, "计日工"},
       {"Q_ZCBFWF", kTblGenFyb, "总承包服务费"},
       {"Q_SPB", kTblGenFyb, "索赔计价表"},
       {"Q_QZB", kTblGenFyb, "现场签证计价表"},
       {"Q_QTF", kTblGenFyb, "其他"},
       {"Q_GFB", kTblGenFyb, "规费和税金清单"},
       {"Q_CLB", kTblClInfoFrame, "工料机汇总"},
       {"Q_FBRZYCLSB", kTblRcjhzb, "发包人提供材料及设备"},
       {"Q_CBRZYCLSB", kTblZivGroup, "承包人采购主要材料及设备"},
       {"Q_CBRZYCLSB_ZJXXCE", kTblRcjhzb, "造价信息差额调整表"},
       {"Q_CBRZYCLSB_JGZSCE", kTblRcjhzb, "价格指数差额调整表"}}};
  ASSERT_EQ(expected[2].size(), 22u);
  for (int d = 0; d < 3; ++d) {
    TDoc* doc = set.DocByIndex(d);
    // Pages of classes that have not joined the start-up are left out.
    std::vector<const TPage*> made;
    for (const TPage& p : expected[size_t(d)])
      if (GlobalObjManager().CreateTable(p.type, nullptr)) made.push_back(&p);
    ASSERT_EQ(doc->TableCount(), int32_t(made.size())) << d;
    for (size_t i = 0; i < made.size(); ++i) {
      TDataPageBase* page = doc->GetTable(int32_t(i));
      EXPECT_EQ(page->TableName, made[i]->name) << d;
      EXPECT_EQ(page->TableType(), made[i]->type) << made[i]->name;
      EXPECT_EQ(page->Head.Name, made[i]->caption) << made[i]->name;
    }
  }
}

TEST_F(BlankProjectTest, GroupsHoldTheirTablesAtLevelOne) {
  struct TCase { int doc; const char* group; std::vector<std::string> members; };
  const TCase cases[] = {
      {1, "Q_XXGROUP", {"Q_FXGCTZ", "Q_GCGK"}},
      {2, "Q_CSGROUP", {"Q_CSB1", "Q_CSB2"}},
      {2, "Q_QTXM", {"Q_ZLXM", "Q_ZGCLB", "Q_ZYZGB", "Q_LXXM", "Q_ZCBFWF", "Q_SPB", "Q_QZB", "Q_QTF"}},
      {2, "Q_CBRZYCLSB", {"Q_CBRZYCLSB_ZJXXCE", "Q_CBRZYCLSB_JGZSCE"}},
  };
  for (const TCase& c : cases) {
    auto* group = ObjectAs<TZivGroup>(set.DocByIndex(c.doc)->TableByName(c.group));
    ASSERT_NE(group, nullptr) << c.group;
    std::vector<std::string> names;
    for (int32_t i = 0; i < group->TableCount(); ++i) {
      names.push_back(group->Entry(i)->TableName());
      EXPECT_EQ(group->Entry(i)->Deep(), 1) << c.group;
    }
    // Members of classes not yet registered are missing from the document and the group.
    std::vector<std::string> present;
    for (const std::string& m : c.members)
      if (set.DocByIndex(c.doc)->TableByName(m)) present.push_back(m);
    EXPECT_EQ(names, present) << c.group;
  }
}

TEST_F(BlankProjectTest, TheItemListsTakeTheirLabelsWidthsAndShownColumns) {
  TGenTblBase* jjb = Table("Q_JJB", 0);
  ASSERT_NE(jjb, nullptr);
  EXPECT_EQ(jjb->Head.Name, "清单表");
  EXPECT_FALSE(jjb->ShowTotalRow);
  EXPECT_EQ(jjb->TotalRec()->GetValue(2), "分部分项清单合计");
  EXPECT_EQ(jjb->GetFieldByID(14)->Width, 80);
  EXPECT_EQ(jjb->GetFieldByID(15)->Width, 100);
  EXPECT_EQ(jjb->GetFieldByID(3)->Align, tdaMid);
  std::vector<int> jjbShown = {0, 1, 2, 3, 4, 8, 9, 10, 14, 15, 97, 16, 24, 25, 27, 29, 30, 32};
  for (int c : Range(34, 48)) jjbShown.push_back(c);
  for (int c : {62, 63, 64, 65, 66, 73, 77, 84, 86, 88, 90, 95}) jjbShown.push_back(c);
  EXPECT_EQ(Shown(*jjb), jjbShown);

  TGenTblBase* csb1 = Table("Q_CSB1", 0);
  ASSERT_NE(csb1, nullptr);
  EXPECT_EQ(csb1->TotalRec()->GetValue(2), "总价措施清单合计");
  EXPECT_EQ(csb1->GetFieldByID(67)->Displaylabel, "调整费率");
  EXPECT_EQ(csb1->GetFieldByID(69)->Displaylabel, "调整后金额");
  std::vector<int> csb1Shown = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 14, 15, 97, 16, 24, 25, 27, 29, 30, 32};
  for (int c : Range(34, 48)) csb1Shown.push_back(c);
  for (int c : {62, 63, 64, 65, 66, 67, 68, 69, 73, 77, 84, 86, 88, 90, 95, 96}) csb1Shown.push_back(c);
  EXPECT_EQ(Shown(*csb1), csb1Shown);

  TGenTblBase* csb2 = Table("Q_CSB2", 0);
  ASSERT_NE(csb2, nullptr);
  EXPECT_EQ(csb2->TotalRec()->GetValue(2), "单价措施清单合计");
  EXPECT_EQ(Shown(*csb2), jjbShown);
}

TEST_F(BlankProjectTest, TheDayWorkListLabelsItsAmountAfterTheRateMovedBeforeIt) {
  auto* lxxm = ObjectAs<TGenFyb>(Table("Q_LXXM"));
  ASSERT_NE(lxxm, nullptr);
  EXPECT_FALSE(lxxm->ShowTotalRow);
  EXPECT_EQ(lxxm->TotalRec()->GetValue(TGenFyb::kMc1Col), "计日工合计");
  EXPECT_EQ(Shown(*lxxm), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 23, 8, 10}));
  struct TCase { int col; const char* label; };
  const TCase labels[] = {{2, "招标编码"}, {3, "名称"},     {5, "单位"},     {6, "暂定数量"}, {7, "综合单价"},
                          {23, "费率"},    {8, "综合合价"}, {21, "实际数量"}, {22, "实际合价"}};
  for (const TCase& c : labels) EXPECT_EQ(lxxm->GetFieldByID(c.col)->Displaylabel, c.label) << c.col;

  auto* fyb = ObjectAs<TGenFyb>(Table("Q_FYB"));
  ASSERT_NE(fyb, nullptr);
  EXPECT_EQ(fyb->GetFieldByID(4)->Displaylabel, "计算公式\r\n（计算过程变量表达）");
  EXPECT_EQ(fyb->GetFieldByID(8)->Width, 100);
  auto* info = ObjectAs<TGenTblBase>(Table("Q_XMXX"));
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->FirstColExpand);
  EXPECT_LT(info->GetDisplayNum(1), 0);
}

TEST_F(BlankProjectTest, TemplatesReadBackAsTheSameDocumentsAndMatchTheCommittedOnes) {
  testing_support::TempFolder folder;
  std::string error;
  ASSERT_TRUE(WriteBidDocTemplates(folder.Path(), &error)) << error;
  for (int d = 0; d < 3; ++d) {
    TDoc* made = set.DocByIndex(d);
    const std::string name = made->Head.Name + kBidDocTemplateExt;
    std::unique_ptr<TDoc> back(set.CreateNewDoc(folder / name, true));
    ASSERT_NE(back, nullptr) << name;
    EXPECT_EQ(back->GetAttrib("MBLB"), made->GetAttrib("MBLB"));
    ASSERT_EQ(back->TableCount(), made->TableCount()) << name;
    for (int32_t i = 0; i < made->TableCount(); ++i) {
      TDataPageBase* a = made->GetTable(i);
      TDataPageBase* b = back->GetTable(i);
      EXPECT_EQ(b->TableName, a->TableName);
      EXPECT_EQ(b->TableType(), a->TableType());
      EXPECT_EQ(b->Head.Name, a->Head.Name);
      for (int s = -1; s < a->GetTableCount(); ++s) {
        auto* ta = ObjectAs<TGenTblBase>(s < 0 ? a : a->GetSubTable(s));
        auto* tb = ObjectAs<TGenTblBase>(s < 0 ? b : b->GetSubTable(s));
        if (!ta) continue;
        ASSERT_NE(tb, nullptr) << a->TableName << " " << s;
        EXPECT_EQ(Shown(*tb), Shown(*ta)) << a->TableName << " " << s;
        EXPECT_EQ(tb->ShowTotalRow, ta->ShowTotalRow) << a->TableName;
        for (int c = 0; c < ta->ColCount(); ++c) {
          EXPECT_EQ(tb->GetFieldByID(c)->Displaylabel, ta->GetFieldByID(c)->Displaylabel) << a->TableName << c;
          EXPECT_EQ(tb->GetFieldByID(c)->Width, ta->GetFieldByID(c)->Width) << a->TableName << c;
        }
      }
    }
    // The committed template is what the regeneration program writes (run make_bid_templates
    // after a change of the standard documents).
    auto bytes = [](const fs::path& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path committed = fs::path(LUMTREX_SHARE_DIR) / name;
    ASSERT_TRUE(fs::exists(committed)) << committed;
    EXPECT_TRUE(bytes(committed) == bytes(fs::path(folder / name))) << name << " differs: run make_bid_templates";
  }
}

}  // namespace

namespace {

TEST_F(BlankProjectTest, TheResourceSummaryHidesItsColumnsAndRelabelsCodeAndPrice) {
  TGenTblBase* clb = Table("Q_CLB", 0);
  ASSERT_NE(clb, nullptr);
  EXPECT_EQ(clb->Head.Name, "工料机汇总");
  EXPECT_EQ(clb->GetFieldByID(1)->Displaylabel, "代码");
  EXPECT_EQ(clb->GetFieldByID(7)->Displaylabel, "材料单价");
  std::vector<int> hidden = {8, 9, 10, 11, 12, 14, 20, 21};
  for (int c : Range(30, 35)) hidden.push_back(c);
  for (int c : hidden) EXPECT_LT(clb->GetDisplayNum(c), 0) << c;
  for (int c : {1, 2, 7, 13, 15}) EXPECT_GE(clb->GetDisplayNum(c), 0) << c;
}

}  // namespace
