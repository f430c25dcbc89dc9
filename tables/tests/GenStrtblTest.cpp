// The general row table's model: its columns and free columns, its rows' columns and cells,
// the .GEN file and row stream with their checks, and the XML form.
#include "tables/gen/GenStrtbl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/ObjManager.h"
#include "tables/TablesModule.h"
#include "tables/groups/TableFrame.h"
#include "tables/tests/GenTestSupport.h"
#include "testsupport/TestFolders.h"

namespace {

using gen_test::AddRow;
using gen_test::AddRows;

// The table's stream form, for comparing two tables byte for byte.
std::string StreamBytes(const TDataPageBase& page) {
  TMemoryStream stream;
  page.SaveToStream(stream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void LoadBytes(TDataPageBase& page, const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  page.LoadFromStream(stream);
}

TEST(GenStrtbl, NewTableAndItsFreeColumns) {
  TGenStrtbl table(nullptr);
  EXPECT_EQ(table.Head.FileID, "GEN");
  EXPECT_EQ(table.DefaultExt, ".GEN");
  EXPECT_EQ(table.Head.Name, "通用行式表格");
  EXPECT_EQ(table.TableName, "GENJSB");
  EXPECT_EQ(table.TableType(), 4001);
  EXPECT_EQ(table.Filter, "通用行式表文件[*.GEN]|*.GEN");
  EXPECT_EQ(TGenStrtbl::StaticTableTypeName(), "通用行式表");
  ASSERT_EQ(table.StatusNames().size(), 9u);
  EXPECT_EQ(table.StatusNames()[8], "仅指定列汇总");
  EXPECT_TRUE(table.EnabledRangeEdit());
  EXPECT_TRUE(table.DisRangeMove());
  ASSERT_EQ(table.Fields().Count(), 19);
  struct Column {
    int id;
    const char* name;
    int width;
    TDataAlign align;
  } columns[] = {{0, "", 24, tdaMid},     {1, "列号", 48, tdaLeft},  {2, "序号", 64, tdaLeft},
                 {3, "项目", 192, tdaLeft}, {7, "合计", 64, tdaRight}, {8, "备注", 80, tdaLeft},
                 {9, "第1列", 64, tdaRight}, {18, "第10列", 64, tdaRight}};
  for (const Column& c : columns) {
    const TTableField* field = table.GetFieldByID(c.id);
    ASSERT_NE(field, nullptr) << c.id;
    EXPECT_EQ(field->Displaylabel, c.name) << c.id;
    EXPECT_EQ(field->Width, c.width) << c.id;
    EXPECT_EQ(field->Align, c.align) << c.id;
  }
  EXPECT_EQ(table.MxColCount(), 10);
  EXPECT_EQ(table.MxStartCol(), 9);

  AddRows(table, {{1, "甲"}, {2, "乙"}});
  table.GenRec(0)->FreeCell(2)->Express = "保留";
  table.GenRec(0)->FreeCell(5)->Express = "丢弃";
  table.SetMxColCount(3);
  EXPECT_EQ(table.Fields().Count(), 12);
  EXPECT_EQ(table.GenRec(0)->ColCount(), 3);
  EXPECT_EQ(table.StyleRec().ColCount(), 3);
  table.SetMxColCount(10);
  EXPECT_EQ(table.Fields().Count(), 19);
  EXPECT_EQ(table.GetFieldByID(18)->Displaylabel, "第10列");
  const TGenStrRec& row = *table.GenRec(0);
  ASSERT_EQ(row.ColCount(), 10);
  EXPECT_EQ(row.FreeCell(2)->Express, "保留");
  EXPECT_EQ(row.FreeCell(5)->Express, "");
  EXPECT_EQ(row.FreeCell(5)->DType(), 0);

  // Column definitions reach the style record and every row.
  table.SetFreeColumnDef(0, "数量", 3, kCellNumber, tdaRight, 10);
  table.SetFreeColumnDef(1, "完成", 0, kCellCheck, tdaMid, 0);
  table.SetFreeColumnDef(10, "无", 0, kCellNumber, tdaMid, 0);
  table.SetColsTotal("9, 11", true);
  table.SetColsModify("3,9.4", true);
  EXPECT_EQ(table.GetFieldByID(9)->Width, 80);
  EXPECT_EQ(table.GetFieldByID(9)->DecNum, 3);
  EXPECT_EQ(table.GetFieldByID(10)->DisplayType, dstCheck);
  EXPECT_EQ(table.GenRec(1)->GetCellType(10), kCellCheck);
  EXPECT_EQ(table.StyleRec().GetCellType(9), kCellNumber);
  EXPECT_TRUE(table.StyleRec().FreeCell(0)->TypeFlag(kCellFlagTotal));
  EXPECT_TRUE(table.StyleRec().FreeCell(2)->TypeFlag(kCellFlagTotal));
  EXPECT_FALSE(table.StyleRec().FreeCell(1)->TypeFlag(kCellFlagTotal));
  EXPECT_TRUE(table.IsColModify(3));
  EXPECT_TRUE(table.IsColModify(9));
  EXPECT_FALSE(table.IsColModify(4));
  // A new row starts as a copy of the style record.
  EXPECT_EQ(static_cast<TGenStrRec&>(*table.NewRecord()).GetCellType(9), kCellNumber);
}

TEST(GenStrtbl, RowColumnsAndCells) {
  TGenStrtbl table(nullptr);
  table.SetFreeColumnDef(0, "数", 2, kCellNumber, tdaRight, 0);
  table.SetFreeColumnDef(1, "勾", 0, kCellCheck, tdaMid, 0);
  TGenStrRec& rec = *AddRow(table, {1, "项目甲"});
  rec.xh = "1";
  rec.srow = 4;
  rec.bz = "备";
  rec.jss = "V1*V2";
  rec.zje = 12.345;
  rec.cs1.SetComputedValue(0);
  rec.FreeCell(0)->Express = "3.5";
  rec.FreeCell(0)->SetComputedValue(3.5);
  rec.FreeCell(1)->Express = "0";
  rec.FreeCell(2)->Express = "文字";
  rec.rtype = dtData;
  struct Case {
    int32_t col;
    std::string edit, shown;
  } cases[] = {{0, "", ""},        {1, "4", "4"},        {2, "1", "1"},       {3, "项目甲", "项目甲"},
               {5, "", ""},        {7, "V1*V2", "12.35"}, {8, "备", "备"},    {9, "3.5", "3.50"},
               {10, "0", "TRUE"},  {11, "文字", "文字"},  {30, "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(rec.GetValue(c.col), c.edit) << c.col;
    EXPECT_EQ(rec.GetDspValue(c.col), c.shown) << c.col;
  }
  EXPECT_EQ(ToggleBoolWord("是"), "否");
  EXPECT_EQ(ToggleBoolWord("什么"), "False");
  rec.SetCellValue(9, 2.5);
  EXPECT_EQ(rec.FreeCell(0)->Express, "2.5");
  rec.SetCellValue(9, 3);
  EXPECT_EQ(rec.FreeCell(0)->Express, "3");

  // Columns 0 and 1 store nothing but still mark the row changed.
  rec.FChanged = false;
  rec.SetValue(1, "99");
  rec.SetValue(0, "x");
  EXPECT_EQ(rec.srow, 4);
  EXPECT_TRUE(rec.FChanged);
  rec.SetValue(5, "2+1");
  EXPECT_EQ(rec.cs1.Express, "2+1");

  // The expand mark only on total rows.
  rec.rtype = dtTotal;
  rec.status = dsClose;
  EXPECT_EQ(rec.GetDspValue(0), "＋");
  rec.status = dsExpand;
  EXPECT_EQ(rec.GetDspValue(0), "－");
  rec.rtype = dtData;
  rec.status = dsClose;
  EXPECT_EQ(rec.GetDspValue(0), "");

  // Editing: fixed columns 2..8; cells on data rows (total rows only with a formula), never
  // check cells; nothing on read-only rows and the count row.
  struct Edit {
    TDataType kind;
    int32_t flags;
    bool count;
    int32_t col;
    bool editable;
  } edits[] = {{dtData, 0, false, 1, false},   {dtData, 0, false, 2, true},  {dtData, 0, false, 9, true},
               {dtData, 0, false, 10, false},  {dtTotal, 0, false, 11, true}, {dtTotal, 0, false, 12, false},
               {dtData, kRowReadOnly, false, 3, false}, {dtData, 0, true, 3, false}, {dtData, 0, false, 40, false}};
  for (const Edit& e : edits) {
    rec.rtype = e.kind;
    rec.FRowType = e.flags;
    rec.IsCountRec = e.count;
    EXPECT_EQ(rec.EnableEdit(e.col), e.editable) << e.col;
  }
  rec.FRowType = kRowFiltered;
  EXPECT_EQ(rec.ShowRows(), 0);
  rec.FRowType = 0;
  EXPECT_EQ(rec.ShowRows(), 1);
}

// A table with something in every stored part.
void FillTable(TGenStrtbl& table) {
  table.SetFreeColumnDef(0, "数", 2, kCellNumber, tdaRight, 0);
  table.SetColTotal(9, true);
  table.SetStatusSetBit(kGenStatusTotalColumns, true);
  table.FFixCols = 2;
  table.FRemS[3] = "备用";
  table.FRemD[9] = 1.25;
  table.FBreakCols = "3,4";
  table.AutoXhPlan().Level(1)->xhStyle = 4;
  table.AutoXhPlan().SchemeName = "不存名";
  AddRows(table, {{1, "甲", "", "2", "3"}, {2, "乙", "V1*V2", "4", "5"}, {1, "合计"}});
  TGenStrRec& first = *table.GenRec(0);
  first.FRowType = kRowReadOnly | kRowNoDelete;
  first.FIData = 7;
  first.FRData = 0.5;
  first.FBkColor = 0x00FF00;
  first.FFrColor = 0x0000FF;
  first.FreeCell(0)->Express = "1.5";
  first.FreeCell(0)->SetTypeFlag(kCellFlagEvalFailed, true);
  first.ColFormulaTransb().UpdateRec(7, "A1+10");
  table.GenRec(2)->IsCountRec = true;
  first.SetStatusFlag(0, true);
}

TEST(GenStrtbl, GenFileRoundTrip) {
  testing_support::TempFolder folder;
  TGenStrtbl table(nullptr);
  FillTable(table);
  const std::string file = folder / "表.GEN";
  ASSERT_TRUE(table.SaveToAloneFile(file));
  // The scheme travels in the first reserved text only while the table is written.
  EXPECT_EQ(table.FRemS[0], "");

  TGenStrtbl back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(file));
  EXPECT_EQ(back.FRemS[0], "");
  EXPECT_EQ(back.FRemS[3], "备用");
  EXPECT_EQ(back.FRemD[9], 1.25);
  EXPECT_EQ(back.FFixCols, 2);
  EXPECT_EQ(back.AutoXhPlan().Level(1)->xhStyle, 4);
  EXPECT_EQ(back.AutoXhPlan().SchemeName, "");
  EXPECT_TRUE(back.StyleRec().FreeCell(0)->TypeFlag(kCellFlagTotal));
  EXPECT_EQ(back.StyleRec().GetCellType(9), kCellNumber);
  ASSERT_EQ(back.RecCount(), 3);
  const TGenStrRec& first = *back.GenRec(0);
  EXPECT_EQ(first.FRowType, kRowReadOnly | kRowNoDelete);
  EXPECT_EQ(first.FIData, 7);
  EXPECT_EQ(first.FBkColor, 0x00FF00u);
  EXPECT_EQ(first.FFrColor, 0x0000FFu);
  EXPECT_TRUE(first.FreeCell(0)->TypeFlag(kCellFlagEvalFailed));
  EXPECT_TRUE(first.GetStatusFlag(0));
  EXPECT_EQ(first.ColFormulaTransb().GetColFormulaVar(7), "A1+10");
  EXPECT_EQ(first.AttribCount(), 2);
  EXPECT_TRUE(back.GenRec(2)->IsCountRec);
  EXPECT_EQ(first.ShowFields, &back.Fields());
  // Written again, the table read back gives the same bytes.
  table.AutoXhPlan().SchemeName.clear();
  EXPECT_EQ(StreamBytes(back), StreamBytes(table));

  // Another page's file is refused.
  TFrame frame(nullptr);
  ASSERT_TRUE(frame.SaveToAloneFile(folder / "框架.FRM"));
  EXPECT_FALSE(back.LoadFromAloneFile(folder / "框架.FRM"));
  EXPECT_EQ(back.RecCount(), 3);
}

TEST(GenStrtbl, OldRowVersionsLoadWithoutTheLaterFields) {
  // A version-1000 row: the row-record form, then the general row's fields up to the cells.
  TMemoryStream stream;
  TStrRec head;
  head.deep = 2;
  head.SaveToStream(stream);
  StreamWriteInt(stream, 4);    // FRowType
  StreamWriteInt(stream, 0);    // FIData
  StreamWriteDouble(stream, 0);  // FRData
  StreamWriteInt(stream, 0);
  StreamWriteInt(stream, 0);
  StreamWriteInt(stream, 3);  // srow
  for (const char* text : {"1.1", "名称", "", "V1"}) StreamWriteStr(stream, text);
  StreamWriteDouble(stream, 6);
  StreamWriteStr(stream, "");
  TParaCell(kCellNumber).SaveToStream(stream);
  TParaCell(kCellNumber).SaveToStream(stream);
  StreamWriteInt(stream, 1);
  TParaCell(kCellCheck).SaveToStream(stream);
  StreamWriteInt(stream, 0x5A5A5A5A);  // what follows the row
  stream.SetPosition(0);
  TGenStrRec rec;
  rec.IsCountRec = true;
  rec.LoadFromStream(stream);
  EXPECT_FALSE(rec.IsCountRec);
  EXPECT_EQ(rec.AttribCount(), 2);
  EXPECT_EQ(rec.deep, 2);
  EXPECT_EQ(rec.xmmc1, "名称");
  EXPECT_EQ(rec.zje, 6);
  ASSERT_EQ(rec.ColCount(), 1);
  EXPECT_EQ(rec.FreeCell(0)->DType(), kCellCheck);
  EXPECT_EQ(rec.ColFormulaTransb().Count(), 0);
  int32_t next = 0;
  StreamReadInt(stream, next);
  EXPECT_EQ(next, 0x5A5A5A5A);
}

// Inputs the fuzzer found, among them tables of page version 0, whose rows carry no packet
// versions: each is refused cleanly or loads, and what loads writes a table that reads back
// and writes the same bytes again.
TEST(GenStrtbl, FuzzFindingsLoadBackAsTheyWereWritten) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TEST_DATA_DIR)) {
    if (entry.path().filename().string().rfind("fuzz-", 0) != 0) continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    TGenStrtbl table(nullptr);
    try {
      LoadBytes(table, testing_support::ReadTextFile(entry.path()));
    } catch (const std::exception&) {
      continue;
    }
    const std::string written = StreamBytes(table);
    TGenStrtbl back(nullptr);
    ASSERT_NO_THROW(LoadBytes(back, written));
    EXPECT_TRUE(StreamBytes(back) == written) << "written again, the table read back differs";
    EXPECT_EQ(back.RecCount(), table.RecCount());
  }
  EXPECT_GT(files, 0);
}

