#include <gtest/gtest.h>

#include <filesystem>

#include "ShellTestSupport.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/SjDoc.h"
#include "shell/TemplateManager.h"
#include "testsupport/TestFolders.h"

using namespace shell_testing;
using namespace testing_support;

namespace {

class TemplateManagerTest : public TSysFoldersTest {
protected:
  std::vector<std::string> Names(const std::vector<TTemplateRow>& rows) {
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.Name + ":" + std::to_string(r.Level) + (r.IsFolder ? "/" : ""));
    return names;
  }
  TempUserFolders User;
};

TEST_F(TemplateManagerTest, DisplayFoldersFromDispMbDirIni) {
  const std::string sys = Dir.Path() + "/sys";
  RegSysIni().WriteString("SYSTEM", "DispMbDir", "reg1,reg2");
  EXPECT_EQ(ReadDispMbDir(sys), "REG1,REG2,") << "no file: the registry list, upper-cased";
  WriteTextFile(sys + "/DispMbDir.ini", "[system]\nA=x\n");
  EXPECT_EQ(ReadDispMbDir(sys), "") << "only a System section: no folders";
  WriteTextFile(sys + "/DispMbDir.ini", "[System]\nA=x\n[Dirs]\n1=土建\n2=\n3=安装\n[More]\nK=v=w\n");
  EXPECT_EQ(ReadDispMbDir(sys), "土建,,安装,v=w,");
  WriteTextFile(sys + "/DispMbDir.ini", "");
  EXPECT_EQ(ReadDispMbDir(sys), "REG1,REG2,") << "a file without sections";
}

TEST_F(TemplateManagerTest, SystemListStopsAtAnEmptyDisplayFolder) {
  for (const char* f : {"sys/r.MBDX", "sys/土建/t.mbdx", "sys/安装/i.MBDX", "sys/土建/other.MBT"}) Touch(f);
  TTemplateLister lister;
  lister.DispMbDir = "土建,,安装,";
  EXPECT_EQ(lister.FindMbFiles(".MBDX", 1), (std::vector<std::string>{"r.MBDX", "土建/t.mbdx"}));
  EXPECT_EQ(lister.MbExt(), "MBDX");
  lister.DispMbDir = "安装,土建,";
  EXPECT_EQ(lister.FindMbFiles("*.MBDX", 1), (std::vector<std::string>{"r.MBDX", "安装/i.MBDX", "土建/t.mbdx"}));
}

TEST_F(TemplateManagerTest, DwmbOrderRanksUnlistedFilesAtTheEntryCount) {
  for (const char* f : {"c", "d", "e", "x", "y"}) Touch(std::string("work/模板/") + f + ".MBDX");
  TTemplateLister lister;
  EXPECT_EQ(lister.FindMbFiles("MBDX", 2), (std::vector<std::string>{"c.MBDX", "d.MBDX", "e.MBDX", "x.MBDX", "y.MBDX"}))
      << "no DWMB.ini: search order";
  // Seven keys: y ranks 0 and x 6; the unlisted c, d and e rank at 5 (the number of files, not
  // of keys), so they come before x.
  WriteTextFile(Dir.Path() + "/work/模板/DWMB.ini", "[MBDX]\nY=\nq1=\nq2=\nq3=\nq4=\nq5=\nX=\n");
  EXPECT_EQ(lister.FindMbFiles("MBDX", 2), (std::vector<std::string>{"y.MBDX", "c.MBDX", "d.MBDX", "e.MBDX", "x.MBDX"}));
  // One key in the extension's section: the DWGC keys order instead.
  WriteTextFile(Dir.Path() + "/work/模板/DWMB.ini", "[MBDX]\nY=\n[DWGC]\ne=安装工程\nd=\n");
  EXPECT_EQ(lister.FindMbFiles("MBDX", 2), (std::vector<std::string>{"e.MBDX", "d.MBDX", "c.MBDX", "x.MBDX", "y.MBDX"}));
  auto rows = lister.FormDataList("MBDX", 2, false);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].GcMcList, "安装工程");
  EXPECT_EQ(rows[1].GcMcList, kDefaultGcMcList);
  EXPECT_FALSE(rows[0].LastModDate.empty());
}

TEST_F(TemplateManagerTest, FolderTreeRowsForSubFolders) {
  for (const char* f : {"work/模板/a/b/t1.MBT", "work/模板/a/b/t2.MBT", "work/模板/top.MBT", "work/模板/a/u.MBT"}) Touch(f);
  TTemplateLister lister;
  auto rows = lister.FormDataList("MBT", 2, true);
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"top:1", "a:1/", "u:2", "b:2/", "t1:3", "t2:3"}));
  EXPECT_EQ(rows[4].NameExt, "a/b/t1.MBT");
  EXPECT_EQ(TTemplateLister::FindRecByName(rows, "B", false), 3);
  EXPECT_EQ(TTemplateLister::FindRecByName(rows, "B", true), -1) << "folder rows are no templates";
  EXPECT_EQ(TTemplateLister::FindRecByName(rows, "T2", true), 5);
  auto flat = lister.FormDataList("MBT", 2, false);
  EXPECT_EQ(flat.size(), 4u);
}

TEST_F(TemplateManagerTest, StarDotStarListsProjectTemplatesAndNamesReopen) {
  const std::string ext = ProjectTemplateExts().back();
  Touch("work/模板/MyTable.MBT");
  Touch("work/模板/p" + ext);
  TTemplateLister lister;
  EXPECT_EQ(lister.FindMbFiles("*.*", 2), std::vector<std::string>{"p" + ext});
  auto rows = lister.FormDataList(".MBT", 2, false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].NameExt, "MyTable.MBT") << "the real case of the name is kept";
  EXPECT_TRUE(std::filesystem::exists(lister.MbParDir() + rows[0].NameExt));
}

}  // namespace
