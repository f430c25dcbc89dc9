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
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <execinfo.h>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/batch/BatchRunner.h"
#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/ui/BatchSmallDlgs.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/ui/BatchSmallDlgs.h"
#include "PrintMan/reports/OptionTbl.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "print/devices/LineBreaking.h"
#include "print/tables/PrnTable.h"
#include "PrintMan/ui/PreViewForm.h"
#include "PrintMan/ui/PrintSelectForm.h"
#include "base/ui/dialogs/FileDialogs.h"
#include "base/ui/dialogs/InNameDlg.h"
#include "print/ui/PageForm.h"
#include "base/core/services/PrinterInfo.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/InstallPaths.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "biddata/BidModule.h"
#include "biddata/tests/BidFixture.h"
#include "biddata/tests/SampleBid.h"
#include "doc/model/Doc.h"
#include "platform/files/AppPaths.h"
#include "platform/files/ZipArchive.h"
#include "platform/settings/Registry.h"
#include "platform/process/ProcessReads.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "print/devices/PageInfo.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/ProgramStartup.h"
#include "shell/ui/ZivFilerChildHost.h"
#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"
#include "tables/records/TreeTable.h"
#include "testsupport/ExternalTool.h"
#include "base/core/settings/InstallPaths.h"
#include "platform/com/ComRegistry.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"
#include "DialogDriving.h"
#include "ProgramWindowFixture.h"
#include "print/devices/PrintEnvStores.h"

namespace report_set_dialog_test {

namespace fs = std::filesystem;
using dialog_driving::CheckBoxAt;
using dialog_driving::ClickAt;
using dialog_driving::SaveScreen;
// What reads an export of the set back and checks it against the bid file.
const std::string kChecker = std::string(LUMTREX_SHARE_DIR) + "/../tools/reports/report_set_check.py";
using testing_support::TempFolder;
using testing_support::TempUserFolders;
using printman::TOptionTbl;
using printman::TPreViewForm;
using printman::ocValue;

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

class ReportSetDialogTest : public dialog_driving::ProgramWindowTest {
protected:
  void TickTheSetAndExportIt();
  void TickTheSet(printman::TPrintSelect& dialog);
  void WithTheDialog(const std::function<void(printman::TPrintSelect&)>& action);
  void CheckTheSet(const std::string& pdf);
  void ExportAndPrintTheSet(const std::string& exported, const QString& printer, const std::string& file);
};

// Shows the batch print dialog at the size a user gives it and ticks the project's check box,
// which ticks the project with its single and unit projects (`documents` in all: the sample's
// project, two single projects and four unit projects by default).
void ShowWithEveryDocument(printman::TPrintSelect& dialog, int32_t documents = 7) {
  dialog.resize(1200, 760);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
  QApplication::processEvents();
  TPrintRptsTbl& docs = dialog.Model().DocList();
  ASSERT_EQ(docs.RecCount(), documents) << "the project, its single and unit projects";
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

// Ticks every document with the project's check box and every report of the set with its own,
// then checks the whole view: every document with the reports of its level, ticked.
void ReportSetDialogTest::TickTheSet(printman::TPrintSelect& dialog) {
  const auto set = ShippedSet();
  const std::vector<std::string> levels = {"建设项目", "单项工程", "单位工程"};
  ASSERT_EQ(set.size(), levels.size());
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
}

// Opens the batch print dialog with the export button and runs `action` on it; the dialog is
// left with «退出».
void ReportSetDialogTest::WithTheDialog(const std::function<void(printman::TPrintSelect&)>& action) {
  bool shown = false;
  WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
    shown = true;
    action(dialog);
    dialog.QuitBtn->click();
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  EXPECT_TRUE(shown);
}

// «导出PDF»: the ticked reports into one PDF named `pdf` through the save dialog.
void ExportTicked(printman::TPrintSelect& dialog, const std::string& pdf) {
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
}

// The PDF reads back right: outline, totals against the bid file, orientations.
void ReportSetDialogTest::CheckTheSet(const std::string& pdf) {
  ASSERT_TRUE(fs::exists(pdf));
  std::string out;
  EXPECT_EQ(testing_support::RunCommand("/usr/bin/python3 " + testing_support::ShellQuote(kChecker) + " " +
                                            testing_support::ShellQuote(Sample) + " " + testing_support::ShellQuote(pdf),
                                        out),
            0)
      << out;
}

// The batch print dialog opened with the export button; every document ticked with the project's
// check box, every report of the set with its own; the whole view checked; «导出PDF» into one
// PDF, which is read back against the bid file.
void ReportSetDialogTest::TickTheSetAndExportIt() {
  const std::string pdf = Dir / "out/招标控制价.pdf";
  fs::create_directories(Dir / "out");
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    TickTheSet(dialog);
    ExportTicked(dialog, pdf);
  });
  CheckTheSet(pdf);
}

TEST_F(ReportSetDialogTest, EveryProjectLevelListsTheSetTicksItAndExportsIt) { TickTheSetAndExportIt(); }

// Over the print memory limit, listing the reports gives each document but the current one back
// to the project's storage; the export mounts each again and prints the same figures.
TEST_F(ReportSetDialogTest, OverThePrintMemoryLimitEveryDocumentIsMountedAgainForTheExport) {
  Bindings().Bind<BWorkingSetProbe>([] { return int64_t{1} << 40; });
  auto unbind = platform::ScopeExit([] { Bindings().Unbind<BWorkingSetProbe>(); });
  TickTheSetAndExportIt();
}

// What compares two PDF files page for page (page sizes, words and their places).
const std::string kSamePages = std::string(LUMTREX_SHARE_DIR) + "/../shell/ui/tests/SamePages.py";

// SamePages.py on the exported and the printed file; the printed file's first pages are saved
// as PNGs beside the test's other pictures.
void ExpectSamePages(const std::string& exported, const std::string& printed, int copies = 1) {
  ASSERT_TRUE(fs::exists(printed));
  std::string out;
  const std::string png = fs::path(PngPath("x").toStdString()).parent_path().string();
  EXPECT_EQ(testing_support::RunCommand("/usr/bin/python3 " + testing_support::ShellQuote(kSamePages) + " " +
                                            testing_support::ShellQuote(exported) + " " +
                                            testing_support::ShellQuote(printed) + " --copies " +
                                            std::to_string(copies) + " --png " + testing_support::ShellQuote(png),
                                        out),
            0)
      << out;
  std::cout << out;
}

// Qt's print dialog as a user answers it: the printer chosen in its list with the keyboard
// (End: «打印到文件(PDF)», which follows the printers) and the file named when printing to one,
// copies raised with the spin box's arrow key, then its print button.
void AnswerPrintDialog(QPrintDialog& print, const QString& printer, const std::string& file, int copies) {
  auto* printers = print.findChild<QComboBox*>(QStringLiteral("printers"));
  ASSERT_NE(printers, nullptr);
  printers->setFocus();
  if (printer.isEmpty()) {
    QTest::keyClick(printers, Qt::Key_End);
    ASSERT_TRUE(printers->currentText().contains(QStringLiteral("PDF"))) << printers->currentText().toStdString();
    auto* name = print.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    name->insert(QString::fromStdString(file));
  } else {
    const int at = printers->findText(printer);
    ASSERT_GE(at, 0) << printer.toStdString() << " is listed";
    QTest::keyClick(printers, Qt::Key_Home);
    for (int i = 0; i < at; ++i) QTest::keyClick(printers, Qt::Key_Down);
    ASSERT_EQ(printers->currentText(), printer);
  }
  auto* count = print.findChild<QSpinBox*>(QStringLiteral("copies"));
  ASSERT_NE(count, nullptr);
  for (int i = 1; i < copies; ++i) QTest::keyClick(count, Qt::Key_Up);
  EXPECT_EQ(count->value(), copies);
  EXPECT_TRUE(RenderToPng(print, PngPath("ReportSet-print-dialog")));
  // Printed into a file, the dialog then says where the file went.
  if (printer.isEmpty())
    WhenModalOfClass<QMessageBox>([file](QMessageBox& box) {
      EXPECT_TRUE(box.text().startsWith(QString::fromUtf8(printman::kMsgPrintedToFile))) << box.text().toStdString();
      EXPECT_TRUE(box.text().endsWith(QString::fromStdString(file))) << box.text().toStdString();
      QTest::keyClick(&box, Qt::Key_Return);
    });
  auto* buttons = print.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// A click on the row of `rec` in a report tree, right of its check box (a tree row's name).
template <class TTree>
void ClickRow(TTree& tree, const TStrRec& rec) {
  const int row = tree.GetRecRow(&rec);
  ASSERT_GT(row, 0);
  const TRect r = tree.ShowGrid()->CellRect(tree.ShowGrid()->ColCount() - 1, row);
  ClickAt(tree, QPoint(r.Right - 4, (r.Top + r.Bottom) / 2));
  QApplication::processEvents();
}

// The set ticked and exported with «导出PDF» into `exported`, then printed with «打印选中»
// through the print dialog on `printer` (none: «打印到文件(PDF)» into `file`).
void ReportSetDialogTest::ExportAndPrintTheSet(const std::string& exported, const QString& printer,
                                               const std::string& file) {
  fs::create_directories(fs::path(exported).parent_path());
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    TickTheSet(dialog);
    ExportTicked(dialog, exported);
    WhenModal([&](QWidget* modal) {
      auto* print = qobject_cast<QPrintDialog*>(modal);
      ASSERT_NE(print, nullptr) << modal->metaObject()->className();
      AnswerPrintDialog(*print, printer, file, 1);
    });
    dialog.PrintSelBtn->click();
  });
}

// «打印选中» with «打印到文件(PDF)» of the print dialog: one file holding every ticked report in
// the order of the whole view, page for page as «导出PDF» writes them (page sizes, rows on each
// page, the page number line at the foot of every page).
TEST_F(ReportSetDialogTest, TheSetPrintedToAFileIsItsPdfExportPageForPage) {
  const std::string exported = Dir / "out/导出.pdf", printed = Dir / "out/打印到文件.pdf";
  ExportAndPrintTheSet(exported, QString(), printed);
  // The export reads back right (the printed file has no outline to find the reports by); the
  // printed file is the export page for page.
  CheckTheSet(exported);
  ExpectSamePages(exported, printed);
}

// «打印当前» through the print dialog with two copies to a file: both copies in the one file,
// each page as «导出当前报表到PDF» writes the previewed report (a landscape form of many pages).
TEST_F(ReportSetDialogTest, TheCurrentReportPrintedToAFileIsItsPdfExportPageForPage) {
  const std::string exported = Dir / "out/当前.pdf", printed = Dir / "out/当前-打印.pdf";
  fs::create_directories(Dir / "out");
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    TickTheSet(dialog);
    TPrintTreeTbl& whole = dialog.Model().WholeView();
    TPrintTreeTblRec* report = nullptr;
    for (int32_t i = 0; i < whole.RecCount() && !report; ++i)
      if (whole.TreeRec(i)->ReportName == "分部分项工程和单价措施项目清单与计价表") report = whole.TreeRec(i);
    ASSERT_NE(report, nullptr);
    ClickRow(whole, *report);
    ASSERT_TRUE(dialog.PrintBtn->isEnabled()) << "a report is previewed";
    WhenModal([&](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(files, nullptr) << modal->metaObject()->className();
      EXPECT_TRUE(AnswerFileDialog(*files, QString::fromStdString(exported)));
      // Then the range to export: all pages.
      WhenModalOf<printman::TPrintToPDFDlg>([](printman::TPrintToPDFDlg& range) {
        EXPECT_TRUE(range.RBAll->isChecked());
        // Then the word that the export is done.
        WhenModalOfClass<QMessageBox>([](QMessageBox& box) {
          EXPECT_TRUE(box.text().contains(QStringLiteral("报表导出完成"))) << box.text().toStdString();
          QTest::keyClick(&box, Qt::Key_Return);
        });
        QTest::mouseClick(range.OkBtn, Qt::LeftButton);
      });
    });
    dialog.ActCurPdf->trigger();
    WhenModal([&](QWidget* modal) {
      auto* print = qobject_cast<QPrintDialog*>(modal);
      ASSERT_NE(print, nullptr) << modal->metaObject()->className();
      AnswerPrintDialog(*print, QString(), printed, 2);
    });
    dialog.PrintBtn->click();
  });
  ExpectSamePages(exported, printed, 2);
}

// «打印选中» on a printer queue: the test command starts a CUPS server of its own whose queue
// writes what it is sent into a file (LUMTREX_TEST_PRINTER_QUEUE, LUMTREX_TEST_PRINTER_OUTPUT);
// the job is the set page for page as «导出PDF» writes it. Skipped without that queue.
TEST_F(ReportSetDialogTest, TheSetPrintedOnAPrinterQueueIsItsPdfExportPageForPage) {
  const char* queue = std::getenv("LUMTREX_TEST_PRINTER_QUEUE");
  const char* output = std::getenv("LUMTREX_TEST_PRINTER_OUTPUT");
  if (!queue || !output) GTEST_SKIP() << "needs the printer queue of the test command (CupsQueue.py)";
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(QString::fromUtf8(queue)))
      << queue << " is not among the printers Qt lists";
  const std::string exported = Dir / "out/导出.pdf";
  ExportAndPrintTheSet(exported, QString::fromUtf8(queue), std::string());
  // The queue writes the job when the spooler has it; pdfinfo reads it once it is whole.
  std::string info;
  for (const auto end = std::chrono::steady_clock::now() + testing_support::kHungAfter;
       testing_support::RunCommand("pdfinfo " + testing_support::ShellQuote(output) + " 2>&1", info) != 0 &&
       std::chrono::steady_clock::now() < end;)
    QTest::qWait(100);
  CheckTheSet(exported);
  ExpectSamePages(exported, output);
}

// Closes every message box that opens while it lives, each a failure with its text: a notice
// nobody expects (a setting that could not be saved) would otherwise wait for an answer.
class UnexpectedBoxesFail {
public:
  UnexpectedBoxesFail() : FTimer(new QTimer(qApp)) {
    QObject::connect(FTimer, &QTimer::timeout, FTimer, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && !box->text().contains(QStringLiteral("报表导出完成"))) {
          ADD_FAILURE() << "unexpected message: " << box->text().toStdString();
          box->close();
        }
    });
    FTimer->start(50);
  }
  ~UnexpectedBoxesFail() { delete FTimer; }
  UnexpectedBoxesFail(const UnexpectedBoxesFail&) = delete;
  UnexpectedBoxesFail& operator=(const UnexpectedBoxesFail&) = delete;

private:
  QTimer* FTimer;
};

// A user whose program folder is read-only and holds nothing else (the test command runs this
// as such a user, from a fresh home where only $XDG_DATA_HOME/Velmoran/ exists): what the dialog
// keeps (the ticks) goes to the user's own folder, made when first written, nothing tells the
// user that a setting was not saved, and the set comes out with its landscape forms; each
// report's paper goes with it to the print, the page-setup file is not written.
TEST_F(ReportSetDialogTest, AUserWhoseProgramFolderIsReadOnlyGetsTheSetsPages) {
  if (platform::IsFolderWritable(platform::ProgramFolder()))
    GTEST_SKIP() << "needs a user who cannot write " << platform::ProgramFolder();
  const fs::path own = fs::path(PageSetupFileName()).parent_path();
  ASSERT_EQ(own.parent_path().filename(), "Velmoran");
  fs::create_directories(own.parent_path());
  UnexpectedBoxesFail boxes;
  TickTheSetAndExportIt();
  EXPECT_TRUE(fs::is_directory(own)) << own;
  EXPECT_FALSE(fs::exists(PageSetupFileName()));
}

