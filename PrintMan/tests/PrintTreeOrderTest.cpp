// The whole view of the report tree: a project of two single projects with two unit projects
// each, the catalogue's checked reports, a previous order, moves with and without
// synchronisation, and copied check states.
#include <gtest/gtest.h>

#include <array>

#include "PrintMan/tree/PrintRptsTbl.h"
#include "PrintMan/tree/PrintTreeTbl.h"
#include "base/core/records/DataList.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"

namespace {

class PrintTreeOrderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // 建设项目 > 单项1 > 单位1, 单位2; 单项2 > 单位3, 单位4.
    const std::array<std::pair<const char*, int32_t>, 7> docs{
        {{"建设项目", 1}, {"单项1", 2}, {"单位1", 3}, {"单位2", 3}, {"单项2", 2}, {"单位3", 3}, {"单位4", 3}}};
    for (const auto& [name, level] : docs) {
      auto& doc = Docs.emplace_back(std::make_unique<TDoc>());
      doc->Head.Name = name;
      doc->SetAttrib("TableNames", "T1,T2,");
      auto* row = static_cast<TPrintRptsTblRec*>(DocRows.GetItem(DocRows.Add(std::make_unique<TPrintRptsTblRec>())));
      row->DocName = name;
      row->Doc = doc.get();
      row->DocGUID = doc->UniqIDStr();
      row->deep = level;
      row->rtype = level == 3 ? dtData : dtTotal;
      row->CheckBox = true;
    }
    Report("R1", 1, "T1");
    Report("R2", 1, "T1");
    Report("R3", 1, "T2");
    Report("R9", 1, "T3");          // a table no document has
    Report("H1", 2, "T1");          // total
    Report("X1", 8, "T1");          // sub-total
    Report("U1", 1, "T1", false);   // not checked
  }

  void Report(const char* name, int32_t type, const char* table, bool checked = true) {
    auto* rec = static_cast<TPrintTreeTblRec*>(Catalogue.GetItem(Catalogue.Add(std::make_unique<TPrintTreeTblRec>())));
    rec->ReportName = name;
    rec->PrintDef = std::string("f") + name;
    rec->RefTable = table;
    rec->PrintTblType = type;
    rec->CheckBox = checked;
    rec->rtype = dtData;
  }

  // "level name" lines; "-" marks unchecked reports.
  std::string View() {
    std::string out;
    for (int32_t i = 0; i < Tree.RecCount(); ++i) {
      TPrintTreeTblRec* rec = Tree.TreeRec(i);
      out += std::to_string(rec->deep) + rec->ReportName + (!rec->PrintDef.empty() && !rec->CheckBox ? "-" : "") + " ";
    }
    return out;
  }
  TPrintTreeTblRec* Find(const std::string& doc, const std::string& report) {
    return Tree.GetRecByGUID(Docs[Index(doc)]->UniqIDStr(), report, "f" + report);
  }
  size_t Index(const std::string& doc) {
    for (size_t i = 0; i < Docs.size(); ++i)
      if (Docs[i] && Docs[i]->Head.Name == doc) return i;
    return 0;
  }

  std::vector<std::unique_ptr<TDoc>> Docs;
  TNorDataList DocRows;
  TNorDataList Catalogue;
  TPrintTreeTbl Tree{nullptr};
};

constexpr const char* kBuilt =
    "0汇总表格 2建设项目 3H1 "
    "1建设项目 2单项1 3X1 3单位1 4R1 4R2 4R3 3单位2 4R1 4R2 4R3 "
    "2单项2 3X1 3单位3 4R1 4R2 4R3 3单位4 4R1 4R2 4R3 ";

