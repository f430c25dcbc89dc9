// The bid tables and rows as the loader's targets: properties found and set by name through
// the row class's property table, rows made and taken over by the table, child lines, and the
// end of a load.
#include <gtest/gtest.h>

#include <memory>

#include "biddata/model/BidRecords.h"
#include "biddata/tables/GenFyb.h"
#include "platform/Exception.h"

namespace {

// A loader row that is not a bid row.
class TForeignRow : public IBidLoadRow {
public:
  const void* RowClass() const override { return this; }
  TBidProp FindProp(std::string_view) const override { return {}; }
  void SetStrProp(const TBidProp&, std::string_view) override {}
  void SetIntProp(const TBidProp&, int32_t) override {}
  void SetFloatProp(const TBidProp&, double) override {}
  void SetBoolProp(const TBidProp&, bool) override {}
  std::string GetPropText(const TBidProp&) const override { return {}; }
  int32_t Level() const override { return 1; }
  void SetLevel(int32_t) override {}
  void AddLoadChild(std::unique_ptr<IBidLoadRow>) override {}
};

TEST(BidLoadTarget, RowsFindTheirPropertiesByNameIgnoringCaseWithTheirKinds) {
  TGenFybRec fee;
  struct Case {
    const char* Name;
    TBidPropKind Kind;
  };
  const Case cases[] = {{"Mc1", TBidPropKind::String},      {"mc1", TBidPropKind::String},
                        {"Check2", TBidPropKind::Boolean},  {"ColCount", TBidPropKind::Integer},
                        {"HideRec", TBidPropKind::Boolean}, {"NoSuchProp", TBidPropKind::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(fee.FindProp(c.Name).Kind, c.Kind);
  }
  // The index is the class's own: the same name lands on different fields of two classes.
  TRcjRec res;
  EXPECT_NE(fee.FindProp("Je").Index, res.FindProp("Je").Index);
  EXPECT_EQ(fee.RowClass(), TGenFybRec().RowClass());
  EXPECT_NE(fee.RowClass(), res.RowClass());
}

TEST(BidLoadTarget, SettersStoreByTheFieldKindAndReadBack) {
  TRcjRec rec;
  rec.SetStrProp(rec.FindProp("Clmc"), "水泥");
  rec.SetFloatProp(rec.FindProp("Sl"), 2.5);
  rec.SetBoolProp(rec.FindProp("IsZy"), true);
  rec.SetIntProp(rec.FindProp("ColCount"), 3);
  rec.SetLevel(2);
  EXPECT_EQ(rec.Clmc, "水泥");
  EXPECT_EQ(rec.Sl, "2.5");
  EXPECT_TRUE(rec.IsZy);
  EXPECT_EQ(rec.ColCount(), 3);
  EXPECT_EQ(rec.Level(), 2);
  EXPECT_EQ(rec.deep, 2);
  EXPECT_EQ(rec.GetPropText(rec.FindProp("IsZy")), "TRUE");
  EXPECT_EQ(rec.GetPropText(rec.FindProp("clmc")), "水泥");
  EXPECT_EQ(rec.GetPropText(rec.FindProp("NoSuchProp")), "");
}

TEST(BidLoadTarget, TablesMakeRowsOfTheirClassTakeThemOverAndFinishTheLoad) {
  TGenFyb table(nullptr);
  IBidLoadTable& target = table;
  EXPECT_EQ(target.BidTableType(), 25008);
  EXPECT_EQ(target.SubTable(TBidSubTable::Clb), nullptr);
  EXPECT_EQ(target.NewLoadXxData(), nullptr);

  for (const char* name : {"人工费", "材料费", "机械费"}) {
    std::unique_ptr<IBidLoadRow> row = target.NewLoadRow();
    ASSERT_NE(dynamic_cast<TGenFybRec*>(row.get()), nullptr);
    row->SetStrProp(row->FindProp("Mc1"), name);
    IBidLoadRow* added = target.AppendLoadRow(std::move(row));
    EXPECT_EQ(added->GetPropText(added->FindProp("Mc1")), name);
  }
  ASSERT_EQ(table.RecCount(), 3);
  auto* second = table.BidRec(1);
  second->SetCellCount(2);
  second->GetCellAttribs(1)->BackColor = 0x00FF00;
  second->row = 0;

  target.SetTableAttrib("bz", "说明");
  EXPECT_EQ(table.GetAttrib("BZ"), "说明");
  target.FinishLoad();
  EXPECT_EQ(second->row, 2);
  EXPECT_EQ(second->CellCount(), 2);
  EXPECT_EQ(second->GetCellAttribs(1)->BackColor, TCellAttribs().BackColor);
  EXPECT_EQ(static_cast<TGenFybRec*>(table.BidRec(2))->Mc1, "机械费");
}

TEST(BidLoadTarget, ChildLinesAreTakenOverAndForeignRowsRefused) {
  TRcjRec parent;
  std::unique_ptr<IBidLoadRow> line = std::make_unique<TPbMxbRec>();
  line->SetStrProp(line->FindProp("Cldm"), "C001");
  parent.AddLoadChild(std::move(line));
  ASSERT_EQ(parent.childs.size(), 1u);
  EXPECT_EQ(static_cast<TPbMxbRec*>(parent.childs[0].get())->Cldm, "C001");
  EXPECT_EQ(parent.childs[0]->Owner(), &parent);

  EXPECT_THROW(parent.AddLoadChild(std::make_unique<TForeignRow>()), Exception);
  TGenFyb table(nullptr);
  EXPECT_THROW(table.AppendLoadRow(std::make_unique<TForeignRow>()), Exception);
  EXPECT_EQ(parent.childs.size(), 1u);
  EXPECT_EQ(table.RecCount(), 0);
}

}  // namespace
