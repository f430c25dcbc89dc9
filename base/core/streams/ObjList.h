// The list that owns objects of the system's classes (TObject, platform/objects/ClassInfo.h).
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/objects/ClassInfo.h"  // TObject, the root with a virtual destructor and class identity

// A list of objects it owns. Clear (and the destructor) frees every item, from the last to
// the first; Delete and Extract only take an item out of the list.
class TObjList {
public:
  TObjList() = default;
  ~TObjList() { Clear(); }
  TObjList(const TObjList&) = delete;
  TObjList& operator=(const TObjList&) = delete;

  size_t Count() const { return FItems.size(); }
  bool Empty() const { return FItems.empty(); }
  // The item at `index` (owned by the list); the index must be below Count().
  TObject* Items(size_t index) const { return FItems[index]; }
  TObject* operator[](size_t index) const { return FItems[index]; }
  // The item at `index` as a T, nullptr when it is of another class.
  template <typename T>
  T* ItemAs(size_t index) const {
    return dynamic_cast<T*>(FItems[index]);
  }

  // Appends an object and takes it over; returns its index.
  size_t Add(std::unique_ptr<TObject> item);
  template <typename T, typename = std::enable_if_t<std::is_base_of_v<TObject, T>>>
  size_t Add(std::unique_ptr<T> item) {
    return Add(std::unique_ptr<TObject>(std::move(item)));
  }
  // Inserts an object before `index` (at most Count()) and takes it over.
  void Insert(size_t index, std::unique_ptr<TObject> item);
  // Removes the item from the list without freeing it; the caller becomes its owner.
  [[nodiscard]] TObject* Delete(size_t index);
  // The same, handing the item over as a unique_ptr.
  std::unique_ptr<TObject> Extract(size_t index) { return std::unique_ptr<TObject>(Delete(index)); }
  // Index of the item, or -1 when the list does not hold it.
  ptrdiff_t IndexOf(const TObject* item) const;
  // Frees every item, last first, and empties the list.
  void Clear();

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::vector<TObject*> FItems;
};
