// TGridTable: the table with a grid on which every data table of the program is built (record
// tables, tree tables, report grids, bid tables). It holds no cell data: descendants supply
// SetCurPos, EnableEdit, UpdataCell and GetOrgData (calling the base ones raises
// EAbstractError) and the texts and colours of their rows. The table owns its column
// definitions (display order, IDs, widths at zoom 100), the current cell, the title rows and
// merged titles, the bottom line, the row-colour list and the pairing with a second table whose
// grid scrolls and moves in step. It reaches its grid only through IGridView and draws only
// through TCanvas.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "doc/app/BaseTable.h"
#include "platform/Exception.h"
#include "platform/Keys.h"
#include "tables/grid/CellDisplay.h"
#include "tables/grid/CellTextCache.h"
#include "tables/grid/ColorDef.h"
#include "tables/grid/GridCursor.h"
#include "tables/grid/GridView.h"
#include "tables/grid/TableField.h"

class TDataPacket;
class TModifyRecList;
struct TGUID;

// Writes `text` in the system's ANSI code page (936), all its bytes, without length or end mark.
void StreamWriteText(TStream& stream, std::string_view text);

// The failure of an operation a descendant must supply.
class EAbstractError : public Exception {
public:
  EAbstractError() : Exception("Abstract Error") {}
};

// Messages between paired tables and the ones every grid table answers.
enum TGridTableMessage : int32_t {
  GTM_FOCUSGRID = 10,       // give the grid the focus
  GTM_CLOSEEDITOR = 12,     // close the in-place editor
  GTM_SYNSCROLL = 1059,     // p1 top row, p2 left column
  GTM_SYNCELL = 1060,       // p1 current row, p2 current column
  GTM_SYNREPAINT = 1061,    // delayed repaint
  GTM_SYNFIXCOLS = 1063,    // p1 fixed columns, p2 grey columns, p3 -1 when fixed cells edit
  GTM_REAPPLYFIXCOLS = 1064,
  GTM_DISPLAYDATA = 1065,   // sp1 := GetDisplayData(p1, p2), p3 := -1
  GTM_ORGDATA = 1066,       // sp1 := GetOrgData(p1, p2), p3 := -1
  GTM_SYNROWHEIGHT = 1069   // p1 grid row, p2 height in pixels
};

// What a press at a point of the range grabs.
enum TMouseCurType { mcrDefault, mcrSelectCell, mcrExtendCell, mcrMoveCell };

// The message carrying the range statistics text (long parameter: its address) to the views.
inline constexpr int32_t WM_RANGESTATISTICS = 1901;

// The message a grid gets after the table gave it the focus.
inline constexpr uint32_t WM_GRIDFOCUSED = 0xB029;

// The page Status bits of a grid table.
inline constexpr uint32_t kStatusInAmendment = 1u << 4;
inline constexpr uint32_t kStatusAttribForDspColor = 1u << 5;

// Result codes of the remark, amendment and attribute operations (also script results).
inline constexpr int kMemoOk = 0;
inline constexpr int kMemoNoRecord = -4;    // no record behind the cell, or nothing stored
inline constexpr int kMemoNoKey = -5;       // the record has no unique ID, or no such store
inline constexpr int kMemoEvalFailed = -6;  // the remark's expression could not be evaluated
inline constexpr int kMemoCancelled = -9;   // the remark dialog was cancelled

// The default current-cell colour and the highlight of the fixed cells on the current row
// and column.
inline constexpr TColor kDefaultCurrentCellColor = 0xFFA000;
inline constexpr TColor kDefaultCurFixedColor = 0x6FC0FF;

