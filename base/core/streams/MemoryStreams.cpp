#include "base/core/streams/MemoryStreams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/core/streams/FileStream.h"

namespace {

constexpr size_t kMemoryDelta = 0x2000;
constexpr size_t kMyStepMin = 0x10000;
constexpr size_t kMyStepMax = 0x2000000;
// Capacities beyond this are refused as an allocation failure.
constexpr size_t kMaxCapacity = size_t{1} << 40;

[[noreturn]] void OutOfMemory() {
  throw EStreamError("Out of memory while expanding memory stream");
}

}  // namespace

// -- TCustomMemoryStream ----------------------------------------------------------------------

size_t TCustomMemoryStream::Read(void* buffer, size_t count) {
  if (FDirectPos >= FDirectEnd) return 0;
  size_t n = std::min(count, FDirectEnd - FDirectPos);
  if (n != 0) std::memcpy(buffer, FDirect + FDirectPos, n);
  FDirectPos += n;
  return n;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? static_cast<int64_t>(FDirectPos)
                                                     : static_cast<int64_t>(FDirectEnd);
  int64_t pos = base + offset;
  if (pos < 0) throw EStreamError("Invalid stream position");
  FDirectPos = static_cast<size_t>(pos);
  return pos;
}

void TCustomMemoryStream::SaveToStream(TStream& dest) {
  dest.WriteBuffer(FDirect, FDirectEnd);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  SaveFileAside(fileName, View());
}

// -- TMemoryStream ----------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { std::free(FDirect); }

size_t TMemoryStream::RoundCapacity(size_t wanted) {
  return (wanted + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
}

// The capacity the stream reports moves in its small steps, but the block underneath grows to
// at least twice its size, so many small writes copy the bytes O(log n) times instead of once
// per step. A smaller capacity gives the memory back at once.
void TMemoryStream::Reallocate(size_t capacity) {
  if (capacity == FDirectCap) return;
  if (capacity == 0) {
    std::free(FDirect);
    FDirect = nullptr;
    FAllocated = 0;
  } else if (capacity > FAllocated || capacity < FDirectCap) {
    if (capacity > kMaxCapacity) OutOfMemory();
    size_t allocate = capacity;
    if (capacity > FAllocated && FAllocated != 0)
      allocate = std::max(capacity, std::min(2 * FAllocated, kMaxCapacity));
    void* p = std::realloc(FDirect, allocate);
    if (p == nullptr && allocate > capacity) p = std::realloc(FDirect, allocate = capacity);
    if (p == nullptr) OutOfMemory();
    FDirect = static_cast<uint8_t*>(p);
    FAllocated = allocate;
  }
  FDirectCap = capacity;
  if (FDirectEnd > capacity) FDirectEnd = capacity;
  FDirectWritable = true;
}

void TMemoryStream::SetCapacity(int64_t newCapacity) {
  if (newCapacity < 0) OutOfMemory();
  auto wanted = static_cast<size_t>(newCapacity);
  if (wanted > kMaxCapacity) OutOfMemory();
  // Rounded unless it is 0 or exactly the size (which trims the block to the size).
  size_t capacity = (wanted > 0 && wanted != FDirectEnd) ? RoundCapacity(wanted) : wanted;
  Reallocate(capacity);
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  size_t oldSize = FDirectEnd;
  SetCapacity(newSize);
  auto size = static_cast<size_t>(newSize);
  if (size > oldSize) std::memset(FDirect + oldSize, 0, size - oldSize);
  FDirectEnd = size;
  if (FDirectPos > size) FDirectPos = size;
}

void TMemoryStream::Clear() {
  Reallocate(0);
  FDirectEnd = 0;
  FDirectPos = 0;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  size_t pos = FDirectPos;
  if (count > kMaxCapacity || pos > kMaxCapacity - count) OutOfMemory();
  size_t end = pos + count;
  if (end > FDirectCap) SetCapacity(static_cast<int64_t>(end));
  if (pos > FDirectEnd) std::memset(FDirect + FDirectEnd, 0, pos - FDirectEnd);
  std::memcpy(FDirect + pos, buffer, count);
  FDirectPos = end;
  if (end > FDirectEnd) FDirectEnd = end;
  return count;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  if (&source == this) {  // already its own contents
    FDirectPos = 0;
    return;
  }
  source.SetPosition(0);
  int64_t size = source.Size();
  if (size < 0) throw EStreamError("Invalid stream size");
  // The read fills the whole block, so it is not cleared first; a failed read leaves the
  // stream empty.
  FDirectEnd = 0;
  FDirectPos = 0;
  SetCapacity(size);
  source.ReadBuffer(FDirect, static_cast<size_t>(size));
  FDirectEnd = static_cast<size_t>(size);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// -- TMyMemoryStream --------------------------------------------------------------------------

size_t TMyMemoryStream::RoundCapacity(size_t wanted) {
  size_t step = (2 * FDirectEnd) & ~size_t{0xFFFF};
  if (step > kMyStepMax) step = kMyStepMax;
  if (step <= kMyStepMin) step = kMyStepMin;
  return (wanted + step - 1) & (0 - step);
}

// -- TReadOnlyMemoryStream --------------------------------------------------------------------

TReadOnlyMemoryStream::TReadOnlyMemoryStream(const void* data, size_t size) {
  FDirect = static_cast<uint8_t*>(const_cast<void*>(data));
  FDirectEnd = size;
  FDirectCap = size;
  FDirectWritable = false;
}

size_t TReadOnlyMemoryStream::Write(const void*, size_t) { return 0; }

// -- Readers into memory ----------------------------------------------------------------------

void ReadStreamBytes(TStream& source, TMemoryStream& dest, int64_t count) {
  constexpr int64_t kStep = int64_t{64} << 10;
  if (count < 0) throw EReadError();
  dest.SetSize(0);
  for (int64_t have = 0; have < count;) {
    int64_t n = std::min(count - have, std::max(have, kStep));  // doubles, from 64 KiB
    dest.SetSize(have + n);
    source.ReadBuffer(dest.Memory() + have, static_cast<size_t>(n));
    have += n;
  }
  dest.SetPosition(0);
}
