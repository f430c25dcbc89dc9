// The column settings table: reading a table's columns, writing them back, the pick lists,
// the search and the row's stream form.
#include <gtest/gtest.h>

#include "base/core/streams/MemoryStreams.h"
#include "biddata/model/TableSetup.h"
#include "tables/records/AdvStrTbl.h"

namespace {

// A table of 10 columns "列0".."列9"; columns 2, 5 and 8 are hidden, column 5 also marked as
// one that cannot be hidden (so it counts as shown).
std::unique_ptr<TAdvStrtbl> StyledTable() {
  auto table = std::make_unique<TAdvStrtbl>(nullptr);
  for (int i = 0; i < 10; ++i) {
    TTableField* f = table->AddField(6, "C" + std::to_string(i), "列" + std::to_string(i), tdaLeft);
    f->DecNum = static_cast<int16_t>(i % 4);
    f->DataType = static_cast<uint8_t>(i % 3);
  }
  for (int i : {2, 5, 8, 9}) table->Fields().Items(i)->SetShow(dsHide);
  table->Fields().Items(5)->Status |= kFieldNoHide;
  table->Fields().Items(3)->Align = tdaRight;
  return table;
}

TEST(TableSetupTest, ConstructionAndColumns) {
  TTableSetup setup;
  EXPECT_EQ(setup.TableType(), 21150);
  EXPECT_EQ(setup.TableName, "TABLESETUP");
  EXPECT_EQ(setup.Head.FileID, ".TABLESETUP");
  EXPECT_EQ(setup.DefaultExt, ".TABLESETUP");
  EXPECT_EQ(setup.Head.Name, "表格设置");
  EXPECT_TRUE(setup.GetStatusSetBit(0));
  EXPECT_TRUE(setup.HasCheckBox());
  EXPECT_EQ(setup.ExpandCol(), 0);
  ASSERT_EQ(setup.Fields().Count(), 6);
  const char* captions[] = {"序号", "列号", "显示名称", "对齐方式", "值类型", "小数位数"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(setup.Fields().Items(i)->Displaylabel, captions[i]);
}

TEST(TableSetupTest, FormAndWriteBack) {
  auto table = StyledTable();
  TTableSetup setup;
  setup.FormDataRecs(*table);
  ASSERT_EQ(setup.RecCount(), 10);
  int ticked = 0;
  for (int i = 0; i < 10; ++i) ticked += setup.SetupRec(i)->CheckBox ? 1 : 0;
  EXPECT_EQ(ticked, 7);
  const TTableSetupRec& r3 = *setup.SetupRec(3);
  EXPECT_EQ(r3.DisName, "列3");
  EXPECT_EQ(r3.Align, 2);
  EXPECT_EQ(r3.ValType, 0);
  EXPECT_EQ(r3.DecNum, 3);
  EXPECT_EQ(r3.LogCol, 3);
  EXPECT_EQ(r3.row, 4);
  EXPECT_EQ(r3.GetDspValue(3), "居右");
  EXPECT_EQ(setup.SetupRec(4)->GetDspValue(4), "实数");

  // Unchanged settings leave the columns as they were (the no-hide column becomes plainly
  // shown, which reads the same).
  setup.CopyDataToTable(*table);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const TTableField& f = *table->Fields().Items(i);
    EXPECT_EQ(f.Displaylabel, "列" + std::to_string(i));
    EXPECT_EQ(f.Show(), (i == 2 || i == 8 || i == 9) ? dsHide : dsNormal);
    EXPECT_EQ(f.DecNum, i % 4);
    EXPECT_EQ(f.DataType, i % 3);
  }
  // Edits go to the column at the same position; columns beyond the rows keep theirs.
  setup.SetupRec(0)->SetValue(2, "名称");
  setup.SetupRec(0)->CheckBox = false;
  setup.SetupRec(1)->SetValue(5, "x");
  setup.recs()->Delete(9);
  table->Fields().Items(9)->Displaylabel = "kept";
  setup.CopyDataToTable(*table);
  EXPECT_EQ(table->Fields().Items(0)->Displaylabel, "名称");
  EXPECT_EQ(table->Fields().Items(0)->Show(), dsHide);
  EXPECT_EQ(table->Fields().Items(1)->DecNum, 0);
  EXPECT_EQ(table->Fields().Items(9)->Displaylabel, "kept");
}

TEST(TableSetupTest, PickListsAndChangeMark) {
  auto table = StyledTable();
  TTableSetup setup;
  setup.FormDataRecs(*table);
  std::vector<std::string> items{"old"};
  EXPECT_EQ(setup.GetPickItems(items, 1, 3), 3);
  EXPECT_EQ(items, (std::vector<std::string>{"居左", "居中", "居右"}));
  setup.GetPickItems(items, 1, 4);
  EXPECT_EQ(items, (std::vector<std::string>{"字符", "实数", "整数"}));
  EXPECT_TRUE(setup.EnabledPickList(1, 3));
  EXPECT_TRUE(setup.EnabledPickList(1, 4));

  setup.CurRec = setup.RecByIndex(0);
  setup.SetChanged(false);
  EXPECT_TRUE(setup.PickedItem("居右", 2, 1, 3));
  EXPECT_EQ(setup.SetupRec(0)->Align, 2);
  EXPECT_TRUE(setup.Changed());
  // Values outside the lists display empty; texts that are no integers store 0.
  TTableSetupRec& rec = *setup.SetupRec(1);
  rec.SetValue(3, "7");
  rec.SetValue(4, "x");
  EXPECT_EQ(rec.GetDspValue(3), "");
  EXPECT_EQ(rec.ValType, 0);
}

TEST(TableSetupTest, SearchWrapsAround) {
  auto table = StyledTable();
  table->Fields().Items(1)->Displaylabel = "单价A";
  table->Fields().Items(4)->Displaylabel = "综合单价";
  TTableSetup setup;
  setup.FormDataRecs(*table);
  struct TStep {
    bool found;
    int row;  // list position of the current row when found
  };
  for (const TStep& step : {TStep{true, 1}, TStep{true, 4}, TStep{false, -1}, TStep{true, 1}}) {
    EXPECT_EQ(setup.SearchRecBy("单价"), step.found);
    if (step.found) {
      EXPECT_EQ(setup.CurRec, setup.RecByIndex(step.row));
    }
  }
  EXPECT_EQ(setup.StartPos(), 2);
  EXPECT_FALSE(setup.SearchRecBy("单位"));
  EXPECT_EQ(setup.StartPos(), 0);
}

TEST(TableSetupTest, RowStreamAndXmlForms) {
  TTableSetupRec rec;
  rec.LogCol = 9;
  rec.DisName = "名称";
  rec.Align = 1;
  rec.ValType = 2;
  rec.DecNum = 4;
  rec.CheckBox = true;
  TMemoryStream s;
  rec.SaveToStream(s);
  s.SetPosition(0);
  TTableSetupRec back;
  back.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(back.DisName, "名称");
  EXPECT_EQ(back.Align, 1);
  EXPECT_EQ(back.ValType, 2);
  EXPECT_EQ(back.DecNum, 4);
  EXPECT_TRUE(back.CheckBox);
  EXPECT_EQ(back.LogCol, 0);

  TTableSetupRec fromXml;
  fromXml.SetXMLText(rec.GetXMLText());
  EXPECT_EQ(fromXml.DisName, "名称");
  EXPECT_EQ(fromXml.Align, 1);
  EXPECT_EQ(fromXml.DecNum, 4);
  TTableSetupRec zero;
  EXPECT_EQ(zero.GetXMLText().find("Align"), std::string::npos);

  back.LogCol = 3;
  back.Clear();
  EXPECT_EQ(back.LogCol, 3);
  EXPECT_EQ(back.DisName, "");
}

}  // namespace
