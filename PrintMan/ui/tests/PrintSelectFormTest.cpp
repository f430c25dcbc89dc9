// The batch print dialog and its small dialogs offscreen: the progress window's time and stop,
// the whole-output and output-mode dialogs with nothing stored, the folder picker, and the
// dialog over a catalogue of temporary folders (panes docked, group list, nothing ticked).
// With LUMTREX_PNG_DIR set, the windows are saved there as PNGs to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScreen>
#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/preview/PreviewLaunch.h"
#include "PrintMan/tests/UserReportFixture.h"
#include "PrintMan/service/PrintManager.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/tests/BatchTestSupport.h"
#include "PrintMan/tests/CatalogueSetup.h"
#include "PrintMan/ui/BatchSmallDlgs.h"
#include "PrintMan/ui/PreViewForm.h"
#include "PrintMan/ui/PrintManUi.h"
#include "PrintMan/ui/PrintSelectForm.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/ui/dialogs/FileDialogs.h"
#include "base/ui/dialogs/InNameDlg.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "biddata/load/BidArchive.h"
#include "doc/app/MainFormIntf.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "print/devices/PrintDevice.h"
#include "print/devices/PrintRun.h"
#include "platform/process/Bindings.h"
#include "print/devices/PrintEnvStores.h"
#include "print/ui/PageForm.h"
#include "print/ui/PrinterDevice.h"
#include "tables/tests/TestGridTable.h"
#include "tables/ui/TablesUi.h"
#include "platform/objects/Guid.h"
#include "platform/xml/XmlDom.h"
#include "platform/com/ComRegistry.h"
#include "sheetserver/ExcelFileIntf.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;
namespace printman {

namespace {

void SaveSelectPng(QWidget& w, const std::string& name) {
  const QImage image = w.grab().toImage();
  ASSERT_FALSE(image.isNull());
  if (const char* dir = std::getenv("LUMTREX_PNG_DIR"))
    image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

class BatchDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    InstallTablesUi(Bindings());
    InstallPrintManUi(Bindings());
  }
  testing_support::TempUserFolders Folders;
};

TEST_F(BatchDialogsTest, ProgressShowsElapsedTimeAndStops) {
  TDblProgressFrm frm;
  int64_t now = 1000;
  frm.Clock = [&now] { return now; };
  TDblProgressShow show;
  show.Caption = "输出到PDF";
  show.MasterText = "工程";
  show.DetailText = "报表";
  show.MasterMax = 3;
  show.DetailMax = 10;
  frm.Show(show);
  EXPECT_EQ(frm.TitleLabel->text().toStdString(), "输出到PDF");
  EXPECT_EQ(frm.pBarMaster->value(), 1);
  now += (3600 + 2 * 60 + 3) * 1000 + 400;
  frm.TimerTick();
  EXPECT_EQ(frm.Label1->text().toStdString(), "用时:1小时2分3秒");
  frm.SetDetailMax(5);
  frm.StepDetail();
  EXPECT_EQ(frm.pBarDetail->value(), 2);
  SaveSelectPng(frm, "batch_progress");
  EXPECT_FALSE(frm.CanStop());
  frm.btnStop->click();
  EXPECT_TRUE(frm.CanStop());
  frm.Close();
}

TEST_F(BatchDialogsTest, NumberFormatDefaultsDifferAndStartPageFollowsContinuousNumbering) {
  // Nothing stored: unticked in the whole-output dialog...
  TFrmPrintAllOption all;
  TBatchOptions options;
  options.CBAllEx = true;  // already ticked on show: its fields are enabled at once
  all.Load(options);
  EXPECT_FALSE(all.OutExcelNum->isChecked());
  EXPECT_TRUE(all.StartNum->isEnabled());
  EXPECT_TRUE(all.edTotal->isEnabled());
  all.CBAll->click();
  EXPECT_FALSE(all.StartNum->isEnabled());
  all.edTotal->setText("x");
  all.Store(options);
  EXPECT_EQ(options.edTotalEx, 0);
  EXPECT_FALSE(options.CBAllEx);
  SaveSelectPng(all, "batch_print_all_option");
  RegSysIni().EraseSection("System\\Print");

  // ...ticked in the output-mode dialog, which stores false when confirmed unchanged.
  TOutFileForm out;
  WhenModalOf<TOutFileForm>([&](TOutFileForm& d) {
    EXPECT_TRUE(d.OutExcelNum->isChecked());
    SaveSelectPng(d, "batch_out_file");
    d.CmdList->setCurrentRow(1);
    d.accept();
  });
  bool noPage = true, gcID = false;
  EXPECT_EQ(out.RunDlg(noPage, gcID), kOutPerReport);
  EXPECT_TRUE(noPage);
  EXPECT_FALSE(gcID);
  EXPECT_FALSE(RegSysIni().ReadBoolean("System\\Print", "OutExcelNumString", true));
  WhenModalOf<TOutFileForm>([](TOutFileForm& d) { d.reject(); });
  EXPECT_EQ(out.RunDlg(noPage, gcID), -1);
}

// The output-mode dialog as a user meets it: "确定" and "取消" buttons, the first way picked
// already (Enter takes it), a click picks the other and "确定" takes it; every line of both
// items shows whole beside its picture.
TEST_F(BatchDialogsTest, OutputModeDialogHasButtonsAndShowsItsItemsWhole) {
  TOutFileForm out;
  ASSERT_NE(out.OkButton, nullptr);
  EXPECT_EQ(out.OkButton->text(), QStringLiteral("确定"));
  QPushButton* cancel = nullptr;
  for (QPushButton* b : out.findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("取消")) cancel = b;
  ASSERT_NE(cancel, nullptr);
  bool noPage = false, gcID = false;

  WhenModal([&](QWidget* modal) {
    ASSERT_EQ(modal, &out);
    QApplication::processEvents();
    for (int i = 0; i < out.CmdList->count(); ++i) {
      QListWidgetItem* item = out.CmdList->item(i);
      const QRect shown = out.CmdList->visualItemRect(item);
      for (const QString& line : item->text().split(u'\n'))
        EXPECT_GE(shown.width(), out.CmdList->iconSize().width() + out.CmdList->fontMetrics().horizontalAdvance(line))
            << line.toStdString() << " is cut";
      EXPECT_LE(shown.right(), out.CmdList->viewport()->width()) << "item " << i;
    }
    EXPECT_TRUE(RenderToPng(out, PngPath("OutFileForm")));
    QTest::keyClick(out.CmdList, Qt::Key_Return);
  });
  EXPECT_EQ(out.RunDlg(noPage, gcID), kOutMerged) << "Enter takes the first way";

  WhenModal([&](QWidget*) {
    QListWidgetItem* second = out.CmdList->item(kOutPerReport);
    QTest::mouseClick(out.CmdList->viewport(), Qt::LeftButton, {}, out.CmdList->visualItemRect(second).center());
    EXPECT_TRUE(out.isVisible()) << "a click only picks";
    QTest::mouseClick(out.OkButton, Qt::LeftButton);
  });
  EXPECT_EQ(out.RunDlg(noPage, gcID), kOutPerReport);

  WhenModal([&](QWidget*) { QTest::mouseClick(cancel, Qt::LeftButton); });
  EXPECT_EQ(out.RunDlg(noPage, gcID), -1);
}

TEST_F(BatchDialogsTest, FolderPicker) {
  testing_support::TempFolder dir;
  const std::string outDir = dir.Path() + "/Out";
  fs::create_directories(outDir);
  TSelectSavePathDlg dlg;
  WhenModalOf<TSelectSavePathDlg>([&](TSelectSavePathDlg& d) {
    EXPECT_EQ(d.TreeFolder(), outDir);
    EXPECT_TRUE(d.CheckBox1->isChecked());
    d.resize(360, 420);
    SaveSelectPng(d, "batch_select_save_path");
    d.accept();
  });
  EXPECT_EQ(dlg.RunSaveDlg(outDir, "招标"), outDir + "/招标/");
  EXPECT_EQ(RegSysIni().ReadString("History", "SaveExceDir", ""), outDir);
  // A stored folder that no longer exists: the picker starts at the first folder.
  RegSysIni().WriteString("History", "SaveExceDir", dir.Path() + "/gone");
  const std::string first = dir.Path();
  TSelectSavePathDlg again;
  WhenModalOf<TSelectSavePathDlg>([&](TSelectSavePathDlg& d) {
    EXPECT_EQ(d.TreeFolder(), first);
    d.CheckBox1->setChecked(false);
    d.accept();
  });
  EXPECT_EQ(again.RunSaveDlg(first, "招标"), first + "/");
  WhenModalOf<TSelectSavePathDlg>([](TSelectSavePathDlg& d) { d.reject(); });
  TSelectSavePathDlg cancelled;
  EXPECT_EQ(cancelled.RunSaveDlg(first, "招标"), "");
}

// -- The dialog over a catalogue -----------------------------------------------------------------

class PrintSelectFormTest : public BatchDialogsTest {
protected:
  void SetUp() override {
    BatchDialogsTest::SetUp();
    // Every dialog and preview makes the system printer's device, as the program does.
    Bindings().Bind<BPrinterDevice>(
        [](std::shared_ptr<IPrinterInfo> printers) { return ComPtr<IPrintDevice>(new TPrinterDevice(printers)); });
    OldSystem = SysDir().System();
    OldWork = SysDir().Work();
    SysDir().SetSystem(Dir.Path() + "/sys/");
    // The user's copies of the shipped order files go to a work folder of the test's own.
    SysDir().SetWork(Dir.Path() + "/program-work/");
    RegSysIni().WriteString("SysPath", "PRIWORKDIR", Dir.Path() + "/work/");
    Catalogue.emplace();
    const std::string system = Dir.Path() + "/sys/报表/清单计价/";
    List(system + "分部分项/表格/", {{"分部分项工程量清单", "f1"}, {"措施项目清单", "f2"}});
    List(system + "汇总/表格/", {{"单位工程汇总表", "f6"}});
    for (const char* name : {"教学楼", "宿舍楼"}) {
      auto doc = std::make_unique<TDoc>(&Project);
      doc->Head.Name = name;
      auto page = std::make_unique<TTestGridTable>(doc.get(), 1);
      page->TableName = "T1";
      doc->AddTable(std::move(page));
      Project.AddDoc(std::move(doc));
    }
    Boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  }
  void TearDown() override {
    // The catalogue writes its cache when released: now, not at process exit.
    WindsorContainer().ReleaseService(IDesignReport::StaticInterface());
    SysDir().SetSystem(OldSystem);
    SysDir().SetWork(OldWork);
    BatchDialogsTest::TearDown();
  }
  static void List(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<catalogue_test::TItem> items;
    for (const auto& [caption, def] : entries) items.push_back({caption, def, "T1"});
    catalogue_test::WriteReportList(folder, items);
  }

