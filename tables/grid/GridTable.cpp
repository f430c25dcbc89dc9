/*
 * Backs a table with a grid view: it holds the columns, title rows and display state, and answers
 * the view's callbacks for text, colours, clicks and editing. SetShowGrid attaches a view and its
 * timers, and SetViewTitle then applies the columns to it. An edit begins in OnGetEditText,
 * gathers in FEditText and is stored when PostCell calls UpdataCell, which throws here, as do
 * SetCurPos, EnableEdit and GetOrgData, so a usable table overrides them. Painting can read texts
 * cached in FCellTexts, so code that changes cells has to clear it. Two tables can follow each
 * other through FSynTable messages, with FEnSynGridCnt stopping the echo.
 */
#include "tables/grid/GridTable.h"

#include <algorithm>
#include <cstdlib>

#include "base/core/records/XmlValues.h"
#include "base/core/services/UiServices.h"
#include "base/core/streams/Streams.h"
#include "base/core/text/DateHelpers.h"
#include "doc/app/DragState.h"
#include "doc/model/Doc.h"
#include "doc/model/TableSettings.h"
#include "platform/ScopeExit.h"

// -- The view factory and the shared view rules ----------------------------------------------------

std::unique_ptr<IGridView> NewGridView(ITableView* owner) {
  // Gives null when no factory is bound, and CreateView then returns no view at all.
  TGridViewFactory factory = Bindings().Get<BGridViewFactory>();
  return factory ? factory(owner) : nullptr;
}

// A table sets its title rows before its rows are known; the grid keeps at least one
// scrolling row or column so the fixed count stays valid.
void TCoreGridView::SetFixedRows(int value) {
  // The count has to grow before the fixed rows are set. With 2 rows and a value of 2 the grid
  // first goes to 3 rows, so one still scrolls; a value below the count leaves the count alone.
  if (value >= FCore.RowCount()) FCore.SetRowCount(value + 1);
  FCore.SetFixedRows(value);
}

void TCoreGridView::SetFixedCols(int value) {
  if (value >= FCore.ColCount()) FCore.SetColCount(value + 1);
  FCore.SetFixedCols(value);
}

// -- Construction ---------------------------------------------------------------------------------

TGridTable::TGridTable(TDoc* doc) : TBaseTable(doc) {
  // Ids 0 to 9 go into the set. Id 10 needs no entry, because BtnEnabled accepts it without asking
  // the base class.
  for (uint8_t i = 0; i <= 9; ++i) FBtns.insert(i);
  if (doc) {
    // The switches are taken once, at construction. Without a document this step is skipped, and
    // AutoSplitCell and AutoRowHeight use the process switches for as long as the fields are
    // empty.
    const TTableSwitches switches = TableSwitchesOf(doc);
    FAutoSplitCell = switches.AutoSplitCell;
    FAutoRowHeight = switches.AutoRowHeight;
  }
  SetStatus(Status() & ~(kStatusAttribForDspColor | kStatusInAmendment));
  ClearMergeTitles();
}

// The test asks whether the table has a value of its own, not whether that value is true, so a
// stored false still wins over the process switch.
bool TGridTable::AutoSplitCell() const {
  return FAutoSplitCell ? *FAutoSplitCell : ProcessTableSwitches().AutoSplitCell;
}

bool TGridTable::AutoRowHeight() const {
  return FAutoRowHeight ? *FAutoRowHeight : ProcessTableSwitches().AutoRowHeight;
}

TGridTable::~TGridTable() {
  // The view goes with the base class; it must not call back into this half-destroyed table.
  if (FShowGrid) FShowGrid->BindTable(nullptr);
  // Runs while FShowGrid still points at the view; the pointer is cleared only afterwards.
  ReleaseInteraction();
  FShowGrid = nullptr;
  // The drag state is shared between tables, so a drag that began here must not keep a pointer to
  // a destroyed table.
  if (DragTable == this) {
    DragTable = nullptr;
    DragSource = nullptr;
  }
}

TObject* TGridTable::CreateInstance(TObject* owner) { return new TGridTable(ObjectAs<TDoc>(owner)); }

void TGridTable::SetAttribForDspColor(bool v) noexcept {
  SetStatus(v ? Status() | kStatusAttribForDspColor : Status() & ~kStatusAttribForDspColor);
}

void TGridTable::SetInAmendment(bool v) noexcept {
  SetStatus(v ? Status() | kStatusInAmendment : Status() & ~kStatusInAmendment);
}

// -- Columns ----------------------------------------------------------------------------------------

std::unique_ptr<TTableField> TGridTable::NewField() { return std::make_unique<TTableField>(); }

// The column object comes from NewField, as it does in LoadFromStream, XMLDecode and CopyColumns,
// so added, loaded and copied columns have the same field type.
TTableField* TGridTable::AddField(int Wid, const std::string& na, const std::string& lb, TDataAlign ag) {
  return FFields.AddField(NewField(), Wid, na, lb, ag);
}

TDataAlign TGridTable::GetFieldAlign(int row, int col) {
  if (row < FTitleRows) return tdaMid;
  const TTableField* field = FFields.ShownField(col);
  return field ? field->Align : tdaLeft;
}

// Both results are set before any return, so a column without a field is drawn left-aligned as
// plain text. Title rows are centred whatever the column says.
void TGridTable::GetFieldStyle(int row, int col, TDataAlign& Align, TDisplayType& DisplayType) {
  Align = tdaLeft;
  DisplayType = dstNormal;
  if (row < FTitleRows) {
    Align = tdaMid;
    return;
  }
  if (const TTableField* field = FFields.ShownField(col)) {
    Align = field->Align;
    DisplayType = field->DisplayType;
  }
}

int TGridTable::TransDisplayCol(int col) { return FFields.TransDisplayCol(col); }
int TGridTable::GetDisplayNum(int n) { return FFields.GetDisplayNum(n); }

