// TDrawTable: a cell report table as an interactive design surface. It draws the table's cells
// on the paint box of a designer window and lets the user select, move, resize and edit cells,
// resize columns by dragging a cell's right edge, and edit the five title texts in place. It
// also measures and draws body lines with real wrapping on the output device; the general
// print tables derive from it.
//
// The surface holds no widgets: the designer window hands it an IDesignPaintBox (its drawing
// device, outlines, cursor and in-place editor) and forwards its mouse and key events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "print/tables/PrintTable.h"

// Interaction modes (scoped: other subsystems have a dtNone of their own).
enum class TBaseDrawType : int32_t {
  dtDesign = 0,  // free design: draw new cells, move and resize cells
  dtDrag = 1,    // layout view: select and edit cells, resize columns
  dtNone = 2,    // no interaction
};

// Mouse cursors the surface asks for.
enum TDesignCursor : int32_t { dcDefault, dcCross, dcSizeWE, dcSizeNS, dcSizeNWSE, dcSizeAll };
enum TDesignButton : int32_t { dbLeft, dbRight, dbMiddle };
// Shift state bits of mouse events.
enum : uint32_t { dsShift = 1, dsCtrl = 2, dsLeft = 4 };

// What a designer window gives the surface. Coordinates are paint-box pixels.
class IDesignPaintBox {
public:
  virtual ~IDesignPaintBox() = default;
  virtual int32_t Width() = 0;
  virtual int32_t Height() = 0;
  // The device drawing into the paint box (owned by the paint box).
  virtual IPrintDevice& Device() = 0;
  // Shows what was drawn on the device.
  virtual void Invalidate() = 0;
  virtual void SetCursor(TDesignCursor cursor) = 0;
  // The rubber band of a new cell; an empty rectangle hides it.
  virtual void SetRubberBand(const TRect& rect) = 0;
  // The outline of a cell being moved or resized, or the guide line of a column being sized;
  // an empty rectangle hides it.
  virtual void SetOutline(const TRect& rect) = 0;
  // The in-place editor over `rect` with the font and text given, shown and focused.
  virtual void ShowEditor(const TRect& rect, std::string_view fontName, TFontStyles style, int32_t size,
                          std::string_view text) = 0;
  virtual void HideEditor() = 0;
  virtual std::string EditorText() = 0;
};

class TDrawTable : public TPrintTable {
  LUMTREX_CLASS(TDrawTable, TPrintTable)
public:
  using enum TBaseDrawType;
  // dtDrag, nothing selected, rate 1.0, no editor shown.
  explicit TDrawTable(TDoc* doc);
  ~TDrawTable() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Overrides ------------------------------------------------------------------------------
  // The parent's form, then the selection from the cells' Selected flags.
  void LoadFromStream(TStream& stream) override;
  // "SETDESIGN"(n): 0 dtNone, 1 dtDesign, else dtDrag; answers 0. Others go to the parent.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // Body lines wrapped on the device: the most lines of any text times LineHi.
  int32_t LineHeightStr(const std::vector<std::string>& texts) override;
  int32_t LogStrHeight(std::string_view text, int32_t wid) override;
  int32_t DrawStringsEx(int32_t top, const std::vector<std::string>& texts, bool drawBottom,
                        std::string_view ctrl) override;
  // The parent's, then no current cell, no sized cell, empty selection.
  void ClearBT(bool onlyBT) override;
  // A text with "$" in two halves with a rule between; else the whole row.
  void DrawSplitText(IPrintDevice& device, const TDataField& field, int32_t top, int32_t height,
                     std::string_view text) override;
  // Every cell's design font size from its FontSize.
  virtual void SetCellsOriFontSize();
  // A hook for subclasses; 0 here.
  virtual double CalcCell(int32_t rec);

  // -- The paint box --------------------------------------------------------------------------
  // Binds the paint box (not owned; null unbinds) and sets the cells' design font sizes.
  void SetPaintbox(IDesignPaintBox* box);
  IDesignPaintBox* Paintbox() const noexcept { return FPaintBox; }
  // Fills the paint box white inside a 1-pixel margin and draws every cell.
  void Draw();
  // Redraws one cell on the paint box.
  void DrawOneCell(TTableCell& cell);

