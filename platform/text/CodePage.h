// The one place that converts text between UTF-8 (inside the program) and the encodings of
// the system's files and messages: Windows code page 936 (GBK) and UTF-16LE, and encodings
// chosen by name (TextEncoding) for the bodies of web requests and answers.
#pragma once

#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace platform {

// UTF-8 to code page 936. Characters without a mapping, and bytes that are not UTF-8, become "?".
std::string Utf8ToCp936(std::string_view utf8);

// Code page 936 to UTF-8. Bytes that are no valid GBK sequence become "?".
std::string Cp936ToUtf8(std::string_view cp936);

// The same two conversions into `out`, reusing its memory (hot paths convert field after field
// into one buffer). `out` must not overlap the input.
void Utf8ToCp936(std::string_view utf8, std::string& out);
void Cp936ToUtf8(std::string_view cp936, std::string& out);
// UTF-8 to code page 936 at `out`, which has room for utf8.size() bytes (the result is never
// longer); returns the bytes written. `out` must not overlap the input.
size_t Utf8ToCp936(std::string_view utf8, char* out);

// Room enough for the UTF-8 of `size` bytes of code page 936 (a byte gives at most three, and the
// conversion stores whole words near the end).
constexpr size_t Cp936Utf8Bound(size_t size) noexcept { return size * 3 + 8; }

// Code page 936 arriving in pieces (an archive entry as it is inflated), converted as
// Cp936ToUtf8 converts the whole: a lead byte that ends a piece waits for its trail byte in the
// next one.
class Cp936PieceConverter {
public:
  // Writes the UTF-8 of `piece` at `out`, which has room for Cp936Utf8Bound(piece.size() + 1)
  // bytes, and returns the place after it. With `last` nothing waits any more: a lead byte
  // without its trail byte becomes "?".
  char* Convert(std::string_view piece, char* out, bool last);

private:
  char FCarry = 0;
  bool FHaveCarry = false;
};

// UTF-8 to UTF-16 code units. Bytes that are not UTF-8 become "?".
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 code units to UTF-8. A lone surrogate becomes "?".
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-16 bytes (little-endian unless `bigEndian`) to UTF-8; an odd last byte is dropped.
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian);

// True when every byte is below 0x80 (the text reads the same in every encoding here).
bool IsAscii(std::string_view text) noexcept;

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text) noexcept;
// The offset of the first byte that starts no valid UTF-8 sequence; npos when there is none.
size_t FirstInvalidUtf8(std::string_view text) noexcept;

// The number of characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view utf8) noexcept;
// The number of UTF-16 units of a UTF-8 text: what the spreadsheet formats count as
// characters (a character beyond U+FFFF counts twice).
size_t Utf16UnitCount(std::string_view utf8) noexcept;

// An encoding name that is not known here.
class EEncodingError : public Exception {
public:
  using Exception::Exception;
};

// A text encoding chosen by name. Copies are cheap.
class TextEncoding {
public:
  // UTF-8.
  TextEncoding() = default;
  static TextEncoding Utf8() { return TextEncoding(); }
  // Code page 936 (what the names "gb2312" and "GBK" stand for on the system's platform).
  static TextEncoding Cp936();
  // The encoding called `name`, ignoring case and surrounding blanks and quotes: "utf-8",
  // "gb2312", "gbk", "cp936", "utf-16" ("unicode"), "utf-16be", and every other name the
  // system's converter knows ("gb18030", "iso-8859-1", "big5", ...). Raises EEncodingError
  // "Unknown encoding: <name>" for any other name, the empty one included.
  static TextEncoding FromName(std::string_view name);

  // The name the encoding was chosen by, in lower case ("utf-8" for the default).
  const std::string& Name() const noexcept { return FName; }
  bool IsUtf8() const noexcept { return FKind == Kind::Utf8; }
  // The bytes of a UTF-8 text; characters without a mapping become "?".
  std::string GetBytes(std::string_view utf8) const;
  // The UTF-8 text of bytes in this encoding; invalid sequences become "?".
  std::string GetString(std::string_view bytes) const;

private:
  enum class Kind { Utf8, Cp936, Utf16LE, Utf16BE, Other };
  TextEncoding(Kind kind, std::string name, std::string converterName)
      : FKind(kind), FName(std::move(name)), FConverterName(std::move(converterName)) {}

  Kind FKind = Kind::Utf8;
  std::string FName = "utf-8";
  std::string FConverterName;  // iconv's name of an Other encoding
};

}  // namespace platform
