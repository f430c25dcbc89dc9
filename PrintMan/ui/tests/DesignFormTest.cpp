// The report designer on a fixture template from a catalogue folder: closing with and without
// changes, the user's save into "我的报表" with the owner told (2102), cancelled saves, the
// developer's save over a system template, the option panel's rules, the installed launcher
// and PNGs of the designer and the data-node chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "../../tests/UserDefFixture.h"
#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/reports/UserDefReportEdit.h"
#include "PrintMan/ui/DesignForm.h"
#include "PrintMan/ui/SelectStringsDlg.h"
#include "PrintMan/ui/UDefRptTblView.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/ObjManager.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace printman {
using namespace testing_support;

namespace {

class TRecordingView : public IDocView {
public:
  void OnDocMessage(int32_t msg, intptr_t, intptr_t) override { Messages.push_back(msg); }
  std::vector<int32_t> Messages;
};

class DesignFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    static std::once_flag once;
    std::call_once(once, [] { RegisterPrintManPages(GlobalObjManager()); });
    RegisterPrintManServices(WindsorContainer());
    const std::string root = reports.Path();
    Bindings().Bind<BReportCfgFolder>([root](int32_t) { return root; });
    // The system template the designer opens.
    TUserDefReport t(nullptr);
    userdef_fixture::Build(t);
    t.TemplateSource = userdef_fixture::kData;
    t.Title = "清单表";
    templateFile = system.Path() + "/清单表.pRpt";
    ASSERT_TRUE(t.SaveReportToFile(templateFile));
  }
  std::unique_ptr<TDesignForm> OpenForm(TViewHandle owner = 0) {
    auto form = std::make_unique<TDesignForm>();
    form->Open(templateFile, owner, nullptr);
    return form;
  }
  static TFileDialogResult Chosen(const std::string& file) {
    TFileDialogResult r;
    r.Ok = true;
    r.Files = {file};
    return r;
  }

  TempUserFolders folders;
  TempFolder reports, system;
  std::string templateFile;
};

// A template written by the template model alone (as the batch tool's are) opens with its cells
// and the font name it holds.
TEST_F(DesignFormTest, ATemplateShowsItsCellsAndItsFontName) {
  const std::string file = system.Path() + "/分部分项工程量清单.uRpt";
  {
    TUserDefReportBase t(nullptr);
    t.SetRowCount(3);
    t.SetColCount(2);
    t.SetCellValue(1, 1, "分部分项工程量清单");
    t.SetCellValue(1, 2, "[编码]");
    t.SetCellValue(2, 2, "[名称]");
    TFont song = t.GetCell(1, 1)->Font();
    song.Name = "宋体";
    t.GetCell(1, 1)->SetFont(song);
    t.FileName = file;
    ASSERT_TRUE(t.SaveReportToFile(file));
  }
  templateFile = file;
  auto form = OpenForm();
  ASSERT_NE(form->Table(), nullptr);
  EXPECT_EQ(form->Table()->GetRowCount(), 3);
  EXPECT_EQ(form->Table()->GetCellValue(1, 1), "分部分项工程量清单");
  EXPECT_EQ(form->Table()->GetCellValue(2, 2), "[名称]");
  EXPECT_EQ(form->View()->CBFontName->currentText().toStdString(), "宋体") << "the name the template holds";
  form->resize(900, 500);
  form->show();
  QApplication::processEvents();
  form->grab().toImage().save(PngPath("designer-batch-template"));
  form->hide();
}

TEST_F(DesignFormTest, ClosingUnchangedAsksNothingAndReturnsFalse) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto form = OpenForm();
  ASSERT_NE(form->Table(), nullptr);
  EXPECT_EQ(form->Table()->Title, "清单表");
  EXPECT_EQ(form->Table()->FileName, templateFile);
  EXPECT_EQ(form->Table()->GetRowCount(), 8);
  EXPECT_FALSE(form->Table()->Changed());  // filling the option panel changes nothing
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_TRUE(box->Calls().empty());
  EXPECT_FALSE(form->ClosedOk());
}

