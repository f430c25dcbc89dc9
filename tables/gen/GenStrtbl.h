// TGenStrtbl: the general row table (".GEN", type 4001), a free-form calculation sheet. Its
// rows (TGenStrRec) form a tree of at most 15 levels by their levels in the flat list; each row
// has a serial number from the table's scheme, item texts, two parameters, an amount formula
// and free columns (10 when created) of numbers, check marks or text. Parameters, free number
// cells and amounts are computed from formulas typed in a display form that the table
// translates; total rows add up their children, columns may be totalled and a count row sums
// the level-1 rows above it. The application's macro host may run BEFOREGENSTRTBLCALC before
// and AFTERGENHSRECALC after each calculation.
//
// Status bits (the page's StatusSet): 1 the count row is computed, 2 one calculation pass
// only, 3 total rows ignore their formulas, 4 every renumbering renews the serial numbers,
// 5 rows coloured by type, 6 only designated columns may change, 7 every number column is
// totalled, 8 only flagged number columns are totalled.
//
// Stream form: the record table's form, int32 FFixCols, int32 10 and the ten FRemS texts (entry
// 0 carries the scheme as XML text while the table is written or read), int32 10 and the ten
// FRemD numbers, the style record's row form. XML: the record table's form, then "FixCols",
// "AutoXHPlan" and "StyleRec".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "macro/lang/Express.h"
#include "tables/gen/GenFilter.h"
#include "tables/gen/GenStrRec.h"
#include "tables/gen/XhScheme.h"
#include "tables/records/StyleStrTable.h"

class TTblExpCalc;
class TRowNameIndex;

// Drop positions of a row drag.
enum TMoveRecAtr { MoveAdd, MoveAddChild, MoveInsert, MoveNone };

// The status bits of the general row table.
inline constexpr int kGenStatusCountRow = 1;
inline constexpr int kGenStatusOnePass = 2;
inline constexpr int kGenStatusIgnoreTotalFormula = 3;
inline constexpr int kGenStatusAutoRenumber = 4;
inline constexpr int kGenStatusColorByType = 5;
inline constexpr int kGenStatusPartyModify = 6;
inline constexpr int kGenStatusTotalColumns = 7;
inline constexpr int kGenStatusTotalFlagged = 8;

// The message that marks the table uncalculated.
inline constexpr int32_t GSM_UNCALCULATED = 2075;

// Messages of the general row table (page messages; 2100 is GSM_APPLYFILTER).
enum TGenTableMessage : int32_t {
  GSM_FREECOLS = 1025,      // free-column count := p1 + p2 + p3
  GSM_TOGEXPAND = 2050,     // toggle the row whose ID is p1
  GSM_GOTOREC = 2087,       // go to the row (object, or the row whose GUID text is sp1)
  GSM_LINKCURID = 2250,     // answer: p1 the ID of the row on the current grid row
  GSM_LINKFREEID = 2251,    // answer: p1 that ID when it is above 0
  GSM_LINKSYNRECS = 2252,   // LinkSynRecs with the object
  GSM_SYNFILTER = 2253,     // SynFilterMarks(p2)
  GSM_ROLETABLE = 2254,     // answer: obj the table of role p1
  GSM_SYNCOLSHOW = 2255     // SynColumnShow with the object
};
// Window messages posted to the document's views; none needs an answer.
enum TGenWindowMessage : int32_t {
  GWM_GETIMAGES = 2076,     // wParam 0..3: menu images, filter picture, submitted / audited icon
  GWM_MOUSEMOVED = 2081,
  GWM_LEFTUP = 2082,
  GWM_BEFOREPOPUP = 2083,
  GWM_MOUSEMOVING = 2084,
  GWM_SHOWTABLE = 3130
};
// Popup menu commands.
enum TGenMenuCommand : int32_t {
  GMC_INSERT = 1701, GMC_DELETE = 1702, GMC_APPEND = 1703, GMC_APPENDSUB = 1704, GMC_READONLY = 1705,
  GMC_HIDDEN1 = 1706, GMC_NODELETE = 1707, GMC_HIDDEN2 = 1708, GMC_HIDDEN3 = 1709, GMC_SEP1 = 1710,
  GMC_REORDERXH = 1711, GMC_SEP3 = 1712, GMC_SEP4 = 1713, GMC_SEP2 = 1720, GMC_AUDIT = 1721,
  GMC_LINK = 1722, GMC_UNLINK = 1723, GMC_CUT = 1781, GMC_COPY = 1782, GMC_PASTE = 1783
};
// Roles of linked tables.
inline constexpr int32_t kRoleOther = 0;
inline constexpr int32_t kRoleAudited = 1;
inline constexpr int32_t kRoleSubmitted = 2;

