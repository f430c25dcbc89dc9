#include "PrintMan/batch/BatchRunner.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>

#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/service/UserPrint.h"
#include "base/core/services/UiServices.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SettingsFuncs.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "doc/Doc.h"
#include "doc/MemLimit.h"
#include "doc/Project.h"
#include "platform/AsciiCase.h"
#include "platform/Bindings.h"
#include "platform/Exception.h"
#include "platform/FileLookup.h"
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
constexpr int32_t kPrintMemoryMode = 1;
constexpr const char* kRunnerPrintSection = "System\\Print";

// The table's PRINTFORCESPLTPAGE read as a Boolean (false without one).
bool ForceSplitPage(TPrintTableBase& table) { return StrToBoolEx(table.GetAttrib(kForceSplitPageAttr)); }

ComPtr<IPrint> ResolvePrintService() {
  ComPtr<IPrint> print = WindsorContainer().Resolve<IPrint>(kUserPrintServiceKey);
  if (!print) throw Exception(kMsgNoPrintService);
  return print;
}

// The tables of a document present (a partly loaded document loads them when counted).
void MakeTablesPresent(TDoc* doc) {
  if (doc) doc->TableCount();
}

}  // namespace

// One entry of the page list: the row's page count and what the output pass takes the table
// from (the row again, a laid-out table in a stream, or nothing: dropped before output).
struct TPageEntry {
  int32_t Pages = 0;
  bool Attached = false;
  std::unique_ptr<TMemoryStream> Stream;
  int32_t StartPage = 0;  // the PDF page the report started on; 0 when it was not printed
};

