#include <gtest/gtest.h>

#include <filesystem>

#include "ShellTestSupport.h"
#include "base/core/settings/SysDir.h"
#include "doc/model/SjDoc.h"
#include "shell/TableResources.h"
#include "testsupport/TestFolders.h"

using namespace shell_testing;
using namespace testing_support;

namespace {

class TableResourcesTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitShellTests();
    OldMb = SysDir().MbDef();
    OldWork = SysDir().Work();
    SysDir().SetMbDef(Dir.Path() + "/sys/");
    SysDir().SetWork(Dir.Path() + "/work/");
    std::filesystem::create_directories(Dir.Path() + "/sys");
    std::filesystem::create_directories(Dir.Path() + "/work/表格");
    Doc = Project.AddDoc(std::make_unique<TDoc>(&Project));
  }
  void TearDown() override {
    SysDir().SetMbDef(OldMb);
    SysDir().SetWork(OldWork);
  }
  // A plain table file of marker `marker` outside the lists.
  std::string OldTable(const std::string& name, int32_t marker) {
    TShellTestTable t(Doc);
    t.Marker = marker;
    const std::string path = Dir.Path() + "/" + name;
    EXPECT_TRUE(t.SaveToAloneFile(path));
    return path;
  }
  int32_t MarkerOfListed(const std::string& file) {
    auto loaded = LoadTemplateFile(TableResFolder(2) + file);
    auto* t = ObjectAs<TShellTestTable>(loaded.get());
    return t ? t->Marker : -1;
  }

  TempUserFolders User;
  TempFolder Dir;
  std::string OldMb, OldWork;
  TSjDoc Project;
  TDoc* Doc = nullptr;
  std::shared_ptr<TRecordingWarnings> Warnings = BindNew<BWarningBoxes, TRecordingWarnings>();
};

TEST_F(TableResourcesTest, PersonalTableRoundTripKeepsNameGroupAndStatus) {
  TShellTestTable* source = AddTable(*Doc, "源", 7);
  const std::string file = TableResFile(2, "我的表.old", ".MBT");
  EXPECT_EQ(file, Dir.Path() + "/work/表格/我的表.MBT");
  ASSERT_TRUE(SaveTemplateFile(source, file, ""));
  auto rows = ListSavedTables(2, ".MBT");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].TableNameExt, "我的表.MBT");
  EXPECT_EQ(rows[0].TableName, "我的表");
  EXPECT_FALSE(rows[0].ModifyTime.empty());

  TShellTestTable* target = AddTable(*Doc, "目标", 1);
  target->SetGroup(3);
  target->SetStatus(5);
  const int32_t undoBefore = Doc->PageSaver().GetUndoCount();
  ASSERT_TRUE(LoadTableFromResFile(target, Doc, 2, rows[0].TableNameExt));
  EXPECT_EQ(target->Marker, 7);
  EXPECT_EQ(target->TableName, "目标");
  EXPECT_EQ(target->Group(), 3);
  EXPECT_EQ(target->Status(), 5u);
  EXPECT_EQ(Doc->PageSaver().GetUndoCount(), undoBefore + 1) << "an undo step for the load";
  EXPECT_TRUE(Warnings->Texts.empty());
}

TEST_F(TableResourcesTest, UnreadableFileLeavesTheTableAndWarns) {
  WriteTextFile(Dir.Path() + "/work/表格/坏.MBT", "not a table");
  TShellTestTable* target = AddTable(*Doc, "目标", 4);
  EXPECT_FALSE(LoadTableFromResFile(target, Doc, 2, "坏.MBT"));
  EXPECT_EQ(target->Marker, 4);
  EXPECT_EQ(Warnings->Texts, std::vector<std::string>{"调入表格错: 坏.MBT"});
}

