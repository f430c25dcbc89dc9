// The bid tables and rows as the loader's targets: rows set their published properties through
// their class's property table, tables take the rows into their record list.
#include <typeinfo>

#include "biddata/model/GenTblBase.h"
#include "biddata/model/GenTblBaseRec.h"
#include "platform/ScopeExit.h"

namespace {

TBidPropKind LoadKind(TPropKind kind) {
  switch (kind) {
    case TPropKind::String: return TBidPropKind::String;
    case TPropKind::Integer: return TBidPropKind::Integer;
    case TPropKind::Double: return TBidPropKind::Double;
    case TPropKind::Boolean: return TBidPropKind::Boolean;
  }
  return TBidPropKind::Other;
}

// A load makes thousands of rows of one class: the casts below ask the run-time type
// information once per class (the class last found to be a bid row, per thread), and convert
// the rows of that class directly.
thread_local const std::type_info* tBidRowType = nullptr;

// The bid row behind a loader row; anything else is a programming error of the caller.
std::unique_ptr<TGenTblBaseRec> TakeBidRow(std::unique_ptr<IBidLoadRow> row) {
  IBidLoadRow* given = row.get();
  auto* rec = given && &typeid(*given) == tBidRowType ? static_cast<TGenTblBaseRec*>(given)
                                                      : dynamic_cast<TGenTblBaseRec*>(given);
  if (!rec) {
    throw Exception(std::string("记录类型错误: ") + (given ? typeid(*given).name() : "null"));
  }
  row.release();
  return std::unique_ptr<TGenTblBaseRec>(rec);
}

}  // namespace

TBidProp TGenTblBaseRec::FindProp(std::string_view name) const {
  const TRecPropTable& props = PropTable();
  const TRecProp* p = props.Find(name);
  if (!p) return {};
  return {static_cast<int32_t>(p - &props[0]), LoadKind(p->Kind())};
}

void TGenTblBaseRec::SetStrProp(const TBidProp& prop, std::string_view value) {
  PropTable()[static_cast<size_t>(prop.Index)].SetOwnText(*this, value);
}

void TGenTblBaseRec::SetIntProp(const TBidProp& prop, int32_t value) {
  PropTable()[static_cast<size_t>(prop.Index)].SetOwnInteger(*this, value);
}

void TGenTblBaseRec::SetFloatProp(const TBidProp& prop, double value) {
  PropTable()[static_cast<size_t>(prop.Index)].SetOwnDouble(*this, value);
}

void TGenTblBaseRec::SetBoolProp(const TBidProp& prop, bool value) {
  PropTable()[static_cast<size_t>(prop.Index)].SetOwnBoolean(*this, value);
}

std::string TGenTblBaseRec::GetPropText(const TBidProp& prop) const {
  if (!prop) return {};
  return PropTable()[static_cast<size_t>(prop.Index)].GetText(*this);
}

void TGenTblBaseRec::AddLoadChild(std::unique_ptr<IBidLoadRow> child) {
  AddChild(TakeBidRow(std::move(child)));
}

std::unique_ptr<IBidLoadRow> TGenTblBase::NewLoadRow() {
  std::unique_ptr<TStrRec> rec = NewRecord();
  if (!rec) return nullptr;
  if (&typeid(*rec) != tBidRowType) {
    if (!dynamic_cast<TGenTblBaseRec*>(rec.get())) return nullptr;
    tBidRowType = &typeid(*rec);
  }
  return std::unique_ptr<IBidLoadRow>(static_cast<TGenTblBaseRec*>(rec.release()));
}

IBidLoadRow* TGenTblBase::AppendLoadRow(std::unique_ptr<IBidLoadRow> row) {
  std::unique_ptr<TGenTblBaseRec> rec = TakeBidRow(std::move(row));
  TGenTblBaseRec* added = rec.get();
  recs()->Add(std::move(rec));
  return added;
}

// The rows are gathered and walked once: ReSetLineNum takes them over and clears their
// attributes as it numbers them (the numbering reads no attribute). Where an override of
// ReSetLineNum does not come to this class's, they are cleared here after it.
void TGenTblBase::FinishLoad() {
  const std::vector<TGenTblBaseRec*> rows = BidRows();
  RowsChanged();
  FFinishingRows = &rows;
  auto taken = platform::ScopeExit([this] { FFinishingRows = nullptr; });
  ReSetLineNum();
  if (FFinishingRows) ClearRowAttrs(rows);
}
