#include "base/core/streams/Streams.h"

#include <algorithm>
#include <climits>

#include "platform/text/CodePage.h"
#include "platform/text/DateTime.h"
#include "platform/text/NumberText.h"
#include "base/core/text/TextHelpers.h"
#include "platform/objects/Variant.h"

namespace {

constexpr uint16_t kLongFormMark = 0xFFFF;
constexpr uint16_t kFirstRefusedLength = 0xFFF0;
constexpr size_t kLongFormFrom = 65520;
constexpr size_t kShortStrMax = 255;
// Lengths and counts from a stream are trusted only as far as bytes really arrive: anything
// larger than this is read in pieces of this size, so a bogus length costs at most one piece.
constexpr size_t kReadPiece = size_t{1} << 20;
// Scratch buffers above this size are released after use.
constexpr size_t kKeepScratch = size_t{1} << 20;

// Reads `count` bytes into `out` (replacing its contents), growing it only as the bytes arrive.
void ReadBounded(TStream& s, size_t count, std::string& out) {
  out.clear();
  while (out.size() < count) {
    size_t have = out.size();
    size_t n = std::min(kReadPiece, count - have);
    out.resize(have + n);
    s.ReadBuffer(out.data() + have, n);
  }
}

void ReleaseIfLarge(std::string& scratch) {
  if (scratch.capacity() > kKeepScratch) std::string().swap(scratch);
}

struct CountedLength {
  size_t length;
  bool terminated;  // one more byte follows the text
};

// The long form and the refused lengths, apart from the short form every record text takes.
[[gnu::noinline]] CountedLength ReadLongCountedLength(TStream& s, uint16_t n) {
  if (n != kLongFormMark) throw Exception(kReadStrError);
  int32_t length = 0;
  StreamReadInt(s, length);
  if (length < 0) throw Exception(kReadStrError);
  return {static_cast<size_t>(length), true};
}

inline CountedLength ReadCountedLength(TStream& s) {
  uint16_t n = 0;
  StreamReadWord(s, n);
  if (n >= kFirstRefusedLength) [[unlikely]]
    return ReadLongCountedLength(s, n);
  return {n, n != 0};
}

// Reads the bytes of a counted string (and drops the byte after them) and hands them to
// `take` as a view that is valid during the call only.
template <typename Take>
void ReadCounted(TStream& s, Take take) {
  CountedLength c = ReadCountedLength(s);
  if (c.length == 0 && !c.terminated) {
    take(std::string_view());
    return;
  }
  size_t total = c.length + 1;
  if (const uint8_t* p = s.TryReadDirect(total)) {
    take(std::string_view(reinterpret_cast<const char*>(p), c.length));
    return;
  }
  thread_local std::string scratch;
  ReadBounded(s, total, scratch);
  take(std::string_view(scratch.data(), c.length));
  ReleaseIfLarge(scratch);
}

void WriteCounted(TStream& s, std::string_view bytes) {
  size_t length = bytes.size();
  if (length == 0) {
    StreamWriteWord(s, 0);
    return;
  }
  if (length < kLongFormFrom) {
    StreamWriteWord(s, static_cast<uint16_t>(length));
  } else {
    if (length > static_cast<size_t>(INT32_MAX)) throw EWriteError();
    StreamWriteWord(s, kLongFormMark);
    StreamWriteInt(s, static_cast<int32_t>(length));
  }
  s.WriteBuffer(bytes.data(), length);
  StreamWriteByte(s, 0);
}

// The text in code page 936, in a per-thread buffer when it needs converting.
std::string_view ToAnsi(std::string_view utf8) {
  if (platform::IsAscii(utf8)) return utf8;
  thread_local std::string converted;
  platform::Utf8ToCp936(utf8, converted);
  return converted;
}

// At most 255 bytes of code page 936 text, never ending inside a double-byte character.
std::string_view CutAnsiToShort(std::string_view ansi) {
  if (ansi.size() <= kShortStrMax) return ansi;
  size_t i = 0;
  while (i < ansi.size()) {
    auto b = static_cast<unsigned char>(ansi[i]);
    size_t step = (b >= 0x81 && b <= 0xFE && i + 1 < ansi.size()) ? 2 : 1;
    if (i + step > kShortStrMax) break;
    i += step;
  }
  return ansi.substr(0, i);
}

void WriteShort(TStream& s, std::string_view bytes) {
  StreamWriteByte(s, static_cast<uint8_t>(bytes.size()));
  s.WriteBuffer(bytes.data(), bytes.size());
}

template <typename Take>
void ReadShort(TStream& s, Take take) {
  uint8_t length = 0;
  StreamReadByte(s, length);
  char bytes[kShortStrMax];
  s.ReadBuffer(bytes, length);
  take(std::string_view(bytes, length));
}

size_t ReadCount(TStream& s) {
  int32_t count = 0;
  StreamReadInt(s, count);
  if (count < 0) throw EReadError();
  return static_cast<size_t>(count);
}

void WriteCount(TStream& s, size_t count) {
  if (count > static_cast<size_t>(INT32_MAX)) throw EWriteError();
  StreamWriteInt(s, static_cast<int32_t>(count));
}

// Reads `count` plain items into `out`, growing it only as the bytes arrive.
template <typename T>
void ReadPlainArray(TStream& s, size_t count, std::vector<T>& out) {
  std::vector<T> items;
  if (count <= SIZE_MAX / sizeof(T)) {
    if (const uint8_t* p = s.TryReadDirect(count * sizeof(T))) {
      items.resize(count);
      if (count != 0) std::memcpy(items.data(), p, count * sizeof(T));
      out.swap(items);
      return;
    }
  }
  constexpr size_t kPieceItems = kReadPiece / sizeof(T);
  while (items.size() < count) {
    size_t have = items.size();
    size_t n = std::min(kPieceItems, count - have);
    items.resize(have + n);
    s.ReadBuffer(items.data() + have, n * sizeof(T));
  }
  out.swap(items);
}

void ReadTextList(TStream& s, std::vector<std::string>& v) {
  size_t count = ReadCount(s);
  std::vector<std::string> items;
  // Every item takes at least two bytes, so reserve no more than the bytes at hand could fill.
  items.reserve(std::min<size_t>(count, 4096));
  for (size_t i = 0; i < count; ++i) StreamReadStr(s, items.emplace_back());
  v.swap(items);
}

void WriteTextList(TStream& s, const std::vector<std::string>& v) {
  WriteCount(s, v.size());
  for (const std::string& item : v) StreamWriteStr(s, item);
}

// The text of a variant in the variant form, by its type.
std::string VariantText(const Variant& v) {
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return platform::IntToStr(v.AsInt64());
    case varSingle:
    case varDouble:
    case varCurrency:
      return platform::FloatToStr(v.AsDouble());
    case varDate:
      return platform::DateTimeToStr(v.AsDateTime());
    case varBoolean:
      return BoolToStrEx(v.AsBoolean());
    case varNull:
      return {};
    default:
      return v.AsString();
  }
}

