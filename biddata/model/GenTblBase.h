// TGenTblBase: the base of every bid table (table type 25000). Its rows are TGenTblBaseRec:
// levels with subtotal rows that expand and collapse, a total row drawn under the records for
// the columns listed in TotalCols, per-level subtotals, coded columns shown through the data
// dictionary, word-wrapped columns with automatic row heights, and in developer mode an
// editable grid with a popup menu and the column property command. The loader fills it through
// its rows' property tables; the user views it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "biddata/model/BidClassIDs.h"
#include "biddata/model/DicDisplayCache.h"
#include "biddata/model/GenTblBaseRec.h"
#include "biddata/model/TotalCols.h"
#include "platform/process/Bindings.h"
#include "tables/records/AdvStrTblNStyled.h"

// The status name of status-set bit 1: the total row is shown.
inline constexpr std::string_view kShowTotalRowStatus = "显示合计行";
// The page version a bid table is saved with at least; TotalCols are read from 2002 on.
inline constexpr int32_t kBidTableVersion = 2002;
// Colours (0x00BBGGRR): the total row, and the current row of every bid table.
inline constexpr TColor kTotalRowBackColor = 0xFDD9BD;
inline constexpr TColor kBidCurrentRowBackColor = 0x40FFA000;
// Word break, edit-control line breaking and end ellipsis.
inline constexpr int32_t kBidTextFlag = 0xA010;
// The least number of grid rows a bid table's view keeps.
inline constexpr int kBidMinGridRows = 50;

// Document and window messages of the bid tables.
enum TBidTableMessage : int32_t {
  BTM_LOCATE = 2087,        // locate a row: obj the row, or sp1 its unique identifier; p1 column
  BTM_GOTO = 11004,         // make obj (or the row whose identifier is sp1) current in column p1
  BTM_STYLECHANGED = 11006, // the table style dialog was confirmed
  WM_SHOWTABLE = 3130,      // posted to the document's views: bring the table (LParam its ID) to the front
  WM_BIDCURCELL = 11033     // sent to the main window when the current cell moves
};

// Developer popup commands.
enum TBidMenuTag : int32_t {
  BMT_INSERT = 1,
  BMT_DELETE = 2,
  BMT_APPEND = 3,
  BMT_ADDCHILD = 4,
  BMT_HIDDEN5 = 5,
  BMT_TABLESTYLE = 6,
  BMT_COLSTYLE = 7,
  BMT_HIDDEN8 = 8,
  BMT_SEPARATOR = 80,
  BMT_CUT = 81,
  BMT_COPY = 82,
  BMT_PASTE = 83
};

// The hook that receives the message the bid tables send the main window when the current
// cell moves (WM_BIDCURCELL, WParam 1, the display text of the new cell); the main window of
// this system has no use for it, so nothing is bound by default.
using TBidMainWindowHook = void (*)(int32_t msg, intptr_t wParam, const std::string& text);
struct BBidMainWindowHook {
  using Type = TBidMainWindowHook;
  static constexpr std::string_view Name = "BidMainWindowHook";
  static Type Default() { return nullptr; }
};

// Developer mode: the "Develope" setting of section "System" (the settings store ignores the
// letter case of sections and keys, so "SYSTEM"/"DEVELOPE" is the same setting).
bool BidDevelopeMode();

// The table type a page stream stores in its header when the stream starts with `fileID`; the
// stream is put back where it was. False when the header is not there to read, and for a
// forward-only stream, which cannot be put back. Several bid classes share one FileID: the
// stored type tells their files apart.
bool PeekStoredTableType(TStream& stream, const std::string& fileID, int32_t& type);

class TGenTblBase;
// Bid tables and frames are known by an ID while they live, which window messages such as
// WM_SHOWTABLE carry in place of a pointer: a new page's ID, the end of its life, and the live
// page with an ID (none after it was freed).
int32_t RegisterBidPage(TBaseTable* page);
void UnregisterBidPage(int32_t id);
TBaseTable* FindBidPageByID(int32_t id);
// The live bid table with that ID; none after it was freed or for a frame.
TGenTblBase* FindBidTableByID(int32_t id);

