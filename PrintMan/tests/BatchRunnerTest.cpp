// The batch run over recording fakes: numbering, copies, first-pass reports, the contents
// index, the PDF outline (read back with qpdf and pdftotext), failures, stop, and workbooks
// through the real spreadsheet server (read back with xlrd and openpyxl).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>

#include "BatchTestSupport.h"
#include "PrintMan/batch/HeaderFooter.h"
#include "PrintMan/reports/ReportItems.h"
#include "platform/com/ComRegistry.h"
#include "platform/objects/Guid.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/GuiApp.h"
#include "testsupport/HungLimit.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;
using namespace batch_test;

namespace {

// Runs a command line tool to its end and returns its standard output. The wait is bounded, so a
// hung tool fails the expectation instead of blocking the test run; a tool that cannot be started
// fails it too, since waitForFinished then returns false.
std::string RunRunnerTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(testing_support::kHungAfterMs)) << program.toStdString();
  return process.readAllStandardOutput().toStdString();
}

// The outline of a PDF as "title@page" lines, children indented by two blanks.
std::string Outline(const std::string& file) {
  // Output that is not JSON parses to an empty object, so the outline comes back as an empty
  // string and the caller's comparison fails with a readable difference.
  QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                 RunRunnerTool("qpdf", {"--json", "--json-key=outlines", QString::fromStdString(file)})))
                         .object();
  std::string out;
  // A std::function, because the lambda has to call itself for the children. Each item is written
  // before its children, so the lines keep the order of the outline.
  std::function<void(const QJsonArray&, const std::string&)> walk = [&](const QJsonArray& items, const std::string& indent) {
    for (const QJsonValue& v : items) {
      QJsonObject o = v.toObject();
      // toInt gives 0 when the position is absent, so an item without a target page shows as "@0".
      out += indent + o["title"].toString().toStdString() + "@" + std::to_string(o["destpageposfrom1"].toInt()) + "\n";
      walk(o["kids"].toArray(), indent + "  ");
    }
  };
  walk(root["outlines"].toArray(), "");
  return out;
}

// Counts folders as well as files, at any depth: three folders with four workbooks in them give 7.
int FilesIn(const std::string& folder) {
  return static_cast<int>(std::distance(fs::recursive_directory_iterator(folder), fs::recursive_directory_iterator()));
}

// Sets up recording fakes around a real runner. A test fills FSelection, gets a runner from
// Runner, calls RunBatch and then reads what happened from FLog, FProgress and FPrinter. The
// runner and the fake print service work on the fixture's own selection and log, so a test may
// still change the selection's settings after the runner was made.
class BatchRun : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGuiApp();
    FProgress = std::make_shared<TRecordingProgress::TState>();
    // Each progress window made by the factory writes into the one shared state, so the test can
    // still read it after the run has closed the window.
    Bindings().Bind<BDblProgressFactory>([state = FProgress] { return std::make_unique<TRecordingProgress>(state); });
    FPrinter = ComPtr<TRecordingPrinter>(new TRecordingPrinter);
  }

  // A runner over the selection whose print service makes `recipes`.
  std::unique_ptr<TTestRunner> Runner(std::map<std::string, TTableRecipe> recipes) {
    // Each call makes a new print service, but the log stays the same object, so a test that makes
    // several runs has to clear it itself if it compares log lines.
    FPrint = ComPtr<TFakePrint>(new TFakePrint(std::move(recipes), FLog));
    auto runner = std::make_unique<TTestRunner>(FSelection);
    runner->Print = ComPtr<IPrint>(FPrint.Get());
    runner->Printer = ComPtr<IPrintDevice>(FPrinter.Get());
    return runner;
  }
  // Two reports of 3 and 5 pages in one document.
  std::unique_ptr<TTestRunner> ThreeAndFive() {
    TDoc* doc = FProject.Add("工程", 1);
    FSelection.Rows = {HeadingRow(doc), ReportRow(&FRecs[0], doc, "表一", "a"), ReportRow(&FRecs[1], doc, "表二", "b")};
    // A recipe is found by the report's definition with a semicolon after it: the row with "a"
    // takes "a;". The recipe gives the table's text and its number of pages.
    return Runner({{"a;", {"表一", 3}}, {"b;", {"表二", 5}}});
  }

  TProject FProject;
  TFakeSelection FSelection;
  TPrintLog FLog;
  ComPtr<TFakePrint> FPrint;
  std::shared_ptr<TRecordingProgress::TState> FProgress;
  ComPtr<TRecordingPrinter> FPrinter;
  // These serve as distinct record addresses; the tests compare the pointers and do not use the
  // numbers.
  int FRecs[8] = {};
  testing_support::TempFolder FFolder;
};