TEST_F(PrintTreeOrderTest, BuildsTotalsSubTotalsAndPlainReports) {
  Tree.FormAllPrints(&Catalogue, &DocRows, nullptr);
  EXPECT_EQ(View(), kBuilt);
  TPrintTreeTblRec* total = Tree.TreeRec(2);
  EXPECT_EQ(total->DocGUID, Docs[0]->UniqIDStr());  // the document's GUID text, like every row
  EXPECT_EQ(total->Doc, Docs[0].get());
  EXPECT_EQ(total->GroupIndex, -1);
  TPrintTreeTblRec* r3 = Find("单位2", "R3");
  ASSERT_NE(r3, nullptr);
  EXPECT_EQ(r3->Doc, Docs[3].get());
  EXPECT_TRUE(r3->Enabled);
  EXPECT_EQ(r3->row, 3);  // numbered within its document

  // An unchecked unit is left out with its reports; the last single project of a branch gets
  // no sub-totals.
  static_cast<TPrintRptsTblRec*>(DocRows.GetItem(3))->CheckBox = false;
  static_cast<TPrintRptsTblRec*>(DocRows.GetItem(6))->deep = 1;
  static_cast<TPrintRptsTblRec*>(DocRows.GetItem(6))->rtype = dtTotal;
  static_cast<TPrintRptsTblRec*>(DocRows.GetItem(5))->deep = 2;
  static_cast<TPrintRptsTblRec*>(DocRows.GetItem(5))->rtype = dtTotal;
  Tree.FormAllPrints(&Catalogue, &DocRows, nullptr);
  EXPECT_EQ(View(),
            "0汇总表格 2建设项目 3H1 0汇总表格 2单位4 3H1 "
            "1建设项目 2单项1 3X1 3单位1 4R1 4R2 4R3 2单项2 3X1 2单位3 1单位4 ");
}

TEST_F(PrintTreeOrderTest, PreviousOrderIsAppliedUnlessResorting) {
  Tree.FormAllPrints(&Catalogue, &DocRows, nullptr);
  // The saved view: 单位1 lists R3, R1, R2 (R2 unchecked); 单位4 names a report now gone.
  TNorDataList saved;
  auto keep = [&](TPrintTreeTblRec* rec) {
    auto copy = std::make_unique<TPrintTreeTblRec>();
    copy->AssignFrom(rec);
    copy->CheckBox = rec->CheckBox;
    saved.Add(std::move(copy));
    return static_cast<TPrintTreeTblRec*>(saved.GetItem(saved.Count() - 1));
  };
  keep(Tree.TreeRec(Tree.RecIndex(Find("单位1", "R1")) - 1));  // the document row
  keep(Find("单位1", "R3"));
  keep(Find("单位1", "R1"));
  keep(Find("单位1", "R2"))->CheckBox = false;
  keep(Tree.TreeRec(Tree.RecIndex(Find("单位4", "R1")) - 1));
  auto* gone = keep(Find("单位4", "R1"));
  gone->ReportName = "旧报表";
  keep(Find("单位4", "R3"));

  // The same order as rows and in compact form.
  TSavedOrder compact;
  for (TDataPacket* item : saved) compact.Add(static_cast<const TPrintTreeTblRec&>(*item));
  for (bool asRows : {true, false}) {
    SCOPED_TRACE(asRows ? "rows" : "compact");
    auto apply = [&] {
      if (asRows) Tree.FormAllPrints(&Catalogue, &DocRows, &saved);
      else Tree.FormAllPrints(&Catalogue, &DocRows, compact);
    };
    Tree.NeedReSort = false;
    apply();
    EXPECT_EQ(View(),
              "0汇总表格 2建设项目 3H1 "
              "1建设项目 2单项1 3X1 3单位1 4R3 4R1 4R2- 3单位2 4R1 4R2 4R3 "
              "2单项2 3X1 3单位3 4R1 4R2 4R3 3单位4 4R1 4R3 4R2 ");

    Tree.NeedReSort = true;
    apply();
    std::string expected = kBuilt;
    expected.replace(expected.find("4R2 4R3 3单位2"), 3, "4R2-");
    EXPECT_EQ(View(), expected);
  }
}

