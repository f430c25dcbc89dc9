// Interim until the print-report table's rows are merged: no packet is a document row.
#include "PrintMan/PrintTreeDocRows_p.h"

namespace printtree {

std::optional<TDocRow> DocRowOf(const TDataPacket*) { return std::nullopt; }
TDataList* ReportRowsOf(TDataPacket*) { return nullptr; }
bool MarkDragSorted(TDataPacket*) { return false; }

}  // namespace printtree
