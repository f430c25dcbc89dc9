// The print service over fixture pages: which print table a definition text gives, the batch
// page record, report files with and without data, and the windows it opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "PrintMan/sources/PrintDataSource.h"
#include "PrintMan/service/PrintDefs.h"
#include "PrintMan/PrintManModule.h"
#include "PrintMan/service/PrintLaunchers.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/service/UserPrint.h"
#include "base/core/settings/SysDir.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "ReportTestSupport.h"
#include "base/core/services/WindsorContainer.h"
#include "host/ObjDebugMacro.h"
#include "print/devices/PageInfo.h"
#include "platform/Exception.h"
#include "platform/settings/IniFile.h"
#include "print/tables/GenGridPrintTbl.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/tables/PrintTable.h"
#include "print/tests/PrintTableTestSupport.h"
#include "tables/tests/TestGridTable.h"
#include "print/devices/PrintEnvStores.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;
using testing_support::TempFolder;

namespace {

// A print table registered for a print number; it records that it was initialised.
class TNumberedPrintTable : public TPrintTableBase {
  LUMTREX_CLASS(TNumberedPrintTable, TPrintTableBase)
public:
  explicit TNumberedPrintTable(TDoc* doc) : TPrintTableBase(doc) {}
  static TObject* CreateInstance(TObject* owner) { return new TNumberedPrintTable(ObjectAs<TDoc>(owner)); }
  bool Initial() override {
    ++Initials;
    return Accept;
  }
  int Initials = 0;
  static inline bool Accept = true;
};

// Not a print table, though registered under a print number.
class TNotAPrintTable : public TDataPageBase {
  LUMTREX_CLASS(TNotAPrintTable, TDataPageBase)
public:
  explicit TNotAPrintTable(TDoc* doc) : TDataPageBase(doc) {}
  static TObject* CreateInstance(TObject* owner) { return new TNotAPrintTable(ObjectAs<TDoc>(owner)); }
};

void RegisterFixtureClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  GlobalClassManager().RegisterClassAlias(TNumberedPrintTable::StaticClass(), "PRTBL1205");
  GlobalClassManager().RegisterClassAlias(TNotAPrintTable::StaticClass(), "PRTBL1206");
}

class UserPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterFixtureClasses();
    TNumberedPrintTable::Accept = true;
    FOldMbDef = SysDir().MbDef();
    SysDir().SetMbDef(Templates.Path() + "/");
    auto grid = std::make_unique<TTestGridTable>(&Doc, 3);
    grid->TableName = "清单";
    grid->Rows = 2;
    grid->SetCell(1, 0, "甲");
    grid->SetCell(2, 0, "乙");
    Grid = static_cast<TTestGridTable*>(Doc.AddTable(std::move(grid)));
    Service = ComPtr<TUserPrint>(new TUserPrint);
  }
  void TearDown() override { SysDir().SetMbDef(FOldMbDef); }

  // A print-table file of the template folder bound to the table "SRC".
  void WritePtb(const std::string& name) {
    TP_GridTable ptb(nullptr);
    ptb.FTableName = "SRC";
    ptb.title = "文件表";
    ptb.SaveToFile(Templates / name);
  }

  // A user-defined report file with the given macro lines.
  std::string WriteReport(const std::string& name, const std::vector<std::string>& lines) {
    printman::TUserDefReportBase report(nullptr);
    report.Title = "报表";
    report.SetMacroList(lines);
    const std::string file = Templates / name;
    EXPECT_TRUE(report.SaveReportToFile(file));
    return file;
  }

  print_test::TPrintSetupScope Setup;
  TempFolder Templates;
  TDoc Doc;
  TTestGridTable* Grid = nullptr;
  ComPtr<TUserPrint> Service;
  std::string FOldMbDef;
};

