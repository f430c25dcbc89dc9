// zlib (RFC 1950) compression and decompression as streams, and whole-buffer helpers for the
// command messages, enciphered packets, page records and clipboard blocks. Every inflate has an
// output cap: more output than the cap is refused before it is stored.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/core/streams/ForwardReadStream.h"

// Compression levels as the platform names them.
enum TZCompressionLevel : int {
  zcNone = 0,
  zcFastest = 1,
  zcDefault = 6,
  zcMax = 9,
};

// The output cap used when a caller gives none: 512 MiB.
inline constexpr int64_t kDefaultInflateLimit = int64_t{512} << 20;

// Damaged, truncated or oversized compressed data, or a failure of the compressor.
class EZCompressionError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EZDecompressionError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// Writes the compressed form of what is written to it into `dest` (not owned). Finish (or
// the destructor, which swallows errors) writes the end of the zlib stream.
class TZCompressionStream : public TStream {
public:
  explicit TZCompressionStream(TStream& dest, int level = zcDefault);
  ~TZCompressionStream() override;

  // Refused: returns 0.
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  // Only Seek(0, soCurrent), which answers the bytes written so far; anything else raises
  // EStreamError.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // The bytes written so far.
  int64_t Size() override;
  // Flushes and ends the zlib stream; raises EWriteError or EZCompressionError. Idempotent.
  void Finish();

private:
  // Compresses what the input block holds and empties it.
  void FlushInput();
  void Deflate(const uint8_t* data, size_t count);

  struct State;
  std::unique_ptr<State> FState;
};

// Reads the decompressed form of the zlib stream at the position of `source` (not owned).
// After its end the source stands right after the compressed bytes (when the source is a
// memory or buffered stream, or can seek back). Raises EZDecompressionError for damaged or
// truncated data and when the output would pass `maxOutput` bytes.
class TZDecompressionStream : public TForwardReadStream {
public:
  explicit TZDecompressionStream(TStream& source, int64_t maxOutput = kDefaultInflateLimit);
  ~TZDecompressionStream() override;

protected:
  size_t Fill(uint8_t* buffer, size_t capacity) override;

private:
  struct State;
  std::unique_ptr<State> FState;
};

// The zlib stream of `data` at `level`.
std::string ZCompressBytes(std::string_view data, int level = zcDefault);
// The data of a zlib stream; raises EZDecompressionError as TZDecompressionStream does.
std::string ZDecompressBytes(std::string_view compressed, int64_t maxOutput = kDefaultInflateLimit);
// Compresses `source` from its position to its end into `dest` at its position.
void ZCompressStream(TStream& source, TStream& dest, int level = zcDefault);
// Decompresses the zlib stream at the position of `source` into `dest` at its position;
// returns the bytes written.
int64_t ZDecompressStream(TStream& source, TStream& dest, int64_t maxOutput = kDefaultInflateLimit);
