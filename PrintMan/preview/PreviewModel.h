// The print preview without its window: what TPreViewForm shows and how its buttons behave,
// computed here so that it runs headless. It lays a print table out on the preview's own
// printer device to count its pages, keeps that layout while the zoom or the window size
// changes, works out the page boxes of the one-page and the grid view, pages through pages and
// merged sub-pages, draws a page into an image through a canvas device, and exports the table
// to a PDF file or a workbook through a print run over an export device of its own.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/GdiTypes.h"
#include "print/devices/PrintDevice.h"
#include "print/devices/PrintEnv.h"
#include "print/devices/PrintProgress.h"

class TCanvas;
class TPrintTableBase;

namespace printman {

// Zoom percentages the preview takes.
inline constexpr int32_t kMinZoom = 25, kMaxZoom = 200;
// The zoom a text of the zoom box stands for: its integer, 25 when it is none, kept in 25..200.
int32_t ZoomFromText(std::string_view text);

// The page boxes of one layout, in the pixels of the panel the pages sit on.
struct TPreviewLayout {
  int32_t Resolution = 0;  // pixels per inch the pages are drawn at
  int32_t Wid = 0, Hi = 0; // one page box
  int32_t ShowRowCnt = 1, ShowColCnt = 1;
  bool Single = true;      // one page (the single paint box) rather than a grid
  std::vector<TRect> Boxes;  // the grid's boxes, row by row; empty for the single page
};

// The layout for a device page of devW x devH pixels at devDpi shown at screenDpi / prate in a
// client area of clientW x clientH: one box when fewer than two fit either way, else a grid
// with 10 % gaps starting at (50, 25).
TPreviewLayout ComputePreviewLayout(int32_t screenDpi, double prate, int32_t devDpi, int32_t devW, int32_t devH,
                                    int32_t clientW, int32_t clientH);
// The zoom at which one whole printer page fits the client area (the "全屏" button).
int32_t FitPageZoom(int32_t clientW, int32_t clientH, int32_t screenDpi, int32_t printerDpi, int32_t pageW,
                    int32_t pageH);

// Enabled states of the four navigation buttons.
struct TNavButtons {
  bool First = false, Prev = false, Next = false, Last = false;
  bool operator==(const TNavButtons&) const = default;
};

// What the output-range dialog answers: all pages or pages From..To, whether page breaks are
// left out of a workbook.
struct TOutputRange {
  bool All = true;
  bool NoPage = false;
  int32_t From = 1;
  int32_t To = 1000000;
};

// Export kinds.
enum TExportKind : int32_t { ekPdf = 1, ekExcel = 2 };

// The status line texts.
inline constexpr const char* kNoReportToPreview = "无可预览的报表";
inline constexpr const char* kBadTableDefinition = "表格定义错误，请重新定义！";

class TPreviewModel {
public:
  TPreviewModel();
  ~TPreviewModel();
  TPreviewModel(const TPreviewModel&) = delete;
  TPreviewModel& operator=(const TPreviewModel&) = delete;

  // Binds a table (not owned; none unbinds): page 1, sub-page 1, the layout to be redone.
  void SetTable(TPrintTableBase* table);
  TPrintTableBase* Table() const noexcept { return FTable; }

  // The preview's printer device: the table is laid out and printed on it. None: laying out
  // raises kNoPrintDevice.
  void SetPrinter(ComPtr<IPrintDevice> printer) {
    FPrinter = std::move(printer);
    FLayoutValid = false;
  }
  const ComPtr<IPrintDevice>& Printer() const noexcept { return FPrinter; }
  // The device the table is measured on: the printer through LayoutDevice. Raises
  // kNoPrintDevice without a printer.
  ComPtr<IPrintDevice> MeasuringDevice() const;

  // Lays out again for a client area of clientW x clientH at screenDpi: the table on the
  // printer when its layout is not kept (first time, new table, page setup, export, print),
  // then the page boxes. Raises kNoPrintDevice without a printer.
  void ReCalSize(int32_t clientW, int32_t clientH, int32_t screenDpi);
  // The next ReCalSize lays the table out on the device again.
  void InvalidateLayout() noexcept { FLayoutValid = false; }
  bool LayoutValid() const noexcept { return FLayoutValid; }
  const TPreviewLayout& Layout() const noexcept { return FLayout; }

  // -- Zoom ---------------------------------------------------------------------------------
  // Applies a zoom text; answers the zoom taken. The caller then lays out (ReCalSize).
  int32_t SetZoomText(std::string_view text);
  // 100 % <-> 50 %: the zoom text to show.
  std::string ToggleZoom();
  // The zoom at which a whole page of the table fits a client area of that size (laid out on
  // the device first when needed, so the page's orientation counts). Raises kNoPrintDevice
  // without a printer.
  int32_t FitZoom(int32_t clientW, int32_t clientH, int32_t screenDpi);
  double Prate() const noexcept { return FPrate; }
  int32_t Zoom() const;