TEST(PrintDefTextTest, SplitsAndCleansNames) {
  struct Case {
    std::string def, part, defName;
  };
  for (const Case& c : {Case{"x\\a.ptb;A3", "a.ptb", "A3"}, Case{"c:/r/x\\b.PTB", "b.PTB", ""},
                        Case{";", "", ""}, Case{"1205;甲;乙", "1205", "甲;乙"}, Case{"", "", ""},
                        Case{"n_xx", "n_xx", ""}}) {
    const TPrintDefText parts = SplitPrintDefText(c.def);
    EXPECT_EQ(parts.PrintPart, c.part) << c.def;
    EXPECT_EQ(parts.DefName, c.defName) << c.def;
  }
  EXPECT_EQ(PrintDefFileName("a.ptb", "A3"), "a.ptb_A3");
  EXPECT_EQ(PrintDefFileName("PRINTDEF0", "../../etc\\x"), "PRINTDEF0_etcx");
}

TEST_F(UserPrintTest, DefinitionTextsChooseTheirTables) {
  WritePtb("a.ptb");

  auto t = Service->CreatePrintTable("x\\a.ptb;A3", Grid, nullptr);
  auto* ptb = ObjectAs<TP_GridTable>(t.get());
  ASSERT_NE(ptb, nullptr);
  EXPECT_EQ(ptb->title, "文件表");                 // loaded from the template folder
  EXPECT_EQ(ptb->FTableName, "清单");              // bound to the page printed
  EXPECT_EQ(ptb->FDataTableName, "清单");
  EXPECT_EQ(ptb->DataTable(), Grid);
  EXPECT_EQ(t->GetAttrib("USEDPRINTDEF"), "A3");

  for (const char* def : {"1205", "11205;A4"}) {
    t = Service->CreatePrintTable(def, Grid, nullptr);
    auto* numbered = ObjectAs<TNumberedPrintTable>(t.get());
    ASSERT_NE(numbered, nullptr) << def;
    EXPECT_EQ(numbered->PageTypeNum, std::stoi(SplitPrintDefText(def).PrintPart));
    EXPECT_EQ(numbered->Initials, 1);
    EXPECT_EQ(numbered->DataTable(), Grid);
  }
  EXPECT_EQ(t->GetAttrib("USEDPRINTDEF"), "A4");

  // A page without print file or number falls back to the grid print table.
  t = Service->CreatePrintTable(";", Grid, nullptr);
  ptb = ObjectAs<TP_GridTable>(t.get());
  ASSERT_NE(ptb, nullptr);
  EXPECT_EQ(ptb->FTableName, "清单");
  EXPECT_EQ(ptb->PageTypeNum, 0);
  EXPECT_EQ(t->GetAttrib("USEDPRINTDEF"), "(缺省)");

  t = Service->CreatePrintTable("n_xx", Grid, nullptr);
  auto* gen = ObjectAs<TGenGridPrintTbl>(t.get());
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->FunName, "n_xx");
}

TEST_F(UserPrintTest, FileNamesFollowTheirRules) {
  // Called directly: a grid page gives the grid print table running the named function, a name
  // ending with "$" the page table; both keep the name as their function.
  TP_GridTable* grid = nullptr;
  auto t = Service->CreatePrintTableByFile("清单打印", &Doc, Grid, nullptr);
  ASSERT_NE(grid = ObjectAs<TP_GridTable>(t.get()), nullptr);
  EXPECT_EQ(grid->FFunName, "清单打印");
  EXPECT_EQ(grid->FTableName, "清单");

  // "abc$": the page table, whose macro function does not exist, so it does not initialise;
  // the service then falls back to the grid print table of the page.
  EXPECT_FALSE(Service->CreatePrintTableByFile("abc$", &Doc, Grid, nullptr));
  t = Service->CreatePrintTable("abc$", Grid, nullptr);
  ASSERT_NE(ObjectAs<TP_GridTable>(t.get()), nullptr);

  // Not a grid page: no fallback, nothing to print.
  TDataPageBase plain(&Doc);
  EXPECT_FALSE(Service->CreatePrintTable("abc$", &plain, nullptr));
  EXPECT_FALSE(Service->CreatePrintTable("", nullptr, nullptr));
}

