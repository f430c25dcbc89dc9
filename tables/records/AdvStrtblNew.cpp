#include "tables/records/AdvStrtblNew.h"

#include "doc/model/Doc.h"

TAdvStrtblN::TAdvStrtblN(TDoc* doc) : TTreeTableT<TStrTableN>(doc) {}

TAdvStrtblN::~TAdvStrtblN() = default;

TObject* TAdvStrtblN::CreateInstance(TObject* owner) { return new TAdvStrtblN(ObjectAs<TDoc>(owner)); }
