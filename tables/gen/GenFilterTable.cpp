// The column filters of the general row table: the filter records, the filter row of the grid
// and the filtering pass.
#include <array>

#include "base/core/text/TextHelpers.h"
#include "platform/AsciiCase.h"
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

// Each filter's condition is read once per filter text, and each row's lower-cased text and
// initials are kept until the row's text changes, so a pass over many rows does no parsing.
bool TGenStrtbl::PassesFilter(const TFilterColData& filter, TGenStrRec* rec, size_t index) {
  TFilterCache& cache = FFilterCaches[index];
  const std::string text = TrimStr(rec->GetValue(filter.Col));
  if (filter.ValType == kFilterValueList && filter.ChkList) {
    const int32_t at = filter.IndexOfValue(text);
    return at >= 0 && filter.Ticked(at);
  }
  if (filter.ValType == kFilterCondition) {
    const std::string label = filter.FilterLabel();
    if (!cache.Condition || cache.Condition->Label() != label) cache.Condition = std::make_unique<TFilterCondition>(label);
    return cache.Condition->Passes(text);
  }
  if (cache.Pattern.size() != filter.Filter.size() || !platform::SameTextAscii(cache.Pattern, filter.Filter))
    cache.Pattern = platform::LowerCaseAscii(filter.Filter);
  TTextMatchKey& key = cache.Keys[rec];
  if (key.Source != text || (key.Lower.empty() && !text.empty())) key.Set(text);
  return MatchTextKey(cache.Pattern, key, ' ');
}

bool TGenStrtbl::RecPassFilters(TGenStrRec* rec) {
  if (FFilterCaches.size() < FFilters.size()) FFilterCaches.resize(FFilters.size());
  for (size_t i = 0; i < FFilters.size(); ++i) {
    const TFilterColData& f = *FFilters[i];
    if (f.Filter.empty()) continue;
    if (!PassesFilter(f, rec, i)) return false;
  }
  return true;
}

void TGenStrtbl::ApplyFilters() {
  std::array<int32_t, kMaxRecDeep + 2> counters{};
  const int32_t n = RecCount();
  bool anyHidden = false;
  bool anyFilter = false;
  for (const auto& f : FFilters) anyFilter = anyFilter || !f->Filter.empty();
  // Drop the keys of rows that are gone before the pass adds new ones.
  if (anyFilter && FFilterCaches.size() == FFilters.size())
    for (TFilterCache& c : FFilterCaches)
      if (c.Keys.size() > static_cast<size_t>(n) * 2) c.Keys.clear();
  for (int32_t i = n - 1; i >= 0; --i) {
    TGenStrRec* rec = GenRec(i);
    rec->FRowType &= ~kRowFiltered;
    const int32_t level = std::clamp(rec->deep, 1, kMaxRecDeep);
    const bool total = rec->rtype == dtSubTotal || rec->rtype == dtTotal;
    if (!total && rec->rtype != dtData) continue;
    const bool passes = !anyFilter || RecPassFilters(rec);
    if (passes) {
      for (int32_t k = 1; k < level; ++k) ++counters[static_cast<size_t>(k)];
    } else if (!total || counters[static_cast<size_t>(level)] == 0) {
      rec->FRowType |= kRowFiltered;
      anyHidden = true;
    }
    if (total) std::fill(counters.begin() + level, counters.end(), 0);
  }
  RowsChanged();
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
  if (ComPtr<IGenTableUi> ui = GenTableUi()) ui->ShowFilterPopup(*this, *FTmpFilterRec, rect);
}

void TGenStrtbl::CloseFilterPick() {
  if (!FTmpFilterRec) return;
  if (ComPtr<IGenTableUi> ui = GenTableUi()) ui->CloseFilterPopup(*this);
}