class TGenStrtbl : public TStyleStrTable {
  LUMTREX_CLASS(TGenStrtbl, TStyleStrTable)
public:
  static constexpr int32_t kTableType = 4001;
  static constexpr int32_t kRecType = 15005;
  static constexpr int32_t kReservedCount = 10;
  static std::string_view StaticTableTypeName() { return "通用行式表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // The nine fixed columns, 10 free columns, the status names, the table's own interpreter and
  // the default scheme.
  explicit TGenStrtbl(TDoc* doc);
  ~TGenStrtbl() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Operations added (those of the model and calculation) ---------------------------------
  // A new empty row (the style record's class).
  virtual std::unique_ptr<TGenStrRec> NewStyleRec();
  // Totals the free number columns (status bit 7: all, bit 8: those with the total flag) into
  // total rows without a formula there; false when a value changed.
  virtual bool CalcColTotal();
  // Fills the count row with the sums of the level-1 rows above it.
  virtual void CountTableRec();
  // Gives every row its serial number from the scheme (`flag` has no effect).
  virtual void ReSetTableXH(bool flag = false);
  // Called for each free column (1..n) when the number of free columns is set; nothing here.
  virtual void AfterAddRec(int32_t col);
  // Calculates one row (parameters, free number cells, amount) and returns its amount.
  virtual double CalcRec(TGenStrRec* rec);
  // The first free column: 9.
  virtual int32_t GetMxStartCol();
  // Value-list filters for columns 3 and 4, condition filters for 5, 6 and 7.
  virtual void SetDefColStyles();
  // The filtering pass: rows failing a filter get row flag 16, total rows stay while a
  // descendant passes; reports to the synchronised table (2253).
  virtual void ApplyFilters();
  // Fills the filter's value list from the rows' texts (when empty or FAlwaysGetPickFilter).
  virtual void FillFilterList(TFilterColData& filter);
  // Protected rows (flag 8, also in the subtree) cannot be deleted; `showMsg` tells why.
  virtual bool CanDelete(TGenStrRec* rec, bool showMsg);
  // Linked tables.
  virtual bool HasCmpResult(TGenStrRec* rec, int32_t col);
  virtual bool SameRecKey(TGenStrRec* rec, TGenStrRec* other);
  virtual bool IsLinkedRec(TGenStrRec* rec);

  // -- Overrides ------------------------------------------------------------------------------
  // A row whose ShowFields are the table's columns, a copy of the style record with
  // MxColCount free cells.
  std::unique_ptr<TStrRec> NewRecord() override;
  // The inherited initialisation, then the macro list compiled into the table's interpreter.
  bool Initial() override;
  void SetMacroList(const std::vector<std::string>& lines) override;
  // Normalises levels (1..15, at most one deeper than the row before), kinds, states,
  // positions among siblings and hide counters; with status bit 4 renews the serial numbers.
  void ReSetLineNum() override;
  // The whole calculation (see GenCalc.cpp); nothing but the filters when the project was
  // opened read-only.
  void ReCalcTable() override;
  // After the page's handling: the host's AFTERGENHSRECALC (unless opened read-only).
  void DoAfterReCalc() override;
  // Marks the table changed and uncalculated, recalculates unless NoReCalced is set,
  // re-applies the filters, then the grid table's handling.
  void DataChanged(int row, int col) override;
  // A change also tells the filtering pass to read the rows again.
  void SetChanged(bool changed) override;
  // V1, V2, F<n> and row names (see GenCalc.cpp), else the inherited lookup.
  bool ExpGetValue(const std::string& name, Variant& value) override;
  // A number cell or the amount offers the display formula when the row has one (the formula
  // as typed, also when it is marked faulty), else the stored text.
  std::string GetOrgData(int row, int col) override;
  // Message 2075 marks the table uncalculated; others as the record table.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // The columns listed in FBreakCols.
  bool IsBreakCol(int col) override;
  void SaveToStream(TStream& stream) const override;
  // Reads the whole table before anything changes: a bad stream raises and leaves the table
  // (rows, style record, scheme, reserved fields) as it was.
  void LoadFromStream(TStream& stream) override;
  void XMLEnCode(platform::XmlNode node) const override;
  // An absent "StyleRec" gives the style record a new table has; an absent "AutoXHPlan"
  // keeps the scheme.
  void XMLDecode(platform::XmlNode node) override;
  // From a general row table: FFixCols, FRemS, FRemD, the style record, the scheme and
  // FBreakCols, then the inherited part.
  void AssignFrom(const TDataPageBase* source) override;

  bool Insert() override;
  bool Delete() override;
  bool DeleteSelected() override;
  void SetSelected(int row, int col) override;
  bool EnableEdit(int row, int col) override;
  bool BtnEnabled(uint8_t command) override;
  bool UpdataCell(int row, int col, const std::string& text) override;
  std::string GetDisplayData(int row, int col) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  void MouseClick(int row, int col, TShiftState shift) override;
  bool SetCurPos(int row, int col) override;
  void OnExit() override;
  void SetViewTitle() override;
  int GetMultTitleRows() override;
  bool EnableDrag() override;
  bool AcceptDrag(TObject* source, int32_t x, int32_t y) override;
  bool DragDrop(TObject* source, int32_t x, int32_t y, uint32_t shift) override;
  void OnEndDrag() override;
  // Shows the drop mark of a position on a row while dragging (none: no mark).
  void SetDropMark(TGenStrRec* rec, TMoveRecAtr atr);
  void OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) override;
  void OnMouseMove(TShiftState shift, int x, int y) override;
  void OnMouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void OnKeyDown(uint16_t& key, uint32_t shift) override;
  int PickWinType(int row, int col) override;
  int GetPickItems(std::vector<std::string>& items, int row, int col) override;
  bool PickedItem(const std::string& item, int num, int row, int col) override;
  bool PickDialogs(int row, int col, std::string& ans) override;
  // Pasted rows go, in order, before the given row (at the end without one), selected, with
  // the table's columns and its number of free cells.
  void AppendRecList(TStrRec* before, TRecList& list) override;
  void CopyRangeClick() override;
  void CutRangeClick() override;
  void PasteRangeClick() override;
  void EraseRange() override;
  void CheckExtendCell(TShiftState shift, int x, int y) override;
  void CheckMoveCell(TShiftState shift, int x, int y) override;
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override;
  void MenuPopup(TTablePopupMenu* sender) override;
  void PopMenuClick(TTableMenuItem* sender) override;
  // The script functions of the table (GenFuncs.cpp), then the record table's.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  // -- Editing (GenEdit.cpp) ------------------------------------------------------------------
  // A new data row at rec's level after its subtree (appended at level 1 without a row); its
  // index, 0 when appended for lack of a row.
  int32_t AddRowAfter(TGenStrRec* rec);
  // A new row one level deeper right after rec, which becomes an expanded total row; at level
  // 15 a data sibling instead. Appended at level 1 without a row; the index (0 then).
  int32_t InsertChildRow(TGenStrRec* rec);
  // AddRowAfter on rec's last direct child, or InsertChildRow on rec without one.
  int32_t AppendChildRow(TGenStrRec* rec);
  // AddRowAfter / InsertChildRow on the current row; whether a row was created.
  bool AppendLine();
  bool InsertChildClick();
  // Moves the current row with its subtree before the previous (after the next) sibling.
  bool UpdateMoveClick(bool up);
  // Raises or lowers the current row's subtree by one level (1..15 kept).
  bool UpdateLevelClick(bool up);
  bool CheckRecUpateMove(bool up);
  bool CheckRecUpateLevel(bool up);
  // Sets the flag on the option list when the current row lacks it, clears it otherwise.
  bool ToggleRowFlag(int32_t flag);
  bool ToggleReadOnlyRows() { return ToggleRowFlag(kRowReadOnly); }
  bool ToggleNoDeleteRows() { return ToggleRowFlag(kRowNoDelete); }
  // Expands or collapses a row's subtree; the new state.
  TDataShow TogRecExpand(TGenStrRec* rec);
  // Collapses from level n on and expands above it (n above 90: everything shown).
  void ShowLevel(int32_t n);
  using TStyleStrTable::GetSelect;
  // The selected rows at the current row's level, or the current row alone.
  void GetSelect(std::vector<TGenStrRec*>& list);
  // Frees the row alone; no renumbering or recalculation.
  bool DeleteRecNoCalc(TGenStrRec* rec);
  // Only designated columns may change (status bit 6, or the document says so).
  bool PartyModify();
  // Moves a row with its subtree next to the target, changing their levels by `change`.
  void MoveRecTo(TGenStrRec* rec, TGenStrRec* target, int32_t change);
  // The drop of dragged rows (list positions) on a target row with a drop position.
  bool DropRows(const std::vector<TGenStrRec*>& rows, TGenStrRec* target, TMoveRecAtr atr);
  // The drop position for a point `y` inside the target row's cell of height `height`.
  TMoveRecAtr DropPosition(const TGenStrRec* target, int y, int height) const;
  // The grid's row count for the number of rows: (m div 50) * 50 + 50, m >= 50.
  static int GridRowsFor(int32_t recCount);
  void AppIdle();
  // The scheme editor on the table's scheme; renumbers on OK.
  bool ReOrderXH();

