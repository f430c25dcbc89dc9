#include "shell/ui/ResourceDialogs.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <filesystem>

#include "base/core/settings/SysDir.h"
#include "doc/DocModule.h"
#include "doc/model/SjDoc.h"
#include "tables/grid/GridView.h"
#include "tables/ui/TablesUi.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

TEST(MessageBoxFrmTest, ButtonsAndAnswers) {
  EnsureQtApp();
  for (size_t count : {1u, 2u, 3u, 4u}) {
    std::vector<std::string> captions = {"是", "全部", "否", "取消"};
    captions.resize(count);
    int32_t answer = -1;
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<TMessageBoxFrm*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->BtnIndx[1]->isVisibleTo(box), count >= 2);
      EXPECT_EQ(box->BtnIndx[2]->isVisibleTo(box), count >= 3);
      EXPECT_EQ(box->BtnIndx[3]->isVisibleTo(box), count >= 4);
      EXPECT_EQ(box->width(), box->Layout.FormWidth);
      if (count == 2) {
        EXPECT_EQ(box->BtnIndx[1]->x(), box->Layout.ButtonLeft[1]) << "the second in the middle";
      }
      RenderToPng(*box, PngPath(QStringLiteral("MessageBoxFrm-%1").arg(count)));
      box->BtnIndx[count - 1]->click();
    });
    answer = ShowMessageBoxEx("警告", ImportQuestionText("清单"), count == 3 ? "细节一\n细节二" : "", 1, captions);
    EXPECT_EQ(answer, static_cast<int32_t>(count));
  }
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(ShowMessageBoxEx("警告", "文字", "", 1, {"是"}), 0) << "closed otherwise";
}

TEST(MessageBoxFrmTest, DetailToggleGrowsAndShrinks) {
  EnsureQtApp();
  TMessageBoxFrm box;
  box.Setup("错误", "第一行\n第二行", "a\nb\nc", 1, {"确定"});
  const int h = box.height();
  box.DetailButton->click();
  EXPECT_EQ(box.height(), h + box.Layout.MemoHeight);
  EXPECT_EQ(box.DetailButton->text(), QStringLiteral("关闭信息显示"));
  RenderToPng(box, PngPath(QStringLiteral("MessageBoxFrm-detail")));
  box.DetailButton->click();
  EXPECT_EQ(box.height(), h);
}

class ResourceManagerFrmTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    InitializeDataPages();
    InstallTablesUi(Bindings());  // the template table's grid
    OldMb = SysDir().MbDef();
    OldWork = SysDir().Work();
    SysDir().SetMbDef(Dir.Path() + "/sys/");
    SysDir().SetWork(Dir.Path() + "/work/");
    const std::string personal = Dir.Path() + "/work/模板/";
    std::filesystem::create_directories(personal + "土建");
    TSjDoc project;
    TDoc doc(&project);
    doc.Head.Name = "文档";
    ASSERT_TRUE(SaveTemplateFile(&doc, personal + "住宅.MBDX", "六层砖混住宅"));
    ASSERT_TRUE(SaveTemplateFile(&doc, personal + "土建/办公楼.MBDX", "框架办公楼"));
  }
  // A click on the template's name in the dialog's template table.
  static void ClickTemplate(TResourceManagerFrm& dlg, const std::string& name) {
    TTemplateManagerTbl& table = dlg.Templates();
    for (int32_t i = 0; i < table.RecCount(); ++i) {
      if (table.Row(i)->FName != name) continue;
      IGridView* grid = table.ShowGrid();
      ASSERT_NE(grid, nullptr);
      auto* view = dynamic_cast<QAbstractScrollArea*>(grid);
      ASSERT_NE(view, nullptr);
      const TRect r = grid->CellRect(1, table.GetRecRow(table.Row(i)));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
      QApplication::processEvents();
      return;
    }
    ADD_FAILURE() << "no template " << name;
  }
  void TearDown() override {
    SysDir().SetMbDef(OldMb);
    SysDir().SetWork(OldWork);
  }
  std::string OldMb, OldWork;
  TempUserFolders User;
  TempFolder Dir;
  std::shared_ptr<TRecordingMessageBox> Box = BindNew<BMessageBox, TRecordingMessageBox>();
};

TEST_F(ResourceManagerFrmTest, NewNameInASubFolderAndCover) {
  // A sub-folder row chosen and a new name typed: that folder + the new name.
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TResourceManagerFrm*>(modal);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->LocationButtons[0]->isVisibleTo(dlg)) << "no system location offered";
    // The templates in the template table.
    ASSERT_EQ(dlg->Templates().RecCount(), 2) << "住宅 and 土建/办公楼";
    ClickTemplate(*dlg, "办公楼");
    EXPECT_EQ(dlg->edtMbName->text(), QStringLiteral("办公楼"));
    EXPECT_EQ(dlg->mmMbsm->toPlainText(), QStringLiteral("框架办公楼"));
    RenderToPng(*dlg, PngPath(QStringLiteral("ResourceManagerFrm")));
    dlg->edtMbName->clear();
    QTest::keyClicks(dlg->edtMbName, QStringLiteral("a?b:"));
    EXPECT_EQ(dlg->edtMbName->text(), QStringLiteral("ab")) << "\"?\" and \":\" cannot be typed";
    dlg->edtMbName->setText(QStringLiteral("新楼"));
    dlg->btnOk->click();
  });
  std::string name = "x", description, id;
  int32_t owner = 0;
  ASSERT_TRUE(RunResourceManager("保存为模板", ".MBDX", name, description, id, owner, 1, false));
  EXPECT_EQ(name, "土建/新楼");
  EXPECT_EQ(owner, 2);
  EXPECT_TRUE(Box->Calls().empty());

  // The existing row confirmed: Cancel keeps the dialog, Yes answers the row's file name.
  Box->QueueAnswer(TModalResult::mrCancel);
  Box->QueueAnswer(TModalResult::mrYes);
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TResourceManagerFrm*>(modal);
    ClickTemplate(*dlg, "住宅");
    dlg->btnOk->click();
    EXPECT_TRUE(dlg->isVisible()) << "Cancel to the question leaves the dialog open";
    EXPECT_EQ(dlg->edtMbName->text(), QStringLiteral("住宅"));
    dlg->btnOk->click();
  });
  ASSERT_TRUE(RunResourceManager("", ".MBDX", name, description, id, owner, 1, false));
  EXPECT_EQ(name, "住宅.MBDX");
  EXPECT_EQ(description, "六层砖混住宅");
  ASSERT_EQ(Box->Calls().size(), 2u);
  EXPECT_EQ(Box->Calls()[0].Text, "模板\"住宅\"已经存在，覆盖吗？");

  // No closes with Cancel.
  Box->QueueAnswer(TModalResult::mrNo);
  WhenModal([&](QWidget* modal) {
    auto* dlg = qobject_cast<TResourceManagerFrm*>(modal);
    ClickTemplate(*dlg, "住宅");
    dlg->btnOk->click();
  });
  EXPECT_FALSE(RunResourceManager("", ".MBDX", name, description, id, owner, 1, false));
}

}  // namespace
