#include "shell/ViewMessages.h"

#include "biddata/frames/BidFrame.h"
#include "doc/model/Doc.h"

intptr_t TableViewID(TDataPageBase* page) {
  if (auto* table = ObjectAs<TGenTblBase>(page)) return table->LiveID();
  if (auto* frame = ObjectAs<TBidFrame>(page)) return frame->LiveID();
  return 0;
}

intptr_t DocViewID(TDoc* doc) { return doc ? doc->ID() : 0; }
