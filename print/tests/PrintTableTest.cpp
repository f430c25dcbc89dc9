#include "print/tables/PrintTable.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/tests/DocTestSupport.h"
#include "macro/funcs/SupperMacro.h"
#include "platform/Exception.h"
#include "PrintTableTestSupport.h"
#include "testsupport/ScopedComponent.h"

namespace {

using print_test::TRecordingDevice;

class PrintTableTest : public ::testing::Test {
protected:
  // Three columns of 20 quarters with head cells 0, 1, 2 of 7 quarters.
  void AddColumns(TPrintTable& t) {
    t.Add(20, ftLeft, 1, "序号", "序号");
    t.Add(20, ftMid, 0, "名称", "名称");
    t.AddNum(20, ftRight, 2, 5, "金额");
  }
  print_test::TPrintSetupScope Setup;
};

struct TCellGeometry {
  int left, top, width, height;
  bool operator==(const TCellGeometry&) const = default;
};

TCellGeometry Geometry(const TTableCell& c) { return {c.fleft, c.ftop, c.fwidth, c.fheight}; }


}  // namespace

TEST_F(PrintTableTest, DefaultsAndColumns) {
  RegSysIni().WriteString("System", "TableFooter", "编制单位");
  TPrintTable t(nullptr);
  t.SetPrintEnv(Setup.Env());  // the footer text comes in the print environment
  EXPECT_EQ(t.Head.FileID, "TITLE");
  EXPECT_EQ(t.TableName, "PRTBT");
  EXPECT_EQ(t.Filter, "FN*.FMT");
  EXPECT_EQ(t.FontName, "宋体");
  EXPECT_EQ(t.SysBtJz, "编制单位");
  EXPECT_FALSE(t.MacroLoad());  // no "PRINT" in the system folder
  EXPECT_EQ(t.SetRecCount(), -1);

  AddColumns(t);
  EXPECT_EQ(t.fwidth, 60);
  ASSERT_EQ(t.Cells.size(), 3u);
  EXPECT_EQ(Geometry(*t.Cells[2]), (TCellGeometry{40, 0, 20, 7}));
  EXPECT_EQ(t.Cells[0]->bdtLeft, btDouble);   // border type 1
  EXPECT_EQ(t.Cells[0]->bdtRight, btNone);
  EXPECT_EQ(t.Cells[1]->bdtTop, btSingle);    // other types keep the cell's own
  EXPECT_EQ(t.Cells[2]->bdtRight, btDouble);  // border type 2
  EXPECT_EQ(t.Cells[2]->bdtLeft, btSingle);
  EXPECT_EQ(t.Fields[2]->FNum, 5);
  EXPECT_EQ(t.Fields[2]->FLeft, 40);
  EXPECT_EQ(t.Fields[1]->Name, "名称");

  const int32_t added = t.AppendAddCell(-2, 0, 10, 4, "附注");
  EXPECT_EQ(added, kAddCellBase);
  EXPECT_EQ(t.GetCellByNo(kAddCellBase)->Caption(), "附注");
  EXPECT_EQ(t.GetCellByNo(1), t.Cells[1].get());
  for (int n : {-1, 3, 9999, kAddCellBase + 1}) EXPECT_EQ(t.GetCellByNo(n), nullptr) << n;
  EXPECT_EQ(t.AppendCell(7, 0, 60, 4, "说明").Align, ftLeft);
}