TEST_F(PrintTreeOrderTest, MovesWithAndWithoutSynchronisation) {
  Tree.FormAllPrints(&Catalogue, &DocRows, nullptr);
  EXPECT_TRUE(Tree.DragDropSynGroup(Find("单位1", "R3"), Find("单位1", "R1")));
  EXPECT_TRUE(Tree.DragSort);
  EXPECT_EQ(View(),
            "0汇总表格 2建设项目 3H1 "
            "1建设项目 2单项1 3X1 3单位1 4R3 4R1 4R2 3单位2 4R1 4R2 4R3 "
            "2单项2 3X1 3单位3 4R1 4R2 4R3 3单位4 4R1 4R2 4R3 ");

  Tree.FormAllPrints(&Catalogue, &DocRows, nullptr);
  Tree.SynGroupDragDrop = true;
  EXPECT_TRUE(Tree.DragDropSynGroup(Find("单位1", "R3"), Find("单位1", "R1")));
  EXPECT_EQ(View(),
            "0汇总表格 2建设项目 3H1 "
            "1建设项目 2单项1 3X1 3单位1 4R3 4R1 4R2 3单位2 4R3 4R1 4R2 "
            "2单项2 3X1 3单位3 4R3 4R1 4R2 3单位4 4R3 4R1 4R2 ");

  // Moving down goes behind the target; a report dropped on its document becomes its first.
  Tree.SynGroupDragDrop = false;
  EXPECT_TRUE(Tree.MoveRecTo(Find("单位2", "R3"), Find("单位2", "R2")));
  EXPECT_TRUE(Tree.MoveRecTo(Find("单位2", "R2"), Tree.TreeRec(Tree.RecIndex(Find("单位2", "R1")) - 1)));
  EXPECT_NE(View().find("3单位2 4R2 4R1 4R3 "), std::string::npos) << View();

  // A folder moves with its sub-rows, in their order.
  TPrintTreeTblRec* unit1 = Tree.TreeRec(Tree.RecIndex(Find("单位1", "R3")) - 1);
  TPrintTreeTblRec* unit2 = Tree.TreeRec(Tree.RecIndex(Find("单位2", "R2")) - 1);
  EXPECT_TRUE(Tree.MoveRecTo(unit2, unit1));
  EXPECT_NE(View().find("2单项1 3X1 3单位2 4R2 4R1 4R3 3单位1 4R3 4R1 4R2 2单项2"), std::string::npos) << View();

  // Impossible moves change nothing.
  const std::string before = View();
  EXPECT_FALSE(Tree.MoveRecTo(unit1, unit1));
  EXPECT_FALSE(Tree.MoveRecTo(unit1, Find("单位1", "R1")));  // onto its own sub-row
  TPrintTreeTblRec stranger;
  EXPECT_FALSE(Tree.MoveRecTo(&stranger, unit1));
  EXPECT_EQ(View(), before);
}

TEST_F(PrintTreeOrderTest, CheckStatesCopiedToOtherUnitsAndDocumentsFound) {
  Tree.FormAllPrints(&Catalogue, &DocRows, nullptr);
  Find("单位1", "R2")->CheckBox = false;
  // 单位3 is not checked in the destination list, so it keeps its state.
  static_cast<TPrintRptsTblRec*>(DocRows.GetItem(5))->CheckBox = false;
  Tree.SynDwgcSelPrints(Docs[2]->UniqIDStr(), DocRows);
  EXPECT_FALSE(Find("单位2", "R2")->CheckBox);
  EXPECT_TRUE(Find("单位3", "R2")->CheckBox);
  EXPECT_FALSE(Find("单位4", "R2")->CheckBox);
  EXPECT_TRUE(Find("单位4", "R1")->CheckBox);

  for (int32_t i = 0; i < Tree.RecCount(); ++i) Tree.TreeRec(i)->Doc = nullptr;
  TAllDoc project;
  TPrintTreeTblRec* r1 = Find("单位2", "R1");
  TDoc* second = Docs[3].release();
  project.AddDoc(std::unique_ptr<TDoc>(second));
  Tree.InitZtViewDocOfRecs(&project);
  EXPECT_EQ(r1->Doc, second);
  EXPECT_EQ(Find("单位1", "R1")->Doc, nullptr);
}

}  // namespace
