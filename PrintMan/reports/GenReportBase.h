// TGenReportBase, the cell grid report "基本报表" (table type 4023, file tag "GPTB", files
// ".GPT"): a grid table whose content is a free rectangle of cells, like a small worksheet.
// Every cell keeps an entry (a constant, a formula beginning with "=", or a data binding), a
// value, a number format, a font, a colour, a style and kind flags (ReportCells.h). Rows and
// columns count from 1; row 0 of the view holds the column letters, column 0 the row numbers.
//
// What lives where:
// - GenReportBase.cpp: construction, rows and columns, stored sizes, merge bookkeeping of
//   structural changes, the ".GPT" stream form and the XML form.
// - GenReportCalc.cpp: evaluation, change propagation, cell names in expressions, the script
//   functions and the rewriting of formula references after row and column changes.
// - GenReportEdit.cpp: the editing commands (formatting, borders, merging, rows and columns,
//   range commands, popup menu, current cell, mouse and keys).
// The view (the grid widget, cell drawing, the font and style callbacks, sizes dragged in the
// view) belongs to PrintMan/ui; this class shapes a bound IGridView and answers its texts.
//
// Formulas are evaluated through the page's own expression engine. A change of a cell resets
// the cells whose formulas name it (found through an index of the names formulas mention, not
// by scanning), and every evaluation and propagation walks an explicit work list, so a chain
// of any length never recurses deeply. A circle is noticed and reported once per edit
// ("循环公式调用") through the warning box service.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "PrintMan/reports/ReportCells.h"
#include "tables/grid/GridTable.h"

class TGenReportBase : public TGridTable {
  LUMTREX_CLASS(TGenReportBase, TGridTable)
public:
  static constexpr int32_t kTableType = 4023;
  static constexpr int32_t kTableTypeSub = 10;
  // The version the first files with packet rows and the current cell carried.
  static constexpr int32_t kVersionWithPacketRows = 230;
  // New rows and columns get these stored sizes in pixels.
  static constexpr int32_t kDefaultRowHeight = 20;
  static constexpr int32_t kDefaultColWidth = 80;
  // The script and dialog limits of the counts (exclusive).
  static constexpr int32_t kRowCountLimit = 1024;
  static constexpr int32_t kColCountLimit = 256;

  // A report of 20 rows and 10 columns (stored heights 20, widths 80).
  explicit TGenReportBase(TDoc* doc);
  ~TGenReportBase() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "基本报表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // -- Events ---------------------------------------------------------------------------------
  // Before a cell is drawn: a handler may change the text or set DefaulDraw false to paint the
  // cell itself. Sender is the grid.
  using TBeforeDrawCellEnvent =
      std::function<void(IGridView* Sender, printman::TCell* Cell, int Col, int Row, const TRect& Rect,
                         TGridDrawState State, std::string& Text, bool& DefaulDraw)>;
  // The font and alignment of the current cell, for a toolbar.
  using TUpdateCellStatusEnvent = std::function<void(TGenReportBase* Sender, const TFont& Font, THorzAlign Align)>;
  using TUpdateCellStatusExEnvent = std::function<void(TGenReportBase* Sender, printman::TCell* Cell)>;
  // Raised whenever the current cell is set.
  using TCellSelectedEnvent = std::function<void(TGenReportBase* Sender, int Row, int Col)>;
  TBeforeDrawCellEnvent OnBeforeDrawCell;
  TUpdateCellStatusEnvent OnUpdateCellStatus;
  TUpdateCellStatusExEnvent OnUpdateCellStatusEx;
  TCellSelectedEnvent OnCellSelected;

