// The report set as a user meets it: LumtrexPrinter's real start-up list over the shipped
// system folder (share/, nothing added), the shipped sample opened from the window, the batch
// print dialog opened with the export button. Every project level finds its reports of the set
// in the selection tree; the user ticks them with the mouse and the whole view lists them for
// every document. The dialog is saved as a PNG; on an X server (xvfb-run, QT_QPA_PLATFORM=xcb)
// the screen is saved too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/ui/PrintSelectForm.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "biddata/BidModule.h"
#include "doc/Doc.h"
#include "platform/ScopeExit.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/ProgramStartup.h"
#include "shell/ui/ZivFilerChildHost.h"
#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"
#include "tables/records/TreeTable.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"
#include "DialogDriving.h"

namespace report_set_dialog_test {

namespace fs = std::filesystem;
using dialog_driving::CheckBoxAt;
using dialog_driving::ClickAt;
using dialog_driving::SaveScreen;
// What reads an export of the set back and checks it against the bid file.
const std::string kChecker = std::string(LUMTREX_SHARE_DIR) + "/../tools/reports/report_set_check.py";
using testing_support::TempFolder;
using testing_support::TempUserFolders;

// The set's reports of each project level, as the shipped folder lists name them.
std::map<std::string, std::vector<std::string>> ShippedSet() {
  std::map<std::string, std::vector<std::string>> set;
  const std::string root = std::string(LUMTREX_SHARE_DIR) + "/报表/清单计价/";
  TReportItems groups;
  groups.LoadFromXMLFile(root + kPrintReportsDefFile);
  for (int32_t g = 0; g < groups.Count(); ++g) {
    const std::string group = groups.Item(g)->Caption;
    TReportItems reports;
    reports.LoadFromXMLFile(root + group + "/" + kPrintReportsDefFile);
    for (int32_t r = 0; r < reports.Count(); ++r) set[group].push_back(reports.Item(r)->Caption);
  }
  return set;
}

class ReportSetDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    OldSystem = SysDir().System();
    OldMb = SysDir().MbDef();
    OldWork = SysDir().Work();
    SysDir().SetSystem(std::string(LUMTREX_SHARE_DIR) + "/");
    SysDir().SetMbDef(std::string(LUMTREX_SHARE_DIR) + "/");
    SysDir().SetWork(Dir / "work/");
    TRegSysIni registry;
    registry.WriteBoolean("Tips", "Show", false);  // no tip of the day over the window
    RunStartup(ProgramModules(), Bindings());
    Window = CreateProgramWindow();
    ASSERT_NE(Window, nullptr);
    Window->resize(1200, 800);
    // A copy of the shipped sample: the dialog keeps its selection with the project.
    Sample = Dir / "sample-tender.ZWQ";
    fs::copy_file(std::string(LUMTREX_SHARE_DIR) + "/examples/sample-tender.ZWQ", Sample);
    Window->OpenBidFile(Sample);
    ASSERT_NE(Window->ActiveForm(), nullptr);
  }
  void TearDown() override {
    if (Window) ReleaseProgramWindow(std::move(Window));
    WindsorContainer().ReleaseService(IDesignReport::StaticInterface());
    FinalizeBidDataModule();
    SysDir().SetSystem(OldSystem);
    SysDir().SetMbDef(OldMb);
    SysDir().SetWork(OldWork);
  }

  void TickTheSetAndExportIt();

  TempUserFolders User;
  TempFolder Dir;
  std::string Sample;
  std::string OldSystem, OldMb, OldWork;
  std::unique_ptr<TMainFormView> Window;
};

