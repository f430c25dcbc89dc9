// The item builders of the built-in bill-of-quantities source: one row of an item table
// becomes a division item or subtotal, a BOQ item with its material lists, or a quota item
// with its material lists. Text properties of the row are copied; number fields are the row's
// texts evaluated as quantity formulas (0 on any error).
#include <algorithm>
#include <array>

#include "PrintMan/sources/PrintDataSourceQz.h"
#include "base/core/text/NumberHelpers.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/model/BidRecords.h"
#include "biddata/tables/QdXmmxb.h"
#include "macro/lang/SharedEvaluator.h"
#include "platform/text/NumberText.h"

namespace printman {

namespace {

using TRowText = TQdbText;

template <class TItem>
struct TRealFrom {
  double TItem::*Field;
  TRowText From;
};

// Division items and subtotals: the amounts (the fields a subtotal sums under "P_OnlyCheck").
constexpr TRealFrom<TPntFbItem> kFbAmounts[] = {
    {&TPntFbItem::Zhhj, &TQdbRec::Zhhj},           {&TPntFbItem::Rgfh, &TQdbRec::Rgfhj},
    {&TPntFbItem::Clfh, &TQdbCosts::Clfhj},          {&TPntFbItem::Jxfh, &TQdbRec::Jxfhj},
    {&TPntFbItem::Zhfh, &TQdbCosts::Zhfhj},          {&TPntFbItem::Zgjh, &TQdbCosts::Zghj},
    {&TPntFbItem::Zchj, &TQdbCosts::Zchj},           {&TPntFbItem::Sbhj, &TQdbCosts::Sbhj},
    {&TPntFbItem::Glfh, &TQdbCosts::Glfhj},          {&TPntFbItem::Lrfh, &TQdbCosts::Lrhj},
    {&TPntFbItem::Fxfh, &TQdbCosts::Fxfhj},          {&TPntFbItem::DeRgfh, &TQdbCosts::Dergfhj},
    {&TPntFbItem::DeClfh, &TQdbCosts::Declfhj},      {&TPntFbItem::DeJxfh, &TQdbCosts::Dejxfhj},
    {&TPntFbItem::Rgzthj, &TQdbCosts::Rgzthj},       {&TPntFbItem::Clzthj, &TQdbCosts::Clzthj},
    {&TPntFbItem::Jxzthj, &TQdbCosts::Jxzthj},       {&TPntFbItem::BjZhhj, &TQdbCosts::BjZhhj},
    {&TPntFbItem::BjRgfh, &TQdbCosts::BjRgfhj},      {&TPntFbItem::BjClfh, &TQdbCosts::BjClfhj},
    {&TPntFbItem::BjJxfh, &TQdbCosts::BjJxfhj},      {&TPntFbItem::BjDeRgfh, &TQdbCosts::BjDergfhj},
    {&TPntFbItem::BjDeClfh, &TQdbCosts::BjDeclfhj},  {&TPntFbItem::BjDeJxfh, &TQdbCosts::BjDejxfhj},
    {&TPntFbItem::BjZhfh, &TQdbCosts::BjZhfhj},
};

// BOQ and quota items: the unit amounts and rates, always from the row.
constexpr TRealFrom<TPntCostFields> kCostUnits[] = {
    {&TPntCostFields::Zhdj, &TQdbRec::Zhdj},     {&TPntCostFields::Rgf, &TQdbRec::Rgf},
    {&TPntCostFields::Clf, &TQdbRec::Clf},       {&TPntCostFields::Jxf, &TQdbRec::Jxf},
    {&TPntCostFields::Zhf, &TQdbCosts::Zhf},       {&TPntCostFields::Zgj, &TQdbRec::Zgdj},
    {&TPntCostFields::Zcdj, &TQdbCosts::Zcdj},     {&TPntCostFields::Sbdj, &TQdbCosts::Sbdj},
    {&TPntCostFields::Glfl, &TQdbCosts::Glfl},     {&TPntCostFields::Glf, &TQdbRec::Glf},
    {&TPntCostFields::Lrfl, &TQdbCosts::Lrfl},     {&TPntCostFields::Lrf, &TQdbRec::Lr},
    {&TPntCostFields::Fxf, &TQdbCosts::Fxf},       {&TPntCostFields::DeRgf, &TQdbCosts::Dergf},
    {&TPntCostFields::DeClf, &TQdbCosts::Declf},   {&TPntCostFields::DeJxf, &TQdbCosts::Dejxf},
    {&TPntCostFields::Rgztdj, &TQdbCosts::Rgztdj}, {&TPntCostFields::Clztdj, &TQdbCosts::Clztdj},
    {&TPntCostFields::Jxztdj, &TQdbCosts::Jxztdj}, {&TPntCostFields::BjZhdj, &TQdbCosts::BjZhdj},
    {&TPntCostFields::BjRgf, &TQdbCosts::BjRgf},   {&TPntCostFields::BjClf, &TQdbCosts::BjClf},
    {&TPntCostFields::BjJxf, &TQdbCosts::BjJxf},   {&TPntCostFields::BjDeRgf, &TQdbCosts::BjDergf},
    {&TPntCostFields::BjDeClf, &TQdbCosts::BjDeclf}, {&TPntCostFields::BjDeJxf, &TQdbCosts::BjDejxf},
};

// BOQ and quota items: the totals, which "P_RecalcQdhj" sums from a BOQ item's quota items.
constexpr TRealFrom<TPntCostFields> kCostTotals[] = {
    {&TPntCostFields::Zhhj, &TQdbRec::Zhhj},           {&TPntCostFields::Rgfh, &TQdbRec::Rgfhj},
    {&TPntCostFields::Clfh, &TQdbCosts::Clfhj},          {&TPntCostFields::Jxfh, &TQdbRec::Jxfhj},
    {&TPntCostFields::Zhfh, &TQdbCosts::Zhfhj},          {&TPntCostFields::Zgjh, &TQdbCosts::Zghj},
    {&TPntCostFields::Zchj, &TQdbCosts::Zchj},           {&TPntCostFields::Sbhj, &TQdbCosts::Sbhj},
    {&TPntCostFields::Glfh, &TQdbCosts::Glfhj},          {&TPntCostFields::Lrfh, &TQdbCosts::Lrhj},
    {&TPntCostFields::Fxfh, &TQdbCosts::Fxfhj},          {&TPntCostFields::DeRgfh, &TQdbCosts::Dergfhj},
    {&TPntCostFields::DeClfh, &TQdbCosts::Declfhj},      {&TPntCostFields::DeJxfh, &TQdbCosts::Dejxfhj},
    {&TPntCostFields::Rgzthj, &TQdbCosts::Rgzthj},       {&TPntCostFields::Clzthj, &TQdbCosts::Clzthj},
    {&TPntCostFields::Jxzthj, &TQdbCosts::Jxzthj},       {&TPntCostFields::BjZhhj, &TQdbCosts::BjZhhj},
    {&TPntCostFields::BjRgfh, &TQdbCosts::BjRgfhj},      {&TPntCostFields::BjClfh, &TQdbCosts::BjClfhj},
    {&TPntCostFields::BjJxfh, &TQdbCosts::BjJxfhj},      {&TPntCostFields::BjDeRgfh, &TQdbCosts::BjDergfhj},
    {&TPntCostFields::BjDeClfh, &TQdbCosts::BjDeclfhj},  {&TPntCostFields::BjDeJxfh, &TQdbCosts::BjDejxfhj},
};

// BOQ items only: limits and rates.
constexpr TRealFrom<TPntCostFields> kQdRates[] = {
    {&TPntCostFields::Rgztfl, &TQdbCosts::Rgztfl}, {&TPntCostFields::Clztfl, &TQdbCosts::Clztfl},
    {&TPntCostFields::Jxztfl, &TQdbCosts::Jxztfl}, {&TPntCostFields::Fxffl, &TQdbCosts::Fxfl},
};

constexpr std::string_view kWorkContent = "工作内容";
constexpr std::string_view kFeaturesAndWork = "特征+工作内容";
constexpr std::string_view kAsFormula = "计算式";
constexpr std::string_view kAsEntered = "按实际显示";
// The decimals of a quota quantity when the option text gives none.
constexpr int kDefaultGclDecimals = 3;

// A row text evaluated as a quantity formula.
double Eval(const TFieldStr& text) { return text.empty() ? 0 : CalFormulaOrZero(text.view()); }

template <class TItem, size_t N>
void EvalInto(TItem& item, const TQdbRec& row, const TRealFrom<TItem> (&fields)[N]) {
  for (const auto& f : fields) item.*f.Field = Eval(f.From.Of(row));
}

// A material's name and its model: "Clmc Gg".
std::string NameAndModel(const TRcjRec& m) { return m.Clmc.str() + " " + m.Gg.str(); }

// The material with the fields both builders fill alike.
std::unique_ptr<CLItem> NewMaterial(const TRcjRec& m, const TQdbRec& detail, TPntAlias atrAlias) {
  auto c = std::make_unique<CLItem>();
  c->AtrAlias = std::move(atrAlias);
  c->Cldm = m.Cldm.str();
  c->Clsl = Eval(detail.Gcl);
  c->Clmc = NameAndModel(m);
  c->Cldw = m.Dw.str();
  c->Cldej = Eval(m.Dej);
  c->Bz = m.Bz.str();
  c->Cj = m.Cj.str();
  c->Cd = m.Cd.str();
  c->Pp = m.Pp.str();
  return c;
}

// Puts the material into every list: copies into all but the last, which takes the material.
void Place(std::unique_ptr<CLItem> material, std::span<TPntList<CLItem>* const> lists) {
  if (lists.empty()) return;
  for (size_t i = 0; i + 1 < lists.size(); ++i) {
    auto copy = std::make_unique<CLItem>();
    copy->AssignFrom(material.get());
    lists[i]->Add(std::move(copy));
  }
  lists.back()->Add(std::move(material));
}

// The category list of a material by its cost category: "1" labour, "4" main material,
// "5" equipment, "3" machine, else a mix material or the other list.
TPntList<CLItem>& CategoryList(TPntCostFields& item, const TRcjRec& m, TPntList<CLItem>& other) {
  const std::string_view category = TPrintDataSource_QZ::CostCategory(m);
  if (category == "1") return item.RgCLList;
  if (category == "4") return item.ZcCLList;
  if (category == "5") return item.SbCLList;
  if (category == "3") return item.JxCLList;
  if (m.Isnohzmx) return item.PbCLList;
  return other;
}

}  // namespace

bool TPrintDataSource_QZ::IsOtherMaterialName(std::string_view name) {
  std::string bare;
  for (char c : name)
    if (static_cast<unsigned char>(c) > ' ') bare += c;
  return bare == "其他材料费" || bare == "其它材料费";
}

bool TPrintDataSource_QZ::IsPriceDiffName(std::string_view name) { return name.find("补差") != std::string_view::npos; }

// Files that fill only the resource's class still tell labour and machines from materials.
std::string_view TPrintDataSource_QZ::CostCategory(const TRcjRec& m) {
  if (!m.Fylb.empty()) return m.Fylb.view();
  static constexpr std::pair<std::string_view, std::string_view> kByClass[] = {
      {"人工", "1"}, {"机械", "3"}, {"主材", "4"}, {"设备", "5"}};
  for (const auto& [name, category] : kByClass)
    if (m.Clfl.view() == name) return category;
  return {};
}

bool TPrintDataSource_QZ::CategoryIncluded(std::string_view category) const {
  if (category == "4") return FOptions.DeClIncZc;
  if (category == "5") return FOptions.DeClIncSb;
  if (category == "1") return FOptions.DeClIncRg;
  if (category == "3") return FOptions.DeClIncJx;
  if (category == "2") return FOptions.DeClIncFc;
  return true;
}

double TPrintDataSource_QZ::FrameValue(std::string_view text) {
  double value = 0;
  if (text.empty()) return 0;
  if (TryPlainNumber(text, value)) return value;
  try {
    return FFrame->GetValue(text).AsDouble();
  } catch (const std::exception&) {
    return 0;  // a value that is no number counts as 0
  }
}

TRcjRec* TPrintDataSource_QZ::MaterialOf(const TQdbRec& detail) {
  return ObjectAs<TRcjRec>(FFrame->QdmxTable()->GetRelatedClRec(detail));
}

// -- Divisions and subtotals ------------------------------------------------------------------------

TPntFbItem* TPrintDataSource_QZ::AddFbItem(int32_t index, const TQdbRec& row, TPntXmItem& xm) {
  auto item = std::make_unique<TPntFbItem>();
  item->AtrAlias = LoadAliasLists(akFb);
  item->Bm = row.Xmbm.str();
  item->Mc = row.Xmmc.str();
  item->Dw = row.Dw.str();
  item->Bz = row.Bz.str();
  item->Gcl = row.Gcl.str();
  item->Zhdj = Eval(row.Zhdj);
  EvalInto(*item, row, kFbAmounts);
  HookVars("SetQdFbSourceEx", std::array{Variant(index), Variant(FTableName)}, item->VarList);
  return xm.FbList.Add(std::move(item));
}

std::unique_ptr<TPntFbXjItem> TPrintDataSource_QZ::NewFbXjItem(int32_t index, const TQdbRec& row) {
  auto item = std::make_unique<TPntFbXjItem>();
  item->AtrAlias = LoadAliasLists(akFb);
  item->Bm = row.Xmbm.str();
  item->Mc = row.Xmmc.str();
  item->Dw = row.Dw.str();
  item->Bz = row.Bz.str();
  item->Gcl = row.Cost(&TQdbCosts::Gcljss).str();
  item->Zhdj = Eval(row.Zhdj);
  // With "P_OnlyCheck" the amounts start at 0 and the output BOQ items add theirs.
  if (!FOptions.OnlyCheck) EvalInto<TPntFbItem>(*item, row, kFbAmounts);
  HookVars("SetQdFbSourceEx", std::array{Variant(index), Variant(FTableName)}, item->VarList);
  return item;
}

// -- BOQ items ------------------------------------------------------------------------------------

TPntQdItem* TPrintDataSource_QZ::AddQdItem(int32_t index, const TQdbRec* row, TPntXmItem& xm) {
  auto item = std::make_unique<TPntQdItem>();
  item->AtrAlias = LoadAliasLists(akQd);
  if (!row) return xm.QdList.Add(std::move(item));
  item->Bm = row->Xmbm.str();
  if (FOptions.Zyqdbm && row->IsZy) item->Bm += "*";
  item->Mc = row->Xmmc.str();
  item->GZNR = row->Gznr.str();
  if (FOptions.Tzgs == kWorkContent) {
    item->Tz = row->Gznr.str();
  } else if (FOptions.Tzgs == kFeaturesAndWork && !row->Gznr.empty()) {
    item->Tz = FOptions.XmtzPre + "\n" + row->Xmtz.str() + "\n" + FOptions.GznrPre + "\n" + row->Gznr.str();
  } else {
    item->Tz = row->Xmtz.str();
  }
  item->Jsgz = row->Cost(&TQdbCosts::Sm).str();
  item->Dw = row->Dw.str();
  item->Bz = row->Bz.str();
  item->Gcljss = row->Cost(&TQdbCosts::Gcljss).str();
  item->Gcl = FOptions.GclXsfs == kAsFormula ? row->Cost(&TQdbCosts::Gcljss).str() : row->Gcl.str();
  EvalInto<TPntCostFields>(*item, *row, kCostUnits);
  if (!FOptions.RecalcQdhj) EvalInto<TPntCostFields>(*item, *row, kCostTotals);
  EvalInto<TPntCostFields>(*item, *row, kQdRates);
  item->QdZdxj = Eval(row->Cost(&TQdbCosts::Zdxj));
  item->Qdzgxj = Eval(row->Cost(&TQdbCosts::Zgxj));
  if (auto share = FProvisionalShares.find(row); share != FProvisionalShares.end() && share->second != 0)
    item->VarList.push_back({"FxZgjhj", FormatFloatEx(0, 2, static_cast<double>(share->second) / 100)});
  HookVars("SetQdSourceEx", std::array{Variant(index), Variant(FTableName)}, item->VarList);
  if (FOptions.OnlyCheck) {
    for (const auto& open : FOpenSubtotals) {
      if (!open) continue;
      for (const auto& f : kFbAmounts) (*open).*f.Field += Eval(f.From.Of(*row));
    }
  }
  return xm.QdList.Add(std::move(item));
}

void TPrintDataSource_QZ::AddQdMaterials(int32_t index, const TQdbRec& row, TPntQdItem& qd) {
  TQdXmmxb& table = *FFrame->QdmxTable();
  double divisor = FrameValue(qd.Gcl);
  if (divisor == 0) divisor = 1;
  qd.FxDivisor = divisor;
  double materialSum = 0;
  const TClmx& details = row.Clmx();
  for (int32_t j = 0; j < details.Count(); ++j) {
    const TQdbRec* detail = details.ItemAs<TQdbRec>(j);
    const TRcjRec* m = detail ? MaterialOf(*detail) : nullptr;
    if (!m || IsPriceDiffName(m->Clmc.view()) || table.CheckRecIsBccl(*detail)) continue;
    auto c = NewMaterial(*m, *detail, LoadAliasLists(akQdCl));
    c->CldmId = c->Cldm;
    c->Clhl = c->Clsl / divisor;
    c->Cltzxs = FrameValue(m->Tzxs.view());
    const double price = Eval(m->Scj);
    if (IsOtherMaterialName(m->Clmc.view())) {
      c->Cldj = price;
      std::array<TPntList<CLItem>*, 2> lists{&qd.QtCLList, &qd.CLList};
      Place(std::move(c), std::span(lists.data(), FOptions.DeClIncQt ? 2 : 1));
      continue;
    }
    const double cost = price * c->Clhl;
    if (m->IsZg) c->Zgdj = price, c->Zghj = cost;
    else c->Cldj = price, c->Clhj = cost;
    const std::string_view category = CostCategory(*m);
    if (category != "1" && category != "3") materialSum += cost;
    HookVars("SetQdclSourceEx", std::array{Variant(index), Variant(j), Variant(FTableName)}, c->VarList);
    std::array<TPntList<CLItem>*, 5> lists{};
    size_t n = 0;
    lists[n++] = &CategoryList(qd, *m, qd.FcCLList);
    if (m->IsZg) lists[n++] = &qd.ZgCLList;
    if (m->IsZy) lists[n++] = &qd.ZyCLList;
    if (m->IsPs) lists[n++] = &qd.PsCLList;
    if (CategoryIncluded(category)) lists[n++] = &qd.CLList;
    Place(std::move(c), std::span(lists.data(), n));
  }
  qd.Qtclf = std::max(qd.Clf - materialSum, 0.0);
  if (!FOptions.RgDj.empty()) qd.Grdjs = FOptions.RgDj;
}

// -- Quota items ----------------------------------------------------------------------------------

TPntDeItem* TPrintDataSource_QZ::AddDeItem(int32_t index, const TQdbRec& row, TPntQdItem& qd) {
  if (!FOptions.IncDezc) return nullptr;
  if (FOptions.FilterEmptyDe && row.Xmbm.empty() && row.Xmmc.empty() && row.Dw.empty() && Eval(row.Gcl) == 0)
    return nullptr;
  auto item = std::make_unique<TPntDeItem>();
  item->AtrAlias = LoadAliasLists(akDe);
  const bool noted = !row.Cost(&TQdbCosts::Sm).empty();
  item->Bm = row.Xmbm.str();
  if (FOptions.DehHs && noted) item->Bm += " 换";
  item->Mc = row.Xmmc.str();
  if (FOptions.DemcHs && noted) item->Mc += "\n[" + row.Cost(&TQdbCosts::Sm).str() + "]";
  item->Dw = row.Dw.str();
  item->Sm = row.Cost(&TQdbCosts::Sm).str();
  item->Bz = row.Bz.str();
  item->Gcljss = row.Cost(&TQdbCosts::Gcljss).str();
  const double quantity = Eval(row.Gcl);
  if (FOptions.GclXsfs == kAsEntered) {
    item->Gcl = row.Gcl.str();
  } else if (FOptions.GclXsfs == kAsFormula) {
    item->Gcl = row.Cost(&TQdbCosts::Gcljss).str();
  } else {
    const int decimals = std::clamp(platform::TryStrToInt(FOptions.GclXsfs).value_or(kDefaultGclDecimals), 0, 18);
    item->Gcl = FormatFloatEx(12, decimals, quantity);
  }
  double divisor = IsFxb ? FrameValue(qd.Gcl) : 1;
  if (divisor == 0) divisor = 1;
  item->Hl = quantity / divisor;
  item->FxQuantity = quantity;
  qd.FxDivisor = divisor;
  EvalInto<TPntCostFields>(*item, row, kCostUnits);
  EvalInto<TPntCostFields>(*item, row, kCostTotals);
  HookVars("SetDeSourceEx", std::array{Variant(std::to_string(index)), Variant(FTableName)}, item->VarList);
  if (FOptions.RecalcQdhj)
    for (const auto& f : kCostTotals) qd.*f.Field += (*item).*f.Field;
  return qd.DeList.Add(std::move(item));
}

void TPrintDataSource_QZ::AddDeMaterials(int32_t index, const TQdbRec& row, TPntDeItem& de) {
  if (IsFxb) return;
  const TClmx& details = row.Clmx();
  for (int32_t j = 0; j < details.Count(); ++j) {
    const TQdbRec* detail = details.ItemAs<TQdbRec>(j);
    const TRcjRec* m = detail ? MaterialOf(*detail) : nullptr;
    if (!m) continue;
    auto c = NewMaterial(*m, *detail, LoadAliasLists(akDeCl));
    c->Xh = "0";
    c->Clhl = Eval(detail->Xhl);
    c->Cldj = Eval(m->Scj);
    c->Clhj = c->Clsl * c->Cldj;
    HookVars("SetDemxSourceEx", std::array{Variant(index), Variant(j), Variant(FTableName)}, c->VarList);
    const bool other = IsOtherMaterialName(m->Clmc.view());
    std::array<TPntList<CLItem>*, 5> lists{};
    size_t n = 0;
    lists[n++] = &CategoryList(de, *m, other ? de.QtCLList : de.FcCLList);
    if (m->IsZg) lists[n++] = &de.ZgCLList;
    if (m->IsZy) lists[n++] = &de.ZyCLList;
    if (m->IsPs) lists[n++] = &de.PsCLList;
    const bool inClmx = !IsPriceDiffName(m->Clmc.view()) && CategoryIncluded(CostCategory(*m)) &&
                        (!other || FOptions.DeClIncQt);
    if (inClmx) lists[n++] = &de.Clmx;
    Place(std::move(c), std::span(lists.data(), n));
  }
}

}  // namespace printman