// The reverse of SetViewTitle: it takes the widths the grid shows now, removes the zoom and keeps
// them in the fields. Saving to a stream calls it first, so that widths the user dragged are
// written too.
void TGridTable::SaveColumnWidths() const {
  if (!FShowGrid) return;
  auto* self = const_cast<TGridTable*>(this);  // the zoom conversions are virtual hooks
  std::vector<TTableField*> shown;
  FFields.GetFields(shown, false);
  // The smaller count is the limit. With 5 shown fields and a grid of 4 columns, four widths are
  // taken and the fifth field keeps the one it had.
  const int n = std::min<int>(static_cast<int>(shown.size()), FShowGrid->ColCount());
  for (int i = 0; i < n; ++i) shown[size_t(i)]->Width = self->UnZoomColWidth(FShowGrid->ColWidths(i));
}

void TGridTable::SaveColorDef() { ::SaveColorDef(*TableSettingsOf(ParentDoc()).Ini, TableName, FColorList); }

void TGridTable::LoadColorDef() { ::LoadColorDef(*TableSettingsOf(ParentDoc()).Ini, TableName, FColorList); }

// -- Abstract cell operations ------------------------------------------------------------------------

bool TGridTable::SetCurPos(int, int) { throw EAbstractError(); }
bool TGridTable::EnableEdit(int, int) { throw EAbstractError(); }
bool TGridTable::UpdataCell(int, int, const std::string&) { throw EAbstractError(); }
std::string TGridTable::GetOrgData(int, int) { throw EAbstractError(); }

// -- Cell display --------------------------------------------------------------------------------------

std::string TGridTable::GetDisplayData(int row, int col) {
  // A merged title wins over the column's own label. Body rows have no text at this level and give
  // an empty string; a descendant supplies their data.
  std::string text;
  if (FMergeTitleList.TitleText(TransDisplayCol(col), row, text)) return text;
  if (row < FTitleRows) {
    if (const TTableField* field = FFields.VisibleField(col)) return field->Displaylabel;
  }
  return {};
}

bool TGridTable::GetDisplayColor(int, int, TColor&, TColor&) { return false; }

// The bottom line is a place on the screen, not a fixed row. With TopRow 5 and 10 visible rows it
// is row 14, and after scrolling down by one it is row 15, while row 14 shows its data again.
bool TGridTable::IsBottomLineRow(int row) const {
  return FShowGrid && FEnabledBottomLine &&
         row == FShowGrid->TopRow() + FShowGrid->VisibleRowCount() - 1;
}

std::string TGridTable::GetCellText(int row, int col) {
  if (IsBottomLineRow(row)) return GetBottomText(TransDisplayCol(col));
  return GetDisplayData(row, col);
}

std::string TGridTable::PaintCellText(int row, int col) {
  // Title rows are cheap, and the bottom line moves with scrolling: those are asked each time.
  if (!FViewPainting || row < FTitleRows || IsBottomLineRow(row)) return GetCellText(row, col);
  if (const std::string* known = FCellTexts.Find(row, col)) return *known;
  std::string text = GetDisplayData(row, col);
  // Entries are keyed by grid row and grid column. If GetDisplayData throws, nothing is stored, so
  // the next paint asks again.
  FCellTexts.Store(row, col, text);
  return text;
}

bool TGridTable::GetBottomLineColor(int, TColor& font, TColor& back) {
  font = kBottomLineFont;
  back = kBottomLineBack;
  return true;
}

// The bottom line covers a data row, and editing there would change a row the user cannot see. It
// is refused before EnableEdit is asked.
bool TGridTable::CanEditCell(int row, int col) {
  if (IsBottomLineRow(row)) return false;
  return EnableEdit(row, col);
}

void TGridTable::ClearMergeTitles() { FMergeTitleList.ClearMergeTitles(); }

// Tells the view how a title cell belongs to a merged block. The block is defined by field IDs,
// while the view works in grid columns, so the extent is worked out from the columns now visible.
// False means the cell stands alone.
bool TGridTable::GetMergeCellStyle(int col, int row, TCellStyle& style) {
  const TTableField* field = FFields.VisibleField(col);
  if (!field) return false;
  const TMergeTitleInfos* m = FindMergeTitle(field->ID, row);
  if (!m) return false;
  auto covered = [&](int c) {
    const TTableField* f = FFields.VisibleField(c);
    return f && f->ID >= m->FLeft && f->ID < m->FLeft + m->FExpandCols;
  };
  // Walks left and right over neighbouring columns whose IDs lie in the block. With FLeft 3 and
  // FExpandCols 3 the IDs are 3 to 5; if ID 4 is hidden, the other two are neighbours and form a
  // block two columns wide. A foreign column moved in between splits the block into separate runs.
  int first = col, last = col;
  while (first > 0 && covered(first - 1)) --first;
  while (covered(last + 1)) ++last;
  // The top left cell carries the size as extra columns and rows, so 3 expanded rows give ExtRows
  // 2. The other cells carry the way back to it: in a block starting at column 3, row 0, the cell
  // at column 5, row 1 gets OftLeft -2 and OftTop -1.
  if (col == first && row == m->FTop) {
    style.ExtCols = last - first;
    style.ExtRows = m->FExpandRows - 1;
    style.Horz = m->FHorAlign;
    style.Vert = m->FVertAlign;
  } else {
    style.OftLeft = first - col;
    style.OftTop = m->FTop - row;
  }
  return true;
}

// A script may answer with the number of title rows. If no hook answers, or the answer does not
// convert to an integer, there is one.
int TGridTable::GetMultTitleRows() {
  Variant result;
  if (!CallMacroHook("GETMULTTITLEROWS", {}, result)) return 1;
  try {
    return result.AsInteger();
  } catch (const std::exception&) {
    return 1;
  }
}

int TGridTable::ZoomColWidth(int w) { return ZoomValue(w, GetViewRate()); }
int TGridTable::UnZoomColWidth(int w) { return UnZoomValue(w, GetViewRate()); }
int TGridTable::ZoomRowHeight(int h) { return ZoomValue(h, GetViewRate()); }
int TGridTable::UnZoomRowHeight(int h) { return UnZoomValue(h, GetViewRate()); }

