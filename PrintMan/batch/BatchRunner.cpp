#include "PrintMan/batch/BatchRunner.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "PrintMan/batch/TableSpool.h"
#include "PrintMan/reports/LazyDataList.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/sources/PrintDataSource.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/service/UserPrint.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/MemLimit.h"
#include "doc/model/Project.h"
#include "platform/text/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/files/FileLookup.h"
#include "platform/process/MemoryPolicy.h"
#include "platform/process/ProcessReads.h"
#include "platform/ScopeExit.h"
#include "print/devices/ExcelServer.h"
#include "print/tables/GenGridPrintTbl.h"
#include "print/devices/OutToExcel.h"
#include "print/devices/PageInfo.h"
#include "print/devices/PrintRun.h"
#include "print/tables/PrintTableBase.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kFirstPassNum = 4001;
constexpr int32_t kPrintNumModulo = 10000;
// The free heap the output keeps from one report for the next: a run's reports take from a
// few kilobytes to hundreds of megabytes each, and what a large one freed would otherwise stay
// resident through all the reports printed after it. The counting keeps its free heap between
// reports: handed back there, it lowered none of the counting's peaks measured.
constexpr size_t kFreeHeapBetweenReports = size_t{32} << 20;

// How many bytes of laid-out tables a run keeps uncompressed (see TBatchSettings).
int64_t PlainTablesLimit(const TBatchSettings& settings) {
  constexpr int64_t kMB = int64_t{1} << 20;
  if (settings.PlainTablesLimitMB >= 0) return settings.PlainTablesLimitMB * kMB;
  return settings.PrintMemoryLimitMB > 0 ? settings.PrintMemoryLimitMB * kMB / 8 : 128 * kMB;
}

std::function<void()>& CountedHook() {
  static std::function<void()> hook;
  return hook;
}

// The table's PRINTFORCESPLTPAGE read as a Boolean (false without one).
bool ForceSplitPage(TPrintTableBase& table) { return StrToBoolEx(table.GetAttrib(kForceSplitPageAttr)); }

// The request's print environment, the built-in defaults without one.
const TPrintEnv& Env(const TBatchRequest& request) { return request.Env ? *request.Env : *DefaultPrintEnv(); }

// The tables of a document present (a partly loaded document loads them when counted).
void MakeTablesPresent(TDoc* doc) {
  if (doc) doc->TableCount();
}

// The run's scratch document, which holds the tables read back from their streams: it takes
// the settings the rows' document set was handed, so those tables read nothing of the process.
std::unique_ptr<TDoc> ScratchDocFor(const std::vector<TBatchRow>& rows) {
  auto scratch = std::make_unique<TDoc>();
  for (const TBatchRow& row : rows)
    if (const TTableSettings* settings = row.Doc ? row.Doc->TableSettings() : nullptr) {
      scratch->SetTableSettings(*settings);
      break;
    }
  return scratch;
}

}  // namespace

// One entry of the page list: the row's page count and what the output pass takes the table
// from (the row again, a laid-out table in a stream or in the run's spool, or nothing: dropped
// before output).
struct TPageEntry {
  int32_t Pages = 0;
  bool Attached = false;
  std::unique_ptr<TMemoryStream> Stream;
  int64_t SpoolAt = -1;  // the record's place in the spool, or -1
  int64_t SpoolSize = 0;
  bool Compressed = false;  // the record went through zlib
  int32_t StartPage = 0;  // the PDF page the report started on; 0 when it was not printed
};

struct TBatchRunner::TTemplateLook {
  TLeftOutReport Fault;
  std::string FunName;
};

