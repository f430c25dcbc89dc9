// The general print tables: a grid table printed row by row with totals, a page series built by
// a print macro, and the print-table file round trip.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/ObjManager.h"
#include "platform/Exception.h"
#include "macro/funcs/SupperMacro.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/PrintModule.h"
#include "tables/tests/TestGridTable.h"
#include "testsupport/TestFolders.h"
#include "PrintTableTestSupport.h"

namespace {

class GeneralPrintTablesTest : public ::testing::Test {
protected:
  // Ten data rows; column 0 a name, 1 an amount 1..10, 2 zeros, 3 hidden.
  void SetUp() override {
    Grid.TableName = "清单";
    Grid.Rows = 10;
    for (int r = 1; r <= 10; ++r) {
      Grid.SetCell(r, 0, "项" + std::to_string(r));
      Grid.SetCell(r, 1, std::to_string(r));
      Grid.SetCell(r, 2, "0");
      Grid.SetCell(r, 3, "隐藏");
    }
    Grid.GetFieldByID(3)->SetShow(dsHide);
  }
  bool Call(TPrintTable& t, const std::string& name, TVarList args, Variant* out = nullptr) {
    Variant v;
    const bool handled = t.ExpGetFunc(name, args, v);
    if (out) *out = v;
    return handled;
  }
  bool DrewText(const std::string& text) const {
    return std::any_of(Device->Texts.begin(), Device->Texts.end(), [&](const auto& x) { return x.Text == text; });
  }
  print_test::TPrintSetupScope Setup;
  TTestGridTable Grid{nullptr, 4};
  ComPtr<print_test::TRecordingDevice> Device{new print_test::TRecordingDevice(1800, 2400, 180)};
};

}  // namespace

TEST_F(GeneralPrintTablesTest, DefaultsOfBothTables) {
  TP_GridTable g(nullptr);
  g.SetPrintEnv(Setup.Env());
  EXPECT_EQ(g.Head.FileID, "PGRID");
  EXPECT_EQ(g.TableName, "PGRID");
  EXPECT_EQ(g.TableType(), 1000);
  EXPECT_EQ(g.title, "通用表格");
  EXPECT_EQ(g.topb2, "%年% 年 %月% 月 %日% 日      第 %页% 页");
  ASSERT_EQ(g.Fields.size(), 2u);
  EXPECT_EQ(g.Cells[1]->Caption(), "备注");
  EXPECT_EQ(g.Cells[1]->bdtRight, btDouble);
  EXPECT_EQ(g.Filter, "打印表格定义文件[*.PTB]|*.PTB");
  TP_Normal n(nullptr);
  n.SetPrintEnv(Setup.Env());
  EXPECT_EQ(n.Head.FileID, "PGEN");
  EXPECT_EQ(n.TableType(), 1001);
  EXPECT_EQ(n.DrawType, TBaseDrawType::dtDesign);
  EXPECT_TRUE(n.PageType());
  EXPECT_EQ(n.CurPage, -1);
  TP_GridTable unbound(nullptr);
  unbound.SetPrintEnv(Setup.Env());
  EXPECT_FALSE(unbound.Initial());  // no source table
  TObjManager registry;
  RegisterPrintPages(registry);
  EXPECT_EQ(registry.GetByID(1000), &TP_GridTable::StaticClass());
  EXPECT_EQ(registry.GetByID(1001), &TP_Normal::StaticClass());
  EXPECT_EQ(registry.GetByName("通用打印表"), &TP_GridTable::StaticClass());
}

