#include "base/core/streams/ZStreams.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/core/streams/MemoryStreams.h"

namespace {

constexpr size_t kChunk = 65536;

std::string ZMessage(const z_stream& z, int rc) {
  if (z.msg != nullptr) return z.msg;
  return zError(rc);
}

}  // namespace

// -- TZCompressionStream ----------------------------------------------------------------------

struct TZCompressionStream::State {
  TStream* dest = nullptr;
  z_stream z{};
  bool finished = false;
  int64_t written = 0;  // bytes given to deflate
  uint8_t in[kChunk];    // the input block (the stream's direct block)
  uint8_t out[kChunk];
};

TZCompressionStream::TZCompressionStream(TStream& dest, int level) : FState(std::make_unique<State>()) {
  FState->dest = &dest;
  FDirect = FState->in;
  FDirectCap = kChunk;
  FDirectWritable = true;
  int rc = deflateInit(&FState->z, std::clamp(level, 0, 9));
  if (rc != Z_OK) throw EZCompressionError(ZMessage(FState->z, rc));
}

TZCompressionStream::~TZCompressionStream() {
  try {
    Finish();
  } catch (...) {
    // A destructor cannot report; callers that care call Finish themselves.
  }
  deflateEnd(&FState->z);
}

size_t TZCompressionStream::Read(void*, size_t) { return 0; }

// Small writes (a record's fields) gather in the input block, which the inherited WriteBuffer
// fills directly; deflate runs on whole blocks, as calling it per field costs more than the
// compression itself.
size_t TZCompressionStream::Write(const void* buffer, size_t count) {
  State& st = *FState;
  if (st.finished) throw EZCompressionError("Compression stream is already finished");
  FlushInput();
  if (count >= kChunk) {
    Deflate(static_cast<const uint8_t*>(buffer), count);
  } else if (count > 0) {
    std::memcpy(st.in, buffer, count);
    FDirectPos = FDirectEnd = count;
  }
  return count;
}

void TZCompressionStream::FlushInput() {
  const size_t held = FDirectEnd;
  FDirectPos = FDirectEnd = 0;
  if (held > 0) Deflate(FState->in, held);
}

void TZCompressionStream::Deflate(const uint8_t* in, size_t count) {
  State& st = *FState;
  size_t left = count;
  while (left > 0) {
    uInt piece = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
    st.z.next_in = const_cast<Bytef*>(in);
    st.z.avail_in = piece;
    do {
      st.z.next_out = st.out;
      st.z.avail_out = kChunk;
      int rc = deflate(&st.z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZCompressionError(ZMessage(st.z, rc));
      st.dest->WriteBuffer(st.out, kChunk - st.z.avail_out);
    } while (st.z.avail_in > 0 || st.z.avail_out == 0);
    in += piece;
    left -= piece;
  }
  st.written += static_cast<int64_t>(count);
}

void TZCompressionStream::Finish() {
  State& st = *FState;
  if (st.finished) return;
  st.finished = true;
  FDirectWritable = false;
  FlushInput();
  st.z.next_in = nullptr;
  st.z.avail_in = 0;
  int rc;
  do {
    st.z.next_out = st.out;
    st.z.avail_out = kChunk;
    rc = deflate(&st.z, Z_FINISH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
      throw EZCompressionError(ZMessage(st.z, rc));
    st.dest->WriteBuffer(st.out, kChunk - st.z.avail_out);
  } while (rc != Z_STREAM_END);
}

int64_t TZCompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (offset != 0 || origin != TSeekOrigin::soCurrent)
    throw EStreamError("Compression stream cannot seek");
  return FState->written + static_cast<int64_t>(FDirectEnd);
}

int64_t TZCompressionStream::Size() { return FState->written + static_cast<int64_t>(FDirectEnd); }

// -- TZDecompressionStream --------------------------------------------------------------------

struct TZDecompressionStream::State {
  TStream* source = nullptr;
  z_stream z{};
  int64_t maxOutput = 0;
  int64_t produced = 0;
  bool ended = false;
  bool fromDirect = false;  // next_in points into the source's own memory
  uint8_t in[kChunk];
};

TZDecompressionStream::TZDecompressionStream(TStream& source, int64_t maxOutput)
    : FState(std::make_unique<State>()) {
  FState->source = &source;
  FState->maxOutput = maxOutput;
  int rc = inflateInit(&FState->z);
  if (rc != Z_OK) throw EZDecompressionError(ZMessage(FState->z, rc));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&FState->z); }

