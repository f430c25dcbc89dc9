// The batch run: the one operation behind every multi-report output of the batch print dialog.
// It takes the ticked reports of a request (TBatchRequest, built before the run by the dialog),
// lays each out as a print table through the print service, counts pages in two passes so
// that page numbers and the page total can run on across all reports, and prints every table
// on one output: the dialog's printer device (any number of copy sets), one PDF file with an
// outline of projects and reports, or workbooks (one merged workbook with a contents sheet, or
// one file per report in project folders). The output goes through a print run of its own
// (TPrintRun), which carries the device and the page numbering from table to table; the PDF
// output takes the outline directly.
//
// The run works on the GUI thread and pumps events through its progress window; a second run
// while one is going is refused. Everything around it comes in the request: the run reads no
// binding, setting or service and never calls back into the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/batch/BatchIntf.h"
#include "PrintMan/batch/BatchRequest.h"
#include "PrintMan/batch/BatchNaming.h"
#include "PrintMan/batch/HeaderFooter.h"
#include "PrintMan/reports/PrintIntf.h"
#include "print/devices/PrintDevice.h"

class TPrintRun;
class TPrintTableBase;
class TPrnPageAllRec;
class TPrintTreeTblRec;

// The whole-view row of a report tree record: kind, level, tick, report fields and document.
TBatchRow BatchRowOf(const TPrintTreeTblRec& rec);
// The rows of the reports (not folders or separators) among ticked selection tree records.
std::vector<TBatchRow> ReportRowsOf(const std::vector<TPrintTreeTblRec*>& ticked);

// Texts of the run.
inline constexpr const char* kMsgNoReportsTicked = "请勾选相应的工程和报表!";
inline constexpr const char* kMsgBatchRunning = "正在批量输出报表, 不能同时开始另一次输出";
inline constexpr const char* kContinuousTotalName = "连续总页数";
inline constexpr const char* kDefaultDefName = "工程选中_全部";

// A report a run left out because its template could not be read: the project it was ticked
// for, titled as the PDF outline titles it (a unit project whose name another shares gets its
// single project's: "1#实训楼－建筑与装饰工程"; empty when no project could take it: its
// template does not say which tables it needs), the report, the file read for the template and
// the reason. A shipped report the user changed
// is read from the user's copy (TPrintEnv::ReportFile): File is that copy, and Shipped the
// shipped template it stands in for ("" when File is the template itself).
struct TLeftOutReport {
  std::string Project;
  std::string Report;
  std::string File;
  std::string Reason;
  std::string Shipped;
};

// How the left-out reports name a user's copy, and what the text says of such copies: how the
// user goes back to the shipped report.
inline constexpr const char* kUserCopyLabel = "用户副本 ";
inline constexpr const char* kUserCopyWayBack =
    "\n\n用户副本是修改系统报表（«适应宽度»、«页面»、«保存选项»）时保存的, 删除或改名损坏的副本即恢复使用系统报表。";

// Whether the template `file` can be read as a run reads it: from the file in use (a shipped
// report the user changed: the user's copy, named in File, with Shipped the template). Reason
// "" when it can be read; Project and Report are left empty. `funName`, when given, takes the
// data-source function the template names.
TLeftOutReport TemplateFaultOf(const TPrintEnv& env, const std::string& file, std::string* funName = nullptr);

// The user's copies among the left-out reports' files, each once, in their order.
std::vector<std::string> DamagedUserCopies(const std::vector<TLeftOutReport>& leftOut);

// How the run's text heads the installation files it could not read.
inline constexpr const char* kMsgInstallationFaults = "下列安装文件不能读取，输出的报表不完整:";

// A file of the installation a run needed and could not read, and why: a shipped folder list of
// the report catalogue, the data-source library the reports' data functions are in. The reports
// made without it are not whole.
struct TInstallationFault {
  std::string File;
  std::string Reason;
  friend bool operator==(const TInstallationFault&, const TInstallationFault&) = default;
};

// A template file the run could not read, once, with the projects that needed it (their titles,
// each once, in the order of the run; none when no project could take it).
struct TLeftOutFile {
  std::string Report;
  std::string File;
  std::string Reason;
  std::string Shipped;
  std::vector<std::string> Projects;
};
// The left-out reports by file, in the order their files were met.
std::vector<TLeftOutFile> LeftOutFiles(const std::vector<TLeftOutReport>& leftOut);
// The projects' titles joined by "、".
std::string JoinProjects(const std::vector<std::string>& projects);
// What precedes the projects of a left-out file in the text that tells them.
inline constexpr const char* kLeftOutProjects = "    工程: ";

class TBatchRunner {
public:
  TBatchRunner();
  ~TBatchRunner();

