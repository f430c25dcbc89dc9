// The batch print dialog's model over a catalogue of temporary folders and a project of two
// unit projects: the button rules, the default selection in a selection file and in the
// project's container, the user definitions and the quick selections.
#include "PrintMan/tree/PrintSelectModel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sys/resource.h>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/service/PrintManager.h"
#include "CatalogueSetup.h"
#include "ReportTestSupport.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SettingsRecords.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/Doc.h"
#include "doc/DocModule.h"
#include "doc/storage/DocumentStorage.h"
#include "doc/model/Project.h"
#include "platform/process/Bindings.h"
#include "platform/ScopeExit.h"
#include "tables/tests/TestGridTable.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;
namespace printman {
using testing_support::TempFolder;
using testing_support::TempUserFolders;
using testing_support::ReadTextFile;
using testing_support::WriteTextFile;

namespace {

TEST(PrintSelectRules, PageButtons) {
  struct TCase {
    int32_t page, count, sub, subs;
    TPageButtons want;
  };
  const TCase cases[] = {
      {0, 3, 1, 1, {false, false, false, false}},  // no page
      {4, 3, 1, 1, {false, false, false, false}},  // beyond the count
      {1, 3, 1, 1, {false, false, true, true}},
      {2, 3, 1, 1, {true, true, true, true}},
      {3, 3, 1, 1, {true, true, false, false}},
      {1, 1, 1, 3, {false, false, true, true}},  // page 1 of 3 sub-pages
      {1, 1, 2, 3, {true, true, true, true}},
      {1, 1, 3, 3, {true, true, false, false}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PageButtonsFor(c.page, c.count, c.sub, c.subs), c.want) << c.page << "/" << c.count << " " << c.sub;
}

TEST(PrintSelectRules, TabButtons) {
  TTabState first;
  first.HasDocRow = true;
  first.DocRowID = 3;
  EXPECT_EQ(TabButtonsFor(first), (TTabButtons{true, false, false, false, false, false}));
  first.DefIndex = 2;
  EXPECT_EQ(TabButtonsFor(first), (TTabButtons{true, true, false, false, false, false}));
  first.DocRowID = kCombinedDocID;  // the all-documents row
  EXPECT_EQ(TabButtonsFor(first), TTabButtons{});
  first.HasDocRow = false;
  first.DocRowID = 3;
  EXPECT_EQ(TabButtonsFor(first), TTabButtons{});
  // Second tab: order, moves and the copy of ticks; never the definitions.
  TTabState whole;
  whole.WholeViewTab = true;
  whole.HasDocRow = true;
  whole.DragSort = true;
  whole.CanMoveDown = true;
  whole.SynRowIsReport = true;
  whole.SynRowTblType = 1;
  EXPECT_EQ(TabButtonsFor(whole), (TTabButtons{false, false, true, true, false, true}));
  whole.SynRowTblType = 2 | 8;  // a project summary report
  whole.DragSort = false;
  EXPECT_EQ(TabButtonsFor(whole), (TTabButtons{false, false, false, false, false, true}));
  EXPECT_FALSE(ToolButtonsFor(false, true).Current);
  EXPECT_FALSE(ToolButtonsFor(true, false).Design);
  EXPECT_TRUE(ToolButtonsFor(true, true).Design);
}

TEST(PrintSelectRules, FileNames) {
  EXPECT_EQ(QuickSelectionFileName("常用.txt"), "常用.Defx");
  EXPECT_EQ(QuickSelectionFileName("常用"), "常用.Defx");
  EXPECT_EQ(QuickSelectionFileName("a.b.Defx"), "a.b.Defx");
  EXPECT_EQ(QuickSelectionFileName("dir.x/name"), "dir.x/name.Defx");
  // Two projects whose bid files share a name keep their own selection file; one path always
  // gives the same file.
  const std::string a = SelectionFileFor("/p/甲/招标控制价.ZWQ");
  EXPECT_NE(a, SelectionFileFor("/p/乙/招标控制价.ZWQ"));
  EXPECT_EQ(a, SelectionFileFor("/p/甲/../甲/招标控制价.ZWQ"));
  EXPECT_EQ(fs::path(a).extension(), ".PrintRptsTbl");
}

// -- The model over a catalogue ---------------------------------------------------------------

class TGroups : public IReportGroupList {
public:
  void Clear() override { Items.clear(); }
  void AddItem(const std::string& caption, TPrintTreeTblRec*) override { Items.push_back(caption); }
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  int32_t ItemIndex() const override { return Index; }
  void SetItemIndex(int32_t index) override { Index = index; }
  int32_t ItemHeight() const override { return 16; }
  void SetHeights(int32_t, int32_t) override {}
  std::vector<std::string> Items;
  int32_t Index = -1;
};

class PrintSelectModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    report_test::RegisterReportClass();
    InitializeDataPages();
    FOldSystem = SysDir().System();
    FOldWork = SysDir().Work();
    SysDir().SetSystem(Dir.Path() + "/sys/");
    // The user's copies of the shipped order files go to a work folder of the test's own.
    SysDir().SetWork(Dir.Path() + "/program-work/");
    RegSysIni().WriteString("SysPath", "PRIWORKDIR", Dir.Path() + "/work/");
    Catalogue.emplace();
    const std::string system = Dir.Path() + "/sys/报表/清单计价/";
    List(system + "A组/F1/", {{"R1", "f1", "T1"}, {"R2", "f2", "T1"}, {"R3", "f3", "T1"}});
    List(system + "B组/F2/", {{"S1", "f6", "T1"}});
    for (const char* name : {"单位1", "单位2"}) {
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
    Project.SetStorageFile({});
    // The catalogue writes its cache when released: now, not at process exit.
    WindsorContainer().ReleaseService(IDesignReport::StaticInterface());
    SysDir().SetSystem(FOldSystem);
    SysDir().SetWork(FOldWork);
  }

  static void List(const std::string& folder, const std::vector<catalogue_test::TItem>& entries) {
    catalogue_test::WriteReportList(folder, entries);
  }

  std::unique_ptr<TPrintSelectModel> Open(const std::string& selFile, int32_t docIndex = 1) {
    auto model = std::make_unique<TPrintSelectModel>();
    model->LoadUserDefs();
    model->SelFileName = selFile;
    model->SetDefs(Project.DocByIndex(docIndex), &Groups);
    return model;
  }

  static TPrintTreeTblRec* Row(TPrintTreeTbl& tree, const std::string& name) {
    for (int32_t i = 0; i < tree.RecCount(); ++i)
      if (TPrintTreeTblRec* rec = tree.TreeRec(i); rec->ReportName == name) return rec;
    return nullptr;
  }
  // The ticked reports of the selection tree, in order.
  static std::string Ticks(TPrintSelectModel& m) {
    std::string out;
    for (TPrintTreeTblRec* rec : m.TickedRows()) out += rec->ReportName + " ";
    return out;
  }
  // Report rows of the whole view, in output order.
  static std::string Order(TPrintSelectModel& m) {
    std::string out;
    for (int32_t i = 0; i < m.WholeView().RecCount(); ++i)
      if (TPrintTreeTblRec* rec = m.WholeView().TreeRec(i); !rec->PrintDef.empty()) out += rec->ReportName + " ";
    return out;
  }

  TempUserFolders Folders;
  TempFolder Dir;
  std::string FOldSystem, FOldWork;
  TAllDoc Project;
  TGroups Groups;
  std::shared_ptr<TRecordingMessageBox> Boxes;
  std::optional<catalogue_test::TCatalogueRegistration> Catalogue;  // ends first
};

TEST_F(PrintSelectModelTest, SelectionFileBringsBackTicksOrderAndHeaders) {
  const std::string file = Dir.Path() + "/sel/a.PrintRptsTbl";
  {
    auto m = Open(file);
    EXPECT_EQ(Groups.Items, (std::vector<std::string>{"A组", "B组"}));
    EXPECT_EQ(m->DocList().RecCount(), 2);
    EXPECT_EQ(m->DocList().CurRec, m->DocList().Row(1));  // the document's row is current
    for (int32_t i = 0; i < 2; ++i) m->DocList().Row(i)->CheckBox = i == 1;
    Row(m->Tree(), "R1")->CheckBox = true;
    Row(m->Tree(), "R3")->CheckBox = true;
    m->YmYjs = {"PH_LEFT=左页眉"};
    m->PageChange(true);
    EXPECT_EQ(Order(*m), "R1 R3 ");
    // Output order changed by moving R3 first.
    m->WholeView().MoveRecTo(Row(m->WholeView(), "R3"), Row(m->WholeView(), "R1"));
    m->WholeView().DragSort = true;
    EXPECT_EQ(Order(*m), "R3 R1 ");
    EXPECT_TRUE(m->SaveOnClose().empty());
  }
  ASSERT_TRUE(fs::exists(file));
  auto m = Open(file, 0);
  EXPECT_EQ(Ticks(*m), "R1 R3 ");
  EXPECT_FALSE(m->DocList().Row(0)->CheckBox);
  EXPECT_TRUE(m->DocList().Row(1)->CheckBox);
  EXPECT_EQ(m->YmYjs, std::vector<std::string>{"PH_LEFT=左页眉"});
  EXPECT_TRUE(m->WholeView().DragSort);
  m->PageChange(true);
  EXPECT_EQ(Order(*m), "R3 R1 ");
  // "还原顺序" brings back the catalogue order.
  m->RestoreOrder();
  EXPECT_FALSE(m->WholeView().DragSort);
  EXPECT_EQ(Order(*m), "R1 R3 ");

  // Another selection file starts from nothing.
  auto other = Open(Dir.Path() + "/sel/b.PrintRptsTbl");
  EXPECT_EQ(Ticks(*other), "");
}

// The saved order becomes the whole view when that is read before any rebuild (the dialog
// reloading its selection), its rows bound to the documents by GUID; a rebuild in between wins.
TEST_F(PrintSelectModelTest, LoadedOrderIsTheWholeViewUntilARebuild) {
  const std::string file = Dir.Path() + "/sel/order.PrintRptsTbl";
  {
    auto m = Open(file);
    m->DocList().Row(1)->CheckBox = true;
    Row(m->Tree(), "R1")->CheckBox = true;
    Row(m->Tree(), "R3")->CheckBox = true;
    m->PageChange(true);
    m->WholeView().MoveRecTo(Row(m->WholeView(), "R3"), Row(m->WholeView(), "R1"));
    EXPECT_TRUE(m->SaveOnClose().empty());
  }
  auto m = Open(file);
  Row(m->Tree(), "R2")->CheckBox = true;  // not in the saved order
  m->ReloadDefaultSelection();
  EXPECT_EQ(Order(*m), "R3 R1 ");
  for (int32_t i = 0; i < m->WholeView().RecCount(); ++i) {
    const TPrintTreeTblRec* rec = m->WholeView().TreeRec(i);
    EXPECT_EQ(rec->Doc, rec->DocGUID.empty() ? nullptr : Project.DocByIndex(1)) << rec->ReportName;
  }
  m->LoadDefaultSelection();
  EXPECT_EQ(Order(*m), "R3 R1 ");
  // Loaded twice before a read: the later load is the one shown.
  m->LoadDefaultSelection();
  m->LoadDefaultSelection();
  EXPECT_EQ(Order(*m), "R3 R1 ");
  // A rebuild before the first read: the rebuilt view stays.
  m->LoadDefaultSelection();
  m->RebuildWholeView();
  EXPECT_EQ(Order(*m), "R3 R1 R2 ");
  // So does the rebuild the document list asks for when a document is ticked (no saved order).
  m->LoadDefaultSelection();
  m->DocList().AfterTogCheckBoxStatus(m->DocList().Row(1));
  EXPECT_EQ(Order(*m), "R1 R2 R3 ");
}

TEST_F(PrintSelectModelTest, ContainerStreamRoundTripsAndReadOnlyIsLeftAlone) {
  const std::string path = Dir / "project.zbx";
  {
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(path, kOpenCreate, 0, storage);
    ASSERT_TRUE(storage);
    Project.SetStorageFile(storage);
    auto m = Open("");
    // Nothing changed: the container is not written.
    EXPECT_TRUE(m->SaveOnClose().empty());
    EXPECT_FALSE(storage->ElementExists(kDefaultSelStream));
    Row(m->Tree(), "R2")->CheckBox = true;
    EXPECT_TRUE(m->SaveOnClose().empty());
    EXPECT_TRUE(storage->ElementExists(kDefaultSelStream));
    std::string message;
    ASSERT_EQ(storage->SaveFile(message, {}), 0) << message;
    Project.SetStorageFile({});
  }
  {
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(path, kOpenReadWrite, 0, storage);
    ASSERT_TRUE(storage);
    Project.SetStorageFile(storage);
    auto m = Open("");
    EXPECT_EQ(Ticks(*m), "R2 ");
    Project.SetStorageFile({});
  }
  // Opened read-only: the selection changes but the container stays as it was.
  const auto before = fs::last_write_time(path);
  const auto size = fs::file_size(path);
  ComPtr<IDocumentStorage> storage;
  OpenDocumentStorage(path, kOpenRead, 0, storage);
  ASSERT_TRUE(storage);
  Project.SetStorageFile(storage);
  auto m = Open("");
  Row(m->Tree(), "S1")->CheckBox = true;
  m->SaveOnClose();
  m.reset();
  Project.SetStorageFile({});
  storage.Reset();
  EXPECT_EQ(fs::last_write_time(path), before);
  EXPECT_EQ(fs::file_size(path), size);
}

TEST_F(PrintSelectModelTest, UserDefinitionsSaveReplaceDeleteAndSurviveAFailedWrite) {
  auto m = Open("");
  Row(m->Tree(), "R1")->CheckBox = true;
  EXPECT_TRUE(m->SaveUserDef("A"));
  m->GetCurrentDefRec("A", false)->WriteAttrib("PH_LEFT", "定义页眉");
  EXPECT_TRUE(m->SaveOnClose().empty());

  ComPtr<IPrintManager> manager = WindsorContainer().Resolve<IPrintManager>();
  manager->PrepareFiles(SysDir().System(), "");
  const std::string defFile = manager->GetFullFileName(kUserPrintDefFile, 2);
  ASSERT_TRUE(fs::exists(defFile)) << defFile;
  TObjList files;
  ASSERT_EQ(manager->GetFileLists(".def", 2, files), 0);
  ASSERT_EQ(files.Count(), 1);
  auto* reg = static_cast<TLclFileRec*>(files.Items(0));
  EXPECT_EQ(reg->FileName, "UserPrintDef");
  EXPECT_EQ(reg->FileNameExt, "UserPrintDef.def");
  EXPECT_EQ(reg->OwnerType, 2);
  EXPECT_EQ(reg->ClassifyDefIDs, "20");
  EXPECT_EQ(reg->UniqIDStr().front(), '{');

  // A new dialog (and print manager lookup) finds it; saving "A" again replaces the rows and
  // keeps the header/footer settings.
  m = Open("");
  EXPECT_EQ(m->UserDefNames(), (std::vector<std::string>{"(缺省)", "A"}));
  m->ApplyUserDef("A");
  EXPECT_EQ(Ticks(*m), "R1 ");
  Row(m->Tree(), "R1")->CheckBox = false;
  Row(m->Tree(), "S1")->CheckBox = true;
  EXPECT_FALSE(m->SaveUserDef("A"));
  EXPECT_EQ(m->GetCurrentDefRec("A", false)->ReadAttrib("PH_LEFT"), "定义页眉");
  m->ClearTicks();
  m->ApplyUserDef("A");
  EXPECT_EQ(Ticks(*m), "S1 ");

  // A failed write keeps the previous file and tells why.
  EXPECT_TRUE(m->SaveUserDef("B"));
  const std::string previous = ReadTextFile(defFile);
  {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    auto restore = platform::ScopeExit([&] { setrlimit(RLIMIT_FSIZE, &old); });
    const std::vector<std::string> errors = m->SaveOnClose();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("用户定义保存失败"), std::string::npos);
  }
  EXPECT_EQ(ReadTextFile(defFile), previous);
  EXPECT_TRUE(m->UserDefsChanged());  // still to be written

