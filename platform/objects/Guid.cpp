#include "platform/objects/Guid.h"

#include <cstdio>
#include <stdexcept>
#include <sys/random.h>

namespace platform {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void FillRandom(uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = getrandom(bytes + done, count - done, 0);
    if (n < 0) throw std::runtime_error("getrandom failed");
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TGUID NewGuid() {
  uint8_t raw[16];
  FillRandom(raw, sizeof raw);
  raw[7] = static_cast<uint8_t>((raw[7] & 0x0F) | 0x40);  // version 4 in D3's high nibble
  raw[8] = static_cast<uint8_t>((raw[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return GuidFromBytes(raw);
}

bool IsNullGuid(const TGUID& g) noexcept { return g == kNullGuid; }

std::string GuidToString(const TGUID& g, bool braces) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X%s",
                braces ? "{" : "", g.D1, g.D2, g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4],
                g.D4[5], g.D4[6], g.D4[7], braces ? "}" : "");
  return buf;
}

std::optional<TGUID> StringToGuid(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  uint8_t bytes[16];
  size_t k = 0;
  for (size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[k++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  // The text gives D1..D3 most significant first; the byte form keeps them little-endian.
  TGUID g;
  g.D1 = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  g.D2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.D3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.D4[i] = bytes[8 + i];
  return g;
}

std::array<uint8_t, 16> GuidToBytes(const TGUID& g) noexcept {
  std::array<uint8_t, 16> b{};
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(g.D1 >> (8 * i));
  b[4] = static_cast<uint8_t>(g.D2);
  b[5] = static_cast<uint8_t>(g.D2 >> 8);
  b[6] = static_cast<uint8_t>(g.D3);
  b[7] = static_cast<uint8_t>(g.D3 >> 8);
  for (int i = 0; i < 8; ++i) b[8 + i] = g.D4[i];
  return b;
}

TGUID GuidFromBytes(const uint8_t* b) noexcept {
  TGUID g;
  g.D1 = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  g.D2 = static_cast<uint16_t>(b[4] | b[5] << 8);
  g.D3 = static_cast<uint16_t>(b[6] | b[7] << 8);
  for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
  return g;
}

}  // namespace platform