// Keeps the text of every message box that opens while it lives, and answers it as Enter does,
// or with the button `answer` where the box has it; with `pictures`, each box is saved as a PNG
// named after it and numbered first.
class BoxesTold {
public:
  explicit BoxesTold(std::string pictures = {}, QString answer = {}) : FTimer(new QTimer(qApp)) {
    QObject::connect(FTimer, &QTimer::timeout, FTimer, [this, pictures, answer] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          Texts.push_back(box->text().toStdString());
          if (!pictures.empty()) {
            EXPECT_TRUE(RenderToPng(*box, PngPath(QString::fromStdString(pictures + "-" + std::to_string(Texts.size())))));
          }
          for (QAbstractButton* b : box->buttons())
            if (!answer.isEmpty() && b->text() == answer) QTest::mouseClick(b, Qt::LeftButton);
          if (box->isVisible()) QTest::keyClick(box, Qt::Key_Return);
          if (box->isVisible()) box->close();
        }
    });
    FTimer->start(10);
  }
  ~BoxesTold() { delete FTimer; }
  BoxesTold(const BoxesTold&) = delete;
  BoxesTold& operator=(const BoxesTold&) = delete;
  std::vector<std::string> Texts;

private:
  QTimer* FTimer;
};

// A user whose own data folder cannot be written (~/.local/share/Velmoran read-only, as a full
// disk or a quota leaves it; the test command runs this as such a user, whose program folder is
// read-only too): the set comes out with its landscape forms all the same, and the user hears
// once, naming the file and the system's reason, what could not be saved (leaving the dialog:
// the ticks).
TEST_F(ReportSetDialogTest, AUserWhoseDataFolderIsReadOnlyGetsTheSetsPagesAndOneWord) {
  if (platform::IsFolderWritable(platform::ProgramFolder()))
    GTEST_SKIP() << "needs a user who cannot write " << platform::ProgramFolder();
  const fs::path velmoran = fs::path(PageSetupFileName()).parent_path().parent_path();
  ASSERT_EQ(velmoran.filename(), "Velmoran");
  fs::create_directories(velmoran);
  testing_support::ReadOnlyFolder locked(velmoran.string());
  if (platform::IsFolderWritable(velmoran.string())) GTEST_SKIP() << "this user writes a read-only folder";

  const std::string pdf = Dir / "out/招标控制价.pdf";
  fs::create_directories(Dir / "out");
  BoxesTold boxes;
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    TickTheSet(dialog);
    // Picked by its class: the boxes answered beside it may open first.
    WhenModalOfClass<QFileDialog>([&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(pdf))); });
    dialog.btnSavePDF->click();
  });
  QTest::qWait(200);  // a notice of a settings file that cannot be written shows once the events run
  CheckTheSet(pdf);
  std::vector<std::string> told;
  for (const std::string& text : boxes.Texts)
    if (text.find("报表导出完成") == std::string::npos) told.push_back(text);
  ASSERT_EQ(told.size(), 1u) << testing::PrintToString(boxes.Texts);
  EXPECT_NE(told[0].find(velmoran.string() + "/"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("（权限不够）"), std::string::npos) << told[0];
}

// On a machine without a printer the export button offers the virtual printer: declined, the
// warning names where printers are set up on this desktop; accepted, the batch dialog opens.
TEST_F(ReportSetDialogTest, WithoutAPrinterTheExportButtonOffersTheVirtualPrinter) {
  testing_support::ScopedEnv real("LUMTREX_VIRTUAL_PRINTER", std::nullopt);
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has printers";
  ASSERT_FALSE(HasDefaultPrinter());
  std::vector<QString> texts;
  auto answer = [&texts](const QString& button) {
    return [&texts, button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr) << modal->metaObject()->className();
      texts.push_back(box->text());
      for (QAbstractButton* b : box->buttons())
        if (b->text() == button) return QTest::mouseClick(b, Qt::LeftButton);
      ADD_FAILURE() << "no button " << button.toStdString();
      box->close();
    };
  };
  WhenModal([&](QWidget* modal) {
    WhenModal(answer(QStringLiteral("确定")));
    answer(QStringLiteral("否(&N)"))(modal);
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].toStdString(), kOfferVirtualPrinter);
  EXPECT_EQ(texts[1].toStdString(), kNoDefaultPrinterHint);
  EXPECT_EQ(texts[1].toStdString().find("Windows"), std::string::npos);

  texts.clear();
  bool opened = false;
  WhenModal([&](QWidget* modal) {
    WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
      opened = true;
      EXPECT_TRUE(RenderToPng(dialog, PngPath("ReportSet-batch-dialog-virtual-printer")));
      dialog.QuitBtn->click();
    });
    answer(QStringLiteral("是(&Y)"))(modal);
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_TRUE(opened) << "the batch dialog opens on the virtual printer";
  EXPECT_TRUE(VirtualPrinterEnabled()) << "kept in the user's settings";
}

// A settings store that does not parse (garbage where the user's settings are) refuses every
// write until it is corrected; the user without a printer still answers «是» to the virtual
// printer, the answer holds for the session, and the set is exported. The user hears, in
// Chinese, which file is damaged and where.
TEST_F(ReportSetDialogTest, WithADamagedSettingsFileAUserWithoutAPrinterStillExports) {
  testing_support::ScopedEnv real("LUMTREX_VIRTUAL_PRINTER", std::nullopt);
  if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has printers";
  const std::string store = platform::RegistryStoreFile(platform::RegHive::CurrentUser);
  testing_support::WriteTextFile(store, "VirtualPrinter=1\n\x01\x7f\xfe garbage\n");
  ASSERT_FALSE(HasDefaultPrinter());
  const std::string pdf = Dir / "out/招标控制价.pdf";
  fs::create_directories(Dir / "out");
  BoxesTold boxes;  // answers each box as Enter does: «是» to the question
  bool opened = false;
  // The dialogs are picked by their classes: the question before the batch dialog and the boxes
  // during the export are the boxes' own, answered beside them.
  WhenModalOfClass<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
    opened = true;
    TickTheSet(dialog);
    WhenModalOfClass<QFileDialog>([&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(pdf))); });
    dialog.btnSavePDF->click();
    dialog.QuitBtn->click();
    if (dialog.isVisible()) dialog.reject();
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  QTest::qWait(100);
  EXPECT_TRUE(opened) << testing::PrintToString(boxes.Texts);
  CheckTheSet(pdf);
  ASSERT_FALSE(boxes.Texts.empty());
  EXPECT_EQ(boxes.Texts[0], kOfferVirtualPrinter);
  EXPECT_EQ(std::count(boxes.Texts.begin(), boxes.Texts.end(), kNoDefaultPrinterHint), 0);
  EXPECT_EQ(std::count(boxes.Texts.begin(), boxes.Texts.end(),
                       "设置文件 " + store + " 不能读取（第1行: 值行出现在任何键行之前），在改正之前程序的设置不会保存"),
            1)
      << testing::PrintToString(boxes.Texts);
  EXPECT_EQ(testing_support::ReadTextFile(store), "VirtualPrinter=1\n\x01\x7f\xfe garbage\n") << "left as it is";
}

// Answers the message boxes an export shows: a question about replacing a file yes (its text
// kept in `asked`), then the word that the export is done.
void AnswerExportBoxes(std::vector<std::string>& asked) {
  // The file dialogs still closing are passed over: only message boxes are answered.
  WhenModalOfClass<QMessageBox>([&asked](QMessageBox& box) {
    if (box.text().contains(QStringLiteral("报表导出完成"))) {
      box.accept();
      return;
    }
    asked.push_back(box.text().toStdString());
    AnswerExportBoxes(asked);
    if (QAbstractButton* yes = box.button(QMessageBox::Yes)) QTest::mouseClick(yes, Qt::LeftButton);
    else box.accept();
  });
}

// «导出Excel» with «合并输出» into the workbook `name` (Excel2007, else the first file type, an
// .xls workbook) in `folder` through the save dialog; the questions the export asks are answered
// and their texts added to `asked`.
void ExportTickedToAWorkbook(printman::TPrintSelect& dialog, const std::string& folder, const QString& name,
                             std::vector<std::string>& asked, bool excel2007 = true) {
  WhenModalOf<printman::TOutFileForm>([&](printman::TOutFileForm& mode) {
    QListWidgetItem* merged = mode.CmdList->item(printman::kOutMerged);
    QTest::mouseClick(mode.CmdList->viewport(), Qt::LeftButton, Qt::NoModifier,
                      mode.CmdList->visualItemRect(merged).center());
    WhenModal([&](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(files, nullptr) << modal->metaObject()->className();
      files->setDirectory(QString::fromStdString(folder));
      auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      ASSERT_NE(types, nullptr);
      types->setFocus();
      if (excel2007) QTest::keyClick(types, Qt::Key_Down);
      EXPECT_EQ(types->currentText().startsWith(QStringLiteral("Excel2007")), excel2007)
          << types->currentText().toStdString();
      auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setFocus();
      edit->selectAll();
      edit->insert(name);
      AnswerExportBoxes(asked);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(mode.OkButton, Qt::LeftButton);
  });
  dialog.SaveExcel->click();
}

// «导出Excel», «合并为一个文件», then in the save dialog «Excel2007电子表格文件(*.xlsx)» chosen
// from the file-type list and a name typed without extension: the workbook is an .xlsx file.
// With that file already there, the dialog asks about that file before replacing it.
TEST_F(ReportSetDialogTest, AWorkbookSavedAsExcel2007UnderABareNameIsAnXlsxFile) {
  const std::string folder = Dir / "out";
  fs::create_directories(folder);
  auto exportAs = [&](const QString& name, std::vector<std::string>& asked) {
    WithTheDialog([&](printman::TPrintSelect& dialog) {
      dialog.show();
      QApplication::processEvents();
      // The project's cover, ticked for the project (still ticked from the first time the
      // second time: the dialog keeps the ticks with the bid file).
      TPrintRptsTbl& docs = dialog.Model().DocList();
      if (!docs.Row(0)->CheckBox) ClickAt(docs, CheckBoxAt(docs, *docs.Row(0), docs.GetRecRow(docs.Row(0))));
      TPrintTreeTbl& tree = dialog.Model().Tree();
      for (int32_t i = 0; i < tree.RecCount(); ++i)
        if (TPrintTreeTblRec* rec = tree.TreeRec(i); !rec->IsGroup && tree.GetRecRow(rec) > 0) {
          if (!rec->CheckBox) ClickAt(tree, CheckBoxAt(tree, *rec, tree.GetRecRow(rec)));
          break;
        }
      ExportTickedToAWorkbook(dialog, folder, name, asked);
    });
  };
  std::vector<std::string> asked;
  exportAs(QStringLiteral("招标控制价"), asked);
  EXPECT_TRUE(fs::is_regular_file(folder + "/招标控制价.xlsx"));
  EXPECT_FALSE(fs::exists(folder + "/招标控制价.xls"));
  EXPECT_TRUE(asked.empty());
  std::string out;
  EXPECT_EQ(testing_support::RunPython("import openpyxl,sys\nprint(len(openpyxl.load_workbook(sys.argv[1]).sheetnames))\n",
                                       {folder + "/招标控制价.xlsx"}, out),
            0)
      << out;
  // Again under the same name: the question names the .xlsx file.
  exportAs(QStringLiteral("招标控制价"), asked);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("招标控制价.xlsx"), std::string::npos) << asked[0];
  EXPECT_FALSE(fs::exists(folder + "/招标控制价.xls"));
}

// The report `name` clicked in group `group` of the dialog's group list, as a user clicks: the
// group, then the report's row. Answers the report's row (none, after a failure, when it is not
// listed).
TPrintTreeTblRec* ClickReport(printman::TPrintSelect& dialog, int group, const std::string& name) {
  QTest::mouseClick(dialog.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                    dialog.ListBox1->visualItemRect(dialog.ListBox1->item(group)).center());
  QApplication::processEvents();
  TPrintTreeTbl& tree = dialog.Model().Tree();
  TPrintTreeTblRec* report = nullptr;
  for (int32_t i = 0; i < tree.RecCount() && !report; ++i)
    if (tree.TreeRec(i)->ReportName == name) report = tree.TreeRec(i);
  if (!report) {
    ADD_FAILURE() << name << " is not listed";
    return nullptr;
  }
  ClickRow(tree, *report);
  return report;
}

// The report `name` of the first unit project previewed in the dialog, clicked as a user
// clicks: the unit project in the document list, the group «单位工程», the report's row.
// Answers the report's row (none, after a failure, when it is not listed). `previewed`: the
// preview has the report's table then (a failure when not).
TPrintTreeTblRec* PreviewUnitReport(printman::TPrintSelect& dialog, const std::string& name, bool previewed = true) {
  dialog.resize(1200, 760);
  dialog.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
  QApplication::processEvents();
  TPrintRptsTbl& docs = dialog.Model().DocList();
  int32_t unit = 0;
  while (unit < docs.RecCount() && docs.Row(unit)->deep != 3) ++unit;
  if (unit >= docs.RecCount()) {
    ADD_FAILURE() << "no unit project";
    return nullptr;
  }
  ClickRow(docs, *docs.Row(unit));
  TPrintTreeTblRec* report = ClickReport(dialog, 2, name);
  if (report && previewed) {
    EXPECT_NE(dialog.Preview()->Form()->PrintTbl(), nullptr) << "previewed";
  }
  return report;
}

// «适应宽度» clicked, and the word it says once it saved the fitted template answered (saved as
// `picture` when named): it names `copy`, the user's copy of a shipped report.
void FitWidth(printman::TPrintSelect& dialog, const std::string& copy, const char* picture = nullptr) {
  std::string told;
  WhenModalOfClass<QMessageBox>([&](QMessageBox& box) {
    told = box.text().toStdString();
    if (picture) {
      EXPECT_TRUE(RenderToPng(box, PngPath(picture)));
    }
    QTest::keyClick(&box, Qt::Key_Return);
  });
  ASSERT_TRUE(dialog.BtnFitPage->isEnabled());
  dialog.BtnFitPage->click();
  QApplication::processEvents();
  EXPECT_EQ(told, std::string(printman::kMsgFitSavedAsUserCopy) + copy);
}

// Every file below `folder` with its bytes.
std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().string()] = testing_support::ReadTextFile(entry.path().string());
  return files;
}

