#include "shell/ui/TableResDialogs.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QAbstractScrollArea>
#include <QTreeWidget>
#include <filesystem>

#include "base/core/settings/SysDir.h"
#include "doc/DocModule.h"
#include "doc/model/Doc.h"
#include "doc/model/SjDoc.h"
#include "shell/ShellModule.h"
#include "shell/ui/ResourceDialogs.h"
#include "tables/grid/GridView.h"
#include "tables/ui/GroupViews.h"
#include "tables/ui/TablesUi.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

// A click on row `index` of the dialog's list, in the list table's own grid (grid row 0 is the
// title).
void ClickRow(TUTableResMgrFrm& dlg, int index) {
  IGridView* grid = dlg.FUTableNetMgrTbl->ShowGrid();
  ASSERT_NE(grid, nullptr);
  auto* view = dynamic_cast<QAbstractScrollArea*>(grid);
  ASSERT_NE(view, nullptr);
  const TRect r = grid->CellRect(1, index + 1);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

class TableResMgrFrmTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    InitializeDataPages();
    RegisterShellPages();
    InstallTablesUi(Bindings());
    OldMb = SysDir().MbDef();
    OldWork = SysDir().Work();
    SysDir().SetMbDef(Dir.Path() + "/sys/");
    SysDir().SetWork(Dir.Path() + "/work/");
    std::filesystem::create_directories(Dir.Path() + "/sys");
    std::filesystem::create_directories(Dir.Path() + "/work/表格");
    Doc = Project.AddDoc(std::make_unique<TDoc>(&Project));
    // The source table: one row per file of the system folder.
    for (const char* f : {"甲.MBT", "乙.MBT"}) WriteTextFile(Dir.Path() + "/sys/" + f, "x");
    Source.FormDataList(1, ".MBT");
    Source.TableName = "SRC";
  }
  void TearDown() override {
    SysDir().SetMbDef(OldMb);
    SysDir().SetWork(OldWork);
  }
  static std::vector<std::string> Names(const TUTableNetMgrTbl& t) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < t.RecCount(); ++i) out.push_back(t.Row(i)->FTableName);
    return out;
  }
  std::string Personal(const std::string& file) const { return Dir.Path() + "/work/表格/" + file; }

  TempUserFolders User;
  TempFolder Dir;
  std::string OldMb, OldWork;
  TSjDoc Project;
  TDoc* Doc = nullptr;
  TUTableNetMgrTbl Source;
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
};

