// The column filters of the general row table: the filter records, the filter row of the grid
// and the filtering pass.
#include <algorithm>
#include <array>

#include "base/core/text/TextHelpers.h"
#include "platform/text/AsciiCase.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/gen/GenTableUi.h"
#include "tables/grid/GridView.h"

namespace {
constexpr const char* kYes = "是";
constexpr const char* kNo = "否";
constexpr int kPickList = 1;
constexpr int kPickDialog = 3;
}  // namespace

void TGenStrtbl::SetDefColStyles() {
  for (int32_t col : {kGenColXmmc1, kGenColXmmc2}) AddFilterCol(col, col, kFilterValueList);
  for (int32_t col : {kGenColCs1, kGenColCs2, kGenColAmount}) AddFilterCol(col, col, kFilterCondition);
}

int32_t TGenStrtbl::AddFilterCol(int32_t col, int32_t colHz, int32_t valType) {
  auto filter = std::make_unique<TFilterColData>();
  filter->Col = col;
  filter->ColHz = colHz;
  filter->ValType = valType;
  FFilters.push_back(std::move(filter));
  return static_cast<int32_t>(FFilters.size()) - 1;
}

TFilterColData* TGenStrtbl::GetFilterCol(int32_t colHz) const {
  for (const auto& f : FFilters)
    if (f->ColHz == colHz) return f.get();
  return nullptr;
}

int32_t TGenStrtbl::GetFilterValType(int32_t colHz) const {
  const TFilterColData* f = GetFilterCol(colHz);
  return f ? f->ValType : 0;
}

bool TGenStrtbl::IsFilterRow(int row) const {
  return !FFilters.empty() && FEnFilterRow && AddTitleRows() >= 1 && row == TitleRows() - 1;
}

void TGenStrtbl::SetEnFilterRow(bool on) {
  if (on == FEnFilterRow) return;
  FEnFilterRow = on;
  if (FShowGrid) {
    SetTitleRows(GetMultTitleRows());
    SetViewTitle();
    FormView();
  }
}

void TGenStrtbl::FillFilterList(TFilterColData& filter) {
  if (filter.ValueCount() > 0 && !FAlwaysGetPickFilter) return;
  FAlwaysGetPickFilter = false;
  std::vector<uint8_t> given(static_cast<size_t>(filter.ValueCount()), 0);
  for (int32_t i = 0; i < RecCount(); ++i) {
    TGenStrRec* rec = GenRec(i);
    if (rec->HasRowFlag(kRowNeverShown)) continue;
    const std::string text = TrimStr(rec->GetValue(filter.Col));
    if (text.empty()) continue;
    int32_t at = filter.IndexOfValue(text);
    if (at < 0) {
      at = filter.AddValue(text);
      given.insert(given.begin() + at, 1);
    } else {
      given[static_cast<size_t>(at)] = 1;
    }
  }
  for (int32_t i = filter.ValueCount() - 1; i >= 0; --i)
    if (!given[static_cast<size_t>(i)]) filter.DeleteValue(i);
}

// -- The filtering pass --------------------------------------------------------------------------