// «适应宽度», «页面» and «保存选项» on a shipped report previewed in «打印»: the shipped files stay
// as installed, the user's copy below 报表/ in the work folder holds the changes, and the report
// is read from that copy afterwards (its export takes the orientation set in «页面»).
TEST_F(ReportSetDialogTest, ChangesToAShippedReportGoToTheUsersCopy) {
  // The system folder is a copy of share/ here, so that a write into it harms no source file.
  const std::string sys = Dir / "share/";
  fs::copy(LUMTREX_SHARE_DIR, sys, fs::copy_options::recursive);
  SysDir().SetSystem(sys);
  SysDir().SetMbDef(sys);
  const std::string shipped = sys + "报表/清单计价/招标控制价/单位工程/分部分项工程和单价措施项目清单与计价表.pRpt";
  ASSERT_TRUE(fs::is_regular_file(shipped));
  const auto installed = FilesOf(sys + "报表");
  const std::string pdf = Dir / "out/单位工程.pdf";
  fs::create_directories(Dir / "out");
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    // The first unit project, its group, the report: previewed.
    TPrintTreeTblRec* report = PreviewUnitReport(dialog, "分部分项工程和单价措施项目清单与计价表");
    TPreViewForm* form = dialog.Preview()->Form();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(form->PrintTbl(), nullptr);
    TPrintTreeTbl& tree = dialog.Model().Tree();
    FitWidth(dialog, UserReportFile(shipped));
    int pages = 0;
    WhenModalOf<TPageForm>([&](TPageForm& page) {
      ++pages;
      EXPECT_TRUE(page.Rad2->isChecked()) << "a landscape form";
      QTest::mouseClick(page.Rad1, Qt::LeftButton);
      QTest::mouseClick(page.OkBtn, Qt::LeftButton);
    });
    dialog.SetupBtn->click();
    EXPECT_EQ(pages, 1);
    // «含分部» (the second option) switched off with a click on its value, then saved.
    ASSERT_TRUE(form->OptionPanel->isVisible());
    TOptionTbl& options = *form->OptionTbl();
    ASSERT_EQ(options.OptionRec(2)->VarName, "P_IncFb");
    const TRect cell = options.ShowGrid()->CellRect(options.GetDisplayNum(ocValue), 2);
    ClickAt(options, QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    ASSERT_TRUE(form->BtnSaveOption->isEnabled()) << "the option changed";
    QTest::mouseClick(form->BtnSaveOption, Qt::LeftButton);

    // The report ticked and exported: laid out from the user's copy.
    const int row = tree.GetRecRow(report);
    ClickAt(tree, CheckBoxAt(tree, *report, row));
    ExportTicked(dialog, pdf);
  });
  EXPECT_TRUE(FilesOf(sys + "报表") == installed) << "the shipped reports were written";
  const std::string copy = UserReportFile(shipped);
  EXPECT_EQ(copy, SysDir().Work() + "报表/清单计价/招标控制价/单位工程/分部分项工程和单价措施项目清单与计价表.pRpt");
  ASSERT_TRUE(fs::is_regular_file(copy));
  printman::TUserDefReportBase saved(nullptr);
  ASSERT_TRUE(saved.LoadFromAloneFile(copy));
  EXPECT_EQ(saved.Paper.Orientation(), kPortrait);
  EXPECT_EQ(saved.AttribItems.Option(1)->Values, "FALSE");
  // Every page of the export is portrait A4 now.
  std::string info;
  ASSERT_EQ(testing_support::RunCommand("pdfinfo -f 1 -l 1000 " + testing_support::ShellQuote(pdf), info), 0) << info;
  EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;
  EXPECT_EQ(info.find("842 x 595 pts"), std::string::npos) << info;
}

// «导出当前报表到PDF» of the previewed report into `pdf`, all pages.
void ExportPreviewedToPdf(printman::TPrintSelect& dialog, const std::string& pdf) {
  WhenModal([&](QWidget* modal) {
    auto* files = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(files, nullptr) << modal->metaObject()->className();
    EXPECT_TRUE(AnswerFileDialog(*files, QString::fromStdString(pdf)));
    WhenModalOf<printman::TPrintToPDFDlg>([](printman::TPrintToPDFDlg& range) {
      WhenModalOfClass<QMessageBox>([](QMessageBox& box) {
        EXPECT_TRUE(box.text().contains(QStringLiteral("报表导出完成"))) << box.text().toStdString();
        QTest::keyClick(&box, Qt::Key_Return);
      });
      QTest::mouseClick(range.OkBtn, Qt::LeftButton);
    });
  });
  dialog.ActCurPdf->trigger();
}

// «页面» of the previewed report answered with the orientation `portrait`.
void SetOrientation(printman::TPrintSelect& dialog, bool portrait) {
  int pages = 0;
  WhenModalOf<TPageForm>([&](TPageForm& page) {
    ++pages;
    QTest::mouseClick(portrait ? page.Rad1 : page.Rad2, Qt::LeftButton);
    QTest::mouseClick(page.OkBtn, Qt::LeftButton);
  });
  dialog.SetupBtn->click();
  EXPECT_EQ(pages, 1);
}

// The soft breaks of the previewed report's laid-out cells that fall inside a piece no line may
// break (a number, a code, a word), each as "the text before | the text after"; and whether its
// columns are wider than its paper's printable width.
std::vector<std::string> BrokenPieces(printman::TPrintSelect& dialog) {
  std::vector<std::string> broken;
  auto* table = dynamic_cast<printman::TUserDefPrintTable*>(dialog.Preview()->Form()->PrintTbl());
  if (!table) return {"no user-defined report is previewed"};
  for (const auto& block : table->Context().PageData)
    for (const auto& row : block->CellList)
      for (const auto& cell : row->CellRow)
        for (size_t i = 1; i + 1 < cell->Value.size(); ++i) {
          const std::string& v = cell->Value;
          if (v[i] != '\n' || v[i - 1] == '\r') continue;
          size_t before = i - 1;
          while (before > 0 && (static_cast<unsigned char>(v[before]) & 0xC0) == 0x80) --before;
          if (!print_text::BreakAllowed(print_text::CodePointAt(v, before), print_text::CodePointAt(v, i + 1)))
            broken.push_back(v.substr(0, i) + " | " + v.substr(i + 1));
        }
  return broken;
}

// The report's columns as they lie in its user copy, and the printable width of its paper.
std::pair<int64_t, int32_t> ColumnsAndPaper(const std::string& shipped) {
  printman::TUserDefReportBase saved(nullptr);
  if (!saved.LoadFromAloneFile(UserReportFile(shipped))) return {-1, 0};
  int64_t width = 0;
  for (int c = 1; c <= saved.GetColCount(); ++c) width += printman::GetLogicSize(saved.ColWidth(c));
  return {width, saved.Paper.PrintableWidth()};
}

// Every item code (12 digits) and quantity (three decimals) of the landscape export `shipped`
// stands whole in the text of `fitted`: the ones that do not.
std::string MissingNumbers(const std::string& shipped, const std::string& fitted) {
  std::string out;
  testing_support::RunPython("import re, subprocess, sys\n"
                             "def words(pdf):\n"
                             "    text = subprocess.run(['pdftotext', pdf, '-'], capture_output=True, text=True).stdout\n"
                             "    return set(re.findall(r'(?<![\\d.])(?:\\d{12}|\\d+\\.\\d{3})(?![\\d.])', text))\n"
                             "want, got = words(sys.argv[1]), words(sys.argv[2])\n"
                             "print(len(want), sorted(want - got))\n",
                             {shipped, fitted}, out);
  return out;
}

// «适应宽度» on a portrait page, on the landscape form 分部分项工程和单价措施项目清单与计价表
// previewed in «打印» (codes of 12 digits, quantities like 1420.500): the columns fit the page
// and no number or code is broken across lines, neither in the laid-out cells nor in the PDF,
// where every code and quantity of the landscape export stands whole.
TEST_F(ReportSetDialogTest, FittingOnAPortraitPageNeverBreaksANumberOrACode) {
  const std::string bill = "分部分项工程和单价措施项目清单与计价表";
  const std::string shipped = Sys + "报表/清单计价/招标控制价/单位工程/" + bill + ".pRpt";
  const std::string landscape = Dir / "out/横向.pdf", portrait = Dir / "out/纵向适应宽度.pdf";
  fs::create_directories(Dir / "out");
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    if (!PreviewUnitReport(dialog, bill)) return;
    ExportPreviewedToPdf(dialog, landscape);
    SetOrientation(dialog, true);
    FitWidth(dialog, UserReportFile(shipped));
    EXPECT_EQ(BrokenPieces(dialog), std::vector<std::string>{});
    EXPECT_TRUE(RenderToPng(dialog, PngPath("ReportSet-fitted-portrait")));
    ExportPreviewedToPdf(dialog, portrait);
  });
  const auto [columns, paper] = ColumnsAndPaper(shipped);
  EXPECT_GT(columns, 0);
  EXPECT_LE(columns, paper) << "the columns fit the portrait page";
  std::string info;
  ASSERT_EQ(testing_support::RunCommand("pdfinfo " + testing_support::ShellQuote(portrait), info), 0) << info;
  EXPECT_NE(info.find("595 x 842 pts"), std::string::npos) << info;
  const std::string missing = MissingNumbers(landscape, portrait);
  EXPECT_EQ(missing.substr(missing.find(' ')), " []\n") << "codes and quantities broken: " << missing;
  EXPECT_GT(std::atoi(missing.c_str()), 10) << missing;
  testing_support::RunCommand("pdftoppm -png -r 60 -f 1 -l 1 " + testing_support::ShellQuote(portrait) + " " +
                                  testing_support::ShellQuote(fs::path(PngPath("x").toStdString()).parent_path() /
                                                              "ReportSet-fitted-portrait-pdf"),
                              info);
}

// «适应宽度» while landscape, then «页面» switched to portrait: the table is fitted to the
// portrait page again (not left wider than the page with columns cut), numbers and codes
// whole; switched back to landscape it fills the landscape page again.
TEST_F(ReportSetDialogTest, ALandscapeFitSwitchedToPortraitIsFittedAgain) {
  const std::string bill = "分部分项工程和单价措施项目清单与计价表";
  const std::string shipped = Sys + "报表/清单计价/招标控制价/单位工程/" + bill + ".pRpt";
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    if (!PreviewUnitReport(dialog, bill)) return;
    FitWidth(dialog, UserReportFile(shipped));
    const auto [fitted, landscape] = ColumnsAndPaper(shipped);
    EXPECT_LE(fitted, landscape);
    EXPECT_GE(fitted, landscape - 30) << "the columns fill the landscape page";
    SetOrientation(dialog, true);
    const auto [columns, portrait] = ColumnsAndPaper(shipped);
    EXPECT_LT(portrait, landscape);
    EXPECT_LE(columns, portrait) << "fitted to the portrait page";
    EXPECT_EQ(BrokenPieces(dialog), std::vector<std::string>{});
    SetOrientation(dialog, false);
    const auto [again, wide] = ColumnsAndPaper(shipped);
    EXPECT_EQ(wide, landscape);
    EXPECT_LE(again, wide);
    EXPECT_GE(again, wide - 30) << "fitted to the landscape page again";
  });
}

// «适应宽度» on the project's cover, where the page shows no change: the word that the report is
// now read from the user's copy, naming it (as a save names its file); the shipped cover stays
// as installed, and the copy is what the report reads from then on.
TEST_F(ReportSetDialogTest, FittingACoverSaysThatAUserCopyWasMade) {
  const std::string cover = "招标控制价封面";
  const std::string shipped = Sys + "报表/清单计价/招标控制价/建设项目/" + cover + ".pRpt";
  const std::string bytes = testing_support::ReadTextFile(shipped);
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    ShowWithEveryDocument(dialog);
    ASSERT_NE(ClickReport(dialog, 0, cover), nullptr);
    ASSERT_NE(dialog.Preview()->Form()->PrintTbl(), nullptr) << "the cover previewed";
    FitWidth(dialog, UserReportFile(shipped), "ReportSet-cover-fitted-word");
  });
  EXPECT_EQ(testing_support::ReadTextFile(shipped), bytes) << "the shipped cover";
  EXPECT_TRUE(fs::is_regular_file(UserReportFile(shipped)));
  EXPECT_EQ(ReportFileInUse(shipped), UserReportFile(shipped));
}

// A report clicked while the document list's current document has not the table it reads,
// before the report's project is ticked: a project's report while a unit project is current, a
// unit project's report while the project is, a single project's summary while a unit project
// is (each a blank page before). The preview says which document to choose, in place of the
// pages and in its status line; once the project is ticked, its report is previewed.
TEST_F(ReportSetDialogTest, AReportOfAnotherProjectLevelGivesAHintInsteadOfABlankPage) {
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    dialog.resize(1200, 760);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
    QApplication::processEvents();
    TPrintRptsTbl& docs = dialog.Model().DocList();
    ASSERT_EQ(docs.RecCount(), 7);
    const std::string project = docs.Row(0)->DocName;
    ASSERT_EQ(docs.Row(1)->deep, 2);
    ASSERT_EQ(docs.Row(2)->deep, 3);
    const auto click = [&](int group, const std::string& name) { ClickReport(dialog, group, name); };
    printman::TPreViewForm* form = dialog.Preview()->Form();
    const auto hinted = [&](const std::string& hint, const char* picture) {
      EXPECT_EQ(form->PrintTbl(), nullptr);
      EXPECT_EQ(form->Note(), hint);
      EXPECT_TRUE(form->NoteLabel->isVisible());
      EXPECT_EQ(form->NoteLabel->text().toStdString(), hint);
      EXPECT_EQ(form->Status->text().toStdString(), hint);
      EXPECT_TRUE(RenderToPng(dialog, PngPath(picture)));
    };
    const std::string projectHint =
        "“招标控制价扉页”是建设项目的报表：请先在左边的工程列表中选中建设项目“" + project + "”，再点击报表预览。";
    ClickRow(docs, *docs.Row(2));
    click(0, "招标控制价扉页");
    hinted(projectHint, "ReportSet-hint-project-report-for-a-unit");
    ClickRow(docs, *docs.Row(0));
    click(2, "分部分项工程和单价措施项目清单与计价表");
    hinted("“分部分项工程和单价措施项目清单与计价表”是单位工程的报表：请先在左边的工程列表中选中一个单位工程，再点击报表预览。",
           "ReportSet-hint-unit-report-for-the-project");
    // The single project's summary for a unit project.
    ClickRow(docs, *docs.Row(2));
    click(1, "单项工程招标控制价汇总表");
    EXPECT_EQ(form->Note(), "“单项工程招标控制价汇总表”是单项工程的报表：请先在左边的工程列表中选中一个单项工程，再点击报表预览。");

    // The project chosen and ticked: its report previewed, the note gone.
    ClickRow(docs, *docs.Row(0));
    ClickAt(docs, CheckBoxAt(docs, *docs.Row(0), docs.GetRecRow(docs.Row(0))));
    EXPECT_TRUE(docs.Row(0)->CheckBox);
    click(0, "招标控制价扉页");
    EXPECT_NE(form->PrintTbl(), nullptr) << "previewed once its project is ticked";
    EXPECT_EQ(form->Note(), "");
    EXPECT_FALSE(form->NoteLabel->isVisible());
    EXPECT_EQ(form->Status->text().toStdString().rfind("打印预览第 1 页", 0), 0u) << form->Status->text().toStdString();
    EXPECT_TRUE(RenderToPng(dialog, PngPath("ReportSet-hint-gone-once-ticked")));
  });
}

// The ticks of the documents and of the reports as the dialog shows them: the names of the
// ticked documents, and of the ticked reports of the selection tree.
std::pair<std::vector<std::string>, std::vector<std::string>> TicksShown(printman::TPrintSelect& dialog) {
  std::pair<std::vector<std::string>, std::vector<std::string>> ticks;
  TPrintRptsTbl& docs = dialog.Model().DocList();
  for (int32_t d = 0; d < docs.RecCount(); ++d)
    if (docs.Row(d)->CheckBox) ticks.first.push_back(docs.Row(d)->DocName);
  TPrintTreeTbl& tree = dialog.Model().Tree();
  for (int32_t i = 0; i < tree.RecCount(); ++i)
    if (TPrintTreeTblRec* rec = tree.TreeRec(i); !rec->IsGroup && rec->CheckBox) ticks.second.push_back(rec->ReportName);
  return ticks;
}