struct TBatchRunner::TRun {
  TPrintRun Output;  // the device the tables are counted and printed on, numbering, outline
  int32_t Target = btPrinter;
  int32_t Mode = bmMerged;
  std::vector<TBatchRow> Rows;
  std::vector<TPageEntry> Entries;
  TPrnPageAllRec PageAll;
  std::unique_ptr<TDoc> TempDoc;
  std::unique_ptr<IDblProgress> Progress;
  std::unique_ptr<IBatchPdfOutput> Pdf;
  std::shared_ptr<IBatchMacroHost> Host;
  std::unique_ptr<IBatchExcelOutput> Counting;  // counts the pages of a per-report run without printer
  std::string Path;
  std::map<std::string, std::string> TemplateFaults;  // why each template file looked at cannot be read ("" when it can)
  int32_t Counter = 1;
  int32_t Total = 0;
  bool Stopped = false;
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

TBatchRunner::TBatchRunner(IBatchSelection& selection) : PrintService(ResolvePrintService), FSelection(selection) {}

TBatchRunner::~TBatchRunner() = default;

// -- Rows and tables ----------------------------------------------------------------------------

void TBatchRunner::CollectSelectedReports(std::vector<TBatchRow>& rows) {
  rows.clear();
  FIndexList.clear();
  if (!FSelection.WholeViewActive()) FSelection.RebuildWholeView();
  for (TBatchRow& row : FSelection.WholeViewRows()) {
    const bool report = row.RowKind == kRowKindData && row.Checked;
    if (!report && row.RowKind != kRowKindTotal) continue;
    printman::TIndexRec entry;
    entry.PrintRec = report ? row.Rec : nullptr;
    entry.Name = std::string(static_cast<size_t>(std::clamp(2 * (row.Level - 1), 0, 10)), ' ') + row.ReportName;
    FIndexList.push_back(std::move(entry));
    if (report) rows.push_back(std::move(row));
  }
}

TOwnedPtr<TPrintTableBase> TBatchRunner::CreateReportTable(const TBatchRow* row, TPrnPageAllRec* pageAll,
                                                           TPrintDataNode* dataNode) {
  if (!row || !row->Doc) return NoOwned<TPrintTableBase>();
  // A document the memory relief let go of loads its tables again (the preview asks for one
  // report at a time, outside a run).
  MakeTablesPresent(row->Doc);
  TDataPageBase* source = row->Doc->TableByNameEx(row->RefTable);
  if (!source) return NoOwned<TPrintTableBase>();
  ComPtr<IPrint> print = PrintService();
  std::error_code ec;
  const bool templateExists =
      !row->FileNameEx.empty() && fs::exists(platform::ResolvePathNoCase(row->FileNameEx), ec);
  if (!templateExists || !row->PrintDef.empty()) {
    TOwnedPtr<TPrintTableBase> table = print->CreatePrintTable(row->PrintDef + ";" + row->PrintDefEx, source, pageAll);
    if (table) table->TitleLabel = row->ReportName;
    return table;
  }
  TPrintDataNode node;
  TOwnedPtr<printman::TUserDefPrintTable> table = print->CreateDsgReportTable(row->FileNameEx, node, row->Doc, pageAll);
  if (!table) return NoOwned<TPrintTableBase>();
  if (dataNode) *dataNode = node;
  return TOwnedPtr<TPrintTableBase>(table.release(), [](TPrintTableBase* p) { delete p; });
}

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

void TBatchRunner::ApplyHeaderFooter(TPrintTableBase& table) {
  if (!FTextsRead) {
    FTexts = ReadHeaderFooters(FSelection.CurrentDefAttribs());
    FTextsRead = FRunning;  // a run reads the definition once; other callers each time
  }
  ::ApplyHeaderFooter(table, FTexts);
}

IBatchExcelOutput& TBatchRunner::CreateExcelDevice(TPrintRun& run, const std::string& fileName) {
  if (FExcel) {
    FExcel->Save();
    FExcel.reset();
  }
  FExcel = Bindings().Get<BBatchDeviceFactory>()->CreateExcel(fileName, false);
  if (RegSysIni().ReadBoolean(kRunnerPrintSection, "OutExcelNumString", true)) FExcel->SetNumDefaultFmt("@");
  run.SetDevice(FExcel->Device());
  return *FExcel;
}

// -- The run --------------------------------------------------------------------------------------

bool TBatchRunner::RunBatch(const std::string& path, int32_t target, int32_t mode) {
  if (FRunning) throw Exception(kMsgBatchRunning);
  FRunning = true;
  FTextsRead = false;
  auto running = platform::ScopeExit([this] {
    FRunning = false;
    FTextsRead = false;
  });
  TRun run;
  run.Target = target;
  run.Mode = mode;
  run.Path = path;
  FNaming.Clear();
  FTexts = ReadHeaderFooters(FSelection.CurrentDefAttribs());
  FTextsRead = true;
  run.Output.SetDevice(Printer);
  FLeftOut.clear();
  NoteUnplaced(run);
  CollectSelectedReports(run.Rows);
  if (run.Rows.empty()) {
    MessageBoxService()->MessageBox(kMsgNoReportsTicked, "", TMsgDlgButtons::mbOK, TMsgDlgType::mtInformation);
    return false;
  }
  try {
    Execute(run, path);
  } catch (...) {
    Finish(run, true);
    throw;
  }
  Finish(run, false);
  return !run.Stopped;
}

// Steps 5 to 18 of the run. The output devices are created before the first pass, so that
// pages are counted on the device they are printed on.
void TBatchRunner::Execute(TRun& run, const std::string& path) {
  run.TempDoc = std::make_unique<TDoc>();
  run.Host = Bindings().Get<BBatchMacroHost>();
  const auto n = static_cast<int32_t>(run.Rows.size());
  const int32_t copies = run.Target == btPrinter ? std::max(Options.FPrintNums, 1) : 1;
  static const char* const kTitles[] = {"输出到打印机", "生成PDF文件", "生成Excel文件"};
  TDblProgressShow show;
  show.Caption = "生成数据";
  show.Title = kTitles[std::clamp(run.Target, 0, 2)];
  show.MasterText = "正在处理数据, 请稍候...";
  show.DetailText = "正在计算总页数...";
  show.MasterMax = run.Target == btPrinter ? n * (copies + 2) : run.Target == btPdf ? 4 * n : 3 * n;
  show.DetailMax = n;
  show.QuarterHeight = true;
  run.Progress = Bindings().Get<BDblProgressFactory>()();
  run.Progress->Show(show);
  run.Progress->SetMaster(1);
  FillPageAll(run.PageAll, FTexts, Options.CBNoPageEx && run.Target == btExcel);

  if (run.Target == btPrinter) {
    if (Printer) Printer->SetOrientation(kPortrait);
  } else if (run.Target == btPdf) {
    run.Pdf = Bindings().Get<BBatchDeviceFactory>()->CreatePdf(path);
    run.Output.SetDevice(run.Pdf->Device());
  } else if (run.Mode == bmMerged) {
    CreateExcelDevice(run.Output, path);
  } else if (!Printer) {
    // One workbook per report: pages are counted on the printer device, or, headless, on a
    // workbook device that is never saved.
    run.Counting = Bindings().Get<BBatchDeviceFactory>()->CreateExcel(std::string(), false);
    run.Output.SetDevice(run.Counting->Device());
  }

  CountPass(run, true);
  if (run.Stopped) return;
  run.Progress->SetDetail(n);
  run.Progress->SetDetailMax(n);
  run.Progress->SetText("正在生成报表数据...");
  CountPass(run, false);
  if (run.Stopped) return;
  if (Options.chkAutoPagesEx && Options.edTotalEx > 0) run.Total = Options.edTotalEx;
  run.Progress->SetDetail(n);
  for (size_t i = run.Entries.size(); i-- > 0;)
    if (!run.Entries[i].Attached) {
      run.Entries.erase(run.Entries.begin() + static_cast<std::ptrdiff_t>(i));
      run.Rows.erase(run.Rows.begin() + static_cast<std::ptrdiff_t>(i));
    }
  for (int32_t k = 1; k <= copies; ++k)
    if (!OutputCopySet(run, k, copies)) return;
  if (run.Target == btExcel && run.Mode == bmMerged) WriteContentsSheet(*FExcel->Excel(), FIndexList);
  run.Progress->SetDetail(static_cast<int32_t>(run.Entries.size()));
  if (run.Target == btPdf) WriteOutline(run);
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

void TBatchRunner::CommitOnDocChange(TDoc* doc, TDoc*& previous) {
  if (previous && doc != previous && previous->Parent()) {
    TProjectMemLimit project(*previous->Parent());
    CommitDocsOnMemLimit(project, doc, nullptr, kPrintMemoryMode);
  }
  previous = doc;
}

const std::string& TBatchRunner::TemplateFault(TRun& run, const std::string& file) {
  auto [fault, first] = run.TemplateFaults.try_emplace(file);
  if (first) {
    printman::TUserDefReportBase templ(nullptr);
    templ.LoadFromAloneFile(platform::ResolvePathNoCase(file).string(), &fault->second);
  }
  return fault->second;
}

// A row without a table is left out without a word when its document lacks the report's table
// or the report has no data; a template that cannot be read is told. Each row is made in one
// pass only, so each project's report is noted once.
void TBatchRunner::NoteLeftOut(TRun& run, const TBatchRow& row) {
  if (row.FileNameEx.empty() || !row.PrintDef.empty()) return;
  if (const std::string& fault = TemplateFault(run, row.FileNameEx); !fault.empty())
    FLeftOut.push_back({row.Doc ? row.Doc->Head.Name : std::string(), row.ReportName, row.FileNameEx, fault});
}

// A template that cannot be read names no table, so the whole view gives it to no project: a
// ticked report of the tree without a table is checked here.
void TBatchRunner::NoteUnplaced(TRun& run) {
  for (const TBatchRow& row : FSelection.TickedReportRows()) {
    if (row.FileNameEx.empty() || !row.PrintDef.empty() || !row.RefTable.empty()) continue;
    if (const std::string& fault = TemplateFault(run, row.FileNameEx); !fault.empty())
      FLeftOut.push_back({std::string(), row.ReportName, row.FileNameEx, fault});
  }
}

std::string TBatchRunner::LeftOutText() const {
  if (FLeftOut.empty()) return {};
  std::string text = "下列报表的模板不能读取，没有输出:";
  for (const TLeftOutReport& r : FLeftOut)
    text += "\n" + (r.Project.empty() ? std::string() : r.Project + " - ") + r.Report + ": " + r.File + "（" + r.Reason + "）";
  return text;
}

// Pass 1 lays out the first-pass rows and appends every row's entry; pass 2 lays out the
// other rows, keeps user-defined report tables as compressed page records and sums the total.
// Both passes put the header and footer settings on a table before counting, as the output
// pass does before printing, so the counts are those of the printed pages.
// A laid-out user-defined table is kept as its compressed page record, not as the table: the
// run lets documents go when the print memory limit is passed, and hundreds of laid-out tables
// (a page model each, with its template) would hold the memory that frees. Each copy set
// reads a fresh table back, whose pages print as they were laid out here (the workbook's
// no-page-break flag set on it afterwards does not lay it out again).
void TBatchRunner::CountPass(TRun& run, bool firstPass) {
  TDoc* previous = nullptr;
  for (size_t i = 0; i < run.Rows.size(); ++i) {
    const TBatchRow& row = run.Rows[i];
    run.Progress->SetMaster(run.Counter);
    run.Progress->SetDetail(static_cast<int32_t>(i) + 1);
    MakeTablesPresent(row.Doc);
    const bool firstPassRow = IsFirstPassReport(row);
    TOwnedPtr<TPrintTableBase> table = NoOwned<TPrintTableBase>();
    if (firstPass == firstPassRow) {
      table = CreateReportTable(&row, &run.PageAll);
      if (!table) NoteLeftOut(run, row);
    }
    if (!firstPass && table && GetPrintLabel())
      if (auto* grid = dynamic_cast<TGenGridPrintTbl*>(table.get()))
        grid->SetAddBottom(GetFooterText(), GetPrintLabelRight(), GetTbrRightWid());
    if (table) {
      ApplyHeaderFooter(*table);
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
        entry.Pages = table->GetTotalPages(run.Output);
        if (dynamic_cast<printman::TUserDefPrintTable*>(table.get())) {
          // Tables made outside the class registry carry no type; the record needs it to be
          // read back as this class.
          if (table->TableType() == 0) table->SetTableType(printman::TUserDefPrintTable::kTableType);
          entry.Stream = std::make_unique<TMemoryStream>();
          WriteDataPageToStream(*entry.Stream, table.get(), true);
        }
      }
      run.Total += entry.Pages;
    }
    CommitOnDocChange(row.Doc, previous);
    table.reset();
    if (!Step(run)) return;
  }
}

bool TBatchRunner::OutputCopySet(TRun& run, int32_t copySet, int32_t copies) {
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
    if (TMemoryStream* stream = run.Entries[j].Stream.get()) {
      stream->SetPosition(0);
      std::unique_ptr<TDataPageBase> page = ReadDataPageFromStream(*stream, run.TempDoc.get(), true);
      auto* read = dynamic_cast<TPrintTableBase*>(page.get());
      if (!read) throw Exception("错误的文件类型");
      page.release();
      table = TOwnedPtr<TPrintTableBase>(read, [](TPrintTableBase* p) { delete p; });
      table->SetExcelNoPaged(run.PageAll.ExlNoSpltPage ? !ForceSplitPage(*table) : false);
    } else {
      table = CreateReportTable(&run.Rows[j], &run.PageAll);
    }
    if (!table) continue;
    TDoc* doc = run.Rows[j].Doc;
    MakeTablesPresent(doc);
    ApplyHeaderFooter(*table);
    // Continuous numbering: the run numbers the table's pages on from the reports before it.
    run.Output.StartPage.reset();
    run.Output.TotalPages.reset();
    if (Options.CBAllEx) {
      run.Output.StartPage = Options.StartNumEx - 1 + offset;
      offset += pages;
      if (run.Total > 0) run.Output.TotalPages = run.Total;
    }
    table->UpdateTransTable(kContinuousTotalName, std::to_string(run.Total));
    if (run.Target == btExcel) {
      PrintEntry(run, j, *table, printedBefore);
    } else {
      // The reports of a PDF or printer run are one document, each report's first page in the
      // report's own orientation, as its other pages are.
      TPageInfo info;
      info.LoadFromFile(table->PageTypeNum);
      run.Output.NextTableInJob(info.Orientation());
    }
    if (run.Pdf && copySet == 1) run.Entries[j].StartPage = std::max(run.Pdf->PageCount(), 1);
    table->Print(run.Output, false, 0, 0, true);
    printedBefore = true;
    CommitOnDocChange(doc, previous);
    table.reset();
    if (!Step(run)) return false;
  }
  return true;
}