// The offset of the int32 right after the marker text (a cell's Express) and its cell.
size_t AfterCell(const std::string& bytes, const char* marker) {
  const size_t at = bytes.find(marker);
  EXPECT_NE(at, std::string::npos);
  return at + std::strlen(marker) + 1 + 8 + 2;
}

TEST(GenStrtbl, CountsPastTheEndAndShortStreamsAreRefused) {
  TGenStrtbl source(nullptr);
  source.SetMxColCount(0);
  TGenStrRec& rec = *AddRow(source, {1, "甲", "1", "", "CS2END"});
  rec.bz = "";
  const std::string bytes = StreamBytes(source);
  const size_t cellCount = AfterCell(bytes, "CS2END");
  const size_t attribCount = cellCount + 4 + 1;

  TGenStrtbl table(nullptr);
  FillTable(table);
  const std::string before = StreamBytes(table);
  for (size_t offset : {cellCount, attribCount}) {
    for (int32_t count : {0x7FFFFFF0, -1, 1000}) {
      std::string bad = bytes;
      std::memcpy(bad.data() + offset, &count, 4);
      EXPECT_THROW(LoadBytes(table, bad), EReadError) << offset << " " << count;
      EXPECT_EQ(StreamBytes(table), before);
    }
  }
  // Every prefix of a good table fails cleanly and leaves the table as it was.
  const std::string good = StreamBytes(source);
  for (size_t n = 0; n < good.size(); n += 7) {
    EXPECT_ANY_THROW(LoadBytes(table, good.substr(0, n))) << n;
    ASSERT_EQ(StreamBytes(table), before) << n;
  }
  LoadBytes(table, good);
  EXPECT_EQ(table.RecCount(), 1);
}

