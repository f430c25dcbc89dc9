// Conversions run through iconv with one descriptor per direction and thread, reused for
// every call; pure ASCII takes a copy-only fast path and UTF-8 <-> UTF-16 is done by hand.
#include "CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

// Owns one iconv descriptor. Copying is disabled because two owners would close it twice, and the
// destructor skips the -1 that iconv_open returns on failure.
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
  // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so neither
  // range starts a sequence.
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
  // The shift keeps the lead byte's payload bits: n = 3 gives mask 0x0F. E4 BD A0 runs through 4
  // and 0x13D to U+4F60.
  cp = p[0] & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  // The smallest code point for each length rejects overlong forms: E0 80 80 decodes to 0, below
  // 0x800. Surrogates are refused too.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Does not check cp; callers must pass a code point up to U+10FFFF that is no surrogate.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Runs iconv over the whole input. At an unconvertible or invalid input sequence it writes "?"
// and skips `skip(in, left)` bytes of input.
template <typename Skip>
void Convert(iconv_t cd, std::string_view input, std::string& out, Skip skip) {
  // A two-byte CP936 character usually becomes three UTF-8 bytes, hence the factor 3/2. `input`
  // must not view `out`, which is resized here while the input is still to be read.
  out.resize(input.size() * 3 / 2 + 16);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state left by an earlier call
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t used = 0;
  while (inLeft > 0) {
    // Recomputed on each pass, since a resize may move the buffer.
    char* dst = out.data() + used;
    size_t outLeft = out.size() - used;
    size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    used = out.size() - outLeft;
    if (rc != static_cast<size_t>(-1)) break;
    // Output full: iconv has already advanced `in` past what it converted, so the loop resumes
    // there with twice the room.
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

// After a bad CP936 byte, the next one may begin a good character, so no more than one is given
// up.
size_t SkipOneByte(const char*, size_t) { return 1; }

}  // namespace

bool IsAscii(std::string_view text) noexcept {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view text) noexcept {
  char32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

size_t Utf8Length(std::string_view utf8) noexcept {
  size_t count = 0;
  // Counts bytes that are not continuation bytes, which equals the number of code points only when
  // the text is valid UTF-8.
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

void Utf8ToCp936(std::string_view utf8, std::string& out) {
  if (IsAscii(utf8)) {
    out.assign(utf8);
    return;
  }
  // A descriptor carries conversion state and can't be used by two threads at once, so each thread
  // opens its own on its first non-ASCII text.
  thread_local IconvHandle cd("CP936", "UTF-8");
  Convert(cd.get(), utf8, out, SkipUtf8Sequence);
}

void Cp936ToUtf8(std::string_view cp936, std::string& out) {
  if (IsAscii(cp936)) {
    out.assign(cp936);
    return;
  }
  thread_local IconvHandle cd("UTF-8", "CP936");
  Convert(cd.get(), cp936, out, SkipOneByte);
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
  std::u16string out;
  // UTF-16 never needs more units than there are UTF-8 bytes; four bytes make two units.
  out.reserve(utf8.size());
  char32_t cp = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t n = DecodeUtf8(utf8, i, cp);
    if (n == 0) {
      out += u'?';
      ++i;
      continue;
    }
    i += n;
    if (cp >= 0x10000) {
      // Splits the 20 bits above 0x10000 into a surrogate pair: U+1F600 leaves 0xF600, giving D83D
      // and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  // An odd last byte is dropped by the division.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    auto b0 = static_cast<uint8_t>(bytes[2 * i]), b1 = static_cast<uint8_t>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  return Utf16ToUtf8(units);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // Reverses the split in Utf8ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
      // extra ++i consumes the low half; a surrogate without its partner becomes "?".
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace platform