struct TBatchRunner::TRun {
  explicit TRun(const TBatchRequest& request)
      : Request(request), MemLimit(TMemLimitPass::WithLimit(request.Settings.PrintMemoryLimitMB, request.WorkingSetProbe)) {}
  const TBatchRequest& Request;
  TPrintRun Output;  // the device the tables are counted and printed on, numbering
  std::vector<TBatchRow> Rows;
  std::vector<TPageEntry> Entries;
  TPrnPageAllRec PageAll;
  std::unique_ptr<TDoc> TempDoc;
  std::unique_ptr<IDblProgress> Progress;
  std::unique_ptr<IBatchPdfOutput> Pdf;
  std::unique_ptr<IBatchExcelOutput> Counting;  // counts the pages of a per-report run without printer
  TMemLimitPass MemLimit;
  std::map<std::string, TTemplateLook> Templates;  // each template looked at
  TTableSpool Spool;  // the laid-out tables past the bound
  int64_t PlainTableBytes = 0;  // the uncompressed laid-out tables kept so far
  bool PlainTablesFull = false;  // one passed the bound: the rest are written compressed at once
  int32_t Counter = 1;
  int32_t Total = 0;
  bool Stopped = false;
  int32_t TablesMade = 0;  // by the two counting passes
  // Every report was left out: nothing is output, and no file is written.
  bool NothingOutput = false;
  // The documents' titles as the PDF outline has them, over every document of the run, for the
  // reports left out (made for the first).
  TDocTitles LeftOutTitles;
};

TBatchRow BatchRowOf(const TPrintTreeTblRec& rec) {
  TBatchRow row;
  row.Rec = &rec;
  row.RowKind = static_cast<int32_t>(rec.rtype);
  row.Level = rec.deep;
  row.Checked = rec.CheckBox;
  row.ReportName = rec.ReportName;
  row.PrintDef = rec.PrintDef;
  row.PrintDefEx = rec.PrintDefEx;
  row.RefTable = rec.RefTable;
  row.FileNameEx = rec.FileNameEx();
  row.Doc = rec.Doc;
  row.PrintTblType = rec.PrintTblType;
  return row;
}

std::vector<TBatchRow> ReportRowsOf(const std::vector<TPrintTreeTblRec*>& ticked) {
  std::vector<TBatchRow> rows;
  for (const TPrintTreeTblRec* rec : ticked)
    if (rec && rec->rtype == dtData && !rec->IsGroup) rows.push_back(BatchRowOf(*rec));
  return rows;
}

TBatchRunner::TBatchRunner() = default;

TBatchRunner::~TBatchRunner() = default;

// -- Rows and tables ----------------------------------------------------------------------------

TOwnedPtr<TPrintTableBase> TBatchRunner::CreateReportTable(IPrint* print, const TBatchRow* row,
                                                           TPrnPageAllRec* pageAll, TPrintDataNode* dataNode) {
  if (!row || !row->Doc) return NoOwned<TPrintTableBase>();
  // A document the memory relief let go of loads its tables again (the preview asks for one
  // report at a time, outside a run).
  MakeTablesPresent(row->Doc);
  TDataPageBase* source = row->Doc->TableByNameEx(row->RefTable);
  if (!source) return NoOwned<TPrintTableBase>();
  if (!print) throw Exception(kMsgNoPrintService);
  std::error_code ec;
  const bool templateExists =
      !row->FileNameEx.empty() && fs::exists(platform::ResolvePathNoCase(row->FileNameEx), ec);
  if (!templateExists || !row->PrintDef.empty()) {
    TOwnedPtr<TPrintTableBase> table = print->CreatePrintTable(row->PrintDef + ";" + row->PrintDefEx, source, pageAll);
    if (table) table->TitleLabel = row->ReportName;
    return table;
  }
  TPrintDataNode node;
  // A caller that keeps no data after the layout gets data whose items are made as the layout
  // walks them, never the whole report's data at once.
  std::optional<printman::TLazyDataScope> lazy;
  if (!dataNode) lazy.emplace();
  TOwnedPtr<printman::TUserDefPrintTable> table = print->CreateDsgReportTable(row->FileNameEx, node, row->Doc, pageAll);
  if (!table) return NoOwned<TPrintTableBase>();
  if (dataNode) *dataNode = node;
  return TOwnedPtr<TPrintTableBase>(table.release(), [](TPrintTableBase* p) { delete p; });
}

void TBatchRunner::SetCountedHook(std::function<void()> hook) { CountedHook() = std::move(hook); }

bool TBatchRunner::IsFirstPassReport(const TBatchRow& row) {
  const std::string& def = row.PrintDef;
  if (def.empty() || def[0] < '0' || def[0] > '9') return false;
  std::string upper = def;
  platform::MakeUpperAscii(upper);
  if (upper.find(".PTB") != std::string::npos) return false;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(def.data(), def.data() + def.size(), value);
  if (ec != std::errc() || end != def.data() + def.size()) value = 0;
  return value % kPrintNumModulo == kFirstPassNum;
}