void TGridTable::SetViewRate(int32_t value) {
  if (!FShowGrid) {
    TBaseTable::SetViewRate(value);
    return;
  }
  // Rows the user or the script sized keep their size relative to the zoom.
  std::vector<std::pair<int, int>> sized;
  // These heights must be unzoomed before the base class takes the new rate, since UnZoomRowHeight
  // works with the rate in force. Rows at the default height are left out because they follow the
  // new default anyway.
  const int def = FShowGrid->DefaultRowHeight();
  for (int r = 0, n = FShowGrid->RowCount(); r < n; ++r) {
    const int h = FShowGrid->RowHeights(r);
    if (h != def) sized.emplace_back(r, UnZoomRowHeight(h));
  }
  TBaseTable::SetViewRate(value);
  TFont font = FShowGrid->Font();
  font.Height = GetDefaultFontHeight();
  FShowGrid->SetFont(font);
  // A new default height resets the rows, so the sized ones are put back after this call and not
  // before.
  FShowGrid->SetDefaultRowHeight(GetDefaultRowHeight());
  for (const auto& [row, h] : sized) FShowGrid->SetRowHeights(row, ZoomRowHeight(h));
}

// Fits rows to their tallest cell, but never below the default height. A cell whose text cannot be
// had counts as empty.
void TGridTable::AdjustRowHeights() {
  if (!FShowGrid) return;
  // Font heights can be negative, as they are in Windows fonts, and only the size matters for
  // measuring.
  const int fh = std::abs(FShowGrid->Font().Height);
  const int top = FShowGrid->TopRow();
  // Measures the visible rows and a margin below them, not the whole table. With TopRow 5 and 20
  // visible rows the last one is 35, or the grid's last row if that comes sooner.
  const int last = std::min(top + FShowGrid->VisibleRowCount() + 10, FShowGrid->RowCount() - 1);
  const int cols = FShowGrid->ColCount();
  const bool splitCell = AutoSplitCell();
  for (int r = top; r <= last; ++r) {
    int h = FShowGrid->DefaultRowHeight();
    for (int c = 0; c < cols; ++c) {
      std::string text;
      try {
        text = GetDisplayData(r, c);
      } catch (const std::exception&) {
        text.clear();
      }
      h = std::max(h, CellTextHeight(text, fh, splitCell));
    }
    FShowGrid->SetRowHeights(r, h);
  }
}

// OnDrawCell: the colours of the row (bottom line, selection, the descendant's and the cell
// attributes'), then the cell's content by its display type, then the remark mark.
void TGridTable::OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) {
  // Remarks and amendments are looked up by this translated column, while the text, style and
  // colour calls take the grid column. The two differ once columns are hidden or moved.
  const int id = TransDisplayCol(Col);
  std::string text;
  // A cell whose text throws is drawn empty, so one bad cell does not stop the painting of the
  // others.
  try {
    text = PaintCellText(Row, Col);
  } catch (const std::exception&) {
    text.clear();
  }
  TDataAlign align = tdaLeft;
  TDisplayType displayType = dstNormal;
  GetFieldStyle(Row, Col, align, displayType);

  if (Row > 0) {
    try {
      // The colours start as the canvas has them, so a colour method that sets just one of the two
      // leaves the other as it was.
      TColor cf = Canvas.Font().Color, cb = Canvas.Brush().Color;
      if (IsBottomLineRow(Row)) {
        GetBottomLineColor(Col, cf, cb);
        Canvas.Font().Color = cf;
        Canvas.Brush().Color = cb;
      } else if (IsSelected(Row, Col)) {
        Canvas.Brush().Color = clBlue;
        Canvas.Font().Color = clWhite;
      } else {
        if (GetDisplayColor(Row, Col, cf, cb)) {
          Canvas.Font().Color = cf;
          Canvas.Brush().Color = cb;
        }
        // Asked after GetDisplayColor and handed its result, so the cell attributes win where both
        // give a colour.
        if (GetDisplayColorEx(Row, Col, cf, cb)) {
          Canvas.Font().Color = cf;
          Canvas.Brush().Color = cb;
        }
      }
    } catch (const std::exception&) {
      // A row that cannot give its colours keeps the grid's.
    }
  }

  // The selected cell without focus, and the highlight of the fixed cells on the current
  // row and column.
  auto currentCellColours = [&] {
    // An FUnFocusedColor of 0 means no special colour. The column highlight is for the gray title
    // rows and the row highlight for the gray columns, and FShowCurrentRow turns the row one off.
    const bool focused = FShowGrid && FShowGrid->Focused();
    if ((State & gdSelected) && !focused && FUnFocusedColor != 0) {
      Canvas.Brush().Color = FUnFocusedColor;
    } else if (FIdCurFixedCell && focused && (State & gdFixed)) {
      const bool onColumn = Row < FShowGrid->ShowGrayRows() && Col == FShowGrid->Col();
      const bool onRow = Col < FShowGrid->ShowGrayCols() && Row == FShowGrid->Row() && !FShowCurrentRow;
      if (onColumn || onRow) Canvas.Brush().Color = FCurFixedColor;
    }
  };

  if (displayType == dstNormal) {
    currentCellColours();
    if (InAmendment() && AmendmentCount(Row, id) > 0) {
      Canvas.Font().Color = clRed;
      Canvas.Font().Style |= fsUnderline;
    }
    // Only a body cell whose text takes a single line may be cut. FCutCells remembers which cells
    // were cut when last painted, and the entry goes again once the text fits.
    bool cut = false;
    if (Row >= FTitleRows && CutsCellText(Row, Col) && CountCellLines(text, AutoSplitCell()) == 1)
      text = FitCellLine(Canvas, Rect, text, cut);
    if (cut) FCutCells.insert({Row, Col});
    else if (!FCutCells.empty()) FCutCells.erase({Row, Col});
    DrawCellText(Canvas, Rect, align, text, AutoSplitCell());
  } else if (displayType == dstCheck) {
    // The cell is filled before the text is split, so the current cell's colours set further down
    // do not affect this fill.
    Canvas.FillRect(Rect);
    // Text before the first comma is the check state and the rest is a label, so "1,a,b" splits
    // into "1" and "a,b". Without a comma the whole text is the state and only a box is drawn.
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
      DrawCheckBox(Canvas, Rect, text);
    } else {
      currentCellColours();
      DrawCheckCell(Canvas, Rect, align, std::string_view(text).substr(0, comma),
                    std::string_view(text).substr(comma + 1));
    }
  }
  if (HasRemark(Row, id)) DrawRemarkMark(Canvas, Rect);
}

bool TGridTable::CutsCellText(int, int) { return false; }

