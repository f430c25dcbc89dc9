// GUIDs as the platform lays them out: 16 bytes, the first three fields little-endian on the
// wire, written as text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};

  friend bool operator==(const TGUID&, const TGUID&) = default;
  friend auto operator<=>(const TGUID&, const TGUID&) = default;
};

namespace platform {

// The all-zero GUID.
inline constexpr TGUID kNullGuid{};

// A new random (version 4) GUID from the kernel's random source.
TGUID NewGuid();

// True for the all-zero GUID.
bool IsNullGuid(const TGUID& g) noexcept;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal; without the braces when
// `braces` is false.
std::string GuidToString(const TGUID& g, bool braces = true);

// Reads the text form, with or without braces, either letter case; nullopt when malformed.
std::optional<TGUID> StringToGuid(std::string_view text);

// The 16 bytes of the wire and memory form, and back.
std::array<uint8_t, 16> GuidToBytes(const TGUID& g) noexcept;
TGUID GuidFromBytes(const uint8_t* bytes) noexcept;

}  // namespace platform
