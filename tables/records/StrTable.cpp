#include "tables/records/StrTable.h"

#include "doc/Doc.h"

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
  const size_t n = p.size();
  const bool handled = InMacroCall([&]() -> bool {
    if (name == "RECDELETE" && n == 1) {
      TStrRec* rec = RecByIndex(p[0].AsInteger());
      value = Variant(rec ? DeleteRec(rec) : false);
      return true;
    }
    if (name == "DELETESELECTED" && n == 0) {
      value = Variant(DeleteSelected());
      return true;
    }
    if (name == "MOVEREC" && n == 2) {
      value = Variant(MoveRec(p[0].AsInteger(), p[1].AsInteger()));
      return true;
    }
    return false;
  });
  return handled || TRecordTableT<false>::ExpGetFunc(name, p, value);
}
