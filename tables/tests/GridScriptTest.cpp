#include "tables/grid/GridTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TestGridTable.h"
#include "macro/Macro.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/TestFolders.h"

using testing_support::ReadTextFile;
using testing_support::TempFolder;

namespace {

// A table whose row and column counts a script may set.
class TScriptGridTable : public TTestGridTable {
public:
  int ColsSet = -1;
  void SetRowCount(int n) override { Rows = n; }
  void SetColCount(int n) override { ColsSet = n; }
  int GetColCount() override { return ColsSet >= 0 ? ColsSet : TTestGridTable::GetColCount(); }
};

struct ScriptTable {
  TRecordingGridView view;
  TScriptGridTable table;
  TTestGridTable partner;
  ScriptTable() {
    view.SetRowCount(50);
    table.Rows = 49;
    table.SetView(&view);
    table.SetSynTable(&partner);
    table.SetCell(1, 2, "abc");
    // Names the grid table does not take with these counts reach the page's own script.
    table.SetMacroList({"FUNCTION CELLS(A, B, C)", "RETURN \"base3\"", "FUNCTION ENABLEDBOTTOMLINE(A)",
                        "RETURN \"base1\"", "FUNCTION SETFIXCOLS(A, B)", "RETURN \"base2\""});
  }
};

Variant V(const char* text) { return Variant(std::string(text)); }
Variant V(int value) { return Variant(int32_t(value)); }
Variant V(bool value) { return Variant(value); }

constexpr int kHuge = 2147483647;

TEST(GridScript, FunctionsAnswerWithTheirArgumentCountsAndPassOtherwise) {
  ScriptTable s;
  TScriptGridTable& t = s.table;
  ASSERT_TRUE(t.MacroLoaded()) << t.Macro().ErrorMessage();
  TempFolder dir;
  const std::string html = dir / "t.html", csv = dir / "t.csv";
  const std::string unwritable = dir / "missing/t.csv";
  const Variant none;  // "not handled"

  struct Case {
    const char* Name;
    std::vector<Variant> Args;
    Variant Expected;  // empty: the call is not the grid table's (nor the script's)
    std::function<void()> Check = nullptr;
  };
  const Case cases[] = {
      {"FORMULAS", {V(1), V(2)}, V("abc")},
      {"CELLS", {V(1), V(2)}, V("abc")},
      {"CELLS", {V(1), V(2), V(3)}, V("base3")},
      {"FORMULAS", {V(1)}, none},
      {"SETCELLS", {V(1), V(3), V("x")}, V(true), [&] { EXPECT_EQ(t.GetOrgData(1, 3), "x"); }},
      {"DISPLAY", {}, V(true)},
      {"ROWCOUNT", {}, V(49)},
      {"ROWCOUNT", {V(1)}, none},
      {"TITLEROWS", {}, V(1)},
      {"COLCOUNT", {}, V(5)},
      {"SETROWCOUNT", {V(30)}, V(49), [&] { EXPECT_EQ(t.Rows, 30); }},
      {"SETROWCOUNT", {V(kHuge)}, V(30), [&] { EXPECT_EQ(t.Rows, 1048576); }},
      {"SETROWCOUNT", {V(-5)}, V(1048576), [&] { EXPECT_EQ(t.Rows, 0); }},
      {"SETCOLCOUNT", {V(kHuge)}, V(5), [&] { EXPECT_EQ(t.ColsSet, 16384); }},
      {"SETCOLCOUNT", {V(5)}, V(16384)},
      {"SETGRIDROWCOUNT", {V(60)}, V(50), [&] { EXPECT_EQ(s.view.RowCount(), 60); EXPECT_EQ(t.Rows, 60); }},
      {"SETGRIDROWCOUNT", {V(kHuge)}, V(60), [&] { EXPECT_EQ(s.view.RowCount(), 1048576); }},
      {"SETGRIDROWCOUNT", {V(50)}, V(1048576), [&] { EXPECT_EQ(t.Rows, 50); }},
      {"SETFIXCOLS", {V(2)}, V(1), [&] {
         EXPECT_EQ(s.view.FixedCols(), 2);
         EXPECT_EQ(s.view.ShowGrayCols(), 2);
       }},
      {"SETFIXCOLS", {V(1), V(0), V(true)}, V(2), [&] {
         EXPECT_EQ(s.view.FixedCols(), 1);
         EXPECT_EQ(s.view.ShowGrayCols(), 0);
         EXPECT_TRUE(s.view.ShowFixedEdit());
       }},
      {"SETFIXCOLS", {V(1), V(1)}, V("base2")},
      {"SETFIXCOLS", {V(0), V(0), V(false)}, V(1)},
      {"SETPOS", {V(3), V(2)}, V(true)},
      {"ROW", {}, V(3)},
      {"COL", {}, V(2)},
      {"SETCURPOS", {V(5), V(1)}, V(true), [&] { EXPECT_EQ(s.view.Row(), 5); EXPECT_EQ(s.view.Col(), 1); }},
      {"SETCURPOS", {V(500), V(1)}, V(false), [&] { EXPECT_EQ(s.view.Row(), 5); }},
      {"INSERT", {}, V(false)},
      {"DELETE", {}, V(false)},
      {"CLEAR", {}, V(0)},
      {"SETSELECTED", {V(2), V(1)}, V(false)},
      {"SELECTED", {V(2), V(1)}, V(true)},
      {"SELECTED", {}, V(false)},
      {"SELECTED", {V(2)}, none},
      {"EXPORT", {V(html.c_str()), V("html")}, V(0),
       [&] { EXPECT_NE(ReadTextFile(html).find("<table"), std::string::npos); }},
      {"EXPORT", {V(csv.c_str()), V("txt")}, V(0),
       [&] { EXPECT_NE(ReadTextFile(csv).find("abc,"), std::string::npos); }},
      {"EXPORT", {V(unwritable.c_str()), V("csv")}, V(false)},
      {"EXPORT", {V(csv.c_str())}, none},
      {"HIDECOL", {V(4)}, V(true)},
      {"DISPLAYCOL", {V(4)}, V(-4)},
      {"FIELDNUM", {V(-4)}, V(4)},
      {"DISPCOLCOUNT", {}, V(4)},
      {"SHOWCOL", {V(4)}, V(true), [&] { EXPECT_EQ(t.GetDisplayNum(4), 4); }},
      {"FIELDLABEL", {V(1)}, V("列1")},
      {"SETFIELDLABEL", {V(1), V("单价")}, V("列1"), [&] { EXPECT_EQ(t.GetFieldLabel(1), "单价"); }},
      {"FIELDLABEL", {V(9)}, V("")},
      {"SETFIELDWIDTH", {V(1), V(kHuge)}, V(80)},
      {"SETFIELDWIDTH", {V(1), V(120)}, V(8192)},
      {"SETFIELDWIDTH", {V(9), V(120)}, V(-1)},
      {"SETFIELDALIGN", {V(1), V("r")}, V(0)},
      {"SETFIELDALIGN", {V(1), V("M")}, V(2)},
      {"SETFIELDDEC", {V(1), V(4)}, V(2)},
      {"SETFIELDDEC", {V(1), V(70000)}, V(4)},
      {"SETFIELDDEC", {V(1), V(2)}, V(32767)},
      {"SETFIELDDEC", {V(9), V(4)}, V(-1)},
      {"MOVEFIELD", {V(0), V(1)}, V(true), [&] { EXPECT_EQ(t.GetDisplayNum(0), 1); }},
      {"GETMEMOVAL", {V(1), V(1)}, V("")},
      {"GETMEMOTXT", {V(1), V(1)}, V("")},
      {"GETMEMOEXP", {V(1), V(1), V("1+1")}, V("")},
      {"GETATTRIBVAL", {V(1), V(1)}, V("")},
      {"SETATTRIBVAL", {V(1), V(1), V("x")}, V(kMemoNoRecord)},
      {"SETATTRIBVAL", {V(1), V(1), V(1), V(2)}, V(kMemoNoRecord)},
      {"SETATTRIBVAL", {V(1), V(1), V("x"), V(1), V(2)}, V(kMemoNoRecord)},
      {"SETATTRIBVAL", {V(1), V(1)}, none},
      {"CLEARATTRIB", {V(1), V(1)}, V(kMemoNoRecord)},
      {"SETATTRDSPCOLOR", {V(true)}, V(false), [&] { EXPECT_TRUE(t.AttribForDspColor()); }},
      {"SETAMENDMENT", {V(true)}, V(false), [&] { EXPECT_TRUE(t.InAmendment()); }},
      {"GETAMENDMENTTEXT", {V(1), V(1)}, V("")},
      {"CLEARAMENDMENT", {}, V(false)},
      {"SETROWHEIGHT", {V(2), V(40)}, V(16), [&] {
         EXPECT_EQ(s.view.RowHeights(2), 40);
         EXPECT_EQ(std::count(s.partner.Received.begin(), s.partner.Received.end(), GTM_SYNROWHEIGHT), 1);
       }},
      {"SETROWHEIGHT", {V(2), V(kHuge)}, V(40), [&] { EXPECT_EQ(s.view.RowHeights(2), 8192); }},
      {"SETROWHEIGHT", {V(2), V(-3)}, V(8192), [&] { EXPECT_EQ(s.view.RowHeights(2), 0); }},
      {"SETROWHEIGHT", {V(900), V(20)}, V(0)},
      {"SETDEFAULTHI", {V(20)}, V(16), [&] { EXPECT_EQ(s.view.DefaultRowHeight(), 20); }},
      {"SETDEFAULTHI", {V(kHuge)}, V(20), [&] { EXPECT_EQ(s.view.DefaultRowHeight(), 8192); }},
      {"SETAUTOSPLITCELL", {V(true)}, V(false), [&] { EXPECT_TRUE(t.AutoSplitCell()); }},
      {"SETAUTOROWHEIGHT", {V(true)}, V(false), [&] { EXPECT_TRUE(t.AutoRowHeight()); }},
      {"IDCURFIXEDCELL", {V(false)}, V(true), [&] { EXPECT_FALSE(t.IdCurFixedCell()); }},
      {"ENABLEDBOTTOMLINE", {V(true), V(0)}, V(false), [&] { EXPECT_TRUE(t.EnabledBottomLine()); }},
      {"ENABLEDBOTTOMLINE", {V(true)}, V("base1")},
      {"SETBOTTOMTEXT", {V(1), V("合计")}, V(true)},
      {"GETBOTTOMTEXT", {V(1)}, V("合计")},
      {"MERGEONETITLECELL", {V(0), V(0), V(2), V(1), V("标题")}, V(false), [&] {
         const TMergeTitleInfos* m = t.FindMergeTitle(1, 0);
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->FTitle, "标题");
         EXPECT_EQ(m->FHorAlign, halCenter);
         EXPECT_EQ(m->FVertAlign, valCenter);
       }},
      {"MERGEONETITLECELL", {V(2), V(0), V(kHuge), V(1), V("宽"), V(0), V(2)}, V(false), [&] {
         const TMergeTitleInfos* m = t.FindMergeTitle(2, 0);
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->FExpandCols, 16384);
         EXPECT_EQ(m->FHorAlign, halLeft);
         EXPECT_EQ(m->FVertAlign, valBottom);
       }},
      {"MERGEONETITLECELL", {V(2), V(0), V(1), V(1), V("x"), V(0)}, none},
      {"CLEARONETITLECELL", {}, V(false), [&] { EXPECT_EQ(t.FindMergeTitle(1, 0), nullptr); }},
      {"NOSUCHFUNCTION", {}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + "/" + std::to_string(c.Args.size()));
    TVarList args(c.Args.begin(), c.Args.end());
    Variant value;
    const bool handled = t.ExpGetFunc(c.Name, args, value);
    ASSERT_EQ(handled, !c.Expected.IsEmpty());
    if (!handled) continue;
    EXPECT_EQ(value.VarType(), c.Expected.VarType());
    EXPECT_EQ(value.AsString(), c.Expected.AsString());
    if (c.Check) c.Check();
  }
}

