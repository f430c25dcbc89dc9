// TPrintTable, the cell report table: a row of columns (TDataField), a head of free
// rectangular cells (TTableCell) that are joined and split into multi-level column headings,
// a title, top and bottom texts, column totals, title-cell definitions, lines added by script
// and a macro interpreter of its own that runs the report's print macros (the library
// "PRINT" of the system folder). Report classes derive from it and answer the record access
// (GetRecCount, GotoNum, Next, GetRecStrings, GetLineHeight, PrintLine); the layout operations
// (title block, body lines, pagination) are overridden by the layout of the cell report.
//
// Geometry is stored in quarter units: 4 units are TextWid pixels across or TextHi down.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "print/cells/PageDef.h"
#include "print/tables/PrintTableBase.h"
#include "print/cells/TableCells.h"
#include "print/cells/TableTotal.h"

class TMacro;
class TSupperMacro;
class TOutToExcelBase;

// Gives `target` the main macro "PRINT" of `folder` (compiled once per file and modification
// time); false when there is none or it does not load.
bool LoadPrintMacroLibrary(TMacro& target, const std::string& folder);
// Runs the report macro function `name` (a path's file part names the function) with `host`
// bound to `table`, the table's data table bound as "_DATATABLE". A function the interpreter
// lacks is looked for in the macro file of that name, then through the print-definition
// manager. False when it is nowhere or its run failed.
bool RunPrintMacro(TSupperMacro& macro, TObjDebugMacro& host, TPrintTableBase& table,
                   const std::string& name, std::span<const Variant> args, Variant& result);

// A table holds at most this many pages; the page arrays keep one entry more (the line after
// the last page).
inline constexpr int32_t kMaxPrintPages = 15000;
// "报表页数超过15000页的上限" (the page limit in the text).
std::string TooManyPagesText();
// Cell numbers from this value on name the cells added by script (ADDCELL).
inline constexpr int32_t kAddCellBase = 10000;
// Bits of the flags of added lines.
enum TAddLineFlag : int32_t {
  alfNoBottom = 1,      // spreadsheet output: no top border on the line's cells
  alfNoTotal = 2,       // left out of the totals
  alfWrapFirst = 8,     // first line of a wrapped group
  alfWrapLast = 16,     // last line of a wrapped group
};

class TPrintTable : public TPrintTableBase {
  LUMTREX_CLASS(TPrintTable, TPrintTableBase)
public:
  using TCellList = std::vector<std::unique_ptr<TTableCell>>;
  using TFieldList = std::vector<std::unique_ptr<TDataField>>;

  // File filter "FN*.FMT", file ID "TITLE", table name "PRTBT", type 0; body font "宋体", line
  // height 7 quarters; an interpreter and the object host that runs it on this table. The
  // print environment (SetPrintEnv) gives the default bottom-right text (TableFooter), the
  // spreadsheet title flag and the interpreter's main macro "PRINT" of the system folder
  // (compiled once per file and modification time).
  explicit TPrintTable(TDoc* doc);
  ~TPrintTable() override;
  static TObject* CreateInstance(TObject* owner);
  void SetPrintEnv(std::shared_ptr<const TPrintEnv> env) override;