  testing_support::TempFolder Dir;
  std::string OldSystem, OldWork;
  TAllDoc Project;
  std::shared_ptr<TRecordingMessageBox> Boxes;
  std::optional<catalogue_test::TCatalogueRegistration> Catalogue;  // ends first
};

TEST_F(PrintSelectFormTest, OpensWithPanesDockedAndAsksForTicks) {
  bool shown = false;
  WhenModalOf<TPrintSelect>([&](TPrintSelect& dialog) {
    shown = true;
    dialog.resize(1100, 640);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "打印");
    EXPECT_EQ(dialog.ListBox1->count(), 2);
    EXPECT_EQ(dialog.PageControl1->tabText(0).toStdString(), "选择打印报表");
    EXPECT_EQ(dialog.Model().DocList().RecCount(), 2);
    // The document list's column fills its pane once the layout has settled (it was 0 wide, so
    // the pane showed no documents).
    QCoreApplication::processEvents();
    IGridView* docGrid = dialog.Model().DocList().ShowGrid();
    ASSERT_NE(docGrid, nullptr);
    EXPECT_GT(docGrid->ColWidths(0), 50);
    EXPECT_EQ(docGrid->ColWidths(0), std::max(docGrid->ClientWidth() - 2, 0));
    EXPECT_NE(dialog.Model().Tree().View(), nullptr);
    EXPECT_NE(dialog.Model().WholeView().View(), nullptr);
    EXPECT_NE(dialog.Preview()->Form(), nullptr);
    // Nothing ticked: every output asks for ticks first.
    dialog.PrintSelBtn->click();
    dialog.ExportPdfChecked();
    ASSERT_EQ(Boxes->Calls().size(), 2u);
    EXPECT_EQ(Boxes->Calls()[0].Text, kMsgTickReports);
    EXPECT_EQ(Boxes->Calls()[0].Caption, "提示");
    // Ticks counted in the group list; "打印选中" with 2 copies.
    for (int32_t i = 0; i < dialog.Model().Tree().RecCount(); ++i)
      if (TPrintTreeTblRec* rec = dialog.Model().Tree().TreeRec(i); rec->ReportName == "分部分项工程量清单") rec->CheckBox = true;
    dialog.Model().Tree().GetSelectCnt();
    dialog.OnDocMessage(PTM_CURCHANGED, 0, 0);
    dialog.ListBox1->setCurrentRow(0);
    SaveSelectPng(dialog, "batch_print_select");
    // The whole view lists the ticked report for the ticked documents.
    for (int32_t i = 0; i < dialog.Model().DocList().RecCount(); ++i) dialog.Model().DocList().Row(i)->CheckBox = true;
    dialog.PageControl1->setCurrentIndex(1);
    int reports = 0;
    for (const TBatchRow& row : dialog.WholeViewRows()) reports += row.ReportName == "分部分项工程量清单" ? 1 : 0;
    EXPECT_EQ(reports, 2);
    SaveSelectPng(dialog, "batch_print_select_whole_view");
    dialog.PageControl1->setCurrentIndex(0);
  });
  std::vector<std::string> tables, defs;
  const std::string selFile = Dir.Path() + "/sel.PrintRptsTbl";
  ShowPrintSelect(Project.DocByIndex(0), tables, defs, selFile);
  EXPECT_TRUE(shown);
  // Closing stored the ticks in the selection file: the next opening has them.
  WhenModalOf<TPrintSelect>([&](TPrintSelect& dialog) {
    ASSERT_EQ(dialog.Model().TickedRows().size(), 1u);
    EXPECT_EQ(dialog.Model().TickedRows()[0]->ReportName, "分部分项工程量清单");
  });
  ShowPrintSelect(Project.DocByIndex(0), tables, defs, selFile);
}

