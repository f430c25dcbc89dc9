// A saved report order that differs from the catalogue's, for the benchmarks that restore one:
// each document row, then its reports last to first.
#pragma once

#include <memory>

#include "PrintMan/tree/PrintTreeTbl.h"
#include "base/core/records/DataList.h"

inline void AppendReversedOrder(TPrintTreeTbl& tree, TNorDataList& to) {
  for (int32_t i = 0; i < tree.RecCount();) {
    int32_t end = i + 1;
    while (end < tree.RecCount() && tree.TreeRec(end)->deep > tree.TreeRec(i)->deep) ++end;
    auto keep = [&](int32_t at) {
      auto copy = std::make_unique<TPrintTreeTblRec>();
      copy->AssignFrom(tree.TreeRec(at));
      copy->CheckBox = tree.TreeRec(at)->CheckBox;
      to.Add(std::move(copy));
    };
    keep(i);
    for (int32_t k = end - 1; k > i; --k) keep(k);
    i = end;
  }
}