// The project and one report of the unit projects ticked with the mouse come back ticked
// however the dialog is closed: with «退出», with Escape, and when the program is started anew
// (the bid file then loads with new document GUIDs). «导出勾选报表到PDF» then exports them.
TEST_F(ReportSetDialogTest, TicksComeBackAfterTheDialogClosesAndAfterARestart) {
  const std::string report = "单位工程招标控制价汇总表";
  std::pair<std::vector<std::string>, std::vector<std::string>> ticked;
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    ShowWithEveryDocument(dialog);
    QTest::mouseClick(dialog.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      dialog.ListBox1->visualItemRect(dialog.ListBox1->item(2)).center());
    QApplication::processEvents();
    TPrintTreeTbl& tree = dialog.Model().Tree();
    for (int32_t i = 0; i < tree.RecCount(); ++i)
      if (TPrintTreeTblRec* rec = tree.TreeRec(i); rec->ReportName == report) ClickAt(tree, CheckBoxAt(tree, *rec, tree.GetRecRow(rec)));
    ticked = TicksShown(dialog);
  });
  ASSERT_EQ(ticked.first.size(), 7u) << "the project with its single and unit projects";
  ASSERT_EQ(ticked.second, std::vector<std::string>{report});

  // Opened again: as left; closed with Escape.
  bool shown = false;
  WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
    shown = true;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(TicksShown(dialog), ticked) << "after «退出»";
    QTest::keyClick(&dialog, Qt::Key_Escape);
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  ASSERT_TRUE(shown);

  Restart();
  const std::string pdf = Dir / "out/重新启动后.pdf";
  fs::create_directories(Dir / "out");
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    dialog.resize(1200, 760);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(TicksShown(dialog), ticked) << "after Escape and a restart";
    EXPECT_TRUE(RenderToPng(dialog, PngPath("ReportSet-ticks-after-restart")));
    ExportTicked(dialog, pdf);
  });
  std::string text;
  ASSERT_EQ(testing_support::RunCommand("pdftotext " + testing_support::ShellQuote(pdf) + " -", text), 0);
  size_t pages = 0;
  for (size_t at = text.find(report); at != std::string::npos; at = text.find(report, at + 1)) ++pages;
  EXPECT_GE(pages, 4u) << "the report of each of the four unit projects";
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

// A generated bid file of the data type in `dir`.
std::string WriteFileOfDataType(const std::string& dir, int dataType) {
  const std::string file = dir + "/type-" + std::to_string(dataType) + ".ZWQ";
  sample_bid::TSampleOptions options;
  options.Seed = 5;
  options.DataType = dataType;
  sample_bid::WriteSampleZwq(file, options);
  return file;
}

class ReportSetDataTypeTest : public ReportSetDialogTest, public ::testing::WithParamInterface<TDataTypeCase> {
protected:
  std::string BidFile() override { return WriteFileOfDataType(Dir.Path(), GetParam().DataType); }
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
                      {"竣工结算书封面", "竣工结算总价扉页", "建设项目竣工结算汇总表", "单位工程竣工结算汇总表",
                       "索赔与现场签证计价汇总表"},
                      {"招标控制价", "投标"}}),
    [](const auto& info) { return "DataType" + std::to_string(info.param.DataType); });

// Faults met while exporting from the batch print dialog, as a user meets them: the sample
// opened from the window, a few reports ticked with the mouse, an export through the dialog's
// own buttons and file dialogs, and what the dialog then says.
class ExportFaultsDialogTest : public ReportSetDialogTest {
protected:
  // Opens the batch print dialog with the export button, ticks the project (with every single
  // and unit project) and, in the group `group`, the reports `reports`; then runs `act` on the
  // dialog and closes it.
  void WithTicked(const std::string& group, const std::vector<std::string>& reports,
                  const std::function<void(printman::TPrintSelect&)>& act) {
    bool shown = false;
    WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
      shown = true;
      dialog.resize(1200, 760);
      dialog.show();
      QApplication::processEvents();
      // (Still ticked from an earlier time, the dialog keeping the ticks with the bid file, the
      // project and the reports are left as they are.)
      TPrintRptsTbl& docs = dialog.Model().DocList();
      if (!docs.Row(0)->CheckBox) ClickAt(docs, CheckBoxAt(docs, *docs.Row(0), docs.GetRecRow(docs.Row(0))));
      for (int g = 0; g < dialog.ListBox1->count(); ++g) {
        QListWidgetItem* item = dialog.ListBox1->item(g);
        if (item->text().toStdString() != group) continue;
        QTest::mouseClick(dialog.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                          dialog.ListBox1->visualItemRect(item).center());
        QApplication::processEvents();
      }
      TPrintTreeTbl& tree = dialog.Model().Tree();
      std::vector<std::string> ticked;
      // A report ticked is previewed: one whose template cannot be read is told then, and left
      // as it is.
      {
        BoxesTold previewed({}, QStringLiteral("否(&N)"));
        for (int32_t i = 0; i < tree.RecCount(); ++i) {
          TPrintTreeTblRec* rec = tree.TreeRec(i);
          const int row = tree.GetRecRow(rec);
          if (rec->IsGroup || row <= 0 || std::find(reports.begin(), reports.end(), rec->ReportName) == reports.end())
            continue;
          if (!rec->CheckBox) ClickAt(tree, CheckBoxAt(tree, *rec, row));
          if (rec->CheckBox) ticked.push_back(rec->ReportName);
        }
      }
      EXPECT_EQ(ticked.size(), reports.size()) << "ticked by their check boxes";
      act(dialog);
      dialog.QuitBtn->click();
    });
    emit Window->imgExportReport->Clicked(Window->imgExportReport);
    EXPECT_TRUE(shown);
  }
  // Runs `action` on the next modal dialog of class T to show, passing over the dialogs below it
  // (the batch dialog stays modal under its own); none within a minute: nothing runs.
  template <class T>
  static void WhenShown(std::function<void(T&)> action) {
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dialog && clock->elapsed() < 60000) return;
      timer->stop();
      timer->deleteLater();
      delete clock;
      if (dialog) action(*dialog);
    });
    timer->start(10);
  }
  // Clicks `button` with at most `room` bytes a file the process may write (0: no limit), as on
  // a disk with that much room left. The limit's signal stays as the program's start-up set it,
  // as under `ulimit -f`: a program that did not ignore it would end here.
  static void ClickWithRoom(QAbstractButton* button, rlim_t room) {
    std::optional<testing_support::FileSizeLimit> full;
    if (room > 0) full.emplace(room, testing_support::FileSizeLimit::SignalAsItIs);
    button->click();
  }
  // Prints the reports `reports` of the unit projects into `file` through the print dialog
  // («打印选中», then «打印到文件(PDF)» after the printers and the file's name), with at most
  // `room` bytes a file (0: no limit); the boxes it showed, each answered «是».
  std::vector<std::string> PrintIntoFile(const std::vector<std::string>& reports, const std::string& file, rlim_t room) {
    BoxesTold boxes({}, QStringLiteral("是(&Y)"));
    WithTicked("单位工程", reports, [&](printman::TPrintSelect& dialog) {
      WhenShown<QPrintDialog>([&](QPrintDialog& print) {
        auto* printers = print.findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = print.findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = print.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(printers && name && buttons);
        printers->setFocus();
        QTest::keyClick(printers, Qt::Key_End);
        name->setFocus();
        name->selectAll();
        name->insert(QString::fromStdString(file));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
      });
      ClickWithRoom(dialog.PrintSelBtn, room);
    });
    return boxes.Texts;
  }
  // Answers the next file dialog with `file`, then records the text of the message box the
  // export shows and closes it (none: empty). `thenDone`: the export went on and its word that
  // the file is complete follows; it is closed too.
  static void AnswerThenReadBox(const std::string& file, std::string& box, bool thenDone = false) {
    WhenShown<QFileDialog>([file, &box, thenDone](QFileDialog& files) {
      WhenShown<QMessageBox>([&box, thenDone](QMessageBox& message) {
        box = message.text().toStdString();
        if (thenDone)
          QTimer::singleShot(0, [] {
            WhenShown<QMessageBox>([](QMessageBox& done) {
              EXPECT_TRUE(done.text().contains(QStringLiteral("报表导出完成"))) << done.text().toStdString();
              done.close();
            });
          });
        message.close();
      });
      EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(file)));
    });
  }
};

// A template of the installation's report folder that a broken copy truncated: the export goes
// on with the other reports and then tells which report it left out and why (the template no
// longer says which tables it needs, so no project took it).
TEST_F(ExportFaultsDialogTest, ADamagedTemplateIsLeftOutAndTold) {
  const std::string reports = Dir / "报表/";
  fs::copy(std::string(LUMTREX_SHARE_DIR) + "/报表", reports, fs::copy_options::recursive);
  const std::string bill = "分部分项工程和单价措施项目清单与计价表";
  const std::string damaged = reports + "清单计价/招标控制价/单位工程/" + bill + ".pRpt";
  const std::string bytes = testing_support::ReadTextFile(damaged);
  testing_support::WriteTextFile(damaged, bytes.substr(0, bytes.size() / 2));
  TRegSysIni().WriteString("System", "RptDir", reports);  // the user's settings of this test alone

  const std::string pdf = Dir / "out/报表.pdf";
  fs::create_directories(Dir / "out");
  std::string box;
  WithTicked("单位工程", {bill, "单位工程招标控制价汇总表"}, [&](printman::TPrintSelect& dialog) {
    AnswerThenReadBox(pdf, box, true);
    dialog.btnSavePDF->click();
  });
  const std::string told = "下列报表的模板不能读取，没有输出:\n" + bill + ": " + damaged + "（";
  EXPECT_EQ(box.substr(0, told.size()), told) << box;
  EXPECT_EQ(box.substr(box.size() - std::min(box.size(), std::string("数据不完整或已损坏）").size())), "数据不完整或已损坏）")
      << box;
  EXPECT_EQ(box.find('\n', told.size()), std::string::npos) << "told once: " << box;
  // The other report is there, for every unit project.
  ASSERT_TRUE(fs::exists(pdf));
  std::string text;
  testing_support::RunCommand("pdftotext " + testing_support::ShellQuote(pdf) + " -", text);
  EXPECT_NE(text.find("单位工程招标控制价汇总表"), std::string::npos);
  EXPECT_EQ(text.find(bill), std::string::npos) << "the damaged report is left out";
}

// The user's copy of a shipped report (what «适应宽度», «页面» and «保存选项» save) damaged: cut to
// nothing, filled with random bytes, cut in half. The export goes on without the report and
// tells it as a damaged template is told, naming the copy, and how the shipped report comes
// back; the user's «是» puts the copy aside («否» leaves it), and the next export has the shipped
// report again.
TEST_F(ExportFaultsDialogTest, ADamagedUsersCopyIsToldAndPutAsideOnTheUsersWord) {
  const std::string bill = "分部分项工程和单价措施项目清单与计价表";
  const std::string shipped = ReportFolder() + "清单计价/招标控制价/单位工程/" + bill + ".pRpt";
  const std::string copy = UserReportFile(shipped);
  ASSERT_EQ(copy, SysDir().Work() + "报表/清单计价/招标控制价/单位工程/" + bill + ".pRpt");
  const std::string bytes = testing_support::ReadTextFile(shipped);
  ASSERT_FALSE(bytes.empty());
  std::mt19937 random(108);
  std::string noise(bytes.size(), '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  const std::pair<const char*, std::string> damages[] = {
      {"cut to nothing", ""}, {"random bytes", noise}, {"cut in half", bytes.substr(0, bytes.size() / 2)}};
  fs::create_directories(Dir / "out");
  // Exports the bill and the summary into a PDF of its own (named in `pdf`); the text of the
  // first box it shows (none: empty), answered with the button `answer`; the word that the
  // export is done is closed.
  int exports = 0;
  std::string pdf;
  auto exportAnswering = [&](const QString& answer) {
    pdf = Dir / ("out/" + std::to_string(++exports) + ".pdf");
    std::string told;
    WithTicked("单位工程", {bill, "单位工程招标控制价汇总表"}, [&](printman::TPrintSelect& dialog) {
      WhenShown<QFileDialog>([&](QFileDialog& files) {
        WhenShown<QMessageBox>([&](QMessageBox& box) {
          told = box.text().toStdString();
          if (told.find("报表导出完成") != std::string::npos) {
            told.clear();
            box.close();
            return;
          }
          QTimer::singleShot(0, [] { WhenShown<QMessageBox>([](QMessageBox& done) { done.close(); }); });
          for (QAbstractButton* b : box.buttons())
            if (b->text() == answer) return QTest::mouseClick(b, Qt::LeftButton);
          ADD_FAILURE() << "no button " << answer.toStdString() << ": " << told;
          box.close();
        });
        EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(pdf)));
      });
      dialog.btnSavePDF->click();
    });
    return told;
  };
  auto pdfText = [](const std::string& pdf) {
    std::string text;
    testing_support::RunCommand("pdftotext " + testing_support::ShellQuote(pdf) + " -", text);
    return text;
  };
  for (const auto& [damage, damaged] : damages) {
    SCOPED_TRACE(damage);
    fs::create_directories(fs::path(copy).parent_path());
    testing_support::WriteTextFile(copy, damaged);
    // «否»: told, the copy stays as it is.
    const std::string told = exportAnswering(QStringLiteral("否(&N)"));
    const std::string line = bill + ": 用户副本 " + copy + "（";
    EXPECT_NE(told.find("下列报表的模板不能读取，没有输出:\n"), std::string::npos) << told;
    EXPECT_NE(told.find(line), std::string::npos) << told;
    EXPECT_EQ(told.find(shipped), std::string::npos) << told;
    EXPECT_NE(told.find(std::string(kUserCopyWayBack) + printman::kOfferPutCopiesAside), std::string::npos) << told;
    // The copy once, with the four unit projects that needed it named as the outline names them
    // (the two 建筑与装饰工程 by their single projects).
    size_t named = 0;
    for (size_t at = told.find(copy); at != std::string::npos; at = told.find(copy, at + 1)) ++named;
    EXPECT_EQ(named, 1u) << told;
    const size_t projects = told.find(std::string("\n") + kLeftOutProjects);
    ASSERT_NE(projects, std::string::npos) << told;
    const std::string names = told.substr(projects + 1 + std::string(kLeftOutProjects).size(),
                                          told.find('\n', projects + 1) - projects - 1 - std::string(kLeftOutProjects).size());
    std::vector<std::string> units;
    for (size_t from = 0; from <= names.size();) {
      const size_t to = std::min(names.find("、", from), names.size());
      units.push_back(names.substr(from, to - from));
      from = to + std::string("、").size();
    }
    EXPECT_EQ(units.size(), 4u) << names;
    EXPECT_EQ(std::set<std::string>(units.begin(), units.end()).size(), units.size()) << names;
    EXPECT_EQ(std::count_if(units.begin(), units.end(), [](const std::string& u) { return u.ends_with("－建筑与装饰工程"); }), 2)
        << names;
    EXPECT_EQ(pdfText(pdf).find(bill), std::string::npos) << "the damaged report is left out";
    EXPECT_EQ(testing_support::ReadTextFile(copy), damaged);
    // «是»: the copy goes aside, kept as it was; exported again, the shipped report is there.
    exportAnswering(QStringLiteral("是(&Y)"));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(testing_support::ReadTextFile(copy + ".损坏"), damaged);
    EXPECT_EQ(exportAnswering(QStringLiteral("确定")), "") << "nothing left out";
    EXPECT_NE(pdfText(pdf).find(bill), std::string::npos);
    fs::remove(copy + ".损坏");
  }
}

