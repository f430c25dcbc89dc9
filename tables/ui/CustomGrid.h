// The grid control every table view shows: TCustomGrid (a scroll area painting only the
// visible cells through the owner, with fixed rows and columns, a grey fixed area, selection,
// sizing and moving by mouse and a floating in-place editor) and TDrawGrid, which hands
// drawing, texts and cell selection to events. Geometry and rules come from TGridCore.
//
// Events are plain handlers with the grid as Sender (the grid is a TObject); an unassigned
// handler means the default behaviour. Canvas() is valid only while the grid paints (inside
// OnBeforePaint, OnDrawCell, OnDrawFocusRect and OnAfterPaint); it is nullptr otherwise.
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "base/ui/AppFocusWatch.h"
#include "base/core/records/NotifyEvent.h"
#include "platform/Keys.h"
#include "platform/gfx/Canvas.h"
#include "tables/grid/GridCore.h"
#include "tables/ui/InplaceEditHost.h"

class TInplaceEdit;

using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TDrawCellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;
using TMovedEvent = std::function<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TOnGetFocusRect = std::function<void(TObject* Sender, int ACol, int ARow, TRect& Rect)>;
using TOnDrawFocusRect =
    std::function<void(TObject* Sender, TCanvas* Canvas, int ACol, int ARow, TRect& Rect)>;
using TMouseHandleEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                             int X, int Y, bool& Handle)>;
using TOnShowEditor = std::function<void(TObject* Sender, TInplaceEdit* Editor, const TRect& Rect)>;
using TOnBeforeExit = std::function<void(TObject* Sender, bool& CanExit)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
// Key is the typed character (0 drops it).
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// One wheel step; Handled true keeps the grid from moving its current row.
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

enum TGridBorderStyle : uint8_t { bsNone, bsSingle };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomGrid : public QAbstractScrollArea, public TGridCore, public IInplaceEditHost {
  Q_OBJECT
public:
  explicit TCustomGrid(QWidget* parent = nullptr);
  ~TCustomGrid() override;

  // Appearance.
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor value);
  TColor FixedColor() const noexcept { return FFixedColor; }
  void SetFixedColor(TColor value);
  // The grid's font; cells start every paint with it.
  const TFont& Font() const noexcept { return FFont; }
  void SetFont(const TFont& value);
  bool DefaultDrawing() const noexcept { return FDefaultDrawing; }
  void SetDefaultDrawing(bool value) noexcept { FDefaultDrawing = value; }
  TGridBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TGridBorderStyle value);
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  // Leaves or enters editor mode; entering shows the editor with the caret at the end.
  void SetEditorMode(bool value) override;
  // Only while painting.
  TCanvas* Canvas() const noexcept { return FCanvas; }
  // The in-place editor, once created (owned by the grid).
  TInplaceEdit* InplaceEditor() const noexcept { return FInplaceEdit; }
  // The grid or its editor has the keyboard focus.
  bool IsActiveControl() const;

  // Events added by this control.
  TOnGetFocusRect OnGetFocusRect;
  TOnDrawFocusRect OnDrawFocusRect;
  TNotifyEvent OnBeforePaint;
  TNotifyEvent OnAfterPaint;
  TMouseHandleEvent OnMouseLeftDown;
  TOnShowEditor OnShowEditor;
  TNotifyEvent OnHideEditor;
  TOnBeforeExit OnBeforeExit;
  // The platform control's events.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // The grid's key handling (events, navigation, editor switching), also what the editor
  // hands to the grid.
  void KeyDownFromEditor(uint16_t& key, TShiftState shift) override;
  void KeyPressFromEditor(char32_t& key) override;
  // The rest of what the editor asks of its grid.
  TGridCore& EditGrid() override { return *this; }
  QWidget* EditorParent() override { return viewport(); }
  QWidget* EditGridWidget() override { return this; }
  void FireKeyDown(uint16_t& key, TShiftState shift) override {
    if (OnKeyDown) OnKeyDown(this, key, shift);
  }
  // The painted area changed (the widget's update); with FullRepaint always the whole grid.
  void Invalidate() { InvalidateGrid(); }
  QSize sizeHint() const override;