// A main window for the dialog to open over.
class TOwnerWindow : public TMainFormIntf {
public:
  void* ActiveChild() override { return nullptr; }
  bool GetEditPanelVisible(int32_t) override { return false; }
  void SetEditPanelVisible(int32_t, bool) override {}
  void* SysMainForm() override { return &Window; }
  QWidget Window;
};

// «打印» as the user meets it: centred over the main window, the document list wide enough for
// the longest project name, the output files proposed under the name of the bid file the user
// opened (a ZWQX: its own name, not the bid file inside) in the documents folder.
TEST_F(PrintSelectFormTest, OpensCentredOverItsOwnerWithWholeNamesAndTheBidFilesName) {
  const std::string longName = "某综合楼教学楼";  // wider than the pane's 130 pixels at its level
  Project.DocByIndex(1)->Head.Name = longName;
  TOwnerWindow owner;
  // Both fit the offscreen screen, so centring needs no clamping to it.
  owner.Window.setGeometry(40, 30, 700, 520);
  owner.Window.show();
  Bindings().Bind<BMainFormIntf>(&owner);
  SetOpenedBidFile(Dir.Path() + "/某综合楼.ZWQX");
  bool shown = false;
  WhenModalOf<TPrintSelect>([&](TPrintSelect& dialog) {
    shown = true;
    EXPECT_EQ(dialog.parentWidget(), &owner.Window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testing_support::kHungAfterMs));
    QCoreApplication::processEvents();
    // Centred over the owner as far as the screen lets it (the dialog opens at its own size).
    const QRect frame = dialog.frameGeometry();
    const QRect screen = dialog.screen()->availableGeometry();
    const QPoint centre = owner.Window.frameGeometry().center();
    const int x = std::clamp(centre.x() - frame.width() / 2, screen.left(), std::max(screen.left(), screen.right() - frame.width() + 1));
    const int y = std::clamp(centre.y() - frame.height() / 2, screen.top(), std::max(screen.top(), screen.bottom() - frame.height() + 1));
    EXPECT_LE((frame.topLeft() - QPoint(x, y)).manhattanLength(), 4)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    IGridView* docGrid = dialog.Model().DocList().ShowGrid();
    ASSERT_NE(docGrid, nullptr);
    auto* view = dynamic_cast<QWidget*>(dialog.Model().DocList().View());
    ASSERT_NE(view, nullptr);
    TRect text{0, 0, 0, 0};
    dialog.Model().DocList().GetExpandFocusRect(0, 2, text);
    EXPECT_GE(docGrid->ColWidths(0), text.Left + view->fontMetrics().horizontalAdvance(QString::fromStdString(longName)))
        << "the long name reads whole";
    EXPECT_LE(dialog.LeftPanel->width(), dialog.width() / 3 + 1);
    EXPECT_GE(dialog.PageControl1->width(), 150) << "the middle pane keeps its room";
    EXPECT_EQ(dialog.BaseName, "某综合楼");
    EXPECT_TRUE(RenderToPng(dialog, PngPath("PrintSelect-long-names")));
    // The PDF's save dialog: the documents folder (no folder remembered yet) and the name.
    for (int32_t i = 0; i < dialog.Model().Tree().RecCount(); ++i) dialog.Model().Tree().TreeRec(i)->CheckBox = true;
    dialog.Model().Tree().GetSelectCnt();
    bool asked = false;
    WhenModal([&](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(files, nullptr) << modal->metaObject()->className();
      asked = true;
      EXPECT_EQ(files->directory().absolutePath().toStdString() + "/", DocumentsFolder());
      EXPECT_EQ(files->selectedFiles().value(0).toStdString(), DocumentsFolder() + "某综合楼.pdf");
      static_cast<QDialog*>(files)->reject();
    });
    dialog.ExportPdfChecked();
    EXPECT_TRUE(asked);
    for (const auto& call : Boxes->Calls()) ADD_FAILURE() << call.Text;
  });
  std::vector<std::string> tables, defs;
  ShowPrintSelect(Project.DocByIndex(0), tables, defs, Dir.Path() + "/sel.PrintRptsTbl");
  EXPECT_TRUE(shown);
  SetOpenedBidFile({});
  Bindings().Unbind<BMainFormIntf>();
}

