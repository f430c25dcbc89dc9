// Byte streams and the little-endian primitives every binary format of the system is written
// with. No primitive writes a tag of its own: a reader calls the twins in the writer's order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"

class Variant;

using TBytes = std::vector<uint8_t>;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

static_assert(std::endian::native == std::endian::little,
              "the stream primitives copy numbers as they lie in memory");

// A seekable or forward-only byte stream. Read and Write move as far as they can and say how
// far; ReadBuffer and WriteBuffer must move the whole count or raise EReadError / EWriteError.
//
// Streams whose bytes lie in memory (memory streams, buffered readers) publish that memory as
// a "direct block", so ReadBuffer and WriteBuffer copy inline without a virtual call.
class TStream {
public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to `count` bytes; returns how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes up to `count` bytes; returns how many were written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Moves the position; returns the new position. Forward-only streams raise EStreamError
  // for any move but a forward one.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  virtual int64_t Size();
  // Sets the size (memory and file streams); others raise EStreamError.
  virtual void SetSize(int64_t newSize);
  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Bytes left between the position and the end (for a forward-only stream: what is known).
  int64_t Remaining() { return Size() - Position(); }

  // Reads exactly `count` bytes or raises EReadError (what was read stays consumed).
  void ReadBuffer(void* buffer, size_t count) {
    if (FDirectPos <= FDirectEnd && count <= FDirectEnd - FDirectPos) {
      if (count != 0) std::memcpy(buffer, FDirect + FDirectPos, count);
      FDirectPos += count;
      return;
    }
    ReadBufferSlow(buffer, count);
  }
  // Writes exactly `count` bytes or raises EWriteError.
  void WriteBuffer(const void* buffer, size_t count) {
    if (FDirectWritable && FDirectPos <= FDirectEnd && count <= FDirectCap - FDirectPos) {
      if (count != 0) std::memcpy(FDirect + FDirectPos, buffer, count);
      FDirectPos += count;
      if (FDirectPos > FDirectEnd) FDirectEnd = FDirectPos;
      return;
    }
    WriteBufferSlow(buffer, count);
  }
  // Copies `count` bytes from `source` at its position (all that remains when count is 0,
  // after seeking the source to its start, as the platform does); returns the bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  // Buffered streams load their next bytes into memory at hand when none are left there;
  // false when there are none (or the stream has no such memory).
  virtual bool FillDirect() { return false; }
  // How many of the next bytes lie in memory at hand (TryReadDirect serves up to that many).
  size_t DirectAvailable() const { return FDirectPos < FDirectEnd ? FDirectEnd - FDirectPos : 0; }
  // The next `count` bytes when they lie in memory at hand, consumed; nullptr otherwise (the
  // position is then unchanged). Lets readers take texts without an intermediate copy.
  const uint8_t* TryReadDirect(size_t count) {
    if (FDirectPos <= FDirectEnd && count <= FDirectEnd - FDirectPos) {
      const uint8_t* p = FDirect + FDirectPos;
      FDirectPos += count;
      return p;
    }
    return nullptr;
  }

  // The next `count` bytes when they lie in memory at hand, left unread; nullptr otherwise.
  const uint8_t* PeekDirect(size_t count) const {
    return FDirectPos <= FDirectEnd && count <= FDirectEnd - FDirectPos ? FDirect + FDirectPos : nullptr;
  }
  // Room for up to `count` bytes at the position in memory at hand, for a writer that knows
  // only an upper bound of what it writes: the place to write them, or nullptr when the direct
  // block cannot take that many (nothing changes). CommitDirect(n), n <= count, then takes the
  // first n bytes written there.
  uint8_t* TryWriteDirect(size_t count) {
    if (FDirectWritable && FDirectPos <= FDirectEnd && count <= FDirectCap - FDirectPos)
      return FDirect + FDirectPos;
    return nullptr;
  }
  void CommitDirect(size_t count) {
    FDirectPos += count;
    if (FDirectPos > FDirectEnd) FDirectEnd = FDirectPos;
  }

protected:
  // The direct block: FDirect[FDirectPos, FDirectEnd) are the next readable bytes; a writable
  // block takes writes up to FDirectCap. Subclasses that own no such memory leave it empty.
  uint8_t* FDirect = nullptr;
  size_t FDirectPos = 0;
  size_t FDirectEnd = 0;
  size_t FDirectCap = 0;
  bool FDirectWritable = false;

  // The paths ReadBuffer and WriteBuffer take when the direct block cannot serve the call:
  // they loop over Read / Write until the count is done or nothing moves.
  void ReadBufferSlow(void* buffer, size_t count);
  void WriteBufferSlow(const void* buffer, size_t count);
};