// The value a stored type and text read back as; bad texts give 0, unknown types a text.
Variant VariantFromText(TVarType type, std::string text) {
  switch (type) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varLongWord:
    case varInt64:
      return Variant(platform::TryStrToInt64(text).value_or(0));
    case varByte:
    case varWord:
      return Variant(platform::TryStrToInt(text).value_or(0));
    case varSingle:
    case varDouble:
    case varCurrency:
      return Variant(platform::TryStrToFloat(text).value_or(0.0));
    case varDate:
      return Variant::FromDate(platform::TryStrToDateTime(text).value_or(0.0));
    case varBoolean:
      return Variant(StrToBoolEx(text));
    default:
      return Variant(std::move(text));
  }
}

}  // namespace

// -- TStream ----------------------------------------------------------------------------------

int64_t TStream::Size() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream does not support setting its size"); }

void TStream::ReadBufferSlow(void* buffer, size_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    size_t n = Read(p, count);
    if (n == 0) throw EReadError();
    p += n;
    count -= n;
  }
}

void TStream::WriteBufferSlow(const void* buffer, size_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    size_t n = Write(p, count);
    if (n == 0) throw EWriteError();
    p += n;
    count -= n;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count <= 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr size_t kPiece = 65536;
  std::unique_ptr<uint8_t[]> buffer;
  int64_t left = count;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, kPiece));
    if (const uint8_t* p = source.TryReadDirect(n)) {
      WriteBuffer(p, n);
    } else {
      if (!buffer) buffer = std::make_unique<uint8_t[]>(kPiece);
      source.ReadBuffer(buffer.get(), n);
      WriteBuffer(buffer.get(), n);
    }
    left -= static_cast<int64_t>(n);
  }
  return count;
}

// -- Counted and short strings ---------------------------------------------------------------