bool TGridTable::HasFocusRectEvent() { return false; }
void TGridTable::OnGetFocusRect(int, int, TRect&) {}
void TGridTable::OnMouseWheelDown(TShiftState, TPoint, bool&) {}
void TGridTable::OnMouseWheelUp(TShiftState, TPoint, bool&) {}

// -- Repaint and refresh -------------------------------------------------------------------------------

void TGridTable::RefreshRange(int row1, int col1, int row2, int col2) {
  // The corners may come in either order. Whole rows leave the cache even when fewer columns are
  // repainted, and this happens without a view as well.
  FCellTexts.DropRows(std::min(row1, row2), std::max(row1, row2));
  if (!FShowGrid) return;
  FShowGrid->InvalidateRange(GridRectOf({col1, row1}, {col2, row2}));
}

void TGridTable::RefreshRow(int row) {
  if (!FShowGrid) return;
  RefreshRange(row, 0, row, FShowGrid->ColCount() - 1);
}

// An empty hook, apart from the SetStatus that takes a value. OnClick calls it after the cell or
// the range was handled.
void TGridTable::SetStatus() {}

void TGridTable::SetChanged(bool changed) {
  if (changed) FCellTexts.Clear();
  TBaseTable::SetChanged(changed);
}

void TGridTable::FormView() {
  // The statistics are reset during a batch update too; the repaint, and the clearing of the cache
  // that goes with it, are not.
  FStatRange = {-1, -1, -1, -1};  // the cells may have changed: statistics are due again
  if (!FInBatchUpdate) DelayRepaint();
}

void TGridTable::DelayRepaint() {
  FCellTexts.Clear();
  if (!FShowGrid || !FShowTimer) return;
  // Restarting the timer folds a burst of requests into one repaint.
  FShowTimer->SetEnabled(false);
  // The timer gets an interval of 20 in SetShowGrid and starts over with each request, so five
  // quick calls end in one tick after the last. The partner table is told at each call and folds
  // them with its own timer.
  FShowTimer->SetEnabled(true);
  TDocMessage m;
  m.msg = GTM_SYNREPAINT;
  SendToSynTable(m);
}

void TGridTable::ShowTimerTick() {
  // Makes the timer fire once per request; left enabled, it would repaint without end.
  if (FShowTimer) FShowTimer->SetEnabled(false);
  if (!FShowGrid) return;
  FShowGrid->Invalidate();
  if (AutoRowHeight()) AdjustRowHeights();
  AfterFormView();
}

void TGridTable::AfterFormView() {}

void TGridTable::SetViewTitle() {
  FCellTexts.Clear();
  if (!FShowGrid) return;
  FShowGrid->SetFixedRows(FTitleRows);
  // Setting the count and widths can raise OnColSized, which would write half-applied grid widths
  // back into the fields. Saving stays off until the columns are in place.
  FEnabledSaveColSize = false;
  std::vector<TTableField*> shown;
  FFields.GetFields(shown, false);
  FShowGrid->SetColCount(static_cast<int>(shown.size()));
  for (size_t i = 0; i < shown.size(); ++i) {
    // A width of 0 means the field has none of its own, and the grid's width stays.
    if (shown[i]->Width != 0) FShowGrid->SetColWidths(static_cast<int>(i), ZoomColWidth(shown[i]->Width));
  }
  SetHintStyle(FHintStyle);
  FEnabledSaveColSize = true;
  TFont font = FShowGrid->Font();
  font.Height = GetDefaultFontHeight();
  FShowGrid->SetFont(font);
  FShowGrid->SetCtl3D(false);
}

// Works without a view: the number is kept, and SetViewTitle gives it to the grid attached later.
void TGridTable::SetTitleRows(int n) {
  FTitleRows = n;
  if (!FShowGrid) return;
  FShowGrid->SetFixedRows(n);
  // Added title rows are not gray. With 3 title rows, one of them added, 2 are gray.
  FShowGrid->SetShowGrayRows(n - FAddTitleRows);
}

// Returns the former number of fixed columns so the caller can restore it, or -1 without a grid.
// An n out of range changes nothing and sends nothing: a grid of 5 columns takes 0 to 4.
int TGridTable::SetFixCols(int n, int ShowFixedCols, bool FixedEdit) {
  if (!FShowGrid) return -1;
  const int old = FShowGrid->FixedCols();
  // A grid keeps at least one scrolling column, so n equal to the column count is out of range too.
  if (n < 0 || n >= FShowGrid->ColCount()) return old;
  FShowGrid->SetFixedCols(n);
  FShowGrid->SetShowGrayCols(ShowFixedCols);
  FShowGrid->SetShowFixedEdit(FixedEdit);
  TDocMessage m;
  m.msg = GTM_SYNFIXCOLS;
  m.p1 = n;
  m.p2 = ShowFixedCols;
  // The flag travels as -1 or 0, and the receiver tests only for a value other than 0.
  m.p3 = FixedEdit ? -1 : 0;
  SendToSynTable(m);
  return old;
}

void TGridTable::ReSetCurPos() {
  if (FInBatchUpdate) return;
  if (FShowGrid) {
    FCurRow = 0;
    OnClick();
  } else {
    // The position is kept before FCurRow is zeroed, since SetCurPos is to return to this same
    // cell.
    const int row = FCurRow, col = FCurCol;
    FCurRow = 0;
    SetCurPos(row, col);
  }
  DoResetCell();
}