  // -- Virtual operations, in slot order ------------------------------------------------------
  // Sub-pages of a page while laying out; 1 here.
  virtual int32_t MultiPage(int32_t page);
  // Pixel geometry of the fields and of the head and added cells from their quarter units;
  // hidden fields take their width out of the table and trim the cells over them.
  virtual void SizeTitle();
  // Draws a body line from its texts; returns the y below it.
  virtual int32_t DrawStrings(int32_t top, const std::vector<std::string>& texts, bool drawBottom);
  // The same with a control text ("N" at position n: field n draws no top line).
  virtual int32_t DrawStringsEx(int32_t top, const std::vector<std::string>& texts, bool drawBottom,
                                std::string_view ctrl);
  // Draws the page end with its two bottom texts; returns the y below it.
  virtual int32_t DrawEnd(int32_t top, std::string_view left, std::string_view right);
  // The pixel height of a body line with these texts.
  virtual int32_t LineHeightStr(const std::vector<std::string>& texts);
  // The height in quarters of a text in a cell `wid` pixels wide.
  virtual int32_t LogStrHeight(std::string_view text, int32_t wid);
  // Draws title, top texts and head from y `top`; returns the y below.
  virtual int32_t PrintHeader(int32_t top);
  // Draws record line n (from 1); returns the y below it.
  virtual int32_t PrintLine(int32_t top, int32_t n);
  // The pixel height of record line n; LineHi here.
  virtual int32_t GetLineHeight(int32_t n);
  // Moves the record cursor to the next line; nothing here.
  virtual void Next();
  // Moves the record cursor to line n; nothing here.
  virtual void GotoNum(int32_t n);
  // The table's own records; 1 here.
  virtual int32_t GetRecCount();
  // Copies the definition of another table (AssignDefFrom below).
  virtual void AssignDefFrom(TPrintTable& source);
  // Empties cells, fields and width; unless `onlyBT` also the added lines.
  virtual void ClearBT(bool onlyBT);
  // Draws line n, a record or an added line; returns the y below it.
  virtual int32_t PrintRecLine(int32_t top, int32_t n);
  // The height of record line n; GetLineHeight here. `total` is fed with the line's values.
  virtual int32_t RecLineHeight(int32_t n, TTableTotal* total);
  // Draws a text in a field's column from `top`, `height` high; returns top + height.
  virtual int32_t DrawCellText(const TDataField& field, int32_t height, int32_t top, std::string_view text);
  // Hook after a cell edit on the design surface; true here.
  virtual bool AfterEditCell();
  // Hook of the script function NEWPAGE; nothing here.
  virtual void DoNewPage();
  // The texts of record line n, owned by the table; none here.
  virtual const std::vector<std::string>* GetRecStrings(int32_t n);
  // Forms head cells from the title-cell definitions into `list` (emptied first), `top` lines
  // down; captions of the first Cells-count cells beginning with "=" become the value of the
  // expression after it. Returns the line after the block.
  virtual int32_t FormBtCells(int32_t top, TCellList& list);
  // Draws a text split at its first line break into two halves with a line between.
  virtual void DrawSplitText(IPrintDevice& device, const TDataField& field, int32_t top, int32_t height,
                             std::string_view text);

  // -- Overrides ------------------------------------------------------------------------------
  // The base layout, then the line height of the page setup, MultiPage(1) and SizeTitle.
  void SetCanvas(IPrintDevice* device, int32_t pageHeight, int32_t pageWidth) override;
  // The base fonts, then FontHeight from the body font.
  void LoadPageSetting() override;
  // Paginates every line into pages (page arrays, TotalRecCount, TotalPages); returns the page
  // count, at least 1. Page macros run when their page starts.
  int32_t ScanTable() override;
  // Draws page `page` (sub-page `subPage`) from y `top`: title block, lines, filler lines,
  // totals and the page end. Pages outside 1..PageCount draw nothing.
  void PrintPage(int32_t top, int32_t page, int32_t subPage) override;
  // Writes the laid-out table through `excel` (null: an own writer saving into the user's work
  // folder under the page's name). Any failing writer call ends the output with its error.
  void PrintExcel(bool printRange, int32_t fromPage, int32_t toPage, TOutToExcelBase* excel) override;
  // One sub-page to the spreadsheet from row `top`.
  void PrintPageExcel(int32_t top, int32_t page, int32_t subPage) override;
  // With several sub-pages on the current page, %页%, %页码% and %原页码% carry the sub-page.
  std::string TransText(std::string_view text) override;
  // The base answer when merging is allowed, else the sub-pages found by ScanTable.
  int32_t GetSubPageCount(int32_t page) override;
  // Runs the macro function "PRINTDEF" + PageTypeNum, then the page's own initialisation.
  bool Initial() override;
  // Clears the design flag, then prints on the run's device.
  void Print(TPrintRun& run, bool printRange, int32_t fromPage, int32_t toPage, bool quiet) override;
  TObjDebugMacro* GetObjMacro() override;
  // The script functions of cell report tables (62 names); other names go to the page.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // After the base part: int32 fwidth, topb1, topb2, botb1, botb2, the cells and the fields
  // (each an int32 count and the items).
  void SaveToStream(TStream& stream) const override;
  // Reads that form; the cells and fields are replaced only when both were read whole.
  void LoadFromStream(TStream& stream) override;
  // From another cell report table: fwidth, the four texts, copies of cells and fields, then
  // the base part.
  void AssignFrom(const TDataPageBase* source) override;