  // -- Paging -------------------------------------------------------------------------------
  int32_t PageCount() const noexcept { return FPageCount; }
  int32_t Page() const noexcept { return FPage; }
  int32_t SubPage() const noexcept { return FSubPage; }
  // The button states for page n; n inside 1..PageCount becomes the current page.
  TNavButtons SetPageBtn(int32_t n);
  TNavButtons Buttons() const noexcept { return FButtons; }
  void First();
  void Prev();
  void Next();
  void Last();
  // Page and sub-page of box `tag` of the grid (counted from the current page), or none past
  // the last page.
  std::optional<std::pair<int32_t, int32_t>> BoxPage(int32_t tag) const;
  // "打印预览第 N 页，共 M 页" and the note, when there is one; without a table the note, else
  // "无可预览的报表".
  std::string StatusText() const;
  // A word on the report the status line gives after the page count, or in place of the pages
  // when there is no table, when the empty page shows it too (why the report shows no data); a
  // new table (SetTable) has none.
  void SetNote(std::string note) { FNote = std::move(note); }
  const std::string& Note() const noexcept { return FNote; }

  // -- Drawing ------------------------------------------------------------------------------
  // Page `page`, sub-page `subPage` drawn into a white image of w x h at the layout's
  // resolution, framed; a drawing failure marks the definition bad and draws its message.
  QImage RenderPage(int32_t page, int32_t subPage, int32_t w, int32_t h);
  // The single page box (current page).
  QImage RenderCurrent() { return RenderPage(FPage, FSubPage, FLayout.Wid, FLayout.Hi); }
  bool PrintSucess() const noexcept { return FPrintSucess; }
  void SetPrintSucess(bool value) noexcept { FPrintSucess = value; }
  bool InPrinting() const noexcept { return FInPrinting; }
  // Painting is suppressed while a print or export runs elsewhere (the cell-level output).
  void SetInPrinting(bool value) noexcept { FInPrinting = value; }

  // -- Printing and export ------------------------------------------------------------------
  // Prints `copies` times on the printer (pages from..to when `range`), as one print run; the
  // layout is redone afterwards. A failure is told through ShowPrintFailure. Answers whether
  // the job was printed whole (not failed, not cancelled).
  bool Print(bool range, int32_t fromPage, int32_t toPage, int32_t copies);
  // Tells the user why a print failed ("打印错：" + the message); the window gives the error
  // box. None: the failure is raised.
  std::function<void(const std::string& text)> ShowPrintFailure;
  // The progress box of a print or export run, in place of the table's own factory while the
  // run lasts; the window gives the program's. None: the table shows none during the run.
  TPrintProgressFactory RunProgress;
  // The print environment as it stands now, asked when an export starts (the export devices
  // start from its printer page and settings) and for the page-setup file of a layout without
  // table; the window gives the stores'. None: the built-in defaults.
  std::function<std::shared_ptr<const TPrintEnv>()> PrintEnvNow;
  // Asks for the output range (nullopt: cancelled). Caption "输出到PDF" or "输出到Excel".
  using TRangeAsk = std::function<std::optional<TOutputRange>(const std::string& caption)>;
  // Makes the export device of a kind for a file (tests give their own; by default the PDF
  // device and the workbook device of the print engine).
  using TDeviceMaker = std::function<ComPtr<IPrintDevice>(TExportKind kind, const std::string& file, bool noPaged)>;
  // Exports the table to `fileName`: the table takes the file name as its name, the range
  // dialog is asked, the pages print in a run over the export device, the device finishes its
  // file. Whatever happens, the printer stays the preview's device and painting resumes.
  // Answers false when cancelled; raises the failure (no file is left under the name then).
  bool ExportToFile(const std::string& fileName, TExportKind kind, const TRangeAsk& askRange);
  TDeviceMaker DeviceMaker;
  // The device the table is laid out on for a printer that cannot measure outside a print job
  // (the system printer); by default the printer itself.
  std::function<ComPtr<IPrintDevice>(const ComPtr<IPrintDevice>& printer)> LayoutDevice;
  // The default file name of an export: the active window's caption without folder and
  // extension, "_", the table's title label without characters of code 32 or less.
  std::string DefaultExportName(std::string_view activeCaption) const;

private:
  void LayoutTable();
  // Binds the table to the measuring device and runs its Initial (a page macro measures there).
  void InitialOnPrinter();
  ComPtr<IPrintDevice> MakeDevice(TExportKind kind, const std::string& file, bool noPaged);
  void FinishDevice(IPrintDevice& device);
  std::shared_ptr<const TPrintEnv> Env() const { return PrintEnvNow ? PrintEnvNow() : DefaultPrintEnv(); }

  TPrintTableBase* FTable = nullptr;
  std::string FNote;
  ComPtr<IPrintDevice> FPrinter;
  double FPrate = 1.0;
  int32_t FPageCount = 0;
  int32_t FPage = 0, FSubPage = 1;
  TNavButtons FButtons;
  TPreviewLayout FLayout;
  bool FLayoutValid = false;
  bool FPrintSucess = true;
  bool FInPrinting = false;
  int32_t FDeviceDpi = 0, FDeviceWidth = 0, FDeviceHeight = 0;
  // The canvas pages are drawn on, kept so the table's bound device never outlives it.
  QImage FImage;
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace printman
