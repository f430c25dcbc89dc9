#include "biddata/model/GenTblBase.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/ForwardReadStream.h"
#include "base/core/text/NumberHelpers.h"
#include "doc/app/ClipperBoard.h"
#include "doc/model/Doc.h"
#include "biddata/model/BidLevels.h"
#include "biddata/model/ColumnPropertyEditor.h"
#include "biddata/model/DicTableManager.h"
#include "macro/lang/FuncTable.h"
#include "platform/text/AsciiCase.h"
#include "platform/objects/HandleTable.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/MeasureCanvas.h"

namespace {

// Live bid tables by the ID that window messages carry in place of a pointer, so that a
// message arriving after its table was freed finds nothing.
platform::THandleTable<TBaseTable, int32_t>& LiveTables() {
  static platform::THandleTable<TBaseTable, int32_t> live;
  return live;
}

// The item vector of a plain list (item i is what GetItem(i) answers, no list overrides it):
// walks over every row of a large table read it without a call per row.
struct TNorListItems : TNorDataList {
  static const std::vector<std::unique_ptr<TDataPacket>>& Of(const TNorDataList& list) {
    return list.*(&TNorListItems::FList);
  }
};

// Width in characters of a column made by SetMxColCount.
constexpr int kMxColWidth = 8;

int TextHeightOf(const IGridView& grid, std::string_view text) {
  TCanvas* canvas = MeasureCanvas(grid.Font());
  if (!canvas) return std::abs(grid.Font().Height == 0 ? 12 : grid.Font().Height);
  return canvas->TextHeight(text);
}

}  // namespace

bool BidDevelopeMode() { return RegSysIni().ReadBoolean("System", "Develope", false); }

int32_t RegisterBidPage(TBaseTable* page) { return LiveTables().Add(page); }

void UnregisterBidPage(int32_t id) { LiveTables().Remove(id); }

TBaseTable* FindBidPageByID(int32_t id) { return LiveTables().Find(id); }

TGenTblBase* FindBidTableByID(int32_t id) { return ObjectAs<TGenTblBase>(FindBidPageByID(id)); }

// -- Construction -------------------------------------------------------------------------------

TGenTblBase::TGenTblBase(TDoc* doc) : TAdvStrTblN(doc) {
  SetTableType(kTblGenTblBase);
  SetMinVersion(kBidTableVersion);
  LoadColorDef();
  StatusNames().emplace_back(kShowTotalRowStatus);
  SetHasCheckBox(false);
  SetStatusSetBit(0, true);
  SetHintStyle(THintStyle::hsDefault);
  SetAutoSplitCell(true);
  SetAutoRowHeight(true);
  SetShowCurrentRow(true);
  SetEnabledRangeEdit(true);
  SetDisRangeMove(false);
  InnerRecs()->SetNewRecordClass<TGenTblBaseRec>();
  FLiveID = RegisterBidPage(this);
}

TGenTblBase::~TGenTblBase() { UnregisterBidPage(FLiveID); }

