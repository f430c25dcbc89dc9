// Letter case of every script, code point by code point (the C library's Unicode case tables,
// without touching the process locale): how the workbooks compare the names of sheets and
// defined names, and so how the names the program gives them must differ.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// One code point of UTF-8 at `i` (advanced past it); a byte that starts no valid sequence is
// returned as 0x110000 + the byte, so it compares only with itself.
char32_t NextCodePoint(std::string_view s, size_t& i) noexcept;

// Appends a code point as UTF-8; a value from NextCodePoint's invalid range (above U+10FFFF)
// gives back the byte it stood for.
void AppendUtf8(std::string& out, char32_t cp);

// The upper-case form of a code point (itself when it has none).
char32_t UpperCodePoint(char32_t cp);

// The text with every letter that has an upper-case form changed to it (bytes that are no
// UTF-8 stay as they are).
std::string UpperText(std::string_view text);

// True when both texts are equal after UpperText; compared code point by code point, without
// making the upper-case texts.
bool SameTextIgnoreCase(std::string_view a, std::string_view b);

}  // namespace platform