// The sheet and file steps of a spreadsheet run before a report is printed.
void TBatchRunner::PrintEntry(TRun& run, size_t j, TPrintTableBase& table, bool printedBefore) {
  const TBatchRow& row = run.Rows[j];
  using excel_server::Check;
  VARIANT_BOOL ok = VARIANT_FALSE;
  if (run.Mode == bmMerged) {
    IExcelFile& xls = *FExcel->Excel();
    const std::string name = FNaming.GetSheetName(row, Options.CBGcIDEx, run.Host.get());
    if (!printedBefore) Check(xls.put_SheetNames(0, kContentsSheetName));
    Check(xls.AddSheet(name, &ok));
    Check(xls.SelectSheet(name, &ok));
    for (printman::TIndexRec& entry : FIndexList)
      if (entry.PrintRec && entry.PrintRec == row.Rec) entry.SheetName = name;
    return;
  }
  const std::string folder = FNaming.ReportFolder(run.Path, row);
  IBatchExcelOutput& out = CreateExcelDevice(run.Output, FNaming.ReportFileName(folder, row));
  if (!table.TitleLabel.empty()) Check(out.Excel()->put_SheetNames(0, TBatchNaming::SanitizeSheetName(table.TitleLabel)));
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
  const std::map<const TDoc*, std::string> titles = TBatchNaming::OutlineTitles(docs);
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
    return docItems[doc] = run.Output.AddOutline(titles.at(doc), page, parentItem);
  };
  for (size_t j = 0; j < run.Entries.size(); ++j) {
    run.Progress->SetMaster(run.Counter);
    run.Progress->SetDetail(static_cast<int32_t>(j) + 1);
    const TBatchRow& row = run.Rows[j];
    const int32_t start = run.Entries[j].StartPage;
    if (start > 0) {
      const int32_t page = std::min(start, std::max(pageCount, 1));
      run.Output.AddOutline(row.ReportName, page, itemOf(row.Doc, page));
    }
    if (!Step(run)) break;
  }
  // The run's outline, as far as it got, goes into the document.
  std::vector<int32_t> items;
  items.reserve(run.Output.Outline().size());
  for (const TPrintRun::TOutlineItem& item : run.Output.Outline())
    items.push_back(run.Pdf->AddOutline(item.Title, item.Page, item.Parent < 0 ? -1 : items[static_cast<size_t>(item.Parent)]));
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

