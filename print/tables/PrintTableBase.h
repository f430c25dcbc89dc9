// TPrintTableBase: the data page every printable report table derives from (the cell report
// table TPrintTable, the grid print table of script-built reports). It owns what they share:
// the page geometry taken from the report's page setup (PRINTER<PageTypeNum> of the page-setup
// file), the merging of several sheets into one large virtual page (one logical page printed
// as RowCnt x ColCnt sheets), the page header and footer with their per-table overrides, the
// substitution list and placeholder translation, the watermark, and the print driver that walks
// the pages and sub-pages and sends them to an IPrintDevice. Subclasses supply the layout:
// ScanTable counts pages, PrintPage draws one sub-page, PrintExcel writes a spreadsheet.
//
// Coordinates are device pixels of the table's device unless a unit is named. Drawing
// operations of the tables add GetPageLeft / GetPageTop, so one layout of a merged page prints
// on each sheet shifted by that sheet's offset. GUI thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/model/DataPage.h"
#include "print/devices/Graphic.h"
#include "print/devices/PageRecords.h"
#include "print/devices/PrintDevice.h"
#include "print/devices/PrintEnv.h"
#include "print/devices/PrintProgress.h"
#include "print/cells/TableCells.h"

class TOutToExcelBase;
class TObjDebugMacro;
class TPageInfo;
class TPrintRun;
class TPrintTableBase;

// Handler around a print run: setting `done` stops the table from calling the device's
// BeginDoc (OnBeginDoc) or EndDoc (OnEndDoc).
using TPrintDocEnvent = std::function<void(TPrintTableBase* sender, IPrintDevice* prn, bool& done)>;
// Makes the progress box of an interactive print run; the run frees it at its end.
using TPrintProgressFactory = std::function<std::unique_ptr<IPrintProgress>()>;

// The texts the print tables raise and show.
inline constexpr const char* kPrintError = "打印错：";
inline constexpr const char* kNoPrintDevice = "没有输出设备";

// Spreadsheet output kinds; every kind writes through the spreadsheet server.
inline constexpr int32_t kDefaultOutExcelType = 1;
// Spreadsheet width, height and zoom factors are kept between these percentages.
inline constexpr double kMinExcelRate = 50, kMaxExcelRate = 200;
// Font sizes of a page setup (percent): below the minimum a size is taken as 100, above the
// maximum as the maximum.
inline constexpr int32_t kMinFontRate = 50, kMaxFontRate = 200, kDefaultFontRate = 100;
// A merged page has 1 to kMaxMergeSheets sheets down and across.
inline constexpr int32_t kMaxMergeSheets = 9;
// Picture sizes of headers, footers and watermarks: pixels at this resolution.
inline constexpr int32_t kPicturePixelsPerInch = 150;

