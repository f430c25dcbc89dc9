// The resource summary, mix-proportion and material class tables: columns, supplementary
// materials, numbering, the display of mix lines and of resources inside a mix, the messages
// that show a row's children, colours, view sizes and stream forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "biddata/tables/ResourceTables.h"
#include "testsupport/RecordingGridView.h"

namespace {

// Appends the row straight to the record list and then calls RowsChanged, so that the table learns
// of a row it did not insert itself. The table owns the record; the returned pointer serves for
// setting more fields and for comparing while the row exists. Rows are neither numbered nor formed
// here, so tests that need this call ReSetLineNum, ReCalcTable or FormView afterwards.
TRcjRec* AddRcjResource(TRcjhzb& table, int deep, const std::string& code, const std::string& name = {},
                     const std::string& price = {}) {
  auto rec = std::make_unique<TRcjRec>();
  rec->deep = deep;
  rec->Cldm = code;
  rec->Clmc = name;
  rec->Scj = price;
  TRcjRec* raw = rec.get();
  table.recs()->Add(std::move(rec));
  table.RowsChanged();
  return raw;
}

// Ownership of the line passes to the resource; the cast only restores the concrete type of the
// child that AddChild hands back.
TPbMxbRec* AddLine(TRcjRec& resource, const std::string& code, const std::string& name, const std::string& sl) {
  auto line = std::make_unique<TPbMxbRec>();
  line->Cldm = code;
  line->Clmc = name;
  line->Sl = sl;
  return static_cast<TPbMxbRec*>(resource.AddChild(std::move(line)));
}

// Records the messages it receives, as an owner frame would.
class TRcjOwnerPage : public TGenTblBase {
public:
  TRcjOwnerPage() : TGenTblBase(nullptr) {}
  // Keeps the number and the pointer, because the message itself belongs to the sender. The
  // objects are not owned here, so a test compares them while their table still holds them.
  int32_t DispatchMsg(TDataPageBase*, TDocMessage& message) override {
    Received.push_back({message.msg, message.obj});
    return 0;
  }
  std::vector<std::pair<int32_t, TObject*>> Received;
};

// Clears section "BCCLDM" and the ShowBccl switch before and after a test.
class TBcclSettings {
public:
  // Resetting in the destructor as well covers a test that leaves early through a failed ASSERT.
  // The settings are reached through global functions, so values left behind could change the
  // outcome of later tests.
  TBcclSettings() { Reset(); }
  ~TBcclSettings() { Reset(); }
  static void Reset() {
    SysIni().EraseSection("BCCLDM");
    RegSysIni().WriteBoolean("system", "ShowBccl", false);
  }
};

TEST(Rcjhzb, ColumnsFollowTheResourceRow) {
  TRcjhzb table(nullptr);
  ASSERT_EQ(table.ColCount(), 36);
  struct Case {
    int Col;
    const char* Label;
    int Width;
    TDataAlign Align;
    bool Check;
  };
  const Case cases[] = {{0, "序号", 6, tdaMid, false},          {1, "材料代码", 12, tdaLeft, false},
                        {3, "规格型号", 15, tdaLeft, false},     {7, "市场价", 8, tdaRight, false},
                        {17, "供应方式", 8, tdaLeft, false},     {18, "主要材料", 6, tdaMid, true},
                        {22, "单价不由明细汇总", 6, tdaMid, true}, {23, "不计税设备", 6, tdaMid, true},
                        {24, "价格来源", 8, tdaLeft, false},     {29, "备注", 20, tdaLeft, false},
                        {35, "差额合价", 8, tdaRight, false}};
  for (const Case& c : cases) {
    const TTableField* f = table.GetFieldByID(c.Col);
    ASSERT_NE(f, nullptr) << c.Col;
    EXPECT_EQ(f->Displaylabel, c.Label) << c.Col;
    // The cases give widths in steps of 8: column 1 with 12 must report 96.
    EXPECT_EQ(f->Width, c.Width * 8) << c.Col;
    EXPECT_EQ(f->Align, c.Align) << c.Col;
    // Comparing the two truth values tests both directions, so a plain column that turned into a
    // checkbox fails as well.
    EXPECT_EQ(f->DisplayType == dstCheck, c.Check) << c.Col;
  }
  // Every column reads the field of the same position.
  TRcjRec rec;
  rec.SetValue(29, "备注文字");
  EXPECT_EQ(rec.Bz, "备注文字");
  auto made = table.NewRecord();
  ASSERT_EQ(made->ClassName(), "TRcjRec");
  EXPECT_EQ(static_cast<TRcjRec&>(*made).CellCount(), 36);
  EXPECT_EQ(table.TotalRec()->ClassName(), "TRcjRec");
}

TEST(Rcjhzb, SupplementaryCodesComeFromTheSettingsOrTheDefaultList) {
  TBcclSettings settings;
  EXPECT_EQ(TRcjhzb(nullptr).BcclList().size(), 6u);
  // A section whose values are all empty falls back to the default list.
  SysIni().WriteString("BCCLDM", "A", "");
  SysIni().WriteString("BCCLDM", "B", "");
  // A new table is made for each question, so the result does not depend on whether a table reads
  // the settings when it is built or when it is asked.
  std::vector<std::string> codes = TRcjhzb(nullptr).BcclList();
  ASSERT_EQ(codes.size(), 6u);
  EXPECT_EQ(codes[4], "SC2009_BCCL");
  // One filled value replaces the whole default list, and the empty A and B are still not counted,
  // so the size drops from 6 to 1.
  SysIni().WriteString("BCCLDM", "C", "MY_BC");
  codes = TRcjhzb(nullptr).BcclList();
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], "MY_BC");
}