class TGridTable : public TBaseTable {
  LUMTREX_CLASS(TGridTable, TBaseTable)
public:
  // AutoSplitCell and AutoRowHeight as the switches of the document's set say (TableSwitchesOf).
  // A table outside every set (doc nullptr: a report's template, a fresh copy) reads no switch
  // as it is made: until it is given one, it answers the program's (ProcessTableSwitches) when
  // asked, which only a view showing it or a script asking does.
  explicit TGridTable(TDoc* doc);
  ~TGridTable() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Columns --------------------------------------------------------------------------------
  // A new column definition; descendants may return a subclass.
  virtual std::unique_ptr<TTableField> NewField();
  // A column of Wid characters of 8 pixels, its ID the number of columns before it.
  TTableField* AddField(int Wid, const std::string& na, const std::string& lb, TDataAlign ag);
  // tdaMid for title rows, else the alignment of the column at display position col.
  virtual TDataAlign GetFieldAlign(int row, int col);
  virtual void GetFieldStyle(int row, int col, TDataAlign& Align, TDisplayType& DisplayType);
  // Display column -> column ID; |col| when there is no visible column there.
  virtual int TransDisplayCol(int col);
  // Column ID -> display column; -n when the column is hidden or absent.
  virtual int GetDisplayNum(int n);
  int GetFields(std::vector<TTableField*>& List, bool Hide) const { return FFields.GetFields(List, Hide); }
  void MoveField(int col, int col1) { FFields.MoveField(col, col1); }
  bool MoveLogicField(int col, int col1) { return FFields.MoveLogicField(col, col1); }
  bool HideField(int col) { return FFields.HideField(col); }
  bool ShowHideField(int col) { return FFields.ShowHideField(col); }
  TTableField* GetFieldByNum(int ID) const { return FFields.GetFieldByNum(ID); }
  TTableField* GetFieldByID(int ID) const { return FFields.GetFieldByID(ID); }
  bool HideOrgField(int ID) { return FFields.HideOrgField(ID); }
  bool ShowOrgField(int ID) { return FFields.ShowOrgField(ID); }
  bool DisHideOrgField(int ID) { return FFields.DisHideOrgField(ID); }
  bool EnHideOrgField(int ID) { return FFields.EnHideOrgField(ID); }
  int SetFieldWidth(int ID, int width) { return FFields.SetFieldWidth(ID, width); }
  std::string GetFieldLabel(int ID) const { return FFields.GetFieldLabel(ID); }
  std::string SetFieldLabel(int ID, const std::string& label) { return FFields.SetFieldLabel(ID, label); }
  TDataAlign SetFieldAlign(int ID, TDataAlign align) { return FFields.SetFieldAlign(ID, align); }
  TDataAlign SetFieldAlignText(int ID, const std::string& text) { return FFields.SetFieldAlignText(ID, text); }
  int SetFieldDec(int ID, int n) { return FFields.SetFieldDec(ID, n); }
  int CountFields(bool Hide) const { return FFields.CountFields(Hide); }
  // Each visible column takes its shown width, unzoomed (nothing without a grid).
  void SaveColumnWidths() const;
  // The row-colour list in the settings file of the document's set (TableSettingsOf), section
  // "ColorDef" + TableName.
  void SaveColorDef();
  void LoadColorDef();

  // -- The abstract cell operations (grid rows, display columns) -----------------------------
  // Make the cell current; false refuses the move.
  virtual bool SetCurPos(int row, int col);
  virtual bool EnableEdit(int row, int col);
  // Store an edited text.
  virtual bool UpdataCell(int row, int col, const std::string& text);
  // The stored (unformatted) text of a cell.
  virtual std::string GetOrgData(int row, int col);

