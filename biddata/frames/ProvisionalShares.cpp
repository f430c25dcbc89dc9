#include "biddata/frames/ProvisionalShares.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "biddata/frames/GcsjFrame.h"
#include "biddata/model/BidRecords.h"
#include "biddata/model/BidLoaderTargets.h"
#include "biddata/tables/ResourceTables.h"
#include "doc/model/Doc.h"
#include "macro/lang/SharedEvaluator.h"

namespace bid_provisional {
namespace {

using TWide = __int128;

// A number text in billionths (a formula evaluated), the units of every figure below.
TWide Billionths(std::string_view text) {
  if (text.empty()) return 0;
  TWide units = 0;
  int decimals = -1;
  bool negative = false, plain = true;
  for (size_t i = 0; i < text.size() && plain; ++i) {
    const char c = text[i];
    if (c == '-' && i == 0) negative = true;
    else if (c == '.' && decimals < 0) decimals = 0;
    else if (c >= '0' && c <= '9' && decimals < 9) {
      units = units * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    } else if (!(c >= '0' && c <= '9')) plain = false;
  }
  if (!plain) return static_cast<TWide>(std::llround(CalFormulaOrZero(text) * 1e9));
  for (int d = decimals < 0 ? 0 : decimals; d < 9; ++d) units *= 10;
  return negative ? -units : units;
}

// a / b rounded half away from zero (b > 0).
TWide RoundDiv(TWide a, TWide b) { return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b)); }

constexpr TWide kBillion = 1000000000;

}  // namespace

std::map<const TQdbRec*, int64_t> ProvisionalShares(TDoc& unit) {
  // Each item with a provisional price, and its price times its quantity in billionths of a cent.
  std::vector<std::pair<const TQdbRec*, TWide>> items;
  TWide weights = 0;
  for (std::string_view bill : {"Q_JJB", "Q_CSB2"}) {
    auto* frame = ObjectAs<TGcsjFrame>(unit.TableByName(bill));
    for (int32_t i = 0; frame && i < frame->QdmxCount(); ++i) {
      const TQdbRec* row = frame->GetQdmxRec(i);
      if (!row || row->QdType != 2 || row->Zgdj.empty()) continue;
      // Yuan × 10^9 times quantity × 10^9 is cents × 10^16: in billionths of a cent.
      const TWide weight = RoundDiv(Billionths(row->Zgdj.view()) * Billionths(row->Gcl.view()), 10000000);
      if (weight == 0) continue;
      items.emplace_back(row, weight);
      weights += weight;
    }
  }
  // The table's total in cents.
  TWide total = 0;
  TDataPageBase* page = unit.TableByName("Q_ZGCLB");
  auto* table = ObjectAs<TRcjhzb>(page);
  if (auto* frame = dynamic_cast<IBidLoadTable*>(page); frame && !table)
    table = dynamic_cast<TRcjhzb*>(frame->SubTable(TBidSubTable::Clb));
  for (int32_t i = 0; table && i < table->RecCount(); ++i)
    if (const auto* m = ObjectAs<TRcjRec>(table->RecByIndex(i))) total += RoundDiv(Billionths(m->Je.view()), 10000000);

  std::map<const TQdbRec*, int64_t> shares;
  const bool shared = total != 0 && weights != 0;
  TWide before = 0, given = 0;
  for (const auto& [row, weight] : items) {
    if (!shared) {
      shares[row] = static_cast<int64_t>(RoundDiv(weight, kBillion));
      continue;
    }
    before += weight;
    const TWide upTo = weights > 0 ? RoundDiv(total * before, weights) : RoundDiv(-(total * before), -weights);
    shares[row] = static_cast<int64_t>(upTo - given);
    given = upTo;
  }
  return shares;
}

}  // namespace bid_provisional