void TGridTable::DoResetCell() {
  if (FIdCurFixedCell && FShowGrid && FShowGrid->Focused()) {
    IGridView& g = *FShowGrid;
    const int lastRow = g.RowCount() - 1, lastCol = g.ColCount() - 1;
    // Clips the area to the grid and drops it when nothing is left, so the callers below may pass
    // rows above or below the real ones.
    auto invalidate = [&](int col1, int row1, int col2, int row2) {
      row1 = std::max(row1, 0), col1 = std::max(col1, 0);
      row2 = std::min(row2, lastRow), col2 = std::min(col2, lastCol);
      if (row1 <= row2 && col1 <= col2) g.InvalidateRange(TGridRect{col1, row1, col2, row2});
    };
    // The margin covers rows partly in view. With TopRow 5 and 10 visible rows the last full row
    // is 14, and rows 4 to 16 are repainted.
    const int top = g.TopRow(), bottom = g.TopRow() + g.VisibleRowCount() + 1;
    // Uses FShowCurrentRow as OnDrawCell does: when the whole current row is shown, the fixed
    // cells beside it have no highlight to move.
    if (g.ShowFixedCols() && g.FixedCols() > 0 && !FShowCurrentRow) {
      invalidate(0, top - 1, g.FixedCols() - 1, bottom);
    } else if (g.ShowGrayCols() > 0 && !FShowCurrentRow) {
      invalidate(0, top - 1, g.ShowGrayCols() - 1, bottom);
    }
    if (g.ShowGrayRows() > 0) invalidate(0, 0, g.LeftCol() + g.VisibleColCount(), g.ShowGrayRows() - 1);
  }
  TBaseTable::DoResetCell();
  TDocMessage m;
  m.msg = GTM_SYNCELL;
  m.p1 = FCurRow;
  m.p2 = FCurCol;
  SendToSynTable(m);
  // Moving the current cell ends a range of several cells; the range shrinks to the new cell.
  if (FEnabledRangeEdit && FShowGrid) {
    FRangeCol1 = FRangeCol2 = FShowGrid->Col();
    FRangeRow1 = FRangeRow2 = FShowGrid->Row();
  }
}

void TGridTable::SynScrollPos() {
  if (!FShowGrid) return;
  TDocMessage m;
  m.msg = GTM_SYNSCROLL;
  m.p1 = FShowGrid->TopRow();
  m.p2 = FShowGrid->LeftCol();
  SendToSynTable(m);
}

void TGridTable::SetGridRowHeight(int row, int height) {
  // A row this grid lacks is skipped here but still sent on, as the partner checks it against its
  // own row count.
  if (FShowGrid && row >= 0 && row < FShowGrid->RowCount()) FShowGrid->SetRowHeights(row, height);
  TDocMessage m;
  m.msg = GTM_SYNROWHEIGHT;
  m.p1 = row;
  m.p2 = height;
  SendToSynTable(m);
}

void TGridTable::SendToSynTable(TDocMessage& message) {
  if (FSynTable && FEnSynGridCnt > 0) SendMsgToTable(FSynTable, message);
}

template <class F>
void TGridTable::ReceiveSyn(F&& reaction) {
  // Lowers the count while a partner's message is applied, so with a count of 1 SendToSynTable
  // stays silent. Otherwise a scroll would echo: setting the top row raises OnTopLeftChanged,
  // which sends GTM_SYNSCROLL back. The count is restored even if the reaction throws.
  --FEnSynGridCnt;
  auto restore = platform::ScopeExit([this] { ++FEnSynGridCnt; });
  reaction();
}

// -- Messages ---------------------------------------------------------------------------------------

int32_t TGridTable::DispatchMsg(TDataPageBase* sender, TDocMessage& m) {
  IGridView* g = FShowGrid;
  switch (m.msg) {
    case GTM_SYNSCROLL:
      if (g) {
        ReceiveSyn([&] {
          // The partner may have more rows or columns than this grid.
          if (m.p1 >= g->FixedRows() && m.p1 < g->RowCount()) g->SetTopRow(int(m.p1));
          if (m.p2 >= g->FixedCols() && m.p2 < g->ColCount()) g->SetLeftCol(int(m.p2));
        });
      }
      return 0;
    case GTM_SYNCELL:
      if (g) {
        ReceiveSyn([&] {
          if (m.p1 >= 0 && m.p1 < g->RowCount()) g->SetRow(int(m.p1));
          if (m.p2 >= 0 && m.p2 < g->ColCount()) g->SetCol(int(m.p2));
        });
      }
      return 0;
    case GTM_SYNREPAINT:
      if (g) ReceiveSyn([&] { DelayRepaint(); });
      return 0;
    case GTM_SYNFIXCOLS:
      if (g) ReceiveSyn([&] { SetFixCols(int(m.p1), int(m.p2), m.p3 != 0); });
      return 0;
    case GTM_SYNROWHEIGHT:
      if (g) {
        ReceiveSyn([&] {
          if (m.p1 >= 0 && m.p1 < g->RowCount()) g->SetRowHeights(int(m.p1), int(m.p2));
        });
      }
      return 0;
    case GTM_FOCUSGRID:
      FocusGrid();
      return 0;
    case GTM_CLOSEEDITOR:
      if (g) g->SetEditorMode(false);
      return 0;
    case GTM_REAPPLYFIXCOLS:
      // Not wrapped in ReceiveSyn, because this is no partner message: the partner has to get the
      // fixed columns as well.
      if (g) SetFixCols(g->FixedCols(), g->ShowGrayCols(), g->ShowFixedEdit());
      return 0;
    case GTM_DISPLAYDATA:
      // The row comes in p1 and the column in p2. The text goes back in sp1, and p3 is set to -1
      // even when the text is empty.
      m.sp1 = GetDisplayData(int(m.p1), int(m.p2));
      m.p3 = -1;
      return 0;
    case GTM_ORGDATA:
      m.sp1 = GetOrgData(int(m.p1), int(m.p2));
      m.p3 = -1;
      return 0;
    default:
      return TBaseTable::DispatchMsg(sender, m);
  }
}

// -- The grid ----------------------------------------------------------------------------------------

std::unique_ptr<ITableView> TGridTable::CreateView(ITableView* owner) {
  SetTitleRows(GetMultTitleRows());
  std::unique_ptr<IGridView> grid = NewGridView(owner);
  if (!grid) return nullptr;
  grid->SetDefaultRowHeight(GetDefaultRowHeight());
  grid->SetOptions(grid->Options() | goColSizing | goColMoving);
  // The new grid is not yet FShowGrid, so SetTitleRows above could not reach it and the fixed rows
  // are set here directly.
  grid->SetFixedRows(FTitleRows);
  return grid;
}

void TGridTable::SetView(ITableView* view) {
  TBaseTable::SetView(view);
  // A view that is not a grid gives null here, which detaches the old grid and attaches nothing.
  SetShowGrid(dynamic_cast<IGridView*>(view));
}