TEST(GenStrtbl, XmlFormKeepsTheStyleRecord) {
  TGenStrtbl table(nullptr);
  FillTable(table);
  table.GenRec(1)->ColFormulaTransb().UpdateRec(5, "单价*2");
  const std::string xml = table.XMLText();
  EXPECT_NE(xml.find("<StyleRec>"), std::string::npos);
  EXPECT_NE(xml.find("<AutoXHPlan"), std::string::npos);

  TGenStrtbl back(nullptr);
  back.SetXMLText(xml);
  EXPECT_EQ(back.FFixCols, 2);
  EXPECT_TRUE(back.StyleRec().FreeCell(0)->TypeFlag(kCellFlagTotal));
  EXPECT_EQ(back.StyleRec().GetCellType(9), kCellNumber);
  EXPECT_EQ(back.AutoXhPlan().Level(1)->xhStyle, 4);
  ASSERT_EQ(back.RecCount(), 3);
  EXPECT_EQ(back.GenRec(0)->FBkColor, 0x00FF00u);
  EXPECT_EQ(back.GenRec(0)->FreeCell(0)->Express, "1.5");
  EXPECT_EQ(back.GenRec(1)->cs2.Express, "5");
  EXPECT_EQ(back.GenRec(1)->cs2.DType(), kCellNumber);
  EXPECT_EQ(back.GenRec(1)->ColFormulaTransb().GetColFormulaVar(5), "单价*2");
  EXPECT_EQ(back.GenRec(0)->ColFormulaTransb().GetColFormulaVar(7), "A1+10");
  EXPECT_TRUE(back.GenRec(2)->IsCountRec);

  // Without the element the style record is that of a new table.
  TGenStrtbl plain(nullptr);
  back.SetXMLText(plain.XMLText());
  EXPECT_EQ(back.StyleRec().ColCount(), 10);
  EXPECT_EQ(back.StyleRec().GetCellType(9), 0);
  EXPECT_EQ(back.StyleRec().cs1.DType(), kCellNumber);
}