// The base is the start number less one plus the pages of the reports before. With start 10 the
// first report has base 9 and the second 9 + 3 = 12. The total is 3 + 5 = 8 unless a total above
// zero is typed; a typed 0 falls back to 8. Without numbering across reports base and total are
// -1, yet the running total is still counted as 8.
TEST_F(BatchRun, PageNumberingAcrossReports) {
  struct Case {
    bool all;
    int32_t start;
    bool typed;
    int32_t typedTotal;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {true, 1, false, 0, {"表一 base=0 total=8 连续总页数=8", "表二 base=3 total=8 连续总页数=8"}},
      {true, 10, false, 0, {"表一 base=9 total=8 连续总页数=8", "表二 base=12 total=8 连续总页数=8"}},
      {true, 1, true, 20, {"表一 base=0 total=20 连续总页数=20", "表二 base=3 total=20 连续总页数=20"}},
      {true, 1, true, 0, {"表一 base=0 total=8 连续总页数=8", "表二 base=3 total=8 连续总页数=8"}},
      {false, 10, false, 0, {"表一 base=-1 total=-1 连续总页数=8", "表二 base=-1 total=-1 连续总页数=8"}},
  };
  auto runner = ThreeAndFive();
  for (const Case& c : cases) {
    // One runner and one log serve all the cases; without clearing, the lines of earlier cases
    // would be compared too.
    FLog.Lines.clear();
    runner->Options.CBAllEx = c.all;
    runner->Options.StartNumEx = c.start;
    runner->Options.chkAutoPagesEx = c.typed;
    runner->Options.edTotalEx = c.typedTotal;
    runner->RunBatch("", btPrinter, 0);
    EXPECT_EQ(FLog.Lines, c.lines) << c.all << " " << c.start << " " << c.typedTotal;
  }
}

TEST_F(BatchRun, PrinterCopiesPrintWholeSetsInOrder) {
  auto runner = ThreeAndFive();
  runner->Options.FPrintNums = 3;
  runner->RunBatch("", btPrinter, 0);
  std::vector<std::string> names;
  // A log line begins with the table's name and a blank, so cutting at the first blank leaves the
  // name.
  for (const std::string& line : FLog.Lines) names.push_back(line.substr(0, line.find(' ')));
  // Copies are collated: the whole set is printed three times, not each report three times in a
  // row.
  EXPECT_EQ(names, (std::vector<std::string>{"表一", "表二", "表一", "表二", "表一", "表二"}));
  EXPECT_EQ(FProgress->Shown.MasterMax, 2 * 5);
  EXPECT_EQ(FProgress->Shown.Title, "输出到打印机");
  EXPECT_NE(std::find(FProgress->Texts.begin(), FProgress->Texts.end(), "正在打印第3套报表数据..."), FProgress->Texts.end());
  ASSERT_FALSE(FPrinter->Orientations.empty());
  EXPECT_EQ(FPrinter->Orientations.front(), kPortrait) << "the printer is set to portrait first";
  EXPECT_TRUE(FProgress->Closed);
  // One job for the run; every copy of every report begins its document inside it.
  EXPECT_EQ(FPrinter->Jobs, 1);
  // The job itself counts as one begun document and 2 reports by 3 copies add six, which makes 7.
  EXPECT_EQ(FPrinter->Docs, 1 + 6) << "every copy of every report on the printer";
  EXPECT_EQ(FPrinter->Depth, 0) << "the job ended";
  // Six printed reports have five changes between them. It is a lower bound, so page breaks inside
  // a report may add to it.
  EXPECT_GE(FPrinter->NewPages, 5) << "each report after the first starts on a new page";
}

