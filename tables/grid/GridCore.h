// TGridCore: the geometry and state of the grid control without any window. It holds the
// column widths and row heights, the fixed counts, the top-left, current and anchor cells, the
// options and the grid state, and applies the rules of the grid: hit tests, cell rectangles,
// scrolling into view, keyboard navigation, the layout properties of the grey fixed area, and
// the failures of out-of-range operations. The widget (TCustomGrid in tables/ui) derives from
// it and supplies the window side through the protected hooks; tests drive it directly.
//
// Sizes are pixels of the client area; ClientWidth/ClientHeight are set by the window (or by a
// test). Column widths and row heights are kept per index only after the first write; until
// then every cell has the default size, so a grid of a million rows costs nothing until rows
// get their own heights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Keys.h"
#include "platform/gfx/GdiTypes.h"
#include "platform/objects/ClassInfo.h"
#include "tables/grid/GridTypes.h"

// The messages the grid answers through Perform (the low 16 bits of WParam are a column, the
// high 16 bits a row).
enum : uint32_t {
  GM_GETDISPLAYTEXT = 0xAF32,  // window text := display text of the cell; result its length
  GM_SETEDITTEXT = 0xAF33,     // edit text of the cell := window text (at most 1023 characters); 1
  GM_GETEDITTEXT = 0xAF34,     // window text := edit text of the cell; result its length
  GM_FOCUSCELL = 0xAF35,       // FocusCell(column, row, anchor too); result 0
  GM_GETCURRENT = 0xAF36,      // result: Row << 16 | Col
  GM_GETSIZE = 0xAF37,         // result: RowCount << 16 | ColCount
  WM_VSCROLL = 0x0115          // wParam SB_LINEUP / SB_LINEDOWN: scroll one row; result 0
};
enum : uint32_t { SB_LINEUP = 0, SB_LINEDOWN = 1 };

class TGridCore : public TObject {
public:
  TGridCore();
  ~TGridCore() override;
  TGridCore(const TGridCore&) = delete;
  TGridCore& operator=(const TGridCore&) = delete;

  // Dimensions. Raise EInvalidGridOperation as the platform grid does.
  int ColCount() const noexcept { return FColCount; }
  void SetColCount(int value);
  int RowCount() const noexcept { return FRowCount; }
  void SetRowCount(int value);
  int FixedCols() const noexcept { return FFixedCols; }
  void SetFixedCols(int value);
  int FixedRows() const noexcept { return FFixedRows; }
  void SetFixedRows(int value);
  int DefaultColWidth() const noexcept { return FDefaultColWidth; }
  // Also drops every own column width.
  void SetDefaultColWidth(int value);
  int DefaultRowHeight() const noexcept { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int value);
  // The width of a column; the default width for an index outside the grid.
  int ColWidths(int index) const noexcept;
  // Raises "Grid index out of range" for an index outside the grid.
  void SetColWidths(int index, int value);
  int RowHeights(int index) const noexcept;
  void SetRowHeights(int index, int value);
  bool TabStops(int index) const noexcept;
  void SetTabStops(int index, bool value);
  int GridLineWidth() const noexcept { return FGridLineWidth; }
  void SetGridLineWidth(int value);
  // The extent of the drawn cells (at most the client size).
  int GridWidth() const;
  int GridHeight() const;
  // Scrolling cells fully visible.
  int VisibleColCount() const;
  int VisibleRowCount() const;

  // Position and selection.
  int LeftCol() const noexcept { return FTopLeft.X; }
  void SetLeftCol(int value);
  int TopRow() const noexcept { return FTopLeft.Y; }
  void SetTopRow(int value);
  int Col() const noexcept { return FCurrent.X; }
  // Goes through FocusCell (anchor too).
  void SetCol(int value);
  int Row() const noexcept { return FCurrent.Y; }
  void SetRow(int value);
  TGridRect Selection() const noexcept;
  void SetSelection(const TGridRect& value);
  TGridOptions Options() const noexcept { return FOptions; }
  bool HasOption(TGridOptions option) const noexcept { return (FOptions & option) != 0; }
  void SetOptions(TGridOptions value);
  bool EditorMode() const noexcept { return FEditorMode; }
  virtual void SetEditorMode(bool value);
  TGridState GridState() const noexcept { return FGridState; }
  // Whether the editor may change the cell text (the editor's answer to its contents).
  bool CanEditModify() const noexcept { return FCanEditModify; }
  // Writing compares with goEditing: when different, leaves editor mode and flips the option.
  void SetCanModify(bool value);

  // The grey fixed area.
  bool ShowFixedCols() const noexcept { return FShowFixedCols; }
  void SetShowFixedCols(bool value);
  bool ShowFixedEdit() const noexcept { return FShowFixedEdit; }
  void SetShowFixedEdit(bool value);
  bool FirstHorzLine() const noexcept { return FFirstHorzLine; }
  void SetFirstHorzLine(bool value);
  int ShowGrayCols() const noexcept { return FShowGrayCols; }
  // Clamped to 0..FixedCols; ShowFixedCols becomes (ShowGrayCols >= FixedCols).
  void SetShowGrayCols(int value);
  int ShowGrayRows() const noexcept { return FShowGrayRows; }
  // Clamped to 0..FixedRows.
  void SetShowGrayRows(int value);
  bool FullRepaint() const noexcept { return FFullRepaint; }
  void SetFullRepaint(bool value) noexcept { FFullRepaint = value; }
  bool DblClickEdit() const noexcept { return FDblClickEdit; }
  void SetDblClickEdit(bool value) noexcept { FDblClickEdit = value; }
  bool JustEnter() const noexcept { return FJustEnter; }

