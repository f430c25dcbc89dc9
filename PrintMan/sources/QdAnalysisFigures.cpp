// The figures of the composite unit price analysis as it prints them. A reader checks the page
// with the numbers on it, so every amount is worked out from the printed numbers: a quota line's
// quantity per BOQ unit, its unit prices in cents, each amount the two multiplied and rounded half
// up to the cent; the subtotals are the sums of the printed amounts, the material amounts
// likewise, and the other material cost is what the material subtotal leaves after the listed
// materials. The arithmetic is in whole cents and exact fractions, so the page adds up exactly
// whatever the doubles of the row texts are.
//
// The quantity per BOQ unit is the quota's quantity over the BOQ item's (1.654 / 165.39), a
// fraction that rarely ends. It prints with the fewest decimals (at least four significant
// digits, at most eight) for which the quota lines add up to the item's own figures in the file,
// its 人工费, 材料费, 机械费 and 管理费 + 利润, which add up to its composite unit price: then the
// lines add up to the subtotal, the subtotal to the composite unit price, and that is the bill's.
// A file whose item figures no printing of the quantities reaches (it rounds them another way)
// prints its own figures as the subtotal all the same, with the quantities that give the
// quota lines the amounts of the exact fractions: the subtotal still adds up to the composite
// unit price, and the quota lines differ from it by the file's rounding. A file whose item
// figures do not add up to its composite unit price prints the sums of the quota lines.
//
// Variables (names of the print data's elements):
//   quota item:  FxSl (quantity text), FxGldj (overhead and profit per quota unit), FxRghj,
//                FxClhj, FxJxhj, FxGlhj (amounts per bill unit)
//   BOQ item:    FxRgxj, FxClxj, FxJxxj, FxGlxj (subtotals), FxXjmc (the subtotal's label, with
//                the file's 管理费 and 利润 where they make it differ from the quota lines),
//                FxQtcl (other material cost),
//                FxClhjxj, FxZghjxj (the material subtotal at prices and at provisional
//                prices), FxRgdj (labour-day price, "150.00元/工日")
//   material:    FxSl (quantity text), FxHj, FxZghj (amount at the price, at the provisional
//                price)
// Amounts of 0 are left out, so their cells stay empty.
#include <algorithm>
#include <array>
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
#include "doc/model/Doc.h"

namespace printman {

namespace {

using TWide = __int128;

// The most decimals a quantity per unit prints with.
constexpr int kMaxDecimals = 8;

TWide Pow10(int n) {
  TWide p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// a / b rounded half away from zero (b > 0).
TWide RoundDiv(TWide a, TWide b) { return a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b)); }

int64_t FxCents(double x) { return std::llround(RoundFloat(2, x) * 100); }

// A number as the decimal text it was read from: Units × 10^-Scale (up to nine decimals).
struct TDecimal {
  int64_t Units = 0;
  int Scale = 0;
};

TDecimal ExactDecimal(double x) {
  double scale = 1;
  for (int k = 0; k <= 9; ++k, scale *= 10) {
    const double v = x * scale;
    if (std::fabs(v - std::nearbyint(v)) <= 1e-9 * std::max(1.0, std::fabs(v))) return {std::llround(v), k};
  }
  return {std::llround(x * 1e9), 9};
}

// A quantity per BOQ unit as the exact fraction Num / Den (Den > 0).
struct TRatio {
  TWide Num = 0, Den = 1;
};

TRatio RatioOf(double quantity, double per) {
  const TDecimal q = ExactDecimal(quantity);
  TDecimal d = ExactDecimal(per);
  if (d.Units == 0) d = {1, 0};
  TRatio r{TWide(q.Units) * Pow10(d.Scale), TWide(d.Units) * Pow10(q.Scale)};
  if (r.Den < 0) r.Num = -r.Num, r.Den = -r.Den;
  return r;
}

// A quantity as it prints: Units × 10^-Decimals.
struct TPrinted {
  TWide Units = 0;
  int Decimals = 0;
};

TPrinted Rounded(const TRatio& r, int decimals) { return {RoundDiv(r.Num * Pow10(decimals), r.Den), decimals}; }

// Cents times a printed quantity, and times the exact fraction, each to the cent.
int64_t AmountOf(int64_t cents, const TPrinted& q) {
  return static_cast<int64_t>(RoundDiv(TWide(cents) * q.Units, Pow10(q.Decimals)));
}
int64_t ExactAmount(int64_t cents, const TRatio& r) { return static_cast<int64_t>(RoundDiv(TWide(cents) * r.Num, r.Den)); }

// The fewest decimals that show four significant digits of the fraction.
int FirstDecimals(const TRatio& r) {
  const TWide num = r.Num < 0 ? -r.Num : r.Num;
  if (num == 0) return 0;
  int d = 0;
  while (d < kMaxDecimals && num * Pow10(d) < 1000 * r.Den) ++d;
  return d;
}

// The fewest decimals from `first` on at which every price times the printed fraction is the
// price times the exact fraction; the most there are when none is.
template <size_t N>
int DecimalsOfExactAmounts(const TRatio& r, const std::array<int64_t, N>& prices, int first) {
  for (int d = first; d <= kMaxDecimals; ++d) {
    const TPrinted q = Rounded(r, d);
    if (std::all_of(prices.begin(), prices.end(), [&](int64_t p) { return AmountOf(p, q) == ExactAmount(p, r); }))
      return d;
  }
  return kMaxDecimals;
}

// "1234.50", "-0.01"; empty for 0.
std::string FxMoney(int64_t cents) {
  if (cents == 0) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(std::llabs(cents) / 100),
                static_cast<long long>(std::llabs(cents) % 100));
  return buf;
}