  // -- Cell display -------------------------------------------------------------------------
  // The displayed text; the base answers title rows only (merged titles, then column labels).
  virtual std::string GetDisplayData(int row, int col);
  // Per-cell font and background; false when the cell keeps the grid's colours.
  virtual bool GetDisplayColor(int row, int col, TColor& font, TColor& back);
  // Colours from cell attributes; false in the base.
  virtual bool GetDisplayColorEx(int row, int col, TColor& font, TColor& back);
  // The bottom-line text on the bottom-line row, else GetDisplayData.
  std::string GetCellText(int row, int col);
  bool IsBottomLineRow(int row) const;
  // GetCellText as a view's paint asks for it: while the view paints (between BeginViewPaint
  // and EndViewPaint) texts are kept across paints until the row changes.
  std::string PaintCellText(int row, int col);
  void BeginViewPaint() noexcept { FViewPainting = true; }
  void EndViewPaint() noexcept { FViewPainting = false; }
  // Forgets the painted texts of rows first to last, or of every row; views call these when
  // they are told to repaint, and the table whenever its rows change.
  void DropCellTexts(int first, int last) { FCellTexts.DropRows(first, last); }
  void DropCellTexts() { FCellTexts.Clear(); }
  std::string GetBottomText(int ID) const { return FBottomLine.GetBottomText(ID, FFields.Count()); }
  void SetBottomText(int ID, const std::string& text) { FBottomLine.SetBottomText(ID, FFields.Count(), text); }
  // Black on light yellow; true.
  bool GetBottomLineColor(int col, TColor& font, TColor& back);
  // Whether a cell carries a remark, and how many amendments it has (column ID); the memo
  // stores answer them, none in the base.
  virtual bool HasRemark(int row, int ID);
  virtual int AmendmentCount(int row, int ID);
  // False on the bottom line, else EnableEdit.
  virtual bool CanEditCell(int row, int col);
  void AddMergeTitle(int Left, int Top, int ExpandCols, int ExpandRows, const std::string& Title,
                     THorzAlign HorAlign = halCenter, TVertAlign VertAlign = valCenter) {
    FMergeTitleList.AddMergeTitle(Left, Top, ExpandCols, ExpandRows, Title, HorAlign, VertAlign);
  }
  virtual void ClearMergeTitles();
  const TMergeTitleInfos* FindMergeTitle(int ID, int row) const { return FMergeTitleList.FindMergeTitle(ID, row); }
  bool GetMergeColRows(int ALogicCol, int ALogicRow, int& extCol, int& extRow) const {
    return FMergeTitleList.GetMergeColRows(ALogicCol, ALogicRow, extCol, extRow);
  }
  // The merged block a merged title makes of the run of shown columns it covers around `col`:
  // the origin cell carries the extent and the title's alignment, the others point back to it.
  // False (style untouched) for a cell no merged title covers.
  bool GetMergeCellStyle(int col, int row, TCellStyle& style);
  // The script's GETMULTTITLEROWS, 1 without it.
  virtual int GetMultTitleRows();
  // Widths and heights between zoom 100 and the page's zoom (halves to even).
  virtual int ZoomColWidth(int w);
  virtual int UnZoomColWidth(int w);
  virtual int ZoomRowHeight(int h);
  virtual int UnZoomRowHeight(int h);
  void SetViewRate(int32_t value) override;
  // The cell heights of the visible rows and ten more follow their line counts.
  void AdjustRowHeights();

  // -- Repaint and refresh --------------------------------------------------------------------
  virtual void RefreshRange(int row1, int col1, int row2, int col2);
  virtual void RefreshRow(int row);
  // The status-line hook; the page's status word is still set through SetStatus(value).
  virtual void SetStatus();
  using TBaseTable::SetStatus;
  void FormView() override;
  // Repaints 20 ms after the last call (and tells the paired table).
  void DelayRepaint();
  virtual void AfterFormView();
  void SetViewTitle() override;
  void SetChanged(bool changed) override;
  void ReSetCurPos();
  void DoResetCell() override;
  // The grid's former fixed-column count, -1 without a grid; an out-of-range n changes nothing.
  int SetFixCols(int n, int ShowFixedCols, bool FixedEdit);
  void SetLastPos(int row, int col) {
    FLastRow = row;
    FLastCol = col;
  }
  void SetRepeatCalc() { repeatcalc = true; }
  void SynScrollPos();
  // Row height through the script (also sent to the paired table).
  void SetGridRowHeight(int row, int height);

