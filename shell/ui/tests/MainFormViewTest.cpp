// The main window offscreen: the program's start-up, the open road of a ZWQX archive into the
// project tree and the bill's grid, the confirmation of a second open, the pre-check's refusal,
// a throwing loader, page and news pictures, and the bid document window's tabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QStackedWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <optional>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>

#include "biddata/tests/BidFixture.h"
#include "base/core/crypto/Blowfish.h"
#include "base/core/crypto/EncryptBase.h"
#include "base/core/crypto/Packet.h"
#include "base/core/services/LogServer.h"
#include "base/ui/AppLocale.h"
#include "base/ui/dialogs/FileDialogs.h"
#include "base/ui/QtUiServices.h"
#include "biddata/load/BidHeader.h"
#include "biddata/load/BidLoadContext.h"
#include "biddata/load/LoadThread.h"
#include "biddata/ui/LoadThreadProgressView.h"
#include "host/ObjDebugMacro.h"
#include "OnlineUpGrade/VqNewsClient.h"
#include "OnlineUpGrade/ui/OnlineUpGradeFrm.h"
#include "OnlineUpGrade/ui/VqNewsClassifyDrawtbl.h"
#include "OnlineUpGrade/ui/VqNewsDrawSearchtbl.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "biddata/frames/ClInfoFrame.h"
#include "biddata/model/ColumnPropertyEditor.h"
#include "print/devices/PrintProgress.h"
#include "print/devices/PrintRun.h"
#include "print/devices/PrintEnvStores.h"
#include "print/tables/GeneralPrintTables.h"
#include "tables/grid/GridView.h"
#include "OnlineUpGrade/ui/VqNewsFrame.h"
#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/text/CodePage.h"
#include "platform/objects/Guid.h"
#include "platform/settings/Registry.h"
#include "base/ui/controls/SplitterEx.h"
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <fstream>
#include "platform/com/ComRegistry.h"
#include "print/devices/ExcelServer.h"
#include "tables/groups/GroupBase.h"
#include "tables/groups/TableDialogs.h"
#include <QMenu>
#include "base/core/settings/InstallPaths.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/process/Bindings.h"
#include "biddata/BidModule.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/model/GenTblBase.h"
#include "biddata/tables/QdXmmxb.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "doc/app/MainFormIntf.h"
#include "shell/AppMacroHostLink.h"
#include "shell/ViewMessages.h"
#include "shell/ZivFilerApp.h"
#include "shell/ui/MainFormView.h"
#include "shell/ui/MainPanels.h"
#include "shell/ui/MyMainFormIntf.h"
#include "shell/ui/ProgramStartup.h"
#include "shell/ui/SmallForms.h"
#include "shell/ui/ZivFilerChildHost.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/HungLimit.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;
using testing_support::TempUserFolders;
using testing_support::WriteTextFile;

// A system folder for the fixture bid file: the program's macro library from share/ with the
// fixture set's node dictionary and captions, which read the fixture's layout.
std::string FixtureSystemFolder(const std::string& folder) {
  bid_fixture::WriteSystemFolder(folder);
  fs::copy_file(fs::path(LUMTREX_SHARE_DIR) / "RunLib.MAS", fs::path(folder) / "RunLib.MAS",
                fs::copy_options::overwrite_existing);
  return folder + "/";
}

// The fixture system folder with an OEM.PAK whose "Title.Txt" holds `title` (none: no such
// member).
std::string MakeSystemFolder(const TempFolder& dir, const char* title) {
  const fs::path sys = fs::path(FixtureSystemFolder(dir / "Sys"));
  std::vector<std::string> members;
  WriteTextFile((sys / "fm.bmp").string(), "BM");
  members.push_back((sys / "fm.bmp").string());
  if (title) {
    WriteTextFile((sys / "Title.Txt").string(), platform::Utf8ToCp936(title));
    members.push_back((sys / "Title.Txt").string());
  }
  TPacket pack;
  pack.SetPacketFile((sys / "OEM.PAK").string());
  EXPECT_TRUE(pack.CreatePacket(members).empty());
  return sys.string();
}

class MainFormViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    RunStartup(ProgramModules(), Bindings());
    Boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    Dialogs = BindNew<BFileDialogs, TRecordingFileDialogs>();
    bid_fixture::WriteFile(Dir / "a.ZWQX", bid_fixture::BuildZip({{kZwqxEntry, bid_fixture::BuildBidFile(), true}}));
    // The windows read the fixture bid file with the fixture's dictionary; the templates and
    // everything else stay the installation's.
    InstalledSystem = SysDir().System();
    SysDir().SetSystem(FixtureSystemFolder(SysFolder.Path()));
  }
  void TearDown() override {
    SysDir().SetSystem(InstalledSystem);
    FinalizeBidDataModule();
  }

  // Opens the file as from the open dialog.
  void OpenThroughDialog(TMainFormView& view, const std::string& file) {
    TFileDialogResult choice;
    choice.Ok = true;
    choice.Files = {file};
    Dialogs->QueueAnswer(choice);
    view.btn_OpenFile->click();
  }

  TempUserFolders User;
  TempFolder Dir;
  TempFolder SysFolder;
  std::string InstalledSystem;
  std::shared_ptr<TRecordingMessageBox> Boxes;
  std::shared_ptr<TRecordingFileDialogs> Dialogs;
};

TEST_F(MainFormViewTest, StartupRegistersTheShellAndWritesTheFolders) {
  std::vector<std::string> names;
  for (const TStartupStep& step : ProgramStartup()) names.emplace_back(step.Name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "signals", "memory", "macro", "doc", "tables", "biddata", "print", "base_ui", "doc_ui", "macro_ui",
                       "tables_ui", "print_ui", "PrintMan_ui", "biddata_ui", "OnlineUpGrade_ui", "startup_init",
                       "shell_pages", "child_form", "working_folder", "bid_tables", "app_macro", "app_macro_links",
                       "select_gc", "batch_print", "spreadsheet_server", "cipher", "log_server", "macro_host", "title",
                       "main_window", "print_module", "tips", "show"}));
  EXPECT_EQ(ProgramModules().size(), 25u) << "the modules end before the program body";
  EXPECT_EQ(ProgramModules().back().Name, "spreadsheet_server");
  // The user-defined print table is known only once the main window exists.
  EXPECT_EQ(GlobalObjManager().GetByID(printman::TUserDefPrintTable::kTableType), nullptr);
  for (int32_t id : {198, 27002, 27003, 27004, 27005, 27006, 27007, 27008, 27009, 27010, 27011, 27013})
    EXPECT_NE(GlobalObjManager().GetByID(id), nullptr) << id;
  EXPECT_EQ(GlobalObjManager().GetByID(27012), nullptr);
  TRegSysIni registry;
  for (const char* name : {"System", "SysDBF", "Work", "MbDef", "Jgb", "Tmp", "Exedir"})
    EXPECT_FALSE(registry.ReadString("SysPath", name, "").empty()) << name;
  EXPECT_EQ(registry.ReadString("SysPath", "System", ""), InstalledSystem);
  EXPECT_EQ(registry.ReadString("System", "EXFILEEXTS", ""), kDefaultExFileExts);
  EXPECT_EQ(ProductString(), "WVK");
  platform::RegIniFile software("Software");
  EXPECT_EQ(software.ReadString("Velmoran", "Vornakel", ""), platform::ProgramFilePath()) << "always written";

  TMainFormView view;
  EXPECT_FALSE(view.RunLibFailed());
  EXPECT_TRUE(Boxes->Calls().empty());
  EXPECT_FALSE(registry.ReadString("SysPath", "PRIWORKDIR", "").empty());
  EXPECT_EQ(view.NewsNum(), 2);
  EXPECT_EQ(view.CurPage(), mpStart);
  EXPECT_FALSE(view.imgShowGcData->isEnabled());
  EXPECT_FALSE(view.imgExportReport->isEnabled());
  EXPECT_EQ(view.size(), QSize(1280, 740));
  EXPECT_EQ(view.pnlCaption->height(), 92);
  for (TPageImage* page : {view.imgStartPage, view.imgShowGcData, view.imgExportReport, view.imgViewNews}) {
    EXPECT_EQ(page->width(), 139);
    EXPECT_FALSE(page->Picture().isNull()) << "page " << page->Tag();
  }
}

// The program body runs the print module's registrations once the main window exists, then
// shows it.
TEST_F(MainFormViewTest, ProgramBodyStartsThePrintModuleOnceTheMainWindowExists) {
  StartupValues().Tips.ShowOnStart = false;  // no modal tip dialog in the test
  std::unique_ptr<TMainFormView> window = CreateProgramWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GlobalObjManager().GetByID(printman::TUserDefPrintTable::kTableType),
            &printman::TUserDefPrintTable::StaticClass());
  EXPECT_EQ(EnDataCipherClass, &TBlowfish::StaticClass());
  EXPECT_EQ(Bindings().Get<BMainFormIntf>(), static_cast<TMainFormIntf*>(&window->MainFormObject()));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), kAppTitle) << "no Title.Txt: the fixed title";
  ReleaseProgramWindow(std::move(window));
  EXPECT_FALSE(Bindings().Has<BMainFormIntf>());
}

