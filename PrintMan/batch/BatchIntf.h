// What a batch run (TBatchRunner) is given, each behind a small interface or value so that
// the run works headless and under test: the options and rows of the batch dialog, the
// two-level progress window, the output devices it creates and the application macro host.
// The batch dialog and the progress window bind the real ones, which ProcessBatchRequest puts
// into a request; the defaults here run without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Com.h"
#include "platform/objects/Variant.h"
#include "print/devices/PrintEnv.h"

class IPrintDevice;
class IExcelFile;
class TAllDoc;
class TDoc;

// Output targets of a run.
enum TBatchTarget : int32_t { btPrinter = 0, btPdf = 1, btExcel = 2 };
// Spreadsheet modes: one merged workbook with a contents sheet, or one file per report.
enum TBatchExcelMode : int32_t { bmMerged = 0, bmPerReport = 2 };

// The whole-output options of the batch dialog.
struct TBatchOptions {
  bool CBAllEx = false;         // continuous page numbering across all reports ("连续编页")
  int32_t StartNumEx = 1;       // first page number of the run
  bool chkAutoPagesEx = false;  // use the typed page total ("不自动计算总数")
  int32_t edTotalEx = 0;        // the typed page total; 0 = none
  bool CBGcIDEx = true;         // sheet names carry the project name
  bool CBNoPageEx = false;      // spreadsheet output without page breaks ("不自动分页")
  int32_t FPrintNums = 1;       // copies for the printer target
};

// Kinds of whole-view rows the run looks at (row kinds of the table engine).
inline constexpr int32_t kRowKindData = 3;   // a report row
inline constexpr int32_t kRowKindTotal = 6;  // a heading row (a document)

// One row of the dialog's whole view, as the request carries it. `Rec` identifies the selection
// row it stands for (index entries point at it); the run never dereferences it.
struct TBatchRow {
  const void* Rec = nullptr;
  int32_t RowKind = kRowKindData;
  int32_t Level = 1;              // tree level, from 0
  bool Checked = false;           // ticked
  std::string ReportName;
  std::string PrintDef;           // print definition ("" for a template report)
  std::string PrintDefEx;         // the definition's name part
  std::string RefTable;           // the source table's name in the document
  std::string FileNameEx;         // the report template file
  TDoc* Doc = nullptr;            // the row's document (project), or none
  int32_t PrintTblType = 1;       // 1 plain, 2 construction-project summary, 8 single-project summary
};

namespace printman {
// One entry of the contents index of a run: a report (PrintRec set) or a heading row. (The
// storage layer has an index record of the same name; this one lives in printman.)
struct TIndexRec {
  const void* PrintRec = nullptr;
  std::string Name;       // display text, indented by blanks
  std::string SheetName;  // the sheet the report went to; empty until written
};
}  // namespace printman

// The arguments of IDblProgress::Show.
struct TDblProgressShow {
  std::string Caption;
  std::string Title;
  std::string MasterText;
  std::string DetailText;
  int32_t MasterMax = 1;
  int32_t DetailMax = 1;
  bool QuarterHeight = false;  // top at a quarter of the screen height, else centred
  bool HideStop = false;       // no stop button
};

// The two-level progress window of long batch work. Every update repaints and pumps the
// message queue, so a stop button stays responsive.
class IDblProgress {
public:
  virtual ~IDblProgress() = default;
  virtual void Show(const TDblProgressShow& show) = 0;
  // The detail text.
  virtual void SetText(std::string_view text) = 0;
  virtual void SetMaster(int32_t position) = 0;
  virtual void SetDetail(int32_t position) = 0;
  // The detail maximum; the detail position goes back to 1.
  virtual void SetDetailMax(int32_t maximum) = 0;
  // True once the user asked to stop.
  virtual bool CanStop() = 0;
  virtual void Close() = 0;
};

// Makes the progress window of a run. The default makes one without a window that never
// stops (headless runs).
struct BDblProgressFactory {
  using Type = std::function<std::unique_ptr<IDblProgress>()>;
  static constexpr std::string_view Name = "DblProgressFactory";
  static Type Default();
};

// A PDF file being written by a run: its device and its outline.
class IBatchPdfOutput {
public:
  virtual ~IBatchPdfOutput() = default;
  virtual ComPtr<IPrintDevice> Device() = 0;
  // Adds an outline entry going to `page` (from 1) under `parent` (-1: top level); returns its
  // number for children.
  virtual int32_t AddOutline(std::string_view title, int32_t page, int32_t parent) = 0;
  // The pages drawn so far.
  virtual int32_t PageCount() = 0;
  // Writes the file (aside, then renamed); raises when it cannot.
  virtual void Finish() = 0;
  // Drops the document; no file is left.
  virtual void Abort() = 0;
};

// A workbook being written by a run.
class IBatchExcelOutput {
public:
  virtual ~IBatchExcelOutput() = default;
  virtual ComPtr<IPrintDevice> Device() = 0;
  virtual ComPtr<IExcelFile> Excel() = 0;
  // The number format of every text cell from now on ("@": text).
  virtual void SetNumDefaultFmt(std::string_view fmt) = 0;
  // Writes the workbook (aside, then renamed); raises when it cannot.
  virtual void Save() = 0;
};

// Creates the output devices of a run. The default creates the PDF device and the
// spreadsheet device of the print engine.
class IBatchDeviceFactory {
public:
  virtual ~IBatchDeviceFactory() = default;
  // Both devices follow the run's print environment: the PDF device its default printer page,
  // the workbook device that page, the settings and the server set-up.
  virtual std::unique_ptr<IBatchPdfOutput> CreatePdf(const std::string& fileName, const TPrintEnv& env) = 0;
  virtual std::unique_ptr<IBatchExcelOutput> CreateExcel(const std::string& fileName, bool noPaged,
                                                         const TPrintEnv& env) = 0;
};
struct BBatchDeviceFactory {
  using Type = std::shared_ptr<IBatchDeviceFactory>;
  static constexpr std::string_view Name = "BatchDeviceFactory";
  static Type Default();
};

// The application macro host's optional functions ("GetExcelSheetName1").
class IBatchMacroHost {
public:
  virtual ~IBatchMacroHost() = default;
  // True when the loaded macros define the function.
  virtual bool HasFunction(std::string_view name) = 0;
  // Calls it; true when the call ran, with its value in `result`.
  virtual bool CallFunc(std::string_view name, const std::vector<Variant>& args, Variant& result) = 0;
};
// Gives the application macro host as it is now (none while there is none); the edge of a run
// takes it once and hands it down. None by default: the run then names sheets itself.
struct BBatchMacroHost {
  using Type = std::function<std::shared_ptr<IBatchMacroHost>()>;
  static constexpr std::string_view Name = "BatchMacroHost";
  static Type Default() { return {}; }
};