// A workbook exported into a folder the user may not write: the error names the file and then
// gives the system's reason; nothing is left in the folder.
TEST_F(ExportFaultsDialogTest, AWorkbookInAReadOnlyFolderSaysWhy) {
  const std::string folder = Dir / "locked";
  fs::create_directories(folder);
  const std::string xls = folder + "/报表.xls";
  std::string box;
  {
    testing_support::ReadOnlyFolder locked(folder);
    WithTicked("单位工程", {"单位工程招标控制价汇总表"}, [&](printman::TPrintSelect& dialog) {
      WhenShown<printman::TOutFileForm>([&](printman::TOutFileForm& form) {
        EXPECT_EQ(form.CmdList->currentRow(), printman::kOutMerged);
        AnswerThenReadBox(xls, box);
        form.OkButton->click();
      });
      dialog.SaveExcel->click();
    });
  }
  EXPECT_EQ(box, "保存文件: " + xls + " 失败（权限不够）");
  EXPECT_TRUE(fs::is_empty(folder));
}

// A PDF exported again over an earlier one when the disk fills up after the pages are drawn,
// while the finished file is written beside the drawn one (the room ends one byte before the
// finished file would: a limit on the size of the files the process may write): the error box
// names the file and gives the system's reason, and the earlier PDF stays as it was.
TEST_F(ExportFaultsDialogTest, APdfThatRunsOutOfRoomAfterItsPagesAreDrawnSaysWhyAndKeepsTheOldFile) {
  const std::string pdf = Dir / "out/报表.pdf";
  fs::create_directories(Dir / "out");
  const std::vector<std::string> reports = {"分部分项工程和单价措施项目清单与计价表", "单位工程招标控制价汇总表"};
  std::string box;
  WithTicked("单位工程", reports, [&](printman::TPrintSelect& dialog) {
    AnswerThenReadBox(pdf, box);
    dialog.btnSavePDF->click();
  });
  ASSERT_NE(box.find("报表导出完成"), std::string::npos) << box;
  const std::string old = testing_support::ReadTextFile(pdf);
  ASSERT_GT(old.size(), 8192u);
  WithTicked("单位工程", reports, [&](printman::TPrintSelect& dialog) {
    WhenShown<QFileDialog>([&](QFileDialog& files) {
      // The user agrees to replace the earlier PDF; the export's box follows.
      WhenShown<QMessageBox>([&](QMessageBox& replace) {
        QTimer::singleShot(0, [&box] {
          WhenShown<QMessageBox>([&box](QMessageBox& told) {
            box = told.text().toStdString();
            told.close();
          });
        });
        ASSERT_NE(replace.button(QMessageBox::Yes), nullptr) << replace.text().toStdString();
        replace.button(QMessageBox::Yes)->click();
      });
      EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(pdf)));
    });
    testing_support::FileSizeLimit full(old.size() - 1, testing_support::FileSizeLimit::SignalAsItIs);
    dialog.btnSavePDF->click();
  });
  EXPECT_EQ(box, WithSystemReason("无法写入PDF文件：" + pdf, EFBIG));
  EXPECT_TRUE(testing_support::ReadTextFile(pdf) == old) << "the earlier PDF stays as it was";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Dir / "out")) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"报表.pdf"}) << "nothing else left";
}

// A workbook exported again over an earlier one when the disk fills up while it is written (a
// limit on the size of the files the process may write, one byte short of the earlier file), in
// both formats: the box names the file and gives the system's reason, no word says the export
// is done, the earlier workbook stays as it was and nothing else is left beside it.
TEST_F(ExportFaultsDialogTest, AWorkbookThatRunsOutOfRoomSaysWhyAndKeepsTheOldFile) {
  for (const std::string type : {".xls", ".xlsx"}) {
    SCOPED_TRACE(type);
    const std::string folder = Dir / ("out" + type), file = folder + "/报表" + type;
    fs::create_directories(folder);
    // «导出Excel», «合并为一个文件», into `file` (replaced on the user's word) with at most `room`
    // bytes a file (0: no limit); the boxes it showed.
    auto exportIt = [&](rlim_t room) {
      BoxesTold boxes({}, QStringLiteral("是(&Y)"));
      WithTicked("单位工程", {"单位工程招标控制价汇总表"}, [&](printman::TPrintSelect& dialog) {
        WhenShown<printman::TOutFileForm>([&](printman::TOutFileForm& form) {
          EXPECT_EQ(form.CmdList->currentRow(), printman::kOutMerged);
          WhenShown<QFileDialog>([&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(file))); });
          form.OkButton->click();
        });
        ClickWithRoom(dialog.SaveExcel, room);
      });
      return boxes.Texts;
    };
    std::vector<std::string> told = exportIt(0);
    ASSERT_EQ(told.size(), 1u) << testing::PrintToString(told);
    EXPECT_NE(told[0].find("报表导出完成"), std::string::npos) << told[0];
    const std::string old = testing_support::ReadTextFile(file);
    ASSERT_GT(old.size(), 4096u);
    told = exportIt(old.size() - 1);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "保存文件: " + file + " 失败（文件过大）") << testing::PrintToString(told);
    for (const std::string& text : told) EXPECT_EQ(text.find("报表导出完成"), std::string::npos) << text;
    EXPECT_TRUE(testing_support::ReadTextFile(file) == old) << "the earlier workbook stays as it was";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"报表" + type}) << "nothing else left";
  }
}

// «打印到文件(PDF)» of the print dialog when the disk fills up while the file is written (a limit
// on the size of the files the process may write, one byte short of the earlier file): the box
// names the file and gives the system's reason, no word says the reports went into the file, an
// earlier file of the name (replaced on the user's word) stays as it was, and nothing else is
// left beside it.
TEST_F(ExportFaultsDialogTest, APrintIntoAFileThatRunsOutOfRoomSaysWhyAndKeepsTheOldFile) {
  const std::string folder = Dir / "out", file = folder + "/打印到文件.pdf";
  fs::create_directories(folder);
  // The unit projects' summary.
  auto printIntoFile = [&](rlim_t room) { return PrintIntoFile({"单位工程招标控制价汇总表"}, file, room); };
  std::vector<std::string> told = printIntoFile(0);
  ASSERT_EQ(told.size(), 1u) << testing::PrintToString(told);
  EXPECT_EQ(told[0], printman::kMsgPrintedToFile + file);
  const std::string old = testing_support::ReadTextFile(file);
  ASSERT_GT(old.size(), 4096u);
  fs::remove(file);
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier file" : "a new file");
    if (earlier) testing_support::WriteTextFile(file, old);
    told = printIntoFile(old.size() - 1);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), WithSystemReason("无法写入PDF文件：" + file, EFBIG)) << testing::PrintToString(told);
    for (const std::string& text : told)
      EXPECT_EQ(text.find(printman::kMsgPrintedToFile), std::string::npos) << "no word of success: " << text;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, earlier ? std::vector<std::string>{"打印到文件.pdf"} : std::vector<std::string>{})
        << "nothing else left";
    if (earlier) {
      EXPECT_TRUE(testing_support::ReadTextFile(file) == old) << "the earlier file stays as it was";
    }
  }
}

// The small file system the test command mounted for the run (LUMTREX_TEST_SMALL_DISK, see
// SmallDisk.py), none without it. A filler file takes its room as a test asks, and goes with
// this object.
class SmallDisk {
public:
  SmallDisk() {
    if (const char* folder = std::getenv("LUMTREX_TEST_SMALL_DISK")) FFolder = folder;
  }
  ~SmallDisk() {
    std::error_code ec;
    if (!FFolder.empty()) fs::remove(Filler(), ec);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  explicit operator bool() const { return !FFolder.empty(); }
  const std::string& Folder() const { return FFolder; }
  // Leaves `room` bytes free (a multiple of the file system's block; 0: full), the filler
  // taking the rest.
  void LeaveRoom(uint64_t room) {
    std::error_code ec;
    fs::remove(Filler(), ec);
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(FFolder.c_str(), &disk), 0);
    const uint64_t free = uint64_t(disk.f_bavail) * disk.f_frsize;
    ASSERT_GE(free, room);
    const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    static const std::string block(1 << 16, 'x');
    for (uint64_t left = free - room; left > 0;) {
      const ssize_t n = ::write(fd, block.data(), std::min<uint64_t>(left, block.size()));
      if (n <= 0) break;  // full
      left -= uint64_t(n);
    }
    ::close(fd);
    ASSERT_EQ(::statvfs(FFolder.c_str(), &disk), 0);
    EXPECT_EQ(uint64_t(disk.f_bavail) * disk.f_frsize, room);
  }

private:
  std::string Filler() const { return FFolder + "/.filler"; }
  std::string FFolder;
};

// «打印到文件(PDF)» of the print dialog onto a disk with 100, 200 and 300 KiB free, less than
// the print needs (a small file system of the test command's, SmallDisk.py): the box names the
// file and gives the system's reason, not the printer's failure; no word of success, nothing
// left beside the file's place.
TEST_F(ExportFaultsDialogTest, APrintIntoAFileOnANearlyFullDiskSaysWhichFileAndWhy) {
  SmallDisk disk;
  if (!disk) GTEST_SKIP() << "needs the small file system of SmallDisk.py";
  const std::vector<std::string> reports = {"分部分项工程和单价措施项目清单与计价表", "综合单价分析表",
                                            "单位工程招标控制价汇总表", "人材机汇总表", "主要材料和工程设备一览表",
                                            "总价措施项目清单与计价表", "其他项目清单与计价汇总表", "规费、税金项目计价表"};
  // The same print with room enough: what it needs.
  const std::string roomy = Dir / "out/打印到文件.pdf";
  fs::create_directories(Dir / "out");
  std::vector<std::string> told = PrintIntoFile(reports, roomy, 0);
  ASSERT_EQ(told, std::vector<std::string>{printman::kMsgPrintedToFile + roomy});
  ASSERT_GT(fs::file_size(roomy), 350u * 1024) << "more than the disk has room for";
  const std::string folder = disk.Folder() + "/out", file = folder + "/打印到文件.pdf";
  fs::create_directories(folder);
  for (const uint64_t kib : {100u, 200u, 300u}) {
    SCOPED_TRACE(std::to_string(kib) + " KiB free");
    disk.LeaveRoom(kib * 1024);
    told = PrintIntoFile(reports, file, 0);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), WithSystemReason("无法写入PDF文件：" + file, ENOSPC)) << testing::PrintToString(told);
    for (const std::string& text : told) {
      EXPECT_EQ(text.find(printman::kMsgPrintedToFile), std::string::npos) << "no word of success: " << text;
      EXPECT_EQ(text.find("无法打印"), std::string::npos) << text;
    }
    EXPECT_TRUE(fs::is_empty(folder)) << "nothing left";
  }
}

// A settings folder (~/.config/Velmoran, where the first workbook a user exports registers the
// spreadsheet server that ships with the program) that cannot be written: read-only, and on a
// full disk (a small file system of the test command's, SmallDisk.py). «导出Excel» of the ticked
// reports writes the workbook all the same, the server registered for the run; the user hears
// once, naming the registration file and the system's reason, that it could not be saved.
TEST_F(ExportFaultsDialogTest, AWorkbookIsExportedWhenTheSettingsFolderCannotBeWritten) {
  std::string why;
  if (!platform::com::IsTrustedFile(install_paths::TabulexLibrary(platform::ProgramFolder()), why))
    GTEST_SKIP() << "the spreadsheet server " << why << " here";  // a user's namespace sees the build as nobody's
  SmallDisk disk;
  const struct {
    const char* Name;
    int Reason;
  } cases[] = {{"read-only", EACCES}, {"full", ENOSPC}};
  int ran = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool full = c.Reason == ENOSPC;
    if (full && !disk) continue;
    // The user's settings folder on the small disk from here on.
    std::optional<testing_support::ScopedEnv> config;
    if (full) config.emplace("XDG_CONFIG_HOME", disk.Folder() + "/config");
    const std::string velmoran = platform::XdgConfigHome() + "/Velmoran";
    fs::create_directories(velmoran);
    const std::string registration = velmoran + "/ComClasses.ini";
    ASSERT_FALSE(fs::exists(registration));
    if (full) disk.LeaveRoom(0);
    std::optional<testing_support::ReadOnlyFolder> locked;
    if (!full) {
      locked.emplace(velmoran);
      if (platform::IsFolderWritable(velmoran)) {
        std::cout << "this user writes a read-only folder: the read-only case is left out\n";
        continue;
      }
    }
    const std::string folder = Dir / ("out-" + std::string(c.Name)), file = folder + "/报表.xlsx";
    fs::create_directories(folder);
    BoxesTold boxes;
    WithTicked("单位工程", {"单位工程招标控制价汇总表"}, [&](printman::TPrintSelect& dialog) {
      WhenShown<printman::TOutFileForm>([&](printman::TOutFileForm& form) {
        WhenShown<QFileDialog>([&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(file))); });
        form.OkButton->click();
      });
      dialog.SaveExcel->click();
    });
    // The notice shows once the events run: the folder once, by the first of its files that could
    // not be written (the registry's, where the dialog keeps its folders, or the registration).
    const std::string head = "设置文件 " + velmoran + "/";
    const std::string tail = " 不能写入（" + SystemReason(c.Reason) + "），程序的设置不会保存";
    auto notices = [&] {
      return std::count_if(boxes.Texts.begin(), boxes.Texts.end(),
                           [&](const std::string& t) { return t.starts_with(head) && t.ends_with(tail); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices() > 0; }, testing_support::kHungAfterMs)) << testing::PrintToString(boxes.Texts);
    EXPECT_EQ(notices(), 1) << testing::PrintToString(boxes.Texts);
    EXPECT_EQ(boxes.Texts.size(), 2u) << testing::PrintToString(boxes.Texts);
    EXPECT_EQ(std::count_if(boxes.Texts.begin(), boxes.Texts.end(),
                            [](const std::string& t) { return t.find("报表导出完成") != std::string::npos; }),
              1)
        << testing::PrintToString(boxes.Texts);
    std::string out;
    EXPECT_EQ(testing_support::RunPython("import openpyxl,sys\nprint(len(openpyxl.load_workbook(sys.argv[1]).sheetnames))\n",
                                         {file}, out),
              0)
        << out;
    EXPECT_FALSE(fs::exists(registration)) << "nothing written there";
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "neither case can be made here";
}

// «导出Excel» with «按目录输出单个文件» into a folder in which the projects' folders cannot be
// made (read-only): the box names the folder and gives the system's reason.
TEST_F(ExportFaultsDialogTest, WorkbooksByFolderIntoAFolderThatCannotBeMadeSayWhy) {
  const std::string locked = Dir / "locked";
  fs::create_directories(locked);
  testing_support::ReadOnlyFolder readOnly(locked);
  if (platform::IsFolderWritable(locked)) GTEST_SKIP() << "this user writes a read-only folder";
  std::string box;
  WithTicked("单位工程", {"单位工程招标控制价汇总表"}, [&](printman::TPrintSelect& dialog) {
    WhenShown<printman::TOutFileForm>([&](printman::TOutFileForm& form) {
      QListWidgetItem* byFolder = form.CmdList->item(printman::kOutPerReport);
      QTest::mouseClick(form.CmdList->viewport(), Qt::LeftButton, Qt::NoModifier,
                        form.CmdList->visualItemRect(byFolder).center());
      WhenShown<printman::TSelectSavePathDlg>([&](printman::TSelectSavePathDlg& picker) {
        picker.SetTreeFolder(locked);
        picker.CheckBox1->setChecked(false);
        WhenShown<QMessageBox>([&box](QMessageBox& message) {
          box = message.text().toStdString();
          message.close();
        });
        picker.accept();
      });
      form.OkButton->click();
    });
    dialog.SaveExcel->click();
  });
  const std::string head = "不能创建文件夹：" + locked + "/";
  EXPECT_EQ(box.substr(0, head.size()), head) << box;
  EXPECT_TRUE(box.ends_with("/（权限不够）")) << box;
  EXPECT_TRUE(fs::is_empty(locked));
}