// -- Stream classes -------------------------------------------------------------------------
// TMemoryStream: a growable memory block; TMyMemoryStream: the same with the large growth
// steps of the storage code; TReadOnlyMemoryStream over borrowed memory (MemoryStreams.h);
// TFileStream (FileStream.h); TForwardReadStream, a buffered forward-only reader over another
// stream, and the zlib compression and decompression streams with an output cap (ZStreams.h).

// -- Primitives -----------------------------------------------------------------------------
// Integers and reals are little-endian; booleans one byte (read: 0 false, else true). A read
// past the end raises EReadError; the variable keeps its value then.
namespace stream_detail {
template <typename T>
inline void Put(TStream& s, T v) {
  s.WriteBuffer(&v, sizeof v);
}
template <typename T>
inline void Get(TStream& s, T& v) {
  T read;  // a failed read leaves v as it was
  s.ReadBuffer(&read, sizeof read);
  v = read;
}
}  // namespace stream_detail

inline void StreamWriteInt(TStream& s, int32_t v) { stream_detail::Put(s, v); }
inline void StreamReadInt(TStream& s, int32_t& v) { stream_detail::Get(s, v); }
inline void StreamWriteLongInt(TStream& s, int32_t v) { stream_detail::Put(s, v); }
inline void StreamReadLongInt(TStream& s, int32_t& v) { stream_detail::Get(s, v); }
inline void StreamWriteWord(TStream& s, uint16_t v) { stream_detail::Put(s, v); }
inline void StreamReadWord(TStream& s, uint16_t& v) { stream_detail::Get(s, v); }
inline void StreamWriteByte(TStream& s, uint8_t v) { stream_detail::Put(s, v); }
inline void StreamReadByte(TStream& s, uint8_t& v) { stream_detail::Get(s, v); }
inline void StreamWriteBool(TStream& s, bool v) { stream_detail::Put(s, uint8_t{v ? uint8_t{1} : uint8_t{0}}); }
inline void StreamReadBool(TStream& s, bool& v) {
  uint8_t b = 0;
  stream_detail::Get(s, b);
  v = b != 0;
}
inline void StreamWriteDouble(TStream& s, double v) { stream_detail::Put(s, v); }
inline void StreamReadDouble(TStream& s, double& v) { stream_detail::Get(s, v); }
inline void StreamWriteInt64(TStream& s, int64_t v) { stream_detail::Put(s, v); }
inline void StreamReadInt64(TStream& s, int64_t& v) { stream_detail::Get(s, v); }

// The message of a counted-string length that no writer produces.
inline constexpr const char* kReadStrError = "读字符串错.";

// Counted strings: u16 length, bytes, one zero byte; from 65520 bytes u16 0xFFFF and an int32
// length; the empty text is u16 0 alone. A u16 of 0xFFF0..0xFFFE (or a negative long length)
// raises Exception("读字符串错."). Str converts UTF-8 to and from code page 936 (characters
// outside it become "?"); AnsiStr takes the bytes as they are. A length past the end of the
// stream raises EReadError without allocating what the length claims; the target is then
// unchanged.
void StreamWriteStr(TStream& s, std::string_view v);
void StreamReadStr(TStream& s, std::string& v);
void StreamWriteAnsiStr(TStream& s, std::string_view v);
void StreamReadAnsiStr(TStream& s, std::string& v);

// Short strings: one length byte and the bytes. Longer texts are cut to 255 bytes (the
// converted form at a character boundary).
void StreamWriteShortStr(TStream& s, std::string_view v);
void StreamReadShortStr(TStream& s, std::string& v);
void StreamWriteShortAnsiStr(TStream& s, std::string_view v);
void StreamReadShortAnsiStr(TStream& s, std::string& v);

// int32 count, then the items. Readers replace the whole target only when every item was
// read; a negative count raises EReadError.
void StreamWriteStrings(TStream& s, const std::vector<std::string>& v);
void StreamReadStrings(TStream& s, std::vector<std::string>& v);
void StreamWriteIntArray(TStream& s, const std::vector<int32_t>& v);
void StreamReadIntArray(TStream& s, std::vector<int32_t>& v);
void StreamWriteByteArray(TStream& s, const TBytes& v);
void StreamReadByteArray(TStream& s, TBytes& v);
void StreamWriteStrArray(TStream& s, const std::vector<std::string>& v);
void StreamReadStrArray(TStream& s, std::vector<std::string>& v);

// The self-describing variant form: u16 type, int32 UTF-16 length, the text and a zero unit.
void StreamWriteVariant(TStream& s, const Variant& v);
void StreamReadVariant(TStream& s, Variant& v);

void CopyIntArray(const std::vector<int32_t>& source, std::vector<int32_t>& dest);
void CopyByteArray(const TBytes& source, TBytes& dest);
void CopyStrArray(const std::vector<std::string>& source, std::vector<std::string>& dest);