// A definition counts as first-pass when it is made of digits alone and ends in 4001. Letters
// before or after it, or a file extension in either case, rule it out.
TEST_F(BatchRun, FirstPassReports) {
  struct Case {
    const char* def;
    bool first;
  };
  const Case cases[] = {{"4001", true},   {"14001", true}, {"04001", true}, {"4001.PTB", false}, {"4001.ptb", false},
                        {"A4001", false}, {"4002", false}, {"", false},     {"4001x", false}};
  for (const Case& c : cases) {
    TBatchRow row;
    row.PrintDef = c.def;
    EXPECT_EQ(TBatchRunner::IsFirstPassReport(row), c.first) << c.def;
  }
  // First-pass rows are laid out before the others; one without a table is dropped.
  TDoc* doc = FProject.Add("工程", 1);
  FSelection.Rows = {ReportRow(&FRecs[0], doc, "普通", "n"), ReportRow(&FRecs[1], doc, "封面", "4001"),
                     ReportRow(&FRecs[2], doc, "无表", "14001")};
  // The table name is unknown, so the row is dropped before the print service is asked: no call
  // for 14001 appears in the log below.
  FSelection.Rows[2].RefTable = "NOSUCH";
  auto runner = Runner({{"n;", {"普通", 2}}, {"4001;", {"封面", 1}}});
  runner->RunBatch("", btPrinter, 0);
  // The order shows the passes. Layout takes the first-pass report 4001 and then n; output takes
  // them again in the order of the selection, n and then 4001.
  EXPECT_EQ(FLog.Calls, (std::vector<std::string>{"CreatePrintTable 4001; pageAll", "CreatePrintTable n; pageAll",
                                                  "CreatePrintTable n; pageAll", "CreatePrintTable 4001; pageAll"}));
  ASSERT_EQ(FLog.Lines.size(), 2u);
  // The page total 3 is the 2 pages of the ordinary report plus the 1 page of the cover, so
  // first-pass reports are counted too.
  EXPECT_EQ(FLog.Lines[0], "普通 base=-1 total=-1 连续总页数=3");
}

TEST_F(BatchRun, NothingTickedShowsTheMessageOnly) {
  auto box = BindNew<BMessageBox, TRecordingMessageBox>();
  TDoc* doc = FProject.Add("工程", 1);
  FSelection.Rows = {HeadingRow(doc), ReportRow(&FRecs[0], doc, "表一", "a")};
  FSelection.Rows[1].Checked = false;
  // No recipes are needed, as the run has to give up before it asks for a table.
  auto runner = Runner({});
  EXPECT_FALSE(runner->RunBatch("", btPdf, 0));
  ASSERT_EQ(box->Calls().size(), 1u);
  EXPECT_EQ(box->Calls()[0].Text, "请勾选相应的工程和报表!");
  EXPECT_EQ(FProgress->Shown.Caption, "") << "no progress window";
  EXPECT_EQ(FilesIn(FFolder.Path()), 0);
}

