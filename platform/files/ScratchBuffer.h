// Bytes a writer keeps for a while and reads back: appended at the end, read by their place. They
// stay in memory up to a limit; beyond it they move to a file of the process's own, made without
// a name (where the file system has no unnamed files, named and removed at once), so no other
// process sees it and it goes with its descriptor, also when the process is killed. Where no
// such file can be made or written (a full disk), the bytes stay in memory: the buffer holds
// them all the same, and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The folder scratch files go to: the program's cache folder ($XDG_CACHE_HOME/Velmoran/
// <program>/, made when missing), else the temporary folder when that cannot be made.
std::string ScratchFolder();

class TScratchBuffer {
public:
  // The bytes kept in memory before they move to a file.
  static constexpr size_t kMemoryLimit = size_t(8) << 20;

  explicit TScratchBuffer(size_t memoryLimit = kMemoryLimit) : FMemoryLimit(memoryLimit) {}
  // The bytes kept in memory from now on (those in memory stay until the next append).
  void SetMemoryLimit(size_t bytes) noexcept { FMemoryLimit = bytes; }
  ~TScratchBuffer();
  TScratchBuffer(const TScratchBuffer&) = delete;
  TScratchBuffer& operator=(const TScratchBuffer&) = delete;

  // Appends `bytes` (raises only bad_alloc).
  void Append(std::string_view bytes);
  // Writes `bytes` over those appended from `offset` on (they must lie within Size()); false,
  // with FileFailure set, when the file refuses them (what lay there is then lost).
  bool Overwrite(uint64_t offset, std::string_view bytes) noexcept;
  // Copies the `length` bytes from `offset` on into `out`; raises EReadError when they are not
  // all there (they lie past the end, or the file no longer gives them).
  void Read(uint64_t offset, size_t length, char* out) const;
  std::string Read(uint64_t offset, size_t length) const;
  // The bytes appended so far.
  uint64_t Size() const noexcept { return FSize; }
  // True once bytes have moved to a file.
  bool InFile() const noexcept { return FFd >= 0; }
  // The system's error number of the file that could not be made or written (the bytes from
  // then on stay in memory); 0 while none failed.
  int FileFailure() const noexcept { return FFileFailure; }
  // Drops every byte (and the file).
  void Clear() noexcept;

private:
  void Flush() noexcept;

  size_t FMemoryLimit;
  uint64_t FSize = 0;
  int FFd = -1;
  int FFileFailure = 0;
  // In memory: every byte. With a file: the bytes not yet written to it (at most a piece).
  mutable std::string FPending;
  uint64_t FWritten = 0;  // the bytes the file holds
};

}  // namespace platform
