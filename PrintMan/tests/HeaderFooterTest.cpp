// Header and footer settings: their stored form, the attribute lines, the text a macro button
// inserts, and what applying them does to a print table.
#include <gtest/gtest.h>

#include "PrintMan/batch/HeaderFooter.h"
#include "PrintMan/reports/ReportItems.h"
#include "base/core/crypto/EnDataPacket.h"
#include "platform/Exception.h"
#include "platform/text/CodePage.h"
#include "print/tables/PrintTableBase.h"

namespace {

TEST(HeaderFooter, LongTextIsStoredCompressedShortPlainBothReadBack) {
  std::string longText;
  while (longText.size() < 3 * 1000) longText += "第%页码%页";  // 2000+ CP936 bytes
  const std::string cp936 = platform::Utf8ToCp936(longText);
  ASSERT_GT(cp936.size(), 1024u);
  const std::string stored = EncodeHeaderFooterValue(longText);
  EXPECT_NE(stored, EnCodeDataStr("", cp936, false)) << "compressed";
  EXPECT_LT(stored.size(), EnCodeDataStr("", cp936, false).size() / 4);
  EXPECT_EQ(DecodeHeaderFooterValue(stored), longText);

  const std::string shortText = "工程名称：某工程";
  EXPECT_EQ(EncodeHeaderFooterValue(shortText), EnCodeDataStr("", platform::Utf8ToCp936(shortText), false));
  EXPECT_EQ(DecodeHeaderFooterValue(EncodeHeaderFooterValue(shortText)), shortText);
  EXPECT_EQ(EncodeHeaderFooterValue(""), "");
}

TEST(HeaderFooter, AttributeLinesReplaceAppendAndRemove) {
  std::vector<std::string> attribs{"OTHER=1", "PH_LEFT=" + EncodeHeaderFooterValue("旧")};
  WriteHeaderFooter(attribs, "PH_LEFT", "新");
  WriteHeaderFooter(attribs, "PF_RIGHT", "共%总页数%页");
  ASSERT_EQ(attribs.size(), 3u);
  EXPECT_EQ(attribs[0], "OTHER=1");
  EXPECT_EQ(ReadHeaderFooter(attribs, "PH_LEFT"), "新");
  EXPECT_EQ(ReadHeaderFooter(attribs, "pf_right"), "共%总页数%页") << "keys ignore case";
  EXPECT_EQ(ReadHeaderFooter(attribs, "PT_LEFT"), "") << "missing key";
  WriteHeaderFooter(attribs, "PH_LEFT", "");
  EXPECT_EQ(attribs.size(), 2u) << "an empty text removes the line";

  THeaderFooterTexts texts;
  for (int k = 0; k < hfKeyCount; ++k) texts[k] = "文本" + std::to_string(k);
  std::vector<std::string> all;
  WriteHeaderFooters(all, texts);
  EXPECT_EQ(ReadHeaderFooters(all), texts);
}

TEST(HeaderFooter, UndecodableValueRaises) {
  std::vector<std::string> attribs{"PH_LEFT=@@@not packed@@@"};
  EXPECT_THROW(ReadHeaderFooter(attribs, "PH_LEFT"), std::exception);
}

TEST(HeaderFooter, MacroInsertRule) {
  struct Case {
    const char* memo;
    std::string_view macro;
    bool isDate;
    const char* inserted;
  };
  const Case cases[] = {
      {"第1页", kMacroPageTotal, false, " 共%总页数%页"},
      {"", kMacroPageTotal, false, "共%总页数%页"},
      {"页 ", kMacroPageNo, false, "第%页码%页"},
      {"", kMacroDate, true, " %年%年%月%月%日%日"},
      {"制表", kMacroDate, true, " %年%年%月%月%日%日"},
      {"制表 ", kMacroDate, true, "%年%年%月%月%日%日"},
  };
  for (const Case& c : cases) EXPECT_EQ(MacroInsertText(c.memo, c.macro, c.isDate), c.inserted) << c.memo;
}

TEST(HeaderFooter, ApplySkipsEmptyTextsAndFillsPageAll) {
  TPrintTableBase table(nullptr);
  table.SetHeaderDefs("own left", "own mid", "own right");
  table.SetTopDef1(kPrnNoDefine);
  table.SetBotDef2("own bottom");
  THeaderFooterTexts texts;
  texts[hfPhCenter] = "中间页眉";
  texts[hfPfRight] = "共%总页数%页";
  texts[hfPtRight] = "表头右";
  ApplyHeaderFooter(table, texts);
  EXPECT_EQ(table.HeaderDef1(), "own left");
  EXPECT_EQ(table.HeaderDef2(), "中间页眉");
  EXPECT_EQ(table.HeaderDef3(), "own right");
  EXPECT_EQ(table.FooterDef3(), "共%总页数%页");
  EXPECT_EQ(table.TopDef1(), kPrnNoDefine) << "the table's own line survives";
  EXPECT_EQ(table.TopDef2(), "表头右");
  EXPECT_EQ(table.BotDef2(), "own bottom");

  TPrnPageAllRec pageAll;
  FillPageAll(pageAll, texts, true);
  EXPECT_EQ(pageAll.TopDef1, kPrnNoDefine);
  EXPECT_EQ(pageAll.Topdef2, "表头右");
  EXPECT_EQ(pageAll.Botdef1, kPrnNoDefine);
  EXPECT_TRUE(pageAll.ExlNoSpltPage);
}

}  // namespace