TObject* TGenTblBase::CreateInstance(TObject* owner) { return new TGenTblBase(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TGenTblBase::NewRecord() {
  auto rec = std::make_unique<TGenTblBaseRec>();
  rec->SetColCount(MxColCount());
  return rec;
}

TGenTblBaseRec* TGenTblBase::TotalRec() {
  if (!FTotalRec) {
    // Made by the most derived NewRecord, so a resource table's total row is a resource row.
    std::unique_ptr<TStrRec> made = NewRecord();
    if (auto* rec = ObjectAs<TGenTblBaseRec>(made.get())) {
      made.release();
      FTotalRec.reset(rec);
    } else {
      FTotalRec = std::make_unique<TGenTblBaseRec>();
    }
  }
  return FTotalRec.get();
}

TGenTblBaseRec* TGenTblBase::BidRec(int32_t i) const { return ObjectAs<TGenTblBaseRec>(RecByIndex(i)); }

std::vector<TGenTblBaseRec*> TGenTblBase::BidRows() const {
  std::vector<TGenTblBaseRec*> rows;
  const int32_t n = RecCount();
  rows.reserve(static_cast<size_t>(n));
  // The rows of a table are of one class or a few: whether a class is a bid row class is
  // answered once per run of rows of that class, not for every row.
  // The walk is bound by fetching each row from memory: the rows a few steps ahead are asked
  // for while this one is looked at.
  const TDataList& list = List();
  const auto* plain = dynamic_cast<const TNorDataList*>(&list);
  const std::vector<std::unique_ptr<TDataPacket>>* items = plain ? &TNorListItems::Of(*plain) : nullptr;
  const TClassInfo* known = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    TDataPacket* item;
    if (items) {
      if (i + kRowsAhead < n) __builtin_prefetch((*items)[static_cast<size_t>(i + kRowsAhead)].get());
      item = (*items)[static_cast<size_t>(i)].get();
    } else {
      if (i + kRowsAhead < n) __builtin_prefetch(list.GetItem(i + kRowsAhead));
      item = list.GetItem(i);
    }
    if (!item) continue;
    const TClassInfo* cls = &item->ClassType();
    if (cls != known) {
      if (!item->Is<TGenTblBaseRec>()) continue;
      known = cls;
    }
    rows.push_back(static_cast<TGenTblBaseRec*>(item));
  }
  return rows;
}

// -- Introduced operations ------------------------------------------------------------------------

int32_t TGenTblBase::GetMxStartCol() { return ColCount(); }

bool TGenTblBase::EnWordBreak(int32_t) { return false; }

void TGenTblBase::CalcAutoRowHeight(int row) {
  IGridView* grid = ShowGrid();
  if (!grid || row < 0 || row >= grid->RowCount()) return;
  int h = grid->DefaultRowHeight();
  if (GetRowRec(row)) {
    for (int col = grid->ShowGrayCols(); col < grid->ColCount(); ++col) {
      const int dataCol = TransDisplayCol(col);
      if (!EnWordBreak(dataCol)) continue;
      h = std::max(h, MeasureCellHeight(row, col));
    }
  }
  grid->SetRowHeights(row, h);
}

// The text is measured as wide as the column plus both insets, in the normal font style, with
// the table's text flags; the cell asks for the default height, the measure plus both vertical
// insets, or at most MaxRowHeight (the client height less 20 once the text fills the grid).
int TGenTblBase::MeasureCellHeight(int row, int col) {
  IGridView* grid = ShowGrid();
  const int def = grid->DefaultRowHeight();
  TCanvas* canvas = MeasureCanvas(grid->Font());
  if (!canvas) return def;
  canvas->Font().Style = 0;
  TRect r{0, 0, grid->ColWidths(col) + 2 * OffSetH, def};
  const int measured = canvas->DrawText(GetDisplayData(row, col), r, static_cast<uint32_t>(TextFlag) | DT_CALCRECT);
  if (measured <= def) return def;
  if (measured >= grid->ClientHeight() - 20) return grid->ClientHeight() - 20;
  if (measured < MaxRowHeight) return measured + 2 * OffsetV;
  return MaxRowHeight;
}

void TGenTblBase::ClearTotalRec() {
  TGenTblBaseRec* total = TotalRec();
  for (int32_t c = 0; c < ColCount(); ++c) total->SetValue(c, std::string());
}

void TGenTblBase::CalcTotalRec() {
  ClearTotalRec();
  TGenTblBaseRec* total = TotalRec();
  const std::vector<TGenTblBaseRec*> rows = BidRows();
  for (int32_t c = 0; c < ColCount(); ++c) {
    if (!TotalCols.HasCol(c)) continue;
    total->SetValue(c, std::string());
    total->SetValue(c, BidNumberText(SumTopLevel(rows, c)));
  }
}

void TGenTblBase::CalcLevelTotals(int32_t col) {
  const std::vector<TGenTblBaseRec*> rows = BidRows();
  CalcBidLevelTotals(rows, col, [this](TGenTblBaseRec& rec) { BeforeSumRec(&rec); });
}

void TGenTblBase::ReCalcRecs() {}

void TGenTblBase::BeforeSumRec(TGenTblBaseRec*) {}

// -- Numbering, levels and recalculation ---------------------------------------------------------

// The tree numbering (rows numbered within their parent) and the level classification follow
// one rule for a row's kind and state: a row followed by a deeper one is a group, expanded when
// that row shows. When every row is a bid row both are done in one walk of the rows: a bill
// of hundreds of thousands of rows is renumbered after every load and every recalculation.
void TGenTblBase::ReSetLineNum() {
  std::vector<TGenTblBaseRec*> gathered;
  const std::vector<TGenTblBaseRec*>* finishing = std::exchange(FFinishingRows, nullptr);
  if (!finishing) gathered = BidRows();
  const std::vector<TGenTblBaseRec*>& rows = finishing ? *finishing : gathered;
  if (rows.size() == static_cast<size_t>(List().Count())) {
    NumberTreeRows(rows, finishing != nullptr);
  } else {
    if (finishing) ClearRowAttrs(rows);
    TAdvStrTblN::ReSetLineNum();
    ClassifyBidLevels(rows, MaxDeep);
  }
  NumberBidRows(rows);
}

void TGenTblBase::ClearRowAttrs(std::span<TGenTblBaseRec* const> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + kRowsAhead < rows.size()) PrefetchRowHead(rows[i + kRowsAhead]);
    rows[i]->ClearAttrs();
  }
}