void TGridTable::SetShowGrid(IGridView* grid) {
  FCellTexts.Clear();
  FViewPainting = false;
  if (FShowGrid) {
    // The editor is closed while the table is still bound, so whatever the closing reports still
    // finds its table.
    FShowGrid->SetEditorMode(false);
    FShowGrid->BindTable(nullptr);
    ReleaseInteraction();
    FShowTimer.reset();
    FDragTimer.reset();
    // FTimer is a plain pointer to the timer FDragTimer owns, so it must be cleared whenever that
    // one is reset.
    FTimer = nullptr;
  }
  FShowGrid = grid;
  // Column widths are not saved from here until SetViewTitle, at the end, turns saving on again.
  FEnabledSaveColSize = false;
  if (!grid) return;

  FShowTimer = grid->CreateTimer(20, [this] { ShowTimerTick(); });
  FDragTimer = grid->CreateTimer(50, [this] { OnDragTimer(); });
  FTimer = FDragTimer.get();
  grid->BindTable(this);
  BindInteraction(grid);

  // Rows are sized by the table (or its script), not by the user; a new default height
  // resets every row.
  grid->SetOptions((grid->Options() & ~goRowSizing) | goThumbTracking);
  grid->SetDefaultRowHeight(GetDefaultRowHeight());
  grid->SetFullRepaint(FEnabledRangeEdit);
  grid->SetDblClickEdit(FEnabledRangeEdit);
  SetViewTitle();
}

// For a view that is being destroyed from outside: the table forgets it without calling it. Null
// or a view other than the current one is ignored.
void TGridTable::GridViewDestroyed(IGridView* view) {
  if (!view || view != FShowGrid) return;
  ReleaseInteraction();
  FShowTimer.reset();
  FDragTimer.reset();
  FTimer = nullptr;
  FShowGrid = nullptr;
  if (FView == view) FView = nullptr;
  // The view is already being destroyed, so ownership is given up without deleting; a reset would
  // destroy it twice.
  if (FMyView.get() == view) (void)FMyView.release();
}

void TGridTable::FocusGrid() {
  if (!FShowGrid) return;
  FShowGrid->SetFocus();
  // A window may not get the focus it asks for, for example while hidden, so the message goes out
  // only once the focus has arrived.
  if (FShowGrid->Focused()) FShowGrid->Perform(WM_GRIDFOCUSED, 0, 0);
}

void TGridTable::FreeView() {
  ReleaseInteraction();
  TBaseTable::FreeView();
  FDragTimer.reset();
  FShowTimer.reset();
  FTimer = nullptr;
}

void TGridTable::FreeViewEnvent() {
  TBaseTable::FreeViewEnvent();
  DisabledPickList();
}

bool TGridTable::BtnEnabled(uint8_t btn) { return btn == 10 || TBaseTable::BtnEnabled(btn); }

void TGridTable::SetHintStyle(THintStyle value) {
  TBaseTable::SetHintStyle(value);
  if (!FShowGrid) return;
  const bool on = value != THintStyle::hsDisable;
  FShowGrid->SetShowHint(on);
  if (on) {
    FShowGrid->SetHintCheck([this](int X, int Y, std::string& hint, int& id) { GetCellHint(X, Y, hint, id); });
  } else {
    FShowGrid->SetHintCheck(nullptr);
  }
}

void TGridTable::SetVisible(bool value) {
  TBaseTable::SetVisible(value);
  // The pick window is hidden even when the table is being shown, so an old list does not come
  // back with it.
  if (FPickWin) FPickWin->SetVisible(false);
}

void TGridTable::OnEnter() {
  TBaseTable::OnEnter();
  // Goes back to the last cell only if row and column are both above 0. Each is checked against
  // the grid, which may have shrunk since; one out of range is skipped.
  if (FLastRow > 0 && FLastCol > 0 && FShowGrid) {
    if (FLastRow < FShowGrid->RowCount()) FShowGrid->SetRow(FLastRow);
    if (FLastCol < FShowGrid->ColCount()) FShowGrid->SetCol(FLastCol);
    FocusGrid();
  }
}

TGridRect TGridTable::MouseRange1() const { return TGridRect{FRangeCol1, FRangeRow1, FRangeCol2, FRangeRow2}; }

// -- Grid events ------------------------------------------------------------------------------------

void TGridTable::OnColumnMoved(int FromIndex, int ToIndex) {
  MoveField(FromIndex, ToIndex);
  FormView();
}

void TGridTable::OnClick() {
  if (!FShowGrid) return;
  // A press inside a range of several cells keeps the range (it may start a new selection).
  if (FEnabledRangeEdit && FMouseType == mcrSelectCell && FRangeRow1 >= 0 &&
      (FRangeCol1 != FRangeCol2 || FRangeRow1 != FRangeRow2)) {
    SetStatus();
    return;
  }
  const int row = FShowGrid->Row(), col = FShowGrid->Col();
  // A refused move ends here: no event is raised, no edit is posted and the range stays.
  if (!SetCurPos(row, col)) return;
  if (OnTextChange) OnTextChange(this, GetOrgData(row, col));
  const bool editable = !ReadOnly() && CanEditCell(row, col);
  FShowGrid->SetCanModify(editable);
  if (editable) {
    if (OnEnableEdit) OnEnableEdit(this);
  } else if (OnDisableEdit) {
    OnDisableEdit(this);
  }
  // Stores the edit of the cell being left. This works after the move because PostCell uses
  // FEditRow and FEditCol, kept when editing began, and not the current cell.
  PostCell();
  DoResetCell();
  SetStatus();
  // The pick button belongs to one cell and stays only if the click was on that cell.
  if (FPickBtn && (FPickCell.X != col || FPickCell.Y != row)) FPickBtn->SetVisible(false);
}

void TGridTable::OnGetDisplayText(int ACol, int ARow, std::string& Value) { Value = GetCellText(ARow, ACol); }

// Begins an edit. The cell and its stored text are kept, so posting without typing writes back the
// same text.
void TGridTable::OnGetEditText(int ACol, int ARow, std::string& Value) {
  FEditRow = ARow;
  FEditCol = ACol;
  FEditing = true;
  Value = GetOrgData(ARow, ACol);
  FEditText = Value;
}

void TGridTable::OnSetEditText(int, int, const std::string& Value) {
  if (OnTextChange) OnTextChange(this, Value);
  FEditText = Value;
  // While the editor is open the text is only remembered; it is posted when the editor has closed.
  if (FShowGrid && !FShowGrid->EditorMode()) PostCell();
}