  // -- Building -------------------------------------------------------------------------------
  // Sets the cell's rate to the page rate and appends it to the head cells; returns its number.
  int32_t AddCell(std::unique_ptr<TTableCell> cell);
  // The page rate, and every head cell's rate.
  void SetRate(int32_t rate);
  void AddField(std::unique_ptr<TDataField> field);
  // Appends a column of `width` quarters at the table's right with a head cell of 7 quarters
  // showing `caption`; border type 1 gives a double top and left, 2 a double top and right.
  // Returns the field (owned by the table).
  TDataField& Add(int32_t width, TFieldAlign align, int32_t borderType, std::string_view name,
                  std::string_view caption);
  // Add without name, then the field's source column number.
  TDataField& AddNum(int32_t width, TFieldAlign align, int32_t borderType, int32_t num,
                     std::string_view caption);
  // A new left-aligned head cell (quarter units); returns it (owned by the table).
  TTableCell& AppendCell(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view text);
  // The same cell as a cell added by script; returns kAddCellBase + its position.
  int32_t AppendAddCell(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view text);
  // Head cell n below kAddCellBase, added cell n - kAddCellBase from there; none otherwise.
  TTableCell* GetCellByNo(int32_t n);
  void SetAlign(int32_t n, TFieldAlign align);
  // False when n is out of range or field n already has that visibility; else sets it, sizes
  // the title again and answers true.
  bool ShowField(int32_t n, bool visible);
  void ClearAddCells() { FAddCells.clear(); }
  void DrawHead(IPrintDevice& device);
  // Empties `dest` and fills it with copies of the cells of `source`.
  static void CopyCells(TCellList& dest, const TCellList& source);

  // -- Cell operations (head cell numbers; each answers the number of the cell it creates or
  // changes, -1 for a number outside the head cells) -----------------------------------------
  // A heading over two adjacent cells that keep their lower `hi` quarters.
  int32_t joincell(int32_t n1, int32_t n2, int32_t hi, std::string_view caption);
  // A heading of the upper `hi` quarters over the listed cells.
  int32_t joincellN(std::span<const int32_t> cells, int32_t hi, std::string_view caption);
  int32_t joincellN1(std::span<const int32_t> cells, int32_t count, int32_t hi, std::string_view caption);
  // Joins cells side by side into the first; the others are hidden.
  int32_t CombineCellN(std::span<const int32_t> cells);
  // A new cell over the upper `hi` quarters of cell n.
  int32_t splitcell(int32_t n, int32_t hi, std::string_view caption);
  // A new cell over the right `wid` quarters of cell n.
  int32_t VSplitcell(int32_t n, int32_t wid, std::string_view caption);

  // -- Added lines ----------------------------------------------------------------------------
  // One string per field from `text` split at "|"; a first string beginning with "&&" makes a
  // text line across the table. Flags: `flag` shifted left by one, bit 0 when `noBottom`.
  void AddLine(std::string_view text, int32_t noBottom, int32_t flag, std::string_view ctrl);
  // As AddLine with each piece wrapped to its column; a piece too long for one line makes a
  // group of lines, of which only the first draws top lines.
  void AddLineEx(std::string_view text, int32_t noBottom, int32_t flag, std::string_view ctrl);
  // A control line that starts a new page with that title, page macro, parameter and sheet.
  void AddNewPageLine(std::string_view title, std::string_view macName, std::string_view macPar,
                      std::string_view sheetName);
  // A title-cell definition (TPageDef::AddDef); returns its result.
  int32_t AddBtDef(int32_t left, int32_t top, int32_t hi, std::string_view text, int32_t stat);
  int32_t AddedLineCount() const noexcept { return static_cast<int32_t>(FAddLines.size()); }
  const std::vector<std::string>& AddedLine(int32_t i) const { return FAddLines[static_cast<size_t>(i)]; }
  int32_t AddedLineFlags(int32_t i) const { return FAddStatus[static_cast<size_t>(i)]; }
  const std::string& AddedLineCtrl(int32_t i) const { return FAddLinesCtrl[static_cast<size_t>(i)]; }

