#include "platform/text/Base64.h"

namespace platform {
namespace {

constexpr size_t kMimeLine = 76;

// Appends the decoded bytes of `text` to `out` (a std::string or a byte vector).
template <class Out>
void DecodeInto(std::string_view text, Out& out, const Base64Alphabet& alphabet) {
  out.clear();
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : text) {
    if (ch == '=') break;
    int v = alphabet.Value(ch);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<typename Out::value_type>((acc >> bits) & 0xFF));
    }
  }
}

}  // namespace

std::string Base64Encode(const void* data, size_t size, bool mimeLines,
                         const Base64Alphabet& alphabet) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t chars = (size + 2) / 3 * 4;
  std::string out;
  out.reserve(chars + (mimeLines ? chars / kMimeLine * 2 : 0));
  size_t lineLength = 0;
  auto put = [&](char c) {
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
    put(alphabet.Char(v >> 18));
    put(alphabet.Char(v >> 12));
    put(alphabet.Char(v >> 6));
    put(alphabet.Char(v));
  }
  if (size - i == 1) {
    uint32_t v = uint32_t(p[i]) << 16;
    put(alphabet.Char(v >> 18));
    put(alphabet.Char(v >> 12));
    put('=');
    put('=');
  } else if (size - i == 2) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    put(alphabet.Char(v >> 18));
    put(alphabet.Char(v >> 12));
    put(alphabet.Char(v >> 6));
    put('=');
  }
  return out;
}

std::string Base64Decode(std::string_view text, const Base64Alphabet& alphabet) {
  std::string out;
  DecodeInto(text, out, alphabet);
  return out;
}

void Base64Decode(std::string_view text, std::vector<uint8_t>& bytes,
                  const Base64Alphabet& alphabet) {
  DecodeInto(text, bytes, alphabet);
}

}  // namespace platform
