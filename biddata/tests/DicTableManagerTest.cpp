// The data dictionary: file reading (letter case of elements, bad files), lookups and the
// translation of coded values.
#include <gtest/gtest.h>

#include <fstream>

#include "base/core/settings/SysDir.h"
#include "base/core/streams/MemoryStreams.h"
#include "biddata/model/DicTableManager.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;

// Two tables: "Q_JJB" of type "清单项目表" with a code column 3 (01 土建, 02 安装, A and B
// with names) and an expression column 5; element names in mixed case as editors write them.
constexpr const char* kDictionary = R"(<?xml version="1.0" encoding="UTF-8"?>
<VqDataPacket>
  <FDataList>
    <TDicTablesDefRec>
      <TableName>Q_JJB</TableName>
      <TableTypeName>清单项目表</TableTypeName>
      <ColList><FDataList>
        <TDicTableColsDefRec>
          <PCol>3</PCol>
          <DicList><FDataList>
            <x><BH>01</BH><MC>土建</MC></x>
            <x><BH>02</BH><MC>安装</MC></x>
          </FDataList></DicList>
        </TDicTableColsDefRec>
        <TDicTableColsDefRec>
          <PCOL>5</PCOL><COLTYPE>1</COLTYPE>
          <diclist><fdatalist>
            <x><bh>A</bh><mc>人工费</mc></x>
            <x><bh>B</bh><mc>材料费</mc></x>
            <x><bh>a</bh><mc>小写</mc></x>
            <x><bh>E</bh></x>
          </fdatalist></diclist>
        </TDicTableColsDefRec>
      </FDataList></ColList>
    </TDicTablesDefRec>
    <TDicTablesDefRec>
      <TableName>OTHER</TableName>
    </TDicTablesDefRec>
  </FDataList>
</VqDataPacket>
)";

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class DicTableManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFile(Folder / "dic.xml", kDictionary);
    Manager.SetDicFile(Folder / "dic.xml");
  }
  const TDicTableColsDefRec& Column(int col) {
    const TDicTableColsDefRec* c = Manager.GetRecByTblNameAndCol("q_jjb", "清单项目表", col);
    if (!c) throw std::runtime_error("column missing");
    return *c;
  }
  TempFolder Folder;
  TDicTableManager Manager;
};

TEST_F(DicTableManagerTest, ReadsEveryLevelOfTheFileWhateverTheLetterCaseOfElements) {
  ASSERT_EQ(Manager.Count(), 2);
  EXPECT_EQ(Manager.DicFile(), Folder / "dic.xml");
  EXPECT_EQ(Column(3).ColType, 0);
  EXPECT_EQ(Column(3).DicList.Count(), 2);
  EXPECT_EQ(Column(5).ColType, 1);
  EXPECT_EQ(Column(5).DicList.Count(), 4);
}

TEST_F(DicTableManagerTest, TableNamesIgnoreCaseCodesDoNot) {
  EXPECT_TRUE(Manager.CheckTblIsInList("Q_JJB", "清单项目表"));
  EXPECT_TRUE(Manager.CheckTblIsInList("q_Jjb", "清单项目表"));
  EXPECT_TRUE(Manager.CheckTblIsInList("other", ""));
  EXPECT_FALSE(Manager.CheckTblIsInList("Q_JJB", ""));
  EXPECT_FALSE(Manager.CheckTblColIsInMgr("Q_JJB", "清单项目表", 4));
  EXPECT_TRUE(Manager.CheckTblColIsInMgr("Q_JJB", "清单项目表", 5));
  ASSERT_NE(Column(5).GetRecByVarName("a"), nullptr);
  EXPECT_EQ(Column(5).GetRecByVarName("a")->MC, "小写");
  EXPECT_EQ(Column(5).GetRecByVarName("A")->MC, "人工费");
  EXPECT_EQ(Column(5).GetRecByVarName("c"), nullptr);
}

