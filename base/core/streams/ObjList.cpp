#include "base/core/streams/ObjList.h"

#include <algorithm>

size_t TObjList::Add(std::unique_ptr<TObject> item) {
  FItems.push_back(item.get());
  item.release();
  return FItems.size() - 1;
}

void TObjList::Insert(size_t index, std::unique_ptr<TObject> item) {
  FItems.insert(FItems.begin() + static_cast<ptrdiff_t>(std::min(index, FItems.size())),
                item.get());
  item.release();
}

TObject* TObjList::Delete(size_t index) {
  TObject* item = FItems[index];
  FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(index));
  return item;
}

ptrdiff_t TObjList::IndexOf(const TObject* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : it - FItems.begin();
}

// An item's destructor may look at the list (a child unregistering itself), so each item
// leaves the list before it is freed.
void TObjList::Clear() {
  while (!FItems.empty()) {
    TObject* item = FItems.back();
    FItems.pop_back();
    delete item;
  }
}
