// The script functions of cell report tables, called by report macros run by the interpreter
// and directly through ExpGetFunc.
#include <gtest/gtest.h>

#include "base/core/services/LogServer.h"
#include "base/core/streams/MemoryStreams.h"
#include "macro/funcs/SupperMacro.h"
#include "print/tables/PrintTable.h"
#include "testsupport/LevelRecordingLog.h"
#include "PrintTableTestSupport.h"

namespace {

// A report script: three columns, titles, a heading, lines of every kind, a page break,
// totals, a merge directive and the feature-text filter.
constexpr const char* kScriptReport = R"MAS(FUNCTION BUILD()
X := ADDFIELD(1, 20, "L", 1, "序号")
X := ADDFIELD(2, 40, "m", 0, "项目名称")
X := ADDFIELD(3, 24, "R", 2, "金额")
X := SETTITLE("分部分项工程量清单", "(投标报价)")
X := SETTOP("工程名称:教学楼", "第%页%页")
X := SETBOTTOM("编制人:", "")
H := JOINCELL(3, "项目", 1, 2)
X := ADDLINE("1|挖一般土方|1200.50")
X := ADDLINEEX("2|现浇混凝土矩形柱及其模板支撑体系安装|88", "", 1)
X := ADDNEWPAGE("第二部分", "PAGEMAC", "P2", "措施项目")
X := ADDLINE("&&本页小计|x|y", "N")
X := ADDTOTALCOL(2, 2)
X := ADDMERGERDEF("合计", "0,1", "0.2")
X := GENUSERMERGER()
RETURN TRANSQDTZ("材质:钢" + CRLF + "规格:" + CRLF + "备注", 9)
)MAS";

class PrintTableScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    Setup.WriteSystemFile("PRINT.MAS", kScriptReport);
    Table = std::make_unique<TPrintTable>(nullptr);
    Table->SetPrintEnv(Setup.Env());
    ASSERT_TRUE(Table->MacroLoad());
  }
  // Calls a table function directly; the value in `value`.
  bool Call(const std::string& name, TVarList args, Variant* value = nullptr) {
    Variant v;
    const bool handled = Table->ExpGetFunc(name, args, v);
    if (value) *value = v;
    return handled;
  }
  print_test::TPrintSetupScope Setup;
  std::unique_ptr<TPrintTable> Table;
};


}  // namespace

TEST_F(PrintTableScriptTest, AReportScriptBuildsTheTableThatSavesAndLoadsEqual) {
  TPrintTable& t = *Table;
  Variant result;
  ASSERT_TRUE(t.CallMacroFuncEx("BUILD", {}, result)) << t.PrintMacro().ErrorMessage();
  EXPECT_EQ(result.AsString(), "钢");

  ASSERT_EQ(t.Fields.size(), 3u);
  EXPECT_EQ(t.Fields[0]->Align, ftLeft);
  EXPECT_EQ(t.Fields[1]->Align, ftMid);  // "m": centred
  EXPECT_EQ(t.Fields[2]->Align, ftRight);
  EXPECT_EQ(t.Fields[2]->FNum, 3);
  EXPECT_EQ(t.fwidth, 84);
  EXPECT_EQ(t.title, "分部分项工程量清单");
  EXPECT_EQ(t.title2, "(投标报价)");
  EXPECT_EQ(t.topb2, "第%页%页");
  ASSERT_EQ(t.Cells.size(), 5u);
  EXPECT_EQ(t.Cells[3]->Caption(), "项目");
  EXPECT_EQ(t.Cells[3]->fwidth, 64);
  EXPECT_EQ(t.Cells[3]->fheight, 3);
  // The heading over cells 1 and 2 is cell 3. ADDMERGERDEF with lines 0.2 (raised to 0.5):
  // a heading 4 quarters high over cells 0 and 1.
  EXPECT_EQ(t.Cells[4]->Caption(), "合计");
  EXPECT_EQ(t.Cells[4]->fheight, 4);
  EXPECT_EQ(t.Cells[4]->fwidth, 60);
  // The lines: one, a wrapped group of two (40 quarters hold 37 units: 9 of the 18
  // characters a line), a page break and a text line.
  ASSERT_EQ(t.AddedLineCount(), 5);
  EXPECT_EQ(t.AddedLine(2)[1], "其模板支撑体系安装");
  EXPECT_EQ(t.AddedLine(0), (std::vector<std::string>{"1", "挖一般土方", "1200.50"}));
  const int last = t.AddedLineCount() - 1;
  EXPECT_EQ(t.AddedLine(last), (std::vector<std::string>{"本页小计", "x"}));
  EXPECT_EQ(t.AddedLineCtrl(last), "N");
  const auto& page = t.AddedLine(last - 1);
  ASSERT_EQ(page.size(), 7u);
  EXPECT_EQ(page[3], "第二部分");
  EXPECT_EQ(page[6], "措施项目");
  EXPECT_EQ(t.AddedLineFlags(1) & alfWrapFirst, alfWrapFirst);
  EXPECT_EQ(t.AddedLineFlags(last - 2) & alfWrapLast, alfWrapLast);
  EXPECT_EQ(t.Total().ColCount(), 1);

  const std::string bytes = print_test::StreamBytes(t);
  TPrintTable back(nullptr);
  back.SetPrintEnv(Setup.Env());
  print_test::TBytesStream s(bytes);
  back.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(print_test::StreamBytes(back), bytes);
  EXPECT_EQ(back.title2, "(投标报价)");
  ASSERT_EQ(back.Cells.size(), 5u);
  EXPECT_EQ(back.Cells[4]->Caption(), "合计");
  EXPECT_EQ(back.Fields[1]->Align, ftMid);
}