TEST_F(UserPrintTest, PrintNumbersNeedARegisteredPrintTableClass) {
  EXPECT_FALSE(Service->CreatePrintTableByNum(1206, &Doc, Grid, nullptr));  // not a print table
  EXPECT_FALSE(Service->CreatePrintTableByNum(777, &Doc, Grid, nullptr));   // nothing registered
  TNumberedPrintTable::Accept = false;
  EXPECT_FALSE(Service->CreatePrintTableByNum(21205, &Doc, Grid, nullptr));
  // The page's own number is used when the text names none.
  TNumberedPrintTable::Accept = true;
  Grid->SetPrintNum(31205);
  auto t = Service->CreatePrintTable("", Grid, nullptr);
  ASSERT_NE(ObjectAs<TNumberedPrintTable>(t.get()), nullptr);
  EXPECT_EQ(t->PageTypeNum, 31205);
}

TEST_F(UserPrintTest, ReportFilesWithoutDataShowTheReasonAsTitle) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    bool write;
    std::string title;  // "" : an empty title; "@" : the load failure text
  };
  const std::string missing = Templates / "none.pRpt";
  const std::vector<Case> cases = {
      {"none.pRpt", {}, false, "打印定义文件调入失败: " + missing},
      {"empty.pRpt", {}, true, "未定义数据来源: " + (Templates / "empty.pRpt")},
      {"nofunc.pRpt", {"FUNCTION Other(N, F)", "RETURN 1"}, true, ""},
      {"false.pRpt", {"FUNCTION GetPrintData(N, F)", "RETURN 0"}, true, ""},
  };
  for (const Case& c : cases) {
    const std::string file = c.write ? WriteReport(c.name, c.lines) : missing;
    auto t = Service->CreateReportFileTable(file, Grid);
    auto* plain = ObjectAs<TPrintTable>(t.get());
    ASSERT_NE(plain, nullptr) << c.name;
    EXPECT_EQ(plain->Fields.size(), 1u);
    EXPECT_EQ(plain->title, c.title) << c.name;
  }
  // A macro that fails to run names its error.
  auto t = Service->CreateReportFileTable(WriteReport("bad.pRpt", {"FUNCTION GetPrintData(N, F)", "RETURN NOSUCHFUNC(1)"}), Grid);
  ASSERT_NE(ObjectAs<TPrintTable>(t.get()), nullptr);
  EXPECT_NE(ObjectAs<TPrintTable>(t.get())->title, "");
}

TEST_F(UserPrintTest, ReportFileWithDataBecomesAUserDefinedTable) {
  const std::string file =
      WriteReport("data.pRpt", {"FUNCTION GetPrintData(N, F)", "S := DOOBJMETHOD(N, \"setAttribute\", \"Mc\", \"甲\")",
                                "RETURN 1"});
  auto t = Service->CreateReportFileTable(file, Grid);
  auto* table = ObjectAs<printman::TUserDefPrintTable>(t.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->TitleLabel, "data");
  ASSERT_NE(table->TempTable(), nullptr);
  EXPECT_EQ(table->PageTypeNum, table->TempTable()->PageNum());

  // Through a file name of the template folder, too.
  t = Service->CreatePrintTableByFile("x/data.PRPT", &Doc, Grid, nullptr);
  EXPECT_NE(ObjectAs<printman::TUserDefPrintTable>(t.get()), nullptr);
}