TEST(Rcjhzb, SupplementaryMaterialsHiddenUnlessShowBccl) {
  TBcclSettings settings;
  for (bool show : {false, true}) {
    // Written before the table is built and formed, so the table meets the switch in its final
    // state.
    RegSysIni().WriteBoolean("system", "ShowBccl", show);
    TRecordingGridView view;
    TRcjhzb table(nullptr);
    table.SetView(&view);
    AddRcjResource(table, 1, "C1", "水泥");
    TRcjRec* bccl = AddRcjResource(table, 1, "SC2009_BCCL", "补充材料");
    AddRcjResource(table, 1, "C2", "砂");
    table.ReSetLineNum();
    table.FormView();
    table.FormView();  // forming again changes nothing
    EXPECT_EQ(bccl->ShowRows(), show ? 1 : 0) << show;
    // Three records are in the table either way. The hidden one no longer counts as a row, so 2
    // are left and grid row 2 shows the third record, 砂.
    EXPECT_EQ(table.RowCount(), show ? 3 : 2) << show;
    EXPECT_EQ(view.RowCount(), 20);
    EXPECT_EQ(table.GetDisplayData(2, 2), show ? "补充材料" : "砂") << show;
    table.SetView(nullptr);
  }
}

TEST(Rcjhzb, NumbersLevelOneRowsAndKeepsDeeperNumbers) {
  TRcjhzb table(nullptr);
  AddRcjResource(table, 1, "A");
  TRcjRec* inner = AddRcjResource(table, 2, "B");
  // A value set beforehand shows whether numbering touches a row of depth 2: it must still be
  // there afterwards.
  inner->Xh = "x";
  AddRcjResource(table, 1, "C");
  table.ReCalcTable();
  EXPECT_EQ(table.RcjRec(0)->Xh, "1");
  EXPECT_EQ(table.RcjRec(1)->Xh, "x");
  // The counter passes over the depth 2 row, so the third record gets 2 and not 3.
  EXPECT_EQ(table.RcjRec(2)->Xh, "2");
  EXPECT_EQ(table.RcjRec(0)->rtype, dtTotal);
}