  // The client area the cells are laid out in.
  int ClientWidth() const noexcept { return FClientWidth; }
  int ClientHeight() const noexcept { return FClientHeight; }
  void SetClientSize(int width, int height);
  // Right-to-left: x is mirrored over the client width in every hit test and rectangle.
  bool RightToLeft() const noexcept { return FRightToLeft; }
  void SetRightToLeft(bool value);

  // Geometry.
  void CalcDrawInfo(TGridDrawInfo& info) const;
  void CalcDrawInfoXY(TGridDrawInfo& info, int width, int height) const;
  void CalcFixedInfo(TGridDrawInfo& info) const;
  // The cell under a client point (-1 on an axis where there is none).
  virtual TGridCoord CalcCoordFromPoint(int X, int Y, const TGridDrawInfo& info) const;
  // The client rectangle of a cell range (empty when it is not visible), with or without the
  // trailing grid line.
  virtual TRect GridRectToScreenRect(const TGridRect& range, bool includeLine) const;
  TRect CellRect(int ACol, int ARow) const;
  // The cell under a point; when either coordinate is -1 both are.
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  TGridCoord MouseCoord(int X, int Y) const;
  // The largest top-left that still shows `coord` fully.
  TGridCoord CalcMaxTopLeft(const TGridCoord& coord, const TGridDrawInfo& info) const;
  // Whether a press at (X, Y) grabs a column or row border, and which.
  virtual void CalcSizingState(int X, int Y, TGridState& state, int& index, int& sizingPos,
                               int& sizingOfs) const;
  // The new width or height of the sized cell when the border is let go at `pos`.
  int SizedExtent(TGridState state, int index, int pos) const;

  // Moves. FocusCell moves the current cell (and the anchor when asked), updates the editor
  // and fires the click; it raises "Grid index out of range" outside the grid.
  virtual void FocusCell(int ACol, int ARow, bool moveAnchor);
  void MoveCurrent(int ACol, int ARow, bool moveAnchor, bool show);
  void MoveAnchor(const TGridCoord& newAnchor);
  void MoveTopLeft(int ALeft, int ATop);
  void ClampInView(const TGridCoord& coord);
  // The keyboard navigation of the grid; false when the key is not the grid's (Tab without
  // goTabs). `key` is a VK_* code.
  bool KeyDown(uint16_t key, TShiftState shift);
  void MoveColumn(int fromIndex, int toIndex);
  void MoveRow(int fromIndex, int toIndex);
  virtual void DeleteColumn(int ACol);
  virtual void DeleteRow(int ARow);

  // Invalidation: through the screen rectangle including the trailing line, or the whole
  // grid with FullRepaint.
  void InvalidateRange(const TGridRect& range);
  void InvalidateCell(int ACol, int ARow);
  void InvalidateCol(int ACol);
  void InvalidateRow(int ARow);

  // Cell texts, as the owner supplies them.
  virtual std::string GetEditText(int ACol, int ARow);
  virtual void SetEditText(int ACol, int ARow, const std::string& value);
  virtual std::string GetDisplayText(int ACol, int ARow);

  // The control's window text, the buffer of the text messages.
  const std::string& Text() const noexcept { return FText; }
  void SetText(std::string text) { FText = std::move(text); }
  // Answers the grid messages GM_*; 0 for any other message.
  int32_t Perform(uint32_t msg, uint32_t wParam);

protected:
  // Window hooks; the core alone does nothing in them.
  virtual bool SelectCell(int ACol, int ARow);
  virtual void InvalidateClientRect(const TRect& r);
  virtual void InvalidateGrid();
  virtual void TopLeftMoved(const TGridCoord& oldTopLeft);
  virtual void UpdateScrollRange();
  virtual void UpdateEdit();
  virtual void HideEdit();
  virtual void Click();
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void ColumnMoved(int fromIndex, int toIndex);
  virtual void RowMoved(int fromIndex, int toIndex);
  virtual void ShowEditor();
  virtual void HideEditor();
  // Called after the current and top-left cells were re-initialised by a layout property.
  virtual void LayoutChanged();
  // The left press and focus rules of the widget need these.
  void SetGridState(TGridState state) noexcept { FGridState = state; }
  void SetJustEnter(bool value) noexcept { FJustEnter = value; }
  void SetCanEditModify(bool value) noexcept { FCanEditModify = value; }

  TGridCoord FCurrent;
  TGridCoord FAnchor;
  TGridCoord FTopLeft;
  int FInplaceCol = -1;
  int FInplaceRow = -1;

private:
  void Initialize();
  void ChangeSize(int newColCount, int newRowCount);
  void NormalizeGrayCols();
  void SelectionMoved(const TGridRect& oldSel);
  int MirrorX(int x) const noexcept { return FRightToLeft ? FClientWidth - x : x; }

  int FColCount = 5;
  int FRowCount = 5;
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FDefaultColWidth = 64;
  int FDefaultRowHeight = 24;
  int FGridLineWidth = 1;
  std::vector<int> FColWidths;   // empty while every column has the default width
  std::vector<int> FRowHeights;  // empty while every row has the default height
  std::vector<uint8_t> FTabStops;
  TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  bool FEditorMode = false;
  bool FCanEditModify = true;
  TGridState FGridState = gsNormal;
  int FClientWidth = 0;
  int FClientHeight = 0;
  bool FRightToLeft = false;
  bool FShowFixedCols = true;
  bool FFirstHorzLine = true;
  bool FShowFixedEdit = false;
  int FShowGrayCols = 0;
  int FShowGrayRows = 1;
  bool FJustEnter = false;
  bool FFullRepaint = false;
  bool FDblClickEdit = false;
  std::string FText;
};