class TPrintTableBase : public TDataPageBase {
  LUMTREX_CLASS(TPrintTableBase, TDataPageBase)
public:
  // Page version at least 1001, page setup 0, one sheet, merge width 1 cm, crosses on, merging
  // allowed, start page and total pages from the page setup; the print environment of built-in
  // defaults until SetPrintEnv.
  explicit TPrintTableBase(TDoc* doc);
  ~TPrintTableBase() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Virtual operations, in slot order ------------------------------------------------------
  // Prints the table on the run's device; raises kNoPrintDevice without one. The run's page
  // numbering, where it has one, replaces the table's (DefaultStartPage, DefaultTotalPage);
  // the run's cancel flag aborts the job before the next page. The table is laid out for the
  // device, its pages counted and drawn, pages outside fromPage..toPage skipped when
  // `printRange`. BeginDoc and EndDoc frame the table (EndDoc also after an error, after Abort
  // when the progress box was closed). A failure is raised to a `quiet` caller; an interactive
  // run tells "打印错：" + the message through the run's ShowFailure instead. The progress box
  // shows whenever ProgressFactory makes one.
  virtual void Print(TPrintRun& run, bool printRange, int32_t fromPage, int32_t toPage, bool quiet);
  // Draws sub-page `subPage` of page `page` (both from 1) from y `top`; nothing here.
  virtual void PrintPage(int32_t top, int32_t page, int32_t subPage);
  // Lays the table out for `device` with a page of pageWidth x pageHeight pixels.
  virtual void SetCanvas(IPrintDevice* device, int32_t pageHeight, int32_t pageWidth);
  // Lays out the whole table and returns its page count; 0 here.
  virtual int32_t ScanTable();
  // Writes the table through the spreadsheet writer; nothing here.
  virtual void PrintExcel(bool printRange, int32_t fromPage, int32_t toPage, TOutToExcelBase* excel);
  // One sub-page to the spreadsheet; nothing here.
  virtual void PrintPageExcel(int32_t top, int32_t page, int32_t subPage);
  virtual void SetDataTable(TDataPageBase* value);
  // RowCnt x ColCnt when merging is allowed, else 1.
  virtual int32_t GetSubPageCount(int32_t page);
  // Positions the merged page for sheet `subPage` of `page` and draws its alignment crosses;
  // true would ask the caller to size the table again (never here).
  virtual bool ReLoadTable(int32_t page, int32_t subPage);
  // Called twice by SetCanvas while the page size is worked out; nothing here.
  virtual void AdjustPageSize();
  // Puts the header and footer of the current page on the device (drawn here when the device
  // does not keep them itself).
  virtual void ApplyHeaderFooterDefs();
  // The text as printed: "=" + expression gives the expression's value; otherwise the
  // substitution pairs and the placeholders %页%, %页码%, %总页数%, %原页码%, %原总页数%, %年%,
  // %月%, %日%, %时间% are replaced, each at its first occurrence.
  virtual std::string TransText(std::string_view text);
  // What the placeholders of TransText stand for on the current page.
  TPrnPlaceholderValues PlaceholderValues() const;
  // Reads the title, body and head fonts of the page setup and sets the body font's height on
  // the device.
  virtual void LoadPageSetting();
  // The page setup the table prints with, into `info`: section PRINTER<PageTypeNum> of the
  // page-setup file, where the user's setup of this kind of table is kept. A table made from a
  // report template prints on its template's paper, handed to the print as it is, not through
  // that file.
  virtual void GetPageSetup(TPageInfo& info) const;
  // The orientation of that page setup: 0 portrait, 1 landscape.
  int32_t PageSetupOrientation() const;
  virtual void SetBotDef1(std::string_view value);
  virtual void SetBotDef2(std::string_view value);
  virtual void SetTopDef1(std::string_view value);
  virtual void SetTopDef2(std::string_view value);
  virtual void SetExcelNoPaged(bool value);
  // The table's macro host; none here.
  virtual TObjDebugMacro* GetObjMacro();

  // -- Forms ----------------------------------------------------------------------------------
  // After the page's part: titles, page setup number, fonts, page geometry, merging, virtual
  // paper, header and footer, then the title label and the ten overrides.
  void SaveToStream(TStream& stream) const override;
  // Reads that form; the merging block only from version 201, the texts from version 1001.
  void LoadFromStream(TStream& stream) override;
  // Copies the titles (not title2), the fonts, the page geometry, merging and virtual paper
  // and the header and footer, then the page's part.
  void AssignFrom(const TDataPageBase* source) override;