// «保存» saves the changed template as the close question's Yes does and leaves the designer
// open; «关闭» then closes it without a question, as a designer that saved.
TEST_F(DesignFormTest, SaveButtonSavesAndStaysOpenCloseButtonCloses) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  auto form = OpenForm();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), testing_support::kHungAfterMs));
  form->Table()->Title = "我的清单表";
  form->Table()->SetChanged(true);
  const std::string target = form->UserPath() + "我的报表/清单表.uRpt";
  dialogs->QueueAnswer(Chosen(target));
  QTest::mouseClick(form->SaveBtn, Qt::LeftButton);
  EXPECT_TRUE(form->isVisible()) << "saving keeps the designer open";
  EXPECT_FALSE(form->Table()->Changed());
  TUserDefReportBase back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(target));
  EXPECT_EQ(back.Title, "我的清单表");
  QTest::mouseClick(form->CloseBtn, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->ClosedOk()) << "the template was saved";
  EXPECT_TRUE(box->Calls().empty()) << "nothing left to ask";
}

TEST_F(DesignFormTest, YesInUserModeSavesAUserTemplateUnderMyReportsAndTellsTheOwner) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  TRecordingView owner;
  const TViewHandle handle = RegisterView(&owner);
  auto form = OpenForm(handle);
  form->Table()->Title = "我的清单表";
  form->Table()->SetChanged(true);
  const std::string folder = form->UserPath() + "我的报表/";
  const std::string target = folder + "清单表.uRpt";
  box->QueueAnswer(TModalResult::mrYes);
  dialogs->QueueAnswer(Chosen(target));
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_TRUE(form->ClosedOk());
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "数据已被更改，是否保存？");
  EXPECT_EQ(box->Calls()[0].Caption, "清单表.pRpt");
  EXPECT_EQ(box->Calls()[0].Buttons, TMsgDlgButtons::mbYesNoCancel);
  const auto calls = dialogs->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Options.InitialDir, folder);
  EXPECT_EQ(calls[0].Options.FileName, "清单表.uRpt");
  EXPECT_EQ(calls[0].Options.DefaultExt, "uRpt");
  EXPECT_EQ(calls[0].Options.Filter, "用户定义报表(*.uRpt)|*.uRpt");
  EXPECT_TRUE(calls[0].Options.OverwritePrompt);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The saved template reads back; the system template is untouched.
  TUserDefReportBase back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(target));
  EXPECT_EQ(back.Title, "我的清单表");
  TUserDefReportBase system(nullptr);
  ASSERT_TRUE(system.LoadFromAloneFile(templateFile));
  EXPECT_EQ(system.Title, "清单表");
  // The owner hears of it through a queued call.
  for (int i = 0; i < 5 && owner.Messages.empty(); ++i) QApplication::processEvents();
  EXPECT_EQ(owner.Messages, std::vector<int32_t>{WM_REPORTSCHANGED});
  UnregisterView(handle);
}

TEST_F(DesignFormTest, CancelledSaveKeepsTheDesignerOpenAndNoAndCancelAnswer) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
  auto form = OpenForm();
  form->Table()->SetChanged(true);
  box->QueueAnswer(TModalResult::mrYes);
  dialogs->QueueAnswer(std::nullopt);
  EXPECT_FALSE(form->FormCloseQuery());
  EXPECT_FALSE(form->ClosedOk());
  EXPECT_TRUE(form->Table()->Changed());
  EXPECT_FALSE(std::filesystem::exists(form->UserPath() + "我的报表/清单表.uRpt"));

  box->QueueAnswer(TModalResult::mrCancel);
  EXPECT_FALSE(form->FormCloseQuery());
  box->QueueAnswer(TModalResult::mrNo);
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_FALSE(form->ClosedOk());
  EXPECT_EQ(dialogs->Calls().size(), 1u);
}

TEST_F(DesignFormTest, DeveloperSaveOverwritesTheSystemTemplateOrFailsLeavingItIntact) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  auto form = OpenForm();
  form->Table()->Develope = true;
  form->Table()->Title = "改过";
  form->Table()->SetChanged(true);
  box->QueueAnswer(TModalResult::mrYes);
  EXPECT_TRUE(form->FormCloseQuery());
  EXPECT_TRUE(form->ClosedOk());
  TUserDefReportBase back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(templateFile));
  EXPECT_EQ(back.Title, "改过");

  // A template whose place cannot be written (here: a folder stands in its way).
  auto blocked = OpenForm();
  blocked->Table()->Develope = true;
  blocked->Table()->FileName = system.Path() + "/blocked.pRpt";
  std::filesystem::create_directory(blocked->Table()->FileName);
  blocked->Table()->SetChanged(true);
  box->QueueAnswer(TModalResult::mrYes);
  EXPECT_FALSE(blocked->FormCloseQuery());
  EXPECT_FALSE(blocked->ClosedOk());
  EXPECT_EQ(box->Calls().back().Text.find("表格保存失败"), 0u) << box->Calls().back().Text;
  EXPECT_TRUE(std::filesystem::is_directory(blocked->Table()->FileName));
}