TEST_F(UserPrintTest, WindowsAreReachedThroughTheirLaunchers) {
  EXPECT_EQ(MessageOf([&] { Service->ShowPreview(nullptr, true); }), "打印预览不可用");
  EXPECT_EQ(MessageOf([&] { Service->ShowDsgPreview(nullptr, {}, "r.uRpt"); }), "报表预览不可用");
  std::vector<std::string> tables{"a"}, defs{"b"};
  EXPECT_EQ(MessageOf([&] { Service->ShowPrintSelect(&Doc, tables, defs); }), "批量打印不可用");

  std::vector<std::string> seen;
  Bindings().Bind<BPreviewPrintTable>([&](TPrintTableBase* table, bool simple) {
    seen.push_back(table->title + (simple ? ":simple" : ":full") + ":" + table->TitleLabel);
  });
  Bindings().Bind<BPrintSelectLauncher>([&](TDoc* doc, std::vector<std::string>& t, std::vector<std::string>& d,
                                           const std::string& selectFile) {
    seen.push_back((doc == &Doc ? "doc:" : "?:") + t[0] + d[0] + "[" + selectFile + "]");
  });
  WritePtb("a.ptb");
  Service->PreviewPageByDef("a.ptb", Grid, "标题");
  Service->PreviewDataPage(Grid, "a.ptb");
  Service->ShowPrintSelect(&Doc, tables, defs);
  EXPECT_EQ(seen, (std::vector<std::string>{"文件表:full:标题", "文件表:full:", "doc:ab[]"}));

  // Nothing to preview: nothing shown.
  TDataPageBase plain(&Doc);
  Service->PreviewPageByDef("abc$", &plain, "x");
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace

namespace {

TEST_F(UserPrintTest, BatchPageRecordSetsLinesAndTheSpreadsheetSplit) {
  WritePtb("a.ptb");
  TPrnPageAllRec pageAll;
  pageAll.TopDef1 = "左上";
  pageAll.Topdef2 = "右上";
  pageAll.Botdef1 = "左下";
  pageAll.Botdef2 = "_@_NoDefine_@_";
  struct Case {
    bool noSplit;
    std::string force;  // the page attribute "PRINTFORCESPLTPAGE" of the print table
    bool excelNoPaged;
  };
  for (const Case& c : {Case{true, "", true}, Case{true, "TRUE", false}, Case{true, "1", false},
                        Case{true, "否", true}, Case{false, "", false}}) {
    pageAll.ExlNoSpltPage = c.noSplit;
    TP_GridTable ptb(nullptr);
    ptb.FTableName = "SRC";
    ptb.SetAttrib("PRINTFORCESPLTPAGE", c.force);
    ptb.SaveToFile(Templates / "f.ptb");
    auto t = Service->CreatePrintTable("f.ptb", Grid, &pageAll);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ExcelNoPaged(), c.excelNoPaged) << c.noSplit << " " << c.force;
    EXPECT_EQ(t->TopDef1(), "左上");
    EXPECT_EQ(t->TopDef2(), "右上");
    EXPECT_EQ(t->BotDef1(), "左下");
    EXPECT_EQ(t->BotDef2(), "_@_NoDefine_@_");
  }
}

}  // namespace

namespace {

// The program folder moved to a temporary folder for one test; the other folders kept.
class TProgramFolderScope {
public:
  explicit TProgramFolderScope(const std::string& root)
      : FRoot(SysDir().RootPath()), FSystem(SysDir().System()), FMbDef(SysDir().MbDef()), FWork(SysDir().Work()) {
    SysDir().SetRootPath(root);
    Restore();
  }
  ~TProgramFolderScope() {
    SysDir().SetRootPath(FRoot);
    Restore();
  }

private:
  void Restore() {
    SysDir().SetSystem(FSystem);
    SysDir().SetMbDef(FMbDef);
    SysDir().SetWork(FWork);
  }
  std::string FRoot, FSystem, FMbDef, FWork;
};

class PrintDefinitionTest : public UserPrintTest {
protected:
  void SetUp() override {
    UserPrintTest::SetUp();
    Program = std::make_unique<TProgramFolderScope>(ProgramDir.Path() + "/");
    Warnings = BindNew<BWarningBoxes, report_test::TRecordingWarningBox>();
    // The service takes the program folder and the warning box of the stores when it is made.
    Service = ComPtr<TUserPrint>(new TUserPrint);
  }
  void TearDown() override {
    Program.reset();
    UserPrintTest::TearDown();
  }
  // A named definition beside the program and its template script in the system folder.
  void Definition(const std::string& printName, const std::string& defName, const std::string& script) {
    TPrnDefRec def;
    def.Title = "定义";
    def.SaveToXMLFile(ProgramDir / (printName + "_" + defName));
    Setup.WriteSystemFile(printName + ".mas", script);
  }
  // Whether any temporary macro file exists in the folders the program uses.
  bool TempMacroAnywhere() const {
    for (const std::string& folder : {ProgramDir.Path(), Setup.Folders.Root.Path(), Templates.Path(),
                                      fs::current_path().string()})
      for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find("TempMac") != std::string::npos) return true;
    return false;
  }

