// The report set as a user meets it: LumtrexPrinter's real start-up list over the shipped
// system folder (share/, nothing added), the shipped sample (or a generated file of another data
// type) opened from the window, the batch print dialog opened with the export button. Every
// project level finds its reports of the set in the selection tree — those of the file's data
// type —; the user ticks them with the mouse and the whole view lists them for every document.
// The dialog is saved as a PNG; on an X server (xvfb-run, QT_QPA_PLATFORM=xcb) the screen is
// saved too.
#include <gtest/gtest.h>

#include <algorithm>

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
#include "biddata/tests/SampleBid.h"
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

// The set's reports of each project level for a data type, as the shipped folder lists of the
// type's folder name them.
std::map<std::string, std::vector<std::string>> ShippedSet(const std::string& dataType = "招标控制价") {
  std::map<std::string, std::vector<std::string>> set;
  const std::string root = std::string(LUMTREX_SHARE_DIR) + "/报表/清单计价/" + dataType + "/";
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
    Sample = BidFile();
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

  // The file the window opens: a copy of the shipped sample (the dialog keeps its selection
  // with the project).
  virtual std::string BidFile() {
    const std::string sample = Dir / "sample-tender.ZWQ";
    fs::copy_file(std::string(LUMTREX_SHARE_DIR) + "/examples/sample-tender.ZWQ", sample);
    return sample;
  }
  void TickTheSetAndExportIt();

  TempUserFolders User;
  TempFolder Dir;
  std::string Sample;
  std::string OldSystem, OldMb, OldWork;
  std::unique_ptr<TMainFormView> Window;
};

// Shows the batch print dialog at the size a user gives it and ticks the project's check box,
// which ticks the project with its single and unit projects.
void ShowWithEveryDocument(printman::TPrintSelect& dialog) {
  dialog.resize(1200, 760);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QApplication::processEvents();
  TPrintRptsTbl& docs = dialog.Model().DocList();
  ASSERT_EQ(docs.RecCount(), 7) << "the project, two single projects, four unit projects";
  ClickAt(docs, CheckBoxAt(docs, *docs.Row(0), docs.GetRecRow(docs.Row(0))));
}