void TGenTblBase::NumberTreeRows(std::span<TGenTblBaseRec* const> rows, bool clearAttrs) {
  FCurRow = -1;
  std::array<int32_t, kTreeLevels + 1> counters{};
  const bool numberRows = !FDisAutoLineNum;
  int32_t maxDeep = MaxDeep;
  const size_t n = rows.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + kRowsAhead < n) PrefetchRowHead(rows[i + kRowsAhead]);
    TGenTblBaseRec& rec = *rows[i];
    const auto slot = static_cast<size_t>(std::clamp(rec.deep, 0, kTreeLevels));
    ++counters[slot];
    std::fill(counters.begin() + static_cast<ptrdiff_t>(slot) + 1, counters.end(), 0);
    if (numberRows) rec.row = counters[slot];
    if (rec.deep > maxDeep) maxDeep = rec.deep;
    ClassifyBidRow(rec, i + 1 < n ? rows[i + 1] : nullptr);
    if (clearAttrs) rec.ClearAttrs();
  }
  MaxDeep = maxDeep;
  RowsChanged();
}

void TGenTblBase::NumberBidRows(std::span<TGenTblBaseRec* const>) {}

TDataShow TGenTblBase::TogExpandStatus(TStrRec* rec) {
  const int32_t index = RecIndex(rec);
  return index < 0 ? dsNone : TogExpandStatusAt(index);
}

TDataShow TGenTblBase::TogExpandStatusAt(int32_t index) {
  TStrRec* rec = RecByIndex(index);
  if (!rec) return dsNone;
  rec->status = rec->status == dsExpand ? dsClose : dsExpand;
  const bool close = rec->status == dsClose;
  for (int32_t i = index + 1; i < RecCount(); ++i) {
    TStrRec* next = RecByIndex(i);
    if (next->deep <= rec->deep) break;
    if (close) next->Hide();
    else next->Show();
  }
  RowsChanged();
  return rec->status;
}

void TGenTblBase::ReCalcTable() {
  ReSetLineNum();
  ReCalcRecs();
  if (AutoCalcTotal) CalcTotalRec();
}

void TGenTblBase::MouseClick(int row, int col, TShiftState shift) {
  if (!ReadOnly() && FirstColExpand && col == 0 && row > 0) {
    if (auto* rec = ObjectAs<TGenTblBaseRec>(GetRowRec(row))) {
      const bool toggle = rec->status != dsNormal;
      if (toggle) {
        TogExpandStatus(rec);
        FormView();
      }
      if (IGridView* grid = ShowGrid()) grid->SetRow(row);
      ReSetCurPos();
      CurRec = rec;
      if (toggle) return;
    }
  }
  TAdvStrTblN::MouseClick(row, col, shift);
}

// -- Cells -----------------------------------------------------------------------------------------

int TGenTblBase::TotalGridRow() { return RowCount() + 2; }

bool TGenTblBase::EnableEdit(int, int) { return BidDevelopeMode(); }

bool TGenTblBase::UpdataCell(int row, int col, const std::string& text) {
  if (ShowTotalRow && row == TotalGridRow()) {
    TotalRec()->SetValue(TransDisplayCol(col), text);
    return true;
  }
  return TAdvStrTblN::UpdataCell(row, col, text);
}

bool TGenTblBase::SetCurPos(int row, int col) {
  const bool moved = TAdvStrTblN::SetCurPos(row, col);
  // The main window is told the text of the new current cell; it has no use for it.
  if (TBidMainWindowHook hook = Bindings().Get<BBidMainWindowHook>()) hook(WM_BIDCURCELL, 1, GetDisplayData(row, col));
  return moved;
}

