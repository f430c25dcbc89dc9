#include "base/core/net/IOHandlerStream.h"

#include "base/core/net/TcpConnection.h"

size_t TIOHandlerStream::Read(void* buffer, size_t count) {
  FHandler.ReadExact(buffer, count);
  return count;
}

size_t TIOHandlerStream::Write(const void*, size_t) { throw Exception("不支持Write"); }

int64_t TIOHandlerStream::Seek(int64_t, TSeekOrigin) { throw Exception("不支持Seek"); }

int64_t TIOHandlerStream::Size() { throw Exception("不支持Size"); }
