#include "biddata/model/ProjectTree.h"

#include "doc/model/Doc.h"
#include "doc/model/Project.h"

TDoc* GetParentDoc(TDoc* Doc) {
  if (!Doc) return nullptr;
  if (TAllDoc* set = Doc->Parent()) {
    int32_t index = set->IndexOfDoc(Doc);
    for (int32_t i = index - 1; index >= 0 && i >= 0; --i) {
      TDoc* d = set->DocByIndex(i);
      if (d && d->Level < Doc->Level) return d;
    }
  }
  return Doc->Level == 0 ? Doc : nullptr;
}

TDoc* GetRootDoc(TDoc* Doc) {
  if (!Doc || !Doc->Parent()) return nullptr;
  TAllDoc* set = Doc->Parent();
  for (int32_t i = set->IndexOfDoc(Doc); i >= 0; --i) {
    TDoc* d = set->DocByIndex(i);
    if (d && d->Level == 0) return d;
  }
  return nullptr;
}
