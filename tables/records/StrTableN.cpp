#include "tables/records/StrTableN.h"

#include "doc/model/Doc.h"

TStrTableN::TStrTableN(TDoc* doc) : TRecordTableT<true>(doc), FInnerRecs(std::make_unique<TNorDataList>()) {
  FInnerRecs->SetNewRecordClass<TStrRec>();
  FCurRow = -1;
}

TStrTableN::~TStrTableN() = default;

TObject* TStrTableN::CreateInstance(TObject* owner) { return new TStrTableN(ObjectAs<TDoc>(owner)); }

void TStrTableN::SetRecs(std::shared_ptr<TDataList> list) {
  if (list && list->NewRecordClass() && !list->NewRecordClass()->InheritsFrom(TStrRec::StaticClass()))
    throw Exception("记录类型错误: " + list->NewRecordClass()->Name());
  if (list)
    for (int32_t i = 0; i < list->Count(); ++i)
      if (!list->ItemAs<TStrRec>(i)) throw Exception("记录类型错误: " + list->GetItem(i)->ClassName());
  FRecs = std::move(list);
  CurRec = nullptr;
  FCurRow = -1;
  RowsChanged();
  ReSetLineNum();
}

void TStrTableN::AssignFrom(const TDataPageBase* source) {
  if (const auto* from = dynamic_cast<const TStrTableN*>(source); from && from != this && !FRecs)
    FInnerRecs->SetNewRecordClass(from->recs()->NewRecordClass());
  TRecordTableT<true>::AssignFrom(source);
}