TEST(Rcjhzb, LooksResourcesUpByCodeAndShowsThemInsideAMix) {
  TRcjhzb table(nullptr);
  TRcjRec* cement = AddRcjResource(table, 1, "C1", "水泥", "480");
  cement->Dw = "t";
  cement->Je = "9999";
  // This row differs from the level-1 row in the case of its code, in its name and in its figures,
  // so the cases for row 2 show which of the two records a column was taken from.
  TRcjRec* inMix = AddRcjResource(table, 2, "c1", "own name", "1");
  inMix->Sl = "0.5";
  inMix->Je = "240";
  AddRcjResource(table, 2, "NOPE", "orphan");
  AddRcjResource(table, 1, "C1", "second C1");
  table.ReSetLineNum();
  EXPECT_EQ(table.GetRcjRecByCldm("C1"), cement);  // the first of a code
  EXPECT_EQ(table.GetRcjRecByCldm("c1"), nullptr);  // exact code; depth 2 rows never answer
  struct Case {
    int Row;
    int Col;
    const char* Shown;
  };
  // Rows here are grid rows and start at 1, one more than the record index: row 2 is inMix and row
  // 3 the orphan.
  const Case cases[] = {
      {2, 2, "水泥"}, {2, 4, "t"}, {2, 7, "480"},  // the level-1 resource of the code, any case
      {2, 1, "c1"},   {2, 5, "0.5"}, {2, 10, "240"},  // its own code, quantity and amount
      {3, 2, ""},     {3, 1, "NOPE"},               // no resource of that code
      {1, 2, "水泥"}, {1, 10, "9999"},
  };
  for (const Case& c : cases) EXPECT_EQ(table.GetDisplayData(c.Row, c.Col), c.Shown) << c.Row << "," << c.Col;
  // A code edited in the grid is found under its new value.
  EXPECT_TRUE(table.UpdataCell(1, 1, "C9"));
  EXPECT_EQ(table.GetRcjRecByCldm("C9"), cement);
  // After the edit the old code must lead to the next level-1 row that has it, the fourth record,
  // and not to the renamed one.
  EXPECT_EQ(table.GetRcjRecByCldm("C1"), table.RcjRec(3));
}

TEST(Rcjhzb, BillRowMessageShowsCopiesOfItsResources) {
  TRcjhzb table(nullptr);
  AddRcjResource(table, 1, "OLD");
  TQdbRec item;
  for (const char* code : {"R1", "R2"}) {
    auto child = std::make_unique<TRcjRec>();
    child->Cldm = code;
    child->deep = 1;
    item.AddChild(std::move(child));
  }
  TDocMessage message;
  message.msg = 11000;
  message.obj = &item;
  // Message 11000 carries a bill row: the table drops what it held, here OLD, and shows the row's
  // resource children instead.
  EXPECT_EQ(table.DispatchMsg(nullptr, message), 0);
  ASSERT_EQ(table.RecCount(), 2);
  EXPECT_EQ(table.RcjRec(0)->Cldm, "R1");
  // The children came without a number, so the "2" shows that the copies are numbered as part of
  // handling the message.
  EXPECT_EQ(table.RcjRec(1)->Xh, "2");
  EXPECT_EQ(table.Data(), &item);
  // Copies: an edit in the table does not reach the bill row's child.
  table.RcjRec(0)->Cldm = "EDITED";
  EXPECT_EQ(static_cast<TRcjRec&>(*item.childs[0]).Cldm, "R1");
  // No row (or no bill row) empties the table.
  message.obj = nullptr;
  table.DispatchMsg(nullptr, message);
  EXPECT_EQ(table.RecCount(), 0);
  TDocMessage who;
  who.msg = 1;
  // Message 1 runs the other way: the table writes its own address into obj for the sender to
  // read.
  table.DispatchMsg(nullptr, who);
  EXPECT_EQ(who.obj, &table);
}

TEST(Rcjhzb, MovingTheCurrentRowTellsTheOwnerItsResource) {
  TRecordingGridView view;
  TRcjOwnerPage owner;
  TRcjhzb table(nullptr);
  table.SetOwnerTable(&owner);
  table.SetView(&view);
  TRcjRec* first = AddRcjResource(table, 1, "A");
  TRcjRec* second = AddRcjResource(table, 1, "B");
  table.ReSetLineNum();
  table.FormView();
  // Drops whatever setting up the table has sent, so that the check below can only be met by a
  // message that SetCurPos caused.
  owner.Received.clear();
  table.SetCurPos(2, 1);
  ASSERT_FALSE(owner.Received.empty());
  EXPECT_EQ(owner.Received.back().first, 11003);
  EXPECT_EQ(owner.Received.back().second, second);
  table.SetCurPos(1, 1);
  EXPECT_EQ(owner.Received.back().second, first);
  table.SetCurPos(10, 1);  // below the records
  EXPECT_EQ(owner.Received.back().second, nullptr);
  table.SetView(nullptr);
}

