#include "print/tables/MergerDefs.h"

#include <gtest/gtest.h>

#include "base/core/services/LogServer.h"
#include "print/tables/PrintTable.h"
#include "testsupport/LevelRecordingLog.h"
#include "PrintTableTestSupport.h"

namespace {

// A table of three 20-quarter columns with head cells 0, 1, 2 of height 12.
class MergerDefsTest : public ::testing::Test {
protected:
  void SetUp() override {
    T.SetPrintEnv(Setup.Env());
    for (const char* caption : {"甲", "乙", "丙"}) T.Add(20, ftLeft, 0, {}, caption);
    for (auto& c : T.Cells) c->fheight = 12;
  }
  print_test::TPrintSetupScope Setup;
  TPrintTable T{nullptr};
};

}  // namespace

TEST(FilterColonLines, FlagsKeepNamesValuesOrBoth) {
  const std::string text = "材质:钢\r\n规格:\r\n备注";
  struct Case {
    int flags;
    const char* result;
  };
  const Case cases[] = {
      {0, "\r\n材质:钢\r\n规格:\r\n备注"},
      {1, "材质:钢规格:备注"},
      {2, "\r\n材质:钢"},
      {4, "\r\n钢\r\n备注"},
      {9, "钢"},
      {6, "\r\n钢"},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterColonLines(text, c.flags), c.result) << c.flags;
  // Only the ASCII colon separates; LF alone also ends a line.
  EXPECT_EQ(FilterColonLines("材质：钢\nA:1", 4), "\r\n材质：钢\r\n1");
  EXPECT_EQ(FilterColonLines("", 0), "");
}

TEST_F(MergerDefsTest, JoinDirectivesTakeTheirHeightFactor) {
  struct Case {
    const char* directive;
    int height;
  };
  const Case cases[] = {
      {"MT|总计|0,1", 8},
      {"MT|总计|0,1|10", 40},    // the factor is kept at most 5
      {"MT|总计|0,1|0.2", 4},    // and at least 0.5
      {"mt|总计|1,2|2", 16},     // the kind ignores letter case
      {"MT|总计|1,2|x", 4},      // not a number: 0, raised to 0.5
  };
  for (const Case& c : cases) {
    TPrintTable t(nullptr);
    t.SetPrintEnv(Setup.Env());
    for (const char* caption : {"甲", "乙", "丙"}) t.Add(20, ftLeft, 0, {}, caption);
    t.TitleMList() = {c.directive};
    ApplyMergerDefs(t);
    ASSERT_EQ(t.Cells.size(), 4u) << c.directive;
    EXPECT_EQ(t.Cells[3]->fheight, c.height) << c.directive;
    EXPECT_EQ(t.Cells[3]->fwidth, 40) << c.directive;
    EXPECT_EQ(t.Cells[3]->Caption(), "总计");
  }
}

TEST_F(MergerDefsTest, BadCellNumbersAreSkippedAndLogged) {
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog());
  Bindings().Bind<BLogServer>(ComPtr<ILogServer>(log.Get()));
  T.TitleMList() = {"MT|x|0,3", "MT|x|-1", "MT|x|", "XX|ignored", "MT|好|1,2"};
  ApplyMergerDefs(T);
  Bindings().Unbind<BLogServer>();
  ASSERT_EQ(T.Cells.size(), 4u);  // only the last directive joined
  EXPECT_EQ(T.Cells[3]->Caption(), "好");
  EXPECT_EQ(T.Cells[0]->fheight, 12);
  ASSERT_EQ(log->Entries().size(), 3u);
  EXPECT_EQ(log->Entries()[0].Level, llWarn);
  EXPECT_NE(log->Entries()[0].Msg.find("MT|x|0,3"), std::string::npos);
}

TEST_F(MergerDefsTest, FieldDirectivesChangeAlignmentAndWidth) {
  EXPECT_EQ(ChangeFieldAlign(T, 1, "m"), "L");
  EXPECT_EQ(T.Fields[1]->Align, ftMid);
  EXPECT_EQ(ChangeFieldAlign(T, 1, "X"), "M");  // reports, changes nothing
  EXPECT_EQ(T.Fields[1]->Align, ftMid);
  EXPECT_EQ(ChangeFieldAlign(T, 3, "R"), "");
  EXPECT_EQ(ChangeFieldWidth(T, 0, 0), 0);
  EXPECT_EQ(T.Fields[0]->FWidth, 20);
  EXPECT_EQ(ChangeFieldWidth(T, 0, 30), 20);
  EXPECT_EQ(T.Fields[0]->FWidth, 30);
  EXPECT_EQ(ChangeFieldWidth(T, -1, 30), 0);

  T.TitleMList() = {"FD|2,r,12", "FD|0,L,", "FD|x,R,5", "FD|1,Q,abc"};
  ApplyMergerDefs(T);
  EXPECT_EQ(T.Fields[2]->Align, ftRight);
  EXPECT_EQ(T.Fields[2]->FWidth, 12);
  EXPECT_EQ(T.Fields[0]->FWidth, 30);  // empty width: unchanged
  EXPECT_EQ(T.Fields[1]->FWidth, 20);  // not a number: -1, refused
  EXPECT_EQ(T.Fields[1]->Align, ftMid);
}
