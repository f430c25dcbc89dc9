#include "shell/ui/SeleGCMBDlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "base/core/settings/SysDir.h"
#include "base/core/services/WindsorContainer.h"
#include "doc/DocModule.h"
#include "doc/model/StorageManager.h"
#include "doc/model/SjDoc.h"
#include "shell/ui/ChildBaseHost.h"
#include "testsupport/TestBindings.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestFolders.h"

using namespace testing_support;

namespace {

TSeleGCMBDlg* Dialog(QWidget* modal) { return qobject_cast<TSeleGCMBDlg*>(modal); }

class SeleGCMBDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    InitializeDataPages();
    Folder = Dir.Path() + "/mb/";
    std::filesystem::create_directories(Folder);
    SysDir().SetMbDef(Folder);
  }
  // A document template with a description.
  void WriteTemplate(const std::string& name, const std::string& description) {
    TSjDoc project;
    TDoc doc(&project);
    doc.Head.Name = "文档";
    ASSERT_TRUE(SaveTemplateFile(&doc, Folder + name, description));
  }

  TempUserFolders User;
  TempFolder Dir;
  std::string Folder;
};

std::vector<std::string> Entries(TSeleGCMBDlg& dlg) {
  std::vector<std::string> texts;
  for (int i = 0; i < dlg.ListBox1->count(); ++i) texts.push_back(dlg.ListBox1->item(i)->text().toStdString());
  return texts;
}

TEST_F(SeleGCMBDlgTest, ListsLowerCaseNamesAndOpensTheRealFile) {
  WriteTemplate("Model.MBD", "土建工程模板，含分部分项与措施项目的标准设置。");
  std::ofstream(Folder + "plain.mbd") << "no header";
  std::ofstream(Folder + "other.MBG") << "other extension";
  std::string shownDescription, plainDescription;
  bool okEnabled = false;
  bool rendered = false;
  WhenModal([&](QWidget* modal) {
    TSeleGCMBDlg* dlg = Dialog(modal);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "选用模板");
    EXPECT_EQ(Entries(*dlg), (std::vector<std::string>{"(无模板)", "model.mbd", "plain.mbd"}));
    EXPECT_EQ(dlg->ListBox1->currentRow(), 0);
    dlg->ListBox1->setCurrentRow(2);
    plainDescription = dlg->MBSM->text().toStdString();
    dlg->ListBox1->setCurrentRow(1);
    shownDescription = dlg->MBSM->text().toStdString();
    okEnabled = dlg->OKBtn->isEnabled();
    rendered = RenderToPng(*dlg, PngPath(QStringLiteral("SeleGCMBDlg")));
    QTest::keyClick(dlg->ListBox1, Qt::Key_Return);
  });
  const std::string chosen = TSeleGCMBDlg::SelectTemplate("MBD");
  EXPECT_EQ(chosen, Folder + "Model.MBD") << "the real name on disk";
  EXPECT_EQ(shownDescription, "土建工程模板，含分部分项与措施项目的标准设置。");
  EXPECT_EQ(plainDescription, "") << "a file without the template header has no description";
  EXPECT_TRUE(okEnabled);
  EXPECT_TRUE(rendered);
}

TEST_F(SeleGCMBDlgTest, EmptyFolderEscapeAndMasks) {
  std::vector<std::string> entries;
  WhenModal([&](QWidget* modal) {
    TSeleGCMBDlg* dlg = Dialog(modal);
    ASSERT_NE(dlg, nullptr);
    entries = Entries(*dlg);
    RenderToPng(*dlg, PngPath(QStringLiteral("SeleGCMBDlg-empty")));
    QTest::keyClick(dlg->ListBox1, Qt::Key_Escape);
  });
  EXPECT_EQ(TSeleGCMBDlg::SelectTemplate("MBD"), "") << "Escape gives an empty path";
  EXPECT_EQ(entries, (std::vector<std::string>{"(无模板)"}));

  // OK on the no-template entry gives its path, which the project reads as a blank document.
  WhenModal([&](QWidget* modal) { Dialog(modal)->OKBtn->click(); });
  const std::string none = TSeleGCMBDlg::SelectTemplate("MBD");
  EXPECT_EQ(none, Folder + "(无模板)");
  TSjDoc project;
  std::unique_ptr<TDoc> blank(project.CreateNewDoc(none, true));
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->TableName(), "新工程");

  // Masks list every file ending with one of them.
  std::ofstream(Folder + "A.x1") << "";
  std::ofstream(Folder + "b.X2") << "";
  std::ofstream(Folder + "c.x3") << "";
  TSeleGCMBDlg dlg;
  dlg.FillTemplateList("MBD", {".x1", ".x2"});
  EXPECT_EQ(Entries(dlg), (std::vector<std::string>{"(无模板)", "a.x1", "b.x2"}));
}

TEST_F(SeleGCMBDlgTest, HostGivesTheCoreItsTimerCaptionAndCloseQuestion) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TMDIChildBaseHost host;
  host.resize(400, 300);
  host.SetCore(std::make_unique<TMDIChildBaseForm>());
  ASSERT_NE(host.Core()->CurDoc(), nullptr);
  EXPECT_EQ(host.Core()->Window(), &host);
  EXPECT_TRUE(host.Timer2->isActive());
  EXPECT_EQ(host.Timer2->interval(), 60000);
  host.Core()->SetEnabledAutoSave(false);
  EXPECT_FALSE(host.Timer2->isActive());

  // A changed project asks before closing; Cancel keeps the window open.
  host.show();
  host.Core()->SetDataChanged(true);
  box->QueueAnswer(TModalResult::mrCancel);
  EXPECT_FALSE(host.close());
  EXPECT_TRUE(host.isVisible());
  box->QueueAnswer(TModalResult::mrNo);
  EXPECT_TRUE(host.close());
  EXPECT_EQ(box->Calls().size(), 2u);
  EXPECT_EQ(box->Calls()[0].Text, "数据已被更改，保存?");

  // Loading sets the caption to the file name.
  const std::string file = Dir.Path() + "/项目.PDT";
  host.Core()->SaveFile(file);
  host.Core()->LoadFromFile(file, false, "", false);
  EXPECT_EQ(host.windowTitle().toStdString(), "项目.PDT");
}

}  // namespace
