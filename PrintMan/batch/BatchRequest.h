// TBatchRequest: everything one batch run works from, built before the run by whoever starts
// it (the batch dialog, batch_export, the tests) and handed to TBatchRunner::RunBatch. The run
// reads nothing else: no dialog, no binding, no setting. ProcessBatchRequest is the edge where
// the process's bindings, services and settings are read into a request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/batch/BatchIntf.h"
#include "PrintMan/batch/BatchNaming.h"
#include "PrintMan/batch/HeaderFooter.h"
#include "PrintMan/reports/PrintIntf.h"
#include "PrintMan/reports/ReportItems.h"
#include "print/devices/PrintDevice.h"
#include "print/devices/PrintEnv.h"

// The settings a run follows, read once when the request is made.
struct TBatchSettings {
  bool ExcelNumText = true;          // System\Print OutExcelNumString: text cells numbered "@"
  int32_t SheetNameRightLen = kDefaultSheetNameRightLen;  // System\Print SheetNameRightLen
  bool PrintLabel = false;           // SYSTEM PrintLabel: grid reports print the footer label below
  std::string FooterText;            // section FOOTER, its lines joined
  int32_t PrintLabelRight = 0;       // SYSTEM PrintLabelRight: 2 right-aligned, else 0
  int32_t TbrRightWid = 12;          // SYSTEM TBRRIGHTWID
  int32_t PrintMemoryLimitMB = 0;    // documents are let go of above this working set; 0: never
  // The laid-out tables a run keeps between counting and printing (in its spool file, see
  // TTableSpool) stay uncompressed up to this many megabytes in all, the later ones compressed;
  // -1: an eighth of the print memory limit (128 MB without one).
  int32_t PlainTablesLimitMB = -1;
};

struct TBatchRequest {
  // What to write: the PDF file (btPdf), the workbook (btExcel, bmMerged) or the base folder
  // (btExcel, bmPerReport); not used for the printer.
  std::string Path;
  int32_t Target = btPrinter;
  int32_t Mode = bmMerged;
  // The ticked report rows of the whole view in order, and the contents index of the run
  // (SetWholeView fills both).
  std::vector<TBatchRow> Rows;
  std::vector<printman::TIndexRec> Index;
  // The ticked report rows of the selection tree, before the whole view placed them with
  // documents: the run tells those whose template cannot be read, which no document takes.
  std::vector<TBatchRow> TickedReports;
  // The report catalogue's folder lists that could not be read when the selection was listed
  // (TPrintTreeTbl::UnreadableReportLists): the run tells the shipped ones, whose reports it
  // cannot order and complete as the installation means them.
  std::vector<TUnreadableReportList> UnreadableLists;
  // The header and footer texts of the definition in use.
  THeaderFooterTexts Texts;
  TBatchOptions Options;
  // The printer device: the printer target prints on it, and a run writing one workbook per
  // report counts its pages on it. None (headless): the printer target raises
  // kNoPrintDevice, and a per-report run counts on a workbook device it never saves.
  ComPtr<IPrintDevice> Printer;
  // The print service making the tables; none: a run that needs a table raises
  // kMsgNoPrintService.
  ComPtr<IPrint> Print;
  // Makes the progress window of the run (required).
  std::function<std::unique_ptr<IDblProgress>()> Progress;
  // Creates the PDF and workbook devices (required for those targets).
  std::shared_ptr<IBatchDeviceFactory> Devices;
  // The application macro host; none: the run names sheets itself.
  std::shared_ptr<IBatchMacroHost> Host;
  TBatchSettings Settings;
  // The print environment of the run: page-setup file, folders and print settings of the
  // tables read back, the workbook devices' settings and server set-up; none: the built-in
  // defaults. The print service works from its own (ProcessBatchRequest hands it this one).
  std::shared_ptr<const TPrintEnv> Env;
  // Tells the user something that needs no answer (an information box); none: untold.
  std::function<void(const std::string&)> Inform;
  // The working set in KB the run compares with its print memory limit; none measures the
  // process's resident size.
  std::function<int64_t()> WorkingSetProbe;
};

// Puts the rows of a whole view into the request: its ticked report rows as Rows, and the
// contents index of those rows and the heading rows (names indented by 2 blanks a level below
// the first, at most 10).
void SetWholeView(TBatchRequest& request, std::vector<TBatchRow> wholeView);

// A request for `path`, `target` and `mode` with what the process provides: the progress
// window, output devices and macro host bound now, the print environment of the stores, the
// print service "UserPrint1" of the service container (none without one) working from that
// environment, the settings above, and the message box. The rows,
// texts, options and printer are the caller's to fill.
TBatchRequest ProcessBatchRequest(const std::string& path, int32_t target, int32_t mode);