class TGenTblBase : public TAdvStrTblN, public IBidLoadTable {
  LUMTREX_CLASS(TGenTblBase, TAdvStrTblN)
public:
  explicit TGenTblBase(TDoc* doc);
  ~TGenTblBase() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return {}; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // -- Operations introduced by the bid table, in slot order ----------------------------------
  // The first variable column: ColCount (the base has none).
  virtual int32_t GetMxStartCol();
  // Whether a data column is drawn word-wrapped with an automatic row height; false here.
  virtual bool EnWordBreak(int32_t col);
  // Sets the grid height of one row from its word-wrapped cells.
  virtual void CalcAutoRowHeight(int row);
  // Empties every column of the total row.
  virtual void ClearTotalRec();
  // Fills the total row: for each column in TotalCols the sum over the level-1 rows.
  virtual void CalcTotalRec();
  // Fills column `col` of every subtotal row with the sum of its rows one level deeper.
  virtual void CalcLevelTotals(int32_t col);
  // Between numbering and totals in ReCalcTable; nothing here.
  virtual void ReCalcRecs();
  // For each row that is not a subtotal row during CalcLevelTotals; nothing here.
  virtual void BeforeSumRec(TGenTblBaseRec* rec);

  // -- The loader's table ------------------------------------------------------------------------
  // A plain bid table: no sub-tables, no notes, no information items; rows of its own class.
  int32_t BidTableType() const override { return TableType(); }
  std::string BidTableName() const override { return TableName; }
  IBidLoadTable* SubTable(TBidSubTable) override { return nullptr; }
  std::unique_ptr<IBidLoadRow> NewLoadRow() override;
  // Appends a bid row to the records (any other row is refused with Exception).
  IBidLoadRow* AppendLoadRow(std::unique_ptr<IBidLoadRow> row) override;
  void SetTableAttrib(std::string_view name, std::string_view value) override { SetAttrib(name, value); }
  void SetNotes(std::string_view) override {}
  std::unique_ptr<IBidLoadRow> NewLoadXxData() override { return nullptr; }
  void AddLoadXxData(IBidLoadRow&) override {}
  // Every row's cell attributes back to their defaults, then the row numbers.
  void FinishLoad() override;

  // -- Table engine overrides -----------------------------------------------------------------
  std::unique_ptr<TStrRec> NewRecord() override;
  void ReSetLineNum() override;
  TDataShow TogExpandStatus(TStrRec* rec) override;
  // TogExpandStatus of the row at list position `at`: walks that toggle many rows pass the
  // position they know, as every toggle leaves the row index to be rebuilt.
  TDataShow TogExpandStatusAt(int32_t at);
  void MouseClick(int row, int col, TShiftState shift) override;
  void ReCalcTable() override;
  bool EnableEdit(int row, int col) override;
  bool UpdataCell(int row, int col, const std::string& text) override;
  bool SetCurPos(int row, int col) override;
  std::string GetDisplayData(int row, int col) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  void SetViewTitle() override;
  // Fixed cells with a vertical gradient and word-wrapped centred text; word-wrapped data
  // columns with TextFlag and automatic row heights; anything else as inherited. A failure
  // while drawing a cell falls back to the inherited drawing, never out of the paint.
  void OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) override;
  // Before the grid lays out a paint: the rows it will show get their automatic heights, so a
  // word-wrapped row is drawn at its full height (with the focus frame round it) from the first
  // frame on. A failure leaves the heights as they were.
  void OnBeforePaint() override;
  // The inherited hint, replaced by the row's attribute hint of the column when it has one.
  std::string OnGetHintsStr(int row, int col) override;
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override;
  void MenuPopup(TTablePopupMenu* sender) override;
  void PopMenuClick(TTableMenuItem* sender) override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  bool ExpGetValue(const std::string& name, Variant& value) override;
  // The tree table's form, then the total row, ShowTotalRow, AutoCalcTotal, FirstColExpand and
  // TotalCols (read only from page version 2002 on).
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // From a bid table: the total row, ShowTotalRow, AutoCalcTotal, FirstColExpand, TotalCols.
  void AssignFrom(const TDataPageBase* source) override;

  // -- Operations of the bid table ------------------------------------------------------------
  int32_t MxStartCol() { return GetMxStartCol(); }
  int32_t MxColCount() { return ColCount() - GetMxStartCol(); }
  // Makes MxStartCol + n column definitions (removing from the end, or appending columns 8
  // characters wide, right-aligned, labelled "第k列"), then gives every row MxColCount cells.
  void SetMxColCount(int32_t n);
  // The old label / width / alignment; nothing changes for a column beyond the last.
  std::string SetFieldLabelEx(int col, const std::string& label);
  int SetFieldWidthEx(int col, int width);
  TDataAlign SetFieldAlignEx(int col, TDataAlign align);
  void SetFieldOption(int col, const std::string& label, int width, TDataAlign align);
  // The first display column showing data column `col`; -1 when none.
  int GetDisColByCol(int col);
  // The first row whose unique identifier text is `guid`; none when absent.
  TGenTblBaseRec* FindRecByGuid(std::string_view guid);
  // The stored value of column col of the total row; empty beyond the last column.
  std::string GetTotalValue(int col);
  // The last row of the subtree starting at list position `index`.
  int32_t GetRecEndPos(int32_t index);
  // The grid row that shows the total row: one empty row below the last record row.
  int TotalGridRow();
  // The ID window messages carry in place of the table (see FindBidTableByID).
  int32_t LiveID() const noexcept { return FLiveID; }
  // The font size the last colour query asked the canvas for; -1 for the grid's own.
  int32_t CellFontSize() const noexcept { return FCellFontSize; }
  // The row at list position i as a bid row; none outside the list or for another class.
  TGenTblBaseRec* BidRec(int32_t i) const;

  // The total row, of the table's own row class (made on first use by NewRecord).
  TGenTblBaseRec* TotalRec();
  TTotalCols TotalCols;
  int32_t TextFlag = kBidTextFlag;
  int32_t OffSetH = 2;
  int32_t OffsetV = 4;
  int32_t MaxRowHeight = 0;
  int32_t CacheRow = 0;
  bool ShowTotalRow = false;
  bool AutoCalcTotal = false;
  bool FirstColExpand = true;
  int32_t MaxDeep = 1;
  intptr_t ViewHandle = 0;

