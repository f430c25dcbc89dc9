/*
 * Converts between bytes and base64 text. Encoding packs three bytes into a 24-bit number and
 * emits four 6-bit characters, while decoding collects 6 bits per character and releases a byte
 * once eight are there. Both directions use the same alphabet, from which the decode table is
 * built at compile time.
 */
#include "Base64.h"

#include <array>

namespace platform {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kMimeLine = 76;

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> t{};
  // -1 marks bytes outside the alphabet, which DecodeInto skips.
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return t;
}
constexpr auto kDecode = MakeDecodeTable();

// Appends the decoded bytes of `text` to `out` (a std::string or a byte vector).
template <class Out>
void DecodeInto(std::string_view text, Out& out) {
  out.clear();
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : text) {
    if (ch == '=') break;
    int v = kDecode[static_cast<uint8_t>(ch)];
    if (v < 0) continue;
    // Old bits fall off the top of acc harmlessly, as only the lowest `bits` are still needed.
    // "TWE=" yields "M" after the second character with 4 bits left over, then "a" after the third
    // with 2 left, which are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<typename Out::value_type>((acc >> bits) & 0xFF));
    }
  }
}

}  // namespace

std::string Base64Encode(const void* data, size_t size, bool mimeLines) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t chars = (size + 2) / 3 * 4;
  std::string out;
  out.reserve(chars + (mimeLines ? chars / kMimeLine * 2 : 0));
  size_t lineLength = 0;
  auto put = [&](char c) {
    // The break is written before the 77th character, not after the 76th, so text ending on a full
    // line gets none: 57 bytes give 76 characters and no CR LF.
    if (mimeLines && lineLength == kMimeLine) {
      out += "\r\n";
      lineLength = 0;
    }
    out.push_back(c);
    ++lineLength;
  };
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  // One leftover byte fills two characters and two "="; two bytes fill three and one "=".
  if (size - i == 1) {
    uint32_t v = uint32_t(p[i]) << 16;
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put('=');
    put('=');
  } else if (size - i == 2) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put('=');
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  std::string out;
  DecodeInto(text, out);
  return out;
}

void Base64Decode(std::string_view text, std::vector<uint8_t>& bytes) { DecodeInto(text, bytes); }

}  // namespace platform