TEST_F(DicTableManagerTest, TranslatesStoredValues) {
  struct Case {
    int Col;
    const char* Stored;
    const char* Shown;
  };
  const Case cases[] = {
      {3, "01", "土建"},
      {3, "03", "03"},       // unknown code shows itself
      {3, "01+02", "01+02"}, // type 0: the whole value is one code
      {5, "A+B", "人工费+材料费"},
      {5, "(A+B)*0.5", "(人工费+材料费)*0.5"},
      {5, "A+\"B\"", "人工费+\"B\""},   // string literal keeps its quotes
      {5, "A+C", "人工费+C"},             // unknown name shows itself
      {5, "E+A", "E+人工费"},             // a code without a name shows the code
      {5, "a+b", "人工费+材料费"},        // names are read upper-cased by the tokenizer
      {5, "A AND B", "人工费 AND 材料费"},
      {5, "A+B;note", "人工费+材料费"},   // a comment ends the text
      {5, "A+IF", "人工费+"},             // so does a keyword
      {5, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Column(c.Col).GetTransExpress(c.Stored), c.Shown) << c.Stored;
}

TEST_F(DicTableManagerTest, ChecksThatEveryNameIsACode) {
  const std::vector<std::string> extra = {"c"};
  EXPECT_TRUE(Column(3).CheckVarAllExists("01", nullptr));
  EXPECT_FALSE(Column(3).CheckVarAllExists("03", nullptr));
  EXPECT_TRUE(Column(5).CheckVarAllExists("A+B*2", nullptr));
  EXPECT_TRUE(Column(5).CheckVarAllExists("X+Y", nullptr));  // no extra list: anything goes
  EXPECT_FALSE(Column(5).CheckVarAllExists("A+D", &extra));
  EXPECT_TRUE(Column(5).CheckVarAllExists("A+C", &extra));
}

TEST_F(DicTableManagerTest, BadOrMissingFilesLeaveTheDictionaryAsTheRulesSay) {
  const uint32_t generation = Manager.Generation();
  Manager.SetDicFile(Folder / "absent.xml");  // nothing changes
  EXPECT_EQ(Manager.Count(), 2);
  EXPECT_EQ(Manager.DicFile(), Folder / "dic.xml");
  EXPECT_EQ(Manager.Generation(), generation);

  WriteFile(Folder / "broken.xml", "<VqDataPacket><FDataList><TDicTablesDefRec>");
  Manager.SetDicFile(Folder / "broken.xml");
  EXPECT_EQ(Manager.Count(), 0);
  EXPECT_NE(Manager.Generation(), generation);

  Manager.SetDicFile(Folder / "dic.xml");
  WriteFile(Folder / "other.xml", "<Root><FDataList><x/></FDataList></Root>");
  Manager.SetDicFile(Folder / "other.xml");
  EXPECT_EQ(Manager.Count(), 0);
}

TEST_F(DicTableManagerTest, StreamAndCopyKeepTheNestedLists) {
  TMemoryStream stream;
  Manager.SaveToStream(stream);
  stream.SetPosition(0);
  TDicTableManager copy;
  copy.LoadFromStream(stream);
  ASSERT_NE(copy.GetRecByTblNameAndCol("Q_JJB", "清单项目表", 5), nullptr);
  EXPECT_EQ(copy.GetRecByTblNameAndCol("Q_JJB", "清单项目表", 5)->GetTransExpress("A+B"), "人工费+材料费");

  TDicTableManager assigned;
  assigned.AssignFrom(&Manager);
  EXPECT_EQ(assigned.GetRecByTblNameAndCol("Q_JJB", "清单项目表", 3)->GetTransExpress("02"), "安装");
}

TEST(DicTableManagerStartup, LoadsTheDefaultFileOfTheSystemFolderIgnoringItsCase) {
  TempFolder folder;
  WriteFile(folder / "tabledictionarycft.xml", kDictionary);
  const std::string old = SysDir().System();
  SysDir().SetSystem(folder.Path() + "/");
  CreateDicTableManager();
  EXPECT_EQ(DicTableManager().Count(), 2);
  SysDir().SetSystem(folder.Path() + "/none/");
  CreateDicTableManager();
  EXPECT_EQ(DicTableManager().Count(), 0);  // no file: an empty dictionary
  SysDir().SetSystem(old);
  FreeDicTableManager();
}

}  // namespace

#include "biddata/model/DicDisplayCache.h"

namespace {

TEST_F(DicTableManagerTest, TheDisplayCacheTranslatesOnceAndFollowsDictionaryChanges) {
  TDicDisplayCache cache;
  const std::string* shown = cache.Translate(Manager, "Q_JJB", "清单项目表", 3, "01");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(*shown, "土建");
  EXPECT_EQ(cache.Translate(Manager, "Q_JJB", "清单项目表", 4, "01"), nullptr);  // no coded column
  EXPECT_EQ(cache.Translate(Manager, "Q_GFB", "清单项目表", 3, "01"), nullptr);  // another table
  EXPECT_EQ(*cache.Translate(Manager, "q_jjb", "清单项目表", 5, "A+B"), "人工费+材料费");

  // Reloading the dictionary drops what was cached.
  WriteFile(Folder / "dic2.xml",
            "<VqDataPacket><FDataList><T><TableName>Q_JJB</TableName><TableTypeName>清单项目表"
            "</TableTypeName><ColList><FDataList><C><PCol>3</PCol><DicList><FDataList><D><BH>01</BH>"
            "<MC>市政</MC></D></FDataList></DicList></C></FDataList></ColList></T></FDataList>"
            "</VqDataPacket>");
  Manager.SetDicFile(Folder / "dic2.xml");
  EXPECT_EQ(*cache.Translate(Manager, "Q_JJB", "清单项目表", 3, "01"), "市政");
  EXPECT_EQ(cache.Translate(Manager, "Q_JJB", "清单项目表", 5, "A"), nullptr);
}

}  // namespace