// -- Outputs of the dialog ----------------------------------------------------------------------

// The print service of the output tests: every report of a definition "x;..." is the table of
// recipe "x;".
class TAnyAttribsPrint : public batch_test::TFakePrint {
public:
  using TFakePrint::TFakePrint;
  TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string& def, TDataPageBase* page, TPrnPageAllRec* pageAll) override {
    return TFakePrint::CreatePrintTable(def.substr(0, def.find(';')) + ";", page, pageAll);
  }
};

// Answers the file dialog that the dialog opens next with `file`.
void AnswerFileDialog(const std::string& file) {
  WhenModal([file](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
    EXPECT_TRUE(AnswerFileDialog(*dialog, QString::fromStdString(file)));
  });
}

class PrintSelectOutputTest : public PrintSelectFormTest {
protected:
  void SetUp() override {
    PrintSelectFormTest::SetUp();
    Progress = std::make_shared<batch_test::TRecordingProgress::TState>();
    Bindings().Bind<BDblProgressFactory>(
        [state = Progress] { return std::make_unique<batch_test::TRecordingProgress>(state); });
    Printer = ComPtr<batch_test::TRecordingPrinter>(new batch_test::TRecordingPrinter);
    Bindings().Bind<BPrinterDevice>([printer = Printer](auto) { return ComPtr<IPrintDevice>(printer.Get()); });
    Print = ComPtr<TAnyAttribsPrint>(
        new TAnyAttribsPrint({{"f1;", {"分部分项工程量清单", 2}}, {"f2;", {"措施项目清单", 1}}}, Log));
    fs::create_directories(Dir.Path() + "/out");
  }

