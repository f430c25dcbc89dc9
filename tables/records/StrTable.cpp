#include "tables/records/StrTable.h"

#include "doc/model/Doc.h"
#include "macro/lang/FuncTable.h"

TStrTable::TStrTable(TDoc* doc) : TRecordTableT<false>(doc), FRecs(std::make_unique<TNorDataList>()) {
  FRecs->SetNewRecordClass<TStrRec>();
}

TStrTable::~TStrTable() = default;

TObject* TStrTable::CreateInstance(TObject* owner) { return new TStrTable(ObjectAs<TDoc>(owner)); }

void TStrTable::BeforeDeleteRec(TStrRec*) {}

void TStrTable::FreeingRecord(TStrRec* rec) {
  BeforeDeleteRec(rec);
  TRecordTableT<false>::FreeingRecord(rec);
}

bool TStrTable::DeleteRec(TStrRec* rec) {
  const int32_t at = RecIndex(rec);
  if (at < 0) return false;
  DeleteAt(at);
  FCurRow = 0;
  ReSetLineNum();
  DataChanged(0, 0);
  return true;
}

bool TStrTable::MoveRec(int32_t from, int32_t to) {
  const int32_t n = FRecs->Count();
  if (from < 0 || from >= n || to < 0 || to >= n) return false;
  FRecs->Move(from, to);
  RowsChanged();
  return true;
}

bool TStrTable::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TStrTable;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"RECDELETE", 1, 1, [](T& t, TVarList& p, Variant& v) {
         TStrRec* rec = t.RecByIndex(p[0].AsInteger());
         v = Variant(rec ? t.DeleteRec(rec) : false);
       }},
      {"DELETESELECTED", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.DeleteSelected()); }},
      {"MOVEREC", 2, 2, [](T& t, TVarList& p, Variant& v) { v = Variant(t.MoveRec(p[0].AsInteger(), p[1].AsInteger())); }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return InMacroCall([&] { return kTable.Call(*this, name, p, value); }) ||
         TRecordTableT<false>::ExpGetFunc(name, p, value);
}