TEST_F(TableResourcesTest, ImportingOldTablesFollowsTheAnswers) {
  const std::vector<std::string> files = {OldTable("A.MBT", 1), OldTable("B.MBT", 2), OldTable("C.MBT", 3)};
  struct TCase {
    const char* Name;
    std::vector<std::string> Listed;
    std::vector<int32_t> Answers;
    int32_t Imported;
    int32_t Asked;
  };
  const TCase cases[] = {
      {"first exists, 否", {"a"}, {iaNo}, 2, 1},
      {"first exists, box closed", {"A"}, {iaClosed}, 2, 1},
      {"all exist, 全部 once", {"A", "B", "C"}, {iaAll}, 3, 1},
      {"all exist, 是 then 取消", {"A", "B", "C"}, {iaYes, iaCancel}, 1, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(TableResFolder(2));
    std::vector<TTableResRow> listed;
    for (const auto& n : c.Listed) listed.push_back({n, n + ".MBT", ""});
    size_t asked = 0;
    const int32_t imported = ImportOldTables(files, listed, TShellTestTable::kType, [&](const std::string& text) {
      EXPECT_NE(text.find("]已经存在\n\n选“是”,覆盖原表格"), std::string::npos);
      return asked < c.Answers.size() ? c.Answers[asked++] : iaNo;
    });
    EXPECT_EQ(imported, c.Imported);
    EXPECT_EQ(static_cast<int32_t>(asked), c.Asked);
  }
  EXPECT_EQ(MarkerOfListed("A.MBT"), 1);
  EXPECT_EQ(MarkerOfListed("B.MBT"), -1) << "cancelled before B";
  EXPECT_EQ(ImportQuestionText("X").rfind("表格[X]已经存在\n\n", 0), 0u);
}

TEST_F(TableResourcesTest, BadOldTableIsReportedAndTheOthersImport) {
  WriteTextFile(Dir.Path() + "/bad.MBT", "junk");
  const int32_t imported = ImportOldTables({Dir.Path() + "/bad.MBT", OldTable("good.MBT", 9)}, {},
                                           TShellTestTable::kType, [](const std::string&) { return iaNo; });
  EXPECT_EQ(imported, 1);
  EXPECT_EQ(Warnings->Texts, std::vector<std::string>{"调入表格错: bad.MBT"});
  EXPECT_EQ(MarkerOfListed("good.MBT"), 9);
}

TEST(TemplateConfirmTest, NewNamesSubFoldersAndCover) {
  std::vector<TTemplateRow> rows(3);
  rows[0] = {"a", "", "", "", "", 1, true};
  rows[1] = {"旧", "a/旧.MBDX", "", "", "", 2, false};
  rows[2] = {"根", "根.MBDX", "", "", "", 1, false};
  int asked = 0;
  auto answer = [&](int32_t a) {
    return [&, a](const std::string& text) {
      ++asked;
      EXPECT_EQ(text.find("模板\""), 0u);
      return a;
    };
  };
  // No row chosen: OK without a question, even for an existing name.
  auto c = ConfirmTemplateName(rows, -1, " 根 ", answer(1));
  EXPECT_EQ(c.Result, TConfirmResult::Ok);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(TemplateResultName(rows, c, " 根 "), "根");
  // A row in a sub-folder and a new name: that folder + the new name.
  c = ConfirmTemplateName(rows, 1, "新", answer(1));
  EXPECT_EQ(c.Result, TConfirmResult::Ok);
  EXPECT_EQ(TemplateResultName(rows, c, "新"), "a/新");
  EXPECT_EQ(asked, 0);
  // The chosen row itself: Yes covers it, No cancels, Cancel stays.
  c = ConfirmTemplateName(rows, 1, "旧", answer(1));
  EXPECT_TRUE(c.IsCover);
  EXPECT_EQ(TemplateResultName(rows, c, "旧"), "a/旧.MBDX");
  EXPECT_EQ(ConfirmTemplateName(rows, 1, "旧", answer(2)).Result, TConfirmResult::Cancel);
  EXPECT_EQ(ConfirmTemplateName(rows, 1, "旧", answer(0)).Result, TConfirmResult::Stay);
  // Another existing name typed after choosing a row is found by name; a folder name is not.
  c = ConfirmTemplateName(rows, 1, "根", answer(1));
  EXPECT_EQ(c.SelRow, 2);
  EXPECT_EQ(ConfirmTemplateName(rows, 1, "A", answer(1)).SelRow, -1);
}

TEST(TemplateConfirmTest, FileNameCharactersCannotBeTyped) {
  for (char32_t c : {U'/', U'\\', U'*', U'?', U':', U'"', U'|', U'<', U'>'}) EXPECT_FALSE(IsNameCharAllowed(c));
  for (char32_t c : {U'a', U'模', U'.', U'-', U' '}) EXPECT_TRUE(IsNameCharAllowed(c));
}

TEST(MessageBoxLayoutTest, ButtonsForOneTwoAndThreeCaptions) {
  struct TCase {
    size_t Captions;
    bool Visible2, Visible3;
    int32_t Default, Focus;
  };
  const TCase cases[] = {{1, false, false, 2, 1}, {2, true, false, 2, 2}, {2, true, false, 3, 1}, {3, true, true, 3, 3}};
  for (const TCase& c : cases) {
    std::vector<int32_t> widths(c.Captions, 40);
    auto l = LayoutMessageBox({100, 300}, 12, widths, 0, c.Default, 60, 40);
    EXPECT_EQ(l.FormWidth, 470);
    EXPECT_EQ(l.PaintWidth, 455);
    EXPECT_EQ(l.PaintHeight, std::max(30, 17 * 2 + 5) + 5);
    EXPECT_EQ(l.FormHeight, 180);
    EXPECT_EQ(l.ButtonLeft[2], 100);
    EXPECT_EQ(l.ButtonLeft[1], 100 + 116) << "the second button in the middle";
    EXPECT_EQ(l.ButtonLeft[0], 100 + 232);
    EXPECT_EQ(l.ButtonVisible[1], c.Visible2);
    EXPECT_EQ(l.ButtonVisible[2], c.Visible3);
    EXPECT_EQ(l.FocusButton, c.Focus);
    EXPECT_EQ(l.ButtonWidth, 75);
    EXPECT_FALSE(l.DetailPanel);
  }
  auto four = LayoutMessageBox({100}, 12, {40, 40, 40, 40}, 0, 4, 60, 40);
  EXPECT_TRUE(four.ButtonVisible[3]);
  EXPECT_EQ(four.FocusButton, 4);
  EXPECT_EQ(four.ButtonLeft[3], 20) << "取消 leftmost, then 否, 全部, 是";
  EXPECT_EQ(four.ButtonLeft[0], 20 + 3 * 107);
  EXPECT_LE(four.ButtonLeft[0] + four.ButtonWidth, four.FormWidth);
  auto wide = LayoutMessageBox({900}, 12, {120}, 40, 1, 60, 40);
  EXPECT_EQ(wide.FormWidth, 920);
  EXPECT_EQ(wide.ButtonWidth, 120);
  EXPECT_TRUE(wide.DetailPanel);
  EXPECT_EQ(wide.MemoHeight, 350) << "the memo grows to 350 at most";
}

}  // namespace
