// A list of owned items that is one pointer wide while empty, as nearly every row's child
// lines, variable cells and attribute entries are: the vector is made with the first item and
// freed when the list is cleared. Tables hold hundreds of thousands of rows; as a std::vector
// the empty list would take three pointers in each.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class TRowItemList {
public:
  using TItems = std::vector<std::unique_ptr<T>>;

  TRowItemList() noexcept = default;
  TRowItemList(TRowItemList&&) noexcept = default;
  TRowItemList& operator=(TRowItemList&&) noexcept = default;

  size_t size() const noexcept { return FItems ? FItems->size() : 0; }
  bool empty() const noexcept { return size() == 0; }
  std::unique_ptr<T>& operator[](size_t i) noexcept { return (*FItems)[i]; }
  const std::unique_ptr<T>& operator[](size_t i) const noexcept { return (*FItems)[i]; }
  std::unique_ptr<T>& back() noexcept { return FItems->back(); }
  const std::unique_ptr<T>& back() const noexcept { return FItems->back(); }
  std::unique_ptr<T>* begin() noexcept { return FItems ? FItems->data() : nullptr; }
  std::unique_ptr<T>* end() noexcept { return FItems ? FItems->data() + FItems->size() : nullptr; }
  const std::unique_ptr<T>* begin() const noexcept { return FItems ? FItems->data() : nullptr; }
  const std::unique_ptr<T>* end() const noexcept { return FItems ? FItems->data() + FItems->size() : nullptr; }
  void push_back(std::unique_ptr<T> item) { Items().push_back(std::move(item)); }
  template <class... A>
  std::unique_ptr<T>& emplace_back(A&&... args) {
    return Items().emplace_back(std::forward<A>(args)...);
  }
  void reserve(size_t n) {
    if (n > 0) Items().reserve(n);
  }
  void resize(size_t n) {
    if (n == 0) return clear();
    Items().resize(n);
  }
  void clear() noexcept { FItems.reset(); }
  void swap(TRowItemList& other) noexcept { FItems.swap(other.FItems); }
  // Takes over `items` and hands back the items held (an empty vector when there were none).
  void swap(TItems& items) {
    if (!FItems) {
      if (items.empty()) return;
      FItems = std::make_unique<TItems>();
    }
    FItems->swap(items);
    if (FItems->empty()) FItems.reset();
  }

private:
  TItems& Items() {
    if (!FItems) FItems = std::make_unique<TItems>();
    return *FItems;
  }
  std::unique_ptr<TItems> FItems;
};