TEST(Rcjhzb, SubtotalRowsOfLevelOneAndTheCurrentRowHaveTheirColours) {
  TRecordingGridView view;
  TRcjhzb table(nullptr);
  table.SetView(&view);
  AddRcjResource(table, 1, "A");
  AddRcjResource(table, 2, "B");
  AddRcjResource(table, 1, "C");
  table.ReSetLineNum();
  table.FormView();
  table.SetCurPos(3, 1);
  // The start value 1 is none of the colours expected below, so a match proves that the call wrote
  // both variables.
  TColor font = 1, back = 1;
  ASSERT_TRUE(table.GetDisplayColor(1, 2, font, back));
  EXPECT_EQ(back, 0xFBF0E6u);
  EXPECT_EQ(font, 0u);
  // Row 3 is a level-1 row as well as the current one; the current row's colours win.
  ASSERT_TRUE(table.GetDisplayColor(3, 2, font, back));
  EXPECT_EQ(back, 0x40FFA000u);
  EXPECT_EQ(font, 0xFFFFFFu);
  // A cell attribute overrides last.
  table.RcjRec(1)->SetCellCount(36);
  // Record 1 is grid row 2. It has depth 2 and is not current, so neither of the two cases tested
  // above applies to it.
  table.RcjRec(1)->GetCellAttribs(2)->BackColor = 0x123456;
  ASSERT_TRUE(table.GetDisplayColor(2, 2, font, back));
  EXPECT_EQ(back, 0x123456u);
  table.SetView(nullptr);
}

TEST(Rcjhzb, StreamRoundTripKeepsRowsAndMixLines) {
  TRcjhzb table(nullptr);
  TRcjRec* rec = AddRcjResource(table, 1, "C1", "混凝土", "300");
  rec->IsZy = true;
  AddLine(*rec, "S1", "砂", "0.4");
  TMemoryStream stream;
  table.SaveToStream(stream);
  // Saving leaves the position behind the written bytes, so the stream is wound back before it is
  // read.
  stream.SetPosition(0);
  TRcjhzb copy(nullptr);
  copy.LoadFromStream(stream);
  ASSERT_EQ(copy.RecCount(), 1);
  EXPECT_EQ(copy.RcjRec(0)->Clmc, "混凝土");
  EXPECT_TRUE(copy.RcjRec(0)->IsZy);
  ASSERT_EQ(copy.RcjRec(0)->childs.size(), 1u);
  EXPECT_EQ(static_cast<TPbMxbRec&>(*copy.RcjRec(0)->childs[0]).Sl, "0.4");
  // The lookup by code must work straight after loading, without a call that renumbers or
  // recalculates.
  EXPECT_EQ(copy.GetRcjRecByCldm("C1"), copy.RcjRec(0));
}

// -- Mix proportion ------------------------------------------------------------------------------

TEST(PbMxb, ResourceMessageShowsCopiesOfTheMixLines) {
  TPbMxb mix(nullptr);
  TRcjRec resource;
  AddLine(resource, "S1", "砂", "0.4");
  AddLine(resource, "W1", "水", "0.2");
  TDocMessage message;
  message.msg = 11003;
  message.obj = &resource;
  mix.DispatchMsg(nullptr, message);
  ASSERT_EQ(mix.RecCount(), 2);
  auto* line = ObjectAs<TPbMxbRec>(mix.RecByIndex(1));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Cldm, "W1");
  EXPECT_EQ(line->GetValue(0), "2");  // renumbered
  line->Sl = "9";
  EXPECT_EQ(static_cast<TPbMxbRec&>(*resource.childs[1]).Sl, "0.2");
  // A resource without lines, and no resource, empty the table.
  TRcjRec empty;
  message.obj = &empty;
  mix.DispatchMsg(nullptr, message);
  EXPECT_EQ(mix.RecCount(), 0);
  // The same message again, this time to a table that is already empty.
  mix.DispatchMsg(nullptr, message);
  message.obj = nullptr;
  mix.DispatchMsg(nullptr, message);
  EXPECT_EQ(mix.RecCount(), 0);
}