std::string TBatchRunner::ExportExcelLegacy(const std::string& name, int32_t width, int32_t height) {
  const std::string file =
      IncludeBackslash(GetDialogPath("EXLOUPUTPATH", true, "")) + TBatchNaming::SanitizeFileName(name) + ".xls";
  TOutToExcelXLSRW2 writer;
  writer.SetFileName(file);
  writer.SetCacheSetBoard(false);
  FNaming.Clear();
  std::vector<TBatchRow> rows;
  CollectSelectedReports(rows);
  int32_t sheets = 0;
  TPrintRun layout(Printer);
  for (const TBatchRow& row : rows) {
    TOwnedPtr<TPrintTableBase> table = CreateReportTable(&row, nullptr);
    if (!table) continue;
    table->SetTopDef1("");
    table->SetTopDef2("");
    table->SetBotDef1("");
    table->SetBotDef2("");
    table->GetTotalPages(layout);
    const std::string sheet = FNaming.GetSheetName(row, Options.CBGcIDEx, Bindings().Get<BBatchMacroHost>().get());
    table->SetCanvas(layout.Device(), height, width);
    if (sheets == 0)
      writer.SetSheetName(0, sheet);
    else
      writer.AddSheet(sheet);
    writer.SelectSheet(sheet);
    table->SetExcelNoPaged(Options.CBNoPageEx && !ForceSplitPage(*table));
    table->PrintExcel(false, 0, 0, &writer);
    ++sheets;
  }
  writer.Save();
  return file;
}