  // -- Static operations ----------------------------------------------------------------------
  // Lays the table out on the run's device and returns its page count (batch printing counts
  // pages this way). Raises kNoPrintDevice without a device.
  int32_t GetTotalPages(const TPrintRun& run);
  // Sets the pair name=value in the substitution list (replacing a pair of that name).
  void UpdateTransTable(std::string_view name, std::string_view value);
  // Replaces the first "%" + name + "%" in `text` (letter case significant).
  static void ReplaceField(std::string& text, std::string_view name, std::string_view value);
  // The watermark: position in tenths of a millimetre and picture file.
  void SetWaterMark(int32_t x, int32_t y, std::string_view fileName);
  // 1 to 9 are taken, anything else gives 1.
  void SetRowCnt(int32_t value) noexcept;
  void SetColCnt(int32_t value) noexcept;
  // The page origin on the current sheet.
  int32_t GetPageTop() const noexcept;
  int32_t GetPageLeft() const noexcept;
  IPrintDevice* GetDevice() const noexcept { return FDevice.Get(); }
  // Device drawing in page coordinates; nothing without a device.
  void DevMoveTo(int32_t x, int32_t y);
  void DevLineTo(int32_t x, int32_t y);
  // Draws at (x, y) and returns the x after the text in page coordinates (x without device).
  int32_t DevTextOut(int32_t x, int32_t y, std::string_view text);
  void DevStretchDraw(const TRect& rect, const TGraphic& graphic);
  // The text in the rectangle (left, top, width x height) of page coordinates on `device`.
  void DrawTextRect(IPrintDevice& device, std::string_view text, int32_t left, int32_t top,
                    int32_t width, int32_t height, TFieldAlign alignH, TFieldAlign alignV, bool wrap);
  // The text broken into lines no wider than 0.9 x `width` on the device (at CR LF, "$" and
  // LF first), joined with CR LF.
  static std::string WrapCellText(IPrintDevice& device, std::string_view text, int32_t width);
  // Tenths of a millimetre to device pixels of the table's device.
  int32_t TenthMMToPixel(double value);
  // The picture in the file, by its upper-cased extension: .BMP, .JPG/.JPEG, .PNG, .EMF, .GIF;
  // none when the file does not exist. Raises kUnsupportedGraphic for any other extension.
  static std::optional<TGraphic> LoadPictureFile(const std::string& fileName);
  // OnBeginDoc / OnEndDoc, then the device's BeginDoc / EndDoc unless a handler set done.
  void DoBeginDoc();
  void DoEndDoc();
  // Loads page setup PRINTER<PageTypeNum>: paper, merging, orientation, page numbers, header,
  // footer and spreadsheet rates. The paper and orientation go to the device printed to.
  void LoadPageInfo(IPrintDevice* device);
  // A user paper of width x length tenths of a millimetre (at least 76 x 127, at most
  // 5000 x 10000) for the device printed to, when it takes one.
  void SetUserPaperSize(int32_t width, int32_t length);
  // Draws a header (isFooter false) or footer with its rule, texts and pictures.
  void DrawHeadFoot(bool isFooter, const TPageHeadFootBase& headFoot);
  // The picture at (x, y) tenths of a millimetre in page coordinates; nothing when the file
  // does not exist.
  void DrawWaterMark(int32_t x, int32_t y, const std::string& fileName);
  // Pen widths of the borders, from the table's line widths.
  int32_t DoublePenWidth();
  int32_t SinglePenWidth();

  // -- Properties -----------------------------------------------------------------------------
  bool EnMergePaper() const noexcept { return FEnMergePaper; }
  void SetEnMergePaper(bool value) noexcept { FEnMergePaper = value; }
  const std::vector<std::string>& TransTable() const noexcept { return FTransTable; }
  TDataPageBase* DataTable() const noexcept { return FDataTable; }
  int32_t RowCnt() const noexcept { return FRowCnt; }
  int32_t ColCnt() const noexcept { return FColCnt; }
  double MergeWidth() const noexcept { return FMergeWidth; }
  void SetMergeWidth(double value) noexcept { FMergeWidth = value; }
  bool DrawPosSign() const noexcept { return FDrawPosSign; }
  void SetDrawPosSign(bool value) noexcept { FDrawPosSign = value; }
  bool AutoCalcSplitPage() const noexcept { return FAutoCalcSplitPage; }
  void SetAutoCalcSplitPage(bool value) noexcept { FAutoCalcSplitPage = value; }
  int32_t PageTop() const noexcept { return GetPageTop(); }
  int32_t PageLeft() const noexcept { return GetPageLeft(); }
  int32_t PageBottom() const noexcept { return FPageBottom; }
  int32_t PageRight() const noexcept { return FPageRight; }
  int32_t PageWidth() const noexcept { return FPageWidth; }
  int32_t PageHeight() const noexcept { return FPageHeight; }
  int32_t PageRate() const noexcept { return FPageRate; }
  int32_t PageOri() const noexcept { return FPageOri; }
  int32_t PaperWidth() const noexcept { return FPaperWidth; }
  int32_t PaperHeight() const noexcept { return FPaperHeight; }
  int32_t MergeSpace() const noexcept { return FMergeSpace; }
  int32_t PosLineLen() const noexcept { return FPosLineLen; }
  int32_t CurRow() const noexcept { return FCurRow; }
  int32_t CurCol() const noexcept { return FCurCol; }
  double VirtualPaperWidth() const noexcept { return FVirtualPaperWidth; }
  void SetVirtualPaperWidth(double value) noexcept { FVirtualPaperWidth = value; }
  double VirtualPaperHeight() const noexcept { return FVirtualPaperHeight; }
  void SetVirtualPaperHeight(double value) noexcept { FVirtualPaperHeight = value; }
  int32_t DefaultStartPage() const noexcept { return FDefaultStartPage; }
  void SetDefaultStartPage(int32_t value) noexcept { FDefaultStartPage = value; }
  int32_t DefaultTotalPage() const noexcept { return FDefaultTotalPage; }
  void SetDefaultTotalPage(int32_t value) noexcept { FDefaultTotalPage = value; }
  double ExcelXRate() const noexcept { return FExcelXRate; }
  double ExcelYRate() const noexcept { return FExcelYRate; }
  double ExcelPageRate() const noexcept { return FExcelPageRate; }
  // The table's own spreadsheet kind once set, else the print environment's.
  int32_t OutExcelType() const noexcept { return FOutExcelType.value_or(FPrintEnv->Settings.OutExcelType); }
  void SetOutExcelType(int32_t value) noexcept { FOutExcelType = value; }

