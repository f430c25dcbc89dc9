#include "biddata/model/BidLevels.h"

#include <array>

#include "base/core/text/NumberHelpers.h"
#include "platform/text/NumberText.h"

void ClassifyBidLevels(std::span<TGenTblBaseRec* const> rows, int32_t& maxDeep) {
  for (size_t i = rows.size(); i-- > 0;) {
    TGenTblBaseRec& rec = *rows[i];
    if (rec.deep > maxDeep) maxDeep = rec.deep;
    ClassifyBidRow(rec, i + 1 < rows.size() ? rows[i + 1] : nullptr);
  }
}

void CalcBidLevelTotals(std::span<TGenTblBaseRec* const> rows, int32_t col,
                        const std::function<void(TGenTblBaseRec&)>& beforeSum) {
  std::array<double, kBidMaxLevels> acc{};
  for (size_t i = rows.size(); i-- > 0;) {
    TGenTblBaseRec& rec = *rows[i];
    const int32_t d = rec.deep;
    if (rec.rtype == dtTotal) {
      // Level 16 has no deeper level to sum; levels outside 1..16 are outside the model.
      if (d >= 1 && d < kBidMaxLevels) {
        rec.SetValue(col, BidNumberText(acc[static_cast<size_t>(d)]));
        for (size_t k = static_cast<size_t>(d); k < acc.size(); ++k) acc[k] = 0;
      }
    } else if (beforeSum) {
      beforeSum(rec);
    }
    if (d >= 1 && d <= kBidMaxLevels) acc[static_cast<size_t>(d - 1)] += StrToFloatSafe(rec.GetValue(col));
  }
}

// A walk over every row of a large table is bound by fetching each row: the level of a row some
// steps ahead is asked for while this one is looked at.
double SumTopLevel(std::span<TGenTblBaseRec* const> rows, int32_t col) {
  constexpr size_t kAhead = 8;
  double sum = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i + kAhead < rows.size()) __builtin_prefetch(&rows[i + kAhead]->deep);
    const TGenTblBaseRec* rec = rows[i];
    if (rec->deep == 1) sum += StrToFloatSafe(rec->GetValue(col));
  }
  return sum;
}

int32_t BidRecEndPos(std::span<TGenTblBaseRec* const> rows, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= rows.size()) return index;
  const int32_t deep = rows[static_cast<size_t>(index)]->deep;
  size_t end = static_cast<size_t>(index);
  while (end + 1 < rows.size() && rows[end + 1]->deep > deep) ++end;
  return static_cast<int32_t>(end);
}

std::string BidNumberText(double value) { return platform::FloatToStr(value); }