// SetWholeView fills two lists from the same rows. Rows keeps the ticked reports, here two. Index
// keeps the headings as well, here two and two; the unticked report and the row of another kind
// are in neither.
TEST_F(BatchRun, ContentsIndexOfTheWholeView) {
  TDoc* a = FProject.Add("工程", 0);
  TDoc* b = FProject.Add("1号楼", 1);
  FSelection.Rows = {HeadingRow(a, 0), HeadingRow(b, 1), ReportRow(&FRecs[0], b, "表一", "a", 2),
                     ReportRow(&FRecs[1], b, "表二", "b", 9)};
  FSelection.Rows.push_back(ReportRow(&FRecs[2], b, "未选", "c", 2));
  FSelection.Rows.back().Checked = false;
  FSelection.Rows.push_back(HeadingRow(nullptr, 1));
  FSelection.Rows.back().RowKind = 2;  // neither report nor heading
  TBatchRequest request;
  SetWholeView(request, FSelection.Rows);
  const std::vector<TBatchRow>& rows = request.Rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].ReportName, "表二");
  const auto& index = request.Index;
  ASSERT_EQ(index.size(), 4u);
  EXPECT_EQ(index[0].Name, "工程");
  // A heading has no print record; this tells it apart from a report in the index.
  EXPECT_EQ(index[0].PrintRec, nullptr);
  EXPECT_EQ(index[1].Name, "1号楼");
  // The indent follows the row's level: level 2 gives two blanks, while level 9 below runs into
  // the limit of ten.
  EXPECT_EQ(index[2].Name, "  表一");
  EXPECT_EQ(index[2].PrintRec, &FRecs[0]);
  EXPECT_EQ(index[3].Name, std::string(10, ' ') + "表二") << "at most 10 blanks";
}

// BatchRowOf turns a tree record into the row that the batch works on. The row keeps a pointer to
// the record, so the record has to outlive it. FileNameEx is the root folder and the file name put
// together: "/r/" and "表一.uRpt" give "/r/表一.uRpt".
TEST_F(BatchRun, TreeRecordsBecomeWholeViewRows) {
  TDoc* doc = FProject.Add("工程", 1);
  TPrintTreeTblRec rec;
  rec.rtype = dtData;
  rec.deep = 3;
  rec.CheckBox = true;
  rec.ReportName = "表一";
  rec.PrintDef = "4001";
  rec.PrintDefEx = "A3";
  rec.RefTable = "QDB";
  rec.RootDir = "/r/";
  rec.FileName = "表一.uRpt";
  rec.Doc = doc;
  rec.PrintTblType = 2;
  const TBatchRow row = BatchRowOf(rec);
  EXPECT_EQ(row.Rec, &rec);
  EXPECT_EQ(row.RowKind, kRowKindData);
  EXPECT_EQ(row.Level, 3);
  EXPECT_TRUE(row.Checked);
  EXPECT_EQ(row.ReportName + "|" + row.PrintDef + "|" + row.PrintDefEx + "|" + row.RefTable + "|" + row.FileNameEx,
            "表一|4001|A3|QDB|/r/表一.uRpt");
  EXPECT_EQ(row.Doc, doc);
  EXPECT_EQ(row.PrintTblType, 2);
  EXPECT_TRUE(TBatchRunner::IsFirstPassReport(row));
}

TEST_F(BatchRun, HeaderFooterSettingsReachEveryTable) {
  auto runner = ThreeAndFive();
  // Written after the runner was made and before the run, so the settings are picked up when
  // RunBatch starts its work and not at construction.
  WriteHeaderFooter(FSelection.Attribs, "PF_CENTER", "共%连续总页数%页");
  WriteHeaderFooter(FSelection.Attribs, "PT_LEFT", "工程名称");
  runner->RunBatch("", btPrinter, 0);
  // One entry for each of the two tables, footer before header. The placeholder arrives as it was
  // typed; putting the number in is left to the print service.
  EXPECT_EQ(FLog.Heads, (std::vector<std::string>{"共%连续总页数%页|工程名称", "共%连续总页数%页|工程名称"}));
  // The page-wide record was handed to the print service on every call.
  for (const std::string& call : FLog.Calls) EXPECT_NE(call.find("pageAll"), std::string::npos) << call;
}

// -- PDF ----------------------------------------------------------------------------------------

