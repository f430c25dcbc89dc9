// Levels, serial numbers and the calculation of the general row table, the hooks of the
// application's macro host, and display formulas in the table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/core/services/WindsorContainer.h"
#include "tables/gen/AppMacroHost.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/tests/GenTestSupport.h"
#include "testsupport/ScopedComponent.h"
#include "testsupport/TestFolders.h"

namespace {

using gen_test::AddRow;
using gen_test::AddRows;
using gen_test::Recalc;
using gen_test::TGenProject;
using gen_test::TRowDef;

// The application's macro host as the tests see it: the functions its script has, and every
// call it got with its arguments as text.
class TFakeAppMacroHost : public TInterfacedObject, public IAppMacroHost {
  LUMTREX_CLASS(TFakeAppMacroHost, TInterfacedObject, IAppMacroHost)
public:
  bool HasFunction(std::string_view name) override { return Functions.count(std::string(name)) > 0; }
  void SetObject(TDataPageBase* page) override { Object = page; }
  bool CallFunction(std::string_view name, std::span<const Variant> args, Variant&) override {
    std::string call(name);
    for (const Variant& arg : args) call += "|" + arg.AsString();
    if (auto* table = dynamic_cast<TGenStrtbl*>(Object); table && table->RecCount() > 1)
      call += "|row1=" + std::to_string(table->GenRec(1)->zje);
    Calls.push_back(call);
    return true;
  }

