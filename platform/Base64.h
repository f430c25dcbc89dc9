// Standard base64 (RFC 4648 alphabet, "=" padding), optionally in MIME lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The base64 text of `size` bytes. With `mimeLines` the text is cut into lines of 76 characters
// separated by CR LF (no break after the last line), as the MIME transfer encoding does.
std::string Base64Encode(const void* data, size_t size, bool mimeLines);
inline std::string Base64Encode(std::string_view bytes, bool mimeLines) {
  return Base64Encode(bytes.data(), bytes.size(), mimeLines);
}

// The bytes of a base64 text. Whitespace and any other character outside the alphabet are
// skipped, decoding stops at the first "=", and a lone trailing character is dropped, so any
// text decodes without an error.
std::string Base64Decode(std::string_view text);
void Base64Decode(std::string_view text, std::vector<uint8_t>& bytes);

}  // namespace platform