// Input comes straight from the source's memory when it has some at hand (consumed exactly as
// far as inflate used it); otherwise in pieces through a buffer, and what inflate did not use
// at the end is given back by seeking the source.
size_t TZDecompressionStream::Fill(uint8_t* buffer, size_t capacity) {
  State& st = *FState;
  if (st.ended || capacity == 0) return 0;
  if (st.produced > st.maxOutput)
    throw EZDecompressionError("Decompressed data exceeds the limit of " + std::to_string(st.maxOutput) + " bytes");
  // One byte past the cap is enough to know it was passed (worked out so that no cap, up to
  // INT64_MAX, overflows).
  const uint64_t room = static_cast<uint64_t>(st.maxOutput - st.produced);
  if (room < capacity - 1) capacity = static_cast<size_t>(room) + 1;
  st.z.next_out = buffer;
  st.z.avail_out = static_cast<uInt>(std::min<size_t>(capacity, UINT_MAX));
  while (st.z.avail_out > 0) {
    if (st.z.avail_in == 0) {
      if (st.source->DirectAvailable() > 0 || st.source->FillDirect()) {
        size_t direct = st.source->DirectAvailable();
        st.z.next_in = const_cast<Bytef*>(st.source->TryReadDirect(0));
        st.z.avail_in = static_cast<uInt>(std::min<size_t>(direct, UINT_MAX));
        st.fromDirect = true;
      } else {
        size_t n = st.source->Read(st.in, kChunk);
        if (n == 0) throw EZDecompressionError("Compressed data is truncated");
        st.z.next_in = st.in;
        st.z.avail_in = static_cast<uInt>(n);
        st.fromDirect = false;
      }
    }
    uInt before = st.z.avail_in;
    int rc = inflate(&st.z, Z_NO_FLUSH);
    if (st.fromDirect) st.source->TryReadDirect(before - st.z.avail_in);
    if (rc == Z_STREAM_END) {
      st.ended = true;
      if (!st.fromDirect && st.z.avail_in > 0)
        st.source->Seek(-static_cast<int64_t>(st.z.avail_in), TSeekOrigin::soCurrent);
      st.z.avail_in = 0;
      break;
    }
    if (rc == Z_NEED_DICT) throw EZDecompressionError("Compressed data needs a dictionary");
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZDecompressionError(ZMessage(st.z, rc));
    if (rc == Z_BUF_ERROR && st.z.avail_in > 0)
      throw EZDecompressionError(ZMessage(st.z, rc));
  }
  size_t n = capacity - st.z.avail_out;
  st.produced += static_cast<int64_t>(n);
  if (st.produced > st.maxOutput)
    throw EZDecompressionError("Decompressed data exceeds the limit of " +
                               std::to_string(st.maxOutput) + " bytes");
  return n;
}

// -- Whole buffers ----------------------------------------------------------------------------

std::string ZCompressBytes(std::string_view data, int level) {
  TMemoryStream out;
  {
    TZCompressionStream z(out, level);
    z.WriteBuffer(data.data(), data.size());
    z.Finish();
  }
  return std::string(out.View());
}

std::string ZDecompressBytes(std::string_view compressed, int64_t maxOutput) {
  TReadOnlyMemoryStream in(compressed);
  TMemoryStream out;
  ZDecompressStream(in, out, maxOutput);
  return std::string(out.View());
}

void ZCompressStream(TStream& source, TStream& dest, int level) {
  TZCompressionStream z(dest, level);
  uint8_t buffer[kChunk];
  for (;;) {
    if (source.DirectAvailable() > 0 || source.FillDirect()) {
      size_t direct = source.DirectAvailable();
      z.WriteBuffer(source.TryReadDirect(direct), direct);
      continue;
    }
    size_t n = source.Read(buffer, sizeof buffer);
    if (n == 0) break;
    z.WriteBuffer(buffer, n);
  }
  z.Finish();
}

int64_t ZDecompressStream(TStream& source, TStream& dest, int64_t maxOutput) {
  TZDecompressionStream z(source, maxOutput);
  int64_t total = 0;
  uint8_t buffer[kChunk];
  for (;;) {
    size_t n = z.Read(buffer, sizeof buffer);
    if (n == 0) break;
    dest.WriteBuffer(buffer, n);
    total += static_cast<int64_t>(n);
  }
  return total;
}