  // -- Macros ---------------------------------------------------------------------------------
  // CallMacroFuncEx without arguments and result.
  bool CallMacroFunc(const std::string& name);
  // Runs the report macro function `name` (a path's file part names the function) on this
  // table, its data table bound as "_DATATABLE". A function the interpreter lacks is looked for
  // in the macro file of that name, then through the print-definition manager. False when the
  // main macro was not loaded, the function is nowhere or its run failed.
  bool CallMacroFuncEx(const std::string& name, std::span<const Variant> args, Variant& result);
  // The report's interpreter (owned by the table).
  TSupperMacro& PrintMacro() const noexcept { return *FPrintMacro; }
  bool MacroLoad() const noexcept { return FMacroLoad; }

  // -- Spreadsheet ----------------------------------------------------------------------------
  // A writer for the output kind; every kind writes through the spreadsheet server, set up as
  // the print environment says.
  std::unique_ptr<TOutToExcelBase> CreateExcelWriter(int32_t kind) const;

  // -- Text units -----------------------------------------------------------------------------
  // Text width in half-character units: 2 for every character below code 129, 4 for others.
  static int32_t TextUnits(std::string_view text);
  // Cuts one line off `text`: a "$" or line feed ends it (trailing blanks dropped, the rest
  // after the break), else it ends before the character that takes the count past `width` (at
  // least one character is taken). A text that fits whole leaves `text` empty.
  static std::string CutLineByUnits(std::string& text, int32_t width);
  // Fills `lines` with the lines of `text` cut so; one line with the whole text for `width` 0
  // or less. Returns the count.
  static int32_t WrapTextByUnits(std::string_view text, std::vector<std::string>& lines, int32_t width);
  // The largest TextUnits of the lines of `text` broken at "$" and line feeds only.
  static int32_t MaxLineUnits(std::string_view text);
  // The position of the first "$" of a text, else of its first line feed; 0 when neither (the
  // platform's 1-based positions).
  static int32_t LineBreakPos(std::string_view text);

  // -- Layout -----------------------------------------------------------------------------------
  // "LINEHEIGHT" of the page setup (default 1.75, bounded 0.75..5) in quarters.
  int32_t ReadLineHeight() const;
  // Height of the title rows and top texts; 0 without a title.
  int32_t TitleHi0();
  // The whole head: the lowest head cell bottom plus TitleHi0.
  int32_t TitleHi();
  // Height of the page end: the bottom text blocks and the added cells anchored to lines.
  int32_t FooterHi();
  // The translated top texts broken into lines that share the table width.
  void GetTopStrings(std::vector<std::string>& left, std::vector<std::string>& right);
  // The unit widths of the two top texts, shared out when they do not fit side by side.
  void SplitTopWidths(std::string_view left, std::string_view right, int32_t& wl, int32_t& wr) const;
  // Draws title, second title, top texts and the head from `top`; returns top + TitleHi.
  int32_t DrawTitle(int32_t top, std::string_view ts, std::string_view ts1);
  // Draws the cells of `list` `top` pixels down (cells with a negative ftop always relative)
  // at `size` % of the body height, in font `name` (or the table's font).
  void DrawCells(int32_t top, TCellList& list, bool relative, std::string_view name, int32_t size);
  // Every cell's displayed text from its translated caption.
  void TransCells(TCellList& list);
  // True for "@" and texts beginning with "@"; `align` gets the merged cell's alignment from
  // the letter after it (L left, R right, other centre).
  static bool IsMergeText(std::string_view text, TFieldAlign* align = nullptr);
  // Field n widened over the following visible fields whose texts are "@" texts (those are
  // marked Merged).
  TDataField GetMergedField(size_t n, const std::vector<std::string>& texts);
  // The number of following visible fields that continue field n with "@" texts; `align`
  // takes the last one's letter.
  int32_t CountMergeTexts(size_t n, const std::vector<std::string>& texts, TFieldAlign& align) const;
  // False when `ctrl` has "N" at position n (from 1).
  static bool CtrlDrawsLine(std::string_view ctrl, int32_t n);
  // The outer and column lines of a body line; returns top + h (spreadsheet: the row height,
  // top + 1).
  int32_t DrawLineFrame(int32_t top, int32_t h, bool drawTop);
  void DrawFullLine(IPrintDevice& device, const TDataField& field, int32_t top, int32_t h, std::string_view text,
                    bool drawTop);
  // A text line across the table; returns top + LineHi (spreadsheet: top + 1).
  int32_t DrawTextLine(int32_t top, std::string_view text, std::string_view ctrl);
  // Height of line n (records, then added lines); -1 for a new-page control line, whose values
  // become the next page's. `total` gets the line's values.
  int32_t CalcLineHeight(int32_t n, TTableTotal* total);
  // The height of a bottom text block of "$"-separated lines.
  int32_t TextBlockHeight(std::string_view text);
  int32_t AddCellsBottom() const;
  // The field under the point (device pixels) below the head; none elsewhere.
  TDataField* FieldAt(int32_t x, int32_t y);
  void SetCurField(TDataField* field) noexcept { CurField = field; }
  // Cuts `text` into the head that fits `limit` pixels on the device (characters measured one
  // by one) and the rest.
  static void CutTextToWidth(IPrintDevice& device, std::string_view text, int32_t limit, std::string& head,
                             std::string& rest);
  // Breaks `text` at CR LF, "$" or LF, then by width; returns the line count (lines in `list`).
  static int32_t WrapToWidth(IPrintDevice& device, int32_t width, std::vector<std::string>& list,
                             std::string_view text);
  // The text broken to 0.9 of `width` on the device, joined with CR LF.
  static std::string WrapCellText(IPrintDevice& device, std::string_view text, int32_t width);