  // Outputs the request's report rows (see TBatchRequest). Tells request.Inform
  // "请勾选相应的工程和报表!" when there are none (not when every ticked report was left out:
  // the caller tells those). A report whose template cannot be read is
  // left out and listed in LeftOut(). A failure ends the run: the progress window is closed,
  // no file is left under the target's name of the output being written, and the error is
  // raised to the caller. Stop ends it after the report at hand (files written so far are
  // kept, without contents sheet or outline). Raises kMsgBatchRunning while another run of
  // this runner is going. True when every ticked report was output (false: nothing ticked,
  // every report left out, when nothing is written either, or stopped).
  bool RunBatch(const TBatchRequest& request);

  // The print table of a row, or none: a print-definition report through
  // IPrint.CreatePrintTable, a template report through IPrint.CreateDsgReportTable (whose print
  // data goes to `dataNode` when given). Raises kMsgNoPrintService when a table is to be made
  // and `print` is none.
  static TOwnedPtr<TPrintTableBase> CreateReportTable(IPrint* print, const TBatchRow* row, TPrnPageAllRec* pageAll,
                                                      TPrintDataNode* dataNode = nullptr);
  // Rows whose print definition is a number giving 4001 modulo 10000 (no ".PTB") are laid out
  // in the first pass.
  static bool IsFirstPassReport(const TBatchRow& row);
  // Called by every run of the process once its tables are counted and kept, before the first
  // is output: a tool measures the count passes apart (none by default).
  static void SetCountedHook(std::function<void()> hook);
  // The older direct export: every report row of the request as one sheet of the workbook
  // request.Path (the folder) + `name` + ".xls" through the cell-level writer, laid out on the
  // request's printer device with a canvas of width x height. Returns the file written; what it
  // left out and the installation files it could not read are kept as a run keeps them.
  std::string ExportExcelLegacy(const TBatchRequest& request, const std::string& name, int32_t width, int32_t height);

  // The reports the last run left out (each project's once), in the order of the run; the run
  // goes on without them.
  const std::vector<TLeftOutReport>& LeftOut() const noexcept { return FLeftOut; }
  // The files of the installation the last run needed and could not read, each once.
  const std::vector<TInstallationFault>& InstallationFaults() const noexcept { return FInstallationFaults; }
  // Whether the last run's output is whole: no report left out, no installation file missed.
  bool Whole() const noexcept { return FLeftOut.empty() && FInstallationFaults.empty(); }
  // What tells the user which reports the last run left out (each template file once with the
  // projects that needed it) and which installation files it could not read, and why; empty
  // when the output is whole.
  std::string LeftOutText() const;

  // The contents index of the last run, with the sheet each report went to.
  const std::vector<printman::TIndexRec>& IndexList() const noexcept { return FIndexList; }
  TBatchNaming& Naming() noexcept { return FNaming; }
  bool Running() const noexcept { return FRunning; }

private:
  struct TRun;
  void Execute(TRun& run);
  void CountPass(TRun& run, bool firstPass);
  bool OutputCopySet(TRun& run, int32_t copySet, int32_t copies);
  void PrintEntry(TRun& run, size_t j, TPrintTableBase& table, bool printedBefore);
  // Creates the workbook device for `fileName` (number format "@" when the request says so)
  // and makes it the device of the run; the workbook written before it is saved first.
  IBatchExcelOutput& CreateExcelDevice(TRun& run, const std::string& fileName);
  void WriteOutline(TRun& run);
  void Finish(TRun& run, bool failed);
  bool Step(TRun& run);
  void CommitOnDocChange(TRun& run, TDoc* doc, TDoc*& previous);
  // What the run looks up in a template: the file it is read from and why it cannot be read
  // (Reason "" when it can), and the data-source library function it takes its data from.
  struct TTemplateLook;
  // The look at the template `file`; each template is looked at once a run.
  const TTemplateLook& LookAtTemplate(TRun& run, const std::string& file);
  // Notes the row as left out when its template cannot be read (its table could not be made).
  void NoteLeftOut(TRun& run, const TBatchRow& row);
  // Notes the ticked reports of the selection tree that the whole view could not place with
  // any project because their templates cannot be read.
  void NoteUnplaced(TRun& run);
  // Notes the installation files the run's reports need and cannot have: the shipped folder
  // lists the selection was listed without, the data-source library of the reports whose data
  // comes from its functions.
  void NoteInstallationFaults(TRun& run);

  std::vector<printman::TIndexRec> FIndexList;
  TBatchNaming FNaming;
  bool FRunning = false;
  std::unique_ptr<IBatchExcelOutput> FExcel;  // the workbook being written
  std::vector<TLeftOutReport> FLeftOut;
  std::vector<TInstallationFault> FInstallationFaults;
};