  // Opens the dialog, ticks "分部分项工程量清单" of both documents and hands it to `run`.
  void WithTicks(const std::function<void(TPrintSelect&)>& run, bool batchRuns = true) {
    bool shown = false;
    WhenModalOf<TPrintSelect>([&](TPrintSelect& dialog) {
      shown = true;
      dialog.PrintService = [print = Print] { return ComPtr<IPrint>(print.Get()); };
      dialog.show();
      for (int32_t i = 0; i < dialog.Model().Tree().RecCount(); ++i)
        if (TPrintTreeTblRec* rec = dialog.Model().Tree().TreeRec(i); rec->ReportName == "分部分项工程量清单")
          rec->CheckBox = true;
      for (int32_t i = 0; i < dialog.Model().DocList().RecCount(); ++i) dialog.Model().DocList().Row(i)->CheckBox = true;
      dialog.Model().Tree().GetSelectCnt();
      // The dialog is disabled while the batch runs.
      Progress->OnMaster = [&dialog, this] { DisabledDuringRun.push_back(!dialog.isEnabled()); };
      run(dialog);
      EXPECT_TRUE(dialog.isEnabled()) << "enabled again after the run";
    });
    std::vector<std::string> tables, defs;
    ShowPrintSelect(Project.DocByIndex(0), tables, defs, Dir.Path() + "/sel.PrintRptsTbl");
    EXPECT_TRUE(shown);
    EXPECT_EQ(DisabledDuringRun.empty(), !batchRuns);
    for (bool disabled : DisabledDuringRun) EXPECT_TRUE(disabled);
    // No box but the word that a file export or a print into a file is done.
    ExportsDone.clear();
    PrintedToFiles.clear();
    for (const auto& call : Boxes->Calls()) {
      if (call.Text.starts_with(kMsgExportDone)) ExportsDone.push_back(call.Text.substr(std::string(kMsgExportDone).size()));
      else if (call.Text.starts_with(kMsgPrintedToFile))
        PrintedToFiles.push_back(call.Text.substr(std::string(kMsgPrintedToFile).size()));
      else ADD_FAILURE() << call.Text;
    }
  }
  std::vector<std::string> ExportsDone;     // the files and folders the word named
  std::vector<std::string> PrintedToFiles;  // the files printed into

  std::shared_ptr<batch_test::TRecordingProgress::TState> Progress;
  ComPtr<batch_test::TRecordingPrinter> Printer;
  ComPtr<TAnyAttribsPrint> Print;
  batch_test::TPrintLog Log;
  std::vector<bool> DisabledDuringRun;
};

// The pages of the ticked report "分部分项工程量清单" in a PDF that qpdf finds sound (0 when
// there is no sound PDF); `text` gets the PDF's text.
size_t TickedReportPages(const std::string& pdf, std::string& text) {
  text.clear();
  if (!fs::exists(pdf)) return 0;
  if (testing_support::RunCommand("qpdf --check " + testing_support::ShellQuote(pdf), text) != 0) return 0;
  if (testing_support::RunCommand("pdftotext " + testing_support::ShellQuote(pdf) + " -", text) != 0) return 0;
  size_t pages = 0;
  for (size_t at = text.find("分部分项工程量清单 第"); at != std::string::npos; at = text.find("分部分项工程量清单 第", at + 1))
    ++pages;
  return pages;
}

TEST_F(PrintSelectOutputTest, PdfThroughTheFileDialogKeepsItsFolder) {
  const std::string pdf = Dir.Path() + "/out/报表.pdf";
  WithTicks([&](TPrintSelect& dialog) {
    AnswerFileDialog(pdf);
    dialog.btnSavePDF->click();
  });
  std::string out;
  // Both documents' report, two pages each.
  EXPECT_EQ(TickedReportPages(pdf, out), 4u) << out;
  // The outline the export appended to the drawn pages reads back: the report's item under each
  // document, on the report's first page.
  ASSERT_EQ(testing_support::RunCommand("qpdf --json --json-key=outlines " + testing_support::ShellQuote(pdf), out), 0);
  std::vector<int> reportPages;
  std::function<void(const QJsonArray&)> walk = [&](const QJsonArray& items) {
    for (const QJsonValue& item : items) {
      if (item["title"].toString() == QStringLiteral("分部分项工程量清单")) reportPages.push_back(item["destpageposfrom1"].toInt());
      walk(item["kids"].toArray());
    }
  };
  walk(QJsonDocument::fromJson(QByteArray::fromStdString(out)).object()["outlines"].toArray());
  EXPECT_EQ(reportPages, (std::vector<int>{1, 3})) << out;
  EXPECT_EQ(GetDialogPath("PDFOUPUTPATH", false, ""), Dir.Path() + "/out");
  EXPECT_EQ(ExportsDone, std::vector<std::string>{pdf}) << "the export says where the file went";
}