  // -- Spreadsheet layout -----------------------------------------------------------------------
  // Column width in characters and row height in points of pixel sizes.
  double ExcelWidth(int32_t w) const;
  double ExcelHeight(int32_t h) const;
  // "AB3" style reference.
  static std::string ExcelCellName(int32_t row, int32_t col);
  int32_t DrawTitleExcel(int32_t top, std::string_view ts, std::string_view ts1);
  int32_t DrawCellsExcel(int32_t top, TCellList& list);
  // The spreadsheet range of a cell between the edges; all -1 when it falls outside.
  TRect GetCellRange(const std::vector<int32_t>& x, const std::vector<int32_t>& y, int32_t top,
                     const TTableCell& cell) const;
  void DrawCellExcel(const std::vector<int32_t>& x, const std::vector<int32_t>& y, int32_t top,
                     const TTableCell& cell);
  int32_t GetFieldColRange(const TDataField& field, int32_t& col1, int32_t& col2) const;
  int32_t DrawStringsExcel(int32_t top, const std::vector<std::string>& texts, bool drawBottom);
  int32_t DrawEndExcel(int32_t top, std::string_view s, std::string_view s1);
  int32_t DrawTextLineExcel(int32_t top, std::string_view text);
  // Where an own writer of PrintExcel saves: the user's work folder, the page's name.
  std::string OwnExcelFileName() const;

  // -- Page arrays ----------------------------------------------------------------------------
  // Makes room for page index `index` (0-based) in the page arrays, the index of the line
  // after the last page included. Raises TooManyPagesText() beyond kMaxPrintPages.
  void EnsurePageSlots(int32_t index);

  // -- Properties -----------------------------------------------------------------------------
  bool AutoSaveTitle() const noexcept { return FAutoSaveTitle; }
  void SetAutoSaveTitle(bool value) noexcept { FAutoSaveTitle = value; }
  bool PageType() const noexcept { return FPageType; }
  void SetPageType(bool value) noexcept { FPageType = value; }
  TPageDef& BtDef() noexcept { return FBtDef; }
  TTableTotal& Total() noexcept { return FTotal; }
  std::vector<std::string>& TitleMList() noexcept { return FTitleMList; }
  int32_t SetRecCount() const noexcept { return FSetRecCount; }
  double TitleLineCnt() const noexcept { return FTitleLineCnt; }
  int32_t HeaderAddHeight() const noexcept { return FHeaderAddHeight; }
  const TCellList& AddCells() const noexcept { return FAddCells; }