void TGridTable::OnKeyDown(uint16_t& key, uint32_t shift) {
  if (key == VK_ESCAPE) {
    // Escape closes an open editor and nothing more; without one the window has it.
    const bool editing = FShowGrid && FShowGrid->EditorMode();
    // Cleared before the editor closes. If closing passes the text to OnSetEditText, PostCell
    // finds no edit under way and the typed text is dropped.
    FEditing = false;
    if (FShowGrid) FShowGrid->SetEditorMode(false);
    if (editing) key = 0;
    return;
  }
  if (key == VK_DELETE && !(FShowGrid && FShowGrid->EditorMode()) && BtnEnabled(4)) {
    DelSelectClick();
    if (OnSelectCell) OnSelectCell(this, -1, -1);
    return;
  }
  // Ctrl+F opens the find dialog of the grid, whatever the grid allows to edit.
  if (key == 'F' && (shift & ssCtrl) && !(shift & (ssShift | ssAlt)) && !(FShowGrid && FShowGrid->EditorMode())) {
    key = 0;
    return SearchClick();
  }
  // Copying is allowed in a read-only table, while paste and cut are not; those two keys then go
  // on to the base class.
  if (FEnabledRangeEdit && (shift & ssCtrl) && !(FShowGrid && FShowGrid->EditorMode())) {
    if (key == 'V' && !ReadOnly()) return PasteRangeClick();
    if (key == 'C') return CopyRangeClick();
    if (key == 'X' && !ReadOnly()) return CutRangeClick();
  }
  TBaseTable::OnKeyDown(key, shift);
}

void TGridTable::OnKeyPress(char32_t&) {}
void TGridTable::OnKeyUp(uint16_t&, TShiftState) {}

bool TGridTable::DrawRangeFocusRect(int, int) { return !FEnabledRangeEdit; }

void TGridTable::OnTopLeftChanged() {
  if (FPickBtn && FPickBtn->Visible()) PlacePickWin();
  if (FExtendCursor) FExtendCursor->hide();
  // Scrolling moves the bottom line to another row, so the row it leaves has to be painted with
  // its data again.
  if (FEnabledBottomLine && FShowGrid) FShowGrid->Invalidate();
  SynScrollPos();
}

void TGridTable::OnRowSized() {}

void TGridTable::OnGridResize() {}

void TGridTable::OnColSized() {
  if (FEnabledSaveColSize) SaveColumnWidths();
}

void TGridTable::GridEnter() {
  FInView = true;
  if (OnViewEnter) OnViewEnter(this);
}

void TGridTable::GridExit() {
  FInView = false;
  if (OnViewExit) OnViewExit(this);
}

void TGridTable::OnShowEditor() {}
void TGridTable::OnHideEditor() {}
void TGridTable::OnBeforeExit(bool&) {}

// -- Editing and clicks ------------------------------------------------------------------------------

bool TGridTable::DoubleClick(int row, int col) {
  SetCurPos(row, col);
  return false;
}

void TGridTable::MouseClick(int, int, TShiftState) {}

void TGridTable::CellClick(int row, int col, TShiftState Shift) {
  if (row > 0 && (Shift & ssLeft)) {
    // Ctrl, Shift or a click left of FClickSelectCol selects rows, provided multiple selection is
    // on.
    if (((Shift & (ssCtrl | ssShift)) || col < FClickSelectCol) && FEnMultiSelect) {
      if (EnableSelected(row, col)) {
        FEditing = false;
        if (FShowGrid) FShowGrid->SetEditorMode(false);
        if ((Shift & ssShift) && HaveSelected()) {
          UnSelectAll();
          // Here from is the larger row: after a selection at row 7, a Shift click on row 3
          // selects 7 down to 3. FLastSelectRow is not moved, so another Shift click extends from
          // row 7 again.
          const int from = std::max(FLastSelectRow, row), to = std::min(FLastSelectRow, row);
          for (int r = from; r >= to; --r) SetSelected(r, col);
          FormView();
        } else {
          SetSelected(row, col);
          FormView();
          if (OnSelectCell) OnSelectCell(this, row, -1);
          FLastSelectRow = row;
        }
      }
    } else if (!IsSelected(row, col) && UnSelectAll() > 0) {
      // A plain click outside the selection drops it, and the repaint is asked for only if
      // something was selected.
      FormView();
    }
  }
  MouseClick(row, col, Shift);
  if (FShowGrid) SetLastPos(FShowGrid->Row(), FShowGrid->Col());
}

void TGridTable::DataChanged(int row, int col) {
  FCellTexts.Clear();  // a change may reach other rows (totals, formulas)
  Variant result;
  const Variant args[] = {Variant(int32_t(row)), Variant(int32_t(col))};
  // The script is told of the change, but its answer is not used.
  CallMacroHook("ONCHANGED", args, result);
  SetCalculated(false);
}

void TGridTable::CellChange(int, int) {}

// FEditCol is a grid column, while the amendment log and the event take the translated one.
void TGridTable::AfterEditPost() { AfterPostCell(FEditRow, TransDisplayCol(FEditCol), FEditText, FEditOldText); }

// Callers come here only after the new text was stored, so the amendment log holds stored
// values only.
void TGridTable::AfterPostCell(int row, int col, const std::string& NewText, const std::string& OldText) {
  RecordAmendment(row, col, NewText, OldText, true);
  if (OnAfterPostCell) OnAfterPostCell(this, row, col, NewText, OldText);
}

// Begins an edit from code, without the editor. Nothing is stored yet; the next PostCell writes
// the text to the cell that is current now.
void TGridTable::EditCell(const std::string& txt) {
  FEditing = true;
  FEditText = txt;
  if (FShowGrid) {
    FEditRow = FShowGrid->Row();
    FEditCol = FShowGrid->Col();
  }
}

void TGridTable::PostCell() {
  // Storing can lead back here through OnClick or OnSetEditText, and without this guard the same
  // edit would be stored again from inside.
  if (InPostCell) return;
  InPostCell = true;
  auto lower = platform::ScopeExit([this] { InPostCell = false; });
  if (!FEditing) return;
  // The old text must be read before the store, as it is gone afterwards. If the store throws,
  // FEditing stays set and only the guard is lowered.
  FEditOldText = GetOrgData(FEditRow, FEditCol);
  // A refused store is no change: nothing is reported or recorded for it.
  const bool stored = UpdataCell(FEditRow, FEditCol, FEditText);
  FCellTexts.Clear();
  FStatRange = {-1, -1, -1, -1};
  if (stored) AfterEditPost();
  FEditing = false;
}

