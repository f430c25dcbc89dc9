#include "tables/records/AdvStrTbl.h"

#include "doc/model/Doc.h"

TAdvStrtbl::TAdvStrtbl(TDoc* doc) : TTreeTableT<TStrTable>(doc) {}

TAdvStrtbl::~TAdvStrtbl() = default;

TObject* TAdvStrtbl::CreateInstance(TObject* owner) { return new TAdvStrtbl(ObjectAs<TDoc>(owner)); }

bool TAdvStrtbl::EnDrawCheckBox(const TStrRec* rec) { return rec && rec->rtype > dtSpace; }
