// The one place that converts text between UTF-8 (inside the program) and the encodings of
// the system's files and messages: Windows code page 936 (GBK) and UTF-16LE.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to code page 936. Characters without a mapping, and bytes that are not UTF-8, become "?".
std::string Utf8ToCp936(std::string_view utf8);

// Code page 936 to UTF-8. Bytes that are no valid GBK sequence become "?".
std::string Cp936ToUtf8(std::string_view cp936);

// The same two conversions into `out`, reusing its memory (hot paths convert field after field
// into one buffer). `out` must not overlap the input.
void Utf8ToCp936(std::string_view utf8, std::string& out);
void Cp936ToUtf8(std::string_view cp936, std::string& out);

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

// The number of characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view utf8) noexcept;

}  // namespace platform