void TGenTblBase::DictionaryKey(std::string& name, std::string& typeName) {
  TDataPageBase* page = OwnerTable() ? static_cast<TDataPageBase*>(OwnerTable()) : this;
  name = page->TableName;
  typeName = std::string(GlobalObjManager().TableTypeNameOf(page->ClassType()));
}

std::string TGenTblBase::GetDisplayData(int row, int col) {
  if (ShowTotalRow && row == TotalGridRow()) return TotalRec()->GetDspValue(TransDisplayCol(col));
  TStrRec* shown = GetRowRec(row);
  if (auto* rec = ObjectAs<TGenTblBaseRec>(shown)) {
    std::string name, typeName;
    DictionaryKey(name, typeName);
    const int dataCol = TransDisplayCol(col);
    if (const std::string* text = FDicCache.Translate(DicTableManager(), name, typeName, dataCol, rec->GetValue(dataCol)))
      return *text;
  }
  return TAdvStrTblN::GetDisplayData(row, col);
}

bool TGenTblBase::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  if (ShowTotalRow && row == TotalGridRow()) {
    font = 0;
    back = kTotalRowBackColor;
    return true;
  }
  if (col >= 1 && ShowCurrentRow() && row == CurRow() && GetRowRec(row)) {
    font = 0xFFFFFF;
    back = kBidCurrentRowBackColor;
    return true;
  }
  return TAdvStrTblN::GetDisplayColor(row, col, font, back);
}

bool TGenTblBase::GetCustomDisplayColor(int row, int col, bool answer, TColor& back, TColor& font) {
  auto* rec = ObjectAs<TGenTblBaseRec>(GetRowRec(row));
  if (!rec || col < 0) return answer;
  if (rec->CellCount() < col + 1) rec->SetCellCount(col + 1);
  const TCellAttribs* attribs = std::as_const(*rec).GetCellAttribs(TransDisplayCol(col));
  if (!attribs) return answer;
  bool changed = false;
  if (attribs->BackColor != kNoBackColor) {
    back = static_cast<TColor>(attribs->BackColor);
    changed = true;
  }
  if (attribs->FontColor != kNoFontColor) {
    font = static_cast<TColor>(attribs->FontColor);
    changed = true;
  }
  if (attribs->FontSize != kNoFontSize) FCellFontSize = attribs->FontSize;
  return answer || changed;
}

// -- Columns -----------------------------------------------------------------------------------------

void TGenTblBase::SetMxColCount(int32_t n) {
  const int32_t start = GetMxStartCol();
  const int32_t target = start + n;
  TTableFieldList& fields = Fields();
  if (fields.Count() > target) {
    // The list frees from the end only by being rebuilt without the last columns.
    TTableFieldList kept;
    for (int i = 0; i < std::max(target, 0); ++i) {
      std::unique_ptr<TTableField> copy = NewField();
      copy->AssignFrom(*fields.Items(i));
      kept.Add(std::move(copy));
    }
    fields.Swap(kept);
  }
  while (fields.Count() < target) {
    const std::string label = "第" + std::to_string(fields.Count() - start + 1) + "列";
    AddField(kMxColWidth, label, label, tdaRight);
  }
  const int32_t cells = MxColCount();
  for (TGenTblBaseRec* rec : BidRows()) rec->SetColCount(cells);
}

std::string TGenTblBase::SetFieldLabelEx(int col, const std::string& label) {
  if (col < 0 || col >= ColCount()) return {};
  return SetFieldLabel(col, label);
}

int TGenTblBase::SetFieldWidthEx(int col, int width) {
  if (col < 0 || col >= ColCount()) return -1;
  return SetFieldWidth(col, width);
}

TDataAlign TGenTblBase::SetFieldAlignEx(int col, TDataAlign align) {
  if (col < 0 || col >= ColCount()) return tdaLeft;
  return SetFieldAlign(col, align);
}

void TGenTblBase::SetFieldOption(int col, const std::string& label, int width, TDataAlign align) {
  if (col < 0 || col >= ColCount()) return;
  SetFieldLabel(col, label);
  SetFieldAlign(col, align);
  SetFieldWidth(col, width);
}

int TGenTblBase::GetDisColByCol(int col) {
  for (int i = 0; i < ColCount(); ++i)
    if (TransDisplayCol(i) == col) return i;
  return -1;
}