// The program over a copy of the installation that Damage() damages, opening the shipped sample
// (or the copy BidFile() makes of it) from the window. The boxes the open shows are answered and
// kept in OpenBoxes, as a user reads and closes them.
class DamagedPartsTest : public ExportFaultsDialogTest {
protected:
  std::string SystemFolder() override {
    const std::string sys = Dir / "installation/";
    fs::copy(LUMTREX_SHARE_DIR, sys, fs::copy_options::recursive);
    Damage(sys);
    return sys;
  }
  std::string BidFile() override {
    // Watches for the boxes of the open from here on, since the fixture opens the file next.
    FBoxWatch = new QTimer(qApp);
    QObject::connect(FBoxWatch, &QTimer::timeout, FBoxWatch, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        OpenBoxes.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        box->close();
      }
    });
    FBoxWatch->start(10);
    return ExportFaultsDialogTest::BidFile();
  }
  void TearDown() override {
    StopWatchingBoxes();
    ExportFaultsDialogTest::TearDown();
  }
  // The open has ended: boxes from here on are the test's to answer.
  void StopWatchingBoxes() {
    if (FBoxWatch) FBoxWatch->deleteLater();
    FBoxWatch = nullptr;
  }
  virtual void Damage(const std::string& sys) { (void)sys; }
  // The first `n` bytes of noise of a fixed seed.
  static std::string Noise(size_t n) {
    std::mt19937 random(114);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
  }
  static void Overwrite(const std::string& file, const std::function<std::string(const std::string&)>& damage) {
    testing_support::WriteTextFile(file, damage(testing_support::ReadTextFile(file)));
  }
  // The export of `reports` of the group `group` into the PDF `pdf` after the open told a damaged
  // part: the word that the export is done is all it says (what fails only because of that part,
  // such as the data functions over the documents a damaged template would have made, adds
  // nothing), and the PDF is written.
  void ExpectAnExportAddsNothing(const std::string& pdf, const std::string& group, const std::vector<std::string>& reports) {
    fs::create_directories(fs::path(pdf).parent_path());
    BoxesTold boxes;
    WithTicked(group, reports, [&](printman::TPrintSelect& dialog) {
      WhenModalOfClass<QFileDialog>([&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(pdf))); });
      dialog.btnSavePDF->click();
    });
    ASSERT_EQ(boxes.Texts.size(), 1u) << testing::PrintToString(boxes.Texts);
    EXPECT_NE(boxes.Texts[0].find("报表导出完成"), std::string::npos) << boxes.Texts[0];
    std::error_code ec;
    EXPECT_GT(fs::file_size(pdf, ec), 0u) << pdf;
  }

  std::vector<std::string> OpenBoxes;  // "caption: text" of each box the open showed

private:
  QTimer* FBoxWatch = nullptr;
};

// The sample with one unit project's file cut in half, opened from the window: the project
// opens, and the user is told which unit project of which single project was not loaded and why.
class DamagedUnitFileTest : public DamagedPartsTest {
protected:
  std::string BidFile() override {
    const std::string sample = DamagedPartsTest::BidFile();
    std::vector<bid_fixture::TRawEntry> entries;
    {
      platform::ZipArchive zip(sample, platform::ZipOpenMode::ReadOnly);
      for (size_t i = 0; i < zip.Count(); ++i) {
        std::string bytes = zip.Read(i);
        if (zip.Name(i) == "@_DW2.xml") bytes.resize(bytes.size() / 2);
        entries.push_back({zip.Name(i), bytes});
      }
    }
    bid_fixture::WriteFile(sample, bid_fixture::BuildZip(entries));
    return sample;
  }
};

TEST_F(DamagedUnitFileTest, IsToldByNameWhenTheFileOpens) {
  StopWatchingBoxes();
  EXPECT_EQ(OpenBoxes, std::vector<std::string>{"提示: 单项工程“1#实训楼”中的单位工程“电气工程”的文件“@_DW2.xml”"
                                                "不能读取（XML数据不完整：在末尾中断），没有装入数据！"});
  ASSERT_NE(Window->ActiveForm(), nullptr) << "the project opens with what could be read";
}

// A document template of the installation (Template()) cut in half: told with its name and
// reason when the file opens, once; the project opens without the documents it makes.
class CutTemplateTest : public DamagedPartsTest {
protected:
  virtual std::string Template() const = 0;
  void Damage(const std::string& sys) override {
    Overwrite(sys + Template(), [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); });
  }
  // The open's one box names the template and says why; it ends saying what went without it.
  void ExpectTheTemplateToldOnce(const std::string& without) {
    StopWatchingBoxes();
    ASSERT_EQ(OpenBoxes.size(), 1u) << ::testing::PrintToString(OpenBoxes);
    const std::string told = "提示: 文档模板“" + Sys + Template() + "”不能读取（";
    EXPECT_EQ(OpenBoxes[0].substr(0, told.size()), told) << OpenBoxes[0];
    EXPECT_TRUE(OpenBoxes[0].ends_with("），" + without + "没有装入数据！")) << OpenBoxes[0];
    ASSERT_NE(Window->ActiveForm(), nullptr);
  }
};

// The unit projects' template: the project opens without unit projects.
class DamagedTemplateTest : public CutTemplateTest {
protected:
  std::string Template() const override { return "单位工程.MBDX"; }
};

TEST_F(DamagedTemplateTest, IsToldWithItsNameAndReasonWhenTheFileOpens) { ExpectTheTemplateToldOnce("单位工程"); }

TEST_F(DamagedTemplateTest, AnExportOfTheProjectAfterItAddsNothing) {
  StopWatchingBoxes();
  ExpectAnExportAddsNothing(Dir / "out/报表.pdf", "建设项目", {"建设项目招标控制价汇总表"});
}

// The project's template: the single and unit projects open, and their reports are exported
// without a word beyond the open's.
class DamagedProjectTemplateTest : public CutTemplateTest {
protected:
  std::string Template() const override { return "工程总项目.MBDX"; }
};

TEST_F(DamagedProjectTemplateTest, IsToldOnceAndAnExportAfterItAddsNothing) {
  ExpectTheTemplateToldOnce("建设项目");
  ExpectAnExportAddsNothing(Dir / "out/报表.pdf", "单位工程",
                            {"单位工程招标控制价汇总表", "分部分项工程和单价措施项目清单与计价表"});
}

// A report its folder's list names whose template the installation lacks: the dialog lists the
// others, and an export says, under the installation files it could not read, which template
// is missing.
class MissingListedReportTest : public DamagedPartsTest {
protected:
  void Damage(const std::string& sys) override { fs::remove(sys + MissingReport()); }
  static std::string MissingReport() { return "报表/清单计价/招标控制价/单位工程/综合单价分析表.pRpt"; }
};

TEST_F(MissingListedReportTest, AnExportSaysWhichTemplateIsMissing) {
  StopWatchingBoxes();
  EXPECT_EQ(OpenBoxes, std::vector<std::string>{});
  const std::string pdf = Dir / "out/报表.pdf";
  fs::create_directories(Dir / "out");
  std::string box;
  WithTicked("单位工程", {"单位工程招标控制价汇总表"}, [&](printman::TPrintSelect& dialog) {
    TPrintTreeTbl& tree = dialog.Model().Tree();
    for (int32_t i = 0; i < tree.RecCount(); ++i) EXPECT_NE(tree.TreeRec(i)->ReportName, "综合单价分析表");
    AnswerThenReadBox(pdf, box, true);
    dialog.btnSavePDF->click();
  });
  EXPECT_EQ(box, std::string(kMsgInstallationFaults) + "\n" + Sys + MissingReport() + "（文件不存在）");
  EXPECT_TRUE(fs::exists(pdf));
}

// The data-source library and a shipped report folder list of the installation overwritten with
// noise: the sample opens without a word (neither is read to open it), and the export of the
// cover, whose data comes from a function of the library, tells both files with their reasons
// as the installation files it could not read; the PDF is written with what could be made.
class DamagedLibraryAndListTest : public DamagedPartsTest {
protected:
  void Damage(const std::string& sys) override {
    for (const char* file : {"PrintSource.mas", "报表/清单计价/招标控制价/建设项目/PrintReportsDef.xml"})
      Overwrite(sys + file, [](const std::string& bytes) { return Noise(bytes.size()); });
  }
};

TEST_F(DamagedLibraryAndListTest, AnExportSaysWhichInstallationFilesItCouldNotRead) {
  StopWatchingBoxes();
  EXPECT_EQ(OpenBoxes, std::vector<std::string>{});
  const std::string pdf = Dir / "out/封面.pdf";
  fs::create_directories(Dir / "out");
  std::string box;
  WithTicked("建设项目", {"招标控制价封面"}, [&](printman::TPrintSelect& dialog) {
    AnswerThenReadBox(pdf, box, true);
    dialog.btnSavePDF->click();
  });
  const std::string head = std::string(kMsgInstallationFaults) + "\n";
  EXPECT_EQ(box.substr(0, head.size()), head) << box;
  for (const std::string& file : {Sys + "报表/清单计价/招标控制价/建设项目/PrintReportsDef.xml", Sys + "PrintSource.mas"})
    EXPECT_NE(box.find("\n" + file + "（"), std::string::npos) << file << " in " << box;
  EXPECT_TRUE(fs::exists(pdf));
}

// The preview of a report whose data function the damaged library cannot serve: no page, and
// the status line says why (the library and the reason), covering nothing of the pane or of the
// dialog; no box.
TEST_F(DamagedLibraryAndListTest, ThePreviewSaysWhyItsReportHasNoData) {
  StopWatchingBoxes();
  BoxesTold boxes;
  WhenModalOf<printman::TPrintSelect>([&](printman::TPrintSelect& dialog) {
    ASSERT_NE(PreviewUnitReport(dialog, "单位工程招标控制价汇总表", false), nullptr);
    TPreViewForm* form = dialog.Preview()->Form();
    ASSERT_NE(form, nullptr);
    const std::string status = form->Status->text().toStdString();
    EXPECT_NE(status.find(std::string(printman::kMsgPreviewNoData) + Sys + "PrintSource.mas（"), std::string::npos)
        << status;
    EXPECT_TRUE(form->Status->isVisible());
    EXPECT_TRUE(RenderToPng(dialog, PngPath("ReportSet-preview-without-data-source")));
    dialog.QuitBtn->click();
  });
  emit Window->imgExportReport->Clicked(Window->imgExportReport);
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{});
}

// The same damage met by the older workbook export (the setting "OutExcelType" 0, which writes
// into the last workbook folder without asking): it tells both files with their reasons, as the
// other exports do, and writes the workbook with what could be made.
TEST_F(DamagedLibraryAndListTest, TheOlderWorkbookExportSaysWhichInstallationFilesItCouldNotRead) {
  StopWatchingBoxes();
  const std::string out = Dir / "out";
  fs::create_directories(out);
  TRegSysIni().WriteString("System\\Print", "OutExcelType", "0");
  TRegSysIni().WriteString("User\\DialogPath\\", "EXLOUPUTPATH", out + "/");
  std::string box;
  WithTicked(
      "建设项目", {"招标控制价封面"},
      [&](printman::TPrintSelect& dialog) {
        WhenShown<printman::TOutFileForm>([&box](printman::TOutFileForm& form) {
          WhenShown<QMessageBox>([&box](QMessageBox& message) {
            box = message.text().toStdString();
            message.close();
          });
          form.OkButton->click();
        });
        dialog.SaveExcel->click();
      });
  const std::string head = std::string(kMsgInstallationFaults) + "\n";
  EXPECT_EQ(box.substr(0, head.size()), head) << box;
  for (const std::string& file : {Sys + "报表/清单计价/招标控制价/建设项目/PrintReportsDef.xml", Sys + "PrintSource.mas"})
    EXPECT_NE(box.find("\n" + file + "（"), std::string::npos) << file << " in " << box;
  size_t workbooks = 0;
  for (const auto& entry : fs::directory_iterator(out)) workbooks += entry.path().extension() == ".xls";
  EXPECT_EQ(workbooks, 1u);
}

}  // namespace report_set_dialog_test

namespace report_set_dialog_test {

// -- What runs below the edges reads nothing of the process ------------------------------------

// The reads of the process made below an edge, as "edge: what <= the function reading <= its
// caller", each once; the watcher of every window test below.
struct TReadsBelowEdges {
  std::mutex Lock;
  std::set<std::string> Found;
  // The call stacks already named (a table made a thousand times reads from one place), so
  // that each is looked up once.
  std::set<std::tuple<const char*, const char*, std::vector<void*>>> Seen;
};
TReadsBelowEdges& ReadsBelowEdges() {
  static TReadsBelowEdges reads;
  return reads;
}

// The name of a frame as backtrace_symbols gives it ("file(mangled+0x1f) [0x...]"), demangled;
// "" for a frame without one (a function of its own file only).
std::string FrameName(const char* symbol) {
  const char* open = std::strchr(symbol, '(');
  const char* plus = open ? std::strchr(open, '+') : nullptr;
  if (!open || !plus || plus == open + 1) return {};
  const std::string mangled(open + 1, plus);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  std::string shown = status == 0 && name ? name.get() : mangled;
  // The function's name without its parameters.
  int depth = 0;
  for (size_t i = shown.size(); i-- > 0;) {
    if (shown[i] == ')') ++depth;
    if (shown[i] == '(' && --depth == 0) return shown.substr(0, i);
  }
  return shown;
}

// The accessors of the process, and this file's watcher: frames the finding leaves out.
bool IsBookkeeping(const std::string& name) {
  static const std::set<std::string> names = {"Bindings",         "SysIni",
                                              "RegSysIni",        "SysDir",
                                              "WindsorContainer", "ProcessTableSwitches",
                                              "platform::NoteProcessRead", "report_set_dialog_test::NoteReadBelowEdge"};
  return name.empty() || names.count(name) > 0;
}

void NoteReadBelowEdge(const char* what, const char* edge) {
  // The reader and its caller lie within the first frames (the watcher, the note, the accessor).
  void* frames[8];
  const int count = backtrace(frames, 8);
  TReadsBelowEdges& reads = ReadsBelowEdges();
  {
    std::lock_guard<std::mutex> guard(reads.Lock);
    if (!reads.Seen.emplace(what, edge, std::vector<void*>(frames, frames + count)).second) return;
  }
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
  std::vector<std::string> callers;
  for (int i = 0; i < count && callers.size() < 2; ++i)
    if (std::string name = FrameName(symbols.get()[i]); !IsBookkeeping(name)) callers.push_back(std::move(name));
  std::string found = std::string(edge) + ": " + what;
  for (const std::string& caller : callers) found += " <= " + caller;
  std::lock_guard<std::mutex> guard(reads.Lock);
  reads.Found.insert(found);
}

// The window tests with the watcher on from before the window opens the sample.
class ReadsBelowEdgesTest : public ReportSetDialogTest {
protected:
  ReadsBelowEdgesTest() {
    ReadsBelowEdges().Found.clear();
    ReadsBelowEdges().Seen.clear();
    FOld = platform::SetProcessReadWatcher(&NoteReadBelowEdge);
  }
  ~ReadsBelowEdgesTest() override { platform::SetProcessReadWatcher(FOld); }