  // -- Virtual operations this class introduces, in slot order (28) -------------------------
  // ORDER: descendants in other folders override them; add none in between.
  // The formatting handlers act on every cell of the selected range (GetCellRange), record
  // their undo step first (captions in GenReportEdit.cpp), mark the page changed and repaint.
  // The cell's font; none without a cell. Changes nothing.
  virtual TFont* GetCellFont(int row, int col);
  virtual void FontNameChange(const std::string& NewName);
  // NewSize in points.
  virtual void FontSizeChange(int NewSize);
  virtual void FontBoldClick(bool down);
  virtual void FontItalicClick(bool down);
  virtual void FontUnderClick(bool down);
  virtual void FontColorClick(TColor Color);
  // Alignments; `down` is ignored. SetStatus runs afterwards.
  virtual void TextLeftClick(bool down);
  virtual void BtnTextMidClick(bool down);
  virtual void TextRightClick(bool down);
  // Borders by code 0..11 on the extended range (GetCellRangeExt); other codes only record
  // the undo step and mark the change.
  virtual void BtnBoundClick(int BoundType);
  virtual void FontBackGroundClick(TColor Color);
  // One decimal place more / less: the first cell's format ("." when empty) with "#" added /
  // its last character dropped (when longer than one character).
  virtual void AddDecClick();
  virtual void DecDecClick();
  // Toggles: every cell takes the opposite of the range's first cell's flag.
  virtual void CheckBoxClick();
  // Toggles the pick-list flag. (The grid table's pick-list commit of the same name is not
  // virtual and stays the grid table's.)
  virtual void PickListClick();
  virtual void DateTimeClick();
  virtual void ProtectedClick();
  virtual void TextWrapClick();
  // Toggles the data-bound flag, skipping cells inside a merge; then re-applies the position.
  virtual void DataBindClick();
  virtual void SetDataBindClick(bool Value);
  // The class of the row records (TCellRow here) and a new row of it.
  virtual const TClassInfo& GetCellRowClass() const;
  virtual std::unique_ptr<printman::TCellRow> CreateCellRow();
  // Exports the report to a spreadsheet; -1 here (nothing exported).
  virtual int DoExportToExcel();
  // The check-box value toggled: the flag before the first "," negated as "是" or "否", the
  // rest kept ("TRUE,已审核" gives "否,已审核").
  virtual std::string ToggleCheckValue(const std::string& text);
  // Raises OnBeforeDrawCell with a copy of the rectangle, when assigned.
  virtual void DoBeforeDrawCell(IGridView* Sender, printman::TCell* Cell, int Col, int Row, const TRect& Rect,
                                TGridDrawState State, std::string& Text, bool& DefaulDraw);
  // Called after SetCellValue wrote a cell; nothing here.
  virtual void AfterSetCellValue(printman::TCell* cell, const std::string& text);
  // Stores the height of row n and, unless the view's own sizing is being taken over, sets the
  // view's row height (20 for 0). Raises Exception "行超界: <n>" outside 1..RowCount.
  virtual void SetRowSize(int n, int h);

