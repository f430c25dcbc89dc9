// The batch run end to end, headless: the fixture bid file of biddata/tests loaded as the
// program loads it, two catalogue templates over the built-in bill source, the print service
// from the service container; out come one PDF with its outline and two workbooks with their
// contents sheet, read back with qpdf, pdftotext, xlrd and openpyxl.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#include "PrintMan/tests/BatchFixture.h"
#include "PrintMan/tests/PrintStub.h"
#include "PrintMan/reports/LazyDataList.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/DataPage.h"
#include "print/tables/PrintTableBase.h"
#include "biddata/tests/BidFixture.h"
#include "PrintMan/PrintManModule.h"
#include "biddata/BidModule.h"
#include "biddata/load/BidLoader.h"
#include "doc/DocModule.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "base/core/settings/SettingsFuncs.h"
#include "platform/objects/Guid.h"
#include "platform/ScopeExit.h"
#include "platform/com/ComRegistry.h"
#include "print/devices/PrintDevice.h"
#include "sheetserver/ExcelFileIntf.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/GuiApp.h"
#include "testsupport/HungLimit.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;

namespace {

std::string RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(testing_support::kHungAfterMs)) << program.toStdString();
  return process.readAllStandardOutput().toStdString();
}

class BatchEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGuiApp();
    InitializeDataPages();
    InitBidDataModule(GlobalObjManager());
    InitPrintManModule(Bindings());
    platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                            TABULEX_LIBRARY_PATH};
    ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
    const std::string bid = FDir / "bid.ZWQ";
    bid_fixture::WriteFile(bid, bid_fixture::BuildBidFile());
    ASSERT_TRUE(LoadBidData(FInstalled.Context(bid), FSet, false));
    ASSERT_EQ(FSet.Count(), 3);
    FUnit = FSet.DocByIndex(2);
    batch_fixture::WriteTemplates(FDir / "templates", ObjectAs<TBaseTable>(FUnit->TableByName("Q_JJB")));
    fs::create_directories(FDir / "out");
  }
  void TearDown() override { FinalizeBidDataModule(); }

  testing_support::TempFolder FDir;
  bid_fixture::TInstalledSystem FInstalled{FDir.Path(), LUMTREX_SHARE_DIR};
  TSjDoc FSet;
  TDoc* FUnit = nullptr;
};

TEST_F(BatchEndToEnd, BidFileToPdfWithOutline) {
  batch_fixture::TFolderSelection selection(FSet, FDir / "templates");
  TBatchRunner runner;
  const std::string pdf = FDir / "out/报表.pdf";
  runner.RunBatch(selection.Request(pdf, btPdf, 0));
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir / "out"), fs::directory_iterator()), 1) << "no aside file";

  QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(RunTool(
                                                 "qpdf", {"--json", QString::fromStdString(pdf)})))
                         .object();
  const int pages = json["pages"].toArray().size();
  // The unit project's item under its single project's, under the construction project's.
  QJsonArray outlines = json["outlines"].toArray();
  QJsonObject project;
  for (int level = 0; level < 3; ++level) {
    ASSERT_EQ(outlines.size(), 1) << "one item at level " << level;
    project = outlines[0].toObject();
    EXPECT_EQ(project["title"].toString().toStdString(), FSet.DocByIndex(level)->Head.Name);
    outlines = project["kids"].toArray();
  }
  const QJsonArray kids = project["kids"].toArray();
  ASSERT_EQ(kids.size(), 2);
  EXPECT_EQ(kids[0].toObject()["title"].toString().toStdString(), "分部分项工程量清单");
  EXPECT_EQ(kids[0].toObject()["destpageposfrom1"].toInt(), 1);
  EXPECT_EQ(kids[1].toObject()["title"].toString().toStdString(), "封面");
  // The bill's one page is merged from two sheets down, each a paper page of its own; the
  // cover starts on the page after them.
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(kids[1].toObject()["destpageposfrom1"].toInt(), 3);
  const std::string text = RunTool("pdftotext", {QString::fromStdString(pdf), "-"});
  EXPECT_NE(text.find("平整场地"), std::string::npos) << text;
  EXPECT_NE(text.find("010101001001"), std::string::npos) << text;
  EXPECT_NE(text.find("招标控制价"), std::string::npos) << text;
}