TEST_F(PrintTableTest, CellOperationsReshapeTheHead) {
  struct Case {
    const char* name;
    std::function<int(TPrintTable&)> op;
    int result;
    std::vector<TCellGeometry> cells;  // every cell after the operation
  };
  const Case cases[] = {
      {"joincell", [](TPrintTable& t) { return t.joincell(0, 1, 3, "甲乙"); }, 3,
       {{0, 4, 20, 3}, {20, 4, 20, 3}, {40, 0, 20, 7}, {0, 0, 40, 4}}},
      {"joincell full height", [](TPrintTable& t) { return t.joincell(0, 1, 7, "甲乙"); }, 3,
       {{0, 0, 20, 7}, {20, 0, 20, 7}, {40, 0, 20, 7}, {0, 0, 40, 0}}},
      {"joincellN", [](TPrintTable& t) { const int c[] = {0, 1, 2}; return t.joincellN(c, 3, "全部"); }, 3,
       {{0, 3, 20, 4}, {20, 3, 20, 4}, {40, 3, 20, 4}, {0, 0, 60, 3}}},
      {"CombineCellN", [](TPrintTable& t) { const int c[] = {1, 2}; return t.CombineCellN(c); }, 1,
       {{0, 0, 20, 7}, {20, 0, 40, 7}, {40, 0, 0, 7}}},
      {"splitcell", [](TPrintTable& t) { return t.splitcell(1, 2, "上"); }, 3,
       {{0, 0, 20, 7}, {20, 2, 20, 5}, {40, 0, 20, 7}, {20, 0, 20, 2}}},
      {"VSplitcell", [](TPrintTable& t) { return t.VSplitcell(2, 8, "右"); }, 3,
       {{0, 0, 20, 7}, {20, 0, 20, 7}, {40, 0, 12, 7}, {52, 0, 8, 7}}},
      {"bad number", [](TPrintTable& t) { return t.joincell(0, 3, 3, "x"); }, -1,
       {{0, 0, 20, 7}, {20, 0, 20, 7}, {40, 0, 20, 7}}},
  };
  for (const Case& c : cases) {
    TPrintTable t(nullptr);
    t.SetPrintEnv(Setup.Env());
    AddColumns(t);
    EXPECT_EQ(c.op(t), c.result) << c.name;
    std::vector<TCellGeometry> got;
    for (const auto& cell : t.Cells) got.push_back(Geometry(*cell));
    EXPECT_EQ(got, c.cells) << c.name;
  }
  // Borders: the joined heading takes the last cell's right border; the joined cells get
  // single tops.
  TPrintTable t(nullptr);
  t.SetPrintEnv(Setup.Env());
  AddColumns(t);
  const int all[] = {0, 1, 2};
  const int joined = t.joincellN(all, 3, "全部");
  EXPECT_EQ(t.Cells[static_cast<size_t>(joined)]->bdtRight, btDouble);
  EXPECT_EQ(t.Cells[static_cast<size_t>(joined)]->text, "全部");
  EXPECT_EQ(t.Cells[0]->bdtTop, btSingle);
  const int pair[] = {0, 1};
  t.CombineCellN(pair);
  EXPECT_FALSE(t.Cells[1]->Visible);
}

TEST_F(PrintTableTest, AddedLines) {
  TPrintTable t(nullptr);
  t.SetPrintEnv(Setup.Env());
  AddColumns(t);
  t.AddLine("1|挖土方|100|多余", 0, 1, "nyn");
  t.AddLine("&&合计行|x|y", 1, 0, "");
  t.AddLine("&&单独", 0, 0, "");
  t.AddLineEx("1|一二三四五六七八九十|x", 0, 1, "n");
  t.AddLineEx("&&一二三四五六七八九十一二三四五六七八九十", 1, 0, "");
  t.AddNewPageLine("第二页", "MAC", "P", "表2");
  struct Expect {
    std::vector<std::string> texts;
    int flags;
    std::string ctrl;
  };
  const Expect expect[] = {
      {{"1", "挖土方", "100"}, 2, "NYN"},           // one string per field
      {{"合计行", "x"}, 1, ""},                      // "&&": one string fewer, a text line
      {{"单独", ""}, 0, ""},                         // missing strings count: a text line too
      {{"1", "一二三四", "x"}, 2 | 8, "N"},          // first of a wrapped group: no bit 0
      {{"", "五六七八", ""}, 2, "NNN"},
      {{"", "九十", ""}, 2 | 16, "NNN"},
      // "&&" across the table wraps to Trunc((60 - 2) x 0.99) = 57 units: 14 characters.
      {{"一二三四五六七八九十一二三四"}, 8, ""},
      {{"五六七八九十"}, 1 | 16, "NNN"},
      {{"", "", "", "第二页", "MAC", "P", "表2"}, 0, ""},
  };
  ASSERT_EQ(t.AddedLineCount(), static_cast<int32_t>(std::size(expect)));
  for (int i = 0; i < t.AddedLineCount(); ++i) {
    EXPECT_EQ(t.AddedLine(i), expect[i].texts) << i;
    EXPECT_EQ(t.AddedLineFlags(i), expect[i].flags) << i;
    EXPECT_EQ(t.AddedLineCtrl(i), expect[i].ctrl) << i;
  }
}

