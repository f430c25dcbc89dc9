// The level rules of bid tables over a table's rows in order: which rows are subtotal rows,
// the per-level subtotals of one column, the level-1 total and the end of a row's subtree.
// TGenTblBase runs them over its record list; they are free functions so that a row list
// can be checked without a grid.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "biddata/model/GenTblBaseRec.h"

// The deepest level the subtotal accumulators cover.
inline constexpr int32_t kBidMaxLevels = 16;

// Walking from the last row to the first: maxDeep grows to the deepest level; a row followed
// by a deeper row becomes a subtotal row (dtTotal) that is expanded (dsExpand) when that next
// row is shown and closed (dsClose) otherwise; every other row, the last one too, becomes a
// data row (dtData, dsNormal).
void ClassifyBidLevels(std::span<TGenTblBaseRec* const> rows, int32_t& maxDeep);

// The rule for one row, given the row after it (none for the last).
inline void ClassifyBidRow(TGenTblBaseRec& rec, const TGenTblBaseRec* next) {
  if (next && next->deep > rec.deep) {
    rec.rtype = dtTotal;
    rec.status = next->Showable() ? dsExpand : dsClose;
  } else {
    rec.rtype = dtData;
    rec.status = dsNormal;
  }
}

// Fills column `col` of every subtotal row with the sum of the rows one level deeper below it
// (up to the next row of its own or a shallower level), written in the default number format;
// a subtotal row feeds its own sum into its parent. `beforeSum` runs for every other row
// before it is added. Texts that are not numbers count as 0; rows of level 0 or above 16 are
// neither summed nor given a sum.
void CalcBidLevelTotals(std::span<TGenTblBaseRec* const> rows, int32_t col,
                        const std::function<void(TGenTblBaseRec&)>& beforeSum);

// The sum of column `col` over the rows of level 1 (texts that are not numbers count as 0).
double SumTopLevel(std::span<TGenTblBaseRec* const> rows, int32_t col);

// The index of the last row of the subtree that starts at `index` (the following rows that are
// deeper); `index` itself when it is the last row, out of range or has no deeper followers.
int32_t BidRecEndPos(std::span<TGenTblBaseRec* const> rows, int32_t index);

// A sum as the bid tables write it: the default number format (15 significant digits).
std::string BidNumberText(double value);