  // -- Grid events (called by the bound view) -------------------------------------------------
  virtual void OnColumnMoved(int FromIndex, int ToIndex);
  virtual void OnClick();
  virtual void OnGetDisplayText(int ACol, int ARow, std::string& Value);
  virtual void OnGetEditText(int ACol, int ARow, std::string& Value);
  virtual void OnSetEditText(int ACol, int ARow, const std::string& Value);
  void OnKeyDown(uint16_t& key, uint32_t shift) override;
  virtual void OnKeyPress(char32_t& Key);
  virtual void OnKeyUp(uint16_t& Key, TShiftState Shift);
  virtual void RangeMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void RangeMouseMove(TShiftState Shift, int X, int Y);
  virtual void OnMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void OnMouseMove(TShiftState Shift, int X, int Y);
  virtual void OnMouseLeftDown(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handle);
  virtual void OnMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void OnDblClick();
  // Draws one cell into `canvas`, whose font and brush the grid has set for the cell.
  virtual void OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State);
  // Whether the grid draws its focus rectangle (only with range editing off).
  virtual bool DrawRangeFocusRect(int ACol, int ARow);
  // Whether the table moves the grid's focus rectangle (OnGetFocusRect); the view asks once,
  // when the table is bound. False here.
  virtual bool HasFocusRectEvent();
  // The grid's focus-rectangle event: may move the rectangle of the focused cell and with it
  // the in-place editor. Nothing here.
  virtual void OnGetFocusRect(int ACol, int ARow, TRect& Rect);
  // One step of the mouse wheel toward the end (Down) or the start (Up); Handled true keeps
  // the grid from moving its current row. Nothing here.
  virtual void OnMouseWheelDown(TShiftState Shift, TPoint MousePos, bool& Handled);
  virtual void OnMouseWheelUp(TShiftState Shift, TPoint MousePos, bool& Handled);
  virtual void OnDragOver(TObject* Source, int X, int Y, bool& Accept);
  virtual void OnDragDrop(TObject* Source, int X, int Y);
  virtual void OnEndDrag();
  // A drag timer tick: after the delay ticks, scrolls one row toward the cursor while it is
  // over the title rows or below the last visible row.
  virtual void OnDragTimer();
  // Starts, points or stops the drag timer for a drag over (X, Y).
  virtual void DragOverScroll(TObject* Source, int X, int Y);
  virtual void OnTopLeftChanged();
  virtual void OnRowSized();
  virtual void OnColSized();
  // The grid showing the table changed its size; nothing here (tables that fit a column to the
  // grid's width do it now).
  virtual void OnGridResize();
  virtual void GridEnter();
  virtual void GridExit();
  virtual void OnBeforePaint();
  virtual void OnAfterPaint();
  virtual void OnShowEditor();
  virtual void OnHideEditor();
  virtual void OnBeforeExit(bool& CanExit);
  // The view is going away on its own (its window was closed): forget it.
  void GridViewDestroyed(IGridView* view);

  // -- Editing and clicks ---------------------------------------------------------------------
  virtual bool DoubleClick(int row, int col);
  virtual void MouseClick(int row, int col, TShiftState Shift);
  virtual void CellClick(int row, int col, TShiftState Shift);
  virtual void DataChanged(int row, int col);
  virtual void CellChange(int row, int col);
  virtual void AfterEditPost();
  virtual void AfterPostCell(int row, int col, const std::string& NewText, const std::string& OldText);
  void EditCell(const std::string& txt) override;
  void PostCell() override;
  void DownFromView() override;
  // The script's ENABLEEDIT (row, column ID, default), else `def`.
  bool EnableEditByScript(int row, int col, bool def);

  // -- Rows -----------------------------------------------------------------------------------
  virtual int GetRowCount();
  virtual int GetColCount();
  virtual void SetRowCount(int n);
  virtual void SetColCount(int n);
  int RowCount() { return GetRowCount(); }
  int ColCount() { return GetColCount(); }
  virtual void GetSelect(std::vector<int>& list);
  virtual bool EnableSelected(int row, int col);
  virtual void SetSelected(int row, int col);
  virtual bool IsSelected(int row, int col);
  int32_t SelectAll() override;
  int32_t UnSelectAll() override;
  virtual TDataPacket* GetDataPacket(int row, int col);
  // The record carrying remarks, amendments and attributes of a cell; none in the base, with
  // MemoCol := col.
  virtual TDataPacket* GetAmendRec(int row, int col, int& MemoCol);

  // -- Ranges and the clipboard (range editing mode) ------------------------------------------
  // Writes a cell with the batch flag set, through UpdataCell when EnableEdit allows it.
  void SetRangeCell(int row, int col, const std::string& text);
  virtual void CopyRangeCell(int SrcCol, int SrcRow, int DstCol, int DstRow);
  // Called before a fill; true when a descendant has done the fill itself.
  virtual bool BeforeExtendCell1(const TGridRect& source, const TGridRect& target);
  // Fills the cells `target` adds to the range from the range's rows or columns (stepping on
  // through the block with ExtendRangeIncSou); the range becomes `target`.
  void ExtendRangeTo(const TGridRect& target);
  // Writes the range's stored texts into `target`; a move (copy false) asks before replacing
  // non-empty cells and erases the source cells outside `target`. A target reaching outside
  // the table changes nothing. The range stays where it was.
  void MoveRangeTo(const TGridRect& target, bool copy);
  // The fill and move of a mouse release at (X, Y).
  virtual void CheckExtendCell(TShiftState Shift, int X, int Y);
  virtual void CheckMoveCell(TShiftState Shift, int X, int Y);
  // The range grown toward the cell under (X, Y), and the range shifted by that cell minus the
  // reference cell (the range itself when the point is over no cell).
  TGridRect ExtendTarget(int X, int Y);
  TGridRect MoveTarget(int X, int Y);
  virtual void CopyRangeClick();
  virtual void CutRangeClick();
  // Pastes the clipboard text from the range's top-left cell, clipped to the table.
  virtual void PasteRangeClick();
  virtual void EraseRange();
  // "平均值：…  计数：…  合计：…" (or "计数：…" with a sum of 0) over the range's shown texts;
  // empty when no cell holds text.
  std::string RangeStatisticsText();
  // What a press at (X, Y) grabs: the fill handle, the border (move) or the inside of the range.
  TMouseCurType RangeHitTest(int X, int Y);
  TMouseCurType MouseType() const noexcept { return FMouseType; }
  // Sends the statistics text to the page's view windows (message 1901), when there is one.
  void ReportRangeStatistics();
  void SetMouseRange1(const TGridRect& range);
  void SetRefCell(int col, int row) noexcept {
    FRefCellCol = col;
    FRefCellRow = row;
  }
  // The range frame around the cells (col1, row1)..(col2, row2), clamped to the visible
  // part of the grid; the range statistics follow once the frame rests.
  void ShowSelectCursor(int col1, int row1, int col2, int row2);
  // The outline of the cells a fill or move would reach, clamped alike.
  void ShowExtendCursor(int col1, int row1, int col2, int row2);
  // The grid's mouse cursor for a range hit.
  void SetRangeCursorShape(TMouseCurType mode);
  // Paints the shown range cursors over the cells (the view calls it after each paint).
  void DrawRangeCursors(TCanvas& canvas);
  TRectCursor* RangeCursor() const noexcept { return FRectCursor.get(); }
  TExtendCursor* ExtendCursor() const noexcept { return FExtendCursor.get(); }
  // The grid's selected cells as text: displayed texts, TAB between cells, CR between rows.
  void CopyToClipboard() override;

  // -- Pick lists -----------------------------------------------------------------------------
  // The list a pick of type 1 shows: font "宋体" 9 points, item height 15.
  virtual std::unique_ptr<IGridPickList> DoCreatePickWindow(IGridView& grid);
  // A calendar for type 2, else the list filled from GetPickItems and sized to its texts.
  virtual std::unique_ptr<IGridPickWindow> CreatePickWin(IGridView& grid);
  // Puts the pick button on the current cell's right edge and the pick window below the cell
  // (above it, or aligned to its right edge, where the parent has no room).
  void PlacePickWin();
  // The pick button's click: a dialog pick (type 3) stores its answer; a list or calendar opens.
  void SeleBtnClick();
  // An entry of the list, or a day of the calendar, was picked.
  void PickListClick();
  void PickDateClick();
  // The script's GetPickItems fills "PickItems"; the number of items (0 without the script).
  virtual int GetPickItems(std::vector<std::string>& Items, int Row, int Col);
  // The script's PickedItem stores a picked entry; false when it did not run.
  virtual bool PickedItem(const std::string& Item, int num, int Row, int Col);
  // The script's PickDialogs, run in a copy of the page's engine; its answer comes back in the
  // global "PickDialogs_ret$".
  virtual bool PickDialogs(int Row, int Col, std::string& ans);
  virtual bool EnabledPickList(int Row, int Col);
  // 1 list, 2 calendar, 3 dialog; 0 without the script.
  virtual int PickWinType(int Row, int Col);
  // Hides the pick button and the pick window.
  void DisabledPickList();
  IGridPickButton* PickButton() const noexcept { return FPickBtn.get(); }
  IGridPickWindow* PickWindow() const noexcept { return FPickWin.get(); }
  int CurPickWinType() const noexcept { return FCurPickWinType; }
  int PickListMinWidth() const noexcept { return FPickListMinWidth; }
  void SetPickListMinWidth(int v) noexcept { FPickListMinWidth = v; }

  // -- Hints ----------------------------------------------------------------------------------
  // The script's GETHINTS (row, column ID) unless HintStyle is hsDefault; empty otherwise.
  virtual std::string OnGetHintsStr(int Row, int Col);
  // The hint check of the grid: with ShowID 0 fills HintStr for the cell at (X, Y); always
  // answers in ShowID the hint region of the point (0: no hint). A cell shown cut with "…"
  // (CutsCellText) without a hint of its own has its whole text as its hint.
  void GetCellHint(int X, int Y, std::string& HintStr, int& ShowID);
  // Whether a normal one-line cell (view row and column) that is wider than its column is shown
  // cut with "…" rather than running out of the cell; false in the base.
  virtual bool CutsCellText(int row, int col);
  // Whether the cell was shown cut when it was last drawn.
  bool CellShownCut(int row, int col) const { return FCutCells.contains({row, col}); }

  // -- Export and find ------------------------------------------------------------------------
  // The visible columns of rows 0 .. RowCount as an HTML page (texts escaped).
  virtual void Contents2HTML(TStream& stream);
  // Writes the HTML page to the file (aside, then renamed); false, logged with the system's
  // reason, when it fails, the file left as it was.
  virtual bool ExportToHTML(const std::string& fileName);
  // One line per row, each cell followed by the separator; a cell holding the separator, ",",
  // CR, LF or a quote is quoted (quotes doubled).
  void Contents2CSV(TStream& stream, char separator);
  // Writes the delimited text to the file as ExportToHTML writes the page.
  bool ExportToCSV(const std::string& fileName, char separator);
  // Opens the find dialog the window side bound (BGridSearchDialog).
  void SearchClick() override;
  // The menu a right click opens over a grid table without a menu of its own: «复制» (Ctrl+C)
  // and «查找...» (Ctrl+F).
  TTablePopupMenu& GridMenu();
  // Adds «查找...» to the menu unless it has it.
  void AddFindMenuItem(TTablePopupMenu& menu);

  // -- Remarks, amendments and cell attributes (GridMemo.cpp) ----------------------------------
  // Cells are addressed by grid row and column ID unless said otherwise; the codes are
  // kMemoOk, kMemoNoRecord (-4), kMemoNoKey (-5), kMemoEvalFailed (-6), kMemoCancelled (-9).
  // The remark key: -4 without record, -5 when the record has no unique ID or the page no
  // remark store. Never creates a unique ID.
  int GetRemarkKey(int row, int col, int& MemoCol, TGUID& ID);
  // The attribute key: -4 without record, -5 without attribute store; takes (and so creates)
  // the record's unique ID.
  int GetAttribKey(int row, int col, int& MemoCol, TGUID& ID);
  // The answer text of the cell's remark page, or `expression` evaluated on it.
  int GetRemarkText(int row, int col, std::string& text, const std::string& expression);
  // The page's answer (messages 7, 8, 9 by the expression), else the expression evaluated.
  int GetRemarkValue(TDataPageBase& page, const std::string& expression, std::string& text);
  // Edits the remark of the cell at (row, display column) in the remark dialog: the stored page,
  // else a new page of `cls` (without a class nothing is shown and the answer is -9). The
  // confirmed page is stored and its answer goes into the cell, after asking when the cell holds
  // data; -5 without remark store (no dialog, since nothing confirmed could be kept).
  int EditRemark(int row, int col, bool byClass, const TClassInfo* cls);
  // Shows `page` (made of `cls` with `doc` as owner when none) in the remark dialog; true on OK.
  // A page made here is freed again when the dialog is cancelled.
  bool EditRemarkPage(std::unique_ptr<TBaseTable>& page, TDoc* doc, const TClassInfo* cls);
  int DeleteRemark(int row, int col);
  // Records a changed text of the cell in its amendment list (with the old text first, without
  // author, when the list is empty). Called only after the new text was stored.
  void RecordAmendment(int row, int ID, const std::string& NewText, const std::string& OldText,
                       bool skipUnchanged);
  void RecordAmendmentRec(TDataPacket& rec, int MemoCol, const std::string& NewText,
                          const std::string& OldText, bool skipUnchanged);
  // -5 without amendment store or record, -4 when nothing is recorded.
  int GetAmendmentList(int row, int col, TModifyRecList& list);
  // The newest ten changes, newest first, one line each; empty when there are none.
  std::string AmendmentText(int row, int col);
  int DeleteAmendment(int row, int col);
  using TDataPageBase::GetAttrib;
  using TDataPageBase::SetAttrib;
  int GetAttrib(int row, int col, std::string& Memo, int32_t& IVal1, int32_t& IVal2);
  int SetAttribMemo(int row, int col, const std::string& text);
  int SetAttribColors(int row, int col, int32_t IVal1, int32_t IVal2);
  int SetAttrib(int row, int col, const std::string& text, int32_t IVal1, int32_t IVal2);
  int ClearAttrib(int row, int col);
  // Appends the remark items on the first popup and enables them for the current cell.
  void BeforeMenuPopup(TTablePopupMenu* sender) override;
  static void RemoveMemoMenu(TTablePopupMenu* menu);
  void EditRemarkClick(TTableMenuItem* sender);
  void AddRemarkClick(TTableMenuItem* sender);
  void AddRemarkOfClass(TTableMenuItem* item);
  void DeleteRemarkClick(TTableMenuItem* sender);
  void DeleteAmendmentClick(TTableMenuItem* sender);

  // -- Script functions (GridScript.cpp) -------------------------------------------------------
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  // -- Page overrides -------------------------------------------------------------------------
  void SaveToStream(TStream& stream) const override;
  // Reads into temporaries: a short or malformed stream leaves the columns as they were.
  void LoadFromStream(TStream& stream) override;
  void XMLEnCode(platform::XmlNode node) const override;
  void XMLDecode(platform::XmlNode node) override;
  void AssignFrom(const TDataPageBase* source) override;
  void AssignStyle(const TDataPageBase* source) override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  void OnEnter() override;
  void FreeView() override;
  void FreeViewEnvent() override;
  bool BtnEnabled(uint8_t btn) override;
  void SetView(ITableView* view) override;
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  void SetHintStyle(THintStyle value) override;
  void SetVisible(bool value) override;
  bool GetInView() override { return FInView; }

  // -- The grid -------------------------------------------------------------------------------
  IGridView* ShowGrid() const noexcept { return FShowGrid; }
  // Binds the grid (none releases the bound one).
  virtual void SetShowGrid(IGridView* grid);
  // Gives the grid the focus and tells it so.
  void FocusGrid();

  // -- Properties -----------------------------------------------------------------------------
  const TTableFieldList& Fields() const noexcept { return FFields; }
  TTableFieldList& Fields() noexcept { return FFields; }
  int CurRow() const noexcept { return FCurRow; }
  int CurCol() const noexcept { return FCurCol; }
  TColorDefList& ColorDef() noexcept { return FColorList; }
  int TitleRows() const noexcept { return FTitleRows; }
  virtual void SetTitleRows(int n);
  int AddTitleRows() const noexcept { return FAddTitleRows; }
  void SetAddTitleRows(int n) noexcept { FAddTitleRows = n; }
  TBaseTable* SynTable() const noexcept { return FSynTable; }
  void SetSynTable(TBaseTable* table) noexcept { FSynTable = table; }
  int EnSynGridCnt() const noexcept { return FEnSynGridCnt; }
  bool EnMultiSelect() const noexcept { return FEnMultiSelect; }
  void SetEnMultiSelect(bool v) noexcept { FEnMultiSelect = v; }
  bool ShowCurrentRow() const noexcept { return FShowCurrentRow; }
  void SetShowCurrentRow(bool v) noexcept { FShowCurrentRow = v; }
  bool AutoSplitCell() const;
  void SetAutoSplitCell(bool v) noexcept { FAutoSplitCell = v; }
  bool AutoRowHeight() const;
  void SetAutoRowHeight(bool v) noexcept { FAutoRowHeight = v; }
  TColor UnFocusedColor() const noexcept { return FUnFocusedColor; }
  void SetUnFocusedColor(TColor c) noexcept { FUnFocusedColor = c; }
  TColor CurrentCellColor() const noexcept { return FCurrentCellColor; }
  void SetCurrentCellColor(TColor c) noexcept { FCurrentCellColor = c; }
  bool IdCurFixedCell() const noexcept { return FIdCurFixedCell; }
  void SetIdCurFixedCell(bool v) noexcept { FIdCurFixedCell = v; }
  TColor CurFixedColor() const noexcept { return FCurFixedColor; }
  void SetCurFixedColor(TColor c) noexcept { FCurFixedColor = c; }
  bool AttribForDspColor() const noexcept { return (Status() & kStatusAttribForDspColor) != 0; }
  void SetAttribForDspColor(bool v) noexcept;
  bool InAmendment() const noexcept { return (Status() & kStatusInAmendment) != 0; }
  void SetInAmendment(bool v) noexcept;
  bool EnabledBottomLine() const noexcept { return FEnabledBottomLine; }
  void SetEnabledBottomLine(bool v) noexcept { FEnabledBottomLine = v; }
  bool InBatchUpdate() const noexcept { return FInBatchUpdate; }
  void SetInBatchUpdate(bool v) noexcept { FInBatchUpdate = v; }
  int ClickSelectCol() const noexcept { return FClickSelectCol; }
  void SetClickSelectCol(int v) noexcept { FClickSelectCol = v; }
  bool BeforeBeginDrag() const noexcept { return FBeforeBeginDrag; }
  bool DisRangeMove() const noexcept { return FDisRangeMove; }
  void SetDisRangeMove(bool v) noexcept { FDisRangeMove = v; }
  bool EnabledRangeEdit() const noexcept { return FEnabledRangeEdit; }
  void SetEnabledRangeEdit(bool v) noexcept { FEnabledRangeEdit = v; }
  bool ExtendRangeIncSou() const noexcept { return FExtendRangeIncSou; }
  void SetExtendRangeIncSou(bool v) noexcept { FExtendRangeIncSou = v; }
  // The selected range: Left FRangeCol1, Top FRangeRow1, Right FRangeCol2, Bottom FRangeRow2.
  virtual TGridRect MouseRange1() const;
  bool Editing() const noexcept { return FEditing; }
  const std::string& EditText() const noexcept { return FEditText; }
  int MouseRow() const noexcept { return FMouseRow; }
  int MouseCol() const noexcept { return FMouseCol; }
  IGridTimer* Timer() const noexcept { return FTimer; }