namespace {
std::string_view TrimmedView(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

// The text of a column: the stored member for the text columns, else GetValue into `buffer`.
std::string_view ColumnText(const TGenStrRec& rec, int32_t col, std::string& buffer) {
  switch (col) {
    case kGenColXh: return rec.xh;
    case kGenColXmmc1: return rec.xmmc1;
    case kGenColXmmc2: return rec.xmmc2;
    case kGenColAmount: return rec.jss;
    case kGenColRemark: return rec.bz;
    default: buffer = rec.GetValue(col); return buffer;
  }
}

int FilterCost(const TFilterColData& f) {
  if (f.ValType == kFilterValueList && f.ChkList) return 0;
  return f.ValType == kFilterCondition ? 1 : 2;
}

// Pattern generations run 1..kMaxFilterGen (as many as a row's result mark holds), then anew.
constexpr uint32_t kMaxFilterGen = (1u << 30) - 1;

// A row's level and kind as a pass keeps them, and whether the pass hid it.
constexpr uint8_t kFilterShapeLevel = 0x0F;
constexpr uint8_t kFilterShapeData = 0x10;
constexpr uint8_t kFilterShapeTotal = 0x20;
constexpr uint8_t kFilterShapeHidden = 0x40;
static_assert(kMaxRecDeep <= kFilterShapeLevel);

uint8_t FilterShape(const TGenStrRec& rec) {
  const auto level = static_cast<uint8_t>(std::clamp(rec.deep, 1, kMaxRecDeep));
  if (rec.rtype == dtSubTotal || rec.rtype == dtTotal) return level | kFilterShapeTotal;
  return rec.rtype == dtData ? level | kFilterShapeData : level;
}
}  // namespace

// Each condition is read once (and kept while its text stays), and each row's text with its
// lower-cased form and initials (or its number) is kept until the text changes, so a pass does
// no parsing. All filters must pass, so they are tested cheapest first.
const std::vector<TGenStrtbl::TActiveFilter>& TGenStrtbl::ActiveFilters() {
  if (FFilterCaches.size() != FFilters.size()) FFilterCaches.resize(FFilters.size());
  const size_t rows = static_cast<size_t>(RecCount());
  std::vector<TActiveFilter>& active = FActiveFilters;
  active.clear();
  for (size_t i = 0; i < FFilters.size(); ++i) {
    const TFilterColData& f = *FFilters[i];
    if (f.Filter.empty()) continue;
    TFilterCache& cache = FFilterCaches[i];
    const bool condition = f.ValType == kFilterCondition;
    if (cache.Keys.Numbers() != condition || cache.Col != f.Col) {
      cache.Col = f.Col;
      cache.Keys = TFilterRowKeys(condition);
      cache.Condition.reset();
      cache.Pattern.clear();
      cache.Gen = cache.Gen % kMaxFilterGen + 1;
    }
    if (condition) {
      const std::string label = f.FilterLabel();
      if (!cache.Condition || cache.Condition->Label() != label) {
        cache.Condition = std::make_unique<TFilterCondition>(label);
        cache.Gen = cache.Gen % kMaxFilterGen + 1;
      }
    } else if (!(f.ValType == kFilterValueList && f.ChkList)) {
      std::string pattern = platform::LowerCaseAscii(f.Filter);
      if (pattern != cache.Pattern) {
        cache.Pattern = std::move(pattern);
        cache.Gen = cache.Gen % kMaxFilterGen + 1;
      }
    }
    if (cache.Keys.Count() < rows) cache.Keys.Resize(rows);
    cache.Keys.Compact();
    active.push_back({&f, &cache, !(f.ValType == kFilterValueList && f.ChkList)});
  }
  std::stable_sort(active.begin(), active.end(), [](const TActiveFilter& a, const TActiveFilter& b) {
    return FilterCost(*a.Filter) < FilterCost(*b.Filter);
  });
  return active;
}

// The row's result from its kept text: kept with the text until the text, the pattern or the
// condition changes.
inline bool TGenStrtbl::KeptResult(TFilterCache& cache, size_t at) {
  TFilterRowKeys& keys = cache.Keys;
  bool result = false;
  if (keys.Known(at, cache.Gen, result)) return result;
  if (cache.Condition) {
    if (!cache.Condition->Compares(keys.Number(at), result)) result = cache.Condition->Passes(keys.Text(at));
  } else {
    result = MatchTextKey(cache.Pattern, keys.Lower(at), keys.Initials(at), ' ');
  }
  keys.SetResult(at, cache.Gen, result);
  return result;
}

bool TGenStrtbl::PassesFilter(const TActiveFilter& active, TGenStrRec* rec, int32_t row, bool fresh) {
  const TFilterColData& filter = *active.Filter;
  TFilterCache& cache = *active.Cache;
  TFilterRowKeys& keys = cache.Keys;
  const auto at = static_cast<size_t>(row);
  if (fresh || !keys.Current(at)) {
    std::string buffer;
    keys.Keep(at, TrimmedView(ColumnText(rec ? *rec : *FFilterRows[at], filter.Col, buffer)));
  }
  if (filter.ValType == kFilterValueList && filter.ChkList) {
    const int32_t i = filter.IndexOfValue(keys.Text(at));
    return i >= 0 && filter.Ticked(i);
  }
  return KeptResult(cache, at);
}

bool TGenStrtbl::RecPassFilters(TGenStrRec* rec) {
  const int32_t row = RecIndex(rec);
  if (row < 0) return true;
  for (const TActiveFilter& f : ActiveFilters())
    if (!PassesFilter(f, rec, row, true)) return false;
  return true;
}

TGenStrtbl::TFilterRowsState TGenStrtbl::CurrentFilterState() const {
  return {&List(), RowsVersion(), TGenStrRec::EditCount(), RecCount()};
}

void TGenStrtbl::ApplyFilters() {
  std::array<int32_t, kMaxRecDeep + 2> counters{};
  const int32_t n = RecCount();
  bool anyHidden = false;
  const std::vector<TActiveFilter>& active = ActiveFilters();
  // Unless a row may have changed since the last pass, the pass reads what it kept of the rows
  // and writes only the rows whose mark changes.
  const bool fresh = !(FFilterState == CurrentFilterState());
  std::vector<TDataPacket*>& items = FFilterItems;
  std::vector<TGenStrRec*>& rows = FFilterRows;
  std::vector<uint8_t>& shapes = FFilterShapes;
  if (fresh) {
    // A row a filter does not test in this pass (an earlier one failed, or the filter is off)
    // keeps a text that may be stale: it is read again before that filter uses it.
    for (TFilterCache& cache : FFilterCaches) cache.Keys.Unverify();
    items.resize(static_cast<size_t>(n));
    rows.resize(static_cast<size_t>(n));
    shapes.resize(static_cast<size_t>(n));
    const TDataList& list = List();
    for (int32_t i = 0; i < n; ++i) items[static_cast<size_t>(i)] = list.GetItem(i);
  }
  // The rows are separate objects: on a fresh pass their addresses are read first (no call per
  // row), then the lines the pass reads of a row (class, level and type, flags, texts) are
  // asked for some rows ahead, and the heap text of the item name a few rows later, once its
  // header is near.
  constexpr int32_t kAhead = 32;
  constexpr int32_t kTextAhead = 12;
  constexpr size_t kRowBytes = std::min<size_t>(sizeof(TGenStrRec), 320);
  const auto nearRow = [&](int32_t j) {
    TGenStrRec* rec = ObjectAs<TGenStrRec>(items[static_cast<size_t>(j)]);
    rows[static_cast<size_t>(j)] = rec;
    if (rec) __builtin_prefetch(rec->xmmc1.data());
  };
  if (fresh)
    for (int32_t j = n - 1; j >= std::max(0, n - kTextAhead); --j) nearRow(j);
  for (int32_t i = n - 1; i >= 0; --i) {
    const auto at = static_cast<size_t>(i);
    TGenStrRec* rec;
    uint8_t shape;
    if (fresh) {
      if (i >= kAhead) {
        const char* ahead = reinterpret_cast<const char*>(items[at - kAhead]);
        for (size_t off = 0; off < kRowBytes; off += 64) __builtin_prefetch(ahead + off);
      }
      if (i >= kTextAhead) nearRow(i - kTextAhead);
      rec = rows[at];
      if (!rec) {
        shapes[at] = 0;
        continue;
      }
      shape = FilterShape(*rec);
      if (rec->HasRowFlag(kRowFiltered)) shape |= kFilterShapeHidden;
    } else {
      shape = shapes[at];
      rec = nullptr;  // read only where needed
    }
    bool hidden = false;
    if (shape & (kFilterShapeData | kFilterShapeTotal)) {
      const int32_t level = shape & kFilterShapeLevel;
      const bool total = (shape & kFilterShapeTotal) != 0;
      bool passes = true;
      for (const TActiveFilter& f : active) {
        const bool result = fresh || !f.KeepsResults || !f.Cache->Keys.Current(at) ? PassesFilter(f, rec, i, fresh)
                                                                                    : KeptResult(*f.Cache, at);
        if (!result) {
          passes = false;
          break;
        }
      }
      if (passes) {
        for (int32_t k = 1; k < level; ++k) ++counters[static_cast<size_t>(k)];
      } else if (!total || counters[static_cast<size_t>(level)] == 0) {
        hidden = true;
        anyHidden = true;
      }
      if (total) std::fill(counters.begin() + level, counters.end(), 0);
    }
    // The flag is written only where it changes, so that unchanged rows are only read.
    if (((shape & kFilterShapeHidden) != 0) != hidden) {
      if (TGenStrRec* r = rows[at]) r->FRowType ^= kRowFiltered;
      shapes[at] = shape ^ kFilterShapeHidden;
    } else if (fresh) {
      shapes[at] = shape;
    }
  }
  RowsChanged();
  FFilterState = CurrentFilterState();
  if (SynTable()) {
    TDocMessage m;
    m.msg = GSM_SYNFILTER;
    m.p2 = anyHidden ? 1 : 0;
    SendToSynTable(m);
  }
}

void TGenStrtbl::ApplyFilterRec(const TFilterColData& filter) {
  TFilterColData* own = GetFilterCol(filter.ColHz);
  if (!own) return;
  if (own != &filter) own->AssignFrom(&filter);
  own->DspFilter.clear();
  ApplyFilters();
  if (FShowGrid) FShowGrid->Invalidate();
}

// -- The filter row -------------------------------------------------------------------------------

std::string TGenStrtbl::GetFilterText(int32_t colHz) const {
  const TFilterColData* f = GetFilterCol(colHz);
  return f ? f->DspFilter : std::string();
}

void TGenStrtbl::PostFilterText(int32_t colHz, const std::string& typed) {
  TFilterColData* f = GetFilterCol(colHz);
  if (!f) return;
  const std::string text = TrimStr(typed);
  if (text.empty() && f->Filter == kFilterTicked) return;
  f->Filter = text;
  f->DspFilter = text;
  f->ChkList = false;
  ApplyFilters();
  FormView();
}

std::string TGenStrtbl::GetDisplayData(int row, int col) {
  if (IsFilterRow(row)) {
    const TFilterColData* f = GetFilterCol(TransDisplayCol(col));
    return f ? f->FilterLabel() : std::string();
  }
  return TStyleStrTable::GetDisplayData(row, col);
}

int TGenStrtbl::PickWinType(int row, int col) {
  CloseFilterPick();
  if (!IsFilterRow(row)) return TStyleStrTable::PickWinType(row, col);
  const TFilterColData* f = GetFilterCol(TransDisplayCol(col));
  if (!f) return 0;
  return f->ValType == kFilterYesNo ? kPickList : kPickDialog;
}

int TGenStrtbl::GetPickItems(std::vector<std::string>& items, int row, int col) {
  if (!IsFilterRow(row)) {
    if (TGenStrRec* rec = GenRowRec(row)) {
      CurCalRec = rec;
      CurCalCol = TransDisplayCol(col);
    }
    return TStyleStrTable::GetPickItems(items, row, col);
  }
  const TFilterColData* f = GetFilterCol(TransDisplayCol(col));
  if (!f || f->ValType != kFilterYesNo) return 0;
  items = {"", kYes, kNo};
  return 3;
}

bool TGenStrtbl::PickedItem(const std::string& item, int num, int row, int col) {
  if (!IsFilterRow(row)) return TStyleStrTable::PickedItem(item, num, row, col);
  TFilterColData* f = GetFilterCol(TransDisplayCol(col));
  if (!f) return false;
  if (f->ValType == kFilterYesNo) {
    const std::string value = item == kYes ? "T" : item == kNo ? "F" : "";
    f->Filter = value;
    f->DspFilter = value;
  }
  ApplyFilters();
  if (FShowGrid) FShowGrid->Invalidate();
  return true;
}

bool TGenStrtbl::PickDialogs(int row, int col, std::string& ans) {
  if (!IsFilterRow(row)) {
    if (TGenStrRec* rec = GenRowRec(row)) {
      CurCalRec = rec;
      CurCalCol = TransDisplayCol(col);
    }
    return TStyleStrTable::PickDialogs(row, col, ans);
  }
  if (FShowGrid) {
    // The pop-up opens below the current cell (in screen coordinates on the view's side).
    const TRect below = FShowGrid->CellRect(col, row + 1);
    ShowFilterPick(TransDisplayCol(col), below);
  }
  return false;
}

void TGenStrtbl::ShowFilterPick(int32_t colHz, const TRect& rect) {
  CloseFilterPick();
  const TFilterColData* f = GetFilterCol(colHz);
  if (!f) return;
  FTmpFilterRec = std::make_unique<TFilterColData>();
  FTmpFilterRec->AssignFrom(f);
  FillFilterList(*FTmpFilterRec);
  if (f->ValType != kFilterValueList && f->ValType != kFilterCondition) return;
  if (std::shared_ptr<IGenTableUi> ui = GenTableUi()) ui->ShowFilterPopup(*this, *FTmpFilterRec, rect);
}

void TGenStrtbl::CloseFilterPick() {
  if (!FTmpFilterRec) return;
  if (std::shared_ptr<IGenTableUi> ui = GenTableUi()) ui->CloseFilterPopup(*this);
}
