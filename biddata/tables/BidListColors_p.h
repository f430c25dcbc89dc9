// The colours of the bid list tables (material classes, mix lines, program classes): the
// current row from column 1 white on the current-row colour while highlighting is on, the
// other record rows at even grid rows black on a light stripe, everything else unchanged.
#pragma once

#include "biddata/model/GenTblBase.h"
#include "biddata/tables/ResourceTables.h"

inline bool BidListRowColor(TGenTblBase& table, int row, int col, TColor& font, TColor& back) {
  if (!table.GetRowRec(row)) return false;
  if (col >= 1 && table.ShowCurrentRow() && row == table.CurRow()) {
    font = 0xFFFFFF;
    back = kBidCurrentRowBackColor;
    return true;
  }
  if (row % 2 != 0) return false;
  font = 0;
  back = kBidEvenRowBackColor;
  return true;
}
