// Runs a piece of code under an object's re-entrant lock. The documents, the remote file
// lists and the XML manager run their operations this way.
#pragma once

#include <mutex>
#include <utility>

// Enters `lock` (waiting without limit; the same thread may enter again), runs `procedure`
// and leaves the lock also when the procedure raises. Returns what the procedure returns.
template <typename Procedure>
decltype(auto) RunLocked(std::recursive_mutex& lock, Procedure&& procedure) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  return std::forward<Procedure>(procedure)();
}
