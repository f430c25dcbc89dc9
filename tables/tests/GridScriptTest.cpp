#include "tables/grid/GridTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TestGridTable.h"
#include "macro/lang/Macro.h"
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

Variant VB(const char* text) { return Variant(std::string(text)); }
Variant VB(int value) { return Variant(int32_t(value)); }
Variant VB(bool value) { return Variant(value); }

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
      {"FORMULAS", {VB(1), VB(2)}, VB("abc")},
      {"CELLS", {VB(1), VB(2)}, VB("abc")},
      {"CELLS", {VB(1), VB(2), VB(3)}, VB("base3")},
      {"FORMULAS", {VB(1)}, none},
      {"SETCELLS", {VB(1), VB(3), VB("x")}, VB(true), [&] { EXPECT_EQ(t.GetOrgData(1, 3), "x"); }},
      {"DISPLAY", {}, VB(true)},
      {"ROWCOUNT", {}, VB(49)},
      {"ROWCOUNT", {VB(1)}, none},
      {"TITLEROWS", {}, VB(1)},
      {"COLCOUNT", {}, VB(5)},
      {"SETROWCOUNT", {VB(30)}, VB(49), [&] { EXPECT_EQ(t.Rows, 30); }},
      {"SETROWCOUNT", {VB(kHuge)}, VB(30), [&] { EXPECT_EQ(t.Rows, 1048576); }},
      {"SETROWCOUNT", {VB(-5)}, VB(1048576), [&] { EXPECT_EQ(t.Rows, 0); }},
      {"SETCOLCOUNT", {VB(kHuge)}, VB(5), [&] { EXPECT_EQ(t.ColsSet, 16384); }},
      {"SETCOLCOUNT", {VB(5)}, VB(16384)},
      {"SETGRIDROWCOUNT", {VB(60)}, VB(50), [&] { EXPECT_EQ(s.view.RowCount(), 60); EXPECT_EQ(t.Rows, 60); }},
      {"SETGRIDROWCOUNT", {VB(kHuge)}, VB(60), [&] { EXPECT_EQ(s.view.RowCount(), 1048576); }},
      {"SETGRIDROWCOUNT", {VB(50)}, VB(1048576), [&] { EXPECT_EQ(t.Rows, 50); }},
      {"SETFIXCOLS", {VB(2)}, VB(1), [&] {
         EXPECT_EQ(s.view.FixedCols(), 2);
         EXPECT_EQ(s.view.ShowGrayCols(), 2);
       }},
      {"SETFIXCOLS", {VB(1), VB(0), VB(true)}, VB(2), [&] {
         EXPECT_EQ(s.view.FixedCols(), 1);
         EXPECT_EQ(s.view.ShowGrayCols(), 0);
         EXPECT_TRUE(s.view.ShowFixedEdit());
       }},
      {"SETFIXCOLS", {VB(1), VB(1)}, VB("base2")},
      {"SETFIXCOLS", {VB(0), VB(0), VB(false)}, VB(1)},
      {"SETPOS", {VB(3), VB(2)}, VB(true)},
      {"ROW", {}, VB(3)},
      {"COL", {}, VB(2)},
      {"SETCURPOS", {VB(5), VB(1)}, VB(true), [&] { EXPECT_EQ(s.view.Row(), 5); EXPECT_EQ(s.view.Col(), 1); }},
      {"SETCURPOS", {VB(500), VB(1)}, VB(false), [&] { EXPECT_EQ(s.view.Row(), 5); }},
      {"INSERT", {}, VB(false)},
      {"DELETE", {}, VB(false)},
      {"CLEAR", {}, VB(0)},
      {"SETSELECTED", {VB(2), VB(1)}, VB(false)},
      {"SELECTED", {VB(2), VB(1)}, VB(true)},
      {"SELECTED", {}, VB(false)},
      {"SELECTED", {VB(2)}, none},
      {"EXPORT", {VB(html.c_str()), VB("html")}, VB(0),
       [&] { EXPECT_NE(ReadTextFile(html).find("<table"), std::string::npos); }},
      {"EXPORT", {VB(csv.c_str()), VB("txt")}, VB(0),
       [&] { EXPECT_NE(ReadTextFile(csv).find("abc,"), std::string::npos); }},
      {"EXPORT", {VB(unwritable.c_str()), VB("csv")}, VB(false)},
      {"EXPORT", {VB(csv.c_str())}, none},
      {"HIDECOL", {VB(4)}, VB(true)},
      {"DISPLAYCOL", {VB(4)}, VB(-4)},
      {"FIELDNUM", {VB(-4)}, VB(4)},
      {"DISPCOLCOUNT", {}, VB(4)},
      {"SHOWCOL", {VB(4)}, VB(true), [&] { EXPECT_EQ(t.GetDisplayNum(4), 4); }},
      {"FIELDLABEL", {VB(1)}, VB("列1")},
      {"SETFIELDLABEL", {VB(1), VB("单价")}, VB("列1"), [&] { EXPECT_EQ(t.GetFieldLabel(1), "单价"); }},
      {"FIELDLABEL", {VB(9)}, VB("")},
      {"SETFIELDWIDTH", {VB(1), VB(kHuge)}, VB(80)},
      {"SETFIELDWIDTH", {VB(1), VB(120)}, VB(8192)},
      {"SETFIELDWIDTH", {VB(9), VB(120)}, VB(-1)},
      {"SETFIELDALIGN", {VB(1), VB("r")}, VB(0)},
      {"SETFIELDALIGN", {VB(1), VB("M")}, VB(2)},
      {"SETFIELDDEC", {VB(1), VB(4)}, VB(2)},
      {"SETFIELDDEC", {VB(1), VB(70000)}, VB(4)},
      {"SETFIELDDEC", {VB(1), VB(2)}, VB(32767)},
      {"SETFIELDDEC", {VB(9), VB(4)}, VB(-1)},
      {"MOVEFIELD", {VB(0), VB(1)}, VB(true), [&] { EXPECT_EQ(t.GetDisplayNum(0), 1); }},
      {"GETMEMOVAL", {VB(1), VB(1)}, VB("")},
      {"GETMEMOTXT", {VB(1), VB(1)}, VB("")},
      {"GETMEMOEXP", {VB(1), VB(1), VB("1+1")}, VB("")},
      {"GETATTRIBVAL", {VB(1), VB(1)}, VB("")},
      {"SETATTRIBVAL", {VB(1), VB(1), VB("x")}, VB(kMemoNoRecord)},
      {"SETATTRIBVAL", {VB(1), VB(1), VB(1), VB(2)}, VB(kMemoNoRecord)},
      {"SETATTRIBVAL", {VB(1), VB(1), VB("x"), VB(1), VB(2)}, VB(kMemoNoRecord)},
      {"SETATTRIBVAL", {VB(1), VB(1)}, none},
      {"CLEARATTRIB", {VB(1), VB(1)}, VB(kMemoNoRecord)},
      {"SETATTRDSPCOLOR", {VB(true)}, VB(false), [&] { EXPECT_TRUE(t.AttribForDspColor()); }},
      {"SETAMENDMENT", {VB(true)}, VB(false), [&] { EXPECT_TRUE(t.InAmendment()); }},
      {"GETAMENDMENTTEXT", {VB(1), VB(1)}, VB("")},
      {"CLEARAMENDMENT", {}, VB(false)},
      {"SETROWHEIGHT", {VB(2), VB(40)}, VB(16), [&] {
         EXPECT_EQ(s.view.RowHeights(2), 40);
         EXPECT_EQ(std::count(s.partner.Received.begin(), s.partner.Received.end(), GTM_SYNROWHEIGHT), 1);
       }},
      {"SETROWHEIGHT", {VB(2), VB(kHuge)}, VB(40), [&] { EXPECT_EQ(s.view.RowHeights(2), 8192); }},
      {"SETROWHEIGHT", {VB(2), VB(-3)}, VB(8192), [&] { EXPECT_EQ(s.view.RowHeights(2), 0); }},
      {"SETROWHEIGHT", {VB(900), VB(20)}, VB(0)},
      {"SETDEFAULTHI", {VB(20)}, VB(16), [&] { EXPECT_EQ(s.view.DefaultRowHeight(), 20); }},
      {"SETDEFAULTHI", {VB(kHuge)}, VB(20), [&] { EXPECT_EQ(s.view.DefaultRowHeight(), 8192); }},
      {"SETAUTOSPLITCELL", {VB(true)}, VB(false), [&] { EXPECT_TRUE(t.AutoSplitCell()); }},
      {"SETAUTOROWHEIGHT", {VB(true)}, VB(false), [&] { EXPECT_TRUE(t.AutoRowHeight()); }},
      {"IDCURFIXEDCELL", {VB(false)}, VB(true), [&] { EXPECT_FALSE(t.IdCurFixedCell()); }},
      {"ENABLEDBOTTOMLINE", {VB(true), VB(0)}, VB(false), [&] { EXPECT_TRUE(t.EnabledBottomLine()); }},
      {"ENABLEDBOTTOMLINE", {VB(true)}, VB("base1")},
      {"SETBOTTOMTEXT", {VB(1), VB("合计")}, VB(true)},
      {"GETBOTTOMTEXT", {VB(1)}, VB("合计")},
      {"MERGEONETITLECELL", {VB(0), VB(0), VB(2), VB(1), VB("标题")}, VB(false), [&] {
         const TMergeTitleInfos* m = t.FindMergeTitle(1, 0);
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->FTitle, "标题");
         EXPECT_EQ(m->FHorAlign, halCenter);
         EXPECT_EQ(m->FVertAlign, valCenter);
       }},
      {"MERGEONETITLECELL", {VB(2), VB(0), VB(kHuge), VB(1), VB("宽"), VB(0), VB(2)}, VB(false), [&] {
         const TMergeTitleInfos* m = t.FindMergeTitle(2, 0);
         ASSERT_NE(m, nullptr);
         EXPECT_EQ(m->FExpandCols, 16384);
         EXPECT_EQ(m->FHorAlign, halLeft);
         EXPECT_EQ(m->FVertAlign, valBottom);
       }},
      {"MERGEONETITLECELL", {VB(2), VB(0), VB(1), VB(1), VB("x"), VB(0)}, none},
      {"CLEARONETITLECELL", {}, VB(false), [&] { EXPECT_EQ(t.FindMergeTitle(1, 0), nullptr); }},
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
      {"SETFIXCOLS", {VB(1)}, VB(-1)},
      {"SETCURPOS", {VB(1), VB(1)}, VB(false)},
      {"SETGRIDROWCOUNT", {VB(4)}, VB(-1)},
      {"SETROWHEIGHT", {VB(1), VB(30)}, VB(0)},
      {"SETDEFAULTHI", {VB(30)}, VB(0)},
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
