// The bid tables and rows as the loader's targets: properties found and set by name through
// the row class's property table, rows made and taken over by the table, child lines, and the
// end of a load.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "biddata/model/BidRecords.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/tables/QdXmmxb.h"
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

  // Texts into a bill row's text fields, held in place, in a block, or in the block of texts
  // most rows leave empty; an empty text empties the field.
  TQdbRec bill;
  const std::pair<const char*, std::string> texts[] = {
      {"Xmbm", "010101"}, {"Xmmc", "挖一般土方"}, {"Sm", "按设计图示尺寸"}, {"Jsjs", "2.5"}, {"Dw", ""}};
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    const TBidProp prop = bill.FindProp(name);
    ASSERT_EQ(prop.Kind, TBidPropKind::String);
    bill.SetStrProp(prop, "旧的文本");
    bill.SetStrProp(prop, text);
    EXPECT_EQ(bill.GetPropText(prop), text);
  }
  EXPECT_EQ(bill.Xmbm, "010101");
  EXPECT_EQ(bill.Xmmc, "挖一般土方");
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

// A fee table whose numbering is its own and does not come to the base class's.
class TOwnNumberingFyb : public TGenFyb {
public:
  using TGenFyb::TGenFyb;
  void ReSetLineNum() override { ++Numbered; }
  int Numbered = 0;
};

// The end of a load clears the cell attributes of every bid row, whether the rows are numbered
// in the walk that clears them, with a row of another class among them, through the table's own
// numbering, or without the base class's numbering at all; and numbers them where the table does.
TEST(BidLoadTarget, FinishingTheLoadClearsEveryRowsAttributesHoweverTheTableNumbers) {
  struct Case {
    const char* Name;
    std::unique_ptr<TGenTblBase> Table;
    bool ForeignRow;    // a plain grid row stands second
    bool BaseNumbers;   // the rows get their numbers from the base class
  };
  Case cases[4] = {{"plain bid table", std::make_unique<TQdXmmxb>(nullptr), false, true},
                   {"own numbering on the base's", std::make_unique<TGenFyb>(nullptr), false, true},
                   {"a row of another class", std::make_unique<TGenFyb>(nullptr), true, true},
                   {"own numbering alone", std::make_unique<TOwnNumberingFyb>(nullptr), false, false}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGenTblBase& table = *c.Table;
    IBidLoadTable& target = table;
    for (int i = 0; i < 3; ++i) {
      if (c.ForeignRow && i == 1) table.recs()->Add(std::make_unique<TAdvStrRec>());
      std::unique_ptr<IBidLoadRow> row = target.NewLoadRow();
      ASSERT_NE(row, nullptr);
      row->SetLevel(1);
      target.AppendLoadRow(std::move(row));
    }
    std::vector<TGenTblBaseRec*> rows;
    for (int32_t i = 0; i < table.RecCount(); ++i)
      if (TGenTblBaseRec* rec = table.BidRec(i)) rows.push_back(rec);
    ASSERT_EQ(rows.size(), 3u);
    for (TGenTblBaseRec* rec : rows) {
      rec->SetCellCount(2);
      rec->GetCellAttribs(1)->BackColor = 0x00FF00;
      rec->row = 0;
    }
    target.FinishLoad();
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(rows[i]->CellCount(), 2);
      EXPECT_EQ(rows[i]->GetCellAttribs(1)->BackColor, TCellAttribs().BackColor);
      if (c.BaseNumbers) {
        EXPECT_GT(rows[i]->row, 0);
      }
    }
    if (c.BaseNumbers) {
      EXPECT_EQ(rows.back()->row, c.ForeignRow ? 4 : 3);
    }
    if (auto* own = dynamic_cast<TOwnNumberingFyb*>(&table)) {
      EXPECT_EQ(own->Numbered, 1);
    }
    // A later numbering gathers the rows afresh: a row added since is numbered too.
    std::unique_ptr<IBidLoadRow> later = target.NewLoadRow();
    later->SetLevel(1);
    auto* added = static_cast<TGenTblBaseRec*>(target.AppendLoadRow(std::move(later)));
    table.ReSetLineNum();
    if (c.BaseNumbers) {
      EXPECT_EQ(added->row, c.ForeignRow ? 5 : 4);
    }
  }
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