TEST(GridScript, WithoutGridTheSizeFunctionsAnswerTheirDefaults) {
  TScriptGridTable t;
  t.Rows = 9;
  struct Case {
    const char* Name;
    std::vector<Variant> Args;
    Variant Expected;
  } cases[] = {
      {"SETFIXCOLS", {V(1)}, V(-1)},
      {"SETCURPOS", {V(1), V(1)}, V(false)},
      {"SETGRIDROWCOUNT", {V(4)}, V(-1)},
      {"SETROWHEIGHT", {V(1), V(30)}, V(0)},
      {"SETDEFAULTHI", {V(30)}, V(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVarList args(c.Args.begin(), c.Args.end());
    Variant value;
    ASSERT_TRUE(t.ExpGetFunc(c.Name, args, value));
    EXPECT_EQ(value.AsString(), c.Expected.AsString());
  }
  EXPECT_EQ(t.Rows, 4);  // the table's row count follows even without grid
}

TEST(GridScript, TheTablesOwnScriptReachesTheGridFunctions) {
  ScriptTable s;
  s.table.SetMacroList({"FUNCTION T()", "SETROWHEIGHT(3, 33)", "RETURN STR(ROWCOUNT() * 100 + TITLEROWS()) + CELLS(1, 2)"});
  ASSERT_TRUE(s.table.MacroLoaded()) << s.table.Macro().ErrorMessage();
  Variant result;
  ASSERT_TRUE(s.table.CallMacro("T", {}, result)) << s.table.Macro().ErrorMessage();
  EXPECT_EQ(result.AsString(), "4901abc");
  EXPECT_EQ(s.view.RowHeights(3), 33);
}

}  // namespace