protected:
  // The columns and StatusSet of another grid table (AssignFrom and AssignStyle share it).
  void CopyLayoutFrom(const TDataPageBase* source);
  // Sends a pairing message while pairing is on.
  void SendToSynTable(TDocMessage& message);
  // Runs a pairing message's reaction with this table's own sending switched off.
  template <class F>
  void ReceiveSyn(F&& reaction);
  void ShowTimerTick();

  std::optional<bool> FAutoSplitCell;  // none: not given yet (a table outside every set)
  TColor FUnFocusedColor = 0;
  TColor FCurrentCellColor = kDefaultCurrentCellColor;
  bool FIdCurFixedCell = true;
  TColor FCurFixedColor = kDefaultCurFixedColor;
  int FClickSelectCol = 0;
  IGridView* FShowGrid = nullptr;
  int FCurRow = 0, FCurCol = 0;
  int FMouseRow = 0, FMouseCol = 0;
  TColorDefList FColorList;
  int FLastSelectRow = 0;
  TShiftState FMouseShift = 0;
  bool FEnabledSaveColSize = false;
  bool FEnMultiSelect = true;
  std::unique_ptr<IGridTimer> FDragTimer, FShowTimer;
  TCellTextCache FCellTexts;
  bool FViewPainting = false;
  // The cells (view row and column) drawn cut with "…", for their hints.
  std::set<std::pair<int, int>> FCutCells;
  int FTitleRows = 1;
  TBaseTable* FSynTable = nullptr;
  int FEnSynGridCnt = 1;
  bool FShowCurrentRow = false;
  int FLastRow = 0, FLastCol = 0;
  std::optional<bool> FAutoRowHeight;
  bool FEnabledBottomLine = false;
  TBottomLineTexts FBottomLine;
  int FAddTitleRows = 0;
  TMergeTitleList FMergeTitleList;
  TTableFieldList FFields;
  int FEditRow = 0, FEditCol = 0;
  std::string FEditText, FEditOldText;
  bool FEditing = false;
  bool InPostCell = false;
  bool repeatcalc = false;
  IGridTimer* FTimer = nullptr;
  bool GridScrollUp = false;
  int32_t MouseDownTime = 0;
  bool SelectRange = false;
  int LastMouseCol = 0, LastMouseRow = 0;
  int MouseX = 0, MouseY = 0;
  int FPickListMinWidth = 100;
  int FPickRow = 0, FPickCol = 0;
  int FCurPickWinType = 0;
  bool FInBatchUpdate = false;
  int FRefCellCol = 0, FRefCellRow = 0;
  int FRangeCol1 = 0, FRangeRow1 = -1, FRangeCol2 = 0, FRangeRow2 = 0;
  bool FEnabledRangeEdit = false;
  bool FExtendRangeIncSou = false;
  bool FInView = false;
  bool FBeforeBeginDrag = false;
  bool FDisRangeMove = false;
  TMouseCurType FMouseType = mcrDefault;
  // Interaction state of the bound grid: pick controls, range cursors, statistics throttle.
  std::unique_ptr<IGridPickButton> FPickBtn;
  std::unique_ptr<IGridPickWindow> FPickWin;
  TGridCoord FPickCell{-1, -1};
  std::unique_ptr<TTablePopupMenu> FGridMenu;
  std::unique_ptr<TRectCursor> FRectCursor;
  std::unique_ptr<TExtendCursor> FExtendCursor;
  std::unique_ptr<IGridTimer> FStatTimer;
  TGridRect FStatRange{-1, -1, -1, -1};

private:
  void BindInteraction(IGridView* grid);
  void ReleaseInteraction();
  void FreePickWin();
  void CommitPick(const std::string& item, int index);
  void StatTimerTick();
  void SetDragTimerForRange(int row, int Y);
  TGridRect ClampToVisible(int col1, int row1, int col2, int row2) const;
  TRect CursorRect(const TGridRect& cells) const;
};