  // -- Cells ----------------------------------------------------------------------------------
  // A cell from page-relative corners with the current drawing settings; none when the band is
  // below 9 pixels both ways. The cell belongs to the table.
  TTableCell* NewCell(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Hit tests with paint-box points.
  TTableCell* GetDragCell(int32_t x, int32_t y);
  TTableCell* GetEditCell(int32_t x, int32_t y);
  TTableCell* GetSelectCell(int32_t x, int32_t y);
  // Also sets FExpandtype: 2 corner, 0 right edge, 1 bottom edge, -1 inside.
  TTableCell* GetExpandCell(int32_t x, int32_t y);
  void DragCell(TTableCell& cell, int32_t dx, int32_t dy);
  void ExpandCell(TTableCell& cell, int32_t dx, int32_t dy);
  void DragedCell(TTableCell& cell);
  void ExpandedCell(TTableCell& cell);
  void SetEditCell(TTableCell& cell);
  void EditEdCell(TTableCell& cell);
  std::vector<TTableCell*>& GetSelectedCells();
  void ReDrawSelectedCell(bool selected);
  void SetCellFont(TTableCell& cell, std::string_view name, int32_t size, TFontStyles style, TColor color);
  void GetCellFont(const TTableCell& cell, std::string& name, int32_t& size, TFontStyles& style, TColor& color) const;
  void SetSelCellsFontName(std::string_view name);
  void SetSelCellsFontSize(int32_t size);
  void SetSelCellsFontColor(TColor color);
  void SetSelCellsFontStyle(TFontStyles style, bool addStyle);
  void SetSelCellsAlign(TFieldAlign align);
  // whereBound: 0 top, 1 bottom, 2 left, 3 right.
  void SetSelCellsBound(TBoundType bound, int32_t whereBound);
  void SetCellBound(TTableCell& cell, TBoundType top, TBoundType bottom, TBoundType left, TBoundType right);
  bool GetCellBound(const TTableCell& cell, TBoundType& top, TBoundType& bottom, TBoundType& left,
                    TBoundType& right) const;
  void SetCellTextAlign(TTableCell& cell, TFieldAlign align);
  bool GetCellTextAlign(const TTableCell& cell, TFieldAlign& align) const;
  // Frees every selected cell, ends editing, redraws.
  void DelSelCells();

  // -- Columns and titles ---------------------------------------------------------------------
  // dtDrag: true (FSizeCell set) when x is within 3 pixels of a visible cell's right edge.
  bool GetColSize(int32_t x, int32_t y);
  // Moves the guide line to x; false without a paint box.
  bool ColSize(int32_t x, int32_t y);
  // Ends a column sizing at x: the cells and fields right of the sized edge move, those across
  // it grow. Narrowing by more than the cell's width less 4 pixels changes nothing. True.
  bool ColSized(int32_t x, int32_t y);
  // The title rectangle 0..4 holding the point (also FEditTitle); -1 when none.
  int32_t GetPosition(int32_t x, int32_t y);
  void SetEditPosition(int32_t pos);
  bool EditedTitle();
  void EditedAll();
  void HideField();
  void ShowHideField();
  // Cells over hidden fields move left or shrink; cells left without width are hidden.
  void ShiftCellsForHiddenFields(TCellList& list) { TrimCellsForHiddenFields(list); }

  // -- Events ---------------------------------------------------------------------------------
  void onMouseDown(TDesignButton button, uint32_t shift, int32_t x, int32_t y);
  void onMouseMove(uint32_t shift, int32_t x, int32_t y);
  void onMouseUp(TDesignButton button, uint32_t shift, int32_t x, int32_t y);
  void onDblClick();
  void onClick() {}
  void onPaint() { Draw(); }
  // The editor's key: Enter finishes the edit.
  void onKeyUp(int key);
  // The surface's menu: the item with tag 1 toggles its check mark, and moving cells by drag
  // (FCanDrag) follows it.
  void PopMenuClick(int32_t tag, bool& checked);

  // -- State ----------------------------------------------------------------------------------
  TTableCell* CurCell() const noexcept { return FCurCell; }
  TBaseDrawType DrawType = dtDrag;
  bool FCanDraw = false;
  bool FAllowDrag = false;
  bool FCanDrag = false;
  bool FEditing = false;
  int32_t FExpandtype = -1;
  int32_t FEditTitle = -1;
  bool FColSizeing = false;
  bool FExpanding = false;
  bool FDraging = false;
  int32_t FTmpX = 0, FTmpY = 0;
  bool FReDrawed = false;
  void* FScrollbox = nullptr;
  int32_t FormWidth = 0, FormHeight = 0;
  int32_t FullRedraws = 0;  // whole-surface redraws so far (Draw and ColSized)
  // The drawing settings of new cells.
  std::string FFontName;
  int32_t FFontSize = 9;
  TFontStyles FFontStyle = 0;
  TFieldAlign FTextAlign = ftLeft;
  int32_t FLineWidth = 0;
  TBoundType FTopLine = btNone, FLeftLine = btNone, FBottomLine = btNone, FrightLine = btNone;
  TColor FFontColor = clBlack;
  TColor FBackColor = clWhite;
  double FPort = 1.0;

private:
  TRect PageRect(const TTableCell& cell) const;
  void CellPixels(TTableCell& cell) const;
  int32_t ToUnits(int32_t pixels) const;
  void UpdateSelection(TTableCell& cell, uint32_t shift);
  void ClearSelection();
  void DrawOneCellOn(IPrintDevice& device, TTableCell& cell);

  IDesignPaintBox* FPaintBox = nullptr;
  TTableCell* FCurCell = nullptr;
  TTableCell* FSizeCell = nullptr;
  int32_t FoldLeft = 0, FoldTop = 0;
  std::vector<TTableCell*> FSelCells;
  int32_t FMouseX = 0, FMouseY = 0, FOldX = 0, FOldY = 0;
};