  // -- Fields ---------------------------------------------------------------------------------
  TCellList Cells;    // head cells
  TFieldList Fields;  // columns in order
  int32_t fwidth = 0; // table width in quarter units (the next column's left)
  std::string topb1, topb2;  // top-left and top-right texts
  std::string botb1, botb2;  // bottom-left and bottom-right texts
  TOutToExcelBase* FOutExcel = nullptr;  // the writer while a spreadsheet output runs
  int32_t ExcelRow = 0, ExcelCol = 0;
  int32_t FFieldCnt = 0, FEndCol = 0;
  std::vector<int32_t> FXAixeList;
  int32_t TitleEndRow = -1;
  bool DrawBgMyBottom = true;  // filler lines draw their top line
  std::vector<int32_t> SaveXAixeList;
  int32_t TotalPages = 0;
  std::string SysBtJz;  // default bottom-right text
  // Page arrays, index k - 1 for page k; they grow with the layout up to kMaxPrintPages.
  std::vector<int32_t> PageStarts;
  std::vector<int32_t> SubPageNums;
  std::vector<std::string> PageTitles, PageMacNames, PageMacPars, PageSheetNames;
  std::vector<int32_t> PageMyLines;
  int32_t FontHeight = 0;  // body font height, pixels
  int32_t LineHi = 0;      // body line height, pixels
  bool AutoMy = true;      // fill pages with blank lines when the page setup asks
  int32_t LineNumInPage = 0;
  bool AutoSplitStr = false;  // head captions wrapped to their cell width
  bool DrawEage = true;       // the head gets its outer frame
  int32_t TotalRecCount = 0;
  int32_t PageRealHi = 0;
  bool Designing = false;
  std::array<TRect, 5> Titlerect{};  // title, top-left, top-right, bottom-left, bottom-right
  int32_t Tablewidth = 0;            // pixels
  TDataField* CurField = nullptr;
  std::string TempTitle, TempMacName, TempMacPar, TempSheetName;
  std::string DefTempMacName, DefTempMacPar;

protected:
  // Every hidden field trims the visible cells over it (pixel geometry): cells right of it move
  // left, cells across it shrink, cells left without width are hidden (FHide).
  void TrimCellsForHiddenFields(TCellList& list);

  bool FAutoSaveTitle = false;
  TTableTotal FTotal;
  int32_t FHeaderAddHeight = 0;
  std::vector<std::vector<std::string>> FAddLines;
  std::vector<int32_t> FAddStatus;
  std::vector<std::string> FAddLinesCtrl;
  TCellList FAddCells;
  int32_t FSetRecCount = -1;
  std::vector<std::string> FTitleMList;
  double FTitleLineCnt = 2.0;
  TPageDef FBtDef;
  std::unique_ptr<TSupperMacro> FPrintMacro;
  bool FMacroLoad = false;
  std::string FLibraryDir;  // the system folder the main macro "PRINT" was taken from; "" none
  std::unique_ptr<TObjDebugMacro> FObjMacro;
  bool FPageType = false;

private:
  friend struct TPrintTableScript;
  // The kinds of added lines: one text per field, a text across the table, or a new-page
  // control line (one text per field and its four values).
  enum TAddedKind { alkBody, alkText, alkNewPage };
  static constexpr size_t kNewPageValues = 4;
  TAddedKind AddedKind(int32_t i) const;

protected:
  // The page-setup values of the title block, head and filler lines, read once by SetCanvas
  // (font names as stored, sizes bounded).
  struct TLayoutSetup {
    std::string TitleName, TitleName2, HeadName;
    int32_t TitleSize = 100, TitleSize2 = 100, HeadSize = 100;
    bool FillLines = false;  // "BGMY" is "1"
  };
  void ReadLayoutSetup();
  // The height of a body line: the one ScanTable found for the line being drawn, else measured.
  int32_t BodyLineHeight(const std::vector<std::string>& texts);
  TLayoutSetup FLayoutSetup;
  std::vector<int32_t> FLineHeights;  // by line number, as ScanTable measured them
  // The head of page `page` from `top` (its stored title and page macro applied); returns the
  // y (or row) below it. The page arrays must hold the page.
  int32_t PrintPageHead(int32_t top, int32_t page);
  int32_t FCurLineHeight = -1;        // of the added line being drawn; -1 when not known

private:
  int32_t PrintPageLines(int32_t y, int32_t page, int32_t first, int32_t next, bool excel);
  // Pixel geometry of a list of cells (SizeTitle).
  void SizeCells(TCellList& list);
  // The one string per field of an added line's text.
  std::vector<std::string> SplitLineText(std::string_view text) const;
  void AppendAddedLine(std::vector<std::string> texts, int32_t flags, std::string ctrl);
  bool ValidCell(int32_t n) const noexcept { return n >= 0 && n < static_cast<int32_t>(Cells.size()); }
  int32_t AppendJoined(std::unique_ptr<TTableCell> cell);
};