TEST_F(BatchEndToEnd, BidFileToWorkbooksWithContentsSheet) {
  batch_fixture::TFolderSelection selection(FSet, FDir / "templates");
  TBatchRunner runner;
  const std::string xls = FDir / "out/报表.xls";
  const std::string xlsx = FDir / "out/报表.xlsx";
  runner.RunBatch(selection.Request(xls, btExcel, bmMerged));
  runner.RunBatch(selection.Request(xlsx, btExcel, bmMerged));
  // Sheets are named by the report (a template without a form number) and the document's title
  // in the PDF outline: a unit project whose name no other document has goes by that name.
  const std::string project = "【" + FUnit->Head.Name + "】";
  const std::string sheet1 = "分部分项工程量清单" + project;
  std::string out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1])
print('|'.join(wb.sheet_names()))
print(wb.sheet_by_index(0).cell_value(0, 1), wb.sheet_by_index(0).cell_value(4, 2))
print('bill', any('平整场地' in str(c.value) for row in wb.sheet_by_index(1).get_rows() for c in row))
)",
                                       {xls}, out),
            0)
      << out;
  EXPECT_NE(out.find("目录|" + sheet1 + "|"), std::string::npos) << out;
  EXPECT_NE(out.find("目  录"), std::string::npos) << out;
  EXPECT_NE(out.find("bill True"), std::string::npos) << out;
  ASSERT_EQ(testing_support::RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print('|'.join(wb.sheetnames))
ws = wb.worksheets[0]
for r in range(3, ws.max_row + 1):
    c = ws.cell(r, 3)
    print(ws.cell(r, 2).value, c.value.strip(), c.hyperlink.location if c.hyperlink is not None else '-')
print('bill', any('平整场地' in str(c.value) for row in wb.worksheets[1].iter_rows() for c in row))
)",
                                       {xlsx}, out),
            0)
      << out;
  EXPECT_NE(out.find("目录|" + sheet1 + "|封面" + project), std::string::npos) << out;
  EXPECT_NE(out.find("2 分部分项工程量清单 '" + sheet1 + "'!B1"), std::string::npos) << out;
  EXPECT_NE(out.find("1 " + FUnit->Head.Name + " -"), std::string::npos) << out;
  EXPECT_NE(out.find("bill True"), std::string::npos) << out;
}

// The laid-out tables kept between counting and printing are kept uncompressed up to a bound and
// compressed past it, in a spool file without a name in the temporary folder, or in memory where
// that folder cannot be written (and so do the finished blocks and pages of a table while it is
// made and laid out): a run whose tables are all compressed prints the same pages, to PDF and to
// a workbook, as one that keeps them all uncompressed, spooled or not, and leaves nothing in the
// temporary folder.
TEST_F(BatchEndToEnd, CompressedAndUncompressedLaidOutTablesPrintTheSamePages) {
  batch_fixture::TFolderSelection selection(FSet, FDir / "templates");
  TBatchRunner runner;
  testing_support::TempFolder temp;
  const std::string unwritable = temp.Path() + "/missing/";
  auto run = [&](const std::string& name, int32_t target, int32_t plainLimitMB, const std::string& tmpdir) {
    const std::string file = FDir / ("out/" + name);
    TBatchRequest request = selection.Request(file, target, bmMerged);
    request.Settings.PlainTablesLimitMB = plainLimitMB;
    testing_support::ScopedEnv spoolFolder("TMPDIR", tmpdir);
    runner.RunBatch(request);
    return file;
  };
  const std::string plainPdf = run("plain.pdf", btPdf, -1, temp.Path()),
                    packedPdf = run("packed.pdf", btPdf, 0, temp.Path()),
                    inMemoryPdf = run("memory.pdf", btPdf, 0, unwritable);
  EXPECT_TRUE(fs::is_empty(temp.Path())) << "the spool leaves nothing in the temporary folder";
  for (const QStringList& args : {QStringList{"--show-npages"}, QStringList{"--json", "--json-key=outlines"}}) {
    const std::string plain = RunTool("qpdf", args + QStringList{QString::fromStdString(plainPdf)});
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(RunTool("qpdf", args + QStringList{QString::fromStdString(packedPdf)}), plain);
    EXPECT_EQ(RunTool("qpdf", args + QStringList{QString::fromStdString(inMemoryPdf)}), plain);
  }
  const std::string text = RunTool("pdftotext", {QString::fromStdString(plainPdf), "-"});
  EXPECT_NE(text.find("平整场地"), std::string::npos) << text;
  EXPECT_EQ(RunTool("pdftotext", {QString::fromStdString(packedPdf), "-"}), text);
  EXPECT_EQ(RunTool("pdftotext", {QString::fromStdString(inMemoryPdf), "-"}), text);
  const std::string dump = R"(
import sys, xlrd
for sh in xlrd.open_workbook(sys.argv[1]).sheets():
    print(sh.name, [[c.value for c in row] for row in sh.get_rows()])
)";
  std::string plainBook, packedBook, inMemoryBook;
  ASSERT_EQ(testing_support::RunPython(dump, {run("plain.xls", btExcel, -1, temp.Path())}, plainBook), 0) << plainBook;
  ASSERT_EQ(testing_support::RunPython(dump, {run("packed.xls", btExcel, 0, temp.Path())}, packedBook), 0) << packedBook;
  ASSERT_EQ(testing_support::RunPython(dump, {run("memory.xls", btExcel, 0, unwritable)}, inMemoryBook), 0)
      << inMemoryBook;
  EXPECT_NE(plainBook.find("平整场地"), std::string::npos) << plainBook;
  EXPECT_EQ(packedBook, plainBook);
  EXPECT_EQ(inMemoryBook, plainBook);
}