  TempFolder ProgramDir;
  std::unique_ptr<TProgramFolderScope> Program;
  std::shared_ptr<report_test::TRecordingWarningBox> Warnings;
};

TEST_F(PrintDefinitionTest, NamedDefinitionIsCompiledInMemoryAndAttached) {
  WritePtb("a.ptb");
  Definition("a.ptb", "A3", "FUNCTION DEFMARK()\nRETURN 7\n");
  auto t = Service->CreatePrintTable("x\\a.ptb;A3", Grid, nullptr);
  ASSERT_NE(ObjectAs<TP_GridTable>(t.get()), nullptr);
  EXPECT_EQ(t->GetAttrib("USEDPRINTDEF"), "A3");
  ASSERT_NE(t->ObjMacro(), nullptr);
  EXPECT_GT(t->ObjMacro()->Macro()->GetFuncEnter("DEFMARK"), 0);
  EXPECT_EQ(t->DataTable(), Grid);
  EXPECT_TRUE(Warnings->Texts.empty());
  EXPECT_FALSE(TempMacroAnywhere());

  // Another definition name finds no file: the table prints with its own macro.
  t = Service->CreatePrintTable("a.ptb;A4", Grid, nullptr);
  EXPECT_EQ(t->ObjMacro()->Macro()->GetFuncEnter("DEFMARK"), 0);
  EXPECT_EQ(t->GetAttrib("USEDPRINTDEF"), "A4");
}

TEST_F(PrintDefinitionTest, DefinitionThatDoesNotCompileIsReportedNotAttached) {
  WritePtb("a.ptb");
  Definition("a.ptb", "坏", "FUNCTION DEFMARK(\nRETURN 7\n");
  auto t = Service->CreatePrintTable("a.ptb;坏", Grid, nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->ObjMacro()->Macro()->GetFuncEnter("DEFMARK"), 0);
  ASSERT_EQ(Warnings->Texts.size(), 1u);
  EXPECT_NE(Warnings->Texts[0].find("a.ptb_坏"), std::string::npos) << Warnings->Texts[0];
  EXPECT_FALSE(TempMacroAnywhere());
}

TEST_F(PrintDefinitionTest, NumberAndDefaultTablesLookUpPrintDefNames) {
  // Each definition's script does not compile, so the message names the file looked up.
  Definition("PRINTDEF11205", "(缺省)", "FUNCTION X(\n");
  Definition("PRINTDEF0", "(缺省)", "FUNCTION Y(\n");
  Definition("PRINTDEF0", "etcpasswd", "FUNCTION Z(\n");
  Service->CreatePrintTable("11205", Grid, nullptr);
  Service->CreatePrintTable(";", Grid, nullptr);
  // Folder parts and ".." never leave the program folder.
  Service->CreatePrintTable(";../../etc/passwd", Grid, nullptr);
  ASSERT_EQ(Warnings->Texts.size(), 3u);
  EXPECT_NE(Warnings->Texts[0].find("PRINTDEF11205_(缺省)"), std::string::npos) << Warnings->Texts[0];
  EXPECT_NE(Warnings->Texts[1].find("PRINTDEF0_(缺省)"), std::string::npos) << Warnings->Texts[1];
  EXPECT_NE(Warnings->Texts[2].find(ProgramDir / "PRINTDEF0_etcpasswd"), std::string::npos) << Warnings->Texts[2];
}

}  // namespace