IBatchExcelOutput& TBatchRunner::CreateExcelDevice(TRun& run, const std::string& fileName) {
  if (FExcel) {
    FExcel->Save();
    FExcel.reset();
  }
  FExcel = run.Request.Devices->CreateExcel(fileName, false, Env(run.Request));
  if (run.Request.Settings.ExcelNumText) FExcel->SetNumDefaultFmt("@");
  run.Output.SetDevice(FExcel->Device());
  return *FExcel;
}

// -- The run --------------------------------------------------------------------------------------

bool TBatchRunner::RunBatch(const TBatchRequest& request) {
  if (FRunning) throw Exception(kMsgBatchRunning);
  const platform::TBelowEdge below("the batch run");
  FRunning = true;
  auto running = platform::ScopeExit([this] { FRunning = false; });
  TRun run(request);
  FNaming.Clear();
  FNaming.SheetNameRightLen = request.Settings.SheetNameRightLen;
  run.Output.SetDevice(request.Printer);
  FLeftOut.clear();
  FInstallationFaults.clear();
  NoteUnplaced(run);
  NoteInstallationFaults(run);
  run.Rows = request.Rows;
  FIndexList = request.Index;
  if (run.Rows.empty()) {
    // Ticked reports whose templates cannot be read are told by the caller (LeftOut), not as
    // nothing ticked.
    if (request.Inform && FLeftOut.empty()) request.Inform(kMsgNoReportsTicked);
    return false;
  }
  try {
    Execute(run);
  } catch (...) {
    Finish(run, true);
    throw;
  }
  // A run whose every report was left out drops its output as a failed one does.
  Finish(run, run.NothingOutput);
  return !run.Stopped && !run.NothingOutput;
}

// Steps 5 to 18 of the run. The output devices are created before the first pass, so that
// pages are counted on the device they are printed on.
void TBatchRunner::Execute(TRun& run) {
  const TBatchRequest& request = run.Request;
  const TBatchOptions& options = request.Options;
  const int32_t target = request.Target;
  run.TempDoc = ScratchDocFor(run.Rows);
  const auto n = static_cast<int32_t>(run.Rows.size());
  const int32_t copies = target == btPrinter ? std::max(options.FPrintNums, 1) : 1;
  static const char* const kTitles[] = {"输出到打印机", "生成PDF文件", "生成Excel文件"};
  TDblProgressShow show;
  show.Caption = "生成数据";
  show.Title = kTitles[std::clamp(target, 0, 2)];
  show.MasterText = "正在处理数据, 请稍候...";
  show.DetailText = "正在计算总页数...";
  show.MasterMax = target == btPrinter ? n * (copies + 2) : target == btPdf ? 4 * n : 3 * n;
  show.DetailMax = n;
  show.QuarterHeight = true;
  run.Progress = request.Progress();
  run.Progress->Show(show);
  run.Progress->SetMaster(1);
  FillPageAll(run.PageAll, request.Texts, options.CBNoPageEx && target == btExcel);

  if (target == btPrinter) {
    if (request.Printer) request.Printer->SetOrientation(kPortrait);
  } else if (target == btPdf) {
    run.Pdf = request.Devices->CreatePdf(request.Path, Env(request));
    run.Output.SetDevice(run.Pdf->Device());
  } else if (request.Mode == bmMerged) {
    CreateExcelDevice(run, request.Path);
  } else if (!request.Printer) {
    // One workbook per report: pages are counted on the printer device, or, headless, on a
    // workbook device that is never saved.
    run.Counting = request.Devices->CreateExcel(std::string(), false, Env(request));
    run.Output.SetDevice(run.Counting->Device());
  }

  CountPass(run, true);
  if (run.Stopped) return;
  run.Progress->SetDetail(n);
  run.Progress->SetDetailMax(n);
  run.Progress->SetText("正在生成报表数据...");
  CountPass(run, false);
  if (run.Stopped) return;
  // The output starts without the free heap the counting kept.
  platform::ReturnFreeHeapAbove(kFreeHeapBetweenReports);
  if (CountedHook()) CountedHook()();
  if (run.TablesMade == 0 && !FLeftOut.empty()) {
    run.NothingOutput = true;
    return;
  }
  if (options.chkAutoPagesEx && options.edTotalEx > 0) run.Total = options.edTotalEx;
  run.Progress->SetDetail(n);
  for (size_t i = run.Entries.size(); i-- > 0;)
    if (!run.Entries[i].Attached) {
      run.Entries.erase(run.Entries.begin() + static_cast<std::ptrdiff_t>(i));
      run.Rows.erase(run.Rows.begin() + static_cast<std::ptrdiff_t>(i));
    }
  for (int32_t k = 1; k <= copies; ++k)
    if (!OutputCopySet(run, k, copies)) return;
  if (target == btExcel && request.Mode == bmMerged) WriteContentsSheet(*FExcel->Excel(), FIndexList);
  run.Progress->SetDetail(static_cast<int32_t>(run.Entries.size()));
  if (target == btPdf) WriteOutline(run);
}