  EXPECT_TRUE(m->DeleteUserDef("B"));
  EXPECT_FALSE(m->DeleteUserDef("B"));
  EXPECT_TRUE(m->UserDefsChanged());
}

TEST_F(PrintSelectModelTest, CurrentDefinitionRecord) {
  auto m = Open("");
  m->SaveUserDef("A");
  TPrintRptsTblRec* all = m->DefRpts().FindByName(kSelAllRecName);
  ASSERT_NE(all, nullptr);
  TPrintRptsTblRec* deflt = m->GetCurrentDefRec("(缺省)", false);
  ASSERT_NE(deflt, nullptr);
  EXPECT_NE(deflt, all);
  const struct {
    const char* text;
    bool wholeSet;
    TPrintRptsTblRec* want;
  } cases[] = {
      {"(缺省)", true, all},
      {" (缺省) ", true, all},
      {"(缺省)", false, deflt},
      {"A", true, m->UserRpts().FindByName("A")},
      {"a", false, deflt},  // names match exactly
      {"不存在", true, deflt},
  };
  for (const auto& c : cases) EXPECT_EQ(m->GetCurrentDefRec(c.text, c.wholeSet), c.want) << c.text;
}

TEST_F(PrintSelectModelTest, QuickSelections) {
  auto m = Open("");
  EXPECT_TRUE(m->FindQuickSelections().empty());
  EXPECT_TRUE(m->TickedRows().empty());  // the dialog then says kMsgNothingToSave
  Row(m->Tree(), "R2")->CheckBox = true;
  Row(m->Tree(), "S1")->CheckBox = true;
  const std::string file = m->SaveQuickSelection("常用.txt");
  EXPECT_EQ(fs::path(file).filename(), "常用.Defx");
  // A name with folders stays in the quick-selection folder.
  const std::string escaped = m->SaveQuickSelection("../../逃出");
  EXPECT_EQ(fs::path(escaped).parent_path(), fs::path(file).parent_path());
  ASSERT_EQ(m->FindQuickSelections().size(), 2u);

  m->ClearTicks();
  EXPECT_EQ(Ticks(*m), "");
  ASSERT_TRUE(m->ApplyQuickSelection(file));
  EXPECT_EQ(Ticks(*m), "R2 S1 ");
  EXPECT_EQ(Row(m->Tree(), "A组")->SelNum, 1);  // recounted

  // An unreadable file changes nothing.
  WriteTextFile(fs::path(file).parent_path() / "坏.Defx", "<VqDataPacket><x");
  EXPECT_FALSE(m->ApplyQuickSelection(fs::path(file).parent_path() / "坏.Defx"));
  EXPECT_EQ(Ticks(*m), "R2 S1 ");
}

}  // namespace

}  // namespace printman
