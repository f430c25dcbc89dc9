// Hyperlinks in the binary format: the HLINK record of a link (a URL, a file, a UNC path or a
// place in the workbook, each with its moniker or location) and the HLINKTOOLTIP record of its
// screen tip.
#pragma once

#include "sheetserver/xls/BiffRecords_p.h"
#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// Appends the records of `link` over `area` (its corners ordered).
void AppendHyperlink(TBiffBuffer& out, const THyperlink& link, const TCellArea& area);

}  // namespace sheetserver