namespace {

// A print data source that answers a fixed text and records the table it was given.
struct TFixedSource {
  static inline std::string Text;
  static inline TBaseTable* Table = nullptr;
  static printman::TPrintData Create(TBaseTable* tbl, const printman::TUserDefReportBase&, const TPrintEnv&) {
    Table = tbl;
    printman::TPrintData data;
    data.Text = Text;
    return data;
  }
  static inline const printman::TPrintDataSourceClass Class{"TFixedSource", &Create};
};

class CatalogueReportTest : public UserPrintTest {
protected:
  void SetUp() override {
    UserPrintTest::SetUp();
    report_test::RegisterReportClass();
    RegisterPrintManServices(WindsorContainer());
    Bindings().Bind<printman::BPrintDataSourceClass>(&TFixedSource::Class);
    printman::TUserDefReportBase t(nullptr);
    t.Title = "目录报表";
    t.XgTable = "清单";
    ASSERT_TRUE(t.SaveReportToFile(File));
    // A template loaded from its file is named by the file: its page setup follows the name.
    t.FileName = File;
    PageNum = t.PageNum();
  }
  std::string File = Templates / "目录报表.pRpt";
  int32_t PageNum = 0;
};

TEST_F(CatalogueReportTest, DataOfTheSourceBecomesTheReportTable) {
  TFixedSource::Text = "<VqDataPacket><Item Mc=\"甲\"/></VqDataPacket>";
  TPrintDataNode node;
  TPrnPageAllRec pageAll;
  pageAll.TopDef1 = "批量";
  auto table = Service->CreateDsgReportTable(File, node, &Doc, &pageAll);
  ASSERT_TRUE(table);
  ASSERT_TRUE(node);
  EXPECT_EQ(node.Node.Name(), "VqDataPacket");
  EXPECT_EQ(TFixedSource::Table, Grid);  // the template's source table of the document
  EXPECT_EQ(table->PageTypeNum, PageNum);
  EXPECT_EQ(table->TitleLabel, "目录报表");
  EXPECT_DOUBLE_EQ(table->DoubleLineWidth, 2 * table->SingleLineWidth);
  EXPECT_EQ(table->TopDef1(), "批量");
  // The table prints on its template's paper, from page 1; the page-setup file is not written.
  TPageInfo paper;
  table->GetPageSetup(paper);
  EXPECT_EQ(paper.StartPageNum, 1);
  EXPECT_FALSE(platform::IniFile(PageSetupFileName()).SectionExists(PageSetupSection(PageNum)));
  // Other tables keep their own widths.
  TP_GridTable other(nullptr);
  EXPECT_DOUBLE_EQ(other.DoubleLineWidth, 0.15);
}

TEST_F(CatalogueReportTest, TextWithoutDataRootGivesNoTable) {
  for (const char* text : {"<Other/>", "not xml <", ""}) {
    TFixedSource::Text = text;
    TPrintDataNode node;
    EXPECT_FALSE(Service->CreateDsgReportTable(File, node, &Doc, nullptr)) << text;
    EXPECT_FALSE(node) << text;
  }
  // The report preview then shows the template without a table.
  std::vector<std::string> seen;
  Bindings().Bind<BPreviewReport>([&](TPrintTableBase* table, const TPrintDataNode& node, const std::string& file) {
    seen.push_back(std::string(table ? "table" : "none") + (node ? ":data:" : ":nodata:") + file);
  });
  Service->PreviewDsgReport(File, &Doc);
  EXPECT_EQ(seen, std::vector<std::string>{"none:nodata:" + File});
}

TEST_F(CatalogueReportTest, SourcePageOfAnotherClassIsRefused) {
  auto page = std::make_unique<TDataPageBase>(&Doc);
  page->TableName = "清单";
  Doc.DeleteTable(Grid);
  Doc.AddTable(std::move(page));
  TFixedSource::Text = "<VqDataPacket/>";
  TPrintDataNode node;
  EXPECT_NE(MessageOf([&] { Service->GetDsgReportData(File, &Doc, node); }), "");
  EXPECT_FALSE(node);
}

}  // namespace