TGenTblBaseRec* TGenTblBase::FindRecByGuid(std::string_view guid) {
  for (TGenTblBaseRec* rec : BidRows())
    if (rec->PUniqID() && rec->UniqIDStr() == guid) return rec;
  return nullptr;
}

std::string TGenTblBase::GetTotalValue(int col) {
  if (col < 0 || col >= ColCount()) return {};
  return TotalRec()->GetValue(col);
}

int32_t TGenTblBase::GetRecEndPos(int32_t index) { return BidRecEndPos(BidRows(), index); }

void TGenTblBase::TakeChildCopies(const TStrRec* parent) {
  TRecList fresh;
  if (parent) {
    fresh.reserve(parent->childs.size());
    for (const std::unique_ptr<TStrRec>& child : parent->childs) {
      std::unique_ptr<TDataPacket> copy = child->Clone();
      if (auto* rec = ObjectAs<TStrRec>(copy.get())) {
        copy.release();
        fresh.emplace_back(rec);
      }
    }
  }
  ReplaceRecords(fresh, 0);
}

// -- Drawing ---------------------------------------------------------------------------------------

namespace {

// The grid's fixed colour as the bid tables paint it, and the current-fixed-cell colour.
constexpr TColor kBidFixedColor = 0xF0F0F0;

// A colour moved toward white (amount > 0) or black (amount < 0) by |amount| of the way.
TColor AdjustColor(TColor c, double amount) {
  auto channel = [&](int shift) {
    const int v = static_cast<int>((c >> shift) & 0xFF);
    const int to = amount > 0 ? 255 : 0;
    return static_cast<TColor>(v + (to - v) * std::abs(amount) + 0.5) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

void TGenTblBase::OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) {
  try {
    IGridView* grid = ShowGrid();
    if (grid && (state & gdFixed)) {
      DrawFixedCell(canvas, *grid, col, row, rect);
      return;
    }
    if (grid && CacheRow != row) {
      if (row < FPaintMeasuredFrom || row > FPaintMeasuredTo) CalcAutoRowHeight(row);
      CacheRow = row;
    }
    TStrRec* rec = GetRowRec(row);
    if (grid && rec && EnWordBreak(TransDisplayCol(col))) {
      TColor font = clBlack, back = clWhite;
      if (rec->Selected) {
        font = clWhite;
        back = 0xFF0000;
      } else {
        GetDisplayColor(row, col, font, back);
      }
      canvas.Brush().Color = back;
      canvas.Brush().Style = bsSolid;
      canvas.Font().Color = font;
      canvas.FillRect(rect);
      const std::string text = GetDisplayData(row, col);
      TRect measure{rect.Left + OffSetH, rect.Top, rect.Right - OffSetH, rect.Bottom};
      const int h = canvas.DrawText(text, measure, static_cast<uint32_t>(TextFlag) | DT_CALCRECT);
      TRect box{rect.Left + OffSetH, rect.Top + std::max(0, (rect.Height() - h) / 2), rect.Right - OffSetH,
                rect.Bottom};
      canvas.Brush().Style = bsClear;
      canvas.DrawText(text, box, static_cast<uint32_t>(TextFlag));
      return;
    }
  } catch (const std::exception&) {
    // Drawing never throws out of a paint: the cell gets the inherited drawing.
  }
  TAdvStrTblN::OnDrawCell(canvas, col, row, rect, state);
}

void TGenTblBase::OnBeforePaint() {
  TAdvStrTblN::OnBeforePaint();
  FPaintMeasuredFrom = 0;
  FPaintMeasuredTo = -1;
  try {
    IGridView* grid = ShowGrid();
    if (!grid) return;
    // Rows are measured from the top row down until they fill the client area; a row that grows
    // pushes the later ones out, so the walk uses the heights as they become. The cells of these
    // rows need no second measure while they are drawn.
    int used = 0;
    for (int row = 0; row < grid->FixedRows() && row < grid->RowCount(); ++row) used += grid->RowHeights(row) + 1;
    const int top = std::max(grid->TopRow(), grid->FixedRows());
    FPaintMeasuredFrom = top;
    for (int row = top; row < grid->RowCount() && used < grid->ClientHeight(); ++row) {
      CalcAutoRowHeight(row);
      FPaintMeasuredTo = row;
      used += grid->RowHeights(row) + 1;
    }
  } catch (const std::exception&) {
    // Measuring never throws out of a paint: the cells measure themselves as they are drawn.
  }
}

void TGenTblBase::DrawFixedCell(TCanvas& canvas, IGridView& grid, int col, int row, const TRect& rect) {
  const TRect frame{rect.Left - 1, rect.Top - 1, rect.Right + 1, rect.Bottom + 1};
  const bool current = IdCurFixedCell() && (row == CurRow() || col == CurCol());
  const TColor to = current ? CurFixedColor() : kBidFixedColor;
  const TColor from = current ? AdjustColor(CurFixedColor(), -0.25) : AdjustColor(kBidFixedColor, 0.25);
  QLinearGradient gradient(0, rect.Top, 0, rect.Bottom);
  gradient.setColorAt(0, ToQColor(from));
  gradient.setColorAt(1, ToQColor(to));
  canvas.Painter().fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), gradient);
  canvas.Brush().Color = clSilver;
  canvas.FrameRect(frame);
  canvas.Pen().Color = clBlack;
  if (col == grid.FixedCols() && grid.ShowGrayCols() < grid.FixedCols()) canvas.Line(rect.Left, rect.Top, rect.Left, rect.Bottom);
  if (row == grid.FixedRows() && grid.ShowGrayRows() < grid.FixedRows()) canvas.Line(rect.Left, rect.Top, rect.Right, rect.Top);
  uint32_t flags = DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX;
  if (row < TitleRows()) {
    flags |= DT_CENTER;
  } else {
    const TDataAlign align = GetFieldAlign(row, col);
    flags |= align == tdaMid ? DT_CENTER : align == tdaRight ? DT_RIGHT : DT_LEFT;
  }
  const std::string text = GetDisplayData(row, col);
  TRect measure{rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom};
  const int h = canvas.DrawText(text, measure, (flags & ~DT_VCENTER) | DT_CALCRECT);
  TRect box{rect.Left + 2, rect.Top + std::max(0, (rect.Height() - h) / 2), rect.Right - 2, rect.Bottom};
  canvas.Brush().Style = bsClear;
  canvas.DrawText(text, box, flags & ~DT_VCENTER);
}

