// Streams over a block of memory: growable (TMemoryStream, TMyMemoryStream) or borrowed and
// read-only (TReadOnlyMemoryStream). Their bytes form the direct block of TStream, so the
// primitives read and write them inline.
#pragma once

#include <string>
#include <string_view>

#include "base/core/streams/Streams.h"

// Reading and seeking over bytes in memory. The position may be set past the end; reading
// there returns nothing, and a write there fills the gap with zeros first.
class TCustomMemoryStream : public TStream {
public:
  size_t Read(void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FDirectEnd); }

  // The bytes of the stream (owned by the stream; valid until it is resized or freed).
  const uint8_t* Memory() const { return FDirect; }
  // All bytes as a view (same lifetime as Memory()).
  std::string_view View() const {
    return std::string_view(reinterpret_cast<const char*>(FDirect), FDirectEnd);
  }
  // Writes every byte to `dest` at its position (this stream's position is not used).
  void SaveToStream(TStream& dest);
  // Writes every byte to a new file beside `fileName` and renames it over that name, so the
  // old file survives a failed save. Raises EFOpenError / EWriteError.
  void SaveToFile(const std::string& fileName);
};

// A growable memory block. The capacity rises in steps of 8 KiB (RoundCapacity); subclasses
// choose other steps. The block underneath grows geometrically, ahead of the capacity.
class TMemoryStream : public TCustomMemoryStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  size_t Write(const void* buffer, size_t count) override;
  // New bytes read as zeros; the position stays unless it was past the new end.
  void SetSize(int64_t newSize) override;
  // Frees the block: size, capacity and position 0.
  void Clear();
  int64_t Capacity() const { return static_cast<int64_t>(FDirectCap); }
  // The bytes reserved underneath: at least Capacity, grown geometrically.
  int64_t AllocatedSize() const { return static_cast<int64_t>(FAllocated); }
  // The bytes, writable in place (owned by the stream; valid until it is resized or freed).
  uint8_t* Memory() { return FDirect; }
  using TCustomMemoryStream::Memory;
  // Asks for a capacity (rounded by RoundCapacity); raises EStreamError "Out of memory while
  // expanding memory stream" when the memory cannot be had.
  void SetCapacity(int64_t newCapacity);
  // Replaces the contents by all of `source` (read from its start); position 0 afterwards.
  void LoadFromStream(TStream& source);
  // Replaces the contents by the file's bytes. Raises EFOpenError / EReadError.
  void LoadFromFile(const std::string& fileName);

protected:
  // The capacity actually reserved for a wanted capacity `wanted` (> 0, not the size).
  virtual size_t RoundCapacity(size_t wanted);

private:
  void Reallocate(size_t capacity);

  size_t FAllocated = 0;
};

// The memory stream of the storage code: the step grows with the size (see RoundCapacity).
class TMyMemoryStream : public TMemoryStream {
protected:
  // Step S = 2 x size with the low 16 bits cleared, at most 32 MiB, at least 64 KiB;
  // the capacity becomes (wanted + S - 1) and (-S).
  size_t RoundCapacity(size_t wanted) override;
};

// A read-only stream over memory the caller keeps alive for the stream's lifetime.
class TReadOnlyMemoryStream : public TCustomMemoryStream {
public:
  TReadOnlyMemoryStream(const void* data, size_t size);
  explicit TReadOnlyMemoryStream(std::string_view bytes)
      : TReadOnlyMemoryStream(bytes.data(), bytes.size()) {}
  // Over a string literal (without its terminating zero).
  template <size_t N>
  explicit TReadOnlyMemoryStream(const char (&literal)[N]) : TReadOnlyMemoryStream(literal, N - 1) {}
  // A temporary string would leave the stream dangling.
  explicit TReadOnlyMemoryStream(std::string&&) = delete;
  // Writing is refused: returns 0, so WriteBuffer raises EWriteError.
  size_t Write(const void* buffer, size_t count) override;
};

// Replaces the content of `dest` by exactly `count` bytes read from `source`. The memory grows
// as the bytes arrive, so a count the source cannot give raises its read error without the
// count ever being allocated. Raises EReadError for a negative count.
void ReadStreamBytes(TStream& source, TMemoryStream& dest, int64_t count);