TEST(PbMxb, LinesShowTheRelatedResourceOrTheirOwnValues) {
  TRcjhzb clb(nullptr);
  TRcjRec* sand = AddRcjResource(clb, 1, "S1", "中砂", "60");
  sand->Gg = "细度2.5";
  sand->Dw = "m3";
  TPbMxb mix(nullptr);
  mix.SetHasCheckBox(false);
  TRcjRec resource;
  // The line's own values differ from those of S1 in clb, so the cases below can tell the two
  // sources apart.
  TPbMxbRec* known = AddLine(resource, "S1", "own", "1");
  known->Dw = "kg";
  known->Dj = "5";
  TPbMxbRec* unknown = AddLine(resource, "X9", "自有名称", "2");
  unknown->Dw = "袋";
  unknown->Dj = "7";
  TDocMessage message;
  message.msg = 11003;
  message.obj = &resource;
  mix.DispatchMsg(nullptr, message);
  struct Case {
    TRcjhzb* Related;
    int Row;
    int Col;
    const char* Shown;
  };
  const Case cases[] = {
      {&clb, 1, 2, "中砂 细度2.5"}, {&clb, 1, 3, "m3"}, {&clb, 1, 4, "60"}, {&clb, 1, 5, "1"},
      {&clb, 2, 2, "自有名称"},     {&clb, 2, 3, "袋"}, {&clb, 2, 4, "7"},  // code absent
      {nullptr, 1, 2, "own"},       {nullptr, 1, 3, "kg"},                  // no related table
  };
  for (const Case& c : cases) {
    // The related table is switched without sending the message again, so GetDisplayData has to
    // consult it at the time of the call; texts kept from when the lines arrived would fail the
    // last cases.
    mix.RelatedClb = c.Related;
    EXPECT_EQ(mix.GetDisplayData(c.Row, c.Col), c.Shown) << c.Row << "," << c.Col;
  }
  EXPECT_EQ(mix.GetFieldByID(6)->DisplayType, dstCheck);
}

// -- Material classes and the list colours --------------------------------------------------------

TEST(Rcjfl, ViewSizeStripesAndCurrentRow) {
  TRecordingGridView view;
  TRcjfl table(nullptr);
  table.SetView(&view);
  table.SetViewTitle();
  table.FormView();
  EXPECT_EQ(view.RowCount(), 2);  // empty
  EXPECT_EQ(view.FixedCols(), 0);
  for (const char* name : {"钢材", "木材", "水泥"}) {
    auto rec = std::make_unique<TClflRec>();
    rec->Lxmc = name;
    table.recs()->Add(std::move(rec));
  }
  table.RowsChanged();
  table.ReCalcTable();
  table.FormView();
  // The three records and one row above them make 4; the empty table had 2 rows and not 1.
  EXPECT_EQ(view.RowCount(), 4);
  EXPECT_EQ(view.DefaultRowHeight(), 18);
  EXPECT_EQ(table.GetDisplayData(2, 0), "木材");
  table.SetCurPos(1, 0);
  TColor font = 7, back = 7;
  ASSERT_TRUE(table.GetDisplayColor(2, 0, font, back));  // an even grid row
  EXPECT_EQ(back, 0xFFFDFAu);
  EXPECT_EQ(font, 0u);
  EXPECT_FALSE(table.GetDisplayColor(3, 0, font, back));  // an odd one keeps the grid's colours
  EXPECT_FALSE(table.GetDisplayColor(5, 0, font, back));  // no record
  table.SetShowCurrentRow(true);
  // Row 3 is now current and highlighting is switched on, so a refusal here comes from the column
  // alone.
  table.SetCurPos(3, 0);
  EXPECT_FALSE(table.GetDisplayColor(3, 0, font, back));  // column 0 is not highlighted
  table.SetView(nullptr);
}

TEST(Rcjfl, StreamKeepsClassesAndRefusesAnotherTablesFile) {
  TRcjfl table(nullptr);
  auto rec = std::make_unique<TClflRec>();
  rec->Lxmc = "钢材";
  table.recs()->Add(std::move(rec));
  TMemoryStream stream;
  table.SaveToStream(stream);
  stream.SetPosition(0);
  TRcjfl copy(nullptr);
  copy.LoadFromStream(stream);
  ASSERT_EQ(copy.RecCount(), 1);
  EXPECT_EQ(copy.RecByIndex(0)->GetValue(0), "钢材");
  // The same bytes have just loaded into a TRcjfl, so the refusal is due to the kind of table and
  // not to a damaged stream.
  stream.SetPosition(0);
  TPbMxb other(nullptr);
  EXPECT_ANY_THROW(other.LoadFromStream(stream));
  // A refused load must leave no half-read rows behind.
  EXPECT_EQ(other.RecCount(), 0);
}

}  // namespace