  // -- Filters (GenFilterTable.cpp) -----------------------------------------------------------
  int32_t AddFilterCol(int32_t col, int32_t colHz, int32_t valType = kFilterValueList);
  TFilterColData* GetFilterCol(int32_t colHz) const;
  bool HasFilterCol(int32_t colHz) const { return GetFilterCol(colHz) != nullptr; }
  int32_t GetFilterValType(int32_t colHz) const;
  int32_t FilterCount() const noexcept { return static_cast<int32_t>(FFilters.size()); }
  TFilterColData* FilterAt(int32_t i) const { return FFilters[static_cast<size_t>(i)].get(); }
  bool IsFilterRow(int row) const;
  bool EnFilterRow() const noexcept { return FEnFilterRow; }
  void SetEnFilterRow(bool on);
  // The record's filter takes every field of the given one, then ApplyFilters.
  void ApplyFilterRec(const TFilterColData& filter);
  bool RecPassFilters(TGenStrRec* rec);
  // The typed text of the filter row.
  std::string GetFilterText(int32_t colHz) const;
  void PostFilterText(int32_t colHz, const std::string& text);
  // Opens the filter pop-up of the column (value list or condition) at the screen rectangle.
  void ShowFilterPick(int32_t colHz, const TRect& rect);
  void CloseFilterPick();
  TFilterColData* TmpFilterRec() const noexcept { return FTmpFilterRec.get(); }