TEST_F(TableResMgrFrmTest, SavedPersonalTableLoadsIntoAnotherTable) {
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TUTableResMgrFrm*>(modal);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("保存表格"));
    EXPECT_FALSE(dlg->GroupButtons[0]->isVisibleTo(dlg)) << "no system list without SYSTEM\\DEVELOPE";
    EXPECT_TRUE(dlg->GroupButtons[1]->isChecked());
    EXPECT_FALSE(dlg->GroupButtons[2]->isVisibleTo(dlg));
    EXPECT_FALSE(dlg->GroupButtons[3]->isVisibleTo(dlg));
    EXPECT_FALSE(dlg->btnAddOld->isVisibleTo(dlg)) << "save mode";
    EXPECT_FALSE(dlg->btnOk->isEnabled());
    QTest::keyClicks(dlg->edtTblName, QStringLiteral("a?b:c"));
    EXPECT_EQ(dlg->edtTblName->text(), QStringLiteral("abc")) << "\"?\" and \":\" cannot be typed";
    EXPECT_TRUE(dlg->btnOk->isEnabled());
    dlg->edtTblName->setText(QStringLiteral("  "));
    EXPECT_FALSE(dlg->btnOk->isEnabled()) << "a blank name";
    dlg->edtTblName->setText(QStringLiteral("我的表"));
    dlg->btnOk->click();
  });
  ASSERT_TRUE(SaveTableToRes(&Source, "保存表格", "", ""));
  ASSERT_TRUE(std::filesystem::exists(Personal("我的表.MBT")));
  EXPECT_TRUE(Box->Calls().empty());

  // The same name again: Cancel stays in the dialog, No closes it without saving.
  Box->QueueAnswer(TModalResult::mrCancel);
  Box->QueueAnswer(TModalResult::mrNo);
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TUTableResMgrFrm*>(modal);
    dlg->edtTblName->setText(QStringLiteral(" 我的表 "));
    dlg->btnOk->click();
    EXPECT_TRUE(dlg->isVisible());
    dlg->btnOk->click();
  });
  EXPECT_FALSE(SaveTableToRes(&Source, "保存表格", "", ""));
  ASSERT_EQ(Box->Calls().size(), 2u);
  EXPECT_EQ(Box->Calls()[0].Text, "表格\"我的表\"已经存在，覆盖吗？");

  // Loading: the system list first, the personal list on its button; the row's name fills
  // the read-only edit, and the answer is the row's file name.
  TUTableNetMgrTbl target(Doc);
  target.TableName = "TARGET";
  target.SetGroup(3);
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TUTableResMgrFrm*>(modal);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("调入表格"));
    EXPECT_TRUE(dlg->GroupButtons[0]->isChecked());
    EXPECT_TRUE(dlg->edtTblName->isReadOnly());
    EXPECT_EQ(dlg->FUTableNetMgrTbl->RecCount(), 2) << "the system folder's two files";
    EXPECT_FALSE(dlg->btnAddOld->isVisibleTo(dlg));
    dlg->GroupButtons[1]->click();
    EXPECT_EQ(dlg->FOwnerType, 2);
    EXPECT_TRUE(dlg->btnAddOld->isVisibleTo(dlg));
    ASSERT_EQ(dlg->FUTableNetMgrTbl->RecCount(), 1);
    ClickRow(*dlg, 0);
    EXPECT_EQ(dlg->edtTblName->text(), QStringLiteral("我的表"));
    RenderToPng(*dlg, PngPath(QStringLiteral("UTableResMgrFrm")));
    dlg->btnOk->click();
  });
  ASSERT_TRUE(LoadTableFromRes(&target, Doc, "", ""));
  EXPECT_EQ(Names(target), Names(Source));
  EXPECT_EQ(target.TableName, "TARGET");
  EXPECT_EQ(target.Group(), 3);
}

TEST_F(TableResMgrFrmTest, LoadAnswersTheRowsFileNameAndUniqueId) {
  WriteTextFile(Personal("Old.TableNetMgrTbl"), "x");
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TUTableResMgrFrm*>(modal);
    dlg->GroupButtons[1]->click();
    ClickRow(*dlg, 0);
    dlg->edtTblName->setReadOnly(false);
    dlg->edtTblName->setText(QStringLiteral("changed"));
    dlg->btnOk->click();
  });
  std::string name, id;
  int32_t owner = 0;
  ASSERT_TRUE(RunTableResMgr(&Source, "调入表格", name, id, owner, trmLoad, true, ".TableNetMgrTbl", ""));
  EXPECT_EQ(name, "Old.TableNetMgrTbl") << "the row's file name, not the edit";
  EXPECT_EQ(owner, 2);
  EXPECT_FALSE(id.empty());

  WhenModal([](QWidget* modal) { qobject_cast<TUTableResMgrFrm*>(modal)->btnCancel->click(); });
  EXPECT_FALSE(RunTableResMgr(&Source, "调入表格", name, id, owner, trmLoad, true, ".TableNetMgrTbl", ""));
}

