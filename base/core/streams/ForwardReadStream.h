// A buffered reader that only moves forward: over another stream (a socket, a file, a part of
// a stream) or, in subclasses, over bytes it produces itself (decompression).
#pragma once

#include <memory>

#include "base/core/streams/Streams.h"

class TForwardReadStream : public TStream {
public:
  // Reads `source` (not owned; it must outlive this stream) from its position, at most
  // `limit` bytes when limit >= 0. The buffer serves the primitives inline.
  explicit TForwardReadStream(TStream& source, int64_t limit = -1);
  ~TForwardReadStream() override;

  size_t Read(void* buffer, size_t count) override;
  // Refused: returns 0, so WriteBuffer raises EWriteError.
  size_t Write(const void* buffer, size_t count) override;
  // Forward moves only (soCurrent with offset >= 0, soBeginning at or after the position),
  // made by reading; the end is reached early when the bytes run out. Anything else raises
  // EStreamError "Forward-only stream cannot seek".
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // The position plus the bytes already buffered (the rest is not known yet).
  int64_t Size() override;
  // Loads the next bytes into the buffer when it is used up.
  bool FillDirect() override;

protected:
  // For subclasses that produce the bytes themselves.
  TForwardReadStream();
  // Produces the next bytes into `buffer` (at most `capacity`); 0 at the end. Raises on
  // failure. The base reads them from the source.
  virtual size_t Fill(uint8_t* buffer, size_t capacity);

private:

  TStream* FSource = nullptr;
  int64_t FLimit = -1;
  int64_t FSourceRead = 0;    // bytes taken from the source so far
  int64_t FBufferStart = 0;   // stream position of FDirect[0]
  std::unique_ptr<uint8_t[]> FBuffer;
  bool FAtEnd = false;
};
