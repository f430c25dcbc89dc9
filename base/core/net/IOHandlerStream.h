// A stream that reads straight from an open TCP connection, so a command message can read
// itself from the wire.
#pragma once

#include "base/core/streams/Streams.h"

class TTcpConnection;

class TIOHandlerStream : public TStream {
public:
  // Reads from `handler` (not owned; it must outlive the stream).
  explicit TIOHandlerStream(TTcpConnection& handler) : FHandler(handler) {}

  // Waits until exactly `count` bytes have arrived and returns count. Raises the connection's
  // ESocketError when it closes or the read time-out passes.
  size_t Read(void* buffer, size_t count) override;
  // Not supported: raise Exception "不支持Write", "不支持Seek" and "不支持Size".
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;

private:
  TTcpConnection& FHandler;
};
