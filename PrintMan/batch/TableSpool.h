// Where a batch run keeps the laid-out tables it counted until it prints them, past what it keeps
// in memory: their records in one unnamed temporary file of the temporary folder, which goes with
// the spool, and with the process however it ends. The memory of a run of any number of reports
// stays that of the report at hand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "print/cells/PrnStore.h"

class TStream;

class TTableSpool {
public:
  TTableSpool() = default;
  ~TTableSpool();
  TTableSpool(const TTableSpool&) = delete;
  TTableSpool& operator=(const TTableSpool&) = delete;

  // Appends `record` to the file (made at the first record) and sets `at` to its place; false
  // when the file cannot be made or cannot take it (the temporary folder cannot be written, a
  // full disk): the caller keeps that record itself, and the spool takes no more.
  [[nodiscard]] bool Add(std::string_view record, int64_t& at);
  // Appends the record `write` writes to the stream it is handed (buffered, straight into the
  // file, so the record is never whole in memory; the stream can seek back within the record)
  // and sets `at` and `size`; false as Add. What `write` raises itself goes to the caller, and
  // the record is not kept.
  [[nodiscard]] bool Add(const std::function<void(TStream&)>& write, int64_t& at, int64_t& size);
  // The `size` bytes of the record at `at` into `into`. Raises Exception with the system's
  // reason when they cannot be read.
  void Read(int64_t at, int64_t size, std::string& into) const;
  // The `size` bytes of the record at `at` as a stream of their own (positions 0 to `size`,
  // seekable), read from the file through a buffer as they are asked for, so that the record is
  // never whole in memory beside the table read from it. Its reads raise Exception as Read.
  std::unique_ptr<TStream> OpenRecord(int64_t at, int64_t size) const;
  // The bytes in the file.
  int64_t Size() const noexcept { return FSize; }

private:
  // The file, made at the first record; false when it cannot be made.
  bool Open();

  int FFd = -1;
  int64_t FSize = 0;
  bool FRefused = false;  // the file could not be made or written: no more records go to it
};

// A kept table's finished blocks or pages (TPrnTable::KeepInStores) in a spool of their own,
// which goes with the table.
class TTableScratch final : public IPrnStore {
public:
  bool Put(const std::function<void(TStream&)>& write, int64_t& at, int64_t& size) override {
    return FSpool.Add(write, at, size);
  }
  std::unique_ptr<TStream> Open(int64_t at, int64_t size) const override { return FSpool.OpenRecord(at, size); }

private:
  TTableSpool FSpool;
};