  std::set<std::string> Functions;
  std::vector<std::string> Calls;
  TDataPageBase* Object = nullptr;
};

// The fake registered as the application's macro host for a test's scope.
struct THostScope {
  TScopedComponent Registration{IAppMacroHost::StaticInterface(), TFakeAppMacroHost::StaticClass(), lsSingleton};
  TFakeAppMacroHost& Host = dynamic_cast<TFakeAppMacroHost&>(*AppMacroHost().Get());
};

std::vector<double> Amounts(const TGenStrtbl& table) {
  std::vector<double> out;
  for (int32_t i = 0; i < table.RecCount(); ++i) out.push_back(table.GenRec(i)->zje);
  return out;
}

TEST(GenCalc, LevelsKindsPositionsAndHiddenRows) {
  struct Case {
    std::vector<int32_t> in, levels, srow;
    std::string kinds;  // T total, D data
  } cases[] = {
      {{1, 3, 3}, {1, 2, 2}, {1, 1, 2}, "TDD"},
      {{2, 2}, {1, 1}, {1, 2}, "DD"},
      {{1, 3, 3, 2, 4}, {1, 2, 2, 2, 3}, {1, 1, 2, 3, 1}, "TDDTD"},
      {{0, 1, 2, 2, 1}, {1, 1, 2, 2, 1}, {1, 2, 1, 2, 3}, "DTDDD"},
      {{1, 2, 3, 1, 2}, {1, 2, 3, 1, 2}, {1, 1, 1, 2, 1}, "TTDTD"},
  };
  for (const Case& c : cases) {
    TGenStrtbl table(nullptr);
    for (int32_t level : c.in) AddRow(table, {level});
    table.ReSetLineNum();
    for (size_t i = 0; i < c.in.size(); ++i) {
      const TGenStrRec& rec = *table.GenRec(static_cast<int32_t>(i));
      EXPECT_EQ(rec.deep, c.levels[i]) << i;
      EXPECT_EQ(rec.srow, c.srow[i]) << i;
      EXPECT_EQ(rec.rtype, c.kinds[i] == 'T' ? dtTotal : dtData) << i;
      EXPECT_EQ(rec.status, c.kinds[i] == 'T' ? dsExpand : dsNormal) << i;
    }
    EXPECT_EQ(table.CurRow(), -1);
  }

  // Collapsing the first row hides its children at the next renumbering.
  TGenStrtbl table(nullptr);
  AddRows(table, {{1}, {2}, {2}, {1}});
  table.ReSetLineNum();
  table.GenRec(0)->status = dsClose;
  table.GenRec(1)->HideCnt = -1;
  table.GenRec(2)->HideCnt = -1;
  table.ReSetLineNum();
  EXPECT_EQ(table.GenRec(0)->status, dsClose);
  EXPECT_EQ(table.GenRec(1)->HideCnt, -1);
  EXPECT_EQ(table.GenRec(2)->HideCnt, -1);
  EXPECT_EQ(table.GenRec(3)->HideCnt, 0);
  EXPECT_EQ(table.GetRowCount(), 2);  // the last shown grid row: two rows after the title

  // Levels stop at 15: sixteen rows each one deeper end with two level-15 rows.
  TGenStrtbl deep(nullptr);
  for (int32_t level = 1; level <= 16; ++level) AddRow(deep, {level});
  deep.ReSetLineNum();
  EXPECT_EQ(deep.GenRec(14)->deep, 15);
  EXPECT_EQ(deep.GenRec(15)->deep, 15);
  EXPECT_EQ(deep.GenRec(14)->rtype, dtData);
  EXPECT_EQ(deep.GenRec(15)->srow, 2);
  Recalc(deep);  // the level sums stay inside their bounds
}

TEST(GenCalc, AmountsOfOneTable) {
  struct Case {
    const char* what;
    std::vector<int> bits;
    std::vector<TRowDef> rows;
    std::vector<double> amounts;
  } cases[] = {
      {"a total row sums its direct children",
       {},
       {{1, "T"}, {2, "C", "2"}, {2, "G"}, {3, "GG", "5"}, {3, "GH", "1"}, {1, "D", "7"}},
       {8, 2, 6, 5, 1, 7}},
      {"a total row with a formula takes the formula", {}, {{1, "T", "100"}, {2, "C", "2"}}, {100, 2}},
      {"with bit 3 a total row takes the sum again", {3}, {{1, "T", "100"}, {2, "C", "2"}}, {2, 2}},
      {"the parameters of the row", {}, {{1, "A", "V1*V2", "3", "1.5+1"}}, {7.5}},
      {"amounts keep the amount column's decimals", {}, {{1, "A", "V1", "1.23456"}}, {1.23}},
      {"a row by number", {}, {{1, "A", "F3*2"}, {1, "B", "1"}, {1, "C", "5"}}, {10, 1, 5}},
      {"a row by name: the first whose item text contains it",
       {},
       {{1, "XCL01", "4"}, {1, "CL01", "6"}, {1, "Y", "CL01*10"}},
       {4, 6, 40}},
      {"names of two bytes and Chinese names",
       {},
       {{1, "XAB", "3"}, {1, "人工费合计", "5"}, {1, "Y", "AB*2"}, {1, "Z", "人工费+1"}},
       {3, 5, 6, 6}},
      {"a name no row holds is no row", {}, {{1, "A1", "1"}, {1, "B", "QQQ+1"}}, {1, 0}},
      {"a row number past the table is no row", {}, {{1, "A", "F9+1"}}, {0}},
      {"earlier rows settle in a further pass", {}, {{1, "A", "5"}, {1, "B", "F1"}}, {5, 5}},
      {"bit 2 walks the table exactly once", {2}, {{1, "A", "5"}, {1, "B", "F1"}}, {5, 0}},
      {"a failing formula gives 0", {}, {{1, "A", "1/"}, {1, "B", "NOSUCHFUNC(1)"}}, {0, 0}},
  };
  for (const auto& c : cases) {
    TGenStrtbl table(nullptr);
    for (int bit : c.bits) table.SetStatusSetBit(bit, true);
    AddRows(table, c.rows);
    Recalc(table);
    EXPECT_EQ(Amounts(table), c.amounts) << c.what;
    EXPECT_TRUE(table.Calculated()) << c.what;
    EXPECT_EQ(table.CurCalRec, nullptr) << c.what;
  }
}

// Names looked up during a calculation answer what the finder answers outside one.
TEST(GenCalc, NameLookupsMatchTheFinder) {
  TGenStrtbl table(nullptr);
  for (int32_t i = 1; i <= 300; ++i) AddRow(table, {1, "ITEM" + std::to_string(i * 7 % 307), std::to_string(i)});
  const char* names[] = {"ITEM12", "TEM3", "M29", "ITEM1", "EM2", "ITEM306", "TEM99", "IT", "ITEM0"};
  for (const char* name : names) AddRow(table, {1, "Q", std::string(name) + "*1"});
  Recalc(table);
  for (size_t k = 0; k < std::size(names); ++k) {
    const int32_t expected = table.FindFyByXM(names[k]);
    const double value = expected < 0 ? 0 : table.GenRec(expected)->zje;
    EXPECT_EQ(expected < 0, std::string(names[k]) == "ITEM0");
    EXPECT_EQ(table.GenRec(300 + static_cast<int32_t>(k))->zje, value) << names[k];
  }
}

TEST(GenCalc, FailuresMarkTheirCellOrRow) {
  TGenStrtbl table(nullptr);
  AddRows(table, {{1, "A", "1/", "NOSUCHFUNC(2)", "4"}, {1, "B", "\"text\""}});
  Recalc(table);
  const TGenStrRec& a = *table.GenRec(0);
  EXPECT_TRUE(a.JSSERR);
  EXPECT_TRUE(a.cs1.TypeFlag(kCellFlagEvalFailed));
  EXPECT_EQ(a.cs1.Value(), 0);
  EXPECT_EQ(a.cs1.Express, "NOSUCHFUNC(2)");
  EXPECT_FALSE(a.cs2.TypeFlag(kCellFlagEvalFailed));
  EXPECT_EQ(a.cs2.Value(), 4);
  // A value that is no number fails too.
  EXPECT_TRUE(table.GenRec(1)->JSSERR);
  // Mended, the marks go.
  table.GenRec(0)->jss = "2";
  table.GenRec(0)->cs1.Express = "";
  Recalc(table);
  EXPECT_FALSE(a.JSSERR);
  EXPECT_FALSE(a.cs1.TypeFlag(kCellFlagEvalFailed));
  EXPECT_EQ(a.zje, 2);
}

TEST(GenCalc, FreeColumnTotalsAndTheCountRow) {
  struct Case {
    int bit;
    double flagged, unflagged;
  } cases[] = {{8, 5, 0}, {7, 5, 5}};
  for (const Case& c : cases) {
    TGenStrtbl table(nullptr);
    table.SetFreeColumnDef(0, "甲", 2, kCellNumber, tdaRight, 0);
    table.SetFreeColumnDef(1, "乙", 2, kCellNumber, tdaRight, 0);
    table.SetColTotal(9, true);
    table.SetStatusSetBit(c.bit, true);
    AddRows(table, {{1, "T"}, {2, "C1"}, {2, "C2"}, {1, "U", "1"}, {2, "U1"}});
    for (int32_t i : {1, 2, 4})
      for (int32_t col : {9, 10}) table.GenRec(i)->SetCellExpress(col, std::to_string(i + 1));
    table.GenRec(3)->SetCellExpress(9, "100");  // a total row's own formula (it is calculated)
    Recalc(table);
    EXPECT_EQ(table.GenRec(0)->GetCellValue(9), c.flagged) << c.bit;
    EXPECT_EQ(table.GenRec(0)->GetCellValue(10), c.unflagged) << c.bit;
    EXPECT_EQ(table.GenRec(3)->GetCellValue(9), 100) << c.bit;
  }

  // The count row sums the level-1 rows above it, not the ones after it.
  TGenStrtbl table(nullptr);
  table.SetFreeColumnDef(0, "甲", 2, kCellNumber, tdaRight, 0);
  table.SetStatusSetBit(kGenStatusCountRow, true);
  AddRows(table, {{1, "A"}, {2, "A1", "4"}, {1, "B", "5"}, {1, "合计", "999"}, {1, "C", "100"}});
  table.GenRec(1)->SetCellExpress(9, "1");
  table.GenRec(2)->SetCellExpress(9, "2");
  table.GenRec(4)->SetCellExpress(9, "7");
  table.GenRec(0)->IsCountRec = true;
  table.GenRec(3)->IsCountRec = true;
  Recalc(table);
  // The last marked row is the only count row.
  EXPECT_FALSE(table.GenRec(0)->IsCountRec);
  EXPECT_EQ(table.GetCountRec(), 3);
  EXPECT_EQ(table.GenRec(3)->zje, 9);
  EXPECT_EQ(table.GenRec(3)->GetCellValue(9), 2);  // A has no own value in the column
  EXPECT_EQ(table.GenRec(3)->jss, "999");
}

TEST(GenCalc, TheRowMacroComputesTheAmount) {
  TGenStrtbl table(nullptr);
  AddRows(table, {{1, "A", "7"}, {1, "B", "7"}});
  table.SetMacroList({"FUNCTION CalcRow(I)", "IF I = 1 THEN", "RETURN X / 0", "ENDIF", "RETURN I * 10 + 3"});
  ASSERT_TRUE(table.FFyMacroLoaded);
  Recalc(table);
  EXPECT_EQ(Amounts(table), (std::vector<double>{3, 0}));
  table.SetMacroList({"FUNCTION CalcRow(I", "RETURN 1"});
  EXPECT_FALSE(table.FFyMacroLoaded);
  Recalc(table);
  EXPECT_EQ(Amounts(table), (std::vector<double>{7, 7}));
}

TEST(GenCalc, SerialNumbersByTheScheme) {
  TGenStrtbl table(nullptr);
  table.SetStatusSetBit(kGenStatusAutoRenumber, true);
  AddRows(table, {{1}, {1}, {2}, {2}, {3}, {1}});
  table.ReSetLineNum();
  std::vector<std::string> xh;
  for (int32_t i = 0; i < table.RecCount(); ++i) xh.push_back(table.GenRec(i)->xh);
  EXPECT_EQ(xh, (std::vector<std::string>{"1", "2", " 2.1", " 2.2", "  2.2.1", "3"}));

  // Without renumbering a new row gets the table-wide count of its level.
  TGenStrtbl other(nullptr);
  AddRows(other, {{1}, {2}, {1}, {2}});
  other.ReSetLineNum();
  EXPECT_EQ(other.GenRec(0)->xh, "");
  other.GenRec(2)->xh = "2";
  EXPECT_EQ(other.GetNewRecXh(other.GenRec(3)), " 2.2");
  other.AutoXhPlan().Level(1)->ReStart = false;
  EXPECT_EQ(other.GetNewRecXh(other.GenRec(3)), " 2.1");
}

TEST(GenCalc, HooksOfTheApplicationHost) {
  THostScope scope;
  TFakeAppMacroHost& host = scope.Host;
  host.Functions = {"BEFOREGENSTRTBLCALC", "AFTERGENHSRECALC"};
  TGenProject p;
  AddRows(*p.table, {{1, "A"}, {2, "B", "3*4"}});
  Recalc(*p.table);
  const std::string id = p.doc->DocNameID();
  ASSERT_EQ(host.Calls.size(), 2u);
  // Before the hook runs, the data rows it may read are calculated.
  EXPECT_EQ(host.Calls[0], "BEFOREGENSTRTBLCALC|" + id + "|GENJSB|单项工程|1|row1=12.000000");
  EXPECT_EQ(host.Calls[1], "AFTERGENHSRECALC|" + id + "|GENJSB|row1=12.000000");
  EXPECT_EQ(host.Object, p.table);
  EXPECT_EQ(p.table->GenRec(0)->zje, 12);

  // A host without the functions is not called.
  host.Functions.clear();
  Recalc(*p.table);
  EXPECT_EQ(host.Calls.size(), 2u);

  // A table outside a project runs no BEFOREGENSTRTBLCALC.
  host.Functions = {"BEFOREGENSTRTBLCALC"};
  TGenStrtbl alone(nullptr);
  Recalc(alone);
  EXPECT_EQ(host.Calls.size(), 2u);
}

TEST(GenCalc, ProjectsOpenedReadOnlyAreNotCalculated) {
  THostScope scope;
  TFakeAppMacroHost& host = scope.Host;
  host.Functions = {"BEFOREGENSTRTBLCALC", "AFTERGENHSRECALC"};
  struct Case {
    const char* value;
    bool skipped;
  } cases[] = {{"1", true}, {"是", true}, {"T", true}, {"true", true}, {"-2.5", true},
               {"0", false}, {"", false}, {"否", false}, {"F", false}};
  for (const Case& c : cases) {
    host.Calls.clear();
    TGenProject p;
    p.project.SetAttrib("G_OPENREADONLY", c.value);
    EXPECT_EQ(p.table->OpenedReadOnly(), c.skipped) << c.value;
    AddRows(*p.table, {{1, "A", "5"}});
    Recalc(*p.table);
    EXPECT_EQ(p.table->GenRec(0)->zje, c.skipped ? 0 : 5) << c.value;
    EXPECT_EQ(host.Calls.size(), c.skipped ? 0u : 2u) << c.value;
  }
}

TEST(GenCalc, DisplayFormulasAreTranslatedBeforeEvaluation) {
  testing_support::TempFolder folder;
  {
    TFormulaTrasb table;
    auto group = std::make_unique<TFormulaTrasbFlRec>();
    auto rec = std::make_unique<TFormulaTrasbRec>();
    rec->FmlaVar = "A1";
    rec->Formula = "B1*2";
    group->AddItem(std::move(rec));
    table.AddItem(std::move(group));
    table.SaveToXMLFile(folder / "SysFmlaTransb_Table.xml");
  }
  LoadSysFmlaTransbTables(folder.Path() + "/");
  TGenStrtbl table(nullptr);
  AddRows(table, {{1, "B1", "4"}, {1, "R"}});
  TGenStrRec& rec = *table.GenRec(1);
  const std::string stored = table.TransCellFormula(&rec, 7, "A1+10");
  EXPECT_EQ(stored, "B1*2+10");
  rec.SetValue(7, stored);
  rec.SetValue(5, table.TransCellFormula(&rec, 5, "LEN(\"a\\'b\") + A1"));
  EXPECT_EQ(rec.cs1.Express, "LEN(\"a\\'b\")+B1*2");
  // Text columns keep the text and get no display formula.
  EXPECT_EQ(table.TransCellFormula(&rec, 3, "A1 + 1"), "A1 + 1");
  EXPECT_EQ(table.TransCellFormula(&rec, 9, "A1"), "A1");
  Recalc(table);
  EXPECT_EQ(rec.zje, 18);
  EXPECT_EQ(rec.cs1.Value(), 3 + 8);
  TColFormulaTransb& formulas = rec.ColFormulaTransb();
  EXPECT_EQ(formulas.Count(), 2);
  EXPECT_EQ(formulas.GetColFormulaVar(7), "A1+10");

  // A formula marked faulty reads as the mark for display, while the editor offers it.
  formulas.UpdateRecJssErr(7, -1);
  EXPECT_EQ(formulas.GetColFormulaDis(7), kFormulaFaultMark);
  const int gridRow = table.TitleRows() + 1;
  EXPECT_EQ(table.GetOrgData(gridRow, table.GetDisplayNum(7)), "A1+10");
  EXPECT_EQ(table.GetOrgData(gridRow, table.GetDisplayNum(5)), "LEN(\"a\\'b\") + A1");
  EXPECT_EQ(table.GetOrgData(gridRow, table.GetDisplayNum(3)), "R");
  EXPECT_EQ(table.GetOrgData(gridRow - 1, table.GetDisplayNum(7)), "4");
  FreeSysFmlaTransbTables();
}

TEST(GenCalc, DataChangesRecalculateUnlessSwitchedOff) {
  TGenStrtbl table(nullptr);
  AddRows(table, {{1, "A", "2"}});
  table.DataChanged(1, 7);
  EXPECT_EQ(table.GenRec(0)->zje, 2);
  EXPECT_TRUE(table.Changed());
  table.NoReCalced = true;
  table.GenRec(0)->jss = "3";
  table.DataChanged(1, 7);
  EXPECT_EQ(table.GenRec(0)->zje, 2);
  EXPECT_FALSE(table.Calculated());
  table.NoReCalced = false;
  table.ReCalc();
  EXPECT_EQ(table.GenRec(0)->zje, 3);
  TDocMessage message;
  message.msg = GSM_UNCALCULATED;
  table.DispatchMsg(nullptr, message);
  EXPECT_FALSE(table.Calculated());

  // Lookups outside a calculation.
  table.GenRec(0)->xh = "1";
  EXPECT_EQ(table.GetValueByXh("1", -1), 3);
  EXPECT_EQ(table.GetValueByXh("2", -1), 0);
  double value = 0;
  EXPECT_TRUE(table.GetValueByXm("A", -1, value));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(table.GetValueByXm("A", 30, value));
  EXPECT_FALSE(table.GetValueByXm("Q", -1, value));
  Variant v;
  EXPECT_TRUE(table.ExpGetValue("F1", v));
  EXPECT_FALSE(table.ExpGetValue("V1", v));  // only while a row is calculated
}

}  // namespace