protected:
  // Paints the visible cells; the drawing grid replaces it.
  virtual void Paint();
  // Draws one cell's content; TDrawGrid fires OnDrawCell.
  virtual void DrawCell(int ACol, int ARow, const TRect& rect, TGridDrawState state) = 0;
  // Styles the editor before it is moved onto the current cell (empty here).
  virtual void PrepareEditor();
  virtual TInplaceEdit* CreateEditor();
  virtual bool CanEditShow() const;
  // While a border is dragged: the column or row sized and where its border is now.
  int SizingIndex() const noexcept { return FSizingIndex; }
  int SizingPos() const noexcept { return FSizingPos; }
  // Paints the cells of one area (its first column and row, client bounds, colour and state).
  void DrawCells(int ACol, int ARow, int startX, int startY, int stopX, int stopY, TColor color,
                 TGridDrawState includeState, const TGridDrawInfo& info);
  // Draws one cell as the base control does: background, DrawCell, 3-D edges, focus frame.
  void DrawOneCell(int ACol, int ARow, const TRect& where, TColor color, TGridDrawState state);
  // The background and font colours of selected cells (the highlight system colours here).
  virtual void SelectedColors(TColor& back, TColor& font) const;
  // The focus rectangle of the current cell: the cell rectangle through OnGetFocusRect.
  TRect FocusRectOf(int ACol, int ARow, TRect rect);

  // TGridCore hooks.
  void InvalidateClientRect(const TRect& r) override;
  void InvalidateGrid() override;
  void TopLeftMoved(const TGridCoord& oldTopLeft) override;
  void UpdateScrollRange() override;
  void UpdateEdit() override;
  void HideEdit() override;
  void Click() override;
  void LayoutChanged() override;
  // Fired after any width or height change (OnColSized / OnRowSized in TDrawGrid).
  virtual void TopLeftChanged();

  // Qt events.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  void DrawLines(bool doHorz, bool doVert, int col, int row, const TRect& bounds, TColor onColor,
                 TColor offColor, const TGridDrawInfo& info);
  void DrawAxisLines(const TGridAxisDrawInfo& axis, int cell, int majorIndex, bool useOnColor,
                     TColor onColor, TColor offColor, const TRect& bounds, int skipFrom);
  void DoKeyDown(uint16_t& key, TShiftState shift);
  void DoKeyPress(char32_t& key);
  void LeftPress(QMouseEvent* event, TShiftState shift);
  void SelectAt(int X, int Y);
  void TimerScroll();
  void SetOverlay(const TRect& r);
  void FocusChanged(QWidget* old, QWidget* now);
  bool Owns(QWidget* w) const;
  void SyncScrollBars();
  void PlaceEditor(bool updateOnly);
  void UpdateText();

  TColor FColor = clWindow;
  TColor FFixedColor = clBtnFace;
  TFont FFont;
  bool FDefaultDrawing = true;
  TGridBorderStyle FBorderStyle = bsSingle;
  TScrollStyle FScrollBars = ssBoth;
  TCanvas* FCanvas = nullptr;
  TTextShapeCache FShapeCache;  // the cell texts laid out, kept across paints
  TInplaceEdit* FInplaceEdit = nullptr;
  TRect FEditorRect;       // where the editor sits; painted in the grid colour beneath it
  TRect FOverlay;          // the sizing line or move marker, drawn over the cells
  int FSizingIndex = -1, FSizingPos = 0, FSizingOfs = 0;
  int FMoveIndex = -1, FMovePos = -1;
  QPoint FLastMouse;
  QTimer FScrollTimer;
  bool FSyncingScroll = false;
  bool FInside = false;  // the focus is on the grid or its editor

private:
  TAppFocusWatch FFocusWatch;  // last: cut before the members and bases go
};

class TDrawGrid : public TCustomGrid {
  Q_OBJECT
public:
  explicit TDrawGrid(QWidget* parent = nullptr);

  TMovedEvent OnColumnMoved;
  TDrawCellEvent OnDrawCell;
  TGetEditEvent OnGetEditText;
  TGetEditEvent OnGetDisplayText;
  TMovedEvent OnRowMoved;
  TSelectCellEvent OnSelectCell;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;
  TNotifyEvent OnColSized;
  TNotifyEvent OnRowSized;

  std::string GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& value) override;
  // OnGetDisplayText when assigned, else the edit text.
  std::string GetDisplayText(int ACol, int ARow) override;

protected:
  void DrawCell(int ACol, int ARow, const TRect& rect, TGridDrawState state) override;
  bool SelectCell(int ACol, int ARow) override;
  void ColumnMoved(int fromIndex, int toIndex) override;
  void RowMoved(int fromIndex, int toIndex) override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void TopLeftChanged() override;
};