  // -- Linked tables (GenLink.cpp) ------------------------------------------------------------
  // The table of the role, asked of the synchronised table (message 2254); none.
  TGenStrtbl* GetRoleTable(int32_t role);
  bool LinkCurRec();
  // Command 1723: unlinks the current row.
  void UnlinkCurRec();
  void LinkSynRecs(TGenStrtbl* other);
  void ReorderBySyn(TGenStrtbl* other);
  void SetDisplayType(int32_t type, bool noReport = false);
  void SynFilterMarks(bool flag);
  void SynColumnShow(TGridTable* other);
  bool IsAuditSide();
  std::string CmptColsTxt() const;
  void SetCmptColsTxt(const std::string& text);

  // -- Rows -----------------------------------------------------------------------------------
  // The row at list position i; none outside the list.
  TGenStrRec* GenRec(int32_t i) const;
  // The row shown on a grid row; none on title rows.
  TGenStrRec* GenRowRec(int row);

  // -- Free columns and column definitions ---------------------------------------------------
  int32_t MxColCount() const { return Fields().Count() - GetMxStartColConst(); }
  // Cuts or extends the columns to 9 + n (added columns "第"k"列", 8 characters, right
  // aligned), runs AfterAddRec(1..n) and gives the style record and every row n free cells.
  void SetMxColCount(int32_t n);
  int32_t MxStartCol() { return GetMxStartCol(); }
  // Label, alignment, the data type of the column's cells (style record and every row) and
  // the check display for type 3; nothing for a column ID that does not exist.
  void SetColumnDef(int32_t col, const std::string& label, uint8_t dtype, TDataAlign align);
  // Free column i (from 0): width in characters (when above 0), decimals, then SetColumnDef.
  void SetFreeColumnDef(int32_t i, const std::string& label, int32_t decimals, uint8_t dtype, TDataAlign align,
                        int32_t width);
  // Whether the column with ID `col` may change while only designated columns may (its Edit
  // deEdit or deNone); nothing for a column that does not exist.
  void SetColModify(int32_t col, bool on);
  bool IsColModify(int32_t col);
  // SetColModify for each number of a comma-separated list.
  void SetColsModify(const std::string& list, bool on);
  // The total flag of the style record's cell of column `col`.
  void SetColTotal(int32_t col, bool on);
  void SetColsTotal(const std::string& list, bool on);

