// The output device that turns printed pages into a workbook that looks like the printout.
// Print tables draw on it as on the printer; it records every text rectangle, line and picture
// of every page (TOrgPage, TOrgDrawCell), and when the document or a sheet ends it derives a
// grid from the recorded geometry: columns from the horizontal edges of all texts of all
// pages, rows from the vertical edges of the texts of each page. Texts become cells (merged
// when they wrap over several cells), lines cell borders, pictures are anchored to cells, and
// pages are separated by page breaks. It writes through the spreadsheet server's IExcelFile.
//
// Coordinates are printer dots: the device reports the default printer's page size (the
// virtual A4 600 dpi printer when there is none) and measures text on an off-screen bitmap at
// the printer's horizontal resolution, so pages lay out exactly as for printing.
//
// The workbook is written by Save, which raises on failure; a device released unsaved writes
// nothing (and says so in the log).
//
// The pages of a write wait in memory up to a bound; older ones then move to a scratch buffer
// (memory, then an unnamed file) and are read back one at a time when the write places them, so
// a sheet of thousands of pages does not hold them all.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/ScratchBuffer.h"
#include "print/devices/ExcelServer.h"
#include "print/devices/PrintDevice.h"
#include "print/devices/PrintEnv.h"

class IExcelPrintDevice : public virtual IPrintDevice {
public:
  LUMTREX_INTERFACE(IExcelPrintDevice, IPrintDevice, "{3C8AE7C4-6240-425D-9D9B-2B0088B260D5}")
public:
  // The number format given to every text cell from now on (empty: none).
  virtual void SetNumDefaultFmt(std::string_view fmt) = 0;
};

// Kinds of recorded items; pictures use their TGraphicKind numbers.
enum : int32_t { dtText = 0, dtLine = 1 };

// One recorded text, line or picture.
struct TOrgDrawCell {
  int32_t DrawType = dtText;  // dtText, dtLine or a TGraphicKind
  TRect Position{};           // left, top, right, bottom in dots
  int32_t LineWidth = 0;      // pen width in dots (lines)
  std::string Value;          // the text; the picture's stream form as base64
  int32_t FontSize = 0;       // absolute font height in dots (texts)
  std::string FontName;       // font name (texts); the picture's name (pictures)
  TFieldAlign AlignH = ftLeft;
  TFieldAlign AlignV = ftTop;
  bool Wrap = false;
  bool DefaultFmt = false;  // reset the cell's number format
  TFontStyles FontStyles = 0;
};

// The items of one page in drawing order.
class TOrgPage {
public:
  // Appends the page in a form of its own to `out`; Load reads it back from the start of `in`
  // and answers the bytes it took (EReadError when they are cut short).
  void Save(std::string& out) const;
  size_t Load(std::string_view in);
  // About the memory the page's items take.
  size_t Bytes() const noexcept { return FBytes; }
  // A line; a vertical one is kept with the smaller y first, a horizontal one with the smaller
  // x first.
  void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width);
  void AddText(std::string_view txt, int32_t left, int32_t top, int32_t right, int32_t bottom, TFieldAlign AlignH,
               TFieldAlign AlignV, int32_t FontSize, std::string_view FontName, bool Wrap, bool DefaultFmt,
               TFontStyles FontStyles);
  void AddImage(int32_t typ, std::string_view name, const std::string& image, int32_t left, int32_t top,
                int32_t right, int32_t bottom);
  const std::vector<TOrgDrawCell>& Cells() const noexcept { return FCells; }

private:
  TOrgDrawCell& Add(int32_t type, const TRect& position, std::string_view value, std::string_view name,
                    TFieldAlign alignH, TFieldAlign alignV);
  std::vector<TOrgDrawCell> FCells;
  size_t FBytes = 0;
};

// How recorded texts are placed on the grid of a write (see ExcelDevice.cpp).
namespace excel_grid {
// A ruling line of one axis: its position and the stretch it runs on the other axis.
struct TRule {
  int32_t Pos = 0, From = 0, To = 0;
};
// The sides of a text on one axis as placed; Hi is one past the last dot.
struct TSide {
  int32_t Lo = 0, Hi = 0;
};
// The placed sides of every recorded item of a page (meaningful for texts) and its rulings.
struct TPlacedPage {
  std::vector<TSide> X, Y;
  std::vector<TRule> VRules, HRules;
};
}  // namespace excel_grid