// Each layer's Qt side binds its slots in the modules' part of the list.
TEST_F(MainFormViewTest, TheModulesBindTheSlotsOfEveryLayer) {
  TBindings& b = Bindings();
  EXPECT_TRUE(b.Has<platform::com::BComLogHandler>());  // macro
  EXPECT_TRUE(b.Has<BMainThreadDispatcher>());          // base_ui
  EXPECT_TRUE(b.Has<BProcessEvents>());
  EXPECT_TRUE(b.Has<BTemplateNameQuery>());  // doc_ui
  EXPECT_TRUE(b.Has<BDebugFormFactory>());   // macro_ui
  EXPECT_TRUE(b.Has<BGridViewFactory>());    // tables_ui
  EXPECT_TRUE(b.Has<BSelectTableTypeHandler>());
  EXPECT_TRUE(b.Has<BPrintProgressFactory>());  // print_ui
  ASSERT_TRUE(b.Has<BPrinterDevice>());
  {
    // Every print run and preview gets a printer device of its own.
    const ComPtr<IPrintDevice> first = b.Get<BPrinterDevice>()(PrinterInfoService());
    const ComPtr<IPrintDevice> second = b.Get<BPrinterDevice>()(PrinterInfoService());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Get(), second.Get());
  }
  {
    // The fixture put a recording message box in place of the one base_ui binds.
    TScopedBindings scope;
    for (const TStartupStep& step : ProgramModules())
      if (step.Name == "base_ui") step.Run(*scope);
    EXPECT_NE(dynamic_cast<TQtMessageBox*>(scope->Get<BMessageBox>().get()), nullptr);
  }
  EXPECT_EQ(GlobalObjManager().GetByID(TP_GridTable::kTableType), &TP_GridTable::StaticClass());  // print
  EXPECT_EQ(GlobalObjManager().GetByID(TP_Normal::kTableType), &TP_Normal::StaticClass());
  EXPECT_TRUE(b.Has<BQdXmmxbViewFactory>());  // biddata_ui
  EXPECT_TRUE(b.Has<BClInfoView>());
  EXPECT_TRUE(b.Has<BColumnPropertyEditor>());
  EXPECT_EQ(GlobalObjManager().GetByID(kTblVqNewsFrame), &TVqNewsFrame::StaticClass());  // OnlineUpGrade_ui
  EXPECT_EQ(GlobalObjManager().GetByID(kTblVqNewsClassifyDraw), &TVqNewsClassifyDrawtbl::StaticClass());
  EXPECT_EQ(GlobalObjManager().GetByID(kTblVqNewsDrawSearch), &TVqNewsDrawSearchtbl::StaticClass());
}

// A main window whose run library is missing has told the user; the program body ends there
// and leaves no window bound.
TEST_F(MainFormViewTest, AFailedRunLibraryEndsTheProgramBody) {
  StartupValues().Tips.ShowOnStart = false;
  const std::string system = SysDir().System();
  SysDir().SetSystem(Dir.Path() + "/");
  std::unique_ptr<TMainFormView> window = CreateProgramWindow();
  SysDir().SetSystem(system);
  EXPECT_EQ(window, nullptr);
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Text, kMsgRunLibError);
  EXPECT_FALSE(Bindings().Has<BMainFormIntf>());
  EXPECT_FALSE(Bindings().Has<BAppMacroHost>());
}

// The first start without a tips file opens no tip box before the main window; with tips it
// opens on the current one.
TEST_F(MainFormViewTest, TheTipBoxOpensOnlyWithTips) {
  struct TCase {
    std::vector<std::string> Tips;
    int Boxes;
  };
  for (const TCase& c : {TCase{{}, 0}, TCase{{"甲", "乙"}, 1}}) {
    SCOPED_TRACE(c.Tips.size());
    StartupValues().Tips = TTipState{c.Tips, c.Tips.empty() ? -1 : 0, true};
    int boxes = 0;
    QTimer watch;  // closes any modal box that opens, counting the tip boxes
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (modal->objectName() == QStringLiteral("TDailyTip")) ++boxes;
        modal->reject();
      }
    });
    watch.start(10);
    std::unique_ptr<TMainFormView> window = CreateProgramWindow();
    watch.stop();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(boxes, c.Boxes);
    ReleaseProgramWindow(std::move(window));
  }
  StartupValues().Tips.ShowOnStart = false;
}

TEST_F(MainFormViewTest, MissingRunLibIsReported) {
  const std::string system = SysDir().System();
  SysDir().SetSystem(Dir.Path() + "/");
  TMainFormView view;
  SysDir().SetSystem(system);
  EXPECT_TRUE(view.RunLibFailed());
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Text, kMsgRunLibError);
}

TEST_F(MainFormViewTest, OpensAZwqxIntoTheTreeAndTheBillGrid) {
  TMainFormView view;
  // The busy form shows once the load starts: the window is disabled by then, and "Project" was
  // parsed once, by the pre-check.
  std::vector<bool> enabledDuringLoad;
  const uint64_t parses = ProjectXmlParses();
  Bindings().Bind<BZivProgressView>([&](bool show, int32_t) {
    if (show) enabledDuringLoad.push_back(view.isEnabled());
  });
  OpenThroughDialog(view, Dir / "a.ZWQX");
  EXPECT_EQ(ProjectXmlParses() - parses, 1u);
  EXPECT_TRUE(view.FileName().ends_with(std::string("/a/") + kZwqxEntry)) << view.FileName();
  ASSERT_EQ(Dialogs->Calls().size(), 1u);
  EXPECT_EQ(Dialogs->Calls()[0].Options.Filter, kOpenFileFilter);
  EXPECT_EQ(Dialogs->Calls()[0].Options.InitialDir, DocumentsFolder()) << "no folder chosen yet: not the program's";
  // The busy form covers the read of the archive and the load, the window disabled meanwhile.
  ASSERT_FALSE(enabledDuringLoad.empty());
  for (const bool enabled : enabledDuringLoad) EXPECT_FALSE(enabled);
  EXPECT_TRUE(view.isEnabled());
  for (const auto& call : Boxes->Calls()) ADD_FAILURE() << call.Text;
  EXPECT_EQ(view.CurPage(), mpGcData);
  EXPECT_TRUE(view.imgShowGcData->isEnabled());
  EXPECT_TRUE(view.imgExportReport->isEnabled());
  EXPECT_TRUE(view.FileName().ends_with(kZwqxEntry));
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parentWidget(), view.pnl_GcData);
  EXPECT_EQ(child->Caption(), view.FileName());

  std::vector<std::pair<std::string, int>> tree;
  for (auto [doc, depth] : child->TreeDocs()) tree.emplace_back(doc->Head.Name, depth);
  EXPECT_EQ(tree, (std::vector<std::pair<std::string, int>>{{"某综合楼", 0}, {"1号楼", 1}, {"1号楼土建", 2}}));

  // The unit project: one tab per visible table, the bill with its five rows.
  TDoc* unit = child->TreeDocs()[2].first;
  child->TreeView1->setCurrentItem(child->TreeView1->topLevelItem(0)->child(0)->child(0));
  ASSERT_EQ(child->Frm()->CurDoc(), unit);
  int visible = 0;
  for (int i = 0; i < unit->PageCount(); ++i) {
    auto* table = ObjectAs<TBaseTable>(unit->Page(i));
    if (table && table->Group() == child->Frm()->CurGroup() && !table->StatusBit(psIsDisVisible)) ++visible;
  }
  int tabs = 0;
  for (int i = 0; i < child->PageControl1->count(); ++i) tabs += child->PageControl1->isTabVisible(i) ? 1 : 0;
  EXPECT_EQ(tabs, visible);
  EXPECT_GT(tabs, 1);
  ASSERT_TRUE(child->Frm()->ChangePageTo("Q_JJB"));
  EXPECT_FALSE(child->Frm()->ChangePageTo("q_jjb")) << "names compare with case";
  auto* jjb = ObjectAs<TGcsjFrame>(child->Frm()->CurTable());
  ASSERT_NE(jjb, nullptr);
  EXPECT_EQ(jjb->QdmxTable()->RecCount(), 5);
  EXPECT_EQ(child->TabTable(child->ActiveTab()), jjb);
  EXPECT_EQ(unit->CurPageNo, child->ActiveTab() + 1);
  view.show();
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-bill")));
  child->Frm()->ChangePageTo(child->TabTable(0)->TableName);
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-unit-first-tab")));
  child->TreeView1->setCurrentItem(child->TreeView1->topLevelItem(0));
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-total")));
  view.hide();

  // A second open answered No changes nothing.
  Boxes->QueueAnswer(TModalResult::mrNo);
  OpenThroughDialog(view, Dir / "a.ZWQX");
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Text, "打开新文件:a.ZWQX\r\r将会关闭当前文件:a.ZWQX\r\r是否继续？")
      << "the file the user opened, not the bid file copied out of it";
  EXPECT_EQ(Boxes->Calls()[0].Caption, "确认");
  EXPECT_EQ(view.ActiveForm(), child);
  EXPECT_EQ(view.CurPage(), mpGcData);
  ASSERT_EQ(Dialogs->Calls().size(), 2u);
  EXPECT_EQ(Dialogs->Calls()[1].Options.InitialDir, Dir.Path() + "/") << "the folder of the file chosen last";
}