  // -- Finders --------------------------------------------------------------------------------
  // The first row whose xh equals s; -1 when none.
  int32_t FindFyByName(std::string_view s) const;
  // The first row whose xmmc1 contains s; -1 when none.
  int32_t FindFyByXM(std::string_view s) const;
  TGenStrRec* FindFyRec(std::string_view s) const;
  // The first row whose braced GUID text equals the text; none.
  TGenStrRec* FindRecByGuid(std::string_view text) const;
  // The position of the last row of rec's subtree (rec's own when it has none); -1 for a row
  // not in the table.
  int32_t FindRecEndPos(const TGenStrRec* rec);
  // The nearest earlier row at rec's level, none when a shallower row comes first.
  TGenStrRec* FindPreRecLevel(const TGenStrRec* rec);
  // The nearest later row at rec's level (selected rows skipped when asked), none when a
  // shallower row comes first.
  TGenStrRec* FindNextRecLevel(const TGenStrRec* rec, bool skipSelected);
  // The row just before rec when it is shallower; none otherwise.
  TGenStrRec* GetParentRec(const TGenStrRec* rec);
  // The nearest earlier row at `level` when level is below rec's level; none otherwise.
  TGenStrRec* GetParentRec(const TGenStrRec* rec, int32_t level);

  // -- Numbering ------------------------------------------------------------------------------
  // The serial number the scheme gives a single row where it stands.
  std::string GetNewRecXh(const TGenStrRec* rec);
  // The position of the last count row; -1 when none.
  int32_t GetCountRec() const;
  // Makes the row at `index` the only count row.
  void SetCountRec(int32_t index);

  // -- Calculation ----------------------------------------------------------------------------
  // Totals one free column into the total rows without a formula there; false when a value
  // changed.
  bool CalcColumnTotal(int32_t col);
  // The first row whose xh equals the text: its amount for a negative column, else its cell's
  // value; 0 without row or cell.
  double GetValueByXh(std::string_view xh, int32_t col);
  // The first row whose xmmc1 contains the name: its amount (negative column) or its cell's
  // value; false without such a row or cell.
  bool GetValueByXm(std::string_view name, int32_t col, double& value);
  // Whether the project of the table's document was opened read-only: its attribute
  // "G_OPENREADONLY" reads "True" in any case, "T", "是" or a number other than 0.
  bool OpenedReadOnly() const;

  // -- Display formulas -----------------------------------------------------------------------
  // The text translated through the program's translation table.
  std::string FormulaTrans(std::string_view text) const;
  // For a number cell and the amount: the text becomes the row's display formula of the
  // column and its translation is returned; other columns return the text.
  std::string TransCellFormula(TGenStrRec* rec, int32_t col, const std::string& text);

  // -- Fields ---------------------------------------------------------------------------------
  int32_t FFixCols = 0;
  bool FFyMacroLoaded = false;
  bool FUseDocModiStatus = true;
  bool FMoveConfirm = true;
  bool FNeedMoveTs = true;
  bool FCanDrag = true;
  TMoveRecAtr FMoveRecAtr = MoveNone;
  int32_t FDisplayType = 0;
  std::vector<int32_t> FCmptCols;
  bool FRangeCmd = false;
  bool FInMacroFunc = false;
  std::array<std::string, kReservedCount> FRemS;
  std::array<double, kReservedCount> FRemD{};
  int32_t FVisLabels = 0;
  int32_t FVisEdits = 0;
  TGenStrRec* CurCalRec = nullptr;
  int32_t CurCalCol = 0;
  bool NoReCalced = false;
  bool FEnFilterRow = true;
  std::vector<std::unique_ptr<TFilterColData>> FFilters;
  TColor FFilterColor = 12909823;
  bool FAlwaysGetPickFilter = false;
  std::string FBreakCols;