  // The print environment the table works from: its page-setup file, folders and print
  // settings. Whoever makes or reads a table hands it the environment of its print right
  // after (none: the built-in defaults); this also sets the spreadsheet rates from the
  // settings (a page setup applied later gives its own).
  virtual void SetPrintEnv(std::shared_ptr<const TPrintEnv> env);
  const TPrintEnv& PrintEnv() const noexcept { return *FPrintEnv; }
  const std::shared_ptr<const TPrintEnv>& PrintEnvRef() const noexcept { return FPrintEnv; }
  bool ExcelNoPaged() const noexcept { return FExcelNoPaged; }
  bool IsPrintfirst() const noexcept { return FIsPrintfirst; }
  // Aliases of PageWidth, PageHeight and PageRate.
  int32_t PageWid() const noexcept { return FPageWidth; }
  int32_t PageHi() const noexcept { return FPageHeight; }
  int32_t Rate() const noexcept { return FPageRate; }
  const TPageHeadFoot& PageHead() const noexcept { return FPageHead; }
  const TPageHeadFoot& PageFoot() const noexcept { return FPageFoot; }
  const std::string& TopDef1() const noexcept { return FTopDef1; }
  const std::string& TopDef2() const noexcept { return FTopDef2; }
  const std::string& BotDef1() const noexcept { return FBotDef1; }
  const std::string& BotDef2() const noexcept { return FBotDef2; }
  const std::string& HeaderDef1() const noexcept { return FHeaderDef1; }
  const std::string& HeaderDef2() const noexcept { return FHeaderDef2; }
  const std::string& HeaderDef3() const noexcept { return FHeaderDef3; }
  const std::string& FooterDef1() const noexcept { return FFooterDef1; }
  const std::string& FooterDef2() const noexcept { return FFooterDef2; }
  const std::string& FooterDef3() const noexcept { return FFooterDef3; }
  void SetHeaderDefs(std::string_view left, std::string_view middle, std::string_view right);
  void SetFooterDefs(std::string_view left, std::string_view middle, std::string_view right);
  int32_t WaterMarkX() const noexcept { return FWaterMarkX; }
  int32_t WaterMarkY() const noexcept { return FWaterMarkY; }
  const std::string& WaterMarkFile() const noexcept { return FWaterMarkFile; }
  TObjDebugMacro* ObjMacro() { return GetObjMacro(); }

  TPrintDocEnvent OnBeginDoc;
  TPrintDocEnvent OnEndDoc;
  // Makes the progress box of a run (print or export); without one it shows none.
  TPrintProgressFactory ProgressFactory;

