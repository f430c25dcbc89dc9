// The grid a cell grid report shows itself in: the table grid of every grid table, whose cell
// fonts and styles (borders, alignment, merged areas) come from the report's cells, whose data
// cells are drawn by the report's rules (number formats, wrapping, check and radio cells, the
// selected row or column) and whose dragged row heights and column widths go back into the
// report. InstallPrintManUi makes it the view every report creates.
#pragma once

#include <string>
#include <string_view>

#include "platform/gfx/Canvas.h"
#include "tables/ui/GridTableView.h"

class TGenReportBase;

namespace printman {

// The drawing of one report cell on `canvas` (header cells in the fixed row and column, data
// cells otherwise). `grid` may be none (the fixed row and column are then row 0 and column 0).
// A cell that raises while drawn stays as far as it was painted; the first failure of a paint
// is logged when `logged` is still false, which it then becomes.
void DrawReportCell(TGenReportBase& report, TCanvas& canvas, IGridView* grid, int Col, int Row, const TRect& Rect,
                    TGridDrawState State, bool& logged);
// The text of a data cell in R: wrapped to the cell width when `wrap`, one line placed by the
// alignments, or several lines (ended by CR, LF or CR LF) stacked by the font height when
// wrapping or `autoSplit` is on.
void DrawReportCellText(TCanvas& canvas, const TRect& R, bool wrap, TVertAlign v, THorzAlign h, std::string text,
                        bool autoSplit);
// Line feeds inserted where a line of the text would pass `width`, at the places the printed
// cells break their lines (print/devices/LineBreaking.h: never before closing punctuation such
// as «]», nor inside a word or a number); the text unchanged when it is empty or the glyph "墨"
// is not narrower than `width`.
std::string WrapReportCellText(TCanvas& canvas, std::string_view text, int width);

}  // namespace printman

class TGenReportView : public TGridTableView {
  Q_OBJECT
public:
  explicit TGenReportView(QWidget* parent = nullptr);
  ~TGenReportView() override;

  // Binds as every grid table's view does; a report also answers the cell fonts and styles,
  // draws its cells and takes the sizes the user drags.
  void BindTable(TGridTable* table) override;
  TGenReportBase* Report() const noexcept { return FReport; }

protected:
  void paintEvent(QPaintEvent* event) override;
  // A size the user drags ends here; only then are sizes taken into the report (the report's
  // own setting of the view's sizes is not a user's change).
  void mouseReleaseEvent(QMouseEvent* event) override;
  // A click on a row number (column letter) that selects the whole row (column) makes it the
  // current row (column), so the selection shows at once.
  void mousePressEvent(QMouseEvent* event) override;

private:
  // The sizes of the view that differ from the stored ones become the report's.
  void TakeRowSizes();
  void TakeColSizes();
  TGenReportBase* FReport = nullptr;
  bool FLoggedThisPaint = false;
  TGridState FUserSizing = gsNormal;
  int FSelBefore[3] = {};
};

// The report's view in its owner's widget.
std::unique_ptr<IGridView> MakeGenReportView(ITableView* owner);
