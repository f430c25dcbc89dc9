#include "tables/grid/TableField.h"

#include <gtest/gtest.h>

#include "base/core/records/XmlValues.h"
#include "base/core/streams/MemoryStreams.h"

namespace {

TTableField Sample() {
  TTableField f;
  f.SetValue("单价", "综合单价", tdaRight, 96);
  f.ID = 7;
  f.DisplayType = dstCheck;
  f.DecNum = -3;
  f.Edit = deCalc;
  f.FrontColor = 0x00123456;
  f.BackColor = 0xFF000005;
  f.Status = 0x81;
  f.DataType = 9;
  f.SetShow(dsHide);
  return f;
}

void ExpectSame(const TTableField& a, const TTableField& b, bool withDataType) {
  EXPECT_EQ(a.ID, b.ID);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.Displaylabel, b.Displaylabel);
  EXPECT_EQ(a.DisplayType, b.DisplayType);
  EXPECT_EQ(a.Align, b.Align);
  EXPECT_EQ(a.DecNum, b.DecNum);
  EXPECT_EQ(a.Edit, b.Edit);
  EXPECT_EQ(a.Width, b.Width);
  EXPECT_EQ(a.FrontColor, b.FrontColor);
  EXPECT_EQ(a.BackColor, b.BackColor);
  EXPECT_EQ(a.Status, b.Status);
  EXPECT_EQ(a.FShow, b.FShow);
  if (withDataType) {
    EXPECT_EQ(a.DataType, b.DataType);
  }
}

TEST(TableField, StreamRoundTripWithItsLayout) {
  TMemoryStream stream;
  Sample().SaveToStream(stream);
  // 4 + (2 + 4 + 1) + (2 + 8 + 1) + 4 bytes + 4 + 2 + 2 bytes + 4 + 4; the texts in code page 936.
  EXPECT_EQ(stream.Size(), 4 + 7 + 11 + 4 + 4 + 2 + 2 + 8);
  const uint8_t* m = stream.Memory();
  EXPECT_EQ(m[0], 7);
  EXPECT_EQ(m[4], 4);  // length of "单价" in code page 936
  stream.SetPosition(0);
  TTableField read;
  read.LoadFromStream(stream);
  ExpectSame(read, Sample(), true);

  // A truncated stream raises and leaves the column as it was.
  stream.SetSize(stream.Size() - 1);
  stream.SetPosition(0);
  TTableField kept;
  kept.name = "原列";
  EXPECT_THROW(kept.LoadFromStream(stream), Exception);
  EXPECT_EQ(kept.name, "原列");
  EXPECT_EQ(kept.ID, 0);
}

TEST(TableField, XmlRoundTripKeepsDataType) {
  XmlDocument doc = NewXMLDocument();
  XmlNode node = XmlAddChild(doc.Node(), "Field");
  Sample().XMLEnCode(node);
  EXPECT_FALSE(XmlFindChild(node, "DataType"));
  EXPECT_EQ(XmlFindChild(node, "DataStatus").Text(), "129");
  EXPECT_EQ(XmlFindChild(node, "Show").Text(), "2");
  TTableField read;
  read.DataType = 4;
  read.XMLDecode(node);
  ExpectSame(read, Sample(), false);
  EXPECT_EQ(read.DataType, 4);

  // A default column writes only what differs from zero.
  XmlNode plain = XmlAddChild(doc.Node(), "Field");
  TTableField().XMLEnCode(plain);
  std::string names;
  for (XmlNode c = plain.FirstChild(); c; c = c.NextSibling()) names += std::string(c.Name()) + " ";
  EXPECT_EQ(names, "DecNum Show ");
}

// Five columns with IDs 0..4, declared in order.
class FieldListTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (int i = 0; i < 5; ++i)
      list.AddField(std::make_unique<TTableField>(), 10, "F" + std::to_string(i), i == 1 ? "" : "L", tdaLeft);
  }
  std::string Order() const {
    std::string s;
    for (int i = 0; i < list.Count(); ++i) s += std::to_string(list.Items(i)->ID);
    return s;
  }
  TTableFieldList list;
};

TEST_F(FieldListTest, AddFieldGivesWidthInCharactersAndDeclarationIds) {
  EXPECT_EQ(list.Items(0)->Width, 80);
  EXPECT_EQ(list.Items(0)->ID, 0);
  EXPECT_EQ(list.Items(4)->ID, 4);
  EXPECT_EQ(list.Items(1)->Displaylabel, "F1");
  EXPECT_EQ(list.Items(2)->Displaylabel, "L");
}

TEST_F(FieldListTest, DisplayPositionsSkipHiddenColumns) {
  ASSERT_TRUE(list.HideOrgField(2));
  EXPECT_EQ(list.TransDisplayCol(2), 3);
  EXPECT_EQ(list.GetDisplayNum(2), -2);
  EXPECT_EQ(list.TransDisplayCol(-2), 2);
  EXPECT_EQ(list.GetDisplayNum(3), 2);
  EXPECT_EQ(list.GetDisplayNum(9), -9);
  EXPECT_EQ(list.TransDisplayCol(4), 4);  // none at display position 4: |col|
  EXPECT_EQ(list.CountFields(false), 4);
  EXPECT_EQ(list.CountFields(true), 1);
  std::vector<TTableField*> hidden;
  EXPECT_EQ(list.GetFields(hidden, true), 1);
  EXPECT_EQ(hidden[0]->ID, 2);
  EXPECT_TRUE(list.ShowHideField(0));
  EXPECT_FALSE(list.ShowHideField(0));
  EXPECT_EQ(list.GetDisplayNum(2), 2);
}

TEST_F(FieldListTest, ColumnsThatCannotBeHiddenStayVisible) {
  list.DisHideOrgField(1);
  list.HideOrgField(1);
  EXPECT_EQ(list.GetFieldByID(1)->Show(), dsNormal);
  list.EnHideOrgField(1);
  EXPECT_EQ(list.GetFieldByID(1)->Show(), dsHide);
  EXPECT_FALSE(list.HideOrgField(17));
}

TEST_F(FieldListTest, MovesByDisplayPositionAndById) {
  list.HideField(0);          // display positions now: 1 2 3 4
  list.MoveField(3, 0);       // column 4 to where column 1 is
  EXPECT_EQ(Order(), "04123");
  EXPECT_TRUE(list.MoveLogicField(0, 3));
  EXPECT_EQ(Order(), "41230");
  EXPECT_FALSE(list.MoveLogicField(8, 1));
  list.MoveField(9, 0);
  EXPECT_EQ(Order(), "41230");
}

TEST_F(FieldListTest, SettersReturnTheOldValue) {
  EXPECT_EQ(list.SetFieldWidth(3, 120), 80);
  EXPECT_EQ(list.SetFieldWidth(30, 120), -1);
  EXPECT_EQ(list.SetFieldLabel(3, "数量"), "L");
  EXPECT_EQ(list.GetFieldLabel(3), "数量");
  EXPECT_EQ(list.GetFieldLabel(30), "");
  struct Case {
    const char* text;
    TDataAlign align;
  } cases[] = {{"m", tdaMid}, {"R", tdaRight}, {"X", tdaLeft}, {"", tdaLeft}};
  for (const Case& c : cases) {
    list.SetFieldAlignText(3, c.text);
    EXPECT_EQ(list.GetFieldByID(3)->Align, c.align) << c.text;
  }
  EXPECT_EQ(list.SetFieldDec(3, 4), 2);
  EXPECT_EQ(list.SetFieldDec(30, 4), -1);
}

}  // namespace