TEST_F(BatchRun, PdfHasOneOutlineItemPerProjectRunAndOnePerReport) {
  TDoc* a = FProject.Add("A区", 1);
  TDoc* b = FProject.Add("B区", 1);
  // There are no heading rows: the outline takes its project items from the documents of the
  // reports. The last report returns to A区 after B区, which must open a second A区 item instead of
  // extending the first.
  FSelection.Rows = {ReportRow(&FRecs[0], a, "封面", "c"), ReportRow(&FRecs[1], a, "大表", "m"),
                     ReportRow(&FRecs[2], b, "清单", "q"), ReportRow(&FRecs[3], a, "汇总", "s")};
  auto runner = Runner({{"c;", {"封面页", 1}}, {"m;", {"合并页表", 1, 2}}, {"q;", {"平整场地", 2}}, {"s;", {"汇总页", 1}}});
  const std::string file = FFolder / "批量.pdf";
  runner->RunBatch(file, btPdf, 0);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(FilesIn(FFolder.Path()), 1) << "no aside file";
  // The pages add up over the recipes: 封面 takes page 1, 大表 has one page that is two sheets wide
  // and takes 2 and 3, 清单 takes 4 and 5, so 汇总 starts on 6.
  EXPECT_EQ(Outline(file), "A区@1\n  封面@1\n  大表@2\nB区@4\n  清单@4\nA区@6\n  汇总@6\n");
  const std::string text = RunRunnerTool("pdftotext", {QString::fromStdString(file), "-"});
  EXPECT_NE(text.find("平整场地 第2页"), std::string::npos) << text;
  EXPECT_NE(text.find("合并页表 第1页-2"), std::string::npos) << text;
  EXPECT_EQ(FProgress->Shown.MasterMax, 16);
  EXPECT_EQ(FPrinter->Docs, 0) << "the PDF run draws on its own device only";
  EXPECT_EQ(FPrinter->NewPages, 0);
}

// The outline nests as the project does: the construction project, its single projects, their
// unit projects, each with its reports. Documents of one name in the project get titles of
// their own, by their parent's name, also in a run that prints only one of them (as its forms
// name it); a document printed without its parent's reports still stands under it.
TEST_F(BatchRun, PdfOutlineNestsProjectSingleAndUnitProjects) {
  // The order of adding matters: the number is the level, and a document belongs to the nearest
  // one before it with a lower level. So the first 建筑 stands under 1#楼 and the second under 2#楼.
  TDoc* project = FProject.Add("工程", 0);
  TDoc* one = FProject.Add("1#楼", 1);
  TDoc* building1 = FProject.Add("建筑", 2);
  TDoc* electric = FProject.Add("电气", 2);
  TDoc* two = FProject.Add("2#楼", 1);
  TDoc* building2 = FProject.Add("建筑", 2);
  // Kept const and copied into each call, because Runner moves its own copy into the print service
  // and the map is used for two runs.
  const std::map<std::string, TTableRecipe> recipes = {
      {"c;", {"封面页", 1}}, {"s;", {"汇总页", 1}}, {"q;", {"清单页", 1}}};
  const std::string file = FFolder / "批量.pdf";
  FSelection.Rows = {ReportRow(&FRecs[0], project, "封面", "c"), ReportRow(&FRecs[1], one, "汇总", "s"),
                     ReportRow(&FRecs[2], building1, "清单", "q"), ReportRow(&FRecs[3], electric, "清单", "q"),
                     ReportRow(&FRecs[4], two, "汇总", "s"),        ReportRow(&FRecs[5], building2, "清单", "q")};
  Runner(recipes)->RunBatch(file, btPdf, 0);
  // A parent item points to the first page printed below it. Both 建筑 documents get their parent's
  // name in front, while 电气, which is unique, keeps its plain name.
  EXPECT_EQ(Outline(file),
            "工程@1\n  封面@1\n  1#楼@2\n    汇总@2\n    1#楼－建筑@3\n      清单@3\n    电气@4\n      清单@4\n"
            "  2#楼@5\n    汇总@5\n    2#楼－建筑@6\n      清单@6\n");
  FSelection.Rows = {ReportRow(&FRecs[2], building1, "清单", "q"), ReportRow(&FRecs[5], electric, "清单", "q")};
  Runner(recipes)->RunBatch(file, btPdf, 0);
  // The second run replaces the same file. 工程 and 1#楼 have no report of their own here, so they
  // point to page 1, where their first descendant starts.
  EXPECT_EQ(Outline(file), "工程@1\n  1#楼@1\n    1#楼－建筑@1\n      清单@1\n    电气@2\n      清单@2\n");
}

