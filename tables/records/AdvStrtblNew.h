// TAdvStrtblN: the tree table of the second generation, the outline of TreeTable.h over the
// data list of TStrTableN (an outside list or the inner one, whose records are TAdvStrRec).
// Its inserts may take a template record whose fields the new record copies first; every
// insert answers the new record's list position.
#pragma once

#include "tables/records/TreeTable.h"

class TAdvStrtblN : public TTreeTableT<TStrTableN> {
  LUMTREX_CLASS(TAdvStrtblN, TStrTableN)
public:
  explicit TAdvStrtblN(TDoc* doc);
  ~TAdvStrtblN() override;
  static TObject* CreateInstance(TObject* owner);

  // Insert, AddRecAfter, AddSubRec and AppendSubRec with a template record (none: a plain
  // new record); the new record copies it, then takes its level and kind.
  int32_t InsertFrom(const TStrRec* tpl) { return TTreeTableT::InsertFrom(tpl); }
  int32_t AddRecAfterFrom(TStrRec* rec, const TStrRec* tpl) { return TTreeTableT::AddRecAfterFrom(rec, tpl); }
  int32_t AddSubRecFrom(TStrRec* rec, const TStrRec* tpl) { return TTreeTableT::AddSubRecFrom(rec, tpl); }
  int32_t AppendSubRecFrom(TStrRec* rec, const TStrRec* tpl) { return TTreeTableT::AppendSubRecFrom(rec, tpl); }
};