std::string TGenTblBase::OnGetHintsStr(int row, int col) {
  std::string hint;
  if (auto* rec = ObjectAs<TGenTblBaseRec>(GetRowRec(row)))
    if (const TCellAttribs* attribs = std::as_const(*rec).GetCellAttribs(TransDisplayCol(col));
        attribs && !attribs->HintStr.empty())
      hint = attribs->HintStr;
  return hint;
}

// -- View and popup menu ------------------------------------------------------------------------------

void TGenTblBase::SetViewTitle() {
  TAdvStrTblN::SetViewTitle();
  IGridView* grid = ShowGrid();
  if (!grid) return;
  grid->SetDefaultRowHeight(19);
  grid->SetRowHeights(0, 30);
  MaxRowHeight = 20 * TextHeightOf(*grid, "ABC") + OffsetV;
  grid->SetRowCount(std::max(RecCount() + 2, kBidMinGridRows));
}

std::unique_ptr<TTablePopupMenu> TGenTblBase::CreatePopMenu() {
  if (!BidDevelopeMode()) return nullptr;
  auto menu = std::make_unique<TTablePopupMenu>();
  struct Item {
    int32_t Tag;
    const char* Caption;
    bool Visible;
  };
  static constexpr Item kItems[] = {
      {BMT_INSERT, "插入", true},        {BMT_DELETE, "删除", true},         {BMT_APPEND, "添加", true},
      {BMT_ADDCHILD, "添加子项", true},  {BMT_HIDDEN5, "", false},           {BMT_TABLESTYLE, "设置表格风格", true},
      {BMT_COLSTYLE, "设置列风格", true}, {BMT_HIDDEN8, "", false},          {BMT_SEPARATOR, "-", true},
      {BMT_CUT, "剪切(&T)", true},       {BMT_COPY, "复制(&C)", true},       {BMT_PASTE, "粘贴(&P)", true},
  };
  for (const Item& item : kItems) AddMenuItem(menu.get(), item.Tag, item.Caption, item.Visible);
  return menu;
}

