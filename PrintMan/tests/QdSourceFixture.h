// A bid document for the bill-of-quantities source: a resource summary "Q_CLB" and the item
// tables "Q_JJB" and "Q_CSB2" in project-data frames, with helpers to add rows and a report
// template that uses the built-in source with chosen options.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PrintMan/reports/OptionRecs.h"
#include "PrintMan/reports/UserDefReport.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/model/BidRecords.h"
#include "biddata/tables/QdXmmxb.h"
#include "biddata/tables/ResourceTables.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "base/core/settings/SysDir.h"
#include "platform/text/CodePage.h"
#include "testsupport/TestFolders.h"

namespace qd_fixture {

struct TQdDocument {
  TAllDoc Set;
  TDoc* Doc = nullptr;
  TRcjhzb* Clb = nullptr;
  TGcsjFrame* Jjb = nullptr;
  TGcsjFrame* Csb = nullptr;

  TQdDocument() {
    auto doc = std::make_unique<TDoc>();
    doc->Level = 2;
    Doc = Set.AddDoc(std::move(doc));
    auto clb = std::make_unique<TRcjhzb>(Doc);
    clb->SetTableName("Q_CLB");
    Clb = static_cast<TRcjhzb*>(Doc->AddTable(std::move(clb)));
    Jjb = AddFrame("Q_JJB");
    Csb = AddFrame("Q_CSB2");
  }

  TGcsjFrame* AddFrame(const std::string& name) {
    auto frame = std::make_unique<TGcsjFrame>(Doc);
    frame->SetTableName(name);
    return static_cast<TGcsjFrame*>(Doc->AddTable(std::move(frame)));
  }

  // A level-1 resource of "Q_CLB".
  TRcjRec& Resource(const std::string& code, const std::string& name, const std::string& gg,
                    const std::string& fylb, const std::string& scj) {
    auto rec = std::make_unique<TRcjRec>();
    TRcjRec& r = *rec;
    r.deep = 1;
    r.Cldm = code, r.Clmc = name, r.Gg = gg, r.Dw = "个", r.Fylb = fylb, r.Scj = scj, r.Dej = scj;
    Clb->recs()->Add(std::move(rec));
    Clb->RowsChanged();
    return r;
  }

  // A row of a frame's item table.
  static TQdbRec& Row(TGcsjFrame& frame, int deep, int type, const std::string& code, const std::string& name,
                      const std::string& gcl = {}, const std::string& zhhj = {}) {
    auto rec = std::make_unique<TQdbRec>();
    TQdbRec& r = *rec;
    r.deep = deep, r.QdType = type, r.Xmbm = code, r.Xmmc = name, r.Gcl = gcl, r.Zhhj = zhhj;
    frame.QdmxTable()->recs()->Add(std::move(rec));
    frame.QdmxTable()->RowsChanged();
    return r;
  }

