// Objects by a number handed out in their place (a window message carries the number, not the
// pointer), so that whatever arrives after the object went away finds nothing. Numbers count
// up from 1 and are not given twice. Every operation locks: the table may be used from any
// thread; what a caller does with a found object is its own affair.
#pragma once

#include <mutex>
#include <unordered_map>

namespace platform {

template <class T, class THandle = int>
class THandleTable {
public:
  // Enters the object (not owned) and answers its number.
  THandle Add(T* object) {
    std::lock_guard<std::mutex> guard(FLock);
    const THandle handle = ++FLast;
    FObjects.emplace(handle, object);
    return handle;
  }
  // Forgets the number; nothing when it is not entered.
  void Remove(THandle handle) {
    std::lock_guard<std::mutex> guard(FLock);
    FObjects.erase(handle);
  }
  // The object of the number; none when it is not (or no longer) entered.
  T* Find(THandle handle) const {
    std::lock_guard<std::mutex> guard(FLock);
    auto it = FObjects.find(handle);
    return it == FObjects.end() ? nullptr : it->second;
  }

private:
  mutable std::mutex FLock;
  std::unordered_map<THandle, T*> FObjects;
  THandle FLast = 0;
};

}  // namespace platform