// Notes the output devices the batch runs create.
class TSeenOutputDevices : public IBatchDeviceFactory {
public:
  explicit TSeenOutputDevices(std::vector<IPrintDevice*>& seen) : FSeen(seen) {}
  std::unique_ptr<IBatchPdfOutput> CreatePdf(const std::string& fileName, const TPrintEnv& env) override {
    auto out = FEngine->CreatePdf(fileName, env);
    FSeen.push_back(out->Device().Get());
    return out;
  }
  std::unique_ptr<IBatchExcelOutput> CreateExcel(const std::string& fileName, bool noPaged,
                                                 const TPrintEnv& env) override {
    auto out = FEngine->CreateExcel(fileName, noPaged, env);
    FSeen.push_back(out->Device().Get());
    return out;
  }

private:
  std::shared_ptr<IBatchDeviceFactory> FEngine = BBatchDeviceFactory::Default();
  std::vector<IPrintDevice*>& FSeen;
};

// The dialog's preview and its PDF export are two print runs at once: the progress window of
// the export lets the dialog's events through, so the preview lays its report out again
// (here: on every progress step, as a resize does) while the PDF is being written. It lays
// out on its own printer device, never on the export's, and the PDF holds just the ticked
// reports' pages.
TEST_F(PrintSelectOutputTest, APreviewLayingOutDuringAPdfExportKeepsToItsOwnDevice) {
  std::vector<ComPtr<batch_test::TRecordingPrinter>> printers;
  Bindings().Bind<BPrinterDevice>([&printers](auto) {
    printers.push_back(ComPtr<batch_test::TRecordingPrinter>(new batch_test::TRecordingPrinter));
    return ComPtr<IPrintDevice>(printers.back().Get());
  });
  std::vector<IPrintDevice*> exports;
  Bindings().Bind<BBatchDeviceFactory>(std::make_shared<TSeenOutputDevices>(exports));
  const std::string pdf = Dir.Path() + "/out/报表.pdf";
  int relayouts = 0;
  WithTicks([&](TPrintSelect& dialog) {
    TPrintTreeTblRec* report = nullptr;
    for (int32_t i = 0; i < dialog.Model().Tree().RecCount(); ++i)
      if (TPrintTreeTblRec* rec = dialog.Model().Tree().TreeRec(i); rec->ReportName == "措施项目清单") report = rec;
    ASSERT_NE(report, nullptr);
    dialog.Model().Tree().CurRec = report;
    dialog.OnDocMessage(PTM_CURCHANGED2, 0, 0);
    TPreViewForm* form = dialog.Preview()->Form();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->PrintTbl(), nullptr) << "previewed";
    IPrintDevice* previewPrinter = form->Model().Printer().Get();
    ASSERT_NE(previewPrinter, nullptr);
    EXPECT_NE(previewPrinter, dialog.Printer.Get()) << "the preview has a printer device of its own";
    auto* recording = dynamic_cast<batch_test::TRecordingPrinter*>(previewPrinter);
    ASSERT_NE(recording, nullptr);
    const size_t orientationsBefore = recording->Orientations.size();
    auto step = Progress->OnMaster;
    Progress->OnMaster = [&, step] {
      if (step) step();
      if (exports.empty()) return;  // the window's first step comes before the PDF device
      form->Model().InvalidateLayout();
      form->ReCalSize();
      ++relayouts;
      EXPECT_EQ(form->Model().Printer().Get(), previewPrinter);
      EXPECT_NE(form->Model().Printer().Get(), exports[0]);
      EXPECT_EQ(form->Model().PageCount(), 1) << "措施项目清单 keeps its one page";
    };
    AnswerFileDialog(pdf);
    dialog.btnSavePDF->click();
    EXPECT_GT(recording->Orientations.size(), orientationsBefore) << "laid out on the preview's printer";
    EXPECT_EQ(recording->Docs, 0) << "nothing of the export printed on it";
  });
  EXPECT_EQ(exports.size(), 1u);
  EXPECT_GT(relayouts, 0);
  std::string out;
  EXPECT_EQ(TickedReportPages(pdf, out), 4u) << out;
  EXPECT_EQ(out.find("措施项目清单"), std::string::npos) << "the previewed report is not in the PDF";
}

TEST_F(PrintSelectOutputTest, MergedWorkbookThroughTheDialogsKeepsItsFolder) {
  platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                          TABULEX_LIBRARY_PATH};
  ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  const std::string book = Dir.Path() + "/out/报表.xlsx";
  WithTicks([&](TPrintSelect& dialog) {
    // The output mode first ("合并为一个文件"), then the file.
    WhenModal([&](QWidget* modal) {
      auto* form = dynamic_cast<TOutFileForm*>(modal);
      ASSERT_NE(form, nullptr) << modal->metaObject()->className();
      AnswerFileDialog(book);
      form->CmdList->setCurrentRow(kOutMerged);
      static_cast<QDialog*>(form)->accept();
    });
    dialog.SaveExcel->click();
  });
  ASSERT_TRUE(fs::exists(book));
  std::string out;
  ASSERT_EQ(testing_support::RunPython("import openpyxl,sys\n"
                                       "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                       "print(len(wb.sheetnames))\n",
                                       {book}, out),
            0)
      << out;
  // The contents sheet and one sheet a report of each document.
  EXPECT_EQ(out, "3\n");
  EXPECT_EQ(GetDialogPath("EXLOUPUTPATH", false, ""), Dir.Path() + "/out");
}