  // -- Cells, rows and counts -----------------------------------------------------------------
  // The cell, or none outside the rows and the row's cells.
  printman::TCell* GetCell(int Col, int Row) const noexcept;
  // Row record n, none outside 1..RowCount.
  printman::TCellRow* GetRow(int n) const noexcept;
  int GetRowCount() override { return FRowCount; }
  int GetColCount() override { return FColCount; }
  // RowCount := n: deletes the last rows or appends rows of stored height 20, then renumbers
  // and clips merges. The view is not reshaped (SetViewTitle does that).
  void SetRowCount(int n) override;
  // ColCount := n: every row takes n cells, new columns get stored width 80; the column
  // definitions are rebuilt (the fixed column, then "A".."" per column); renumbers and clips.
  void SetColCount(int n) override;
  // The lengths of the stored size arrays: the smallest multiple of 16 above the count.
  int RowSizeCount() const noexcept { return static_cast<int>(FRowSize.size()); }
  int ColSizeCount() const noexcept { return static_cast<int>(FColSize.size()); }
  // Stored sizes in pixels; 0 outside 1..count.
  int StoredRowSize(int n) const noexcept;
  int StoredColSize(int n) const noexcept;
  // Stores a size; raises Exception "行超界:<n>" / "列超界:<n>" outside 1..count.
  void StoreRowSize(int n, int h);
  void StoreColSize(int n, int w);
  // The column twin of SetRowSize ("列超界: <n>").
  void SetColSize(int n, int w);
  // The view's height or width when a view is bound, else the stored one (0 outside).
  int RowHeight(int n) const;
  int ColWidth(int n) const;
  // Copies the bound view's row heights and column widths into the stored sizes.
  void SaveRowColSize();
  // The font colour (0 without a cell) and the background colour ($FFFFFF without a cell).
  TColor GetCellFontColor(int Row, int Col) const noexcept;
  TColor GetCellBrushColor(int Row, int Col) const noexcept;
  // Structural operations. They neither record undo nor rewrite formulas (the commands do);
  // inserting and deleting shift the merge information and the sizes with the rows. Indexes
  // count from 0; InsertRowAt accepts 0..RowCount, DeleteRowAt 0..RowCount-1, and both raise
  // Exception "行超界: <index + 1>" otherwise.
  void AppendRow();
  void InsertRowAt(int index);
  void DeleteRowAt(int index);
  // Every cell's Row and Col := its place.
  void RenumberCells() noexcept;
  // Merged areas reaching beyond the counts are cut back to them.
  void ClipMerges() noexcept;
  // The row record of a cell, the column as its field index; none outside the counts.
  TDataPacket* GetAmendRec(int row, int col, int& MemoCol) override;
  // The one range object every selection query fills.
  printman::TCellRange& Range() noexcept { return FRange; }
  bool GridOn() const noexcept { return FGridOn; }
  void SetGridOn(bool value) noexcept { FGridOn = value; }
  // True while a size dragged in the view is being taken over (the view then is not set).
  bool InSizing() const noexcept { return FInSizing; }
  void SetInSizing(bool value) noexcept { FInSizing = value; }

  // -- Values and formulas --------------------------------------------------------------------
  // The cell's value (evaluated when needed) / entry; empty without a cell.
  std::string GetCellValue(int Col, int Row);
  std::string GetCellExpress(int Col, int Row) const;
  // Writes the cell's value, then AfterSetCellValue; nothing without a cell.
  void SetCellValue(int Col, int Row, const std::string& text);
  // The entry, for editing.
  std::string GetOrgData(int row, int col) override;
  // Commits an edit: false when `v` equals the cell's value; else writes, evaluates the whole
  // report, refreshes the view (not inside a script function), warns "循环公式调用" once when a
  // circle was met, runs DataChanged(0, 0) and answers true.
  bool UpdataCell(int row, int col, const std::string& v) override;
  // Resets the cells whose formulas name the cell (col, row), and the cells naming those, in
  // turn; only evaluated formula cells react, so the spreading ends on circles too.
  void CellChange(int row, int col) override;
  // Evaluates every cell not evaluated, in two passes over the rows; a cell still found in the
  // second pass sets the repeat-calculation flag.
  void EvaluateAll();
  // Resets the formulas that refer outside the report ("$"), then EvaluateAll.
  void ReCalcTable() override;
  // Marks the page changed, sends message 1001 to the pages of types 3, 6 and 10, then the grid
  // table's change hook.
  void DataChanged(int row, int col) override;
  // 2 recalculates; 1001, 1006 and 1016 mark the page not calculated; others go on.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // The answer text is the current cell's value; there is no source text.
  bool GetAnsText(std::string& text) override;
  bool GetSouText(std::string& text) override;
  // A cell name (B3, AA1; "B1X" reads B1) within the counts answers the cell's value as a
  // number or a text (printman::CellTextValue); other names go to the grid table.
  bool ExpGetValue(const std::string& VarName, Variant& Value) override;
  // The report's script functions (SENDTOEXCEL, SETROWCOUNT, SETCOLCOUNT, SETCOLOR, CELLTYPE,
  // CELLALIGN, DELETEROW, INSERTROW, APPENDROW, COMBINECELL, UNCOMBINECELL, GETCELLREGION,
  // GETCELLREADONLY); other names and argument counts go to the grid table.
  bool ExpGetFunc(const std::string& FunName, TVarList& Para, Variant& Value) override;
  // True while one of the report's script functions runs.
  bool InMacro() const noexcept { return FInMacro; }

