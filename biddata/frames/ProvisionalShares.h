// The provisional sums of a unit project's bill items as its bills print them (其中：暂估价), from
// one source: the provisional materials table (Q_ZGCLB, which 材料（工程设备）暂估单价表 prints).
// Its total is shared out over the items of the unit's bills (Q_JJB, then Q_CSB2) in proportion
// to each item's provisional unit price times its quantity; each share is rounded to the cent so
// that the shares of the items up to any one add up to that part of the total, rounded: every
// bill and every division prints its provisional sum, and all of them the table's total. An item
// keeps its unit price times its quantity (to the cent) in a unit without amounts in that table
// or without an item that has a provisional price.
#pragma once

#include <cstdint>
#include <map>

class TDoc;
class TQdbRec;

namespace bid_provisional {

// The share of every bill item of `unit` that has a provisional price, in cents.
std::map<const TQdbRec*, int64_t> ProvisionalShares(TDoc& unit);

}  // namespace bid_provisional
