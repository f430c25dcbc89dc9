// TGridTableView: the Qt grid a grid table shows itself in, TAdvDrawGrid behind IGridView.
// Binding a table hooks the grid's events to the table's handlers (drawing, texts, clicks,
// keys, mouse, scrolling, sizing, focus); merged titles of the table become merged blocks of
// the grid, so a title spans its columns. InstallGridTableViews makes it the view every grid
// table creates.
#pragma once

#include "tables/GridView.h"
#include "tables/ui/AdvDrawGrid.h"

class TGridTableView : public TAdvDrawGrid, public TCoreGridView {
  Q_OBJECT
public:
  explicit TGridTableView(QWidget* parent = nullptr);
  // Tells a bound table that its view is gone.
  ~TGridTableView() override;

  // The grid's own members and the view's share names; the view's (which forward to the
  // grid) are the ones callers of this class get.
  using TCoreGridView::RowCount;
  using TCoreGridView::SetRowCount;
  using TCoreGridView::ColCount;
  using TCoreGridView::SetColCount;
  using TCoreGridView::FixedRows;
  using TCoreGridView::SetFixedRows;
  using TCoreGridView::FixedCols;
  using TCoreGridView::SetFixedCols;
  using TCoreGridView::ShowGrayRows;
  using TCoreGridView::SetShowGrayRows;
  using TCoreGridView::ShowGrayCols;
  using TCoreGridView::SetShowGrayCols;
  using TCoreGridView::ShowFixedCols;
  using TCoreGridView::ShowFixedEdit;
  using TCoreGridView::SetShowFixedEdit;
  using TCoreGridView::DefaultRowHeight;
  using TCoreGridView::SetDefaultRowHeight;
  using TCoreGridView::ColWidths;
  using TCoreGridView::SetColWidths;
  using TCoreGridView::RowHeights;
  using TCoreGridView::SetRowHeights;
  using TCoreGridView::ClientWidth;
  using TCoreGridView::ClientHeight;
  using TCoreGridView::Row;
  using TCoreGridView::SetRow;
  using TCoreGridView::Col;
  using TCoreGridView::SetCol;
  using TCoreGridView::SetCurrentCell;
  using TCoreGridView::TopRow;
  using TCoreGridView::SetTopRow;
  using TCoreGridView::LeftCol;
  using TCoreGridView::SetLeftCol;
  using TCoreGridView::VisibleRowCount;
  using TCoreGridView::VisibleColCount;
  using TCoreGridView::Options;
  using TCoreGridView::SetOptions;
  using TCoreGridView::FullRepaint;
  using TCoreGridView::SetFullRepaint;
  using TCoreGridView::DblClickEdit;
  using TCoreGridView::SetDblClickEdit;
  using TCoreGridView::SetCanModify;
  using TCoreGridView::GridState;
  using TCoreGridView::EditorMode;
  using TCoreGridView::SetEditorMode;
  using TCoreGridView::Perform;
  using TCoreGridView::MouseToCell;
  using TCoreGridView::CellRect;

  // ITableView
  void SetVisible(bool value) override { setVisible(value); }
  bool Visible() const override { return isVisible(); }
  void Invalidate() override { TCustomGrid::Invalidate(); }
  // Becomes a child of the site's widget and fills it.
  void DockInto(ITableView* site) override;

  // IGridView
  void BindTable(TGridTable* table) override;
  TFont Font() const override { return TCustomGrid::Font(); }
  void SetFont(const TFont& value) override { TCustomGrid::SetFont(value); }
  void SetCtl3D(bool value) override { FCtl3D = value; }
  void SetShowHint(bool value) override { FShowHint = value; }
  bool Focused() const override { return IsActiveControl(); }
  void SetFocus() override { setFocus(Qt::OtherFocusReason); }
  void InvalidateRange(const TGridRect& range) override { TGridCore::InvalidateRange(range); }
  void InvalidateCell(int ACol, int ARow) override { TGridCore::InvalidateCell(ACol, ARow); }
  std::unique_ptr<IGridTimer> CreateTimer(int interval, std::function<void()> tick) override;
  TPoint CursorPos() const override;
  TColor FixedColor() const override { return TCustomGrid::FixedColor(); }

  bool ShowHint() const noexcept { return FShowHint; }

private:
  void Unhook();
  bool FCtl3D = true;
  bool FShowHint = false;
};

// Makes TGridTableView the view of every grid table (SetGridViewFactory).
void InstallGridTableViews();