TEST_F(PrintTableTest, TextUnitsAndWrapping) {
  EXPECT_EQ(TPrintTable::TextUnits("ab一"), 8);
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"abcdef", 8, {"abcd", "ef"}},
      {"ab  $cd", 20, {"ab", "cd"}},     // "$" breaks, trailing blanks dropped
      {"ab\ncd", 20, {"ab", "cd"}},
      {"一二三", 4, {"一", "二", "三"}},
      {"一二", 2, {"一", "二"}},          // a character wider than the line still moves on
      {"whole", 0, {"whole"}},
      {"", 10, {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    EXPECT_EQ(TPrintTable::WrapTextByUnits(c.text, lines, c.width), static_cast<int32_t>(c.lines.size())) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
  }
  EXPECT_EQ(TPrintTable::MaxLineUnits("ab$一二三\nc"), 12);
  EXPECT_EQ(TPrintTable::LineBreakPos("ab$c\nd"), 3);
  EXPECT_EQ(TPrintTable::LineBreakPos("ab\nd"), 3);
  EXPECT_EQ(TPrintTable::LineBreakPos("abd"), 0);
}

TEST_F(PrintTableTest, SizeTitleTakesHiddenColumnsOut) {
  Setup.Write("PRINTER0", {"TOP=2.541", "BOTTOM=2.541", "LEFT=2.541", "RIGHT=2.541", "RATE=100"});
  ComPtr<TRecordingDevice> device(new TRecordingDevice(4800, 6600, 600));
  TPrintTable t(nullptr);
  t.SetPrintEnv(Setup.Env());
  AddColumns(t);
  const int pair[] = {1, 2};
  t.joincellN(pair, 3, "乙丙");  // cell 3 spans columns 1 and 2
  t.AppendAddCell(-1, 40, 20, 4, "x");
  t.SetCanvas(device.Get(), 6600, 4800);  // TextWid = TextHi = 80: one quarter is 20 pixels
  t.SizeTitle();
  EXPECT_EQ(t.Tablewidth, 1200);
  EXPECT_EQ(t.Fields[2]->Left, 800);
  EXPECT_EQ(t.AddCells()[0]->top, 0);  // anchored to a line: -ftop - 1
  EXPECT_EQ(t.AddCells()[0]->height, 80);

  EXPECT_TRUE(t.ShowField(1, false));
  EXPECT_FALSE(t.ShowField(1, false));
  EXPECT_FALSE(t.ShowField(3, true));
  EXPECT_EQ(t.Tablewidth, 800);
  EXPECT_EQ(t.Fields[2]->Left, 400);
  EXPECT_FALSE(t.Cells[1]->Visible);  // under the hidden column
  EXPECT_TRUE(t.Cells[1]->FHide);
  EXPECT_EQ(t.Cells[2]->left, 400);   // right of it: moved left
  EXPECT_EQ(t.Cells[3]->left, 400);   // over it and beyond: narrower
  EXPECT_EQ(t.Cells[3]->width, 400);
  EXPECT_EQ(t.AddCells()[0]->left, 400);
  EXPECT_TRUE(t.ShowField(1, true));
  EXPECT_TRUE(t.Cells[1]->Visible);
  EXPECT_EQ(t.Cells[3]->width, 800);

  // PAGEWIDTH and PAGEHEIGHT in quarters: a page 40 characters (3200 pixels) wide answers 160.
  ComPtr<TRecordingDevice> narrow(new TRecordingDevice(4400, 6600, 600));
  t.SetCanvas(narrow.Get(), 6600, 4400);
  TVarList none;
  Variant v;
  ASSERT_TRUE(t.ExpGetFunc("PAGEWIDTH", none, v));
  EXPECT_EQ(v.AsInteger(), 160);
  ASSERT_TRUE(t.ExpGetFunc("PAGEHEIGHT", none, v));
  EXPECT_EQ(v.AsInteger(), 270);  // 5400 pixels
}

