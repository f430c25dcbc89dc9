// Base64 (RFC 4648 alphabet, "=" padding), optionally in MIME lines, and the same coding over
// another alphabet of 64 characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The 64 characters of a base64 alphabet in the order of their values, with the table that
// decodes them. Build one as a constant; the characters must be distinct and not "=".
class Base64Alphabet {
public:
  explicit consteval Base64Alphabet(const char (&chars)[65]) : FChars{}, FValues{} {
    for (auto& v : FValues) v = -1;
    for (int i = 0; i < 64; ++i) {
      FChars[i] = chars[i];
      auto& slot = FValues[static_cast<uint8_t>(chars[i])];
      if (slot >= 0 || chars[i] == '=') throw "base64 alphabet characters must be distinct";
      slot = static_cast<int8_t>(i);
    }
  }
  // The character of a 6-bit value.
  char Char(uint32_t value) const noexcept { return FChars[value & 63]; }
  // The value of a character; -1 for characters outside the alphabet.
  int Value(char ch) const noexcept { return FValues[static_cast<uint8_t>(ch)]; }

private:
  std::array<char, 64> FChars;
  std::array<int8_t, 256> FValues;
};

inline constexpr Base64Alphabet kBase64Standard{
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"};

// The base64 text of `size` bytes. With `mimeLines` the text is cut into lines of 76 characters
// separated by CR LF (no break after the last line), as the MIME transfer encoding does.
std::string Base64Encode(const void* data, size_t size, bool mimeLines,
                         const Base64Alphabet& alphabet = kBase64Standard);
inline std::string Base64Encode(std::string_view bytes, bool mimeLines,
                                const Base64Alphabet& alphabet = kBase64Standard) {
  return Base64Encode(bytes.data(), bytes.size(), mimeLines, alphabet);
}

// The bytes of a base64 text. Whitespace and any other character outside the alphabet are
// skipped, decoding stops at the first "=", and a lone trailing character is dropped, so any
// text decodes without an error.
std::string Base64Decode(std::string_view text, const Base64Alphabet& alphabet = kBase64Standard);
void Base64Decode(std::string_view text, std::vector<uint8_t>& bytes,
                  const Base64Alphabet& alphabet = kBase64Standard);

}  // namespace platform
