// TRowIndex: where the row records of a record table stand in the grid. Each record in list
// order takes ShowRows consecutive grid rows after the title rows (a hidden record takes
// none); the index keeps the prefix sums of those counts, so the record of a row, the row of
// a record and the row count are answered without walking the list. It rebuilds itself on
// the first query after the list or a record's visibility changed: tables call Invalidate
// after every change they make, Hide and Show of any record mark every index stale, and a
// list of another size is noticed by itself.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/core/records/DataList.h"
#include "tables/records/StrRec.h"

class TRowIndex {
public:
  // The next query rebuilds the index.
  void Invalidate() noexcept { FValid = false; }

  // The record shown on grid `row` (the record's InRowRec for a record taking several rows);
  // none on a title row, past the last record or in a list without records.
  TStrRec* RowRec(const TDataList& list, int32_t titleRows, int32_t row);
  // The grid row of the record's first row; 0 or less (its ShowRows) when it is hidden; -1
  // when it is not in the list.
  int32_t RecRow(const TDataList& list, int32_t titleRows, const TStrRec* rec);
  // The last shown row: 0 without records, else titleRows - 1 plus the rows of all records.
  int32_t RowCount(const TDataList& list, int32_t titleRows);
  // The list position of the record; -1 when it is not in the list.
  int32_t IndexOf(const TDataList& list, const TStrRec* rec);

private:
  void Ensure(const TDataList& list);
  void EnsurePositions();

  const TDataList* FList = nullptr;
  uint64_t FEpoch = 0;
  bool FValid = false;
  bool FPositionsValid = false;
  std::vector<TStrRec*> FRecs;  // the list's records in order (none for another class)
  std::vector<int64_t> FEnds;   // rows taken by records 0..i
  std::unordered_map<const TStrRec*, int32_t> FPositions;
};
