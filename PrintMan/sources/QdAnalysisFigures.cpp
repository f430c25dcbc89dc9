// The figures of the composite unit price analysis as it prints them. A reader checks the page
// with the numbers on it, so every amount is worked out from the printed numbers: a quota line's
// quantity per bill unit with the decimals it needs (at most six), its unit prices in cents, each
// amount the two multiplied and rounded half up to the cent; the subtotals are the sums of the
// printed amounts, the material amounts likewise, and the other material cost is what the
// material subtotal leaves after the listed materials. The arithmetic is in whole cents and
// millionths, so the page adds up exactly whatever the doubles of the row texts are.
//
// Variables (names of the print data's elements):
//   quota item:  FxSl (quantity text), FxGldj (overhead and profit per quota unit), FxRghj,
//                FxClhj, FxJxhj, FxGlhj (amounts per bill unit)
//   BOQ item:    FxRgxj, FxClxj, FxJxxj, FxGlxj (subtotals), FxQtcl (other material cost),
//                FxClhjxj, FxZghjxj (the material subtotal at prices and at provisional
//                prices), FxRgdj (labour-day price, "150.00元/工日")
//   material:    FxSl (quantity text), FxHj, FxZghj (amount at the price, at the provisional
//                price)
// Amounts of 0 are left out, so their cells stay empty.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PrintMan/sources/PrintDataSourceQz.h"
#include "base/core/text/NumberHelpers.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/model/BidLoaderTargets.h"
#include "biddata/model/BidRecords.h"
#include "biddata/tables/ResourceTables.h"
#include "doc/Doc.h"

namespace printman {

namespace {

constexpr int64_t kMicro = 1000000;

int64_t FxCents(double x) { return std::llround(RoundFloat(2, x) * 100); }
int64_t FxMicro(double x) { return std::llround(RoundFloat(6, x) * kMicro); }

// Cents times millionths, rounded half away from zero to the cent.
int64_t FxAmount(int64_t cents, int64_t micro) {
  const __int128 product = static_cast<__int128>(cents) * micro;
  const __int128 half = product < 0 ? -kMicro / 2 : kMicro / 2;
  return static_cast<int64_t>((product + half) / kMicro);
}

// "1234.50", "-0.01"; empty for 0.
std::string FxMoney(int64_t cents) {
  if (cents == 0) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(std::llabs(cents) / 100),
                static_cast<long long>(std::llabs(cents) % 100));
  return buf;
}

// Millionths with the decimals they need: "0.01", "0.00135", "1".
std::string FxQuantity(int64_t micro) {
  const int64_t whole = std::llabs(micro);
  std::string text = (micro < 0 ? "-" : "") + std::to_string(whole / kMicro);
  std::string decimals = std::to_string(kMicro + whole % kMicro).substr(1);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  if (!decimals.empty()) text += "." + decimals;
  return text;
}

void FxSet(TPntVarList& list, const char* name, std::string value) {
  if (!value.empty()) list.push_back({name, std::move(value)});
}

// "150.00元/工日", several prices joined by "、".
std::string LabourDayText(std::vector<double> prices) {
  std::sort(prices.begin(), prices.end());
  prices.erase(std::unique(prices.begin(), prices.end(), [](double a, double b) { return FxCents(a) == FxCents(b); }),
               prices.end());
  std::string text;
  for (double p : prices) {
    if (FxCents(p) == 0) continue;
    if (!text.empty()) text += "、";
    text += FxMoney(FxCents(p));
  }
  return text.empty() ? text : text + "元/工日";
}

void AddItemFigures(TPntQdItem& qd, const std::vector<double>& unitLabourPrices) {
  int64_t labour = 0, material = 0, machine = 0, feeAndProfit = 0;
  for (const auto& de : qd.DeList) {
    const int64_t quantity = FxMicro(de->Hl);
    const int64_t fee = FxCents(de->Glf + de->Lrf);
    const int64_t amounts[] = {FxAmount(FxCents(de->Rgf), quantity), FxAmount(FxCents(de->Clf), quantity),
                               FxAmount(FxCents(de->Jxf), quantity), FxAmount(fee, quantity)};
    FxSet(de->VarList, "FxSl", FxQuantity(quantity));
    FxSet(de->VarList, "FxGldj", FxMoney(fee));
    FxSet(de->VarList, "FxRghj", FxMoney(amounts[0]));
    FxSet(de->VarList, "FxClhj", FxMoney(amounts[1]));
    FxSet(de->VarList, "FxJxhj", FxMoney(amounts[2]));
    FxSet(de->VarList, "FxGlhj", FxMoney(amounts[3]));
    labour += amounts[0], material += amounts[1], machine += amounts[2], feeAndProfit += amounts[3];
  }
  FxSet(qd.VarList, "FxRgxj", FxMoney(labour));
  FxSet(qd.VarList, "FxClxj", FxMoney(material));
  FxSet(qd.VarList, "FxJxxj", FxMoney(machine));
  FxSet(qd.VarList, "FxGlxj", FxMoney(feeAndProfit));

  // The material subtotal splits into the amounts at prices (with the other material cost) and
  // those at provisional prices.
  int64_t listed = 0, provisionals = 0;
  for (const auto& c : qd.CLList) {
    const int64_t quantity = FxMicro(c->Clhl);
    const int64_t amount = FxAmount(FxCents(c->Cldj), quantity);
    const int64_t provisional = FxAmount(FxCents(c->Zgdj), quantity);
    FxSet(c->VarList, "FxSl", FxQuantity(quantity));
    FxSet(c->VarList, "FxHj", FxMoney(amount));
    FxSet(c->VarList, "FxZghj", FxMoney(provisional));
    listed += amount;
    provisionals += provisional;
  }
  FxSet(qd.VarList, "FxQtcl", FxMoney(material - provisionals - listed));
  FxSet(qd.VarList, "FxClhjxj", FxMoney(material - provisionals));
  FxSet(qd.VarList, "FxZghjxj", FxMoney(provisionals));

  std::vector<double> prices;
  for (const auto& c : qd.RgCLList) prices.push_back(c->Cldj);
  FxSet(qd.VarList, "FxRgdj", LabourDayText(prices.empty() ? unitLabourPrices : prices));
}

}  // namespace

void TPrintDataSource_QZ::AddAnalysisFigures(TPntQdTable& model, const std::vector<double>& unitLabourPrices) {
  for (const auto& xm : model.XmList)
    for (const auto& qd : xm->QdList) AddItemFigures(*qd, unitLabourPrices);
}

std::vector<double> TPrintDataSource_QZ::UnitLabourPrices() {
  std::vector<double> prices;
  TDoc* doc = FFrame ? FFrame->ParentDoc() : nullptr;
  TDataPageBase* page = doc ? doc->TableByName("Q_CLB") : nullptr;
  auto* resources = ObjectAs<TRcjhzb>(page);
  if (auto* frame = dynamic_cast<IBidLoadTable*>(page); frame && !resources)
    resources = dynamic_cast<TRcjhzb*>(frame->SubTable(TBidSubTable::Clb));
  if (!resources) return prices;
  for (int32_t i = 0; i < resources->RecCount(); ++i) {
    const auto* m = ObjectAs<TRcjRec>(resources->RecByIndex(i));
    if (m && m->deep <= 1 && CostCategory(*m) == "1" && m->Dw.view() == "工日") prices.push_back(FrameValue(m->Scj.view()));
  }
  return prices;
}

}  // namespace printman
