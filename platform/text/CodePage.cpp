// Code page 936 runs through two tables built once, at first use, from the platform's own
// converter (iconv), so every character and every bad byte converts exactly as iconv would,
// without a converter call per text. Other encodings chosen by name go through iconv; UTF-8 <->
// UTF-16 is done by hand.
#include "platform/text/CodePage.h"
#include "platform/text/AsciiCase.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include <memory>

namespace platform {
namespace {

class IconvHandle {
public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts with byte b, 0 when b cannot start one.
size_t Utf8SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Decodes one code point at text[i]; returns its length, or 0 when the bytes are no valid UTF-8.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  size_t n = Utf8SequenceLength(p[0]);
  if (n == 0 || i + n > text.size()) return 0;
  if (n == 1) {
    cp = p[0];
    return 1;
  }
  cp = p[0] & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Writes the UTF-8 bytes of `cp` at `o`; returns the place after them.
char* PutUtf8(char* o, char32_t cp) {
  if (cp < 0x80) {
    *o++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return o;
}

// Runs iconv over the whole input. At an unconvertible or invalid input sequence it writes "?"
// and skips `skip(in, left)` bytes of input.
template <typename Skip>
void Convert(iconv_t cd, std::string_view input, std::string& out, Skip skip) {
  out.resize(input.size() * 3 / 2 + 16);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state left by an earlier call
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t used = 0;
  while (inLeft > 0) {
    char* dst = out.data() + used;
    size_t outLeft = out.size() - used;
    size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    used = out.size() - outLeft;
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ or EINVAL (truncated sequence at the end): replace and move on.
    if (used == out.size()) out.resize(out.size() * 2);
    out[used++] = '?';
    size_t n = skip(in, inLeft);
    in += n;
    inLeft -= n;
  }
  out.resize(used);
}

size_t SkipUtf8Sequence(const char* in, size_t left) {
  char32_t cp;
  size_t n = DecodeUtf8(std::string_view(in, left), 0, cp);
  return n == 0 ? size_t{1} : n;
}

size_t SkipOneByte(const char*, size_t) { return 1; }

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Where the run of ASCII bytes that starts at in[i] ends, looked at eight bytes at a time.
inline size_t AsciiPrefix(const char* in, size_t i, size_t size) noexcept {
  uint64_t word;
  while (i + 8 <= size) {
    std::memcpy(&word, in + i, 8);
    if (word & kHighBits) return i + static_cast<size_t>(std::countr_zero(word & kHighBits) / 8);
    i += 8;
  }
  while (i < size && static_cast<unsigned char>(in[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool IsAscii(std::string_view text) noexcept { return AsciiPrefix(text.data(), 0, text.size()) == text.size(); }

size_t FirstInvalidUtf8(std::string_view text) noexcept {
  char32_t cp;
  const char* data = text.data();
  for (size_t i = 0; i < text.size();) {
    i = AsciiPrefix(data, i, text.size());  // the bulk of any XML
    if (i >= text.size()) break;
    size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

bool IsValidUtf8(std::string_view text) noexcept { return FirstInvalidUtf8(text) == std::string_view::npos; }

size_t Utf8Length(std::string_view utf8) noexcept {
  size_t count = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

size_t Utf16UnitCount(std::string_view utf8) noexcept {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

namespace {

// What iconv makes of code page 936, asked once per byte pair and per code point.
class TCp936Tables {
public:
  static const TCp936Tables& Get() {
    static const auto* tables = new TCp936Tables();  // never freed: used until exit
    return *tables;
  }

  // The character of the byte pair lead, trail (lead >= 0x80); 0 when iconv reads no character
  // there. Single bytes >= 0x80 that are a character on their own are in Single.
  char16_t Pair(unsigned char lead, unsigned char trail) const { return FPairs[lead - 0x80][trail]; }
  char16_t Single(unsigned char b) const { return FSingles[b - 0x80]; }
  // The bytes of a character: 0 none, below 0x100 one byte, kSkip nothing at all (iconv drops
  // the language tags U+E0000 to U+E007F), else lead << 8 | trail.
  static constexpr uint16_t kSkip = 0xFFFF;
  uint16_t Bytes(char32_t cp) const {
    if (cp < 0x10000) return FBytes[cp];
    return cp >= kTagsFirst && cp < kTagsFirst + 0x80 ? FTags[cp - kTagsFirst] : 0;
  }

private:
  TCp936Tables() {
    IconvHandle decode("UTF-16LE", "CP936");
    IconvHandle encode("CP936", "UTF-16LE");
    for (unsigned b = 0x80; b < 0x100; ++b) {
      const char in[1] = {static_cast<char>(b)};
      FSingles[b - 0x80] = DecodeOne(decode.get(), in, 1);
      for (unsigned t = 0; t < 0x100; ++t) {
        const char pair[2] = {static_cast<char>(b), static_cast<char>(t)};
        FPairs[b - 0x80][t] = FSingles[b - 0x80] ? 0 : DecodeOne(decode.get(), pair, 2);
      }
    }
    for (char32_t cp = 0x80; cp < 0x10000; ++cp)
      if (cp < 0xD800 || cp > 0xDFFF) FBytes[cp] = EncodeOne(encode.get(), cp);
    for (char32_t cp = 0; cp < 0x80; ++cp) FBytes[cp] = static_cast<uint16_t>(cp);
    for (char32_t cp = 0; cp < 0x80; ++cp) FTags[cp] = EncodeOne(encode.get(), kTagsFirst + cp);
  }

  static constexpr char32_t kTagsFirst = 0xE0000;

  // The one character iconv reads from all of `in`; 0 unless it takes the whole input for
  // exactly one character below U+10000.
  static char16_t DecodeOne(iconv_t cd, const char* in, size_t size) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char16_t units[4] = {};
    char* src = const_cast<char*>(in);
    char* dst = reinterpret_cast<char*>(units);
    size_t inLeft = size, outLeft = sizeof(units);
    if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
    if (sizeof(units) - outLeft != 2 || units[0] == 0) return 0;
    return units[0];
  }

  static uint16_t EncodeOne(iconv_t cd, char32_t cp) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char16_t units[2] = {static_cast<char16_t>(cp), 0};
    size_t inLeft = 2;
    if (cp >= 0x10000) {
      units[0] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units[1] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      inLeft = 4;
    }
    unsigned char bytes[4] = {};
    char* src = reinterpret_cast<char*>(units);
    char* dst = reinterpret_cast<char*>(bytes);
    size_t outLeft = sizeof(bytes);
    if (iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
    const size_t n = sizeof(bytes) - outLeft;
    if (n == 0) return kSkip;
    if (n == 1 && bytes[0] != 0) return bytes[0];
    if (n == 2 && bytes[0] >= 0x80) return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return 0;
  }

  char16_t FPairs[0x80][0x100] = {};
  char16_t FSingles[0x80] = {};
  uint16_t FBytes[0x10000] = {};
  uint16_t FTags[0x80] = {};
};

// Copies the run of ASCII bytes at in[i] to out and returns where it ends. Eight bytes are
// stored at a time while eight are left to read, so `out` must have room for at least as many
// bytes as are left of the input; with `kSlack`, also for eight bytes more, and the last few
// bytes of an input of eight or more are then taken by one word read that ends at the input's
// end.
template <bool kSlack = false>
inline size_t CopyAscii(const char* in, size_t i, size_t size, char*& out) {
  uint64_t word;
  while (i + 8 <= size) {
    std::memcpy(&word, in + i, 8);
    std::memcpy(out, &word, 8);
    if (word & kHighBits) {
      const auto n = static_cast<size_t>(std::countr_zero(word & kHighBits) / 8);
      out += n;
      return i + n;
    }
    out += 8;
    i += 8;
  }
  if (kSlack && size >= 8 && i < size) {
    const size_t left = size - i;
    std::memcpy(&word, in + size - 8, 8);
    word >>= 8 * (8 - left);  // the bytes from in[i] on; the emptied top reads as ASCII
    std::memcpy(out, &word, 8);
    const size_t n = (word & kHighBits) ? static_cast<size_t>(std::countr_zero(word & kHighBits) / 8) : left;
    out += n;
    return i + n;
  }
  while (i < size && static_cast<unsigned char>(in[i]) < 0x80) *out++ = in[i++];
  return i;
}

}  // namespace

// A character without a code, or bytes that are no UTF-8, become "?"; the bytes skipped are
// those of the character, or one byte of a broken sequence.
size_t Utf8ToCp936(std::string_view utf8, char* out) {
  const TCp936Tables* tables = nullptr;  // built at the first text that is not ASCII
  char* dst = out;
  const char* src = utf8.data();
  const size_t size = utf8.size();
  char32_t cp = 0;
  for (size_t i = 0; i < size;) {
    i = CopyAscii(src, i, size, dst);
    if (i >= size) break;
    const size_t n = DecodeUtf8(utf8, i, cp);
    if (!tables) tables = &TCp936Tables::Get();
    const uint16_t code = n != 0 ? tables->Bytes(cp) : 0;
    if (code == 0) {
      *dst++ = '?';
    } else if (code == TCp936Tables::kSkip) {
      // dropped, as iconv drops it
    } else if (code < 0x100) {
      *dst++ = static_cast<char>(code);
    } else {
      *dst++ = static_cast<char>(code >> 8);
      *dst++ = static_cast<char>(code & 0xFF);
    }
    i += n == 0 ? 1 : n;
  }
  return static_cast<size_t>(dst - out);
}

void Utf8ToCp936(std::string_view utf8, std::string& out) {
  if (IsAscii(utf8)) {
    out.assign(utf8);
    return;
  }
  out.resize(utf8.size());  // never longer: every character takes at most as many bytes
  out.resize(Utf8ToCp936(utf8, out.data()));
}

namespace {

// Writes one character of code page 936 as UTF-8 at `dst`.
inline char* PutCp936Char(char16_t c, char* dst) {
  if (c < 0x80) {
    *dst++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *dst++ = static_cast<char>(0xC0 | (c >> 6));
    *dst++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *dst++ = static_cast<char>(0xE0 | (c >> 12));
    *dst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *dst++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return dst;
}

// Converts src[i, size) to UTF-8 at `dst` (room: Cp936Utf8Bound of what is left) and returns
// the place after it. Unless `last`, a lead byte ending the input is left unconverted and
// `stop` tells where it is (else `stop` is `size`).
char* ConvertCp936(const char* src, size_t i, size_t size, char* dst, bool last, size_t& stop) {
  const TCp936Tables& tables = TCp936Tables::Get();
  stop = size;
  while (i < size) {
    i = CopyAscii<true>(src, i, size, dst);
    if (i >= size) break;
    const auto b = static_cast<unsigned char>(src[i]);
    char16_t c = tables.Single(b);
    size_t n = 1;
    if (c == 0 && i + 1 < size) {
      c = tables.Pair(b, static_cast<unsigned char>(src[i + 1]));
      n = 2;
    } else if (c == 0 && !last) {
      stop = i;  // its trail byte comes with the next piece
      break;
    }
    if (c == 0) {
      *dst++ = '?';
      ++i;
      continue;
    }
    i += n;
    dst = PutCp936Char(c, dst);
  }
  return dst;
}

// The text from its first non-ASCII byte at `ascii` on. Apart from the front below, so the
// empty and ASCII texts most records hold do not pay for this one's stack buffer.
[[gnu::noinline]] void Cp936ToUtf8From(std::string_view cp936, size_t ascii, std::string& out) {
  const char* src = cp936.data();
  const size_t size = cp936.size();
  // Written into a buffer first: one byte becomes at most three (the euro sign), and a short
  // result then lands in the string's own small buffer instead of a heap block. Short texts,
  // nearly all a record holds, use the stack, longer ones a scratch string of the thread; a
  // whole file goes through a block of its own whose pages are only touched as far as they are
  // written (a string would clear all of them first, and a kept one would hold on to them).
  const size_t bound = Cp936Utf8Bound(size);
  constexpr size_t kScratchMax = size_t{1} << 20;
  char local[512];
  char* begin = local;
  std::unique_ptr<char[]> block;
  if (bound > kScratchMax) {
    block.reset(new char[bound]);
    begin = block.get();
  } else if (bound > sizeof local) {
    thread_local std::string scratch;
    if (scratch.size() < bound) scratch.resize(bound);
    begin = scratch.data();
  }
  if (ascii != 0) std::memcpy(begin, src, ascii);
  size_t stop = 0;
  char* dst = ConvertCp936(src, ascii, size, begin + ascii, true, stop);
  out.clear();
  out.append(begin, static_cast<size_t>(dst - begin));
}

}  // namespace

// Bytes that start no character (a lone lead byte, a lead byte before a byte that makes no
// pair) become "?" and only that one byte is skipped.
void Cp936ToUtf8(std::string_view cp936, std::string& out) {
  if (cp936.empty()) {
    out.clear();
    return;
  }
  const size_t ascii = AsciiPrefix(cp936.data(), 0, cp936.size());
  if (ascii == cp936.size()) {
    out.assign(cp936);
    return;
  }
  Cp936ToUtf8From(cp936, ascii, out);
}

char* Cp936PieceConverter::Convert(std::string_view piece, char* out, bool last) {
  size_t i = 0;
  if (FHaveCarry && !piece.empty()) {
    // The lead byte the previous piece ended with, and this piece's first byte.
    FHaveCarry = false;
    const char16_t c = TCp936Tables::Get().Pair(static_cast<unsigned char>(FCarry), static_cast<unsigned char>(piece[0]));
    if (c != 0) {
      out = PutCp936Char(c, out);
      i = 1;
    } else {
      *out++ = '?';
    }
  }
  if (FHaveCarry && last) {
    FHaveCarry = false;
    *out++ = '?';
    return out;
  }
  size_t stop = 0;
  out = ConvertCp936(piece.data(), i, piece.size(), out, last, stop);
  if (stop < piece.size()) {
    FCarry = piece[stop];
    FHaveCarry = true;
  }
  return out;
}

std::string Utf8ToCp936(std::string_view utf8) {
  std::string out;
  Utf8ToCp936(utf8, out);
  return out;
}

std::string Cp936ToUtf8(std::string_view cp936) {
  std::string out;
  Cp936ToUtf8(cp936, out);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  // Every byte gives at most one unit (a four-byte sequence gives two), so the text is written
  // into a buffer of that size and cut to what was written.
  std::u16string out(utf8.size(), u'\0');
  char16_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  char32_t cp = 0;
  for (size_t i = 0; i < utf8.size();) {
    if (p[i] < 0x80) {
      *o++ = p[i++];
      continue;
    }
    size_t n = DecodeUtf8(utf8, i, cp);
    if (n == 0) {
      *o++ = u'?';
      ++i;
      continue;
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    auto b0 = static_cast<uint8_t>(bytes[2 * i]), b1 = static_cast<uint8_t>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  return Utf16ToUtf8(units);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  // At most three bytes per unit (a surrogate pair gives four for two), written into a buffer
  // of that size and cut to what was written.
  std::string out(utf16.size() * 3, '\0');
  char* o = out.data();
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    o = PutUtf8(o, c);
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

}  // namespace platform

namespace platform {
namespace {

// Names of the encodings handled without the converter.
struct KnownName {
  std::string_view Name;
  int Kind;  // 0 UTF-8, 1 code page 936, 2 UTF-16LE, 3 UTF-16BE
};
constexpr KnownName kKnownNames[] = {
    {"utf-8", 0},   {"utf8", 0},        {"gb2312", 1},      {"gbk", 1},
    {"cp936", 1},   {"x-gbk", 1},       {"windows-936", 1}, {"ms936", 1},
    {"utf-16", 2},  {"utf-16le", 2},    {"unicode", 2},     {"utf-16be", 3},
    {"unicodefffe", 3},
};

// Lower case, without surrounding blanks and quotes.
std::string NormalizeEncodingName(std::string_view name) {
  auto isTrim = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
  while (!name.empty() && isTrim(name.front())) name.remove_prefix(1);
  while (!name.empty() && isTrim(name.back())) name.remove_suffix(1);
  return LowerCaseAscii(name);
}

// A plain charset name: letters, digits and . _ : - only (no converter options).
bool IsPlainEncodingName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == ':' || c == '-';
  });
}

// UTF-8 with every invalid sequence replaced by "?".
std::string SanitizeUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) {
      out += '?';
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace

TextEncoding TextEncoding::Cp936() {
  return TextEncoding(Kind::Cp936, "gb2312", "");
}

TextEncoding TextEncoding::FromName(std::string_view name) {
  std::string key = NormalizeEncodingName(name);
  for (const auto& known : kKnownNames) {
    if (known.Name != key) continue;
    static constexpr Kind kKinds[] = {Kind::Utf8, Kind::Cp936, Kind::Utf16LE, Kind::Utf16BE};
    return TextEncoding(kKinds[known.Kind], key, "");
  }
  if (IsPlainEncodingName(key)) {
    IconvHandle probe("UTF-8", key.c_str());
    if (probe.get() != reinterpret_cast<iconv_t>(-1)) return TextEncoding(Kind::Other, key, key);
  }
  throw EEncodingError("Unknown encoding: " + std::string(name));
}

std::string TextEncoding::GetBytes(std::string_view utf8) const {
  switch (FKind) {
    case Kind::Utf8: return SanitizeUtf8(utf8);
    case Kind::Cp936: return Utf8ToCp936(utf8);
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
      std::u16string units = Utf8ToUtf16(utf8);
      std::string out(units.size() * 2, '\0');
      bool be = FKind == Kind::Utf16BE;
      for (size_t i = 0; i < units.size(); ++i) {
        out[2 * i + (be ? 1 : 0)] = static_cast<char>(units[i] & 0xFF);
        out[2 * i + (be ? 0 : 1)] = static_cast<char>(units[i] >> 8);
      }
      return out;
    }
    case Kind::Other: break;
  }
  std::string out;
  IconvHandle cd(FConverterName.c_str(), "UTF-8");
  Convert(cd.get(), utf8, out, SkipUtf8Sequence);
  return out;
}

std::string TextEncoding::GetString(std::string_view bytes) const {
  switch (FKind) {
    case Kind::Utf8: return SanitizeUtf8(bytes);
    case Kind::Cp936: return Cp936ToUtf8(bytes);
    case Kind::Utf16LE: return Utf16BytesToUtf8(bytes, false);
    case Kind::Utf16BE: return Utf16BytesToUtf8(bytes, true);
    case Kind::Other: break;
  }
  std::string out;
  IconvHandle cd("UTF-8", FConverterName.c_str());
  Convert(cd.get(), bytes, out, SkipOneByte);
  return out;
}

}  // namespace platform
