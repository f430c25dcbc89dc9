// Serial-number schemes: the number styles, the serial number of a row, the stream and XML
// forms, and the saved schemes with their protected system schemes.
#include "tables/gen/XhScheme.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "tables/tests/XhSchemeTestSupport.h"
#include "testsupport/TestFolders.h"

namespace {

// The number text of a level with that style, prefix and suffix.
std::string NumberText(int32_t style, int64_t n, const char* prefix, const char* suffix) {
  TxhEditRec rec;
  rec.xhStyle = style;
  rec.PreFix = prefix;
  rec.SufFix = suffix;
  return rec.GetXH(n);
}

TEST(XhScheme, NumberTextOfEachStyle) {
  struct Case {
    int32_t style;
    int64_t n;
    const char* prefix;
    const char* suffix;
    std::string text;
  } cases[] = {
      {0, 12, "", "", "拾贰"},   {1, 12, "", "", "十二"},      {2, 7, "000", "", "007"},
      {2, 1234, "000", "", "1234"}, {2, 3, "(", ")", "(3)"},  {3, 10, "", "", "１０"},
      {3, -2, "", "", "-２"},      {4, 26, "", "", "Z"},      {4, 27, "", "", "AA"},
      {4, 52, "", "", "AZ"},       {4, 53, "", "", "BA"},     {5, 28, "", "", "ab"},
      {6, 10, "", "", "癸"},       {6, 11, "", "", "11"},     {7, 12, "", "", "亥"},
      {8, 11, "", "", "Ⅺ"},       {9, 10, "", "", "ⅹ"},       {10, 20, "", "", "⒇"},
      {11, 1, "", "", "⒈"},        {12, 3, "", "", "③"},      {13, 25, "", "", "ΑΑ"},
      {14, 24, "", "", "ω"},        {15, 11, "", "", "墨"},     {15, 10, "", "", "司"},
      {16, 5, "(", ")", "()"},     {17, 4, "", "", "4"},      {-1, 9, "", "", "9"},
      // Below 1 only the decimal styles give a number.
      {2, 0, "", "", "0"},         {4, 0, "", "", ""},        {6, -1, "[", "]", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberText(c.style, c.n, c.prefix, c.suffix), c.text) << "style " << c.style << " n " << c.n;
  EXPECT_EQ(XhStyleCaptions[2], "1, 2, 3, … ");
}

TEST(XhScheme, DefaultSchemeNumbersRowsByLevel) {
  TAutoxhEdit scheme;
  ASSERT_EQ(scheme.Count(), kXhLevels);
  EXPECT_EQ(scheme.SchemeName, "1.1.1.1");
  EXPECT_TRUE(scheme.AutoIndent);
  // Rows of levels 1, 1, 2, 2, 3, 1 in table order, fed as the table renumbers them.
  struct Row {
    int32_t level, sibling, running;
    const char* xh;
  } rows[] = {{1, 1, 1, "1"}, {1, 2, 2, "2"}, {2, 1, 1, " 2.1"}, {2, 2, 2, " 2.2"}, {3, 1, 1, "  2.2.1"}, {1, 3, 3, "3"}};
  std::string last[4];
  for (const Row& r : rows) {
    const std::string xh = scheme.GetCurHandleXh(last[r.level - 1], r.sibling, r.running, r.level);
    EXPECT_EQ(xh, r.xh);
    last[r.level] = xh;
  }
  // Level 12 uses the ninth level; a level below 1 counts as 1.
  scheme.Level(8)->PreFix = "-";
  EXPECT_EQ(scheme.GetCurHandleXh("1", 4, 4, 12), std::string(11, ' ') + "1-4");
  EXPECT_EQ(scheme.GetCurHandleXh("", 2, 5, 0), "5");
  // ReStart off numbers among the siblings; Contain off drops the parent's number.
  scheme.Level(1)->ReStart = false;
  scheme.Level(1)->Contain = false;
  scheme.AutoIndent = false;
  EXPECT_EQ(scheme.GetCurHandleXh("2", 1, 7, 2), ".1");
  // Without levels: the position among the siblings after the parent's number and a point.
  TAutoxhEdit empty;
  empty.Clear();
  EXPECT_EQ(empty.GetCurHandleXh("2", 3, 9, 2), "2.3");
  EXPECT_EQ(empty.GetCurHandleXh("", 3, 9, 1), "3");
}

TEST(XhScheme, StreamAndXmlKeepFalseFlagsAndStyleZero) {
  TAutoxhEdit scheme;
  scheme.SchemeName = "方案A";
  scheme.AutoIndent = false;
  scheme.Level(0)->xhStyle = 0;
  scheme.Level(2)->Contain = false;
  scheme.Level(3)->ReStart = false;
  scheme.Level(4)->SufFix = "、";
  TMemoryStream stream;
  scheme.SaveToStream(stream);
  stream.SetPosition(0);
  TAutoxhEdit read;
  read.LoadFromStream(stream);
  TAutoxhEdit fromXml;
  fromXml.SetXMLText(scheme.GetXMLText());
  for (const TAutoxhEdit* back : {&read, &fromXml}) {
    ASSERT_EQ(back->Count(), kXhLevels);
    EXPECT_EQ(back->SchemeName, "方案A");
    EXPECT_FALSE(back->AutoIndent);
    EXPECT_EQ(back->Level(0)->xhStyle, 0);
    EXPECT_FALSE(back->Level(2)->Contain);
    EXPECT_FALSE(back->Level(3)->ReStart);
    EXPECT_TRUE(back->Level(3)->Contain);
    EXPECT_EQ(back->Level(4)->SufFix, "、");
    EXPECT_EQ(back->Level(5)->Deep, 6);
    EXPECT_EQ(back->Level(5)->PreFix, ".");
  }
  // The XML form: name and indent switch first, levels as "TxhEditRec" with attributes.
  const std::string xml = scheme.GetXMLText();
  EXPECT_NE(xml.find("<SchemeName>方案A</SchemeName>"), std::string::npos);
  EXPECT_NE(xml.find("<TxhEditRec Deep=\"2\" xhStyle=\"2\" Contain=\"TRUE\" ReStart=\"TRUE\">"), std::string::npos);
  EXPECT_LT(xml.find("SchemeName"), xml.find("FDataList"));
  // A short stream leaves the scheme as it was.
  TMemoryStream cut;
  cut.WriteBuffer(stream.Memory(), static_cast<size_t>(stream.Size() - 3));
  cut.SetPosition(0);
  TAutoxhEdit untouched;
  EXPECT_THROW(untouched.LoadFromStream(cut), EReadError);
  EXPECT_EQ(untouched.SchemeName, "1.1.1.1");
  EXPECT_EQ(untouched.Count(), kXhLevels);
}

// The saved schemes in temporary user and system folders; the system copy is found ignoring
// letter case.
class SavedXhSchemesTest : public ::testing::Test {
protected:
  TSavedSchemeFolders FFolders{{"系统一", "系统二", "系统三", "自定义"}, "autoxhplan.XML"};
};

TEST_F(SavedXhSchemesTest, SystemSchemesAreProtectedOutsideDeveloperMode) {
  TSavedXhSchemes saved;
  ASSERT_EQ(saved.Count(), 4);
  EXPECT_EQ(saved.SysPlanCount(), 3);
  EXPECT_FALSE(saved.Developer());
  TAutoxhEdit scheme;
  scheme.Level(0)->xhStyle = 4;
  int32_t index = 0;
  EXPECT_EQ(saved.Save("系统二", scheme, index), TSavedXhSchemes::TResult::Refused);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(saved.Delete(0), TSavedXhSchemes::TResult::Refused);
  EXPECT_FALSE(std::filesystem::exists(TSavedXhSchemes::UserFile()));
  // A custom scheme is overwritten, a new name appended; both go to the user's copy.
  EXPECT_EQ(saved.Save(" 自定义 ", scheme, index), TSavedXhSchemes::TResult::Saved);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(saved.Save("  ", scheme, index), TSavedXhSchemes::TResult::Saved);
  EXPECT_EQ(saved.Name(index), "未命名");
  ASSERT_TRUE(std::filesystem::exists(TSavedXhSchemes::UserFile()));

  TSavedXhSchemes again;
  EXPECT_EQ(again.SourceFile(), TSavedXhSchemes::UserFile());
  ASSERT_EQ(again.Count(), 5);
  EXPECT_EQ(again.List().Scheme(3)->Level(0)->xhStyle, 4);
  EXPECT_EQ(again.Delete(4), TSavedXhSchemes::TResult::Saved);
  EXPECT_EQ(TSavedXhSchemes().Count(), 4);
}

TEST_F(SavedXhSchemesTest, DeveloperModeAndSettings) {
  RegSysIni().WriteString("system", "develope", "1");
  RegSysIni().WriteInteger("user", "XHPlanCnt", 9);
  TSavedXhSchemes saved;
  EXPECT_TRUE(saved.Developer());
  // Never more system schemes than were loaded.
  EXPECT_EQ(saved.SysPlanCount(), 4);
  TAutoxhEdit scheme;
  scheme.Level(1)->SufFix = ")";
  int32_t index = 0;
  EXPECT_EQ(saved.Save("系统二", scheme, index), TSavedXhSchemes::TResult::Saved);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(TSavedXhSchemes().List().Scheme(1)->Level(1)->SufFix, ")");
}

TEST_F(SavedXhSchemesTest, UnreadableFileShowsNothingAndAFailedWriteIsReported) {
  testing_support::WriteTextFile(FFolders.SystemFile("autoxhplan.XML"), "<VqDataPacket><broken");
  TSavedXhSchemes saved;
  EXPECT_EQ(saved.Count(), 0);
  EXPECT_EQ(saved.SysPlanCount(), 0);
  // The user data folder cannot be made: a file stands where it should be.
  const std::string folder = std::filesystem::path(TSavedXhSchemes::UserFile()).parent_path().string();
  std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
  testing_support::WriteTextFile(folder, "not a folder");
  int32_t index = 0;
  EXPECT_EQ(saved.Save("新方案", TAutoxhEdit(), index), TSavedXhSchemes::TResult::Failed);
  EXPECT_EQ(saved.Count(), 1);
}

}  // namespace