void TGridTable::DownFromView() {
  if (FShowGrid) FShowGrid->SetEditorMode(false);
}

// The script gets the translated column and the table's own answer as default. That default stands
// when no hook answers or the result is not a boolean.
bool TGridTable::EnableEditByScript(int row, int col, bool def) {
  Variant result;
  const Variant args[] = {Variant(int32_t(row)), Variant(int32_t(TransDisplayCol(col))), Variant(def)};
  if (!CallMacroHook("ENABLEEDIT", args, result)) return def;
  try {
    return result.AsBoolean();
  } catch (const std::exception&) {
    return def;
  }
}

// -- Rows --------------------------------------------------------------------------------------------

int TGridTable::GetRowCount() { return 0; }
int TGridTable::GetColCount() { return FFields.Count(); }
void TGridTable::SetRowCount(int) {}
void TGridTable::SetColCount(int) {}
// Adds to the list without clearing it. With no selection at this level, the current row stands
// for one.
void TGridTable::GetSelect(std::vector<int>& list) { list.push_back(FCurRow); }
bool TGridTable::EnableSelected(int, int) { return false; }
void TGridTable::SetSelected(int, int) {}
bool TGridTable::IsSelected(int, int) { return false; }

int32_t TGridTable::SelectAll() {
  UnSelectAll();
  int32_t count = 0;
  // Runs from the last row down to 1, leaving out row 0, and asks for each row through column 1.
  // The result counts the rows that could be selected.
  for (int row = RowCount(); row >= 1; --row) {
    if (EnableSelected(row, 1)) {
      SetSelected(row, 1);
      ++count;
    }
  }
  return count;
}

int32_t TGridTable::UnSelectAll() { return 0; }
TDataPacket* TGridTable::GetDataPacket(int, int) { return nullptr; }

TDataPacket* TGridTable::GetAmendRec(int, int col, int& MemoCol) {
  // The column is handed back even when there is no record.
  MemoCol = col;
  return nullptr;
}

// -- Stream and XML forms --------------------------------------------------------------------------

void TGridTable::SaveToStream(TStream& stream) const {
  SaveColumnWidths();
  TBaseTable::SaveToStream(stream);
  // The order is the base part, the column count, the columns and then the status bits.
  // LoadFromStream reads in the same order, so both must change together.
  StreamWriteInt(stream, FFields.Count());
  for (int i = 0; i < FFields.Count(); ++i) FFields.Items(i)->SaveToStream(stream);
  StreamWriteInt(stream, static_cast<int32_t>(FStatusSet));
}

void TGridTable::LoadFromStream(TStream& stream) {
  TBaseTable::LoadFromStream(stream);
  int32_t count = 0;
  StreamReadInt(stream, count);
  if (count < 0) throw EReadError();
  // The columns are read into a local list and swapped in once all is read, so a stream that
  // breaks off leaves the old columns and StatusSet in place, though the base part is already
  // loaded.
  TTableFieldList fields;
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<TTableField> field = NewField();
    field->LoadFromStream(stream);
    fields.Add(std::move(field));
  }
  int32_t statusSet = 0;
  StreamReadInt(stream, statusSet);
  FFields.Swap(fields);
  FStatusSet = static_cast<uint32_t>(statusSet);
}

void TGridTable::XMLEnCode(platform::XmlNode node) const {
  TBaseTable::XMLEnCode(node);
  platform::XmlNode list = XmlAddChild(node, "Fields");
  // Children are numbered from TTableField0 on, but XMLDecode takes the elements in document order
  // and does not look at their names.
  for (int i = 0; i < FFields.Count(); ++i)
    FFields.Items(i)->XMLEnCode(XmlAddChild(list, "TTableField" + std::to_string(i)));
  XmlWriteCardinal(node, "StatusSet", FStatusSet);
}

void TGridTable::XMLDecode(platform::XmlNode node) {
  TBaseTable::XMLDecode(node);
  // Without a Fields node this list stays empty, and the swap leaves the table with no columns.
  TTableFieldList fields;
  if (platform::XmlNode list = XmlFindChild(node, "Fields")) {
    for (platform::XmlNode child = list.FirstChild(); child; child = child.NextSibling()) {
      if (!child.IsElement()) continue;
      std::unique_ptr<TTableField> field = NewField();
      field->XMLDecode(child);
      fields.Add(std::move(field));
    }
  }
  uint32_t statusSet = 0;
  XmlReadCardinal(node, "StatusSet", statusSet);
  FFields.Swap(fields);
  FStatusSet = statusSet;
}

namespace {

// Copies of the source's columns made by `self`'s NewField.
void CopyColumns(TGridTable& self, const TGridTable& source, TTableFieldList& into) {
  for (int i = 0; i < source.Fields().Count(); ++i) {
    std::unique_ptr<TTableField> field = self.NewField();
    field->AssignFrom(*source.Fields().Items(i));
    into.Add(std::move(field));
  }
}

}  // namespace

// The columns and StatusSet of another grid table, copied before the base part.
void TGridTable::CopyLayoutFrom(const TDataPageBase* source) {
  SaveColumnWidths();
  // A source that is not a grid table leaves the columns as they are. The copies are complete
  // before the swap, so a failure midway changes nothing, and the table may even be its own
  // source.
  if (const auto* grid = dynamic_cast<const TGridTable*>(source)) {
    TTableFieldList fields;
    CopyColumns(*this, *grid, fields);
    FFields.Swap(fields);
    FStatusSet = grid->FStatusSet;
  }
}

void TGridTable::AssignFrom(const TDataPageBase* source) {
  CopyLayoutFrom(source);
  TBaseTable::AssignFrom(source);
}

void TGridTable::AssignStyle(const TDataPageBase* source) {
  CopyLayoutFrom(source);
  TBaseTable::AssignStyle(source);
}

// -- Export and find: GridExport.cpp and the find dialog of tables/ui ---------------------------------