  // -- Reference rewriting after structural changes -------------------------------------------
  // Kind of the running change: 1 rows, 2 columns.
  int ChgRlType() const noexcept { return FChgRlType; }
  void SetChgRlType(int value) noexcept { FChgRlType = value; }
  int InsNum() const noexcept { return insNum; }
  int DelNum() const noexcept { return delNum; }
  // Row or column n is new (later ones moved up by one) / was removed.
  void NoteInsertion(int n) noexcept;
  void NoteDeletion(int n) noexcept;
  // Writes every formula again through RewriteFormula.
  void RewriteAllFormulas();
  // The formula with its references moved: rebuilt token by token (numbers followed by one
  // blank, strings in source form); from a token the tokenizer does not know, a keyword or a
  // comment on, the rest of the text is kept as it stands.
  std::string RewriteFormula(const std::string& text) const;
  // A reference (column letters up to IU and a row number) moved by the pending change; "0"
  // for a reference to the removed row or column; any other name unchanged.
  std::string RewriteReference(const std::string& name) const;

  // -- Editing --------------------------------------------------------------------------------
  // The selected rectangle: the mouse range with range editing on (grown over a merged area
  // whose origin is its bottom-right cell), else the view's selection, else the current cell.
  TGridRect SelectRange() const;
  TGridRect MouseRange1() const override;
  // Range() filled with the selected rectangle / grown to cover every merged area whose origin
  // lies inside.
  printman::TCellRange& GetCellRange();
  printman::TCellRange& GetCellRangeExt();
  void TextTopClick(bool down);
  void TextCenterClick(bool down);
  void TextBottomClick(bool down);
  void TextFormatClick(const std::string& fmt);
  void RowExtendClick(bool down);
  void DisRowExtendClick(bool down);
  // The four sides of every cell of the extended range become btNodef.
  void ClearRangeBound();
  // Every side whose argument is not btNoChange, of every cell / of the outline, of the
  // extended range; the facing sides of the neighbours just outside follow.
  void SetRangeBorders(grid::TBoundType left, grid::TBoundType top, grid::TBoundType right, grid::TBoundType bottom);
  void SetRangeOutline(grid::TBoundType left, grid::TBoundType top, grid::TBoundType right, grid::TBoundType bottom);
  // True when the selected range holds a merge origin or a covered cell.
  bool IsRangeCombine();
  // Unmerges a selection holding merges ("取消合并单元格"), else merges it ("合并单元格").
  void CombineClick();
  // Merges r (unmerging it first when Force); "不能合并已合并单元" when it holds merges, and a
  // single cell unmerges its area or shows "请选择合并单元".
  void Combine(printman::TCellRange& r, bool Force);
  // Clears every merged area whose origin lies in r; "请选择合并单元" when there is none.
  void UnCombine(const printman::TCellRange& r);
  void UnCombineClick();
  // Inserts as many rows as the mouse range has before its top row ("插入行") / deletes them
  // ("删除行"), rewriting formula references after each; false when the range names no row
  // or something failed on the way.
  bool Insert() override;
  bool Delete() override;
  // Inserts a column before / deletes the current column (no undo step), with merge
  // bookkeeping and reference rewriting; false when there is no current column.
  bool InsertCol();
  bool DeleteCol();
  // The same, refreshing the view when they succeed.
  void InsertColClick();
  void DeleteColClick();
  // Asks for the row / column count ("输入表格行数" / "输入表格列数") and applies an answer
  // within 1..1023 / 1..255.
  void ChangRowsClick();
  void ChangeColsClick();
  // Stores the view's sizes, then DoExportToExcel.
  void ToExcelItemClick();
  // Range commands with their undo steps ("剪切", "粘贴", "清除", "自动填充", "拖放").
  void CutRangeClick() override;
  void PasteRangeClick() override;
  void EraseRange() override;
  void CheckExtendCell(TShiftState Shift, int X, int Y) override;
  void CheckMoveCell(TShiftState Shift, int X, int Y) override;
  // The popup menu: 8908 剪切, 8909 复制, 8910 粘贴, 8903/8904 rows, 8905/8906 columns, 8907 清除
  // 单元格, 8901/8902 counts, with separators 8980..8983.
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override;
  void PopMenuClick(TTableMenuItem* sender) override;
  // Stores the current cell; true when it moved; raises OnCellSelected every time.
  bool SetCurPos(int row, int col) override;
  void OnEnter() override;
  // A cell that exists and is neither protected nor a check box.
  bool EnableEdit(int row, int col) override;
  // Tells OnUpdateCellStatusEx (else OnUpdateCellStatus) of the current cell, then the grid
  // table's status update.
  void SetStatus() override;
  using TGridTable::SetStatus;
  // A click on a header selects a whole row (1) or column (2); a click on a check-box cell
  // toggles it (not protected, not in design mode) through UpdataCell and the after-post hook.
  void MouseClick(int row, int col, TShiftState Shift) override;
  // A right press on the title row after a column was selected (or on the row numbers after a
  // row was) opens the popup menu.
  void OnMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // With range editing off, dragging with the left button selects from the current cell.
  void OnMouseMove(TShiftState Shift, int X, int Y) override;
  // Delete (no editor open) erases the range; other keys go to the grid table.
  void OnKeyDown(uint16_t& key, uint32_t shift) override;
  // What the last header click selected: 0 a cell, 1 a row, 2 a column; and where.
  int SelRlType() const noexcept { return FSelRlType; }
  int SelRow() const noexcept { return FSelRow; }
  int SelCol() const noexcept { return FSelCol; }
  // In design mode clicks do not toggle check boxes.
  bool DesignMode() const noexcept { return FDesignMode; }
  void SetDesignMode(bool value) noexcept { FDesignMode = value; }