// A ZWQX opened when the program's temporary folder cannot take the bid file it holds (the folder
// read-only, as a locked or full cache folder leaves it): the box names the folder and the
// reason in the program's words, and no project opens.
TEST_F(MainFormViewTest, AZwqxWhoseBidFileCannotBeCopiedOutIsToldWithTheFolderAndWhy) {
  TMainFormView view;
  const std::string temp = ProcessTempFolder();
  fs::remove_all(temp + "tmp");
  {
    testing_support::ReadOnlyFolder locked(temp);
    if (platform::IsFolderWritable(temp)) GTEST_SKIP() << "this user writes a read-only folder";
    view.OpenBidFile(Dir / "a.ZWQX");
  }
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Text, WithSystemReason("无法创建目录 " + temp + "tmp/a", EACCES));
  EXPECT_EQ(view.ActiveForm(), nullptr);
}

TEST_F(MainFormViewTest, ShowDocAndShowTableMessages) {
  TMainFormView view;
  view.OpenBidFile(Dir / "a.ZWQX");
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  TZivFilerChildFrm& frm = *child->Frm();
  TDoc* top = child->TreeDocs()[0].first;
  TDoc* unit = child->TreeDocs()[2].first;
  ASSERT_EQ(frm.CurDoc(), top);
  EXPECT_NE(frm.CurTable(), nullptr) << "the first table shows";
  frm.HandleMessage(WM_SHOWDOC, 0, 9999);
  EXPECT_EQ(frm.CurDoc(), top) << "no such document";
  frm.HandleMessage(WM_SHOWDOC, 0, DocViewID(unit));
  EXPECT_EQ(frm.CurDoc(), unit);
  EXPECT_EQ(child->TreeView1->currentItem(), child->TreeView1->topLevelItem(0)->child(0)->child(0));
  TDataPageBase* jjb = unit->TableByName("Q_JJB");
  ASSERT_NE(jjb, nullptr);
  ASSERT_NE(TableViewID(jjb), 0);
  ASSERT_NE(frm.CurTable(), jjb);
  frm.HandleMessage(3130, 0, TableViewID(jjb));
  EXPECT_EQ(frm.CurTable(), jjb);
  EXPECT_EQ(child->TabTable(child->ActiveTab()), jjb);
}

TEST_F(MainFormViewTest, TabDragMovesTheDocumentsTables) {
  TMainFormView view;
  view.OpenBidFile(Dir / "a.ZWQX");
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  TDoc* doc = child->Frm()->CurDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_GE(child->PageControl1->count(), 3);
  TBaseTable* third = child->TabTable(2);
  TBaseTable* first = child->TabTable(0);
  const int firstPos = doc->IndexOfTable(first);
  child->PageControl1->tabBar()->moveTab(2, 0);
  EXPECT_EQ(child->TabTable(0), third);
  EXPECT_EQ(doc->IndexOfTable(third), firstPos) << "the table order follows the tab order";
  EXPECT_EQ(doc->IndexOfTable(first), firstPos + 1);
}

// Every row of a page and of its sub-tables.
int64_t RowCount(TDataPageBase* page) {
  if (!page) return -1;
  int64_t n = 0;
  if (auto* table = ObjectAs<TGenTblBase>(page)) n += table->RecCount();
  for (int i = 0; TDataPageBase* sub = page->GetSubTable(i); ++i) n += RowCount(sub);
  return n;
}

// With only what ships: the sample bid file opens from the open dialog into the project tree,
// every unit project's tables filled.
TEST_F(MainFormViewTest, TheShippedSampleOpensWithItsTablesFilled) {
  SysDir().SetSystem(InstalledSystem);
  TMainFormView view;
  OpenThroughDialog(view, InstalledSystem + "examples/sample-tender.ZWQX");
  for (const auto& call : Boxes->Calls()) ADD_FAILURE() << call.Text;
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  const auto docs = child->TreeDocs();
  ASSERT_EQ(docs.size(), 7u);
  int units = 0;
  for (const auto& [doc, depth] : docs) {
    if (depth != 2) continue;
    ++units;
    for (const char* code : {"Q_XMXX", "Q_FYB", "Q_JJB", "Q_CSB1", "Q_CSB2", "Q_QTF", "Q_ZLXM", "Q_LXXM", "Q_GFB",
                             "Q_CLB", "Q_ZGCLB", "Q_PSQDZYCLHLB"})
      EXPECT_GT(RowCount(doc->TableByNameEx(code)), 0) << doc->Head.Name << " " << code;
  }
  EXPECT_EQ(units, 4);
  EXPECT_GT(RowCount(docs[0].first->TableByNameEx("Q_GCHZB")), 0);
  child->TreeView1->setCurrentItem(child->TreeView1->topLevelItem(0)->child(0)->child(0));
  ASSERT_TRUE(child->Frm()->ChangePageTo("Q_JJB"));
  view.show();
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-sample-bill")));
  view.hide();
}

// An installation whose node dictionary or captions file is missing or not well formed: opening
// a bid file names the file in the system's message, the window stays usable, and a file whose
// captions cannot be read still loads (with its codes shown as they are).
TEST_F(MainFormViewTest, BrokenInstallationFilesAreNamedAndTheWindowGoesOn) {
  struct TCase {
    const char* Name;
    const char* File;     // in the system folder
    const char* Content;  // nullptr: the file is removed
    const char* Before;   // the message: Before + the file's path + After
    const char* After;
    bool Loads;
  };
  const TCase cases[] = {
      {"dictionary missing", "LoadXmlDictionarySet_QD.xml", nullptr, "未找到", "", false},
      {"dictionary not XML", "LoadXmlDictionarySet_QD.xml", "<LoadXmlDictionarySet><建设项目 TYPE=\"DOC\"",
       "“", "”不是正确的Xml文件！", false},
      {"captions missing", "XMLFileInfor.ini", nullptr, "未找到", "", true},
      {"captions not INI", "XMLFileInfor.ini", "[数据类型]\r\n4 招标控制价\r\n", "“", "”不是正确的INI文件！", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder dir;
    const fs::path sys = fs::path(dir.Path()) / "Sys";
    fs::create_directories(sys);
    for (const char* name : {"RunLib.MAS", "LoadXmlDictionarySet_QD.xml", "XMLFileInfor.ini"})
      fs::copy_file(fs::path(InstalledSystem) / name, sys / name);
    const std::string broken = (sys / c.File).string();
    if (c.Content) WriteTextFile(broken, c.Content);
    else fs::remove(broken);
    SysDir().SetSystem(sys.string() + "/");
    const size_t before = Boxes->Calls().size();
    {
      TMainFormView view;
      OpenThroughDialog(view, InstalledSystem + "examples/sample-tender.ZWQX");
      ASSERT_EQ(Boxes->Calls().size(), before + 1);
      EXPECT_EQ(Boxes->Calls().back().Text, c.Before + broken + c.After);
      EXPECT_TRUE(view.isEnabled());
      // A load that brings nothing leaves no empty project window.
      TZivFilerChildHost* child = view.ActiveForm();
      if (c.Loads) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->TreeDocs().size(), 7u);
      } else {
        EXPECT_EQ(child, nullptr);
      }
      // The same window opens the file again once the installation is mended.
      fs::copy_file(fs::path(InstalledSystem) / c.File, broken, fs::copy_options::overwrite_existing);
      if (c.Loads) Boxes->QueueAnswer(TModalResult::mrYes);
      OpenThroughDialog(view, InstalledSystem + "examples/sample-tender.ZWQX");
      ASSERT_EQ(Boxes->Calls().size(), before + (c.Loads ? 2 : 1))
          << "no box but the question about closing the open file";
      ASSERT_NE(view.ActiveForm(), nullptr);
      EXPECT_EQ(view.ActiveForm()->TreeDocs().size(), 7u);
    }
  }
}

TEST_F(MainFormViewTest, FailedPreCheckKeepsTheStartPage) {
  TMainFormView view;
  bid_fixture::TBidOptions options;
  options.WithProject = false;
  bid_fixture::WriteFile(Dir / "bad.ZWQ", bid_fixture::BuildBidFile(options));
  view.OpenBidFile(Dir / "bad.ZWQ");
  EXPECT_EQ(view.CurPage(), mpStart);
  EXPECT_EQ(view.ActiveForm(), nullptr);
  EXPECT_FALSE(view.imgShowGcData->isEnabled());
  EXPECT_FALSE(Boxes->Calls().empty()) << "the pre-check shows why";
}