// Master and detail positions for the step at hand; false once stop was asked for.
bool TBatchRunner::Step(TRun& run) {
  ++run.Counter;
  if (run.Progress->CanStop()) {
    run.Stopped = true;
    run.Output.Cancel();
  }
  return !run.Stopped;
}

void TBatchRunner::CommitOnDocChange(TRun& run, TDoc* doc, TDoc*& previous) {
  if (previous && doc != previous && previous->Parent()) {
    TProjectMemLimit project(*previous->Parent());
    CommitDocsOnMemLimit(project, doc, nullptr, run.MemLimit);
  }
  previous = doc;
}

// The report is made from the file in use (a shipped report the user changed: the user's copy),
// so that file is the one looked at.
TLeftOutReport TemplateFaultOf(const TPrintEnv& env, const std::string& file, std::string* funName) {
  TLeftOutReport fault;
  const std::string template_ = platform::ResolvePathNoCase(file).string();
  const std::string inUse = env.ReportFile(template_);
  fault.File = inUse == template_ ? file : inUse;
  if (inUse != template_) fault.Shipped = file;
  printman::TUserDefReportBase templ(nullptr);
  templ.LoadFromAloneFile(inUse, &fault.Reason);
  if (funName) *funName = templ.FunName;
  return fault;
}

const TBatchRunner::TTemplateLook& TBatchRunner::LookAtTemplate(TRun& run, const std::string& file) {
  auto [look, first] = run.Templates.try_emplace(file);
  if (first) look->second.Fault = TemplateFaultOf(Env(run.Request), file, &look->second.FunName);
  return look->second;
}

// A row without a table is left out without a word when its document lacks the report's table
// or the report has no data; a template that cannot be read is told. Each row is made in one
// pass only, so each project's report is noted once.
void TBatchRunner::NoteLeftOut(TRun& run, const TBatchRow& row) {
  if (row.FileNameEx.empty() || !row.PrintDef.empty()) return;
  if (const TLeftOutReport& fault = LookAtTemplate(run, row.FileNameEx).Fault; !fault.Reason.empty()) {
    if (run.LeftOutTitles.empty()) run.LeftOutTitles = TBatchNaming::RowTitles(run.Rows);
    const auto title = row.Doc ? run.LeftOutTitles.find(row.Doc) : run.LeftOutTitles.end();
    FLeftOut.push_back({title != run.LeftOutTitles.end() ? title->second.Text() : std::string(), row.ReportName,
                        fault.File, fault.Reason, fault.Shipped});
  }
}

// A template that cannot be read names no table, so the whole view gives it to no project: a
// ticked report of the tree without a table is checked here.
void TBatchRunner::NoteUnplaced(TRun& run) {
  for (const TBatchRow& row : run.Request.TickedReports) {
    if (row.FileNameEx.empty() || !row.PrintDef.empty() || !row.RefTable.empty()) continue;
    if (const TLeftOutReport& fault = LookAtTemplate(run, row.FileNameEx).Fault; !fault.Reason.empty())
      FLeftOut.push_back({std::string(), row.ReportName, fault.File, fault.Reason, fault.Shipped});
  }
}

void TBatchRunner::NoteInstallationFaults(TRun& run) {
  auto note = [this](TInstallationFault fault) {
    if (std::find(FInstallationFaults.begin(), FInstallationFaults.end(), fault) == FInstallationFaults.end())
      FInstallationFaults.push_back(std::move(fault));
  };
  for (const TUnreadableReportList& list : run.Request.UnreadableLists)
    if (list.Shipped.empty()) note({list.File, list.Reason});
  // A template's data function is looked up in the library as a data source looks it up.
  for (const TBatchRow& row : run.Request.TickedReports) {
    if (row.FileNameEx.empty() || !row.PrintDef.empty()) continue;
    const TTemplateLook& look = LookAtTemplate(run, row.FileNameEx);
    if (!look.Fault.Reason.empty() || look.FunName.empty()) continue;
    std::string library;
    const std::string why = printman::DataSourceLibraryFault(Env(run.Request), look.FunName, library);
    if (!why.empty()) note({library, why});
  }
}