// Over the print memory limit the run unloads every document but the current one whenever the
// document changes. A loaded bid project has no storage: each unloaded document keeps a memory
// copy and is mounted again for its reports, so every format exports whole and the same as
// without the limit.
TEST(BatchOverTheMemoryLimit, ABidProjectWithoutStorageExportsWholeInEveryFormat) {
  EnsureGuiApp();
  InitializeDataPages();
  InitBidDataModule(GlobalObjManager());
  InitPrintManModule(Bindings());
  testing_support::TempFolder dir;
  bid_fixture::TInstalledSystem installed{dir.Path(), LUMTREX_SHARE_DIR};
  platform::com::TClassRegistration entry{*platform::StringToGuid(kExcelFileClsid), kExcelFileProgID,
                                          TABULEX_LIBRARY_PATH};
  ASSERT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), entry));
  const std::string bid = dir / "bid.ZWQ";
  bid_fixture::BuildLargeBidFile(bid, 60'000, 3, true);
  TSjDoc set;
  ASSERT_TRUE(LoadBidData(installed.Context(bid), set, false));
  ASSERT_EQ(set.StorageFile(), nullptr);
  std::vector<TDoc*> units;
  for (int32_t i = 0; i < set.Count(); ++i)
    if (set.DocByIndex(i)->TableByName(batch_fixture::kBillTable)) units.push_back(set.DocByIndex(i));
  ASSERT_EQ(units.size(), 3u);
  batch_fixture::WriteTemplates(dir / "templates", ObjectAs<TBaseTable>(units[0]->TableByName("Q_JJB")));
  fs::create_directories(dir / "out");
  // Every page's text, or every sheet's name and cells.
  const std::string dumpWorkbook = R"(
import sys
if sys.argv[1].endswith('.xls'):
    import xlrd
    wb = xlrd.open_workbook(sys.argv[1])
    for sh in wb.sheets():
        print(sh.name, [[c.value for c in row] for row in sh.get_rows()])
else:
    import openpyxl
    wb = openpyxl.load_workbook(sys.argv[1])
    for ws in wb.worksheets:
        print(ws.title, [[c.value for c in row] for row in ws.iter_rows()])
)";
  auto contents = [&](const std::string& file) {
    if (file.ends_with(".pdf")) return RunTool("pdftotext", {QString::fromStdString(file), "-"});
    std::string out;
    EXPECT_EQ(testing_support::RunPython(dumpWorkbook, {file}, out), 0) << out;
    return out;
  };
  struct TCase {
    const char* Ext;
    int32_t Target;
    int32_t Mode;
  };
  for (const TCase& c : {TCase{".pdf", btPdf, 0}, TCase{".xls", btExcel, bmMerged}, TCase{".xlsx", btExcel, bmMerged}}) {
    SCOPED_TRACE(c.Ext);
    batch_fixture::TFolderSelection selection(set, dir / "templates");
    TBatchRunner runner;
    const std::string plain = dir / (std::string("out/plain") + c.Ext);
    const std::string limited = dir / (std::string("out/limited") + c.Ext);
    runner.RunBatch(selection.Request(plain, c.Target, c.Mode));
    {
      Bindings().Bind<BWorkingSetProbe>([] { return int64_t{1} << 40; });
      auto unbind = platform::ScopeExit([] { Bindings().Unbind<BWorkingSetProbe>(); });
      ASSERT_NO_THROW(runner.RunBatch(selection.Request(limited, c.Target, c.Mode)));
    }
    EXPECT_FALSE(units[0]->LoadedTables()) << "the first unit was unloaded when the run moved on";
    EXPECT_TRUE(units[0]->HasInnerData());
    const std::string expected = contents(plain);
    EXPECT_NE(expected.find("0101"), std::string::npos) << "the bill's codes are printed";
    EXPECT_EQ(contents(limited), expected);
  }
  FinalizeBidDataModule();
}