TEST_F(TableResMgrFrmTest, AddingOldTablesAsksForListedNames) {
  // Three old tables; the first is listed already and answered 否: the other two import.
  ASSERT_TRUE(Source.SaveToAloneFile(Dir.Path() + "/旧一.TableNetMgrTbl"));
  ASSERT_TRUE(Source.SaveToAloneFile(Dir.Path() + "/旧二.TableNetMgrTbl"));
  ASSERT_TRUE(Source.SaveToAloneFile(Dir.Path() + "/旧三.TableNetMgrTbl"));
  WriteTextFile(Personal("旧一.TableNetMgrTbl"), "listed");
  auto files = BindNew<BFileDialogs, TRecordingFileDialogs>();
  TFileDialogResult chosen;
  chosen.Ok = true;
  for (const char* f : {"旧一", "旧二", "旧三"}) chosen.Files.push_back(Dir.Path() + "/" + f + ".TableNetMgrTbl");
  files->QueueAnswer(chosen);

  TUTableResMgrFrm dlg;
  dlg.FDlgType = trmLoad;
  dlg.FTableExt = ".TableNetMgrTbl";
  dlg.FFilter = "网络表格管理数据文件[*.TableNetMgrTbl]|*.TableNetMgrTbl";
  dlg.FCurTable = &Source;
  dlg.ShowList(2);
  ASSERT_EQ(dlg.FUTableNetMgrTbl->RecCount(), 1);
  QString asked;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<TMessageBoxFrm*>(modal);
    ASSERT_NE(box, nullptr);
    asked = box->windowTitle();
    box->BtnIndx[2]->click();  // 否
  });
  dlg.btnAddOld->click();
  EXPECT_EQ(asked, QStringLiteral("警告"));
  ASSERT_EQ(files->Calls().size(), 1u);
  EXPECT_TRUE(files->Calls()[0].Options.MultiSelect);
  EXPECT_EQ(files->Calls()[0].Options.DefaultExt, "TableNetMgrTbl");
  EXPECT_EQ(dlg.FUTableNetMgrTbl->RecCount(), 3) << "the list shows the two imported tables";
  EXPECT_EQ(ReadTextFile(Personal("旧一.TableNetMgrTbl")), "listed") << "否 keeps the listed table";
}

TEST_F(TableResMgrFrmTest, ChoosingATableChecksTheNameAndPreviews) {
  ASSERT_TRUE(SaveTemplateFile(&Source, Dir.Path() + "/sys/清单表.MBT", "两行清单"));
  auto page = std::make_unique<TUTableNetMgrTbl>(Doc);
  page->TableName = "QD";
  Doc->AddTable(std::move(page));
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TNetSelectTablefrm*>(modal);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("选择添加表格"));
    EXPECT_FALSE(dlg->GroupButtons[2]->isVisibleTo(dlg));
    EXPECT_FALSE(dlg->GroupButtons[3]->isVisibleTo(dlg));
    ASSERT_NE(dlg->TreeView1->currentItem(), nullptr) << "the first node is chosen when shown";
    auto found = dlg->TreeView1->findItems(QStringLiteral("清单表"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->parent()->text(0), QStringLiteral("网络表格管理"));
    dlg->TreeView1->setCurrentItem(found.first());
    EXPECT_EQ(dlg->SM->text(), QStringLiteral("两行清单"));
    EXPECT_EQ(dlg->TableName->text(), QStringLiteral("SRC")) << "the template's table name";
    EXPECT_EQ(dlg->DspLabel->text(), QStringLiteral("网络表格管理"));
    EXPECT_FALSE(dlg->PanelView->findChildren<QWidget*>().isEmpty()) << "the preview is docked";
    RenderToPng(*dlg, PngPath(QStringLiteral("NetSelectTablefrm")));
    dlg->TableName->setText(QStringLiteral("  "));
    dlg->btnOk->click();
    dlg->TableName->setText(QStringLiteral(" qd "));
    dlg->btnOk->click();
    EXPECT_TRUE(dlg->isVisible());
    dlg->TableName->setText(QStringLiteral(" new1 "));
    dlg->DspLabel->setText(QStringLiteral(" 新清单 "));
    dlg->btnOk->click();
  });
  std::string label, name, file;
  TClassRef cls = ChooseNetTable(Doc, label, name, file);
  EXPECT_EQ(cls, &TUTableNetMgrTbl::StaticClass());
  EXPECT_EQ(name, "NEW1");
  EXPECT_EQ(label, "新清单");
  EXPECT_NE(file.find("清单表.MBT"), std::string::npos);
  ASSERT_EQ(Box->Calls().size(), 2u);
  EXPECT_EQ(Box->Calls()[0].Text, "未定义表格名称");
  EXPECT_EQ(Box->Calls()[1].Text, "表格名称重复");

  // Nothing chosen: "未选择表格"; then cancelled.
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TNetSelectTablefrm*>(modal);
    dlg->TreeView1->setCurrentItem(nullptr);
    dlg->btnOk->click();
    EXPECT_TRUE(dlg->isVisible());
    dlg->btnCancel->click();
  });
  EXPECT_EQ(ChooseNetTable(Doc, label, name, file), nullptr);
  ASSERT_EQ(Box->Calls().size(), 3u);
  EXPECT_EQ(Box->Calls()[2].Text, "未选择表格");
}

}  // namespace