// A printed quantity without trailing zeros: "0.01", "0.00135", "1".
std::string FxQuantity(const TPrinted& q) {
  const TWide whole = q.Units < 0 ? -q.Units : q.Units;
  const TWide scale = Pow10(q.Decimals);
  std::string text = (q.Units < 0 ? "-" : "") + std::to_string(static_cast<long long>(whole / scale));
  std::string decimals = std::to_string(static_cast<long long>(scale + whole % scale)).substr(1);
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

// A quota line: its quantity per BOQ unit and its four unit prices in cents (labour, material,
// machine, overhead and profit).
struct TQuotaLine {
  TRatio Ratio;
  std::array<int64_t, 4> Prices;
};

using TColumns = std::array<int64_t, 4>;

TColumns LineSums(const std::vector<TQuotaLine>& lines, int decimals) {
  TColumns sums{};
  for (const TQuotaLine& line : lines) {
    const TPrinted q = Rounded(line.Ratio, decimals);
    for (size_t k = 0; k < 4; ++k) sums[k] += AmountOf(line.Prices[k], q);
  }
  return sums;
}

// The decimals the quota lines print with: the fewest at which they add up to the item's own
// figures, when those add up to its composite unit price; else the fewest at which every line
// has the amounts of its exact fraction.
int QuotaDecimals(const std::vector<TQuotaLine>& lines, const TColumns& own, bool ownAddsUp) {
  int first = 0;
  for (const TQuotaLine& line : lines) first = std::max(first, FirstDecimals(line.Ratio));
  if (ownAddsUp)
    for (int d = first; d <= kMaxDecimals; ++d)
      if (LineSums(lines, d) == own) return d;
  int decimals = first;
  for (const TQuotaLine& line : lines) decimals = std::max(decimals, DecimalsOfExactAmounts(line.Ratio, line.Prices, first));
  return decimals;
}

void AddItemFigures(TPntQdItem& qd, const std::vector<double>& unitLabourPrices) {
  std::vector<TQuotaLine> lines;
  for (const auto& de : qd.DeList)
    lines.push_back({RatioOf(de->FxQuantity, qd.FxDivisor),
                     {FxCents(de->Rgf), FxCents(de->Clf), FxCents(de->Jxf), FxCents(de->Glf + de->Lrf)}});
  const TColumns own{FxCents(qd.Rgf), FxCents(qd.Clf), FxCents(qd.Jxf), FxCents(qd.Glf + qd.Lrf)};
  const bool ownAddsUp = !lines.empty() && own[0] + own[1] + own[2] + own[3] == FxCents(qd.Zhdj);
  const int decimals = QuotaDecimals(lines, own, ownAddsUp);
  for (size_t i = 0; i < lines.size(); ++i) {
    TPntDeItem& de = *qd.DeList.Item(static_cast<int32_t>(i));
    const TPrinted quantity = Rounded(lines[i].Ratio, decimals);
    FxSet(de.VarList, "FxSl", FxQuantity(quantity));
    FxSet(de.VarList, "FxGldj", FxMoney(lines[i].Prices[3]));
    const char* names[] = {"FxRghj", "FxClhj", "FxJxhj", "FxGlhj"};
    for (size_t k = 0; k < 4; ++k) FxSet(de.VarList, names[k], FxMoney(AmountOf(lines[i].Prices[k], quantity)));
  }
  // The subtotal: the lines' sums, or the file's own figures where they add up to the composite
  // unit price and the lines cannot reach them.
  const TColumns subtotal = ownAddsUp ? own : LineSums(lines, decimals);
  FxSet(qd.VarList, "FxRgxj", FxMoney(subtotal[0]));
  FxSet(qd.VarList, "FxClxj", FxMoney(subtotal[1]));
  FxSet(qd.VarList, "FxJxxj", FxMoney(subtotal[2]));
  FxSet(qd.VarList, "FxGlxj", FxMoney(subtotal[3]));
  // The subtotal's label. Where the file rounds the item's 管理费 and 利润 apart, the quota lines'
  // 管理费和利润 (rounded as one) cannot reach the subtotal's, the file's: the label shows the
  // two figures it adds up, which is where the difference comes from.
  std::string label = "小　　计";
  if (ownAddsUp && LineSums(lines, decimals)[3] != own[3] && FxCents(qd.Glf) + FxCents(qd.Lrf) == own[3])
    label = "小计（管理费" + FxMoney(FxCents(qd.Glf)) + "＋利润" + FxMoney(FxCents(qd.Lrf)) + "）";
  FxSet(qd.VarList, "FxXjmc", label);

  // The material subtotal splits into the amounts at prices (with the other material cost) and
  // those at provisional prices.
  int64_t listed = 0, provisionals = 0;
  for (const auto& c : qd.CLList) {
    const TRatio ratio = RatioOf(c->Clsl, qd.FxDivisor);
    const std::array<int64_t, 2> prices{FxCents(c->Cldj), FxCents(c->Zgdj)};
    const TPrinted quantity = Rounded(ratio, DecimalsOfExactAmounts(ratio, prices, FirstDecimals(ratio)));
    const int64_t amount = AmountOf(prices[0], quantity);
    const int64_t provisional = AmountOf(prices[1], quantity);
    FxSet(c->VarList, "FxSl", FxQuantity(quantity));
    FxSet(c->VarList, "FxHj", FxMoney(amount));
    FxSet(c->VarList, "FxZghj", FxMoney(provisional));
    listed += amount;
    provisionals += provisional;
  }
  const int64_t material = subtotal[1];
  FxSet(qd.VarList, "FxQtcl", FxMoney(material - provisionals - listed));
  FxSet(qd.VarList, "FxClhjxj", FxMoney(material - provisionals));
  FxSet(qd.VarList, "FxZghjxj", FxMoney(provisionals));

  std::vector<double> prices;
  for (const auto& c : qd.RgCLList) prices.push_back(c->Cldj);
  FxSet(qd.VarList, "FxRgdj", LabourDayText(prices.empty() ? unitLabourPrices : prices));
}

}  // namespace

void TPrintDataSource_QZ::AddAnalysisFigures(TPntXmItem& xm, const std::vector<double>& unitLabourPrices) {
  for (const auto& qd : xm.QdList) AddItemFigures(*qd, unitLabourPrices);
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