TEST_F(PrintTableTest, CellTextAndSplitText) {
  Setup.Write("PRINTER0", {"TOP=2.541", "BOTTOM=2.541", "LEFT=2.541", "RIGHT=2.541", "RATE=100"});
  ComPtr<TRecordingDevice> device(new TRecordingDevice(4800, 6600, 600));
  TPrintTable t(nullptr);
  t.SetPrintEnv(Setup.Env());
  AddColumns(t);
  t.SetCanvas(device.Get(), 6600, 4800);
  t.SizeTitle();
  device->ClearDrawing();
  EXPECT_EQ(t.DrawCellText(*t.Fields[0], 100, 50, "A"), 150);
  t.DrawSplitText(*device, *t.Fields[1], 200, 100, "上$下");
  ASSERT_EQ(device->Texts.size(), 3u);
  EXPECT_EQ(device->Texts[1].Text, "上");
  EXPECT_EQ(device->Texts[2].Text, "下");
  ASSERT_EQ(device->Lines.size(), 1u);
  // The line between the halves, across column 1 (pixels 400..800), 600 from the page origin.
  EXPECT_EQ(device->Lines[0], (TRecordingDevice::TLine{1000, 850, 1400, 850, 4}));
  // A text wider than its cell less half a font height takes a second line.
  device->GetFont().Height = -40;
  EXPECT_EQ(t.LogStrHeight("abcd", 100), 7);   // 80 wide, limit 80
  EXPECT_EQ(t.LogStrHeight("abcde", 100), 11);
}

TEST_F(PrintTableTest, StreamCopyAndDefinitionCopy) {
  TPrintTable t(nullptr);
  t.SetPrintEnv(Setup.Env());
  AddColumns(t);
  t.topb1 = "工程名称", t.botb2 = "第%页%页";
  t.Cells[1]->FontName = "黑体";
  t.Fields[1]->Visible = false;
  const std::string bytes = print_test::StreamBytes(t);

  TPrintTable back(nullptr);
  back.SetPrintEnv(Setup.Env());
  print_test::TBytesStream s(bytes);
  back.LoadFromStream(s);
  EXPECT_EQ(print_test::StreamBytes(back), bytes);
  EXPECT_EQ(back.Cells[1]->text, "名称");
  EXPECT_FALSE(back.Fields[1]->Visible);

  // Cut inside the cells: the cells and fields read before stay.
  TPrintTable target(nullptr);
  target.SetPrintEnv(Setup.Env());
  target.Add(8, ftLeft, 0, {}, "旧");
  TMemoryStream cut;
  cut.WriteBuffer(bytes.data(), bytes.size() - 20);
  cut.SetPosition(0);
  EXPECT_THROW(target.LoadFromStream(cut), std::exception);
  ASSERT_EQ(target.Cells.size(), 1u);
  EXPECT_EQ(target.Cells[0]->Caption(), "旧");

  TPrintTable copy(nullptr);
  copy.SetPrintEnv(Setup.Env());
  copy.AssignFrom(&t);
  EXPECT_EQ(copy.fwidth, 60);
  EXPECT_EQ(copy.botb2, "第%页%页");
  ASSERT_EQ(copy.Cells.size(), 3u);
  EXPECT_EQ(copy.Cells[1]->FontName, "黑体");
  EXPECT_EQ(copy.Fields[2]->FNum, 5);

  // AssignDefFrom: the copy's displayed texts become both tables' captions, the geometry comes
  // from the source.
  copy.Cells[0]->text = "编号";
  t.Cells[0]->fwidth = 24;
  copy.AssignDefFrom(t);
  EXPECT_EQ(copy.Cells[0]->Caption(), "编号");
  EXPECT_EQ(t.Cells[0]->Caption(), "编号");
  EXPECT_EQ(copy.Cells[0]->fwidth, 24);

  t.ClearBT(true);
  EXPECT_TRUE(t.Cells.empty());
  EXPECT_EQ(t.fwidth, 0);
}

TEST_F(PrintTableTest, PageArraysGrowUpToTheLimit) {
  TPrintTable t(nullptr);
  t.SetPrintEnv(Setup.Env());
  t.EnsurePageSlots(kMaxPrintPages);  // the entry after the last page
  EXPECT_EQ(t.PageStarts.size(), static_cast<size_t>(kMaxPrintPages + 1));
  EXPECT_EQ(t.PageSheetNames.size(), static_cast<size_t>(kMaxPrintPages + 1));
  try {
    t.EnsurePageSlots(kMaxPrintPages + 1);
    FAIL() << "no error beyond the limit";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("15000"), std::string::npos);
  }
}