TEST_F(GeneralPrintTablesTest, GridRowsTotalsAndHiddenColumns) {
  TP_GridTable p(nullptr);
  p.SetPrintEnv(Setup.Env());
  p.SetDataTable(&Grid);
  Variant v;
  ASSERT_TRUE(Call(p, "ADDTOTAL", {Variant(1), Variant(2)}, &v));
  EXPECT_EQ(v.AsInteger(), 1);
  ASSERT_TRUE(Call(p, "ADDTOTAL", {Variant(0), Variant(0)}));
  EXPECT_FALSE(Call(p, "ADDTOTAL", {Variant(5), Variant(0)}));  // outside the fields
  ASSERT_TRUE(Call(p, "TOTALTEXT", {Variant(0), Variant("合计")}));
  ASSERT_TRUE(p.Initial());
  // Columns from the grid: the three visible ones, the last with the last-column border.
  ASSERT_EQ(p.Fields.size(), 3u);
  EXPECT_EQ(p.title, "清单");
  EXPECT_EQ(p.Cells[0]->bdtLeft, btDouble);
  EXPECT_EQ(p.Cells[2]->bdtRight, btDouble);
  EXPECT_EQ(p.Cells[1]->bdtRight, btNone);
  EXPECT_EQ(p.Fields[1]->FWidth, 23);  // 80 pixels: round(80 / 14 x 4)
  EXPECT_EQ(p.GetRecCount(), 12);
  p.FillLine(3);
  EXPECT_EQ(p.slist, (std::vector<std::string>{"项3", "3", "0"}));
  p.FillLine(11);
  EXPECT_EQ(p.slist, (std::vector<std::string>{"", "", ""}));
  p.FillLine(12);
  // Column 0 has a zero sum (names are no numbers) then the text total; column 1 sums 55.
  EXPECT_EQ(p.slist, (std::vector<std::string>{"合计", "55.00", ""}));

  // A field named by an expression over ROW.
  p.Fields[2]->Name = "=ROW*2";
  p.FillLine(4);
  EXPECT_EQ(p.slist[2], "8");
  Variant col;
  ASSERT_TRUE(p.ExpGetValue("COL1", col));
  EXPECT_EQ(col.AsString(), "4");
  ASSERT_TRUE(p.ExpGetValue("COLX", col));
  EXPECT_EQ(col.AsInteger(), -1);
  ASSERT_TRUE(p.ExpGetValue("COL3", col));  // a hidden column
  EXPECT_EQ(col.AsString(), "");

  p.SetCanvas(Device.Get(), Device->GetPageHeight(), Device->GetPageWidth());
  EXPECT_EQ(p.ScanTable(), 1);
  EXPECT_EQ(p.TotalRecCount, 12);
  Device->ClearDrawing();
  p.PrintPage(0, 1, 1);
  for (const char* s : {"清单", "列0", "项1", "项10", "20", "55.00", "合计"}) EXPECT_TRUE(DrewText(s)) << s;
  EXPECT_FALSE(DrewText("隐藏"));
  ASSERT_TRUE(Call(p, "CLEARTOTAL", {}));
  EXPECT_TRUE(p.FTotal.empty());
}

TEST_F(GeneralPrintTablesTest, PageMacroWithTwoNewPagesGivesThreePages) {
  Setup.WriteSystemFile("PRINT.MAS",
                        "FUNCTION PAGES()\n"
                        "X := ADDCELL(0, 0, 20, 8, \"页\")\n"
                        "X := NEWPAGE()\n"
                        "X := NEWPAGE()\n"
                        "RETURN 1\n");
  TP_Normal n(nullptr);
  n.SetPrintEnv(Setup.Env());
  ASSERT_TRUE(n.MacroLoad());
  n.FFunName = "PAGES";
  n.SetCanvas(Device.Get(), Device->GetPageHeight(), Device->GetPageWidth());
  EXPECT_EQ(n.ScanTable(), 3) << n.PrintMacro().ErrorMessage();
  EXPECT_EQ(n.FPages.size(), 3u);
  EXPECT_EQ(n.GetRecCount(), 3);
  EXPECT_EQ(n.PrintLine(50, 1), 50);
  n.PrintPage(0, 2, 1);
  EXPECT_EQ(n.CurPage, 2);
  EXPECT_TRUE(n.AfterEditCell());
}

TEST_F(GeneralPrintTablesTest, PrintTableFileRoundTripAndBrokenFiles) {
  testing_support::TempFolder folder;
  TP_GridTable p(nullptr);
  p.SetPrintEnv(Setup.Env());
  p.FTableName = "清单";
  p.FFunName = "PrintDef清单";
  p.Add(40, ftRight, 0, "=ROW", "行");
  p.title = "标题";
  const std::string file = folder / "表.PTB";
  p.SaveToFile(file);
  TP_GridTable q(nullptr);
  q.SetPrintEnv(Setup.Env());
  q.LoadFromFile(file);
  EXPECT_TRUE(q.FLoaded);
  EXPECT_EQ(q.FTableName, "清单");
  EXPECT_EQ(q.FFunName, "PrintDef清单");
  ASSERT_EQ(q.Fields.size(), 3u);
  EXPECT_EQ(q.Fields[2]->Name, "=ROW");
  EXPECT_EQ(q.title, "标题");

  // Another kind of print table: rejected, the table unchanged.
  TP_Normal other(nullptr);
  other.SetPrintEnv(Setup.Env());
  other.FFunName = "X";
  const std::string otherFile = folder / "页.PTB";
  {
    TMemoryStream s;
    other.SaveToStream(s);
    testing_support::WriteTextFile(otherFile, std::string(s.View()));
  }
  TP_GridTable r(nullptr);
  r.SetPrintEnv(Setup.Env());
  try {
    r.LoadFromFile(otherFile);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "错误的文件类型");
  }
  EXPECT_EQ(r.Fields.size(), 2u);
  EXPECT_FALSE(r.FLoaded);
  // Every prefix of a valid file fails cleanly and leaves the table as it was.
  TMemoryStream s;
  p.SaveToStream(s);
  const std::string bytes(s.View());
  for (size_t cut = 0; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 40)) {
    testing_support::WriteTextFile(folder / "short.PTB", bytes.substr(0, cut));
    EXPECT_THROW(r.LoadFromFile(folder / "short.PTB"), Exception) << cut;
    EXPECT_EQ(r.Fields.size(), 2u) << cut;
    EXPECT_TRUE(r.FTableName.empty()) << cut;
  }
}