// A text of the short form is converted straight into the stream's memory when there is room
// for its longest form (the conversion never lengthens it): no copy in between.
void StreamWriteStr(TStream& s, std::string_view v) {
  if (v.size() < kLongFormFrom) {
    if (uint8_t* p = s.TryWriteDirect(v.size() + 3)) {
      const size_t n = platform::Utf8ToCp936(v, reinterpret_cast<char*>(p) + 2);
      const auto length = static_cast<uint16_t>(n);
      std::memcpy(p, &length, sizeof length);
      if (n == 0) {
        s.CommitDirect(sizeof length);  // the empty text: its length alone
        return;
      }
      p[sizeof length + n] = 0;
      s.CommitDirect(sizeof length + n + 1);
      return;
    }
  }
  WriteCounted(s, ToAnsi(v));
}

void StreamReadStr(TStream& s, std::string& v) {
  ReadCounted(s, [&v](std::string_view ansi) { platform::Cp936ToUtf8(ansi, v); });
}

void StreamWriteAnsiStr(TStream& s, std::string_view v) { WriteCounted(s, v); }

void StreamReadAnsiStr(TStream& s, std::string& v) {
  ReadCounted(s, [&v](std::string_view bytes) { v.assign(bytes); });
}

void StreamWriteShortStr(TStream& s, std::string_view v) { WriteShort(s, CutAnsiToShort(ToAnsi(v))); }

void StreamReadShortStr(TStream& s, std::string& v) {
  ReadShort(s, [&v](std::string_view ansi) { platform::Cp936ToUtf8(ansi, v); });
}

void StreamWriteShortAnsiStr(TStream& s, std::string_view v) {
  WriteShort(s, v.substr(0, std::min(v.size(), kShortStrMax)));
}

void StreamReadShortAnsiStr(TStream& s, std::string& v) {
  ReadShort(s, [&v](std::string_view bytes) { v.assign(bytes); });
}

// -- Lists and arrays -------------------------------------------------------------------------

void StreamWriteStrings(TStream& s, const std::vector<std::string>& v) { WriteTextList(s, v); }
void StreamReadStrings(TStream& s, std::vector<std::string>& v) { ReadTextList(s, v); }
void StreamWriteStrArray(TStream& s, const std::vector<std::string>& v) { WriteTextList(s, v); }
void StreamReadStrArray(TStream& s, std::vector<std::string>& v) { ReadTextList(s, v); }

void StreamWriteIntArray(TStream& s, const std::vector<int32_t>& v) {
  WriteCount(s, v.size());
  s.WriteBuffer(v.data(), v.size() * sizeof(int32_t));
}

void StreamReadIntArray(TStream& s, std::vector<int32_t>& v) { ReadPlainArray(s, ReadCount(s), v); }

void StreamWriteByteArray(TStream& s, const TBytes& v) {
  WriteCount(s, v.size());
  s.WriteBuffer(v.data(), v.size());
}

void StreamReadByteArray(TStream& s, TBytes& v) { ReadPlainArray(s, ReadCount(s), v); }

void CopyIntArray(const std::vector<int32_t>& source, std::vector<int32_t>& dest) { dest = source; }
void CopyByteArray(const TBytes& source, TBytes& dest) { dest = source; }
void CopyStrArray(const std::vector<std::string>& source, std::vector<std::string>& dest) {
  dest = source;
}

// -- Variants ---------------------------------------------------------------------------------

void StreamWriteVariant(TStream& s, const Variant& v) {
  TVarType type = v.VarType();
  if (type == varEmpty) {
    StreamWriteWord(s, varEmpty);
    return;
  }
  std::u16string text = platform::Utf8ToUtf16(VariantText(v));
  if (text.size() > static_cast<size_t>(INT32_MAX) - 1) throw EWriteError();
  StreamWriteWord(s, type);
  StreamWriteInt(s, static_cast<int32_t>(text.size()));
  if (text.empty()) return;
  // UTF-16 code units lie in memory little-endian already; the zero unit ends the text.
  s.WriteBuffer(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

void StreamReadVariant(TStream& s, Variant& v) {
  uint16_t type = 0;
  StreamReadWord(s, type);
  if (type == varEmpty) return;
  int32_t count = 0;
  StreamReadInt(s, count);
  if (count < 0) throw EReadError();
  std::u16string units;
  if (count > 0) {
    size_t bytes = (static_cast<size_t>(count) + 1) * sizeof(char16_t);
    if (const uint8_t* p = s.TryReadDirect(bytes)) {
      units.resize(static_cast<size_t>(count));
      std::memcpy(units.data(), p, units.size() * sizeof(char16_t));
    } else {
      thread_local std::string scratch;
      ReadBounded(s, bytes, scratch);
      units.resize(static_cast<size_t>(count));
      std::memcpy(units.data(), scratch.data(), units.size() * sizeof(char16_t));
      ReleaseIfLarge(scratch);
    }
  }
  v = VariantFromText(type, platform::Utf16ToUtf8(units));
}