void TGenTblBase::MenuPopup(TTablePopupMenu* sender) {
  if (!sender) return;
  auto enable = [sender](int32_t tag, bool on) {
    if (TTableMenuItem* item = sender->Items.FindByTag(tag)) item->Enabled = on;
  };
  const bool current = CurRec != nullptr;
  const bool canDelete = current && BtnEnabled(4);
  const bool selected = HaveSelected();
  enable(BMT_INSERT, current);
  enable(BMT_DELETE, canDelete);
  enable(BMT_ADDCHILD, canDelete);
  enable(BMT_CUT, selected);
  enable(BMT_COPY, selected);
  enable(BMT_PASTE, ClipperBoard().GetObjCount(kSystemClipboardFormat) >= 1);
}

void TGenTblBase::PopMenuClick(TTableMenuItem* sender) {
  SetChanged(true);
  switch (sender->Tag) {
    case BMT_INSERT:
      if (Insert()) FormView();
      break;
    case BMT_DELETE:
      if (Delete()) FormView();
      break;
    case BMT_APPEND:
      if (AppendLine()) {
        ReSetLineNum();
        FormView();
      }
      break;
    case BMT_ADDCHILD:
      if (InsertSubRecord()) {
        ReSetLineNum();
        FormView();
      }
      break;
    case BMT_TABLESTYLE: SetStyle(); break;
    case BMT_COLSTYLE: EditColumnStyle(); break;
    case BMT_CUT: CutClick(); break;
    case BMT_COPY: CopyClick(); break;
    case BMT_PASTE: PasteClick(); break;
    default: break;
  }
}

void TGenTblBase::EditColumnStyle() {
  const int dataCol = TransDisplayCol(CurCol());
  TTableField* field = GetFieldByID(dataCol);
  TColumnOptions options;
  options.DataType = 0;
  options.DisXsDec = 2;
  options.IsDj = false;
  options.AutoSum = TotalCols.HasCol(dataCol);
  if (!EditColumnProperties(false, true, field, options)) return;
  if (options.AutoSum) TotalCols.Add(std::to_string(dataCol));
  else TotalCols.Remove(std::to_string(dataCol));
  SetCalculated(false);
  ReCalc();
  SetViewTitle();
  FormView();
}

// -- Messages and script ------------------------------------------------------------------------------

int32_t TGenTblBase::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  switch (message.msg) {
    case DM_WHOAMI: message.obj = this; return 0;
    case BTM_LOCATE: {
      TGenTblBaseRec* rec = ObjectAs<TGenTblBaseRec>(message.obj);
      if (!rec) rec = FindRecByGuid(message.sp1);
      if (TDoc* doc = ParentDoc()) doc->PostMessageToForm(WM_SHOWTABLE, 0, FLiveID);
      if (rec) {
        if (!rec->Showable()) ShowLevel(rec->deep);
        if (IGridView* grid = ShowGrid()) {
          grid->SetRow(0);
          grid->SetCol(0);
        }
        const int col = GetDisplayNum(static_cast<int>(message.p1)) >= 0 && message.p1 >= 0 &&
                                message.p1 < ColCount()
                            ? static_cast<int>(message.p1)
                            : 1;
        GotoRec(rec, 0, col);
      } else if (!message.sp2.empty()) {
        if (TGenTblBaseRec* other = FindRecByGuid(message.sp2)) {
          if (IGridView* grid = ShowGrid()) {
            grid->SetRow(0);
            grid->SetCol(0);
          }
          GotoRec(other, 0, 0);
        }
      }
      return 0;
    }
    case BTM_GOTO: {
      TGenTblBaseRec* rec = ObjectAs<TGenTblBaseRec>(message.obj);
      if (!rec) rec = FindRecByGuid(message.sp1);
      if (rec) GotoRec(rec, 0, static_cast<int>(message.p1));
      return 0;
    }
    case BTM_STYLECHANGED: ShowTotalRow = GetStatusSetBit(1); return 0;
    default: return TAdvStrTblN::DispatchMsg(sender, message);
  }
}

