// Cell hints of a grid table: the text the script's GETHINTS gives for a cell, and the region
// id that tells the grid's hint supplier when the mouse has left the hint's row, column or cell.
#include "tables/grid/GridTable.h"

std::string TGridTable::OnGetHintsStr(int Row, int Col) {
  if (FHintStyle == THintStyle::hsDefault) return {};
  const Variant args[] = {Variant(int32_t(Row)), Variant(int32_t(Col))};
  Variant result;
  if (!CallMacroHook("GETHINTS", args, result)) return {};
  return result.AsString();
}

void TGridTable::GetCellHint(int X, int Y, std::string& HintStr, int& ShowID) {
  if (FHintStyle == THintStyle::hsDisable || !FShowGrid) {
    ShowID = 0;
    return;
  }
  int col = -1, row = -1;
  FShowGrid->MouseToCell(X, Y, col, row);
  if (ShowID == 0) {
    try {
      const int id = TransDisplayCol(col);
      HintStr = OnGetHintsStr(row, id);
      // Without a script hint: the cell's amendments while they are recorded, else the source
      // text of its remark, else the whole text of a cell shown cut.
      if (HintStr.empty()) {
        if (InAmendment()) HintStr = AmendmentText(row, id);
        else if (GetRemarkText(row, id, HintStr, "GetSouText()") != kMemoOk) HintStr.clear();
      }
      if (HintStr.empty() && CellShownCut(row, col)) HintStr = GetCellText(row, col);
    } catch (const std::exception&) {
      HintStr.clear();
    }
  }
  switch (FHintStyle) {
    case THintStyle::hsRow:
      ShowID = row + 1;
      break;
    case THintStyle::hsCol:
      ShowID = col + 1;
      break;
    default:
      ShowID = row * 65536 + (col + 1) % 65536;
      break;
  }
}