class TExcelDevice : public TPrintDeviceBase, public IExcelPrintDevice, public IPageFieldDevice {
  LUMTREX_CLASS(TExcelDevice, TPrintDeviceBase, IExcelPrintDevice, IPrintDevice, IPageFieldDevice)
public:
  // Creates the server's ExcelFile object (after the environment's server set-up); raises
  // kNoTabulexClass when it cannot. The environment gives PrintPosEpsilon and DefaultExcelRate,
  // and the default printer's page the device starts from.
  TExcelDevice(std::string FileName, bool NoPaged, const TPrintEnv& env = *DefaultPrintEnv());
  // Writes through `xls` (an object the caller made).
  TExcelDevice(std::string FileName, bool NoPaged, ComPtr<IExcelFile> xls, const TPrintEnv& env = *DefaultPrintEnv());
  ~TExcelDevice() override;

  // Orientation, then the page setup of the current sheet: margins from dots to points, the
  // scale "DefaultExcelRate"; `rate` is not used.
  void SetPageLayout(int32_t orientation, int32_t left, int32_t right, int32_t top, int32_t bottom,
                     int32_t rate) override;
  // Header and footer of the current sheet in the spreadsheet's codes; returns 1 (the device
  // keeps them, so print tables do not draw them).
  int32_t SetHeaderFooter(const TPageHeadFootBase& header, const TPageHeadFootBase& footer) override;
  // Records a text item with the canvas font.
  void TextRect(std::string_view text, const TRect& rect, TFieldAlign alignH, TFieldAlign alignV, bool wrap,
                bool defaultFmt) override;
  // Records a line from the pen position with the canvas pen width.
  void LineTo(int32_t x, int32_t y) override;
  void MoveTo(int32_t x, int32_t y) override;
  void StretchDraw(const TRect& rect, const TGraphic& graphic) override;
  // Records a picture; pictures of one name are stored once per write and placed each time.
  void DrawNamedImage(std::string_view name, const TRect& rect, const TGraphic& graphic) override;
  std::string GetDeviceName() override { return "Excel"; }
  void NewPage() override;
  // Drops what was recorded; the next BeginSheet renames the first sheet.
  void BeginDoc() override;
  // Writes the recorded pages into the workbook.
  void EndDoc() override;
  // Makes `name` (cleaned as a sheet name) the sheet the next pages go to: the first sheet is
  // renamed, later ones are added when missing and selected.
  void BeginSheet(std::string_view name) override;
  // Writes the recorded pages and drops them.
  void EndSheet() override;
  int32_t GetPageWidth() override { return FPageWidth; }
  int32_t GetPageHeight() override { return FPageHeight; }
  // Exchanges page width and height when the orientation changes.
  void SetOrientation(int32_t orientation) override;
  TCanvas* GetCanvas() override { return FCanvas.get(); }

  // -- IExcelPrintDevice
  void SetNumDefaultFmt(std::string_view fmt) override { FNumDefaultFmt = fmt; }

  // -- IPageFieldDevice: the page fields of the spreadsheet's header and footer ("&P", "&P+3",
  // "&N"); a "&" of plain text doubled.
  std::string PageNumberField(int32_t offset) override;
  std::string PageCountField() override { return "&N"; }
  std::string LiteralText(std::string_view text) override;

  // Writes the workbook to the file (aside, then renamed); raises ExcelSaveFailed(FileName).
  void Save();
  IExcelFile& ExcelFile() const noexcept { return *FXLS; }
  const std::string& FileName() const noexcept { return FFileName; }
  // The pages recorded since the last write that are in memory: the page being drawn, and the
  // ones before it while they take less than kPagesInMemory.
  const std::vector<TOrgPage>& Pages() const noexcept { return FPages; }
  // The memory the pages of a write take before they move to the scratch buffer.
  static constexpr size_t kPagesInMemory = size_t(16) << 20;
  void SetPagesInMemory(size_t bytes) noexcept { FPagesInMemory = bytes; }
  int32_t PosEpsilon() const noexcept { return FPosEpsilon; }

