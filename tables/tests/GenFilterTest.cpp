// Column filters of the general row table: filter labels, conditions, value lists, text and
// pinyin matching, total rows kept for passing descendants, the filter record's forms.
#include <gtest/gtest.h>

#include <cmath>

#include "base/core/streams/MemoryStreams.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/tests/GenTestSupport.h"
#include "testsupport/RecordingGridView.h"

namespace {

using gen_test::AddRows;
using gen_test::TRowDef;

using gen_test::Kept;

TEST(GenFilter, Labels) {
  struct Case {
    int32_t type;
    const char* filter;
    const char* label;
  } cases[] = {
      {kFilterCondition, "10-20", ">=10 and <=20"},
      {kFilterCondition, "30", ">=30"},
      {kFilterCondition, "(>=30 and < 50 ) or (>500)", "(>=30 and < 50 ) or (>500)"},
      {kFilterYesNo, "F", "否"},
      {kFilterYesNo, "t", "是"},
      {kFilterYesNo, "", ""},
      {kFilterValueList, "zj", "shown"},
  };
  for (const Case& c : cases) {
    TFilterColData f;
    f.ValType = c.type;
    f.Filter = c.filter;
    f.DspFilter = "shown";
    EXPECT_EQ(f.FilterLabel(), c.label) << c.filter;
  }
  TFilterColData list;
  for (const char* v : {"造价工程", "b", "A", "挖土方", "a"}) list.AddValue(v);
  ASSERT_EQ(list.ValueCount(), 4);  // "a" is "A"
  EXPECT_EQ(list.Value(0), "A");
  EXPECT_EQ(list.Value(1), "b");
  list.SetTicked(2, true);
  list.SetTicked(3, true);
  list.ChkList = true;
  EXPECT_EQ(list.FilterLabel(), "挖土,造价");
}

// Rows for the filter cases: names and amount formulas, one total row with children.
std::vector<TRowDef> FilterRows() {
  return {{1, "造价汇总", "0"}, {2, "造价", "5"}, {2, "人工", "15"}, {1, "ZJ合计", "20"},
          {1, "xaxb", "25"},     {1, "ab", "30"}, {1, "空", ""}};
}

TEST(GenFilter, TypedFiltersKeepTheMatchingRows) {
  struct Case {
    int32_t col;
    const char* typed;
    const char* kept;
  } cases[] = {
      {kGenColAmount, "10-20", "造价汇总 人工 ZJ合计"},
      {kGenColAmount, "30", "ab"},
      {kGenColAmount, "<1", "造价汇总 空"},  // an empty amount counts as 0
      {kGenColAmount, "(>=5 and < 16 ) or (>29)", "造价汇总 造价 人工 ab"},
      {kGenColAmount, "〉28", "ab"},
      {kGenColXmmc1, "zj", "造价汇总 造价 ZJ合计"},
      {kGenColXmmc1, "a b", "xaxb ab"},
      {kGenColXmmc1, "x b", "xaxb"},
      {kGenColXmmc1, "b a", ""},
      {kGenColXmmc1, "", "造价汇总 造价 人工 ZJ合计 xaxb ab 空"},
      {kGenColXmmc1, "人", "造价汇总 人工"},
  };
  for (const Case& c : cases) {
    gen_test::TGenProject p;
    AddRows(*p.table, FilterRows());
    p.table->ReSetLineNum();
    p.table->PostFilterText(c.col, c.typed);
    EXPECT_EQ(Kept(*p.table), c.kept) << c.typed;
    EXPECT_EQ(p.table->GetFilterText(c.col), c.typed);
  }
}

// A pass keeps what it read of the rows; whatever changes a row makes the next pass read them
// again.
TEST(GenFilter, APassSeesRowsChangedSinceTheLastOne) {
  struct Case {
    const char* what;
    void (*change)(gen_test::TGenProject& p);
    const char* kept;
  } cases[] = {
      {"a value set on a row",
       [](gen_test::TGenProject& p) { p.table->GenRec(3)->SetValue(kGenColXmmc1, "造价人工"); },
       "甲总 造价 乙总 造价人工 ZJ合计"},
      {"an amount typed in the grid",
       [](gen_test::TGenProject& p) {
         TGenStrRec* rec = p.table->GenRec(1);
         ASSERT_TRUE(p.table->UpdataCell(p.table->GetRecRow(rec), p.table->GetDisplayNum(kGenColAmount), "30"));
       },
       "ZJ合计"},
      // Undo puts back the page's stream form, which holds no filters: the table takes the
      // snapshot's empty ones, as every copy takes its source's, and shows every row again.
      {"a typed name undone",
       [](gen_test::TGenProject& p) {
         TGenStrRec* rec = p.table->GenRec(1);
         ASSERT_TRUE(p.table->UpdataCell(p.table->GetRecRow(rec), p.table->GetDisplayNum(kGenColXmmc1), "土方"));
         ASSERT_EQ(Kept(*p.table), "ZJ合计");
         p.doc->PageSaver().Undo(*p.doc);
       },
       "甲总 造价 乙总 人工 ZJ合计"},
      {"a row dropped under another total",
       [](gen_test::TGenProject& p) {
         TGenStrRec* rec = p.table->GenRec(1);
         p.table->CurRec = rec;
         p.table->DropRows({rec}, p.table->GenRec(2), MoveAddChild);
       },
       "乙总 造价 ZJ合计"},
      {"a script's row type",
       [](gen_test::TGenProject& p) {
         TVarList args = {Variant(int32_t(4)), Variant(kRowFiltered)};
         Variant v;
         ASSERT_TRUE(p.table->ExpGetFunc("RECSETROWTYPE", args, v));
         ASSERT_EQ(Kept(*p.table), "甲总 造价");
       },
       "甲总 造价 ZJ合计"},
      {"a text written directly, then RowsChanged",
       [](gen_test::TGenProject& p) {
         p.table->GenRec(4)->xmmc1 = "合计";
         p.table->RowsChanged();
       },
       "甲总 造价"},
      {"the filter set on another column",
       [](gen_test::TGenProject& p) {
         TFilterColData moved;
         moved.AssignFrom(p.table->GetFilterCol(kGenColXmmc1));
         moved.Col = kGenColXmmc2;  // empty in every row
         p.table->ApplyFilterRec(moved);
       },
       ""},
  };
  for (const Case& c : cases) {
    gen_test::TGenProject p;
    AddRows(*p.table, {{1, "甲总", "0"}, {2, "造价", "15"}, {1, "乙总", "0"}, {2, "人工", "15"}, {1, "ZJ合计", "20"}});
    p.table->ReSetLineNum();
    p.table->PostFilterText(kGenColAmount, "10-20");
    p.table->PostFilterText(kGenColXmmc1, "zj");
    // A pass of its own, so that the change alone (no repaint after typing) tells the next one.
    p.table->ApplyFilters();
    ASSERT_EQ(Kept(*p.table), "甲总 造价 ZJ合计") << c.what;
    c.change(p);
    p.table->ApplyFilters();
    EXPECT_EQ(Kept(*p.table), c.kept) << c.what;
  }
}

// A filter that did not test a row in the pass after a change (it was off, or an earlier filter
// failed the row) reads the row again before it tests it.
TEST(GenFilter, FiltersThatSkippedARowReadItAgain) {
  {  // off while the row changes, then on again
    gen_test::TGenProject p;
    AddRows(*p.table, {{1, "人工", "5"}, {1, "ZJ合计", "15"}});
    p.table->ReSetLineNum();
    TFilterColData* name = p.table->GetFilterCol(kGenColXmmc1);
    name->Filter = "zj";
    p.table->ApplyFilters();
    ASSERT_EQ(Kept(*p.table), "ZJ合计");
    name->Filter.clear();
    p.table->ApplyFilters();
    p.table->GenRec(0)->SetValue(kGenColXmmc1, "造价");
    p.table->ApplyFilters();
    name->Filter = "zj";
    p.table->ApplyFilters();
    EXPECT_EQ(Kept(*p.table), "造价 ZJ合计");
  }
  {  // failed by the amount while its name changes, then let through by a new amount filter
    gen_test::TGenProject p;
    AddRows(*p.table, {{1, "造价", "5"}, {1, "ZJ合计", "15"}});
    p.table->ReSetLineNum();
    TFilterColData* amount = p.table->GetFilterCol(kGenColAmount);
    p.table->GetFilterCol(kGenColXmmc1)->Filter = "zj";
    amount->Filter = "0-20";
    p.table->ApplyFilters();
    ASSERT_EQ(Kept(*p.table), "造价 ZJ合计");
    amount->Filter = "0-10";
    p.table->ApplyFilters();
    p.table->GenRec(1)->SetValue(kGenColXmmc1, "机械");
    p.table->ApplyFilters();
    ASSERT_EQ(Kept(*p.table), "造价");
    amount->Filter = "0-20";
    p.table->ApplyFilters();
    EXPECT_EQ(Kept(*p.table), "造价");
  }
}

// A condition of plain comparisons is decided on the number; anything else by the engine, with
// the same results.
TEST(GenFilter, ConditionsOnNumbersAndTexts) {
  struct Case {
    const char* label;
    const char* text;
    bool passes;
  } cases[] = {
      {">=10 and <=20", "10", true},     {">=10 and <=20", "20.5", false},  {">=10 AND <= 20", " 15 ", true},
      {"〉28", "28", false},              {"〉= 28", "28", true},             {"=5", "5.0", true},
      {"<1", "", true},                  {">=1 and <3 and =2", "2", true},  {">=1 and <3 and =2", "1", false},
      {">=1 or =5", "5", true},          {">=-1", "0", true},                {">=0", "0 or RECDELETENOCALC(1)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(TFilterCondition(c.label).Passes(c.text), c.passes) << c.label << " / " << c.text;
  // The same conditions in brackets are left to the engine.
  const std::pair<const char*, const char*> forms[] = {
      {">=10 and <=20", "(>=10) and (<=20)"}, {"〉=28", "(〉=28)"}, {"=5", "(=5)"}, {"<1", "(<1)"},
      {">2.5 and <3", "(>2.5) and (<3)"}};
  for (const auto& [plain, bracketed] : forms) {
    const TFilterCondition a(plain), b(bracketed);
    for (const char* text : {"", " ", "0", "2.5", "2.75", "5", "9.999", "10", "15", "20", "20.0001", "28", "1e1", "-5", "abc", "nan"})
      EXPECT_EQ(a.Passes(text), b.Passes(text)) << plain << " / " << text;
  }
  EXPECT_EQ(TFilterCondition::NumberOf(" "), 0.0);
  EXPECT_TRUE(std::isnan(TFilterCondition::NumberOf("12a")));
}

TEST(GenFilter, CellTextNeverRunsAsAnExpression) {
  gen_test::TGenProject p;
  AddRows(*p.table, {{1, "0 or RECDELETENOCALC(1)"}, {1, "RECDELETENOCALC(0)"}, {1, "5"}});
  p.table->ReSetLineNum();
  p.table->AddFilterCol(kGenColXmmc1, 30, kFilterCondition);
  p.table->PostFilterText(30, ">=0");
  EXPECT_EQ(p.table->RecCount(), 3);
  EXPECT_EQ(Kept(*p.table), "5");
}

TEST(GenFilter, ValueListTicks) {
  gen_test::TGenProject p;
  AddRows(*p.table, FilterRows());
  p.table->ReSetLineNum();
  TFilterColData pick;
  pick.AssignFrom(p.table->GetFilterCol(kGenColXmmc1));
  p.table->FillFilterList(pick);
  ASSERT_EQ(pick.ValueCount(), 7);
  std::vector<bool> ticks(7, false);
  ticks[static_cast<size_t>(pick.IndexOfValue("人工"))] = true;
  ticks[static_cast<size_t>(pick.IndexOfValue("ab"))] = true;
  StoreFilterTicks(pick, ticks);
  EXPECT_TRUE(pick.ChkList);
  EXPECT_EQ(pick.Filter, "(过滤)");
  TDocMessage m;
  m.msg = GSM_APPLYFILTER;
  m.obj = &pick;
  p.table->DispatchMsg(nullptr, m);
  EXPECT_EQ(Kept(*p.table), "造价汇总 人工 ab");
  EXPECT_EQ(p.table->GetFilterCol(kGenColXmmc1)->FilterLabel(), "ab,人工");
  // Typing nothing over a ticked list keeps it.
  p.table->PostFilterText(kGenColXmmc1, "  ");
  EXPECT_EQ(Kept(*p.table), "造价汇总 人工 ab");
  for (bool all : {true, false}) {
    StoreFilterTicks(pick, std::vector<bool>(7, all));
    EXPECT_FALSE(pick.ChkList);
    EXPECT_EQ(pick.Filter, "");
    for (int32_t i = 0; i < pick.ValueCount(); ++i) EXPECT_TRUE(pick.Ticked(i));
    p.table->ApplyFilterRec(pick);
    EXPECT_EQ(Kept(*p.table), "造价汇总 造价 人工 ZJ合计 xaxb ab 空");
  }
  // A value list is kept once built; a text that is gone leaves it when it is rebuilt.
  p.table->GenRec(5)->xmmc1 = "新";
  p.table->FillFilterList(pick);
  EXPECT_EQ(pick.IndexOfValue("新"), -1);
  p.table->FAlwaysGetPickFilter = true;
  p.table->FillFilterList(pick);
  EXPECT_GE(pick.IndexOfValue("新"), 0);
  EXPECT_EQ(pick.IndexOfValue("ab"), -1);
  EXPECT_FALSE(p.table->FAlwaysGetPickFilter);
}

TEST(GenFilter, YesNoPicks) {
  gen_test::TGenProject p;
  AddRows(*p.table, {{1, "甲"}, {1, "乙"}});
  p.table->SetColumnDef(9, "选", kCellCheck, tdaMid);
  p.table->GenRec(0)->FreeCell(0)->Express = "TRUE";
  p.table->GenRec(1)->FreeCell(0)->Express = "FALSE";
  p.table->ReSetLineNum();
  p.table->AddFilterCol(9, 9, kFilterYesNo);
  TFilterColData* f = p.table->GetFilterCol(9);
  f->Filter = "F";
  EXPECT_EQ(f->FilterLabel(), "否");
  p.table->ApplyFilters();
  EXPECT_EQ(Kept(*p.table), "乙");
}

TEST(GenFilter, FilterRecordForms) {
  TFilterColData f;
  f.Col = 7;
  f.ColHz = 8;
  f.ValType = kFilterCondition;
  f.DspFilter = "10-20";
  f.Filter = "10-20";
  f.ChkList = true;
  f.FilterType = 5;
  f.AddValue("甲");
  f.AddValue("乙");
  f.SetTicked(1, true);
  TMemoryStream stream;
  f.SaveToStream(stream);
  stream.SetPosition(0);
  TFilterColData back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.Col, 7);
  EXPECT_EQ(back.ColHz, 8);
  EXPECT_EQ(back.ValType, kFilterCondition);
  EXPECT_EQ(back.Filter, "10-20");
  EXPECT_TRUE(back.ChkList);
  EXPECT_EQ(back.FilterType, 5);
  ASSERT_EQ(back.ValueCount(), 2);
  EXPECT_FALSE(back.Ticked(0) || back.Ticked(1));  // marks are not stored
  TFilterColData copy;
  copy.AssignFrom(&f);
  EXPECT_TRUE(copy.Ticked(1));
  // A truncated stream raises and leaves the record as it was.
  TMemoryStream cut;
  cut.WriteBuffer(stream.Memory(), static_cast<size_t>(stream.Size() - 3));
  cut.SetPosition(0);
  EXPECT_ANY_THROW(copy.LoadFromStream(cut));
  EXPECT_EQ(copy.ValueCount(), 2);
  EXPECT_TRUE(copy.Ticked(1));
}

TEST(GenFilter, TheFilterRowInTheGrid) {
  gen_test::TGenProject p;
  AddRows(*p.table, FilterRows());
  p.table->ReSetLineNum();
  TRecordingGridView view;
  view.SetRowCount(40);
  p.table->SetView(&view);
  p.table->SetTitleRows(p.table->GetMultTitleRows());
  p.table->SetViewTitle();
  const int filterRow = p.table->TitleRows() - 1;
  ASSERT_TRUE(p.table->IsFilterRow(filterRow));
  EXPECT_FALSE(p.table->IsFilterRow(filterRow + 1));
  const int amount = p.table->GetDisplayNum(kGenColAmount);
  const int remark = p.table->GetDisplayNum(kGenColRemark);
  EXPECT_TRUE(p.table->EnableEdit(filterRow, amount));
  EXPECT_FALSE(p.table->EnableEdit(filterRow, remark));  // no filter there
  ASSERT_TRUE(p.table->UpdataCell(filterRow, amount, " 10-20 "));
  EXPECT_EQ(p.table->GetDisplayData(filterRow, amount), ">=10 and <=20");
  EXPECT_EQ(p.table->GetOrgData(filterRow, amount), "10-20");
  EXPECT_EQ(Kept(*p.table), "造价汇总 人工 ZJ合计");
  TColor font = 0, back = 0;
  p.table->GetDisplayColor(filterRow, amount, font, back);
  EXPECT_EQ(back, p.table->FFilterColor);
  // The first record row follows the filter row.
  EXPECT_EQ(p.table->GenRowRec(filterRow + 1), p.table->GenRec(0));
  // Without the filter row the title loses it.
  p.table->SetEnFilterRow(false);
  EXPECT_FALSE(p.table->IsFilterRow(p.table->TitleRows() - 1));
  EXPECT_EQ(p.table->TitleRows(), filterRow);
}

TEST(GenFilter, TablesStartWithTheDefaultFilters) {
  TGenStrtbl t(nullptr);
  const std::pair<int32_t, int32_t> expected[] = {
      {3, kFilterValueList}, {4, kFilterValueList}, {5, kFilterCondition}, {6, kFilterCondition}, {7, kFilterCondition}};
  ASSERT_EQ(t.FilterCount(), 5);
  for (auto [col, type] : expected) EXPECT_EQ(t.GetFilterValType(col), type) << col;
  EXPECT_EQ(t.GetFilterValType(2), 0);
  EXPECT_FALSE(t.IsFilterRow(0));  // no view, no filter row
}

}  // namespace
