/*
 * Serves sequential reads from one buffer that FillDirect refills through the virtual Fill, so a
 * subclass can supply its own bytes and keep the rest. Read and Seek both advance FDirectPos and
 * call FillDirect when the buffer is used up. The stream position is FBufferStart plus FDirectPos.
 */
#include "base/core/streams/ForwardReadStream.h"

#include <algorithm>

namespace {
constexpr size_t kBufferSize = 65536;
}

TForwardReadStream::TForwardReadStream() : FBuffer(std::make_unique<uint8_t[]>(kBufferSize)) {
  FDirect = FBuffer.get();
}

TForwardReadStream::TForwardReadStream(TStream& source, int64_t limit) : TForwardReadStream() {
  FSource = &source;
  FLimit = limit;
}

TForwardReadStream::~TForwardReadStream() = default;

size_t TForwardReadStream::Fill(uint8_t* buffer, size_t capacity) {
  size_t want = capacity;
  // With a limit of 100000 and full reads, the first fill takes 65536 bytes, the second asks for
  // 34464, and the third returns 0 without touching the source.
  if (FLimit >= 0) want = static_cast<size_t>(std::min<int64_t>(want, FLimit - FSourceRead));
  if (want == 0) return 0;
  size_t n = FSource->Read(buffer, want);
  FSourceRead += static_cast<int64_t>(n);
  return n;
}

// Moves the buffer on: what was consumed is dropped, the next bytes are produced.
bool TForwardReadStream::FillDirect() {
  if (DirectAvailable() > 0) return true;
  if (FAtEnd) return false;
  // Must come before FDirectEnd is reset: the new buffer starts where the old one ended. At the
  // end of the data this leaves the position and Size equal.
  FBufferStart += static_cast<int64_t>(FDirectEnd);
  FDirectPos = 0;
  FDirectEnd = 0;
  size_t n = Fill(FBuffer.get(), kBufferSize);
  if (n == 0) {
    // Remembered so that later calls do not ask Fill again after it reported the end.
    FAtEnd = true;
    return false;
  }
  FDirectEnd = n;
  return true;
}

size_t TForwardReadStream::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    size_t have = DirectAvailable();
    // Short fills are continued here, so a result below count means the bytes ran out.
    if (have == 0) {
      if (!FillDirect()) break;
      continue;
    }
    size_t n = std::min(have, count - done);
    std::copy_n(FDirect + FDirectPos, n, out + done);
    FDirectPos += n;
    done += n;
  }
  return done;
}

size_t TForwardReadStream::Write(const void*, size_t) { return 0; }

int64_t TForwardReadStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t position = FBufferStart + static_cast<int64_t>(FDirectPos);
  int64_t target = origin == TSeekOrigin::soBeginning ? offset
                   : origin == TSeekOrigin::soCurrent ? position + offset
                                                       : -1;
  if (origin == TSeekOrigin::soEnd || target < position)
    throw EStreamError("Forward-only stream cannot seek");
  while (position < target) {
    size_t have = DirectAvailable();
    if (have == 0) {
      if (!FillDirect()) break;
      continue;
    }
    size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(have), target - position));
    FDirectPos += n;
    position += static_cast<int64_t>(n);
  }
  return position;
}

int64_t TForwardReadStream::Size() {
  return FBufferStart + static_cast<int64_t>(FDirectEnd);
}