  // A material detail row under a quota row: quantity and consumption.
  static TQdbRec& Material(TGcsjFrame& frame, const std::string& code, const std::string& gcl,
                           const std::string& xhl) {
    TQdbRec& r = Row(frame, 6, 4, code, "", gcl);
    r.Xhl = xhl;
    return r;
  }
};

// The standard fixture: a total row, two division levels, three BOQ rows (the second with a
// zero total), quota rows and materials of all five cost categories, an other-material-cost
// entry, a price difference and a supplementary material; "Q_CSB2" with one BOQ row.
inline void FillStandard(TQdDocument& d) {
  d.Resource("R001", "综合工日", "", "1", "100");
  d.Resource("C001", "水泥", "P.O42.5", "2", "0.5").IsZy = true;
  d.Resource("J001", "挖掘机", "1m3", "3", "800");
  d.Resource("Z001", "钢筋", "HRB400", "4", "4000").IsZg = true;
  d.Resource("S001", "水泵", "", "5", "1200").IsPs = true;
  d.Resource("Q001", "其 他 材料费", "", "2", "1");
  d.Resource("B001", "材料补差", "", "2", "3");
  d.Resource("SC2015_BCCL", "补充材料", "", "2", "7");

  TGcsjFrame& j = *d.Jjb;
  TQdDocument::Row(j, 1, 0, "", "分部分项清单", "", "1000");
  TQdDocument::Row(j, 2, 1, "0101", "土石方工程", "", "600").SetCost(&TQdbCosts::Gcljss, "1");
  TQdDocument::Row(j, 3, 1, "010101", "土方工程", "", "999").SetCost(&TQdbCosts::Gcljss, "2");
  TQdbRec& q1 = TQdDocument::Row(j, 4, 2, "010101001001", "平整场地", "100", "250");
  q1.Xh = "1", q1.Dw = "m2", q1.Zhdj = "2.5", q1.Clf = "60", q1.Rgf = "1.2", q1.IsZy = true;
  q1.Xmtz = "土壤类别：三类土", q1.Gznr = "场地找平";
  q1.SetCost(&TQdbCosts::Gcljss, "10*10");
  TQdbRec& d1 = TQdDocument::Row(j, 5, 3, "AA0001", "平整场地", "1", "250");
  d1.Dw = "100m2", d1.Zhdj = "250", d1.Rgfhj = "120";
  d1.SetCost(&TQdbCosts::Sm, "人工×1.1");
  TQdDocument::Material(j, "R001", "2", "0.5");
  TQdDocument::Material(j, "C001", "50", "50");
  TQdDocument::Material(j, "Q001", "1", "1");
  TQdDocument::Material(j, "B001", "1", "1");
  TQdDocument::Material(j, "SC2015_BCCL", "1", "1");
  TQdbRec& q2 = TQdDocument::Row(j, 4, 2, "010101002001", "挖一般土方", "10", "0");
  q2.Xh = "2";
  TQdDocument::Row(j, 5, 3, "AA0002", "挖土方", "0.1", "50").Rgfhj = "30";
  TQdDocument::Material(j, "J001", "0.5", "5");
  TQdDocument::Row(j, 3, 1, "010102", "石方工程", "", "350").SetCost(&TQdbCosts::Gcljss, "3");
  TQdbRec& q3 = TQdDocument::Row(j, 4, 2, "010102001001", "挖一般石方", "20", "350");
  q3.Xh = "3", q3.Rgfhj = "100";
  TQdDocument::Row(j, 5, 3, "AB0001", "挖石方", "0.2", "350").Rgfhj = "100";
  TQdDocument::Material(j, "Z001", "0.3", "1.5");
  TQdDocument::Material(j, "S001", "1", "5");

  TGcsjFrame& c = *d.Csb;
  TQdDocument::Row(c, 1, 0, "", "措施项目", "", "100");
  TQdDocument::Row(c, 2, 2, "011701001001", "综合脚手架", "1", "100").Xh = "1";
  TQdDocument::Row(c, 3, 3, "AC0001", "脚手架", "1", "100");
}

// A template that uses the built-in source, with options (name, type, value).
struct TOption {
  std::string Name;
  int32_t Type;
  std::string Value;
};
inline void AddOptions(printman::TUserDefReportBase& report, const std::vector<TOption>& options) {
  for (const TOption& o : options) {
    auto rec = std::make_unique<printman::TOptionTblRec>();
    rec->VarName = o.Name;
    rec->AType = o.Type;
    rec->Values = o.Value;
    report.AttribItems.AddItem(std::move(rec));
  }
}
inline std::unique_ptr<printman::TUserDefReportBase> SysSourceReport(const std::vector<TOption>& options = {}) {
  auto report = std::make_unique<printman::TUserDefReportBase>(nullptr);
  report->SysSource = true;
  AddOptions(*report, options);
  return report;
}

// A test with a data-source library of its own in the system folder.
class TQdLibraryTest : public ::testing::Test {
protected:
  void SetUp() override { SysDir().SetSystem(Dir.Path() + "/"); }
  void TearDown() override { SysDir().SetSystem(FOldSystem); }
  // Macro sources are code page 936 text.
  void WriteLibrary(const std::string& source) {
    testing_support::WriteTextFile(Dir / "PrintSource.mas", platform::Utf8ToCp936(source));
  }

  testing_support::TempFolder Dir;
  std::string FOldSystem = SysDir().System();
};

}  // namespace qd_fixture