bool TGenTblBase::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  using T = TGenTblBase;
  using E = TMacroFuncEntry<T>;
  // The names are matched as written.
  static const E kFuncs[] = {
      {"YOUFUNC1", 0, 0, [](T&, TVarList&, Variant& v) { v = Variant(0); }},
      {"SetMxCols", 1, 1, [](T& t, TVarList& p, Variant& v) {
         t.SetColCount(p[0].AsInteger());  // the table engine's writer does nothing
         v = Variant(t.ColCount());
       }},
      {"GetTotal", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetTotalValue(p[0].AsInteger())); }},
      {"GETRECENDPOS", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetRecEndPos(p[0].AsInteger())); }},
      // The child lines of a row (the mix of a resource, the materials of a reviewed item),
      // for data-source macros: their number, and GetValue of one of them (from 0).
      {"RECCHILDCOUNT", 1, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = t.RecByIndex(p[0].AsInteger());
         v = Variant(int32_t(rec ? rec->childs.size() : 0));
       }},
      {"RECCHILDFORMULAS", 3, 3, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = t.RecByIndex(p[0].AsInteger());
         const int32_t k = p[1].AsInteger();
         const bool found = rec && k >= 0 && static_cast<size_t>(k) < rec->childs.size() && rec->childs[size_t(k)];
         v = Variant(found ? rec->childs[size_t(k)]->GetValue(p[2].AsInteger()) : std::string());
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, params, value) || TAdvStrTblN::ExpGetFunc(name, params, value);
}

bool TGenTblBase::ExpGetValue(const std::string& name, Variant& value) {
  if (name == "V1" || name == "V2") {
    value = Variant(static_cast<uint8_t>(name == "V1" ? 1 : 2));
    return true;
  }
  return TAdvStrTblN::ExpGetValue(name, value);
}

// -- Stream form and copies ------------------------------------------------------------------------------

void TGenTblBase::SaveToStream(TStream& stream) const {
  TAdvStrTblN::SaveToStream(stream);
  // The total row is made on first use by the most derived NewRecord; saving makes it too.
  const_cast<TGenTblBase*>(this)->TotalRec()->SaveToStream(stream);
  StreamWriteBool(stream, ShowTotalRow);
  StreamWriteBool(stream, AutoCalcTotal);
  StreamWriteBool(stream, FirstColExpand);
  TotalCols.SaveToStream(stream);
}

bool PeekStoredTableType(TStream& stream, const std::string& fileID, int32_t& type) {
  if (dynamic_cast<TForwardReadStream*>(&stream)) return false;
  const int64_t start = stream.Position();
  bool found = false;
  try {
    std::string text;
    int32_t number = 0;
    StreamReadStr(stream, text);
    if (text == fileID) {
      StreamReadInt(stream, number);  // version
      StreamReadStr(stream, text);    // page name
      StreamReadInt(stream, number);  // attribute
      StreamReadStr(stream, text);    // table name
      StreamReadInt(stream, number);  // status bits
      StreamReadInt(stream, type);
      found = true;
    }
  } catch (const EReadError&) {
    found = false;
  }
  stream.SetPosition(start);
  return found;
}


void TGenTblBase::LoadFromStream(TStream& stream) {
  // Several bid table classes share one FileID, so the tag cannot tell their files apart; the
  // table type each stores can. Another class's file is refused before anything is read.
  int32_t storedType = 0;
  if (PeekStoredTableType(stream, Head.FileID, storedType) && storedType != TableType())
    throw EReadError("错误的文件类型");
  TAdvStrTblN::LoadFromStream(stream);
  // The table's own part is read into temporaries and taken over only when complete.
  std::unique_ptr<TStrRec> made = NewRecord();
  auto* total = ObjectAs<TGenTblBaseRec>(made.get());
  if (!total) throw EReadError("错误的文件类型");
  total->LoadFromStream(stream);
  bool showTotal = false, autoCalc = false, firstColExpand = true;
  StreamReadBool(stream, showTotal);
  StreamReadBool(stream, autoCalc);
  StreamReadBool(stream, firstColExpand);
  TTotalCols cols = TotalCols;
  if (LoadingVer() > 2001) cols.LoadFromStream(stream);
  made.release();
  FTotalRec.reset(total);
  ShowTotalRow = showTotal;
  AutoCalcTotal = autoCalc;
  FirstColExpand = firstColExpand;
  TotalCols = std::move(cols);
}

void TGenTblBase::AssignFrom(const TDataPageBase* source) {
  TAdvStrTblN::AssignFrom(source);
  const auto* from = ObjectAs<TGenTblBase>(source);
  if (!from || from == this) return;
  TotalRec()->AssignFrom(const_cast<TGenTblBase*>(from)->TotalRec());
  ShowTotalRow = from->ShowTotalRow;
  AutoCalcTotal = from->AutoCalcTotal;
  FirstColExpand = from->FirstColExpand;
  TotalCols.SetText(from->TotalCols.Text());
}