// Every file of the broken-file table (the check tool's) goes through the window's own open
// road, from the open dialog: refused with a message that says why, the window stays usable and
// on its start page, no document window, nothing left open; a missing file as well.
TEST_F(MainFormViewTest, BrokenFilesAreRefusedThroughTheOpenDialog) {
  TMainFormView view;
  std::vector<bid_fixture::TBrokenBidFile> table = bid_fixture::BrokenBidFiles();
  table.push_back({"missing.ZWQ", "", "文件不存在"});
  for (const bid_fixture::TBrokenBidFile& broken : table) {
    SCOPED_TRACE(broken.Name);
    const std::string path = Dir / broken.Name;
    if (broken.Name != "missing.ZWQ") bid_fixture::WriteFile(path, broken.Bytes);
    Boxes->Clear();
    OpenThroughDialog(view, path);
    ASSERT_FALSE(Boxes->Calls().empty()) << "the refusal is told";
    EXPECT_NE(Boxes->Calls()[0].Text.find(broken.Refusal), std::string::npos) << Boxes->Calls()[0].Text;
    // The file is named as the user chose it: a ZWQX's bid file by the ZWQX, never by the copy
    // in the program's temporary folder.
    for (const auto& call : Boxes->Calls()) {
      EXPECT_EQ(call.Text.find(ProcessTempFolder()), std::string::npos) << call.Text;
    }
    if (broken.Name.ends_with(".ZWQX") && broken.Refusal != "缺少“Project”") {
      EXPECT_NE(Boxes->Calls()[0].Text.find(path), std::string::npos) << Boxes->Calls()[0].Text;
    }
    // Nor is the copy of a refused ZWQX's bid file kept in the temporary folder.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ProcessTempFolder() + "tmp/", ec))
      EXPECT_FALSE(entry.path().filename().string().starts_with(std::filesystem::path(broken.Name).stem().string()))
          << entry.path();
    EXPECT_EQ(view.ActiveForm(), nullptr);
    EXPECT_EQ(view.CurPage(), mpStart);
    EXPECT_EQ(view.Pages->currentWidget(), view.pnl_Start);
    EXPECT_FALSE(view.imgShowGcData->isEnabled());
    EXPECT_TRUE(view.isEnabled());
  }
  // The good file still opens after them.
  Boxes->Clear();
  OpenThroughDialog(view, Dir / "a.ZWQX");
  for (const auto& call : Boxes->Calls()) ADD_FAILURE() << call.Text;
  ASSERT_NE(view.ActiveForm(), nullptr);
  EXPECT_EQ(view.CurPage(), mpGcData);
}

// A file that fails its checks, chosen in the open dialog, leaves the window as it was. With no
// project open the start page stays and nothing can be exported. With a project open, the
// question to close it is answered Yes and still the project stays: its window, tree, page and
// export. Among the files one whose unit project's entry has one damaged byte: "Project" reads
// well, so only reading every entry before anything is built refuses it whole.
TEST_F(MainFormViewTest, ARefusedFileLeavesTheWindowAsItWas) {
  TMainFormView view;
  std::vector<bid_fixture::TBrokenBidFile> refused;
  for (const bid_fixture::TBrokenBidFile& broken : bid_fixture::BrokenBidFiles())
    for (const char* name : {"damaged-unit.ZWQ", "no-project.ZWQ", "not-a-zip.ZWQ", "entry-outside.ZWQ"})
      if (broken.Name == name) refused.push_back(broken);
  ASSERT_EQ(refused.size(), 4u);
  for (const bid_fixture::TBrokenBidFile& broken : refused) bid_fixture::WriteFile(Dir / broken.Name, broken.Bytes);

  for (const bid_fixture::TBrokenBidFile& broken : refused) {
    SCOPED_TRACE("nothing open, " + broken.Name);
    Boxes->Clear();
    OpenThroughDialog(view, Dir / broken.Name);
    ASSERT_EQ(Boxes->Calls().size(), 1u) << "the refusal alone";
    EXPECT_NE(Boxes->Calls()[0].Text.find(broken.Refusal), std::string::npos) << Boxes->Calls()[0].Text;
    EXPECT_EQ(view.ActiveForm(), nullptr) << "nothing of the file shows";
    EXPECT_EQ(view.CurPage(), mpStart);
    EXPECT_FALSE(view.imgShowGcData->isEnabled());
    EXPECT_FALSE(view.imgExportReport->isEnabled()) << "nothing to export";
  }

  Boxes->Clear();
  OpenThroughDialog(view, Dir / "a.ZWQX");
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  const std::string file = view.FileName();
  const auto docs = child->TreeDocs();
  ASSERT_EQ(docs.size(), 3u);
  for (const bid_fixture::TBrokenBidFile& broken : refused) {
    SCOPED_TRACE("a project open, " + broken.Name);
    Boxes->Clear();
    Boxes->QueueAnswer(TModalResult::mrYes);
    OpenThroughDialog(view, Dir / broken.Name);
    ASSERT_EQ(Boxes->Calls().size(), 2u) << "the question, then the refusal";
    EXPECT_NE(Boxes->Calls()[0].Text.find("将会关闭当前文件"), std::string::npos) << Boxes->Calls()[0].Text;
    EXPECT_NE(Boxes->Calls()[1].Text.find(broken.Refusal), std::string::npos) << Boxes->Calls()[1].Text;
    EXPECT_EQ(view.ActiveForm(), child) << "the open project stays";
    EXPECT_EQ(child->TreeDocs(), docs);
    EXPECT_EQ(view.FileName(), file);
    EXPECT_EQ(PrjInfoMgr().FileName, file) << "the program's header stays the open project's";
    EXPECT_EQ(view.CurPage(), mpGcData);
    EXPECT_EQ(view.Pages->currentWidget(), view.pnl_GcData);
    EXPECT_TRUE(view.imgExportReport->isEnabled());
    EXPECT_TRUE(view.isEnabled());
  }
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-refused-file-kept-project")));

  // A load that fails after the open project closed (the installation's dictionary went
  // missing meanwhile) leaves nothing to export.
  fs::rename(SysDir().System() + "LoadXmlDictionarySet_QD.xml", Dir / "dictionary.xml");
  Boxes->Clear();
  Boxes->QueueAnswer(TModalResult::mrYes);
  OpenThroughDialog(view, Dir / "a.ZWQX");
  ASSERT_EQ(Boxes->Calls().size(), 2u);
  EXPECT_NE(Boxes->Calls()[1].Text.find("未找到"), std::string::npos) << Boxes->Calls()[1].Text;
  EXPECT_EQ(view.ActiveForm(), nullptr);
  EXPECT_EQ(view.CurPage(), mpStart);
  EXPECT_FALSE(view.imgExportReport->isEnabled()) << "no project, nothing to export";
  emit view.imgExportReport->Clicked(view.imgExportReport);
  EXPECT_EQ(Boxes->Calls().size(), 2u) << "a disabled control does nothing";
}

// A unit file replaced by well-formed XML of another kind, opened from the open dialog: the
// project opens and the user is told which file does not hold a unit project.
TEST_F(MainFormViewTest, AUnitFileOfAnotherKindIsNamedWhenTheProjectOpens) {
  TMainFormView view;
  bid_fixture::TBidOptions options;
  options.UnitEntryName = "unused.xml";
  options.Extra.push_back({"@_DW1.xml", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA/></DATAPACKET>"});
  bid_fixture::WriteFile(Dir / "other.ZWQ", bid_fixture::BuildBidFile(options));
  OpenThroughDialog(view, Dir / "other.ZWQ");
  ASSERT_NE(view.ActiveForm(), nullptr);
  EXPECT_EQ(view.CurPage(), mpGcData);
  std::vector<std::string> texts;
  for (const auto& call : Boxes->Calls()) texts.push_back(call.Text);
  EXPECT_EQ(texts, std::vector<std::string>{"“@_DW1.xml”不是数据交换标准的单位工程文件，单位工程“1号楼土建”没有装入数据！"});
}

// A load refused while the busy mark turns (an entry that would land outside the load's folder):
// the program's own error box opens with the mark hidden, so nothing covers its 确定 button.
TEST_F(MainFormViewTest, TheBusyMarkIsHiddenWhileTheLoadsErrorBoxShows) {
  StartupValues().Tips.ShowOnStart = false;
  std::unique_ptr<TMainFormView> window = CreateProgramWindow();
  ASSERT_NE(window, nullptr);
  Bindings().Bind<BMessageBox>(std::make_shared<TQtMessageBox>());
  bool busyShown = false;
  Bindings().Bind<BZivProgressView>([&](bool show, int32_t number) {
    ShowZivProgressViewForm(show, number);
    if (show) busyShown = ZivProgressViewForm() && ZivProgressViewForm()->isVisible();
  });
  std::optional<bool> busyWithBox;
  QString text;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << modal->metaObject()->className();
    text = box->text();
    busyWithBox = ZivProgressViewForm() && ZivProgressViewForm()->isVisible();
    EXPECT_TRUE(RenderToPng(*box, PngPath("MainFormView-load-refused")));
    QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
  });
  for (const bid_fixture::TBrokenBidFile& broken : bid_fixture::BrokenBidFiles())
    if (broken.Name == "entry-outside.ZWQ") bid_fixture::WriteFile(Dir / broken.Name, broken.Bytes);
  window->OpenBidFile(Dir / "entry-outside.ZWQ");
  EXPECT_TRUE(busyShown);
  ASSERT_TRUE(busyWithBox.has_value()) << "the error box opened";
  EXPECT_FALSE(*busyWithBox) << "the busy mark lies over the box";
  EXPECT_TRUE(text.contains(QStringLiteral("解压失败"))) << text.toStdString();
  ASSERT_NE(ZivProgressViewForm(), nullptr);
  EXPECT_FALSE(ZivProgressViewForm()->isVisible()) << "hidden after the load";
  ReleaseProgramWindow(std::move(window));
}