  // -- The view, as the model shapes it ----------------------------------------------------------
  // A grid with the default row height, user column sizing and the title rows fixed.
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // Shapes the bound view: RowCount + 1 rows, ColCount + 1 columns, one fixed column 30
  // wide, default height 20, stored widths and heights (20 for 0), row and column sizing.
  void SetViewTitle() override;
  // The grid table's delayed repaint, when a view is bound.
  void FormView() override;
  // Row numbers in column 0, column letters in row 0, else the cell's value; a value of
  // digits, "-" and "." in a cell with a format is written with length(Format) - 1 decimals.
  std::string GetDisplayData(int row, int col) override;
  // White on $40FFA000 for the cells of a row or column selected by a header click; then the
  // grid table's colour rules.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;

  // -- Page overrides -------------------------------------------------------------------------
  // The page header, the column definitions and the report body (GenReportBase.cpp); the view's
  // sizes are stored first.
  void SaveToStream(TStream& stream) const override;
  // Reads into a scratch report and takes it over only when complete: a wrong tag
  // ("错误的文件类型"), a negative count, a count beyond the bytes left or a short stream raise
  // and leave the report as it was.
  void LoadFromStream(TStream& stream) override;
  void XMLEnCode(platform::XmlNode node) const override;
  // Reads into a scratch report too; a damaged size array raises "数据格式错误".
  void XMLDecode(platform::XmlNode node) override;
  // Counts, sizes and copies of the rows of another report; then the grid table's copy.
  void AssignFrom(const TDataPageBase* source) override;
  // Empties every entry and evaluates again; data-bound values, formats and styles stay.
  void ClearAll() override;

protected:
  // Reads the stream form into this report (a scratch one), without taking anything over.
  void ReadReportStream(TStream& stream);
  // Reads the XML form into this report (a scratch one).
  void ReadReportXml(platform::XmlNode node);
  // Takes the content of a scratch report that was read completely.
  void TakeOverReport(TGenReportBase& fresh);

private:
  friend class printman::TCell;
  friend class printman::TCellRow;
  struct TDepEntry {
    printman::TCell* Cell;
    uint32_t Gen;
  };
  struct TEvalStep {
    printman::TCell* Cell;
    bool Expanded;  // the cells it names lie above it on the list
  };