std::vector<std::string> DamagedUserCopies(const std::vector<TLeftOutReport>& leftOut) {
  std::vector<std::string> copies;
  for (const TLeftOutReport& r : leftOut)
    if (!r.Shipped.empty() && std::find(copies.begin(), copies.end(), r.File) == copies.end()) copies.push_back(r.File);
  return copies;
}

std::vector<TLeftOutFile> LeftOutFiles(const std::vector<TLeftOutReport>& leftOut) {
  std::vector<TLeftOutFile> files;
  std::map<std::string, size_t> at;  // the place of each file in `files`
  for (const TLeftOutReport& r : leftOut) {
    auto [it, first] = at.try_emplace(r.File, files.size());
    if (first) files.push_back({r.Report, r.File, r.Reason, r.Shipped, {}});
    std::vector<std::string>& projects = files[it->second].Projects;
    if (!r.Project.empty() && std::find(projects.begin(), projects.end(), r.Project) == projects.end())
      projects.push_back(r.Project);
  }
  return files;
}

std::string TBatchRunner::LeftOutText() const {
  std::string text;
  if (!FLeftOut.empty()) {
    text = "下列报表的模板不能读取，没有输出:";
    for (const TLeftOutFile& f : LeftOutFiles(FLeftOut)) {
      text += "\n" + f.Report + ": " + (f.Shipped.empty() ? "" : kUserCopyLabel) + f.File + "（" + f.Reason + "）";
      if (!f.Projects.empty()) text += "\n" + std::string(kLeftOutProjects) + JoinProjects(f.Projects);
    }
  }
  if (!FInstallationFaults.empty()) {
    text += std::string(text.empty() ? "" : "\n\n") + kMsgInstallationFaults;
    for (const TInstallationFault& f : FInstallationFaults) text += "\n" + f.File + "（" + f.Reason + "）";
  }
  if (!DamagedUserCopies(FLeftOut).empty()) text += kUserCopyWayBack;
  return text;
}

std::string JoinProjects(const std::vector<std::string>& projects) {
  std::string joined;
  for (const std::string& p : projects) joined += (joined.empty() ? "" : "、") + p;
  return joined;
}

