// A hook the window side installs at start-up (a dialog, a view factory) and the table engine
// reads when it needs it; installing and reading may happen on different threads.
#pragma once

#include <mutex>
#include <utility>

template <class T>
class TInstalledHook {
public:
  void Set(T value) {
    std::lock_guard lock(FLock);
    FValue = std::move(value);
  }
  // A copy, so the caller may run it without holding the lock.
  T Get() const {
    std::lock_guard lock(FLock);
    return FValue;
  }

private:
  mutable std::mutex FLock;
  T FValue{};
};