TEST_F(MainFormViewTest, AThrowingLoaderStillEnablesTheWindow) {
  TMainFormView view;
  // The load fails as it starts: the busy form raises.
  Bindings().Bind<BZivProgressView>([&](bool show, int32_t) {
    if (!show) return;
    EXPECT_FALSE(view.isEnabled());
    throw Exception("装入失败");
  });
  view.OpenBidFile(Dir / "a.ZWQX");
  EXPECT_TRUE(view.isEnabled());
  ASSERT_NE(view.ActiveForm(), nullptr);
  EXPECT_TRUE(view.ActiveForm()->TreeView1->isEnabled());
  ASSERT_FALSE(Boxes->Calls().empty());
  EXPECT_EQ(Boxes->Calls().back().Text, "装入失败");
}

TEST_F(MainFormViewTest, PagesAndNewsNumber) {
  TMainFormView view;
  struct TCase { int Number; std::string Picture; };
  for (const TCase& c : {TCase{0, ""}, TCase{-1, ""}, TCase{1, "PNG_1"}, TCase{9, "PNG_9"}, TCase{10, "PNG_9A"}})
    EXPECT_EQ(TMainFormView::NewsNumPicture(c.Number), c.Picture) << c.Number;
  view.HandleMessage(WM_NEWS_UNREAD, 10);
  EXPECT_EQ(view.NewsNum(), 10);
  // A click on a disabled control or on the current page does nothing; news is reachable.
  emit view.imgShowGcData->Clicked(view.imgShowGcData);
  EXPECT_EQ(view.CurPage(), mpStart);
  emit view.imgViewNews->Clicked(view.imgViewNews);
  EXPECT_EQ(view.CurPage(), mpNews);
  EXPECT_EQ(view.Pages->currentWidget(), view.pnl_ViewNews);
  emit view.imgViewNews->Clicked(view.imgViewNews);
  EXPECT_EQ(view.CurPage(), mpNews);
  // Export without a document window does nothing.
  view.ExportReport();
  EXPECT_TRUE(Boxes->Calls().empty());
}

TEST_F(MainFormViewTest, ExportWithoutAPrintServiceSaysSo) {
  // The program's start-up binds the batch print dialog; here it is left out.
  Bindings().Unbind<BBatchPrintLauncher>();
  TMainFormView view;
  view.OpenBidFile(Dir / "a.ZWQX");
  ASSERT_NE(view.ActiveForm(), nullptr);
  emit view.imgExportReport->Clicked(view.imgExportReport);
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Text, "打印服务未注册");
  std::string handed;
  Bindings().Bind<BBatchPrintLauncher>([&](const std::string& file, TDoc*) { handed = file; });
  emit view.imgExportReport->Clicked(view.imgExportReport);
  EXPECT_EQ(handed, Dir / "a.ZWQX") << "the file the user opened, not its copy";
  EXPECT_EQ(view.CurPage(), mpGcData);
}

// After the program's start-up, the first workbook of a user who never registered anything
// registers the spreadsheet server built (or installed) with the program.
TEST_F(MainFormViewTest, FirstWorkbookRegistersTheProgramsSpreadsheetServer) {
  const CLSID clsid = *platform::StringToGuid(kExcelFileClsid);
  ASSERT_FALSE(platform::com::FindClassByClsid(clsid));
  // The start-up's set-up reaches a workbook through the print environment of the stores.
  ComPtr<IExcelFile> xls = excel_server::CreateExcelFile(kNoTabulexClass, PrintEnvFromStores()->ExcelServerSetup);
  ASSERT_TRUE(xls);
  auto registered = platform::com::FindClassByClsid(clsid);
  ASSERT_TRUE(registered);
  EXPECT_EQ(registered->Library, install_paths::TabulexLibrary(platform::ProgramFolder()));
  EXPECT_TRUE(fs::is_regular_file(registered->Library));
}

TEST_F(MainFormViewTest, ProgramBodySetsTheCipherTheLogAndTheOemTitle) {
  StartupValues().Tips.ShowOnStart = false;
  struct TCase {
    const char* Title;     // "Title.Txt" of OEM.PAK; none: no member
    std::string Shown;     // the application title
    std::string Oem;       // "System"/"OEMVersion"
  };
  const TCase cases[] = {
      {nullptr, kAppTitle, ""},
      {"某公司造价助手", "某公司造价助手", ""},
      {"某公司造价助手\r\nOEM 2.1", "某公司造价助手", "OEM 2.1"},
  };
  const std::string system = SysDir().System();
  for (const TCase& c : cases) {
    TempFolder dir;
    SysDir().SetSystem(MakeSystemFolder(dir, c.Title));
    EnDataCipherClass = nullptr;
    Bindings().Unbind<BLogServer>();
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
    std::unique_ptr<TMainFormView> window = CreateProgramWindow();
    SysDir().SetSystem(system);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(EnDataCipherClass, &TBlowfish::StaticClass());
    EXPECT_TRUE(GetLogServer()) << "the program's log";
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), c.Shown);
    EXPECT_EQ(TRegSysIni().ReadString("System", "OEMVersion", "?"), c.Oem);
    EXPECT_EQ(window->lbl_Title->text().toStdString(), "墨岚ZWQ助手") << "the title label keeps its text";
    ReleaseProgramWindow(std::move(window));
  }
}

TEST_F(MainFormViewTest, WithoutRunLibTheProgramEnds) {
  StartupValues().Tips.ShowOnStart = false;
  TempFolder dir;
  const std::string sys = MakeSystemFolder(dir, nullptr);
  fs::remove(sys + "RunLib.MAS");
  const std::string system = SysDir().System();
  SysDir().SetSystem(sys);
  std::unique_ptr<TMainFormView> window = CreateProgramWindow();
  SysDir().SetSystem(system);
  EXPECT_EQ(window, nullptr) << "no main window: main() returns";
  ASSERT_EQ(Boxes->Calls().size(), 1u);
  EXPECT_EQ(Boxes->Calls()[0].Text, kMsgRunLibError);
}

TEST_F(MainFormViewTest, WrongTypedSettingsDoNotStopTheStart) {
  // Values another program wrote as numbers where the program keeps text.
  platform::Registry raw;
  ASSERT_TRUE(raw.OpenKey("\\Software\\Velmoran\\" + platform::ProgramName() + "\\Tips", true));
  raw.WriteInteger("Current", 3);
  raw.WriteInteger("Show", 0);
  ASSERT_TRUE(raw.OpenKey("\\Software\\Velmoran\\" + platform::ProgramName() + "\\SYSTEM", true));
  raw.WriteInteger("PRIWORKDIR", 5);
  std::vector<std::string> notes;
  Bindings().Bind<BSettingsFaultLog>([&](std::string_view m) { notes.emplace_back(m); });
  // The start-up init step, then the main window's creation.
  EXPECT_NO_THROW(RunStartupInit(SysDir().System()));
  EXPECT_EQ(StartupValues().Tips.Current, -1) << "no tips: the default, then -1";
  // A switch stored as a number is read as one: 0 is off.
  EXPECT_FALSE(StartupValues().Tips.ShowOnStart) << "\\Tips\\Show as dword:0";
  TMainFormView view;
  EXPECT_EQ(view.PersonalWorkFolder(), SysDir().Work() + "个人环境/");
  for (const char* name : {"\\Tips\\Current", "\\SYSTEM\\PRIWORKDIR"})
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(name) != std::string::npos; }))
        << name;
}

// A settings store the program may not write (its folder locked): the start-up list and the
// main window go on with what the store held, and the user is told once, by file and by the
// system's reason, that settings will not be saved; the store stays as it was.
TEST_F(MainFormViewTest, AReadOnlySettingsStoreStartsAndSaysSoOnce) {
  platform::Registry raw;
  ASSERT_TRUE(raw.OpenKey("\\Software\\Velmoran\\" + platform::ProgramName() + "\\Tips", true));
  raw.WriteString("Show", "0");
  const std::string file = platform::RegistryStoreFile(platform::RegHive::CurrentUser);
  const std::string before = testing_support::ReadTextFile(file);
  StartupValues().Tips.ShowOnStart = true;
  std::unique_ptr<TMainFormView> window;
  {
    testing_support::ReadOnlyFolder locked(fs::path(file).parent_path().string());
    EXPECT_NO_THROW(RunStartup(ProgramModules(), Bindings()));
    Boxes = BindNew<BMessageBox, TRecordingMessageBox>();
    SysDir().SetSystem(FixtureSystemFolder(SysFolder.Path()));
    window = CreateProgramWindow();
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();
    window->OpenBidFile(Dir / "a.ZWQX");
    QCoreApplication::processEvents();
  }
  EXPECT_FALSE(StartupValues().Tips.ShowOnStart) << "what the store held";
  EXPECT_NE(window->ActiveForm(), nullptr) << "the program works";
  std::vector<std::string> texts;
  for (const auto& call : Boxes->Calls()) texts.push_back(call.Text);
  EXPECT_EQ(texts, std::vector<std::string>{"设置文件 " + file + " 不能写入（权限不够），程序的设置不会保存"});
  EXPECT_EQ(testing_support::ReadTextFile(file), before);
  ReleaseProgramWindow(std::move(window));
}