// Pass 1 lays out the first-pass rows and appends every row's entry; pass 2 lays out the
// other rows, keeps user-defined report tables as page records (compressed past a bound) and
// sums the total.
// Both passes put the header and footer settings on a table before counting, as the output
// pass does before printing, so the counts are those of the printed pages.
// A laid-out user-defined table is kept as its page record, not as the table: the
// run lets documents go when the print memory limit is passed, and hundreds of laid-out tables
// (a page model each, with its template) would hold the memory that frees. Past the bound the
// records go compressed into the run's spool file, so a run of any number of projects keeps no
// more of them in memory than the bound. Each copy set
// reads a fresh table back, whose pages print as they were laid out here (the workbook's
// no-page-break flag set on it afterwards does not lay it out again).
void TBatchRunner::CountPass(TRun& run, bool firstPass) {
  const TBatchSettings& settings = run.Request.Settings;
  TDoc* previous = nullptr;
  for (size_t i = 0; i < run.Rows.size(); ++i) {
    const TBatchRow& row = run.Rows[i];
    run.Progress->SetMaster(run.Counter);
    run.Progress->SetDetail(static_cast<int32_t>(i) + 1);
    MakeTablesPresent(row.Doc);
    const bool firstPassRow = IsFirstPassReport(row);
    TOwnedPtr<TPrintTableBase> table = NoOwned<TPrintTableBase>();
    if (firstPass == firstPassRow) {
      // The tables the second pass keeps hold their finished blocks and pages in files of
      // their own, not all at once in memory.
      std::optional<printman::TKeptTablesScope> keep;
      if (!firstPass) keep.emplace([] { return std::make_shared<TTableScratch>(); });
      table = CreateReportTable(run.Request.Print.Get(), &row, &run.PageAll);
      if (!table) NoteLeftOut(run, row);
    }
    if (!firstPass && table && settings.PrintLabel)
      if (auto* grid = dynamic_cast<TGenGridPrintTbl*>(table.get()))
        grid->SetAddBottom(settings.FooterText, settings.PrintLabelRight, settings.TbrRightWid);
    if (table) {
      ++run.TablesMade;
      ApplyHeaderFooter(*table, run.Request.Texts);
      if (firstPass) table->SetTableName(row.ReportName);
    }
    if (firstPass) {
      TPageEntry entry;
      entry.Pages = table ? table->GetTotalPages(run.Output) : 0;
      entry.Attached = !firstPassRow || table;
      run.Entries.push_back(std::move(entry));
    } else {
      TPageEntry& entry = run.Entries[i];
      if (table) {
        auto* kept = dynamic_cast<printman::TUserDefPrintTable*>(table.get());
        // A kept table is laid out once: its rows move into its pages instead of being copied.
        if (kept) kept->Context().LayOutOnce = true;
        entry.Pages = table->GetTotalPages(run.Output);
        if (kept) {
          // Tables made outside the class registry carry no type; the record needs it to be
          // read back as this class.
          if (table->TableType() == 0) table->SetTableType(printman::TUserDefPrintTable::kTableType);
          // A table read back prints its pages as they were laid out here and is never laid
          // out again: the blocks they were laid out from are let go before the record is made.
          kept->Context().PageData.clear();
          // Compressing and inflating the record cost as much as writing and reading it: a run
          // keeps its tables uncompressed while they are few; once they have passed the bound
          // the rest are written compressed.
          entry.Compressed = run.PlainTablesFull;
          // The record goes into the spool file as it is written, so it is never whole in
          // memory beside its table; where the spool cannot take it, it waits in memory.
          const auto write = [&](TStream& stream) { WriteDataPageRecordInPlace(stream, *table, entry.Compressed); };
          if (!run.Spool.Add(write, entry.SpoolAt, entry.SpoolSize)) {
            entry.SpoolAt = -1;
            entry.Stream = std::make_unique<TMemoryStream>();
            write(*entry.Stream);
            entry.SpoolSize = entry.Stream->Size();
          }
          if (!entry.Compressed) {
            run.PlainTableBytes += entry.SpoolSize;
            run.PlainTablesFull = run.PlainTableBytes > PlainTablesLimit(settings);
          }
        }
      }
      run.Total += entry.Pages;
    }
    CommitOnDocChange(run, row.Doc, previous);
    table.reset();
    if (!Step(run)) return;
  }
}