  // -- Plain fields ---------------------------------------------------------------------------
  int32_t PageNum = 0;       // page being drawn, from 1
  int32_t SubPageNum = 0;    // sub-page being drawn, from 1
  int32_t PageCount = 0;     // pages found by the last ScanTable
  int32_t PageNumBase = 0;   // added to the page number of %页码%
  int32_t XOftPaper = 0, YOftPaper = 0;  // the current sheet's offset inside the merged page
  std::string TitleLabel;    // stored only
  std::string title, title2;
  int32_t PageTypeNum = 0;   // the page setup: section PRINTER<n> of the page-setup file
  std::string FontName;      // body font
  int32_t FontSize = 0;      // body font height (negative: character height)
  std::string TitleFontName;
  std::string HeadFontName;
  int32_t HeadSize = 0;
  double TextHi = 0, TextWid = 0;  // one character cell in pixels: the layout unit
  int32_t Fpage = 0, FSubPage = 0; // not read by the base
  double FRate = 0;                // not read by the base
  std::string FDataTableName;      // the data table's name as script reports it
  // Line widths of double and single borders, in millimetres; each table has its own (the
  // batch printing sets them on the tables it makes).
  double DoubleLineWidth = 0.15;
  double SingleLineWidth = 0.15;
  TPrintLineWidths LineWidths() const noexcept { return {DoubleLineWidth, SingleLineWidth}; }

protected:
  // The print driver behind Print, on the run's device with the run's numbering in place.
  virtual void PrintOnDevice(IPrintDevice* device, bool printRange, int32_t fromPage, int32_t toPage, bool quiet);

  ComPtr<IPrintDevice> FDevice;
  std::vector<std::string> FTransTable;
  TDataPageBase* FDataTable = nullptr;
  int32_t FPageTop = 0, FPageBottom = 0, FPageLeft = 0, FPageRight = 0;
  int32_t FPageWidth = 0, FPageHeight = 0;
  int32_t FPageRate = 0;
  int32_t FPageOri = kPortrait;
  int32_t FPaperWidth = 0, FPaperHeight = 0;
  bool FEnMergePaper = true;
  int32_t FRowCnt = 1, FColCnt = 1;
  int32_t FMergeSpace = 0;
  double FMergeWidth = 1.0;
  bool FDrawPosSign = true;
  int32_t FPosLineLen = 0;
  double FVirtualPaperWidth = 0, FVirtualPaperHeight = 0;
  bool FAutoCalcSplitPage = false;
  double FExcelXRate = 100, FExcelYRate = 100, FExcelPageRate = 100;
  std::optional<int32_t> FOutExcelType;  // none: the print environment's
  std::shared_ptr<const TPrintEnv> FPrintEnv = DefaultPrintEnv();
  TPageHeadFoot FPageHead, FPageFoot;
  int32_t FCurRow = 0, FCurCol = 0;
  int32_t FDefaultStartPage = -1;
  int32_t FDefaultTotalPage = -1;
  bool FExcelNoPaged = false;
  bool FIsPrintfirst = false;
  TPrintRun* FRun = nullptr;  // the run printing the table now, for its cancel flag
  std::string FHeaderDef3, FBotDef1, FHeaderDef1, FFooterDef3, FFooterDef2, FTopDef2, FFooterDef1,
      FTopDef1, FHeaderDef2, FBotDef2;
  int32_t FWaterMarkX = 0, FWaterMarkY = 0;
  std::string FWaterMarkFile;
  int32_t FSize = 0;        // stored, not read by the base
  int32_t FTitleSize = 0;   // title font height
  int32_t FLineHeight = 0;  // body line height in quarters of TextHi

private:
  // LoadPageInfo of a page setup already read.
  void ApplyPageInfo(const TPageInfo& info, IPrintDevice* device);
  // The pages of one run, with the checks of the progress box.
  void RunPages(bool printRange, int32_t fromPage, int32_t toPage, IPrintProgress* progress);
  // A cross of half-length FPosLineLen through (x, y), in sheet coordinates.
  void DrawCross(int32_t x, int32_t y);
};