TEST_F(PrintTableScriptTest, CallsWithBadNumbersOrCountsAreNotHandled) {
  for (const char* c : {"甲", "乙", "丙"}) Table->Add(20, ftLeft, 0, {}, c);
  const size_t cells = Table->Cells.size();
  struct Case {
    const char* name;
    TVarList args;
  };
  const Case cases[] = {
      {"JOINCELL", {Variant(3), Variant("x"), Variant(0), Variant(int32_t(cells))}},  // the count itself
      {"JOINCELL", {Variant(3), Variant("x"), Variant(-1), Variant(1)}},
      {"COMBINECELL", {Variant(0), Variant(7)}},
      {"SPLITCELL", {Variant(3), Variant(2), Variant("x")}},
      {"VSPLITCELL", {Variant(-1), Variant(2), Variant("x")}},
      {"SETCELL", {Variant(kAddCellBase), Variant("x")}},
      {"SETCELLBOUND", {Variant(9), Variant("DDDD")}},
      {"ADDTOTALCOL", {Variant(3), Variant(2)}},
      {"ADDTOTALCOL", {Variant(-1), Variant(2)}},
      {"ADDTOTALTEXT", {Variant(5), Variant("合计")}},
      {"SETTITLE", {Variant("a"), Variant("b"), Variant("c")}},  // three arguments: passed on
      {"ADDNEWPAGE", {Variant("a"), Variant("b")}},
      {"ADDFIELD", {Variant(1), Variant(2), Variant("L"), Variant(0)}},
      {"PAGEWIDTH", {Variant(1)}},
      {"NOSUCHFUNCTION", {}},
  };
  for (const Case& c : cases) EXPECT_FALSE(Call(c.name, c.args)) << c.name;
  EXPECT_EQ(Table->Cells.size(), cells);
  EXPECT_EQ(Table->Cells[0]->fheight, 7);
  EXPECT_EQ(Table->Total().ColCount(), 0);
  EXPECT_EQ(Table->AddedLineCount(), 0);

  // The interpreter reports a call no table answers: the run fails, nothing changes.
  Setup.WriteSystemFile("BAD.MAS", "FUNCTION BAD()\nX := JOINCELL(3, \"x\", 0, 3)\nRETURN 1\n");
  Variant v;
  EXPECT_FALSE(Table->CallMacroFuncEx("BAD", {}, v));
  EXPECT_EQ(Table->Cells.size(), cells);

  // A merge directive naming a cell the head lacks is refused when it is applied, and logged.
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog());
  Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
  Variant position;
  EXPECT_TRUE(Call("ADDMERGERDEF", {Variant("x"), Variant("0,9")}, &position));
  EXPECT_EQ(position.AsInteger(), 0);
  EXPECT_TRUE(Call("ADDFIELDDEF", {Variant(1), Variant("R")}, &position));
  EXPECT_EQ(position.AsInteger(), 1);
  EXPECT_TRUE(Call("GENUSERMERGER", {}));
  Bindings().Unbind<BLogServer>();
  EXPECT_EQ(Table->Cells.size(), cells);
  EXPECT_EQ(Table->Fields[1]->Align, ftRight);
  EXPECT_EQ(log->Entries().size(), 1u);
}

