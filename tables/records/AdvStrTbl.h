// TAdvStrtbl: the tree table of the first generation, the outline of TreeTable.h over the
// owned record list of TStrTable. Its records are TAdvStrRec (an image index and a check mark
// on TStrRec).
#pragma once

#include "tables/records/TreeTable.h"

class TAdvStrtbl : public TTreeTableT<TStrTable> {
  LUMTREX_CLASS(TAdvStrtbl, TStrTable)
public:
  explicit TAdvStrtbl(TDoc* doc);
  ~TAdvStrtbl() override;
  static TObject* CreateInstance(TObject* owner);

  // Whether a record shows a check box: true for a record whose rtype is above dtSpace.
  virtual bool EnDrawCheckBox(const TStrRec* rec);

protected:
  bool CheckBoxShown(const TStrRec* rec) override { return EnDrawCheckBox(rec); }
};
