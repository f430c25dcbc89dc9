// Streams for tests: one without a direct block that hands out few bytes per call (so the
// primitives take their slow paths), and a sink that fails after a given number of bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "base/core/streams/Streams.h"

// Reads from and appends to a string, at most `piece` bytes per call, forward and back.
class TChunkedStream : public TStream {
public:
  explicit TChunkedStream(std::string bytes = {}, size_t piece = 3)
      : FBytes(std::move(bytes)), FPiece(piece) {}
  size_t Read(void* buffer, size_t count) override {
    size_t n = std::min({count, FPiece, FBytes.size() - std::min(FPos, FBytes.size())});
    if (n) std::memcpy(buffer, FBytes.data() + FPos, n);
    FPos += n;
    return n;
  }
  size_t Write(const void* buffer, size_t count) override {
    size_t n = std::min(count, FPiece);
    if (FPos + n > FBytes.size()) FBytes.resize(FPos + n);
    std::memcpy(FBytes.data() + FPos, buffer, n);
    FPos += n;
    return n;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? static_cast<int64_t>(FPos)
                                                       : static_cast<int64_t>(FBytes.size());
    FPos = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(FPos);
  }
  const std::string& Bytes() const { return FBytes; }

private:
  std::string FBytes;
  size_t FPiece;
  size_t FPos = 0;
};

// Takes `limit` bytes, then refuses every write.
class TFailingSink : public TStream {
public:
  explicit TFailingSink(size_t limit) : FLimit(limit) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void*, size_t count) override {
    size_t n = std::min(count, FLimit - FWritten);
    FWritten += n;
    return n;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(FWritten); }

private:
  size_t FLimit;
  size_t FWritten = 0;
};