// Settings files that do not parse, the user's and the machine's: the program's start-up goes
// on with the defaults, says once for each file which it is, why and that settings are not saved
// until it is corrected, and leaves both files as they were, also when it would write settings.
TEST_F(MainFormViewTest, GarbageSettingsFilesStartWithTheDefaultsAndAreToldOnce) {
  const std::string user = platform::RegistryStoreFile(platform::RegHive::CurrentUser);
  const std::string machine = platform::RegistryStoreFile(platform::RegHive::LocalMachine);
  fs::create_directories(fs::path(user).parent_path());
  fs::create_directories(fs::path(machine).parent_path());
  const std::string userText = "garbage \x01\x02 not a settings file\n[Software\\Velmoran]\n";
  const std::string machineText = "[Software\\Velmoran\\LumtrexPrinter\\System]\n\"LogLevel\"=dword:many\n";
  testing_support::WriteTextFile(user, userText);
  testing_support::WriteTextFile(machine, machineText);

  EXPECT_NO_THROW(RunStartup(ProgramModules(), Bindings()));
  Boxes = BindNew<BMessageBox, TRecordingMessageBox>();
  SysDir().SetSystem(FixtureSystemFolder(SysFolder.Path()));
  EXPECT_TRUE(StartupValues().Tips.ShowOnStart) << "the default";
  StartupValues().Tips.ShowOnStart = false;  // no tip of the day over the window
  std::unique_ptr<TMainFormView> window = CreateProgramWindow();
  ASSERT_NE(window, nullptr);
  QCoreApplication::processEvents();
  window->OpenBidFile(Dir / "a.ZWQX");
  TRegSysIni().WriteString("System", "Written", "lost?");
  QCoreApplication::processEvents();
  EXPECT_NE(window->ActiveForm(), nullptr) << "the program works";

  std::vector<std::string> texts;
  for (const auto& call : Boxes->Calls()) texts.push_back(call.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "设置文件 " + user + " 不能读取（第1行: 值行出现在任何键行之前），在改正之前程序的设置不会保存",
                       "设置文件 " + machine + " 不能读取（第2行: dword: 之后应为32位整数），在改正之前程序的设置不会保存"}));
  EXPECT_EQ(testing_support::ReadTextFile(user), userText);
  EXPECT_EQ(testing_support::ReadTextFile(machine), machineText);
  ReleaseProgramWindow(std::move(window));
}

TEST_F(MainFormViewTest, NewsPanelClientAndUnreadCount) {
  TMainFormView view;
  ASSERT_NE(view.NewsClient(), nullptr);
  EXPECT_EQ(view.NewsClient()->Host(), "127.0.0.1");
  EXPECT_EQ(view.NewsClient()->Port(), 65012);
  EXPECT_EQ(view.NewsClient()->Timeout(), 10000);
  ASSERT_NE(view.VqNewsFrame(), nullptr);
  EXPECT_EQ(view.VqNewsFrame()->parentWidget(), view.pnl_ViewNews);
  // The panel is the view of the news frame, which reports to the window.
  EXPECT_EQ(view.VqNewsFrame()->Table(), view.VqNewsTable());
  EXPECT_EQ(view.VqNewsTable()->MainHandle, view.ViewHandle());
  EXPECT_EQ(view.VqNewsTable()->VqNewsTypetbl()->View(), view.VqNewsFrame()->TypeView());
  EXPECT_EQ(view.NewsNum(), 2) << "until the panel reports";

  // The panel's report sets the number; the news button draws "PNG_9A" above 9.
  view.imgViewNews->resize(139, 63);
  auto button = [&](int number) {
    DeliverToView(view.VqNewsTable()->MainHandle, WM_NEWS_UNREAD, 0, number);
    EXPECT_EQ(view.NewsNum(), number);
    QImage image(view.imgViewNews->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    view.imgViewNews->render(&image);
    return image;
  };
  const QImage none = button(0), nine = button(9), ten = button(10), many = button(25);
  EXPECT_NE(none, ten);
  EXPECT_NE(nine, ten);
  EXPECT_EQ(ten, many) << "both draw PNG_9A";
  const QRect digit(139 - 20, 10, 20, 53);
  for (int y = 0; y < 63; ++y)
    for (int x = 0; x < 139; ++x)
      if (!digit.contains(x, y) && ten.pixel(x, y) != none.pixel(x, y)) {
        ADD_FAILURE() << "the number draws outside its place at " << x << "," << y;
        return;
      }
  ten.save(PngPath("MainFormView-news-10"));
  emit view.imgViewNews->Clicked(view.imgViewNews);
  EXPECT_EQ(view.Pages->currentWidget(), view.pnl_ViewNews);
  // No news service runs here: the news page says so once the panel's request failed.
  for (const auto end = std::chrono::steady_clock::now() + testing_support::kHungAfter;
       view.VqNewsFrame()->Pending() > 0 && std::chrono::steady_clock::now() < end;)
    QTest::qWait(10);
  ASSERT_EQ(view.VqNewsFrame()->Pending(), 0);
  EXPECT_TRUE(view.VqNewsFrame()->ServiceState->isVisibleTo(view.pnl_ViewNews));
  EXPECT_EQ(view.VqNewsFrame()->ServiceState->text().toStdString(), kMsgNewsServiceUnreachable);
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-news-page")));
}

// A switch stored as an operator may write it, a 32-bit integer ("DEVELOPE"=dword:1 in the
// settings file), counts as on: a right click on the project tree opens its menu; dword:0 as off.
TEST_F(MainFormViewTest, DeveloperModeStoredAsAnIntegerOpensTheTreeMenu) {
  for (const int32_t value : {1, 0}) {
    SCOPED_TRACE(value);
    {
      platform::RegIniFile key(RegSysIni().IniFileName + "\\SYSTEM");
      key.platform::Registry::WriteInteger("DEVELOPE", value);
    }
    std::ifstream file(User.Root / "config/Velmoran/registry.conf");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"DEVELOPE\"=dword:" + std::to_string(value)), std::string::npos) << text;
    TMainFormView view;
    OpenThroughDialog(view, Dir / "a.ZWQX");
    TZivFilerChildHost* child = view.ActiveForm();
    ASSERT_NE(child, nullptr);
    QTreeWidget* tree = child->TreeView1;
    ASSERT_GT(tree->topLevelItemCount(), 0);
    const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &click);
    EXPECT_EQ(child->PopupMenuGcTree->isVisible(), value != 0);
    child->PopupMenuGcTree->close();
  }
}