bool TBatchRunner::OutputCopySet(TRun& run, int32_t copySet, int32_t copies) {
  const TBatchOptions& options = run.Request.Options;
  run.Progress->SetDetailMax(static_cast<int32_t>(run.Entries.size()));
  run.Progress->SetText(copies > 1 ? "正在打印第" + std::to_string(copySet) + "套报表数据..."
                                   : std::string("正在打印报表数据..."));
  int32_t offset = 0;
  bool printedBefore = false;
  TDoc* previous = nullptr;
  for (size_t j = 0; j < run.Entries.size(); ++j) {
    run.Progress->SetMaster(run.Counter);
    run.Progress->SetDetail(static_cast<int32_t>(j) + 1);
    const int32_t pages = run.Entries[j].Pages;
    TOwnedPtr<TPrintTableBase> table = NoOwned<TPrintTableBase>();
    TPageEntry& entry = run.Entries[j];
    if (entry.SpoolAt >= 0 || entry.Stream) {
      // The record is read from the file (or memory) as the table asks for it, and its pages one
      // at a time as they are printed: never whole in memory.
      std::function<std::unique_ptr<TStream>()> open;
      if (entry.SpoolAt >= 0)
        open = [&run, &entry] { return run.Spool.OpenRecord(entry.SpoolAt, entry.SpoolSize); };
      else
        open = [&entry] { return std::make_unique<TReadOnlyMemoryStream>(entry.Stream->View()); };
      std::unique_ptr<TDataPageBase> page = ReadPrintTableRecord(std::move(open), run.TempDoc.get(), entry.Compressed);
      auto* read = dynamic_cast<TPrintTableBase*>(page.get());
      if (!read) throw Exception("错误的文件类型");
      page.release();
      table = TOwnedPtr<TPrintTableBase>(read, [](TPrintTableBase* p) { delete p; });
      table->SetPrintEnv(run.Request.Env);
      table->SetExcelNoPaged(run.PageAll.ExlNoSpltPage ? !ForceSplitPage(*table) : false);
    } else {
      table = CreateReportTable(run.Request.Print.Get(), &run.Rows[j], &run.PageAll);
    }
    if (!table) continue;
    TDoc* doc = run.Rows[j].Doc;
    MakeTablesPresent(doc);
    ApplyHeaderFooter(*table, run.Request.Texts);
    // Continuous numbering: the run numbers the table's pages on from the reports before it.
    run.Output.StartPage.reset();
    run.Output.TotalPages.reset();
    if (options.CBAllEx) {
      run.Output.StartPage = options.StartNumEx - 1 + offset;
      offset += pages;
      if (run.Total > 0) run.Output.TotalPages = run.Total;
    }
    table->UpdateTransTable(kContinuousTotalName, std::to_string(run.Total));
    if (run.Request.Target == btExcel) {
      PrintEntry(run, j, *table, printedBefore);
    } else {
      // The reports of a PDF or printer run are one document, each report's first page in the
      // report's own orientation, as its other pages are.
      run.Output.NextTableInJob(table->PageSetupOrientation());
    }
    if (run.Pdf && copySet == 1) run.Entries[j].StartPage = std::max(run.Pdf->PageCount(), 1);
    table->Print(run.Output, false, 0, 0, true);
    printedBefore = true;
    CommitOnDocChange(run, doc, previous);
    table.reset();
    platform::ReturnFreeHeapAbove(kFreeHeapBetweenReports);
    if (!Step(run)) return false;
  }
  return true;
}

// The sheet and file steps of a spreadsheet run before a report is printed.
void TBatchRunner::PrintEntry(TRun& run, size_t j, TPrintTableBase& table, bool printedBefore) {
  const TBatchRow& row = run.Rows[j];
  using excel_server::Check;
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (run.Request.Mode == bmMerged) {
    IExcelFile& xls = *FExcel->Excel();
    // The sheets are named by the documents' titles as the PDF outline has them (set for the
    // first sheet).
    if (!FNaming.HasTitles()) FNaming.SetTitles(TBatchNaming::RowTitles(run.Rows));
    const std::string name = FNaming.GetSheetName(row, run.Request.Options.CBGcIDEx, run.Request.Host.get(),
                                                  TBatchNaming::SheetLabelOf(table));
    if (!printedBefore) Check(xls.put_SheetNames(0, kContentsSheetName));
    Check(xls.AddSheet(name, &ok));
    Check(xls.SelectSheet(name, &ok));
    for (printman::TIndexRec& entry : FIndexList)
      if (entry.PrintRec && entry.PrintRec == row.Rec) entry.SheetName = name;
    return;
  }
  const std::string folder = FNaming.ReportFolder(run.Request.Path, row);
  IBatchExcelOutput& out = CreateExcelDevice(run, FNaming.ReportFileName(folder, row));
  if (!table.TitleLabel.empty())
    Check(out.Excel()->put_SheetNames(0, TBatchNaming::SanitizeSheetName(table.TitleLabel, FNaming.SheetNameRightLen)));
}

