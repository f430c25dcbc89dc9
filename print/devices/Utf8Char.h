// Stepping through UTF-8 text one character at a time, for the print code that measures,
// wraps and shortens texts character by character.
#pragma once

#include <algorithm>
#include <string_view>

namespace print_text {

// Byte length of the UTF-8 character that starts at text[i] (1 for stray bytes).
inline size_t CharLen(std::string_view text, size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::min(n, text.size() - i);
}

}  // namespace print_text
