// IPrnStore: where the finished blocks and pages of a large table wait until they are needed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TStream;

// A file in which the finished blocks and pages of a large table wait until they are needed
// (a batch run's kept tables: TPrnTable::KeepInStores), so that they are never all in memory.
class IPrnStore {
public:
  virtual ~IPrnStore() = default;
  // Appends what `write` writes to the stream it is handed and sets its place; false when the
  // store cannot take it (the file cannot be made or written): the caller keeps it in memory.
  // What `write` raises itself goes to the caller.
  [[nodiscard]] virtual bool Put(const std::function<void(TStream&)>& write, int64_t& at, int64_t& size) = 0;
  // The `size` bytes at `at` as a stream of their own; its reads raise Exception in the
  // program's words when the file cannot be read.
  virtual std::unique_ptr<TStream> Open(int64_t at, int64_t size) const = 0;
};