// The batch print dialog opened with the export button; every document ticked with the project's
// check box, every report of the set with its own; the whole view checked; «导出PDF» into one
// PDF, which is read back against the bid file.
void ReportSetDialogTest::TickTheSetAndExportIt() {
  const auto set = ShippedSet();
  const std::vector<std::string> levels = {"建设项目", "单项工程", "单位工程"};
  ASSERT_EQ(set.size(), levels.size());
  const std::string pdf = Dir / "out/招标控制价.pdf";
  fs::create_directories(Dir / "out");
  bool shown = false;
  WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
    shown = true;
    dialog.resize(1200, 760);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();

    // The project's check box ticks the project with its single and unit projects.
    TPrintRptsTbl& docs = dialog.Model().DocList();
    ASSERT_EQ(docs.RecCount(), 7) << "the project, two single projects, four unit projects";
    ClickAt(docs, CheckBoxAt(docs, *docs.Row(0), docs.GetRecRow(docs.Row(0))));
    std::vector<std::string> levelOf;  // of each document, in the list's order
    for (int32_t d = 0; d < docs.RecCount(); ++d) {
      EXPECT_TRUE(docs.Row(d)->CheckBox) << docs.Row(d)->DocName;
      levelOf.push_back(levels[static_cast<size_t>(std::clamp(docs.Row(d)->deep, 1, 3) - 1)]);
    }

    // Each group of the set lists its reports; each is ticked with a click on its check box.
    ASSERT_EQ(dialog.ListBox1->count(), 3);
    TPrintTreeTbl& tree = dialog.Model().Tree();
    for (int g = 0; g < dialog.ListBox1->count(); ++g) {
      QListWidgetItem* item = dialog.ListBox1->item(g);
      EXPECT_EQ(item->text().toStdString(), levels[static_cast<size_t>(g)]);
      QTest::mouseClick(dialog.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                        dialog.ListBox1->visualItemRect(item).center());
      QApplication::processEvents();
      std::vector<std::string> listed;
      for (int32_t i = 0; i < tree.RecCount(); ++i) {
        TPrintTreeTblRec* rec = tree.TreeRec(i);
        const int row = tree.GetRecRow(rec);
        if (rec->IsGroup || row <= 0) continue;
        listed.push_back(rec->ReportName);
        ClickAt(tree, CheckBoxAt(tree, *rec, row));
        EXPECT_TRUE(rec->CheckBox) << rec->ReportName << " ticked by its check box";
      }
      EXPECT_EQ(listed, set.at(levels[static_cast<size_t>(g)]));
    }
    EXPECT_TRUE(RenderToPng(dialog, PngPath("ReportSet-batch-dialog-ticked")));
    SaveScreen("ReportSet-screen-ticked");

    // The whole view: every document with the reports of its level, ticked.
    QTabBar* tabs = dialog.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QApplication::processEvents();
    ASSERT_EQ(dialog.PageControl1->currentIndex(), 1);
    std::vector<std::pair<const TDoc*, std::vector<std::string>>> whole;
    for (const TBatchRow& row : dialog.WholeViewRows()) {
      if (row.RowKind != kRowKindData || !row.Checked) continue;
      if (whole.empty() || whole.back().first != row.Doc) whole.push_back({row.Doc, {}});
      whole.back().second.push_back(row.ReportName);
    }
    ASSERT_EQ(whole.size(), levelOf.size());
    for (size_t d = 0; d < whole.size(); ++d)
      EXPECT_EQ(whole[d].second, set.at(levelOf[d])) << docs.Row(static_cast<int32_t>(d))->DocName;
    EXPECT_TRUE(RenderToPng(dialog, PngPath("ReportSet-batch-dialog-whole-view")));
    SaveScreen("ReportSet-screen-whole-view");

    // «导出PDF»: the ticked reports into one PDF.
    WhenModal([pdf](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        ADD_FAILURE() << box->text().toStdString();
        box->close();
      }
      ASSERT_NE(files, nullptr) << modal->metaObject()->className();
      // The word that the export is done.
      WhenModalOfClass<QMessageBox>([](QMessageBox& box) {
        EXPECT_TRUE(box.text().contains(QStringLiteral("报表导出完成"))) << box.text().toStdString();
        QTest::keyClick(&box, Qt::Key_Return);
      });
      EXPECT_TRUE(AnswerFileDialog(*files, QString::fromStdString(pdf)));
    });
    dialog.btnSavePDF->click();
    dialog.QuitBtn->click();
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  EXPECT_TRUE(shown);
  // The PDF reads back right: outline, totals against the bid file, orientations.
  ASSERT_TRUE(fs::exists(pdf));
  std::string out;
  EXPECT_EQ(testing_support::RunCommand("/usr/bin/python3 " + testing_support::ShellQuote(kChecker) + " " +
                                            testing_support::ShellQuote(Sample) + " " + testing_support::ShellQuote(pdf),
                                        out),
            0)
      << out;
}

TEST_F(ReportSetDialogTest, EveryProjectLevelListsTheSetTicksItAndExportsIt) { TickTheSetAndExportIt(); }

// Over the print memory limit, listing the reports gives each document but the current one back
// to the project's storage; the export mounts each again and prints the same figures.
TEST_F(ReportSetDialogTest, OverThePrintMemoryLimitEveryDocumentIsMountedAgainForTheExport) {
  Bindings().Bind<BWorkingSetProbe>([] { return int64_t{1} << 40; });
  auto unbind = platform::ScopeExit([] { Bindings().Unbind<BWorkingSetProbe>(); });
  TickTheSetAndExportIt();
}

}  // namespace report_set_dialog_test