TEST_F(DesignFormTest, OptionPanelRules) {
  auto form = OpenForm();
  TUDefRptTblView& v = *form->View();
  TUserDefReport& t = *form->Table();
  EXPECT_FALSE(t.Changed());
  // HzTable and SubHzTable exclude each other; unchecking changes nothing else.
  v.HzTable->setChecked(true);
  EXPECT_TRUE(t.HzTable);
  v.SubHzTable->setChecked(true);
  EXPECT_TRUE(t.SubHzTable);
  EXPECT_FALSE(t.HzTable);
  EXPECT_FALSE(v.HzTable->isChecked());
  v.SubHzTable->setChecked(false);
  EXPECT_FALSE(t.HzTable);
  EXPECT_FALSE(t.SubHzTable);
  // IsFxTab checks SysSource; unchecking it leaves SysSource.
  v.IsFxTab->setChecked(true);
  EXPECT_TRUE(t.IsFxb);
  EXPECT_TRUE(t.SysSource);
  EXPECT_TRUE(v.SysSource->isChecked());
  v.IsFxTab->setChecked(false);
  EXPECT_FALSE(t.IsFxb);
  EXPECT_TRUE(t.SysSource);
  v.edTitle->setText("新标题");
  EXPECT_EQ(t.Title, "新标题");
  EXPECT_EQ(v.edTitle->toolTip().toStdString(), "新标题");
  v.cbBomType->setCurrentIndex(3);
  EXPECT_EQ(t.BottomType, 3);
  v.cbTotalFmt->setChecked(true);
  EXPECT_TRUE(t.UseTotalFmtDef());
  EXPECT_TRUE(t.Changed());
  // The system part shows in developer mode only.
  EXPECT_TRUE(v.SystemPanel->isHidden());
}

TEST_F(DesignFormTest, TheDesignerLauncherAndDialogsAreInstalled) {
  TBindings& b = Bindings();
  InstallDesigner(b);
  EXPECT_TRUE(bool(b.Get<BReportDesignerLauncher>()));
  // The chooser is the list pick dialog with "确认".
  WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<TSelectStringsDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "选择数据源");
    EXPECT_EQ(dlg->BitBtn1->text().toStdString(), "确认");
    dlg->ListBox1->setCurrentRow(2);
    RenderToPng(*dlg, PngPath("designer-chooser"));
    dlg->accept();
  });
  EXPECT_EQ(b.Get<BListPickDialog>()("选择数据源", {"工程", "  清单", "  部位"}), 2);
}

TEST_F(DesignFormTest, DesignerPicture) {
  // Developer mode with the advanced tools: every panel shows.
  RegSysIni().WriteBoolean("System", "Develope", true);
  RegSysIni().WriteBoolean("System", "ShowHightReportBtn", true);
  auto form = OpenForm();
  EXPECT_TRUE(form->Table()->Develope);
  EXPECT_FALSE(form->View()->SystemPanel->isHidden());
  TUserDefReport& t = *form->Table();
  t.RowRpt(4)->DataSourceLabel = "清单";
  t.RowRpt(5)->DataSourceLabel = "子目";
  t.RangeDefs.Range(0)->DataSourceLabel = "工程/部位";
  form->resize(1200, 560);
  form->show();
  t.SetMouseRange1({2, 4, 3, 5});
  QApplication::processEvents();
  form->View()->Grid()->viewport()->update();
  QApplication::processEvents();
  const QImage image = form->grab().toImage();
  image.save(PngPath("designer"));
  // The head row's cells carry the head colour; the ruler is drawn above the grid.
  EXPECT_FALSE(image.isNull());
  form->hide();
}

}  // namespace

}  // namespace printman