  // What was read below an edge, each once.
  std::set<std::string> Found() {
    TReadsBelowEdges& reads = ReadsBelowEdges();
    std::lock_guard<std::mutex> guard(reads.Lock);
    return reads.Found;
  }

private:
  platform::TProcessReadWatcher FOld = nullptr;
};

// The reads let be below an edge, each with the test that makes it and why. The check fails on
// a read not listed here, and on a listed one its test no longer makes.
struct TReadLetBe {
  const char* Read;  // "edge: what <= the function reading"
  const char* Test;  // the test of ReadsBelowEdgesTest making it
  const char* Why;
};
const TReadLetBe kReadsLetBeBelowEdges[] = {
    {"the batch run: the binding set <= GetLogServer", "NorDoesAWorkbookExport",
     "the program's log: an output every layer writes to, as a program's log is; nothing below the edges reads "
     "what it holds"},
};

// Fails on each read below an edge in `found` that kReadsLetBeBelowEdges does not list, and on
// each listed read of the running test that is not in `found`.
void ExpectOnlyTheReadsLetBe(const std::set<std::string>& found) {
  std::set<std::string> made;
  for (const std::string& read : found) {
    // The read and the function reading, without the caller.
    const std::string reader = read.substr(0, read.find(" <= ", read.find(" <= ") + 4));
    bool listed = false;
    for (const TReadLetBe& letBe : kReadsLetBeBelowEdges)
      if (reader == letBe.Read) {
        made.insert(reader);
        listed = true;
      }
    if (!listed) ADD_FAILURE() << read;
  }
  const std::string_view test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (const TReadLetBe& letBe : kReadsLetBeBelowEdges)
    if (test == letBe.Test) {
      EXPECT_TRUE(made.count(letBe.Read)) << letBe.Read << ": no longer read; take it off the list";
    }
}

// The sample opened from the window (pre-check and load), then the set exported to a PDF and
// printed to a file from the batch dialog: nothing below the open command's or the batch run's
// edge reads a setting, binding, folder or service of the process.
TEST_F(ReadsBelowEdgesTest, NothingBelowTheOpenOrTheBatchRunReadsTheProcess) {
  ExportAndPrintTheSet(Dir / "out/导出.pdf", QString(), Dir / "out/打印到文件.pdf");
  ExpectOnlyTheReadsLetBe(Found());
}

// Over the print memory limit the run gives documents back to the project's storage and mounts
// them again: that reads nothing of the process either.
TEST_F(ReadsBelowEdgesTest, NorDoesARunOverThePrintMemoryLimit) {
  Bindings().Bind<BWorkingSetProbe>([] { return int64_t{1} << 40; });
  auto unbind = platform::ScopeExit([] { Bindings().Unbind<BWorkingSetProbe>(); });
  TickTheSetAndExportIt();
  ExpectOnlyTheReadsLetBe(Found());
}

// The set exported into one workbook: the workbook road reads nothing of the process either.
TEST_F(ReadsBelowEdgesTest, NorDoesAWorkbookExport) {
  const std::string folder = Dir / "out";
  fs::create_directories(folder);
  std::vector<std::string> asked;
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    TickTheSet(dialog);
    ExportTickedToAWorkbook(dialog, folder, QStringLiteral("招标控制价"), asked);
  });
  EXPECT_TRUE(fs::is_regular_file(folder + "/招标控制价.xlsx"));
  EXPECT_TRUE(asked.empty()) << ::testing::PrintToString(asked);
  ExpectOnlyTheReadsLetBe(Found());
}

// A file of each data type opened from the window and its whole report set (every group the
// dialog lists, ticked) exported to a PDF: each type's templates and scripts read nothing of
// the process below the edges either.
class ReadsBelowEdgesDataTypeTest : public ReadsBelowEdgesTest, public ::testing::WithParamInterface<int> {
protected:
  std::string BidFile() override { return WriteFileOfDataType(Dir.Path(), GetParam()); }
};

TEST_P(ReadsBelowEdgesDataTypeTest, NorDoesAnyDataTypesSet) {
  const std::string pdf = Dir / "out/导出.pdf";
  fs::create_directories(Dir / "out");
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    ShowWithEveryDocument(dialog);
    if (testing::Test::HasFatalFailure()) return;
    for (int g = 0; g < dialog.ListBox1->count(); ++g) EXPECT_FALSE(TickGroup(dialog, g).empty());
    ExportTicked(dialog, pdf);
  });
  EXPECT_TRUE(fs::is_regular_file(pdf));
  ExpectOnlyTheReadsLetBe(Found());
}

INSTANTIATE_TEST_SUITE_P(DataTypes, ReadsBelowEdgesDataTypeTest, ::testing::Values(3, 4, 5, 6, 7),
                         [](const auto& info) { return "DataType" + std::to_string(info.param); });

// The watcher hears a read below an edge, on any thread, and none above one or after the edge
// is left; a call up into the caller's code, and an event the windows handle meanwhile, are
// above.
TEST_F(ReadsBelowEdgesTest, TheCheckFindsAPlantedRead) {
  ReadsBelowEdges().Found.clear();
  ReadsBelowEdges().Seen.clear();
  (void)SysDir();
  {
    const platform::TBelowEdge below("the batch run");
    (void)RegSysIni();
    {
      const platform::TAboveEdge up;
      (void)WindsorContainer();
    }
    // The windows' events, let run during the operation, are their own code.
    QTimer::singleShot(0, [] { (void)SysIni(); });
    QCoreApplication::processEvents();
  }
  std::thread([] {
    const platform::TBelowEdge below("the load of a bid file");
    (void)Bindings();
  }).join();
  const std::set<std::string> found = Found();
  ASSERT_EQ(found.size(), 2u) << ::testing::PrintToString(found);
  EXPECT_EQ(found.begin()->rfind("the batch run: the settings store <= ", 0), 0u) << *found.begin();
  EXPECT_NE(found.begin()->find("TheCheckFindsAPlantedRead"), std::string::npos) << *found.begin();
  EXPECT_EQ(std::next(found.begin())->rfind("the load of a bid file: the binding set", 0), 0u)
      << *std::next(found.begin());
}

}  // namespace report_set_dialog_test

namespace report_set_dialog_test {

// -- The user's settings, folders and files as they are not expected ---------------------------

// Faults of the user's own files and folders met in the batch dialog: what the user is told (the
// file and the reason in Chinese, under any locale), what the dialog does instead, and how the
// shipped state comes back. The test command runs them as root and as the user `tester`.
class UserFilesDialogTest : public ExportFaultsDialogTest {
protected:
  // The texts of the message boxes `boxes` kept, without the word that an export is done.
  static std::vector<std::string> Told(const BoxesTold& boxes) {
    std::vector<std::string> told;
    for (const std::string& text : boxes.Texts)
      if (text.find("报表导出完成") == std::string::npos) told.push_back(text);
    return told;
  }
  // The shipped template of a unit project's report and the user's copy it is saved as.
  static std::string Shipped(const std::string& report) {
    return ReportFolder() + "清单计价/招标控制价/单位工程/" + report + ".pRpt";
  }
  // Opens the dialog with the export button, shows it and runs `act`; the dialog is left with
  // «退出».
  void Shown(const std::function<void(printman::TPrintSelect&)>& act) {
    WithTheDialog([&](printman::TPrintSelect& dialog) {
      dialog.resize(1200, 760);
      dialog.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
      QTest::qWait(50);  // what the dialog tells once it stands
      act(dialog);
    });
  }
};

const std::string kBill = "分部分项工程和单价措施项目清单与计价表";

// A settings file that does not parse (garbage where the user's settings are): «保持数字格式»
// ticked in «导出Excel» holds for the run although it cannot be saved, so the workbook's numbers
// are numbers, not texts; the user hears once that the settings are not saved, and the file is
// left as it is.
TEST_F(UserFilesDialogTest, WithADamagedSettingsFileTheNumberOptionHoldsForTheRun) {
  const std::string store = platform::RegistryStoreFile(platform::RegHive::CurrentUser);
  const std::string garbage = "\x01\x7f\xfe garbage\n";
  testing_support::WriteTextFile(store, garbage);
  const std::string xls = Dir / "out/数字.xls";
  fs::create_directories(Dir / "out");
  BoxesTold boxes("UserFiles-settings-box");
  WithTicked("单位工程", {kBill}, [&](printman::TPrintSelect& dialog) {
    WhenShown<printman::TOutFileForm>([&](printman::TOutFileForm& form) {
      EXPECT_EQ(form.CmdList->currentRow(), printman::kOutMerged);
      if (!form.OutExcelNum->isChecked()) QTest::mouseClick(form.OutExcelNum, Qt::LeftButton);
      EXPECT_TRUE(form.OutExcelNum->isChecked());
      EXPECT_TRUE(RenderToPng(form, PngPath("UserFiles-number-option")));
      WhenShown<QFileDialog>([&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(xls))); });
      form.OkButton->click();
    });
    dialog.SaveExcel->click();
  });
  QTest::qWait(100);
  EXPECT_FALSE(RegSysIni().ReadBoolean("System\\Print", "OutExcelNumString", true)) << "the option holds for the run";
  ASSERT_TRUE(fs::exists(xls));
  std::string out;
  ASSERT_EQ(testing_support::RunPython("import xlrd, sys\n"
                                       "book = xlrd.open_workbook(sys.argv[1])\n"
                                       "print(sum(1 for s in book.sheets() for r in range(s.nrows) for c in range(s.ncols)\n"
                                       "          if s.cell_type(r, c) == xlrd.XL_CELL_NUMBER))\n",
                                       {xls}, out),
            0)
      << out;
  EXPECT_GT(std::atoi(out.c_str()), 100) << "numbers in the bills of the four unit projects";
  const std::vector<std::string> told = Told(boxes);
  ASSERT_EQ(told.size(), 1u) << testing::PrintToString(boxes.Texts);
  EXPECT_NE(told[0].find("设置文件 " + store + " 不能读取（"), std::string::npos) << told[0];
  EXPECT_EQ(testing_support::ReadTextFile(store), garbage) << "left as it is";
}

// The reasons the user meets read in Chinese whatever the locale (the test command runs this
// under LANG=C.UTF-8): «适应宽度» whose user's copy cannot be saved because the work folder cannot
// be made names the copy and the first failure's reason; the report group's «保存» (a quick
// selection) names what it saves, the folder and why.
TEST_F(UserFilesDialogTest, AWorkFolderThatCannotBeMadeIsToldWithItsReason) {
  testing_support::WriteTextFile(Dir / "blocker", "a file where the work folder's parent belongs");
  BoxesTold boxes("UserFiles-work-folder-box");
  Stop();
  SysDir().SetWork(Dir / "blocker/work/");
  Start();
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    if (!PreviewUnitReport(dialog, kBill)) return;
    ASSERT_TRUE(dialog.BtnFitPage->isEnabled());
    dialog.BtnFitPage->click();
    QTest::qWait(100);
    // A quick selection of the ticked report, named in the name dialog.
    TPrintTreeTbl& tree = dialog.Model().Tree();
    for (int32_t i = 0; i < tree.RecCount(); ++i)
      if (TPrintTreeTblRec* rec = tree.TreeRec(i); rec->ReportName == kBill && !rec->CheckBox)
        ClickAt(tree, CheckBoxAt(tree, *rec, tree.GetRecRow(rec)));
    WhenShown<TInNameDlgExt>([](TInNameDlgExt& name) {
      name.CBox1->setEditText(QStringLiteral("常用"));
      name.accept();
    });
    dialog.BtnSaveSelectRpt->click();
    QTest::qWait(100);
  });
  const std::vector<std::string> told = Told(boxes);
  ASSERT_EQ(told.size(), 2u) << testing::PrintToString(boxes.Texts);
  EXPECT_EQ(told[0], "表格保存失败: " + UserReportFile(Shipped(kBill)) + "（不是目录）");
  EXPECT_EQ(told[1].rfind("保存快速选用“常用”失败: 无法创建目录 " + Dir / "blocker/work/", 0), 0u) << told[1];
  EXPECT_TRUE(told[1].ends_with("（不是目录）")) << told[1];
}

// Every ticked report's template cannot be read (the one ticked is cut in half in the report
// folder the user's settings name): only the list of what was left out is told, not that
// nothing was ticked, nor that the export is done, and no file is left under the name.
TEST_F(UserFilesDialogTest, WhenEveryTickedReportIsUnreadableOnlyTheListIsTold) {
  const std::string reports = Dir / "报表/";
  fs::copy(std::string(LUMTREX_SHARE_DIR) + "/报表", reports, fs::copy_options::recursive);
  const std::string damaged = reports + "清单计价/招标控制价/单位工程/" + kBill + ".pRpt";
  const std::string bytes = testing_support::ReadTextFile(damaged);
  testing_support::WriteTextFile(damaged, bytes.substr(0, bytes.size() / 2));
  TRegSysIni().WriteString("System", "RptDir", reports);
  const std::string pdf = Dir / "out/报表.pdf";
  fs::create_directories(Dir / "out");
  BoxesTold boxes("UserFiles-unreadable-box");
  WithTicked("单位工程", {kBill}, [&](printman::TPrintSelect& dialog) {
    // (The preview of the report ticked has told already that it cannot be read.)
    QTest::qWait(50);
    boxes.Texts.clear();
    WhenShown<QFileDialog>([&](QFileDialog& files) { EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(pdf))); });
    dialog.btnSavePDF->click();
    QTest::qWait(100);
  });
  ASSERT_EQ(boxes.Texts.size(), 1u) << testing::PrintToString(boxes.Texts);
  EXPECT_EQ(boxes.Texts[0].rfind("下列报表的模板不能读取，没有输出:\n" + kBill + ": " + damaged + "（", 0), 0u)
      << boxes.Texts[0];
  EXPECT_FALSE(fs::exists(pdf));
}

// A damaged user's copy of a report folder's order (what the dialog saves when the user changes
// the order of a shipped folder): told once when the dialog opens, naming the copy and the
// reason; the folder is listed in the shipped order; closing keeps the copy aside as
// "<copy>.损坏" and saves the order anew, and the next time nothing is told.
TEST_F(UserFilesDialogTest, ADamagedUsersCopyOfTheReportOrderIsToldAndTheShippedOrderListed) {
  const std::string copy = UserReportFile(ReportFolder() + "清单计价/招标控制价/单位工程/" + kPrintReportsDefFile);
  ASSERT_EQ(copy, SysDir().Work() + "报表/清单计价/招标控制价/单位工程/" + kPrintReportsDefFile);
  fs::create_directories(fs::path(copy).parent_path());
  const std::string shipped = testing_support::ReadTextFile(ReportFolder() + "清单计价/招标控制价/单位工程/" + kPrintReportsDefFile);
  const std::string cut = shipped.substr(0, shipped.size() / 2);
  testing_support::WriteTextFile(copy, cut);
  {
    BoxesTold boxes("UserFiles-order-box");
    Shown([&](printman::TPrintSelect& dialog) {
      QTest::mouseClick(dialog.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                        dialog.ListBox1->visualItemRect(dialog.ListBox1->item(2)).center());
      QApplication::processEvents();
      std::vector<std::string> listed;
      TPrintTreeTbl& tree = dialog.Model().Tree();
      for (int32_t i = 0; i < tree.RecCount(); ++i)
        if (TPrintTreeTblRec* rec = tree.TreeRec(i); !rec->IsGroup && tree.GetRecRow(rec) > 0) listed.push_back(rec->ReportName);
      EXPECT_EQ(listed, ShippedSet().at("单位工程")) << "the shipped order";
      EXPECT_TRUE(RenderToPng(dialog, PngPath("UserFiles-damaged-order")));
    });
    ASSERT_EQ(boxes.Texts.size(), 1u) << testing::PrintToString(boxes.Texts);
    const std::string& told = boxes.Texts[0];
    EXPECT_EQ(told.rfind(std::string(printman::kMsgDamagedUserFiles) + "\n" + printman::kDamagedOrderLabel + copy + "（", 0), 0u)
        << told;
    EXPECT_NE(told.find(printman::kDamagedOrderShipped), std::string::npos) << told;
    EXPECT_NE(told.find("损坏"), std::string::npos) << told;
  }
  EXPECT_EQ(testing_support::ReadTextFile(copy + ".损坏"), cut) << "kept for a look";
  BoxesTold again;
  Shown([](printman::TPrintSelect&) {});
  EXPECT_EQ(again.Texts, std::vector<std::string>{}) << "the order saved anew reads";
}