TEST_F(BatchRun, FailureDuringOutputReachesTheCallerAndLeavesNoFile) {
  TDoc* a = FProject.Add("A区", 1);
  FSelection.Rows = {ReportRow(&FRecs[0], a, "好表", "g"), ReportRow(&FRecs[1], a, "坏表", "f")};
  // The last value in the recipe makes the table fail while it is printed, after the good report
  // has already been drawn.
  auto runner = Runner({{"g;", {"好表", 2}}, {"f;", {"坏表", 1, 1, true}}});
  const std::string file = FFolder / "批量.pdf";
  try {
    runner->RunBatch(file, btPdf, 0);
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "打印失败: 坏表");
  }
  // Neither the target file nor a half-written aside file may stay behind.
  EXPECT_EQ(FilesIn(FFolder.Path()), 0);
  EXPECT_TRUE(FProgress->Closed);
  EXPECT_EQ(FPrinter->Docs, 0);
  // The running state has to be given up on failure as well; otherwise the runner would refuse the
  // next run as a second one.
  EXPECT_FALSE(runner->Running());
}

TEST_F(BatchRun, SecondRunWhileOneIsGoingIsRefused) {
  auto runner = ThreeAndFive();
  std::string refused;
  // The callback fires from inside the outer run, which is how the test gets a second call in
  // while the first is going. Once a result is noted, later callbacks return at once.
  FProgress->OnMaster = [&] {
    if (!refused.empty()) return;
    try {
      runner->RunBatch("", btPrinter, 0);
      refused = "ran";
    } catch (const Exception& e) {
      refused = e.Message();
    }
  };
  runner->RunBatch("", btPrinter, 0);
  EXPECT_EQ(refused, kMsgBatchRunning);
  // The refused call must leave the outer run alone: both reports are still printed, each of them
  // once.
  EXPECT_EQ(FLog.Lines.size(), 2u);
}

TEST_F(BatchRun, StopEndsAfterTheReportAtHand) {
  auto runner = ThreeAndFive();
  FProgress->StopAfter = 2;  // pass 1 checks twice, pass 2 stops after its first row
  runner->RunBatch("", btPrinter, 0);
  // The stop came during layout, so the output pass did not begin and nothing was printed.
  EXPECT_TRUE(FLog.Lines.empty());
  EXPECT_EQ(FLog.Calls.size(), 1u) << "pass 2 made one table, then stopped";
  EXPECT_TRUE(FProgress->Closed);
}

// -- Workbooks through the spreadsheet server -------------------------------------------------------

class BatchRunExcel : public BatchRun {
protected:
  // The base set-up goes first, as it makes the fakes. The registration then lets the spreadsheet
  // server be found by its class id. If it fails, the ASSERT keeps the test body from running.
  void SetUp() override {
    BatchRun::SetUp();
    platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                            TABULEX_LIBRARY_PATH};
    ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  }
  // The two single projects are added once, however many runs a test makes of them.
  std::unique_ptr<TTestRunner> TwoProjects() {
    // Documents of one name are told apart by changed titles or folder names, so adding A区 again
    // for a second run could change the sheet names that the test expects.
    if (!FAreaA) {
      FAreaA = FProject.Add("A区", 1);
      FAreaB = FProject.Add("B区", 1);
    }
    TDoc* a = FAreaA;
    TDoc* b = FAreaB;
    FSelection.Rows = {HeadingRow(a), ReportRow(&FRecs[0], a, "封面", "c"), ReportRow(&FRecs[1], a, "清单", "q"),
                       HeadingRow(b), ReportRow(&FRecs[2], b, "封面", "c")};
    return Runner({{"c;", {"封面页", 1}}, {"q;", {"平整场地", 2}}});
  }
  TDoc* FAreaA = nullptr;
  TDoc* FAreaB = nullptr;
};

