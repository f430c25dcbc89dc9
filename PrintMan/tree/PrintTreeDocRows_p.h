// In-folder detail of the report trees: what the trees read of the rows of the print-report
// table (TPrintRptsTblRec), one document or the all-documents row each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tables/records/StrRec.h"

class TDataList;
class TDataPacket;
class TDoc;

namespace printtree {

// A document row as the whole view reads it.
struct TDocRow {
  std::string DocName;
  std::string DocGUID;
  TDoc* Doc = nullptr;
  int32_t DocID = 0;  // -2: the all-documents row
  int32_t deep = 0;
  TDataType rtype = dtNone;
  bool CheckBox = false;
};

// The row's fields when the packet is a print-report table row; none otherwise.
std::optional<TDocRow> DocRowOf(const TDataPacket* packet);
// The report rows a print-report table row carries, seen as a packet list over the row's own
// list (valid while the row is); none for another packet.
std::unique_ptr<TDataList> ReportRowsView(TDataPacket* packet);
// Marks a print-report table row as reordered by a drop; false for another packet.
bool MarkDragSorted(TDataPacket* packet);

}  // namespace printtree
