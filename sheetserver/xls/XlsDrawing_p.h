// Pictures in the binary format (OfficeArt drawings): the workbook's picture store in the
// drawing group (one entry per stored picture that is placed, however often), and each sheet's
// drawing with one picture shape and one OBJ record per placed picture.
#pragma once

#include <cstdint>
#include <vector>

#include "sheetserver/xls/BiffRecords_p.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver {

class TXlsDrawings {
public:
  // Plans the drawings of `book` (which must outlive this object): the store entries in the
  // order of first placement, and the shape numbers of each sheet's drawing.
  explicit TXlsDrawings(const TWorkbook& book);

  // True when no sheet shows a picture.
  bool Empty() const noexcept { return FStore.empty(); }
  // Appends the drawing group (MSODRAWINGGROUP, continued in CONTINUE records).
  void AppendDrawingGroup(TBiffBuffer& out) const;
  // Appends the sheet's drawing (MSODRAWING and OBJ records); nothing for a sheet without
  // pictures.
  void AppendSheetDrawing(TBiffBuffer& out, size_t sheet) const;

private:
  struct TDrawing {
    uint32_t Id = 0;         // 1-based drawing number; 0: the sheet has none
    uint32_t FirstShape = 0; // the shape number of the group shape; pictures follow it
    uint32_t Shapes = 0;     // pictures + the group shape
  };
  const TWorkbook& FBook;
  std::vector<uint32_t> FStore;      // picture ids (1-based) in store order
  std::vector<uint32_t> FEntryOf;    // picture id -> 1-based store entry, 0 when not placed
  std::vector<uint32_t> FPlacements; // per store entry: how often it is placed
  std::vector<TDrawing> FDrawings;   // per sheet
  uint32_t FClusters = 0;            // shape number clusters of 1024 in use
};

}  // namespace sheetserver
