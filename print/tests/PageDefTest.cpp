#include "print/cells/PageDef.h"

#include <gtest/gtest.h>

#include "base/core/streams/MemoryStreams.h"

TEST(PageDef, SegmentsContinueRightOrStartNewLines) {
  TPageDef def;
  EXPECT_EQ(def.AddDef(0, 0, 2, "a@10|b@10", 0), 20);
  const TPageDefRec& first = def.Def(0);
  EXPECT_EQ(first.Left, 0);
  EXPECT_EQ(first.Top, 0);
  EXPECT_EQ(first.Wid, 20);
  EXPECT_EQ(first.Hi, 2);
  EXPECT_TRUE(first.GetStatusFlag(0));  // starts a line

  // Left -1, Top 0: right of the last segment, on the current line.
  EXPECT_EQ(def.AddDef(-1, 0, 1, "c@8", 0), 28);
  EXPECT_EQ(def.Def(1).Left, 20);
  EXPECT_EQ(def.Def(1).Top, 0);
  EXPECT_FALSE(def.Def(1).GetStatusFlag(0));
  // Left -2, Top -1: below the last segment, at its left.
  def.AddDef(-2, -1, 1, "d@8", 0);
  EXPECT_EQ(def.Def(2).Left, 20);
  EXPECT_EQ(def.Def(2).Top, 1);
  // Left 0 starts a new line below everything placed so far, whatever Top says.
  def.AddDef(0, 7, 1, "e@30", 0);
  EXPECT_EQ(def.Def(3).Top, 2);
  EXPECT_EQ(def.Width(), 30);
  EXPECT_EQ(def.Height(), 3);
}

TEST(PageDef, ItemsGiveWidthAlignmentAndBorderCode) {
  TPageDef def;
  def.AddDef(0, 0, 1, "项目名称@ 40M |单位@8ME|规格|x@abc", 0);
  const auto& f = def.CurFields();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].Name, "项目名称");
  EXPECT_EQ(f[0].FWidth, 40);
  EXPECT_EQ(f[0].Align, ftMid);
  EXPECT_EQ(f[1].FWidth, 8);
  EXPECT_EQ(f[1].pardef, "E");
  EXPECT_EQ(f[2].FWidth, 20);  // no layout: a new field's width, left aligned
  EXPECT_EQ(f[2].Align, ftLeft);
  EXPECT_EQ(f[3].FWidth, 0);   // "abc": not a number
  EXPECT_EQ(f[3].pardef, "ABC");  // no alignment letter: all letters are the border code
  EXPECT_EQ(def.Def(0).Wid, 68);

  // A shorter definition keeps the width and alignment of the fields at its positions.
  def.AddDef(0, 0, 1, "甲|乙", 0);
  ASSERT_EQ(def.CurFields().size(), 2u);
  EXPECT_EQ(def.CurFields()[0].FWidth, 40);
  EXPECT_EQ(def.CurFields()[0].Align, ftMid);
  EXPECT_EQ(def.CurFields()[1].FWidth, 8);
}

TEST(PageDef, HeightZeroTakesTheLinesTheCaptionsNeed) {
  TPageDef def;
  // "一二三四五六七八九" in 10 cells wraps at 8: 4, 4 and 1 characters.
  def.AddDef(0, 0, 0, "单价@10|一二三四五六七八九@10", 0);
  EXPECT_EQ(def.Def(0).Hi, 3);
  EXPECT_EQ(def.Height(), 3);
}

TEST(PageDef, LogStrHeightCutsThenWraps) {
  struct Case {
    const char* text;
    int wid;
    int lines;
  };
  const Case cases[] = {
      {"", 10, 1},
      {"abc", 10, 1},
      {"一二三四五", 10, 2},        // 10 cells in 8
      {"a$b\r\nc", 10, 2},          // CR LF first: "a$b" stays one piece
      {"a$b$c", 10, 3},
      {"a\nb", 10, 2},
      {"abcdefghij", 10, 2},        // 10 in 8: 8 and 2
      {"一", 2, 1},                 // nothing fits: the rest is one line
  };
  for (const Case& c : cases) EXPECT_EQ(TPageDef::LogStrHeight(c.text, c.wid), c.lines) << c.text;
}

TEST(PageDef, FormCellsBordersByCode) {
  TPageDef def;
  def.AddDef(0, 0, 1, "甲@10|乙@10E|丙@10F", 0);
  def.AddDef(0, 0, 1, "丁@10DSNN|戊@10DSN|己@10", 0);
  std::vector<std::unique_ptr<TTableCell>> cells;
  cells.push_back(std::make_unique<TTableCell>());
  EXPECT_EQ(def.FormCells(5, cells, true), 7);  // the line after the block
  ASSERT_EQ(cells.size(), 6u);
  struct Expect {
    int left, top, width;
    TBoundType top_, bottom, left_, right;
  };
  const Expect expect[] = {
      {0, 5, 10, btDouble, btNone, btDouble, btNone},   // default, first line, at cell 0
      {10, 5, 10, btNone, btNone, btNone, btNone},      // "E"
      {20, 5, 10, btDouble, btNone, btSingle, btDouble},// "F", right end reaches the width
      {0, 6, 10, btDouble, btSingle, btNone, btNone},   // four letters
      {10, 6, 10, btSingle, btNone, btSingle, btNone},  // three letters: default, not first line
      {20, 6, 10, btSingle, btNone, btSingle, btDouble},
  };
  for (size_t i = 0; i < cells.size(); ++i) {
    const TTableCell& c = *cells[i];
    EXPECT_EQ(c.fleft, expect[i].left) << i;
    EXPECT_EQ(c.ftop, expect[i].top) << i;
    EXPECT_EQ(c.fwidth, expect[i].width) << i;
    EXPECT_EQ(c.fheight, 1) << i;
    EXPECT_EQ(c.bdtTop, expect[i].top_) << i;
    EXPECT_EQ(c.bdtBottom, expect[i].bottom) << i;
    EXPECT_EQ(c.bdtLeft, expect[i].left_) << i;
    EXPECT_EQ(c.bdtRight, expect[i].right) << i;
  }
  EXPECT_EQ(cells[1]->text, "乙");
}

TEST(PageDef, StreamAndXmlKeepTheSegments) {
  TPageDef def;
  def.AddDef(0, 0, 2, "a@10|b@10", 0);
  def.AddDef(-1, 0, 0, "项目@12M", 0);
  TMemoryStream s;
  def.SaveToStream(s);
  s.SetPosition(0);
  TPageDef back;
  back.LoadFromStream(s);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Def(1).Defs, "项目@12M");
  EXPECT_EQ(back.Def(1).Left, 20);
  EXPECT_EQ(back.Def(0).Hi, 2);

  TPageDef fromXml;
  fromXml.SetXMLText(def.XMLText());
  ASSERT_EQ(fromXml.Count(), 2);
  EXPECT_EQ(fromXml.Def(0).Defs, "a@10|b@10");
  EXPECT_EQ(fromXml.Def(1).Wid, 12);
  EXPECT_NE(def.XMLText().find("<Defs>"), std::string::npos);

  // A stream cut short leaves the segments as they were.
  const std::string bytes(s.View());
  TMemoryStream cut;
  cut.WriteBuffer(bytes.data(), bytes.size() - 3);
  cut.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(cut), std::exception);
  EXPECT_EQ(back.Count(), 2);

  def.Clear();
  EXPECT_EQ(def.Count(), 0);
  EXPECT_EQ(def.Width(), 0);
  EXPECT_EQ(def.AddDef(-1, 0, 1, "x@4", 0), 4);  // placement starts over
}