protected:
  // The rows OnBeforePaint measured for the paint in progress (none when To < From).
  int FPaintMeasuredFrom = 0;
  int FPaintMeasuredTo = -1;
  // The dictionary key of the table: its frame's name and type name when it sits in one.
  void DictionaryKey(std::string& name, std::string& typeName);
  // Colours from the row's attribute entry of data column col (grown to col + 1 entries
  // first); the incoming answer, or true when a colour was overridden.
  bool GetCustomDisplayColor(int row, int col, bool answer, TColor& back, TColor& font);
  // The rows as bid rows, in list order (rows of other classes are left out).
  std::vector<TGenTblBaseRec*> BidRows() const;
  // Called by ReSetLineNum with BidRows once their levels are classified, so that a table
  // numbering its rows does not walk the list again. Nothing here.
  virtual void NumberBidRows(std::span<TGenTblBaseRec* const> rows);
  // How many rows ahead walks over every row ask for the memory of the row they reach then,
  // and that asking for the head of the row: its class, level, kind, state, number and the bid
  // row's own small fields.
  static constexpr int32_t kRowsAhead = 8;
  static void PrefetchRowHead(const TGenTblBaseRec* rec) noexcept {
    const char* at = reinterpret_cast<const char*>(static_cast<const TStrRec*>(rec));
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
  }
  // The tree table's numbering and ClassifyBidLevels in one walk, for a list of bid rows only;
  // with `clearAttrs` every row's cell attributes go back to their defaults in the same walk.
  void NumberTreeRows(std::span<TGenTblBaseRec* const> rows, bool clearAttrs = false);
  // Every row's cell attributes back to their defaults (ClearAttrs).
  static void ClearRowAttrs(std::span<TGenTblBaseRec* const> rows);
  // Runs the column property dialog for the current column.
  void EditColumnStyle();
  void DrawFixedCell(TCanvas& canvas, IGridView& grid, int col, int row, const TRect& rect);
  // The height one word-wrapped cell asks for (the rules of CalcAutoRowHeight).
  int MeasureCellHeight(int row, int col);
  // The rows become copies (Clone) of the child rows of `parent`, in order; no rows without
  // one. The current record is dropped with the old rows.
  void TakeChildCopies(const TStrRec* parent);

private:
  int32_t FLiveID = 0;
  int32_t FCellFontSize = -1;
  std::unique_ptr<TGenTblBaseRec> FTotalRec;
  TDicDisplayCache FDicCache;
  // While FinishLoad runs: its rows (BidRows), whose cell attributes are still to be cleared.
  // The next ReSetLineNum takes them instead of gathering the rows again, and clears the
  // attributes in the walk that numbers the rows.
  const std::vector<TGenTblBaseRec*>* FFinishingRows = nullptr;
};