  TMacro& FyMacro() const noexcept { return *FFyMacro; }
  TAutoxhEdit& AutoXhPlan() const noexcept { return *FAutoXhPlan; }
  TGenStrRec& StyleRec() const noexcept { return *FStyleRec; }

private:
  friend struct TGenFuncs;
  int32_t GetMxStartColConst() const { return kGenFirstFreeCol; }
  // Editing helpers (GenEdit.cpp).
  bool UndoAllowed() const noexcept { return !FInMacroFunc && !FRangeCmd; }
  void AddEditUndo(const std::string& hint);
  void AfterNewRow(TGenStrRec* rec);
  std::unique_ptr<TGenStrRec> NewDataRow(int32_t level);
  int32_t InsertRowAt(int32_t index, std::unique_ptr<TGenStrRec> rec);
  void InfoBox(const std::string& text);
  void PostToViews(int32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
  template <class F>
  void RangeCommand(F&& body);
  void DrawMoveMark(TCanvas& canvas, int col, const TRect& rect);
  // Filter helpers (GenFilterTable.cpp).
  struct TActiveFilter;
  // Whether the row passes the filter; with `fresh` (or no current text kept for the row) its
  // text is read from `rec` (none: the row the last pass read at that position), else the kept
  // text is used.
  bool PassesFilter(const TActiveFilter& filter, TGenStrRec* rec, int32_t row, bool fresh);
  // The filters with a text, cheapest tests first, each with its condition read once.
  const std::vector<TActiveFilter>& ActiveFilters();
  std::unique_ptr<TFilterColData> FTmpFilterRec;
  // Per filter: its condition read once, and the rows' text keys.
  struct TFilterCache {
    std::unique_ptr<TFilterCondition> Condition;
    std::string Pattern;
    uint32_t Gen = 1;                 // changes with the pattern or the condition
    int32_t Col = -1;                 // the column the keys were read from
    TFilterRowKeys Keys;              // by row position
  };
  struct TActiveFilter {
    const TFilterColData* Filter;
    TFilterCache* Cache;
    bool KeepsResults;  // not a ticked value list: the rows' results are kept
  };
  // The row's result from the text kept for it.
  static bool KeptResult(TFilterCache& cache, size_t row);
  std::vector<TFilterCache> FFilterCaches;
  std::vector<TActiveFilter> FActiveFilters;
  // What the rows were at the end of the last filtering pass: while the list, its RowsChanged
  // count and the general rows' edit count stay, the rows' levels, kinds and filter marks are
  // those the pass kept, and so are their texts where they are current: the next pass reads a
  // row only for a text it did not keep.
  struct TFilterRowsState {
    const TDataList* List = nullptr;
    uint64_t RowsVersion = 0;
    uint64_t Edits = 0;
    int32_t Count = -1;
    bool operator==(const TFilterRowsState&) const = default;
  };
  TFilterRowsState FFilterState;
  TFilterRowsState CurrentFilterState() const;
  // The rows of the last filtering pass, kept so that a pass allocates nothing, with each row's
  // level and kind and whether the pass hid it (kFilterShape… bits).
  std::vector<TDataPacket*> FFilterItems;
  std::vector<TGenStrRec*> FFilterRows;
  std::vector<uint8_t> FFilterShapes;
  // The row under a drag, whose drop mark (FMoveRecAtr) the cells draw; none.
  TGenStrRec* FDropRec = nullptr;
  // Levels 1..15, each at most one deeper than the row before, siblings kept together.
  void NormaliseLevels();
  void CompileFyMacro();
  // Gives every row and the style record the table's columns.
  void BindRows();
  // Adds free columns up to `count` columns in all.
  void AddFreeColumns(int32_t count);
  // The step of the calculation (GenCalc.cpp).
  bool CalcParaCell(TGenStrRec* rec, TParaCell& cell);
  bool EvalFormula(const std::string& text, double& value);
  double RowAmountByName(const std::string& name, bool& found);
  void RunBeforeCalcHook();
  int32_t ColumnDecimals(int32_t col) const;
  // Whether the style record's cell of free column `col` is a number cell (with the total
  // flag when `flagged`).
  bool IsTotalledColumn(int32_t col, bool flagged) const;

  std::unique_ptr<TMacro> FFyMacro;
  std::unique_ptr<TAutoxhEdit> FAutoXhPlan;
  std::unique_ptr<TGenStrRec> FStyleRec;

  // Formulas are read once and kept by their text; one engine bound to the table evaluates
  // them (nested evaluations included).
  std::unique_ptr<TTblExpCalc> FEngine;
  std::unordered_map<std::string, TExprTokens> FPrepared;
  int32_t FEvalDepth = 0;
  // Row names looked up while the table calculates (see GenCalc.cpp); none outside.
  std::unique_ptr<TRowNameIndex> FNames;
  bool FNamesActive = false;
  // Starts (or ends) the use of the row-name index; the index is built at its first use.
  void SetNamesActive(bool active);
  bool RowMacroActive() const;
  int32_t NameIndexLookup(const std::string& name);
};