namespace {

class TRecordingManager : public TInterfacedObject, public IUsefPrintDefManager {
  LUMTREX_CLASS(TRecordingManager, TInterfacedObject, IUsefPrintDefManager)
public:
  static inline std::string Folder;
  static inline std::vector<std::string> Asked;
  int32_t GetMacRealPath(const std::string& name, std::string& path) override {
    Asked.push_back(name);
    path = Folder + "/private/" + name;
    return 0;
  }
};

}  // namespace

TEST_F(PrintTableTest, MacroFunctionsRunOnTheTableWithItsDataTable) {
  Setup.WriteSystemFile("PRINT.MAS",
                        "FUNCTION PRINTDEF3()\n"
                        "X := SETTITLE(\"由宏定义\")\n"
                        "RETURN 1\n"
                        "FUNCTION PAGEMAC(P)\n"
                        "X := SETTOP(P, _DATATABLE$GETATTRIBS(\"KEY\"))\n"
                        "RETURN 2\n");
  std::filesystem::create_directories(Setup.SystemPath("private"));
  Setup.WriteSystemFile("EXTRA.MAS", "FUNCTION EXTRA()\nX := SETBOTTOM(\"a\", \"b\")\nRETURN 3\n");
  Setup.WriteSystemFile("private/HIDDEN.MAS", "FUNCTION HIDDEN()\nRETURN 4\n");

  TTestDoc doc;
  auto data = std::make_unique<TDataPageBase>(&doc);
  data->TableName = "数据";
  data->SetAttrib("KEY", "数据表");
  TDataPageBase* dataTable = doc.AddPage(std::move(data));

  TPrintTable t(nullptr);
  t.SetPrintEnv(Setup.Env());
  ASSERT_TRUE(t.MacroLoad());
  t.PageTypeNum = 3;
  EXPECT_TRUE(t.Initial());
  EXPECT_EQ(t.title, "由宏定义");

  t.SetDataTable(dataTable);
  Variant result;
  const Variant args[] = {Variant("参数")};
  ASSERT_TRUE(t.CallMacroFuncEx("PAGEMAC", args, result)) << t.PrintMacro().ErrorMessage();
  EXPECT_EQ(result.AsInteger(), 2);
  EXPECT_EQ(t.topb1, "参数");
  EXPECT_EQ(t.topb2, "数据表");
  EXPECT_EQ(t.ParentDoc(), &doc);  // taken from the data table

  // A function of another macro file, loaded by its name (a folder in the name is dropped for
  // the function).
  ASSERT_TRUE(t.CallMacroFuncEx(Setup.SystemPath("EXTRA"), {}, result));
  EXPECT_EQ(t.botb2, "b");
  EXPECT_FALSE(t.CallMacroFunc("HIDDEN"));
  // The print-definition manager maps the name to its private copy while it is registered.
  TRecordingManager::Folder = Setup.Folders.Root.Path();
  TRecordingManager::Asked.clear();
  TScopedComponent manager(IUsefPrintDefManager::StaticInterface(), TRecordingManager::StaticClass(), lsSingleton);
  // The manager reaches the table in the print environment filled while it is registered.
  t.SetPrintEnv(Setup.Env());
  EXPECT_TRUE(t.CallMacroFuncEx("HIDDEN", {}, result));
  EXPECT_EQ(result.AsInteger(), 4);
  EXPECT_EQ(TRecordingManager::Asked, std::vector<std::string>{"HIDDEN"});
}

TEST_F(PrintTableTest, ThePrintLibraryIsCompiledOncePerFileVersion) {
  const std::string file = Setup.SystemPath("PRINT.MAS");
  Setup.WriteSystemFile("PRINT.MAS", "FUNCTION F()\nRETURN 1\n");
  const auto stamp = std::filesystem::last_write_time(file);
  auto call = [this] {
    TPrintTable t(nullptr);
    t.SetPrintEnv(Setup.Env());
    Variant v;
    t.CallMacroFuncEx("F", {}, v);
    return v.AsInteger();
  };
  EXPECT_EQ(call(), 1);
  // Same size and time: the compiled copy is used.
  Setup.WriteSystemFile("PRINT.MAS", "FUNCTION F()\nRETURN 2\n");
  std::filesystem::last_write_time(file, stamp);
  EXPECT_EQ(call(), 1);
  // A newer file is compiled again.
  std::filesystem::last_write_time(file, stamp + std::chrono::seconds(5));
  EXPECT_EQ(call(), 2);
}