// The file of the ticks the dialog keeps for the bid file, cut in half: told once when the
// dialog opens, which starts without the ticks; closing keeps the file aside as "<file>.损坏"
// and saves this time's ticks, which come back the next time without a word.
TEST_F(UserFilesDialogTest, ACutTickFileIsToldAndKeptAside) {
  const std::string file = printman::SelectionFileFor(Sample);
  std::pair<std::vector<std::string>, std::vector<std::string>> ticked;
  Shown([&](printman::TPrintSelect& dialog) {
    TPrintRptsTbl& docs = dialog.Model().DocList();
    ClickAt(docs, CheckBoxAt(docs, *docs.Row(0), docs.GetRecRow(docs.Row(0))));
    ticked = TicksShown(dialog);
  });
  ASSERT_TRUE(fs::exists(file));
  const std::string bytes = testing_support::ReadTextFile(file);
  const std::string cut = bytes.substr(0, bytes.size() / 2);
  testing_support::WriteTextFile(file, cut);
  {
    BoxesTold boxes("UserFiles-ticks-box");
    Shown([&](printman::TPrintSelect& dialog) {
      EXPECT_TRUE(TicksShown(dialog).first.empty()) << "nothing of the damaged file";
      TPrintRptsTbl& docs = dialog.Model().DocList();
      ClickAt(docs, CheckBoxAt(docs, *docs.Row(0), docs.GetRecRow(docs.Row(0))));
    });
    ASSERT_EQ(boxes.Texts.size(), 1u) << testing::PrintToString(boxes.Texts);
    EXPECT_EQ(boxes.Texts[0].rfind(std::string(printman::kMsgDamagedUserFiles) + "\n" + printman::kDamagedSelectionLabel +
                                       file + "（数据不完整或已损坏）",
                                   0),
              0u)
        << boxes.Texts[0];
    EXPECT_NE(boxes.Texts[0].find(printman::kDamagedSelectionLost), std::string::npos);
  }
  EXPECT_EQ(testing_support::ReadTextFile(file + ".损坏"), cut);
  BoxesTold again;
  Shown([&](printman::TPrintSelect& dialog) { EXPECT_EQ(TicksShown(dialog), ticked); });
  EXPECT_EQ(again.Texts, std::vector<std::string>{});
}

// The user's copy of a shipped report damaged, met in the preview: told once with the copy, the
// reason and the way back, not left to a blank page; «是» puts the copy aside and the shipped
// report is previewed at once.
TEST_F(UserFilesDialogTest, ADamagedReportInThePreviewIsToldAndPutAsideOnTheUsersWord) {
  const std::string copy = UserReportFile(Shipped(kBill));
  fs::create_directories(fs::path(copy).parent_path());
  const std::string bytes = testing_support::ReadTextFile(Shipped(kBill));
  testing_support::WriteTextFile(copy, bytes.substr(0, bytes.size() / 2));
  std::string told;
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    WhenShown<QMessageBox>([&](QMessageBox& box) {
      told = box.text().toStdString();
      EXPECT_TRUE(RenderToPng(box, PngPath("UserFiles-damaged-preview")));
      for (QAbstractButton* b : box.buttons())
        if (b->text() == QStringLiteral("是(&Y)")) return QTest::mouseClick(b, Qt::LeftButton);
      ADD_FAILURE() << "no «是»: " << told;
      box.close();
    });
    PreviewUnitReport(dialog, kBill);
    ASSERT_NE(dialog.Preview()->Form()->PrintTbl(), nullptr) << "the shipped report";
  });
  EXPECT_EQ(told.rfind(std::string(printman::kMsgPreviewUnreadable) + kBill + ": " + kUserCopyLabel + copy + "（", 0), 0u)
      << told;
  EXPECT_NE(told.find(kUserCopyWayBack), std::string::npos) << told;
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(copy + ".损坏"));
}

// «保存表格» of a previewed report: the dialog opens in the user's documents folder (nothing
// saved before) with the report's name and the user-defined report type; a place in the
// installation is refused with a word and the dialog asks again; the report's template is saved
// where the user chose, which is where the dialog opens the next time. The installation (a copy
// of share/ here, so that a write would harm no source file) stays as installed.
TEST_F(UserFilesDialogTest, SavingATableNeverProposesOrWritesTheInstallation) {
  const std::string sys = Dir / "share/";
  fs::copy(LUMTREX_SHARE_DIR, sys, fs::copy_options::recursive);
  SysDir().SetSystem(sys);
  SysDir().SetMbDef(sys);
  const auto installed = FilesOf(sys);
  const std::string saved = Dir / "tables/" + kBill + ".uRpt";
  fs::create_directories(Dir / "tables");
  std::vector<std::string> refused;
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    if (!PreviewUnitReport(dialog, kBill)) return;
    WhenShown<QFileDialog>([&](QFileDialog& files) {
      EXPECT_EQ(files.directory().absolutePath().toStdString() + "/", DocumentsFolder());
      EXPECT_EQ(fs::path(files.selectedFiles().value(0).toStdString()).filename().string(), kBill + ".uRpt");
      EXPECT_TRUE(files.selectedNameFilter().startsWith(QStringLiteral("用户定义报表"))) << files.selectedNameFilter().toStdString();
      EXPECT_TRUE(RenderToPng(files, PngPath("UserFiles-save-table")));
      // Into the installation: refused, then asked again.
      WhenShown<QMessageBox>([&](QMessageBox& box) {
        refused.push_back(box.text().toStdString());
        EXPECT_TRUE(RenderToPng(box, PngPath("UserFiles-save-table-refused")));
        WhenShown<QFileDialog>([&](QFileDialog& again) { EXPECT_TRUE(AnswerFileDialog(again, QString::fromStdString(saved))); });
        box.accept();
      });
      EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(sys + "报表/" + kBill + ".uRpt")));
    });
    dialog.SaveDefBtn->click();
    QTest::qWait(100);
    // Next time where the user saved.
    WhenShown<QFileDialog>([&](QFileDialog& files) {
      EXPECT_EQ(files.directory().absolutePath().toStdString(), Dir / "tables");
      files.reject();
    });
    dialog.SaveDefBtn->click();
  });
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], printman::kMsgNotIntoInstallation + sys);
  EXPECT_TRUE(FilesOf(sys) == installed) << "the installation was written";
  printman::TUserDefReportBase report(nullptr);
  EXPECT_TRUE(report.LoadFromAloneFile(saved)) << "the report's template";
}

// The program as `cmake --install` put it below a prefix, this test program run from the
// installation's bin/ folder (InstalledSaveTable.py does that, as root and as a user who may
// write into the installation): what the installation holds is that installation's, found from
// the program's place.
class InstalledProgramDialogTest : public UserFilesDialogTest {
protected:
  void SetUp() override {
    if (!install_paths::IsInstalledProgram(platform::ProgramFolder()))
      GTEST_SKIP() << "runs from the bin/ folder of an installation (InstalledSaveTable.py)";
    UserFilesDialogTest::SetUp();
  }
  std::string SystemFolder() override { return install_paths::ShareFolder(platform::ProgramFolder()); }
};

// «保存表格» into every folder that holds a file of the installation (found on the disk here,
// not from the installation's own list), and into the prefix: each refused with a word naming
// the installation's folder, the dialog asking again in the documents folder; a folder beside
// them is taken. A place in the installation saved by an earlier run is not where the dialog
// opens. Nothing of the installation is written.
TEST_F(InstalledProgramDialogTest, SavingATableRefusesEveryFolderOfTheInstallationAndItsPrefix) {
  const fs::path prefix = fs::path(platform::ProgramFolder()).parent_path().parent_path();
  std::vector<std::string> targets = {prefix.string()};
  {
    std::set<std::string> holding;
    for (const auto& entry : fs::recursive_directory_iterator(prefix))
      if (entry.is_regular_file()) holding.insert(entry.path().parent_path().string());
    targets.insert(targets.end(), holding.begin(), holding.end());
  }
  for (const char* folder : {"bin", "lib/systemd/system", "share/applications", "share/mime/packages",
                             "share/icons/hicolor/256x256/apps", "share/lumtrex/报表/清单计价/招标控制价/单位工程"})
    EXPECT_TRUE(std::find(targets.begin(), targets.end(), (prefix / folder).string()) != targets.end()) << folder;
  // Every file of the installation with its size and time of change (the programs are large).
  const auto stamps = [&prefix] {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(prefix))
      if (entry.is_regular_file()) files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    return files;
  };
  const auto installed = stamps();
  const std::string beside = (prefix / "tables").string();
  fs::create_directories(beside);
  SetDialogPath(printman::kSaveTablePathKey, (prefix / "share/applications").string());
  std::vector<std::string> refused, openedIn;
  size_t next = 0;
  std::function<void(QFileDialog&)> answer = [&](QFileDialog& files) {
    openedIn.push_back(files.directory().absolutePath().toStdString() + "/");
    if (next == targets.size()) {
      EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(beside + "/" + kBill + ".uRpt")));
      return;
    }
    WhenShown<QMessageBox>([&](QMessageBox& box) {
      refused.push_back(box.text().toStdString());
      if (refused.size() == 1) {
        EXPECT_TRUE(RenderToPng(box, PngPath("Installed-save-table-refused")));
      }
      WhenShown<QFileDialog>(answer);
      box.accept();
    });
    EXPECT_TRUE(AnswerFileDialog(files, QString::fromStdString(targets[next++] + "/z.uRpt")));
  };
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    if (!PreviewUnitReport(dialog, kBill)) return;
    WhenShown<QFileDialog>(answer);
    dialog.SaveDefBtn->click();
    QTest::qWait(100);
    // Next time where the user saved.
    WhenShown<QFileDialog>([&](QFileDialog& files) {
      openedIn.push_back(files.directory().absolutePath().toStdString() + "/");
      files.reject();
    });
    dialog.SaveDefBtn->click();
  });
  ASSERT_EQ(refused.size(), targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string& told = refused[i];
    ASSERT_EQ(told.rfind(printman::kMsgNotIntoInstallation, 0), 0u) << told;
    // The folder named is the target or one it lies in.
    const std::string folder = told.substr(std::strlen(printman::kMsgNotIntoInstallation));
    EXPECT_EQ((targets[i] + "/").rfind(folder, 0), 0u) << targets[i] << " refused as " << folder;
  }
  EXPECT_EQ(refused.front(), printman::kMsgNotIntoInstallation + prefix.string() + "/");
  ASSERT_EQ(openedIn.size(), targets.size() + 2);
  for (size_t i = 0; i + 1 < openedIn.size(); ++i) EXPECT_EQ(openedIn[i], DocumentsFolder()) << i;
  EXPECT_EQ(openedIn.back(), beside + "/");
  EXPECT_TRUE(fs::is_regular_file(beside + "/" + kBill + ".uRpt"));
  fs::remove_all(beside);
  EXPECT_TRUE(stamps() == installed) << "the installation was written";
}

}  // namespace report_set_dialog_test

namespace report_set_dialog_test {

// «导出Excel» with «按目录输出单个文件» below `folder` (chosen in the folder picker, without a
// project folder): a workbook per report in a folder per document.
void ExportTickedPerReport(printman::TPrintSelect& dialog, const std::string& folder, std::vector<std::string>& asked) {
  WhenModalOf<printman::TOutFileForm>([&](printman::TOutFileForm& mode) {
    QListWidgetItem* perReport = mode.CmdList->item(printman::kOutPerReport);
    QTest::mouseClick(mode.CmdList->viewport(), Qt::LeftButton, Qt::NoModifier,
                      mode.CmdList->visualItemRect(perReport).center());
    WhenModalOf<printman::TSelectSavePathDlg>([&](printman::TSelectSavePathDlg& picker) {
      picker.SetTreeFolder(folder);
      picker.CheckBox1->setChecked(false);
      AnswerExportBoxes(asked);
      picker.accept();
    });
    QTest::mouseClick(mode.OkButton, Qt::LeftButton);
  });
  dialog.SaveExcel->click();
}

// A bid file with names and texts as long as real ones: a project name of 100 characters, single
// and unit projects of 30 to 35 with twins, parties and people of 30, items with hundreds of
// characters of features, long materials, day work, provisional sums, services and 编制说明.
class LongNamesDialogTest : public ReportSetDialogTest {
protected:
  std::string BidFile() override {
    const std::string file = Dir / "long-names.ZWQ";
    sample_bid::TSampleOptions options;
    options.Seed = 5;
    options.LongTexts = true;
    options.TwinUnits = true;
    sample_bid::WriteSampleZwq(file, options);
    return file;
  }
};

// The set ticked in «打印» and exported with its buttons as a user does: «导出PDF», «导出Excel»
// into one workbook of each format and into one workbook per report. workbook_layout_check.py
// reads them back by the PDF's outline: every unit's sheets told apart by their names, each
// head naming its document whole, the long texts whole and no text cut; the workbooks of one per
// report in a folder per document.
TEST_F(LongNamesDialogTest, TheWorkbooksTellEveryUnitApartAndCutNoText) {
  const std::string out = Dir / "out";
  fs::create_directories(out + "/每个报表");
  std::vector<std::string> asked;
  WithTheDialog([&](printman::TPrintSelect& dialog) {
    const std::vector<std::string> levels = {"建设项目", "单项工程", "单位工程"};
    ShowWithEveryDocument(dialog, 8);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(dialog.ListBox1->count(), 3);
    for (int g = 0; g < dialog.ListBox1->count(); ++g) EXPECT_FALSE(TickGroup(dialog, g).empty()) << levels[g];
    ExportTicked(dialog, out + "/报表.pdf");
    ExportTickedToAWorkbook(dialog, out, QStringLiteral("报表"), asked, false);
    ExportTickedToAWorkbook(dialog, out, QStringLiteral("报表"), asked, true);
    ExportTickedPerReport(dialog, out + "/每个报表", asked);
  });
  EXPECT_TRUE(asked.empty()) << testing::PrintToString(asked);
  const std::string checker = std::string(LUMTREX_SHARE_DIR) + "/../tools/reports/workbook_layout_check.py";
  const std::string pdf = out + "/报表.pdf";
  auto readBack = [&](const std::vector<std::string>& args) {
    std::string command = "/usr/bin/python3 " + testing_support::ShellQuote(checker);
    for (const std::string& arg : args) command += " " + testing_support::ShellQuote(arg);
    std::string text;
    EXPECT_EQ(testing_support::RunCommand(command + " 2>&1", text), 0) << text;
    std::cout << text.substr(std::min(text.size(), text.rfind("workbooks:")));
  };
  readBack({Sample, pdf, out + "/报表.xls", out + "/报表.xlsx"});
  readBack({"--per-report", Sample, pdf, out + "/每个报表"});
}

}  // namespace report_set_dialog_test
