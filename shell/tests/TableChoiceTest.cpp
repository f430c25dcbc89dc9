#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ShellTestSupport.h"
#include "base/core/settings/SysDir.h"
#include "doc/model/Doc.h"
#include "doc/model/SjDoc.h"
#include "shell/ResourceListTables.h"
#include "shell/ShellModule.h"
#include "shell/TableChoice.h"
#include "testsupport/TestFolders.h"

using namespace shell_testing;
using namespace testing_support;

namespace {

class TableChoiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    OldMb = SysDir().MbDef();
    OldWork = SysDir().Work();
    SysDir().SetMbDef(Dir.Path() + "/sys/");
    SysDir().SetWork(Dir.Path() + "/work/");
    std::filesystem::create_directories(Dir.Path() + "/sys");
    std::filesystem::create_directories(Dir.Path() + "/work/模板");
    Registry.RegisterObj<TUTableNetMgrTbl>(kTblTableNetMgr);
    Registry.RegisterObj<TTemplateManagerTbl>(kTblTemplateManager, 1);  // status bit 0: not offered
    RegisterShellPages();
  }
  void TearDown() override {
    SysDir().SetMbDef(OldMb);
    SysDir().SetWork(OldWork);
  }
  static std::vector<std::string> Tree(const TTableChoices& c) {
    std::vector<std::string> out;
    for (const TTableChoiceNode& n : c.Nodes)
      out.push_back((n.Parent >= 0 ? c.Nodes[static_cast<size_t>(n.Parent)].Caption + "/" : std::string()) + n.Caption);
    return out;
  }
  TempUserFolders User;
  TempFolder Dir;
  std::string OldMb, OldWork;
  TObjManager Registry;
};

TEST_F(TableChoiceTest, SystemListHasClassesWithTheirTemplatesBelow) {
  TUTableNetMgrTbl table;
  ASSERT_TRUE(SaveTemplateFile(&table, Dir.Path() + "/sys/乙表.MBT", "第二个"));
  ASSERT_TRUE(SaveTemplateFile(&table, Dir.Path() + "/sys/甲表.MBT", "第一个"));
  TTemplateManagerTbl other;
  ASSERT_TRUE(SaveTemplateFile(&other, Dir.Path() + "/sys/模板表.MBT", "不提供的类"));
  WriteTextFile(Dir.Path() + "/sys/坏.MBT", "not a template");

  const TTableChoices c = FillTableChoices(1, Registry);
  // The class whose status has bit 0 set is no root node, but its template sits at the root;
  // the unreadable file is left out; each level runs by caption.
  const std::vector<std::string> roots = Tree(c);
  EXPECT_EQ(roots, (std::vector<std::string>{"模板表", "网络表格管理", "网络表格管理/乙表", "网络表格管理/甲表"}));
  const TTableChoiceNode& cls = c.Nodes[static_cast<size_t>(
      std::find(roots.begin(), roots.end(), "网络表格管理") - roots.begin())];
  const TTableTypeRec& plain = c.Entries[static_cast<size_t>(cls.Entry)];
  EXPECT_EQ(plain.SM, "基本表格");
  EXPECT_TRUE(plain.FileName.empty());
  const auto first = std::find(roots.begin(), roots.end(), "网络表格管理/甲表") - roots.begin();
  const TTableTypeRec& tpl = c.Entries[static_cast<size_t>(c.Nodes[static_cast<size_t>(first)].Entry)];
  EXPECT_EQ(tpl.SM, "第一个");
  EXPECT_EQ(tpl.TblClass, &TUTableNetMgrTbl::StaticClass());
  EXPECT_NE(tpl.FileName.find("甲表.MBT"), std::string::npos);
}

TEST_F(TableChoiceTest, PersonalListShowsTemplatesAtTheRoot) {
  TUTableNetMgrTbl table;
  ASSERT_TRUE(SaveTemplateFile(&table, Dir.Path() + "/work/模板/b.MBT", ""));
  ASSERT_TRUE(SaveTemplateFile(&table, Dir.Path() + "/work/模板/a.MBT", ""));
  const TTableChoices c = FillTableChoices(2, Registry);
  EXPECT_EQ(Tree(c), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TableChoiceTest, OkChecksChoiceNameAndDuplicates) {
  TSjDoc project;
  TDoc* doc = project.AddDoc(std::make_unique<TDoc>(&project));
  auto page = std::make_unique<TUTableNetMgrTbl>(doc);
  page->TableName = "QD";
  doc->AddTable(std::move(page));
  struct TCase {
    bool Chosen;
    const char* Name;
    std::string Message;
  };
  const TCase cases[] = {{false, "x", "未选择表格"}, {true, "  ", "未定义表格名称"}, {true, " qd ", "表格名称重复"},
                         {true, "new", ""}};
  for (const TCase& c : cases) EXPECT_EQ(CheckTableChoice(doc, c.Chosen, c.Name), c.Message) << c.Name;
  EXPECT_EQ(ChoiceTableName(" ab c "), "AB C");
}

}  // namespace