  // -- Evaluation (GenReportCalc.cpp) --
  // Evaluates `target` and, first, the cells its formula names that are not evaluated yet.
  void EvaluateCell(printman::TCell& target);
  // Evaluates one formula cell whose named cells are done: Value := the result as text.
  void RunFormula(printman::TCell& cell);
  // The cells a formula names as variables, read once per entry.
  const std::vector<printman::TCellPos>& FormulaRefs(printman::TCell& cell);
  // The index of the names formulas mention: formula cells by the cell they name.
  void IndexFormula(printman::TCell& cell);
  void UnindexFormula(printman::TCell& cell) noexcept;
  void InvalidateFormulaIndex() noexcept { FDepIndexValid = false; }
  void EnsureFormulaIndex();
  void CountPending(int delta) noexcept { FPendingCells += delta; }
  // Raises while a formula is being evaluated: freeing cells then would pull them from under
  // the evaluation (a formula calling DELETEROW, say).
  void CheckStructureUnlocked() const;

  // -- Structure (GenReportBase.cpp) --
  std::unique_ptr<printman::TCellRow> NewRow();
  void FitSizeArrays();
  void RebuildColumnDefs();
  void ShiftMergesForInserted(bool rows, int r);
  void ShiftMergesForDeletedRow(int r);
  void ShiftMergesForDeletedCol(int k);
  // Notes line n as inserted or deleted, rewrites every formula and announces the change.
  void RewriteAfter(bool inserted, int n);
  // Inserts or deletes the rows of the mouse range with their undo step.
  bool ChangeSelectedRows(bool insert);
  // Calls `body`(cell) for every existing cell, row by row and column by column.
  template <class F>
  void ForEachCell(F&& body) const {
    for (const auto& row : CellList)
      for (int c = 1; c <= row->ColCount(); ++c) body(*row->GetCell(c));
  }

  // -- Editing (GenReportEdit.cpp) --
  template <class F>
  void ApplyToRange(const char* undoCaption, F&& apply);
  template <class F>
  void ToggleFlag(const char* undoCaption, printman::TCellFlag flag, F&& skip);
  void SetHorz(const char* undoCaption, THorzAlign align);
  void SetVert(const char* undoCaption, TVertAlign align);
  void UnmergeTouched(const printman::TCellRange& r);
  void SetNeighbourSides(const TGridRect& r, grid::TBoundType left, grid::TBoundType top, grid::TBoundType right,
                         grid::TBoundType bottom);
  void Repaint();

  // The report whose row class new rows take: this one, or the report a scratch one is read for.
  TGenReportBase* FRowMaker = this;
  // Declared first, so the cells still find them while they are freed.
  int FPendingCells = 0;  // cells whose Status is not 1
  std::unordered_map<uint64_t, std::vector<TDepEntry>> FDependents;
  bool FDepIndexValid = false;
  size_t FDepLive = 0;
  size_t FDepStale = 0;
  // The work lists of evaluation and propagation, kept for their capacity.
  std::vector<TEvalStep> FEvalWork;
  std::vector<printman::TCellPos> FChangeWork;

  std::vector<std::unique_ptr<printman::TCellRow>> CellList;
  int32_t FRowCount = 0;
  int32_t FColCount = 0;
  std::vector<int32_t> FRowSize;
  std::vector<int32_t> FColSize;
  bool FGridOn = false;
  bool FInSizing = false;
  printman::TCellRange FRange;
  bool FInMacro = false;
  int FEvaluating = 0;  // formula evaluations running
  int32_t insNum = 0;
  int32_t delNum = 0;
  int32_t FSelRlType = 0;
  int32_t FSelRow = 0;
  int32_t FSelCol = 0;
  int32_t FChgRlType = 0;
  bool FDesignMode = false;
};