TEST_F(BatchRunExcel, MergedWorkbooksHaveTheContentsSheetFirst) {
  for (const char* name : {"批量.xls", "批量.xlsx"}) {
    // Assigning an empty log keeps the same object, so the next runner writes to the log that the
    // fixture holds.
    FLog = {};
    FSelection.Rows.clear();
    auto runner = TwoProjects();
    const std::string file = FFolder / name;
    runner->RunBatch(file, btExcel, bmMerged);
    ASSERT_TRUE(fs::exists(file)) << name;
    std::string out;
    // ".xlsx" does not end with ".xls", so this one check tells the two formats apart.
    const bool xls = std::string(name).ends_with(".xls");
    // The two scripts print the same facts for their format. xlrd counts rows and columns from 0
    // and openpyxl from 1, so (0, 1) and (1, 2) are both cell B1, and the contents lines start in
    // the third row. Links are printed by the openpyxl script alone.
    const char* script = xls ? R"(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1])
print('|'.join(wb.sheet_names()))
ws = wb.sheet_by_index(0)
print(ws.cell_value(0, 1))
for r in range(2, ws.nrows):
    print(ws.cell_value(r, 1), ws.cell_value(r, 2))
print('text', any('平整场地' in str(c.value) for s in wb.sheets()[1:] for row in s.get_rows() for c in row))
)"
                             : R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print('|'.join(wb.sheetnames))
ws = wb.worksheets[0]
print(ws.cell(1, 2).value)
for r in range(3, ws.max_row + 1):
    c = ws.cell(r, 3)
    print(ws.cell(r, 2).value, c.value, c.hyperlink.location if c.hyperlink is not None else '')
print('text', any('平整场地' in str(c.value) for s in wb.worksheets[1:] for row in s.iter_rows() for c in row))
)";
    ASSERT_EQ(testing_support::RunPython(script, {file}, out), 0) << out;
    EXPECT_NE(out.find("目录|封面【A区】|清单【A区】|封面【B区】"), std::string::npos) << name << "\n" << out;
    EXPECT_NE(out.find("目  录"), std::string::npos) << out;
    EXPECT_NE(out.find("text True"), std::string::npos) << out;
    if (!xls) {
      // Headings take a number but no link, hence the blank at the end of the line. A区 is 1, its
      // reports are 2 and 3, B区 is 4, so the second cover is 5. The extra blanks before 封面 are its
      // indent in the index.
      EXPECT_NE(out.find("1 A区 \n"), std::string::npos) << out;
      EXPECT_NE(out.find("2   封面 '封面【A区】'!B1"), std::string::npos) << out;
      EXPECT_NE(out.find("5   封面 '封面【B区】'!B1"), std::string::npos) << out;
    }
  }
}

