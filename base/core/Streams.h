// Byte streams and the little-endian primitives every binary format of the system is written
// with. No primitive writes a tag of its own: a reader calls the twins in the writer's order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Exception.h"

class Variant;

using TBytes = std::vector<uint8_t>;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A seekable or forward-only byte stream. Read and Write move as far as they can and say how
// far; ReadBuffer and WriteBuffer must move the whole count or raise EReadError / EWriteError.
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

  // Reads exactly `count` bytes or raises EReadError.
  virtual void ReadBuffer(void* buffer, size_t count);
  // Writes exactly `count` bytes or raises EWriteError.
  virtual void WriteBuffer(const void* buffer, size_t count);
  // Copies `count` bytes from `source` at its position (all that remains when count is 0,
  // after seeking the source to its start, as the platform does); returns the bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// -- Stream classes -------------------------------------------------------------------------
// TMemoryStream: a growable memory block; TMyMemoryStream: the same with the large growth
// steps of the storage code; TBytesStream-style readers over borrowed memory; TFileStream;
// a forward-only reader over another stream; zlib compression and decompression streams
// (decompression with an output cap). Declared in MemoryStreams.h, FileStream.h, ZStreams.h.

// -- Primitives -----------------------------------------------------------------------------
// Integers and reals are little-endian; booleans one byte (read: 0 false, else true).
void StreamWriteInt(TStream& s, int32_t v);
void StreamReadInt(TStream& s, int32_t& v);
void StreamWriteLongInt(TStream& s, int32_t v);
void StreamReadLongInt(TStream& s, int32_t& v);
void StreamWriteWord(TStream& s, uint16_t v);
void StreamReadWord(TStream& s, uint16_t& v);
void StreamWriteByte(TStream& s, uint8_t v);
void StreamReadByte(TStream& s, uint8_t& v);
void StreamWriteBool(TStream& s, bool v);
void StreamReadBool(TStream& s, bool& v);
void StreamWriteDouble(TStream& s, double v);
void StreamReadDouble(TStream& s, double& v);
void StreamWriteInt64(TStream& s, int64_t v);
void StreamReadInt64(TStream& s, int64_t& v);

// Counted strings: u16 length, bytes, one zero byte; from 65520 bytes u16 0xFFFF and an int32
// length; the empty text is u16 0 alone. A u16 of 0xFFF0..0xFFFE raises "读字符串错.".
// Str converts UTF-8 to and from code page 936; AnsiStr takes the bytes as they are.
void StreamWriteStr(TStream& s, std::string_view v);
void StreamReadStr(TStream& s, std::string& v);
void StreamWriteAnsiStr(TStream& s, std::string_view v);
void StreamReadAnsiStr(TStream& s, std::string& v);

// Short strings: one length byte and the bytes (at most 255).
void StreamWriteShortStr(TStream& s, std::string_view v);
void StreamReadShortStr(TStream& s, std::string& v);
void StreamWriteShortAnsiStr(TStream& s, std::string_view v);
void StreamReadShortAnsiStr(TStream& s, std::string& v);

// int32 count, then the items.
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