TEST_F(PrintTableScriptTest, SwitchesSettersAndDefinitions) {
  TPrintTable& t = *Table;
  Variant v;
  // ADDFIELD alignment letters: M and R in either case, anything else left.
  for (const char* a : {"m", "M", "r", "x", ""})
    ASSERT_TRUE(Call("ADDFIELD", {Variant(0), Variant(10), Variant(a), Variant(0), Variant("c")}));
  EXPECT_EQ(t.Fields[0]->Align, ftMid);
  EXPECT_EQ(t.Fields[1]->Align, ftMid);
  EXPECT_EQ(t.Fields[2]->Align, ftRight);
  EXPECT_EQ(t.Fields[3]->Align, ftLeft);
  EXPECT_EQ(t.Fields[4]->Align, ftLeft);

  // Switches answer their previous value.
  ASSERT_TRUE(Call("SETAUTOSPLITSTR", {Variant(true)}, &v));
  EXPECT_FALSE(v.AsBoolean());
  ASSERT_TRUE(Call("SETAUTOSPLITSTR", {Variant(false)}, &v));
  EXPECT_TRUE(v.AsBoolean());
  ASSERT_TRUE(Call("SETTITLETOP", {Variant(6)}, &v));
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_EQ(t.HeaderAddHeight(), 6);
  ASSERT_TRUE(Call("SETTITLELINECNT", {Variant(3.5)}, &v));
  EXPECT_DOUBLE_EQ(v.AsDouble(), 2.0);
  ASSERT_TRUE(Call("SETBGMYBOTTOM", {Variant(false)}, &v));
  EXPECT_TRUE(v.AsBoolean());
  EXPECT_FALSE(t.DrawBgMyBottom);

  // Field alignment and width by index.
  ASSERT_TRUE(Call("SETFIELDALIGN", {Variant(3), Variant("r")}, &v));
  EXPECT_EQ(v.AsString(), "L");
  ASSERT_TRUE(Call("SETFIELDALIGN", {Variant(9), Variant("r")}, &v));
  EXPECT_EQ(v.AsString(), "");
  ASSERT_TRUE(Call("SETFIELDWIDTH", {Variant(0), Variant(16)}, &v));
  EXPECT_EQ(v.AsInteger(), 10);
  ASSERT_TRUE(Call("SETFIELDWIDTH", {Variant(0), Variant(0)}, &v));
  EXPECT_EQ(v.AsInteger(), 0);

  // Totals: ADDTOTALTEXT with two arguments gives all three texts the same value.
  ASSERT_TRUE(Call("ADDTOTALTEXT", {Variant(1), Variant("合计")}));
  const TTotalRec* rec = t.Total().GetTotalRec(0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->txt, "合计");
  EXPECT_EQ(rec->pgtxt, "合计");
  EXPECT_EQ(rec->pgtxt2, "合计");
  ASSERT_TRUE(Call("SETPAGETOTAL", {Variant(true)}));
  EXPECT_TRUE(t.Total().HaveSubTotal);
  ASSERT_TRUE(Call("CLEARTOTAL", {}));
  EXPECT_EQ(t.Total().ColCount(), 0);

  // Added cells, page macro defaults and the watermark in any letter case.
  ASSERT_TRUE(Call("ADDCELL", {Variant(-1), Variant(0), Variant(20), Variant(4), Variant("附")}, &v));
  EXPECT_EQ(v.AsInteger(), kAddCellBase);
  ASSERT_TRUE(Call("SETCELL", {Variant(kAddCellBase), Variant("附注")}));
  EXPECT_EQ(t.AddCells()[0]->text, "附注");
  ASSERT_TRUE(Call("SETCELLSTYLE", {Variant(kAddCellBase), Variant("r"), Variant("黑体"), Variant(6)}));
  EXPECT_EQ(t.AddCells()[0]->Align, ftRight);
  EXPECT_EQ(t.AddCells()[0]->FontSize, 6);
  ASSERT_TRUE(Call("SETPAGEMACRO", {Variant("PM"), Variant("X")}));
  ASSERT_TRUE(Call("ADDNEWPAGE", {Variant("下一页")}));
  EXPECT_EQ(t.AddedLine(0)[t.Fields.size() + 1], "PM");
  ASSERT_TRUE(Call("addwatermark", {Variant(10), Variant(20), Variant("w.png")}));
  EXPECT_EQ(t.WaterMarkY(), 20);
  EXPECT_EQ(t.WaterMarkFile(), "w.png");

  // Title-cell definitions formed into the head.
  ASSERT_TRUE(Call("FORMBTCELLS", {}, &v));
  EXPECT_FALSE(v.AsBoolean());  // no definitions
  ASSERT_TRUE(Call("ADDBTDEF", {Variant(1), Variant("编号@10|=1+2@10")}, &v));
  EXPECT_EQ(v.AsInteger(), 20);
  ASSERT_TRUE(Call("ADDBTDEF", {Variant(0), Variant(-1), Variant(2), Variant("名称@20")}));
  ASSERT_TRUE(Call("BTDEFWIDTH", {}, &v));
  EXPECT_EQ(v.AsInteger(), 20);
  ASSERT_TRUE(Call("BTDEFHEIGHT", {}, &v));
  EXPECT_EQ(v.AsInteger(), 3);
  ASSERT_TRUE(Call("STRHEIGHT", {Variant("一二三四五"), Variant(10)}, &v));
  EXPECT_EQ(v.AsInteger(), 2);
  ASSERT_TRUE(Call("FORMBTCELLS", {Variant(2)}, &v));
  EXPECT_TRUE(v.AsBoolean());
  ASSERT_EQ(t.Cells.size(), 3u);
  EXPECT_EQ(t.Cells[1]->Caption(), "3");  // "=" captions are evaluated
  EXPECT_EQ(t.Cells[2]->ftop, 3);

  ASSERT_TRUE(Call("CLEAR", {}));
  EXPECT_TRUE(t.Fields.empty());
  EXPECT_EQ(t.AddedLineCount(), 0);
}