  // First spreadsheet column and row of the grid.
  int32_t ExcelCol = 2;
  int32_t ExcelRow = 1;

private:
  TOrgPage& CurPage() { return FPages.back(); }
  void StartPages();
  void WritePages();
  // Places the texts of a page on the rulings (rules of the whole write for sides the page's
  // own lines leave open).
  excel_grid::TPlacedPage PlacePage(const TOrgPage& page, const std::vector<int32_t>& allX,
                                    const std::vector<int32_t>& allY) const;
  // Calls `visit` with every page of the write in order, those moved out read back one at a time.
  void ForEachPage(const std::function<void(const TOrgPage&)>& visit) const;
  // Moves the pages before the one being drawn out of memory once they take more than the bound.
  void MovePagesOut();
  // The texts of a page placed on the rulings of the write and the page's own.
  excel_grid::TPlacedPage PlacePageOfWrite(const TOrgPage& page, const std::vector<int32_t>& allX) const;
  // The row edges of a page: its texts' placed sides and its rulings folded, gaps taller than
  // a sheet row spread over several; empty for a page without texts.
  std::vector<int32_t> PageRowEdges(const TOrgPage& page, const excel_grid::TPlacedPage& placed) const;
  // Writes a page from row `a` on the row edges in FAixeList_Y; returns the first free row.
  int32_t WritePage(const TOrgPage& page, const excel_grid::TPlacedPage& placed, int32_t a);
  void WriteColumnWidths();
  // The header and footer last given (FSheetSetup) on the current sheet.
  void PutHeaderFooter(IExcelFile2& x2);
  // Adds and selects the sheet the pages of a write go on to when the current one is full:
  // `first` (the sheet the write started on) with " (2)", " (3)", ..., with its page setup,
  // header, footer and columns.
  void ContinueOnNewSheet(std::string& first);
  void WriteBorders(const TOrgPage& page, int32_t a);
  void WritePicture(const TOrgDrawCell& cell, int32_t top, int32_t left, int32_t bottom, int32_t right);

  std::string FFileName;
  QImage FBitmap;
  std::unique_ptr<TCanvas> FCanvas;
  int32_t FPageWidth = 0;
  int32_t FPageHeight = 0;
  ComPtr<IExcelFile> FXLS;
  int32_t FOrientation = kPortrait;
  std::vector<TOrgPage> FPages;
  platform::TScratchBuffer FPageStore;   // pages moved out of memory (TOrgPage::Save), in order
  std::vector<uint64_t> FStoredPageEnds;  // where each of them ends in the store
  size_t FPagesBytes = 0;                 // about the memory of FPages
  size_t FPagesInMemory = kPagesInMemory;
  int32_t FPenX = 0;
  int32_t FPenY = 0;
  std::vector<int32_t> FAixeList_X;
  std::vector<int32_t> FAixeList_Y;
  double FExcelXRate = 1;
  double FExcelYRate = 1;
  int32_t FPosEpsilon = 5;
  int32_t FMinCell = 6;  // the narrowest column or row kept, in dots
  int32_t FDefaultExcelRate = 98;
  bool FExcelNoPaged = false;
  int32_t FCurSheetIndex = 0;
  std::map<std::string, int32_t> FXlsPicIndex;
  double FFontRate = 1;
  std::string FNumDefaultFmt;
  std::vector<std::string> FWrittenSheets;  // sheets written in this document
  std::string FSheetName;                   // the sheet the recorded pages go to
  bool FSaved = false;
  int32_t FSheetRows = kBinarySheetRows;    // the rows a sheet of the file's format holds
  std::function<void()> FHandleEvents;      // the environment's event pump, between pages
  // The page setup, header and footer last given, for a continuation sheet.
  struct TSheetSetup {
    bool HasLayout = false;
    int32_t Orientation = 0, Left = 0, Right = 0, Top = 0, Bottom = 0;
    bool HasHeadFoot = false;
    std::string Header, Footer;
    double HeaderMargin = 0, FooterMargin = 0;
  } FSheetSetup;
};
