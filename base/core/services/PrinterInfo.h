// What the program knows of the printers: their names, the default one, and the page of a
// printer (resolution, paper, orientation, printable area). The GUI binds an implementation
// over the desktop's printing system (Qt PrintSupport over CUPS); without one only the virtual
// printer exists.
//
// The virtual default printer (A4, 600 dpi, portrait) stands in for a real printer so that
// preview, PDF and spreadsheet output work on machines without one. It is on when the
// environment variable LUMTREX_VIRTUAL_PRINTER is "1" (every test run sets it), off when it is
// "0", and otherwise follows what the user chose in this session (SetVirtualPrinterEnabled), else
// the per-user setting "VirtualPrinter" of section "System\Print" (default off); the GUI offers to
// turn it on when no printer exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/Bindings.h"

enum class TPrinterOrientation : int32_t { poPortrait = 0, poLandscape = 1 };

// The page of one printer as it is set up now. Sizes follow the orientation (a landscape page
// is wider than high).
struct TPrinterPageInfo {
  std::string PrinterName;
  int32_t DpiX = 0;  // dots per inch across
  int32_t DpiY = 0;  // dots per inch down
  std::string PaperName;                 // "A4", "Letter", ... or "Custom"
  double PaperWidthMM = 0;               // paper size in millimetres
  double PaperHeightMM = 0;
  TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
  int32_t PageWidth = 0;                 // whole paper in dots
  int32_t PageHeight = 0;
  // The printable area in dots, measured from the paper's top left corner.
  int32_t PrintableLeft = 0;
  int32_t PrintableTop = 0;
  int32_t PrintableWidth = 0;
  int32_t PrintableHeight = 0;
};

// The name the virtual printer is listed under.
inline constexpr const char* kVirtualPrinterName = "虚拟打印机";
// The text of the failure when a page is asked of a printer that does not exist.
inline constexpr const char* kNoDefaultPrinter = "没有默认打印机";

class IPrinterInfo {
public:
  virtual ~IPrinterInfo() = default;
  // The names of the printers, the virtual one last when it is on.
  virtual std::vector<std::string> Printers() = 0;
  // The default printer: the system's, else the virtual one when it is on, else empty.
  virtual std::string DefaultPrinterName() = 0;
  // The page of the named printer (empty name: the default printer). Raises Exception with
  // kNoDefaultPrinter when there is no such printer.
  virtual TPrinterPageInfo PageInfo(const std::string& printerName) = 0;
};

// The printer information slot; its default knows only the virtual printer.
struct BPrinterInfo {
  using Type = std::shared_ptr<IPrinterInfo>;
  static constexpr std::string_view Name = "PrinterInfo";
  static Type Default();
};
// The bound printer information (any thread).
std::shared_ptr<IPrinterInfo> PrinterInfoService();

// True when the installed printer information names a default printer.
bool HasDefaultPrinter();

// Whether the virtual printer is on (see the top of this file).
bool VirtualPrinterEnabled();
// The user's choice: it holds for the rest of the session whatever the settings store can save,
// and is stored in the per-user setting for the next start (a store that cannot be written is
// told as the stores tell it). The environment variable still wins when it is set.
void SetVirtualPrinterEnabled(bool enabled);
// When there is no default printer and no printer at all, asks the user (through the
// message box service) whether to use the virtual printer, and turns its setting on when the
// answer is yes. Returns whether a default printer exists afterwards.
bool OfferVirtualPrinter();
// The question OfferVirtualPrinter asks.
inline constexpr const char* kOfferVirtualPrinter =
    "没有安装打印机。是否使用虚拟打印机(A4纸, 600 dpi)进行预览和输出PDF、Excel文件?";
// What the user is told (titled "警告") when there is no default printer after all: where a
// printer is added or made the default on this desktop.
inline constexpr const char* kNoDefaultPrinterHint =
    "没有默认打印机,请到系统设置的“打印机”或CUPS网页(http://localhost:631)\n中添加或设置后再试";
// What a window that previews or prints asks first: OfferVirtualPrinter, and when there is
// still no default printer, the warning kNoDefaultPrinterHint. Answers whether a default printer
// exists.
bool EnsureDefaultPrinter();
// The page of the virtual printer: A4 (210 × 297 mm) at 600 dpi, portrait, 4961 × 7016 dots,
// with a margin of 100 dots (about 4.2 mm) on every side that it cannot print on.
TPrinterPageInfo VirtualPrinterPageInfo();