void TBatchRunner::WriteOutline(TRun& run) {
  run.Progress->SetDetailMax(static_cast<int32_t>(run.Entries.size()));
  run.Progress->SetText("正在处理PDF目录...");
  const int32_t pageCount = run.Pdf->PageCount();
  // The documents' items nest as the projects do (construction project, single project, unit
  // project), each with its reports; a document whose reports are not adjacent gets another
  // item. An item a document's parent has not got yet is made when its first child needs it.
  std::vector<const TDoc*> docs;
  for (size_t j = 0; j < run.Entries.size(); ++j)
    for (const TDoc* d = run.Entries[j].StartPage > 0 ? run.Rows[j].Doc : nullptr; d; d = TBatchNaming::ParentDoc(d))
      if (std::find(docs.begin(), docs.end(), d) == docs.end()) docs.push_back(d);
  const TDocTitles titles = TBatchNaming::ProjectTitles(docs);
  std::map<const TDoc*, int32_t> docItems;  // the last item of each document
  std::vector<const TDoc*> open;            // the path of documents whose items take children now
  std::function<int32_t(const TDoc*, int32_t)> itemOf = [&](const TDoc* doc, int32_t page) {
    if (!doc) {
      open.clear();
      return -1;
    }
    if (const auto at = std::find(open.begin(), open.end(), doc); at != open.end()) {
      open.erase(at + 1, open.end());
      return docItems[doc];
    }
    const int32_t parentItem = itemOf(TBatchNaming::ParentDoc(doc), page);
    open.push_back(doc);
    return docItems[doc] = run.Pdf->AddOutline(titles.at(doc).Text(), page, parentItem);
  };
  for (size_t j = 0; j < run.Entries.size(); ++j) {
    run.Progress->SetMaster(run.Counter);
    run.Progress->SetDetail(static_cast<int32_t>(j) + 1);
    const TBatchRow& row = run.Rows[j];
    const int32_t start = run.Entries[j].StartPage;
    if (start > 0) {
      const int32_t page = std::min(start, std::max(pageCount, 1));
      run.Pdf->AddOutline(row.ReportName, page, itemOf(row.Doc, page));
    }
    if (!Step(run)) break;  // the outline as far as it got stays in the document
  }
}

// The end of a run: the progress window goes and the run lets go of its device. A finished or
// stopped run writes its PDF and its workbook; a failed one drops the document being written,
// so no partial file stands under a target name.
void TBatchRunner::Finish(TRun& run, bool failed) {
  // The printer's job (one for the whole run) prints what a finished or stopped run drew.
  std::exception_ptr jobFailure;
  if (failed) {
    run.Output.AbortJob();
  } else {
    try {
      run.Output.EndJob();
    } catch (const std::exception&) {
      jobFailure = std::current_exception();
    }
  }
  run.Output.SetDevice(nullptr);
  if (run.Progress) run.Progress->Close();
  run.Entries.clear();
  run.TempDoc.reset();
  std::unique_ptr<IBatchPdfOutput> pdf = std::move(run.Pdf);
  std::unique_ptr<IBatchExcelOutput> excel = std::move(FExcel);
  if (failed) {
    if (pdf) pdf->Abort();
    return;
  }
  if (jobFailure) std::rethrow_exception(jobFailure);
  if (pdf) pdf->Finish();
  if (excel) excel->Save();
}

// -- The older direct export ----------------------------------------------------------------------

std::string TBatchRunner::ExportExcelLegacy(const TBatchRequest& request, const std::string& name, int32_t width,
                                            int32_t height) {
  const std::string file = IncludeBackslash(request.Path) + TBatchNaming::SanitizeFileName(name) + ".xls";
  TOutToExcelXLSRW2 writer(Env(request).ExcelServerSetup);
  writer.SetFileName(file);
  writer.SetCacheSetBoard(false);
  FNaming.Clear();
  FNaming.SheetNameRightLen = request.Settings.SheetNameRightLen;
  FIndexList = request.Index;
  // What the export leaves out and the installation files it cannot read are noted as a run
  // notes them, for the caller to tell.
  TRun run(request);
  run.Rows = request.Rows;
  FLeftOut.clear();
  FInstallationFaults.clear();
  NoteUnplaced(run);
  NoteInstallationFaults(run);
  int32_t sheets = 0;
  TPrintRun layout(request.Printer);
  for (const TBatchRow& row : request.Rows) {
    TOwnedPtr<TPrintTableBase> table = CreateReportTable(request.Print.Get(), &row, nullptr);
    if (!table) {
      NoteLeftOut(run, row);
      continue;
    }
    table->SetTopDef1("");
    table->SetTopDef2("");
    table->SetBotDef1("");
    table->SetBotDef2("");
    table->GetTotalPages(layout);
    const std::string sheet = FNaming.GetSheetName(row, request.Options.CBGcIDEx, request.Host.get());
    table->SetCanvas(layout.Device(), height, width);
    if (sheets == 0)
      writer.SetSheetName(0, sheet);
    else
      writer.AddSheet(sheet);
    writer.SelectSheet(sheet);
    table->SetExcelNoPaged(request.Options.CBNoPageEx && !ForceSplitPage(*table));
    table->PrintExcel(false, 0, 0, &writer);
    ++sheets;
  }
  writer.Save();
  return file;
}