// Clicks group `g` of the dialog's group list and ticks every report the tree then shows with a
// click on its check box; the reports' names.
std::vector<std::string> TickGroup(printman::TPrintSelect& dialog, int g) {
  QListWidgetItem* item = dialog.ListBox1->item(g);
  QTest::mouseClick(dialog.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                    dialog.ListBox1->visualItemRect(item).center());
  QApplication::processEvents();
  TPrintTreeTbl& tree = dialog.Model().Tree();
  std::vector<std::string> listed;
  for (int32_t i = 0; i < tree.RecCount(); ++i) {
    TPrintTreeTblRec* rec = tree.TreeRec(i);
    const int row = tree.GetRecRow(rec);
    if (rec->IsGroup || row <= 0) continue;
    listed.push_back(rec->ReportName);
    ClickAt(tree, CheckBoxAt(tree, *rec, row));
    EXPECT_TRUE(rec->CheckBox) << rec->ReportName << " ticked by its check box";
  }
  return listed;
}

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
    ShowWithEveryDocument(dialog);
    if (testing::Test::HasFatalFailure()) return;
    TPrintRptsTbl& docs = dialog.Model().DocList();
    std::vector<std::string> levelOf;  // of each document, in the list's order
    for (int32_t d = 0; d < docs.RecCount(); ++d) {
      EXPECT_TRUE(docs.Row(d)->CheckBox) << docs.Row(d)->DocName;
      levelOf.push_back(levels[static_cast<size_t>(std::clamp(docs.Row(d)->deep, 1, 3) - 1)]);
    }

    // Each group of the set lists its reports; each is ticked with a click on its check box.
    ASSERT_EQ(dialog.ListBox1->count(), 3);
    for (int g = 0; g < dialog.ListBox1->count(); ++g) {
      EXPECT_EQ(dialog.ListBox1->item(g)->text().toStdString(), levels[static_cast<size_t>(g)]);
      EXPECT_EQ(TickGroup(dialog, g), set.at(levels[static_cast<size_t>(g)]));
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

namespace report_set_dialog_test {

// A generated file of each data type: the dialog lists the groups and reports of the type's
// folder, with the covers and titles of the type and without the forms it has no data for; the
// whole view gives each document the reports of its level.
struct TDataTypeCase {
  int DataType;
  std::string Folder;
  std::vector<std::string> Groups;
  std::vector<std::string> Listed;     // among the reports the dialog lists
  std::vector<std::string> NotListed;  // none of these
};

void PrintTo(const TDataTypeCase& c, std::ostream* os) { *os << "data type " << c.DataType; }

class ReportSetDataTypeTest : public ReportSetDialogTest, public ::testing::WithParamInterface<TDataTypeCase> {
protected:
  std::string BidFile() override {
    const std::string file = Dir / ("type-" + std::to_string(GetParam().DataType) + ".ZWQ");
    sample_bid::TSampleOptions options;
    options.Seed = 5;
    options.DataType = GetParam().DataType;
    sample_bid::WriteSampleZwq(file, options);
    return file;
  }
};

TEST_P(ReportSetDataTypeTest, TheDialogListsTheReportsOfTheFilesDataType) {
  const TDataTypeCase& c = GetParam();
  const auto set = ShippedSet(c.Folder);
  bool shown = false;
  WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
    shown = true;
    ShowWithEveryDocument(dialog);
    if (testing::Test::HasFatalFailure()) return;
    TPrintRptsTbl& docs = dialog.Model().DocList();
    // Each group the dialog lists, clicked, shows its reports; each is ticked with its check box.
    std::vector<std::string> groups, all;
    for (int g = 0; g < dialog.ListBox1->count(); ++g) {
      groups.push_back(dialog.ListBox1->item(g)->text().toStdString());
      const std::vector<std::string> listed = TickGroup(dialog, g);
      EXPECT_EQ(listed, set.count(groups.back()) ? set.at(groups.back()) : std::vector<std::string>{}) << groups.back();
      all.insert(all.end(), listed.begin(), listed.end());
    }
    EXPECT_EQ(groups, c.Groups);
    for (const std::string& name : c.Listed)
      EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name << " is listed";
    for (const std::string& name : all)
      for (const std::string& not_listed : c.NotListed)
        EXPECT_EQ(name.find(not_listed), std::string::npos) << name << " is listed for a " << c.Folder << " file";
    EXPECT_TRUE(RenderToPng(dialog, PngPath(QString::fromStdString("ReportSet-batch-dialog-type-" + std::to_string(c.DataType)))));

    // The whole view: each document with the reports of its level, none for a level the type
    // has no form for.
    QTabBar* tabs = dialog.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    QApplication::processEvents();
    std::map<const TDoc*, std::vector<std::string>> whole;
    for (const TBatchRow& row : dialog.WholeViewRows())
      if (row.RowKind == kRowKindData && row.Checked) whole[row.Doc].push_back(row.ReportName);
    const std::vector<std::string> levels = {"建设项目", "单项工程", "单位工程"};
    for (int32_t d = 0; d < docs.RecCount(); ++d) {
      const std::string& level = levels[static_cast<size_t>(std::clamp(docs.Row(d)->deep, 1, 3) - 1)];
      const std::vector<std::string> want = set.count(level) ? set.at(level) : std::vector<std::string>{};
      EXPECT_EQ(whole[docs.Row(d)->Doc], want) << docs.Row(d)->DocName;
    }
    dialog.QuitBtn->click();
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(
    DataTypes, ReportSetDataTypeTest,
    ::testing::Values(
        TDataTypeCase{3, "工程量清单", {"建设项目", "单位工程"},
                      {"招标工程量清单封面", "招标工程量清单扉页", "分部分项工程和单价措施项目清单与计价表", "规费、税金项目计价表"},
                      {"招标控制价", "综合单价分析表", "单项工程", "单位工程", "人材机汇总表", "清单消耗量表"}},
        TDataTypeCase{4, "招标控制价", {"建设项目", "单项工程", "单位工程"},
                      {"招标控制价封面", "建设项目招标控制价汇总表", "综合单价分析表"}, {"投标", "竣工"}},
        TDataTypeCase{5, "招标控制价（不含综合单价计算表）", {"建设项目", "单项工程", "单位工程"},
                      {"招标控制价封面", "单位工程招标控制价汇总表"}, {"综合单价分析表"}},
        TDataTypeCase{6, "投标报价", {"建设项目", "单项工程", "单位工程"},
                      {"投标总价封面", "投标总价扉页", "建设项目投标报价汇总表", "单位工程投标报价汇总表", "综合单价分析表"},
                      {"招标控制价"}},
        TDataTypeCase{7, "竣工结算", {"建设项目", "单项工程", "单位工程"},
                      {"竣工结算书封面", "建设项目竣工结算汇总表", "单位工程竣工结算汇总表"}, {"招标控制价", "投标"}}),
    [](const auto& info) { return "DataType" + std::to_string(info.param.DataType); });

}  // namespace report_set_dialog_test