// A report longer than a sheet of the binary format holds (65,536 rows) goes on over a
// continuation sheet; the reports after it keep their sheets and the contents sheet links the
// report's first sheet.
TEST_F(BatchRunExcel, AReportLongerThanAnXlsSheetContinuesOnTheNextSheet) {
  TDoc* a = FProject.Add("A区", 1);
  FSelection.Rows = {HeadingRow(a), ReportRow(&FRecs[0], a, "清单", "q"), ReportRow(&FRecs[1], a, "封面", "c")};
  // 70 pages of 1000 rows make 70,000 rows, more than the 65,536 that fit on one sheet.
  TTableRecipe bill{"平整场地", 70};
  bill.Rows = 1000;
  auto runner = Runner({{"q;", bill}, {"c;", {"封面页", 1}}});
  const std::string file = FFolder / "长清单.xls";
  runner->RunBatch(file, btExcel, bmMerged);
  ASSERT_TRUE(fs::exists(file));
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1])
print('|'.join(wb.sheet_names()))
print([ws.nrows <= 65536 for ws in wb.sheets()])
pages = [c.value for ws in wb.sheets()[1:3] for row in ws.get_rows() for c in row if str(c.value).startswith('平整场地')]
print(len(pages), pages[0], pages[-1], wb.sheets()[2].cell_value(0, 1))
print([h.textmark for h in wb.sheet_by_index(0).hyperlink_list])
)",
                                       {file}, out),
            0)
      << out;
  // The break falls between pages: 65 pages fill 65,000 rows and page 66 would end at row 66,000,
  // so it opens the second sheet. All 70 pages are found, and the contents sheet has two links,
  // none of them to the continuation sheet.
  EXPECT_EQ(out,
            "目录|清单【A区】|清单【A区】 (2)|封面【A区】\n"
            "[True, True, True, True]\n"
            "70 平整场地 第1页 平整场地 第70页 平整场地 第66页\n"
            "[\"'清单【A区】'!B1\", \"'封面【A区】'!B1\"]\n");
}

TEST_F(BatchRunExcel, StopInPassTwoSavesTheWorkbookWithoutContents) {
  auto runner = TwoProjects();
  // Pass 1 uses one check for each of the three reports, so the stop falls into pass 2, before any
  // report reaches the workbook.
  FProgress->StopAfter = 4;
  const std::string file = FFolder / "停止.xlsx";
  runner->RunBatch(file, btExcel, bmMerged);
  ASSERT_TRUE(fs::exists(file));
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(len(wb.sheetnames), wb.worksheets[0].cell(1, 2).value)
)",
                                       {file}, out),
            0)
      << out;
  // The one sheet left has nothing in B1, where a contents sheet would have its title and a report
  // its first text.
  EXPECT_EQ(out, "1 None\n");
}

// The folders follow the levels below the construction project, which gets no folder of its own. A
// second document of one name gets "-1" on its folder, a second report of one name in a folder
// gets "_1" on its file, and the blank in "工程 概况" is dropped.
TEST_F(BatchRunExcel, PerReportFilesInProjectFolders) {
  FProject.Add("工程", 0);
  FProject.Add("A区", 1);
  TDoc* u1 = FProject.Add("1号楼", 2);
  TDoc* u2 = FProject.Add("1号楼", 2);
  FSelection.Rows = {ReportRow(&FRecs[0], u1, "封面", "c"), ReportRow(&FRecs[1], u1, "封面", "c"),
                     ReportRow(&FRecs[2], u2, "工程 概况", "c"), ReportRow(&FRecs[3], u2, "汇总", "c")};
  // A report of this type is saved directly in the base folder, not in the folder of its project.
  FSelection.Rows[3].PrintTblType = 2;
  auto runner = Runner({{"c;", {"封面页", 1}}});
  runner->Printer = nullptr;  // headless: pages are counted on a workbook device
  // The path ends with a slash because it names a folder to fill, not a workbook to write.
  const std::string base = FFolder.Path() + "/";
  runner->RunBatch(base, btExcel, bmPerReport);
  for (const std::string& f : {base + "A区/1号楼/封面.Xls", base + "A区/1号楼/封面_1.Xls",
                               base + "A区/1号楼-1/工程概况.Xls", base + "汇总.Xls"})
    EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_EQ(FilesIn(FFolder.Path()), 7) << "three folders, four workbooks";
  std::string out;
  ASSERT_EQ(testing_support::RunPython("import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_names())",
                                       {base + "A区/1号楼-1/工程概况.Xls"}, out),
            0)
      << out;
  EXPECT_EQ(out, "['工程概况']\n") << "the sheet is named after the report";
}

}  // namespace