TEST_F(PrintSelectOutputTest, PrintsTwoCopySetsAndResetsTheDialogsCopies) {
  WithTicks([&](TPrintSelect& dialog) {
    WhenModal([&](QWidget* modal) {
      auto* print = qobject_cast<QPrintDialog*>(modal);
      ASSERT_NE(print, nullptr) << modal->metaObject()->className();
      print->printer()->setCopyCount(2);
      if (auto* copies = print->findChild<QSpinBox*>("copies")) copies->setValue(2);
      static_cast<QDialog*>(print)->accept();
    });
    dialog.PrintSelBtn->click();
    EXPECT_EQ(dialog.Options.FPrintNums, 2);
    EXPECT_EQ(dialog.PrintDialogPrinter().copyCount(), 1);
  });
  // The report of both documents, twice, on the recording printer.
  EXPECT_EQ(Log.Lines.size(), 4u);
  EXPECT_NE(std::find(Progress->Texts.begin(), Progress->Texts.end(), "正在打印第2套报表数据..."), Progress->Texts.end());
  EXPECT_GT(Printer->NewPages, 0);
  EXPECT_TRUE(PrintedToFiles.empty()) << "printed on paper: no file to name";
}

// "打印选中" on the dialog's printer device: the print dialog's "print to file" choice is what
// prints, into the file the user named there (the default printer is the virtual one, which
// prints no paper); afterwards the device prints on paper again.
TEST_F(PrintSelectOutputTest, TheFileChosenInThePrintDialogIsWhatPrints) {
  ComPtr<TPrinterDevice> device(new TPrinterDevice(PrinterInfoService()));
  Bindings().Bind<BPrinterDevice>([device](auto) { return ComPtr<IPrintDevice>(device.Get()); });
  const std::string pdf = Dir.Path() + "/out/打印到文件.pdf";
  WithTicks([&](TPrintSelect& dialog) {
    WhenModal([&](QWidget* modal) {
      auto* print = qobject_cast<QPrintDialog*>(modal);
      ASSERT_NE(print, nullptr) << modal->metaObject()->className();
      auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
      ASSERT_NE(printers, nullptr);
      // "Print to File (PDF)" follows the printers in the list.
      printers->setCurrentIndex(printers->count() - 1);
      auto* file = print->findChild<QLineEdit*>(QStringLiteral("filename"));
      ASSERT_NE(file, nullptr);
      file->setText(QString::fromStdString(pdf));
      EXPECT_TRUE(RenderToPng(*print, PngPath("PrintSelect-print-dialog")));
      static_cast<QDialog*>(print)->accept();
    });
    dialog.PrintSelBtn->click();
  });
  ASSERT_TRUE(fs::exists(pdf));
  std::string out;
  ASSERT_EQ(testing_support::RunCommand("pdftotext " + testing_support::ShellQuote(pdf) + " -", out), 0);
  EXPECT_NE(out.find("分部分项工程量清单"), std::string::npos) << out;
  EXPECT_EQ(device->OutputFile(), "") << "the next job prints on paper again";
  // The dialog says where the file went, as an export does.
  EXPECT_EQ(PrintedToFiles, std::vector<std::string>{pdf});
}

// A template report previewed in «打印»: the preview knows its template, so «设计» opens the
// designer on that file, and «页面» opens the template's page setup or, while the template
// catalogue cannot give the template, says why not.
TEST_F(PrintSelectOutputTest, ATemplateReportsDesignAndPageButtonsWorkOnItsTemplate) {
  const std::string file = Dir.Path() + "/sys/报表/清单计价/分部分项/表格/清单表.uRpt";
  {
    TUserDefReportBase t(nullptr);
    t.XgTable = "T1";
    t.SetRowCount(2);
    t.SetColCount(2);
    t.SetCellValue(1, 1, "清单表");
    t.FileName = file;
    ASSERT_TRUE(t.SaveReportToFile(file));
  }
  auto data = std::make_shared<platform::XmlDocument>();
  data->LoadText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><VqDataPacket/>");
  Print->DsgReport = [&](const std::string& name, TDoc* doc) {
    return MakeOwned(TUserDefPrintTable::CreateTbl(doc, name, TUserDefReportBase::GetRootNode(*data), PrintEnvFromStores()));
  };
  std::vector<std::string> designed;
  Bindings().Bind<BReportDesignerLauncher>([&](const std::string& name, TDoc*, void*) {
    designed.push_back(name);
    return false;
  });
  WithTicks(
      [&](TPrintSelect& dialog) {
        TPrintTreeTblRec* report = nullptr;
        for (int32_t i = 0; i < dialog.Model().Tree().RecCount(); ++i)
          if (TPrintTreeTblRec* rec = dialog.Model().Tree().TreeRec(i); rec->ReportName == "清单表") report = rec;
        ASSERT_NE(report, nullptr) << "the template is in the catalogue";
        dialog.Model().Tree().CurRec = report;
        dialog.OnDocMessage(PTM_CURCHANGED2, 0, 0);
        ASSERT_NE(dialog.Preview()->Form()->PrintTbl(), nullptr) << "previewed";
        ASSERT_TRUE(dialog.DesignBtn->isEnabled());
        dialog.DesignBtn->click();
        ASSERT_EQ(designed.size(), 1u);
        EXPECT_EQ(designed[0], file) << "the designer opens the previewed template";

        dialog.SetupBtn->click();
        ASSERT_EQ(Boxes->Calls().size(), 1u);
        EXPECT_EQ(Boxes->Calls()[0].Text, "报表模板目录中没有“清单表.uRpt”，不能设置它的页面。");
        Boxes->Clear();
        Bindings().Bind<BDsgReportLookup>(report_fixture::LookupOfFile(file));
        int pages = 0;
        WhenModalOf<TPageForm>([&](TPageForm& page) {
          ++pages;
          page.reject();
        });
        dialog.SetupBtn->click();
        EXPECT_EQ(pages, 1) << "the template's page setup opens";
      },
      false);
  Bindings().Unbind<BDsgReportLookup>();
}

