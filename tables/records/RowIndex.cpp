#include "tables/records/RowIndex.h"

#include <algorithm>

void TRowIndex::Ensure(const TDataList& list) {
  uint64_t epoch = RowLayoutEpoch.load(std::memory_order_relaxed);
  if (FValid && FList == &list && epoch == FEpoch && static_cast<int32_t>(FRecs.size()) == list.Count())
    return;
  const int32_t count = list.Count();
  FRecs.resize(static_cast<size_t>(count));
  FEnds.resize(static_cast<size_t>(count));
  int64_t rows = 0;
  for (int32_t i = 0; i < count; ++i) {
    TStrRec* rec = list.ItemAs<TStrRec>(i);
    FRecs[static_cast<size_t>(i)] = rec;
    if (rec) rows += std::max(rec->ShowRows(), 0);
    FEnds[static_cast<size_t>(i)] = rows;
  }
  FList = &list;
  FEpoch = epoch;
  FValid = true;
  FPositionsValid = false;
}

void TRowIndex::EnsurePositions() {
  if (FPositionsValid) return;
  FPositions.clear();
  FPositions.reserve(FRecs.size());
  for (size_t i = 0; i < FRecs.size(); ++i)
    if (FRecs[i]) FPositions.emplace(FRecs[i], static_cast<int32_t>(i));
  FPositionsValid = true;
}

// The first record whose rows end at or after the wanted row holds it; records taking no rows
// end where their predecessor ends and are never the first to reach a row.
TStrRec* TRowIndex::RowRec(const TDataList& list, int32_t titleRows, int32_t row) {
  if (row < titleRows) return nullptr;
  Ensure(list);
  const int64_t wanted = int64_t{row} - titleRows + 1;  // 1-based among the data rows
  auto at = std::lower_bound(FEnds.begin(), FEnds.end(), wanted);
  if (at == FEnds.end()) return nullptr;
  size_t i = static_cast<size_t>(at - FEnds.begin());
  TStrRec* rec = FRecs[i];
  if (!rec) return nullptr;
  int64_t before = i == 0 ? 0 : FEnds[i - 1];
  return rec->InRowRec(static_cast<int32_t>(wanted - before - 1));
}

int32_t TRowIndex::RecRow(const TDataList& list, int32_t titleRows, const TStrRec* rec) {
  int32_t n = IndexOf(list, rec);
  if (n < 0) return -1;
  int32_t shown = rec->ShowRows();
  if (shown <= 0) return shown;
  int64_t before = n == 0 ? 0 : FEnds[static_cast<size_t>(n) - 1];
  return static_cast<int32_t>(titleRows + before);
}

int32_t TRowIndex::RowCount(const TDataList& list, int32_t titleRows) {
  Ensure(list);
  if (FRecs.empty()) return 0;
  return static_cast<int32_t>(titleRows - 1 + FEnds.back());
}

int32_t TRowIndex::IndexOf(const TDataList& list, const TStrRec* rec) {
  if (!rec) return -1;
  Ensure(list);
  EnsurePositions();
  auto it = FPositions.find(rec);
  return it == FPositions.end() ? -1 : it->second;
}