TEST(GenStrtbl, RegisteredWithTheTablePages) {
  TObjManager registry;
  RegisterTablePages(registry);
  EXPECT_EQ(registry.GetByID(4001), &TGenStrtbl::StaticClass());
  EXPECT_EQ(registry.GetByID(15005), &TGenStrRec::StaticClass());
  EXPECT_EQ(registry.GetByName("通用行式表"), &TGenStrtbl::StaticClass());
  const auto page = registry.CreateTable(4001, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TableName, "GENJSB");
}

TEST(GenStrtbl, FindersAndCopies) {
  TGenStrtbl table(nullptr);
  AddRows(table, {{1, "土方"}, {2, "挖土方"}, {3, "人工"}, {2, "填土"}, {1, "砌体"}});
  for (int32_t i = 0; i < table.RecCount(); ++i) table.GenRec(i)->xh = std::to_string(i + 1);
  TGenStrRec* r[5];
  for (int32_t i = 0; i < 5; ++i) r[i] = table.GenRec(i);
  EXPECT_EQ(table.FindFyByName("3"), 2);
  EXPECT_EQ(table.FindFyByName("9"), -1);
  EXPECT_EQ(table.FindFyByXM("土方"), 0);
  EXPECT_EQ(table.FindFyByXM("填"), 3);
  EXPECT_EQ(table.FindFyRec("5"), r[4]);
  EXPECT_EQ(table.FindRecByGuid(r[3]->UniqIDStr()), r[3]);
  EXPECT_EQ(table.FindRecByGuid("{00000000-0000-0000-0000-000000000000}"), nullptr);
  EXPECT_EQ(table.FindRecEndPos(r[0]), 3);
  EXPECT_EQ(table.FindRecEndPos(r[4]), 4);
  EXPECT_EQ(table.FindPreRecLevel(r[3]), r[1]);
  EXPECT_EQ(table.FindPreRecLevel(r[1]), nullptr);
  EXPECT_EQ(table.FindNextRecLevel(r[1], false), r[3]);
  r[3]->Selected = true;
  EXPECT_EQ(table.FindNextRecLevel(r[1], true), nullptr);
  EXPECT_EQ(table.FindNextRecLevel(r[0], false), r[4]);
  EXPECT_EQ(table.GetParentRec(r[2]), r[1]);
  EXPECT_EQ(table.GetParentRec(r[3]), nullptr);
  EXPECT_EQ(table.GetParentRec(r[2], 1), r[0]);
  EXPECT_EQ(table.GetParentRec(r[2], 3), nullptr);

  // Copies take the rows, the style record, the scheme and the reserved fields.
  FillTable(table);
  TGenStrtbl filled(nullptr);
  FillTable(filled);
  TGenStrtbl copy(nullptr);
  copy.AssignFrom(&filled);
  EXPECT_EQ(StreamBytes(copy), StreamBytes(filled));
  EXPECT_EQ(copy.FBreakCols, "3,4");
  EXPECT_TRUE(copy.IsBreakCol(4));
  EXPECT_FALSE(copy.IsBreakCol(5));
  // And the column filters, as copies of their own: a filter added and typed into comes along,
  // and the copy's filters stay the copy's.
  filled.AddFilterCol(kGenColXmmc2, kGenColXmmc2);
  filled.PostFilterText(kGenColXmmc1, "zj");
  TGenStrtbl filtered(nullptr);
  filtered.AssignFrom(&filled);
  ASSERT_EQ(filtered.FilterCount(), filled.FilterCount());
  EXPECT_TRUE(filtered.HasFilterCol(kGenColXmmc2));
  EXPECT_EQ(filtered.GetFilterText(kGenColXmmc1), "zj");
  EXPECT_NE(filtered.GetFilterCol(kGenColXmmc1), filled.GetFilterCol(kGenColXmmc1));
  filled.PostFilterText(kGenColXmmc1, "");
  EXPECT_EQ(filtered.GetFilterText(kGenColXmmc1), "zj");
  // A row copy keeps its transient marks.
  TGenStrRec row;
  row.FChanged = true;
  row.NoChange = true;
  row.AssignFrom(table.GenRec(0));
  EXPECT_TRUE(row.FChanged);
  EXPECT_TRUE(row.NoChange);
  EXPECT_EQ(row.ColFormulaTransb().GetColFormulaVar(7), "A1+10");
  row.Empty();
  EXPECT_EQ(row.xmmc1, "");
  EXPECT_EQ(row.FBkColor, 0x00FF00u);
  EXPECT_EQ(row.ColCount(), 10);
  EXPECT_EQ(row.ColFormulaTransb().GetColFormulaVar(7), "A1+10");
}

}  // namespace