// The action of `menu` named `caption` once the menu has opened as the user opens it.
QAction* MenuAction(QMenu& menu, const QString& caption) {
  menu.popup(QPoint(0, 0));
  QAction* found = nullptr;
  for (QAction* a : menu.actions())
    if (a->text() == caption) found = a;
  return found;
}

TEST_F(PrintSelectOutputTest, QuickSelectionSavedUnderItsOwnExtensionAndAppliedFromTheMenu) {
  std::string folder;
  WithTicks(
      [&](TPrintSelect& dialog) {
        WhenModalOfClass<TInNameDlgExt>([](TInNameDlgExt& names) {
          names.CBox1->setCurrentText("常用.txt");
          names.OkButton->click();
        });
        dialog.BtnSaveSelectRpt->click();
        folder = dialog.Model().QuickSelectionFolder();
        EXPECT_TRUE(fs::exists(folder + "常用.Defx"));
        EXPECT_FALSE(fs::exists(folder + "常用.txt"));
        EXPECT_FALSE(fs::exists(folder + "常用.txt.Defx"));

        QMenu* menu = dialog.FastSelRpt->menu();
        ASSERT_NE(menu, nullptr);
        QAction* clear = MenuAction(*menu, kMsgClearQuickSel);
        ASSERT_NE(clear, nullptr);
        clear->trigger();
        menu->close();
        EXPECT_TRUE(dialog.Model().TickedRows().empty());

        QAction* apply = MenuAction(*menu, "常用");
        ASSERT_NE(apply, nullptr) << "the saved selection is listed by its name";
        apply->trigger();
        menu->close();
        ASSERT_EQ(dialog.Model().TickedRows().size(), 1u);
        EXPECT_EQ(dialog.Model().TickedRows()[0]->ReportName, "分部分项工程量清单");
      },
      false);
  EXPECT_FALSE(folder.empty());
}

// Two ZWQX projects in different folders both hold «招标控制价.ZWQ»: each keeps its own ticks.
TEST_F(PrintSelectFormTest, TwoArchivesWithTheSameEntryKeepTheirOwnTicks) {
  std::string files[2];
  for (int i = 0; i < 2; ++i) {
    const std::string folder = Dir.Path() + (i == 0 ? "/甲" : "/乙");
    fs::create_directories(folder);
    files[i] = folder + "/工程.ZWQX";
    std::string out;
    ASSERT_EQ(testing_support::RunPython("import sys,zipfile\n"
                                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                         "    z.writestr('招标控制价.ZWQ', b'bid ' + sys.argv[2].encode())\n",
                                         {files[i], std::to_string(i)}, out),
              0);
  }
  const std::string selFiles[2] = {SelectionFileFor(files[0]), SelectionFileFor(files[1])};
  ASSERT_NE(selFiles[0], selFiles[1]);
  const char* const ticked[2] = {"分部分项工程量清单", "措施项目清单"};
  std::vector<std::string> tables, defs;
  for (int i = 0; i < 2; ++i) {
    WhenModalOf<TPrintSelect>([&](TPrintSelect& dialog) {
      dialog.show();  // closing the shown dialog stores its selection
      for (int32_t r = 0; r < dialog.Model().Tree().RecCount(); ++r)
        if (TPrintTreeTblRec* rec = dialog.Model().Tree().TreeRec(r); rec->ReportName == ticked[i]) rec->CheckBox = true;
      dialog.Model().Tree().GetSelectCnt();
    });
    ShowPrintSelect(Project.DocByIndex(0), tables, defs, selFiles[i]);
  }
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> names;
    WhenModalOf<TPrintSelect>([&](TPrintSelect& dialog) {
      for (const TPrintTreeTblRec* rec : dialog.Model().TickedRows()) names.push_back(rec->ReportName);
    });
    ShowPrintSelect(Project.DocByIndex(0), tables, defs, selFiles[i]);
    EXPECT_EQ(names, std::vector<std::string>{ticked[i]}) << files[i];
  }
}

}  // namespace

}  // namespace printman