// The bid window's splitter has its button: a click hides the project tree's panel and gives its
// room to the tables, a second click shows it again.
TEST_F(MainFormViewTest, TheSplitterButtonHidesAndShowsTheProjectTree) {
  TMainFormView view;
  view.resize(1200, 800);
  OpenThroughDialog(view, Dir / "a.ZWQX");
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, testing_support::kHungAfterMs));
  TSplitterEx* bar = child->SplitterEx1;
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(child->Panel1->isVisible());
  const int tabsWidth = child->PageControl1->width();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->BtnBound().center());
  QApplication::processEvents();
  EXPECT_FALSE(child->Panel1->isVisible()) << "the tree's panel is hidden";
  EXPECT_GT(child->PageControl1->width(), tabsWidth) << "the tables take its room";
  EXPECT_EQ(bar->ButtonHint().toStdString(), "展开窗口");
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-tree-hidden")));
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->BtnBound().center());
  QApplication::processEvents();
  EXPECT_TRUE(child->Panel1->isVisible());
  EXPECT_EQ(child->PageControl1->width(), tabsWidth);
  // Dragging the bar (off its button) widens the tree's panel.
  const int treeWidth = child->Panel1->width();
  const QPoint grip(bar->width() / 2, 10);
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(60, 0)), bar->mapToGlobal(QPointF(grip + QPoint(60, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grip + QPoint(60, 0));
  QApplication::processEvents();
  EXPECT_EQ(child->Panel1->width(), treeWidth + 60);
}

// Without an upgrade service address, «在线升级» opens the upgrade window that says so, and its
// «立即升级» cannot be pressed: nothing was downloaded to upgrade with.
TEST_F(MainFormViewTest, WithoutAnUpgradeServiceTheUpgradeCannotStart) {
  TMainFormView view;
  bool shown = false;
  WhenModal([&](QWidget* modal) {
    auto* form = qobject_cast<TOnlineUpGradeFrm*>(modal);
    ASSERT_NE(form, nullptr) << modal->metaObject()->className();
    shown = true;
    EXPECT_EQ(form->MsgText->text().toStdString(), kMsgNoUpgradeService);
    EXPECT_FALSE(form->btnUpgrade->isEnabled());
    EXPECT_TRUE(RenderToPng(*form, PngPath("MainFormView-upgrade-without-service")));
    form->close();
  });
  QTest::mouseClick(view.btnUpdate, Qt::LeftButton);
  EXPECT_TRUE(shown);
}

TEST_F(MainFormViewTest, LoadMakesTheSystemDocumentAndShowsTheBusyForm) {
  // The program's window: bound as the main-form object, so the busy form finds its owner.
  StartupValues().Tips.ShowOnStart = false;
  std::unique_ptr<TMainFormView> window = CreateProgramWindow();
  ASSERT_NE(window, nullptr);
  TMainFormView& view = *window;
  std::vector<std::pair<bool, QWidget*>> busy;
  Bindings().Bind<BZivProgressView>([&](bool show, int32_t number) {
    ShowZivProgressViewForm(show, number);
    TZivProgressViewForm* form = ZivProgressViewForm();
    busy.emplace_back(form && form->isVisible(), form ? form->parentWidget() : nullptr);
  });
  view.OpenBidFile(Dir / "a.ZWQX");
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  ASSERT_GE(busy.size(), 2u);
  EXPECT_EQ(busy.front(), std::make_pair(true, static_cast<QWidget*>(&view))) << "shown, owned by the main window";
  EXPECT_FALSE(busy.back().first) << "hidden after the load";
  TSjDoc* set = child->Frm()->SjDoc();
  ASSERT_NE(set->SysDoc(), nullptr);
  EXPECT_EQ(set->IndexOfDoc(set->SysDoc()), -1) << "the system document is no document of the tree";
  EXPECT_EQ(child->TreeDocs().size(), 3u);
  EXPECT_EQ(PrjInfoMgr().FileName, view.FileName());
  EXPECT_EQ(view.AppMacroHost()->OriAllDoc(), set);
  // Closing the window lets the macro host forget the project.
  ASSERT_TRUE(view.CloseActiveForm());
  EXPECT_EQ(view.AppMacroHost()->OriAllDoc(), nullptr);
  ReleaseProgramWindow(std::move(window));
}

TEST_F(MainFormViewTest, TreePicturesAndTreeMenu) {
  TMainFormView view;
  view.OpenBidFile(Dir / "a.ZWQX");
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  QTreeWidgetItem* top = child->TreeView1->topLevelItem(0);
  QTreeWidgetItem* single = top->child(0);
  QTreeWidgetItem* unit = single->child(0);
  EXPECT_EQ(child->TreeNodeImage(top), 0);
  EXPECT_EQ(child->TreeNodeImage(unit), 2);
  single->setExpanded(false);
  EXPECT_EQ(child->TreeNodeImage(single), 1);
  EXPECT_FALSE(single->icon(0).isNull());
  single->setExpanded(true);

  // Outside developer mode the tree has no menu.
  EXPECT_FALSE(child->PopupMenuGcTreePopup(unit));
  TRegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", true);
  struct TCase { QTreeWidgetItem* Node; bool Enabled, Rename, Delete; };
  for (const TCase& c : {TCase{top, true, true, false}, TCase{single, true, true, true},
                         TCase{unit, true, true, true}, TCase{nullptr, false, false, false}}) {
    ASSERT_TRUE(child->PopupMenuGcTreePopup(c.Node));
    EXPECT_EQ(child->PopupMenuGcTree->isEnabled(), c.Enabled);
    EXPECT_EQ(child->RenameItem->isEnabled(), c.Rename);
    EXPECT_EQ(child->DeleteGcItem->isEnabled(), c.Delete);
  }
  child->Frm()->SjDoc()->SetReadOnly(true);
  ASSERT_TRUE(child->PopupMenuGcTreePopup(unit));
  EXPECT_FALSE(child->PopupMenuGcTree->isEnabled()) << "a read-only project";
  EXPECT_EQ(child->TreeNodeImage(unit), 4) << "its documents are read-only too";
  EXPECT_EQ(child->TreeNodeImage(top), 3);
  child->Frm()->SjDoc()->SetReadOnly(false);

  // "保存工程..." writes the current document alone to a sub-project file.
  child->TreeView1->setCurrentItem(unit);
  TFileDialogResult choice;
  choice.Ok = true;
  choice.Files = {Dir / "part.FGCX"};
  Dialogs->QueueAnswer(choice);
  child->GcSaveItem->trigger();
  ASSERT_EQ(Dialogs->Calls().size(), 1u);
  EXPECT_EQ(Dialogs->Calls()[0].Options.Filter, "分项工程文件[*.FGCX]|*.FGCX");
  EXPECT_EQ(Dialogs->Calls()[0].Options.FileName, "1号楼土建");
  EXPECT_TRUE(fs::exists(Dir / "part.FGCX"));
}

TEST_F(MainFormViewTest, TabMenuHidesShowsRenamesAndDeletes) {
  TMainFormView view;
  view.OpenBidFile(Dir / "a.ZWQX");
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  child->TreeView1->setCurrentItem(child->TreeView1->topLevelItem(0)->child(0)->child(0));
  TZivFilerChildFrm& frm = *child->Frm();
  auto shownTabs = [&] {
    int n = 0;
    for (int i = 0; i < child->TabCount(); ++i) n += child->TabTable(i) && child->TabVisible(i) ? 1 : 0;
    return n;
  };
  const int tabs = shownTabs();
  ASSERT_GE(tabs, 3);
  EXPECT_FALSE(child->PopupMenuTabPopup()) << "outside developer mode while tabs show";
  TRegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", true);
  ASSERT_TRUE(child->PopupMenuTabPopup());
  EXPECT_TRUE(child->HideTblItem->isEnabled());
  EXPECT_FALSE(child->ShowTblMenu->menuAction()->isEnabled());

  // Hide two tabs: "显示表格" lists them by name and shows one again.
  TBaseTable* first = child->TabTable(0);
  TBaseTable* second = child->TabTable(1);
  child->SetActiveTab(0);
  child->HideTblItem->trigger();
  child->SetActiveTab(1);
  child->HideTblItem->trigger();
  EXPECT_TRUE(first->StatusBit(psIsHide));
  EXPECT_EQ(shownTabs(), tabs - 2);
  ASSERT_TRUE(child->PopupMenuTabPopup());
  EXPECT_TRUE(child->ShowTblMenu->menuAction()->isEnabled());
  EXPECT_TRUE(child->HideTbl[1]->isVisible());
  EXPECT_FALSE(child->HideTbl[2]->isVisible());
  EXPECT_EQ(child->HideTbl[0]->text().toStdString(), first->Head.Name);
  child->HideTbl[1]->trigger();
  EXPECT_FALSE(second->StatusBit(psIsHide));
  EXPECT_EQ(shownTabs(), tabs - 1);

  // Rename a plain table (no group) through the name box.
  TBaseTable* victim = nullptr;
  for (int i = child->TabCount() - 1; i >= 0 && !victim; --i)
    if (TBaseTable* t = child->TabTable(i); t && child->TabVisible(i) && !ObjectAs<TGroupBase>(t)) victim = t;
  ASSERT_NE(victim, nullptr);
  frm.ChangePageTo(victim->TableName);
  ASSERT_EQ(frm.CurTable(), victim);
  Bindings().Bind<BInNameDlgHandler>([](const std::string& caption, const std::string& label, const std::string& def,
                                        int32_t, std::string& text) {
    EXPECT_EQ(caption, "输入表格名称");
    EXPECT_TRUE(label.starts_with("<") && label.ends_with(">名称")) << label;
    EXPECT_FALSE(def.empty());
    text = "改名表";
    return true;
  });
  ASSERT_TRUE(child->PopupMenuTabPopup());
  child->TblRenameItem->trigger();
  EXPECT_EQ(victim->Head.Name, "改名表");
  EXPECT_EQ(child->PageControl1->tabText(child->ActiveTab()).toStdString(), "改名表");

  // Delete it: asked first; No keeps it, Yes deletes it from the document.
  TDoc* doc = frm.CurDoc();
  const int pages = doc->PageCount();
  Boxes->QueueAnswer(TModalResult::mrNo);
  child->DelTableItem->trigger();
  EXPECT_EQ(doc->PageCount(), pages);
  Boxes->QueueAnswer(TModalResult::mrYes);
  child->DelTableItem->trigger();
  ASSERT_EQ(Boxes->Calls().size(), 2u);
  EXPECT_EQ(Boxes->Calls()[1].Text, "删除后表格不能恢复,是否继续?");
  EXPECT_EQ(doc->PageCount(), pages - 1);
  EXPECT_EQ(shownTabs(), tabs - 2);
  for (int i = 0; i < child->TabCount(); ++i) EXPECT_NE(child->TabTable(i), victim);
  EXPECT_TRUE(frm.DataChanged());
  view.show();
  QApplication::processEvents();
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-after-delete")));
  view.hide();

  // A read-only project disables the whole menu.
  frm.SjDoc()->SetReadOnly(true);
  ASSERT_TRUE(child->PopupMenuTabPopup());
  EXPECT_FALSE(child->PopupMenuTab->isEnabled());
}

// A right click on a tab that is not the current one (developer mode): the tab menu opens for
// that tab, which becomes the current one, and «隐藏表格» hides it, not the tab that was current.
TEST_F(MainFormViewTest, TheTabMenuActsOnTheTabRightClicked) {
  TMainFormView view;
  view.OpenBidFile(Dir / "a.ZWQX");
  TZivFilerChildHost* child = view.ActiveForm();
  ASSERT_NE(child, nullptr);
  child->TreeView1->setCurrentItem(child->TreeView1->topLevelItem(0)->child(0)->child(0));
  TRegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", true);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, testing_support::kHungAfterMs));
  child->SetActiveTab(0);
  TBaseTable* current = child->TabTable(0);
  int clicked = -1;
  for (int i = child->TabCount() - 1; i > 0 && clicked < 0; --i)
    if (child->TabTable(i) && child->TabVisible(i)) clicked = i;
  ASSERT_GT(clicked, 0);
  TBaseTable* target = child->TabTable(clicked);
  ASSERT_NE(current, nullptr);
  ASSERT_NE(target, current);

  // The right click: the tab bar passes its context-menu event on to the tab control.
  QTabBar* tabs = child->PageControl1->tabBar();
  const QPoint at = tabs->tabRect(clicked).center();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
  QApplication::sendEvent(tabs, &menu);
  QApplication::processEvents();
  EXPECT_EQ(child->ActiveTab(), clicked) << "the tab clicked is the current one";
  EXPECT_TRUE(child->PopupMenuTab->isVisible()) << "its menu is open";
  EXPECT_TRUE(RenderToPng(view, PngPath("MainFormView-tab-menu")));
  child->HideTblItem->trigger();
  child->PopupMenuTab->close();
  EXPECT_TRUE(target->StatusBit(psIsHide)) << "the tab clicked is hidden";
  EXPECT_FALSE(current->StatusBit(psIsHide)) << "the tab current before stays";
  view.hide();
}

// «立即升级» with a project open: an updater that is not installed closes nothing; one that is
// there but does not start gets the project opened again, so the window is as it was. Without an
// upgrade address (none in the tests) the window says so instead of connecting forever.
TEST_F(MainFormViewTest, AFailedUpgradeStartLeavesTheWindowAsItWas) {
  TMainFormView view;
  view.OpenBidFile(Dir / "a.ZWQX");
  ASSERT_NE(view.ActiveForm(), nullptr);
  TOnlineUpGradeFrm& form = *view.OnlineUpGradeFrm();
  EXPECT_EQ(form.MsgText->text().toStdString(), kMsgNoUpgradeService);
  TZivFilerChildHost* before = view.ActiveForm();
  form.btnUpgradeClick();
  EXPECT_EQ(view.ActiveForm(), before) << "nothing closed for a missing updater";
  EXPECT_EQ(view.CurPage(), mpGcData);

  TUpgradeHandOff handOff = form.HandOff();
  handOff.UpdaterPath = Dir / "Renvoly";
  WriteTextFile(handOff.UpdaterPath, std::string("\x7f" "ELF") + std::string(64, '\0'));
  fs::permissions(handOff.UpdaterPath, fs::perms::owner_all);
  form.SetHandOff(handOff);
  form.btnUpgradeClick();
  ASSERT_NE(view.ActiveForm(), nullptr) << "the project is open again";
  EXPECT_EQ(view.ActiveForm()->TreeDocs().size(), 3u);
  EXPECT_EQ(view.CurPage(), mpGcData);
  EXPECT_TRUE(view.imgShowGcData->isEnabled());
  EXPECT_TRUE(view.imgExportReport->isEnabled());
  ASSERT_EQ(Boxes->Calls().size(), 2u);
  for (const auto& call : Boxes->Calls()) EXPECT_NE(call.Text.find("】不存在！"), std::string::npos) << call.Text;

  // Closed for an updater that did start: the start page, nothing to reach on the others.
  ASSERT_TRUE(view.CloseProject());
  EXPECT_EQ(view.CurPage(), mpStart);
  EXPECT_FALSE(view.imgShowGcData->isEnabled());
  EXPECT_FALSE(view.imgExportReport->isEnabled());
}

// «在线服务»: a small window at the right of the screen, not modal, kept between requests; it
// shows "OnlineChat.html" of the system folder, and says so when that page is not installed.
TEST_F(MainFormViewTest, OnlineServiceWindowShowsItsPageOrSaysItIsMissing) {
  TMainFormView view;
  view.show();
  QTest::mouseClick(view.btnOnlineServer, Qt::LeftButton);
  TOnLineSvrFrm* form = OnlineServerForm(&view);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the main window stays usable";
  EXPECT_EQ(form->Browser->toPlainText().toStdString(), kMsgNoOnlineChatPage);
  EXPECT_EQ(form->size(), QSize(263, 532));
  EXPECT_EQ(form->windowTitle().toStdString(), "在线服务信息");
  EXPECT_TRUE(RenderToPng(*form, PngPath("OnlineService-missing-page")));
  form->close();
  QTest::mouseClick(view.btnOnlineServer, Qt::LeftButton);
  EXPECT_EQ(OnlineServerForm(&view), form) << "kept for the next request";
  EXPECT_TRUE(form->isVisible());

  TempFolder dir;
  const std::string system = SysDir().System();
  const std::string withPage = MakeSystemFolder(dir, nullptr);
  WriteTextFile(withPage + "OnlineChat.html", "<html><body><p>在线客服：工作日 9:00-17:00</p></body></html>");
  SysDir().SetSystem(withPage);
  TMainFormView other;
  ShowOnlineServer(&other);
  SysDir().SetSystem(system);
  ASSERT_NE(OnlineServerForm(&other), nullptr);
  EXPECT_TRUE(OnlineServerForm(&other)->Browser->toPlainText().contains(QStringLiteral("在线客服")));
}

TEST(SmallForms, AboutShowsTheBuildVersion) {
  EnsureQtApp();
  EXPECT_EQ(BuildVersionText(), "V5.0.0 Build 1");
  TAboutBox box;
  EXPECT_EQ(box.Version->text().toStdString(), "V5.0.0 Build 1");
  // A borderless picture without buttons: the Enter key closes it.
  EXPECT_EQ(box.findChild<QDialogButtonBox*>(), nullptr);
  box.show();
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_FALSE(box.isVisible());
}

TEST(SmallForms, TipsStepThroughTheList) {
  EnsureQtApp();
  TTipState state{{"甲", "乙", "丙"}, 2, true};
  TTips tips(state);
  EXPECT_EQ(tips.TipText->text().toStdString(), "丙");
  tips.NextTip();
  EXPECT_EQ(state.Current, 0);
  EXPECT_EQ(tips.TipText->text().toStdString(), "甲");
  tips.ShowOnStart->setChecked(false);
  EXPECT_FALSE(state.ShowOnStart);
  TTipState empty;
  TTips none(empty);
  EXPECT_TRUE(none.TipText->text().isEmpty());
  none.NextTip();
  EXPECT_EQ(empty.Current, 0);
  EXPECT_TRUE(none.TipText->text().isEmpty());
}

TEST(SmallForms, QuestionBoxGeometryAndAnswers) {
  EnsureQtApp();
  struct TCase { int Lines, LineHeight, Text, Box; };
  for (const TCase& c : {TCase{4, 12, 73, 100}, TCase{1, 12, 22, 100}, TCase{6, 12, 107, 107}, TCase{0, 12, 5, 100}}) {
    const TQuestBoxHeights h = QuestBoxHeights(c.Lines, c.LineHeight);
    EXPECT_EQ(h.Text, c.Text) << c.Lines;
    EXPECT_EQ(h.Box, c.Box) << c.Lines;
  }
  EXPECT_EQ(QuestBoxButtonWidth({40, 60}), 75);
  EXPECT_EQ(QuestBoxButtonWidth({40, 120, 60}), 120);

  struct TAnswer { std::vector<std::string> Buttons; int Press; int Answer; int Visible; };
  for (const TAnswer& c : {TAnswer{{"是"}, 1, 1, 1}, TAnswer{{"是", "否"}, 2, 2, 2},
                           TAnswer{{"是", "否", "取消"}, 3, 3, 3}, TAnswer{{"是", "否"}, 0, 0, 2}}) {
    TQuestBoxFrm box("确认", "第一行\n第二行", c.Buttons, 2);
    int visible = 0;
    for (QPushButton* b : box.Buttons) visible += b->isVisibleTo(&box) ? 1 : 0;
    EXPECT_EQ(visible, c.Visible);
    if (c.Press > 0) box.Buttons[c.Press - 1]->click();
    else box.reject();
    EXPECT_EQ(box.SelBtnIndx(), c.Answer);
  }
  // Button 3 lies left of button 2, which lies left of button 1.
  TQuestBoxFrm three("确认", "x", {"一", "二", "三"}, 3);
  EXPECT_LT(three.Buttons[2]->x(), three.Buttons[1]->x());
  EXPECT_LT(three.Buttons[1]->x(), three.Buttons[0]->x());
  EXPECT_TRUE(three.Buttons[2]->isDefault());
}

}  // namespace