// An export killed (SIGKILL) while it writes its file leaves its files beside the target; the
// next export into the folder removes them, whatever it writes, and keeps a file a running
// process is writing there. The kill comes when the file passes half the size it reaches in a
// whole run (a limit on the size of the files the process may write, whose signal the child
// turns into SIGKILL), so each run is cut in the middle of writing.
// A report made for the run takes its data item by item: the print service is asked for it
// while the item-by-item scope is open. A caller that keeps the data after the layout (the
// preview) gets the whole data, and both lay the report out to the same page record.
TEST_F(BatchEndToEnd, AReportsDataIsWholeOnlyWhereTheCallerKeepsIt) {
  // The real print service, noting whether each template report is asked for in the scope.
  class TScopeNotingPrint final : public TPrintStub {
  public:
    explicit TScopeNotingPrint(IPrint* real) : FReal(real) {}
    std::vector<bool> InScope;
    TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string& file, TPrintDataNode& node, TDoc* doc,
                                                       TPrnPageAllRec* pageAll) override {
      InScope.push_back(printman::TLazyDataScope::Current() != nullptr);
      return FReal->CreateDsgReportTable(file, node, doc, pageAll);
    }

  private:
    IPrint* FReal;
  };
  batch_fixture::TFolderSelection selection(FSet, FDir / "templates");
  const TBatchRequest request = selection.Request(FDir / "out/报表.pdf", btPdf, 0);
  const auto row = std::find_if(request.Rows.begin(), request.Rows.end(),
                                [](const TBatchRow& r) { return r.ReportName == "分部分项工程量清单"; });
  ASSERT_NE(row, request.Rows.end());
  ComPtr<TScopeNotingPrint> print(new TScopeNotingPrint(request.Print.Get()));
  auto record = [](TPrintTableBase& table) {
    TMemoryStream s;
    WriteDataPageRecordInPlace(s, table, false);
    return std::string(s.View());
  };
  TPrintDataNode node;
  auto kept = TBatchRunner::CreateReportTable(print.Get(), &*row, nullptr, &node);
  auto made = TBatchRunner::CreateReportTable(print.Get(), &*row, nullptr);
  ASSERT_TRUE(kept && made && node);
  EXPECT_EQ(print->InScope, (std::vector<bool>{false, true}));
  EXPECT_FALSE(node.Lazy);
  const platform::XmlNode list = node.Node.FindChild("XMList");
  ASSERT_TRUE(list.FirstChild());
  EXPECT_TRUE(list.FirstChild().FindChild("QDList")) << "the kept data holds its items";
  EXPECT_TRUE(record(*made) == record(*kept));
}

TEST_F(BatchEndToEnd, WhatAnExportKilledWhileWritingLeftGoesWithTheNextExport) {
  batch_fixture::TFolderSelection selection(FSet, FDir / "templates");
  auto names = [](const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::string live = "报表.pdf.~" + std::to_string(::getppid()) + "_0";
  for (const auto& [ext, target] : {std::pair{".pdf", btPdf}, {".xls", btExcel}, {".xlsx", btExcel}}) {
    SCOPED_TRACE(ext);
    const std::string whole = FDir / "whole";
    fs::create_directories(whole);
    TBatchRunner().RunBatch(selection.Request(whole + "/报表" + ext, target, bmMerged));
    const auto size = static_cast<rlim_t>(fs::file_size(whole + "/报表" + ext));

    const std::string out = FDir / (std::string("out") + ext);
    fs::create_directories(out);
    testing_support::WriteTextFile(out + "/" + live, "being written");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(120);  // a child that never gets to its kill ends all the same
      std::signal(SIGXFSZ, [](int) { ::raise(SIGKILL); });
      // The laid-out tables stay in memory (no temporary folder for their spool file, which
      // would pass the limit first): the kill comes while the export's own file is written.
      ::setenv("TMPDIR", (out + "/no folder/").c_str(), 1);
      rlimit limit{size / 2, size / 2};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        TBatchRunner().RunBatch(selection.Request(out + "/报表" + ext, target, bmMerged));
      } catch (...) {
      }
      ::_exit(0);  // the kill never came
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed while writing: " << status;
    const std::vector<std::string> left = names(out);
    EXPECT_GT(left.size(), 1u) << "the killed export left its files";
    for (const std::string& name : left)
      EXPECT_TRUE(name == live || name.find(".~" + std::to_string(child) + "_") != std::string::npos) << name;

    TBatchRunner().RunBatch(selection.Request(out + "/报表" + ext, target, bmMerged));
    std::vector<std::string> expected = {"报表" + std::string(ext), live};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(out), expected);
  }
}

}  // namespace
