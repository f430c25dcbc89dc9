// Archives whose directory lies: tests of readers that must not trust the sizes it claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

// The archive `zip` with the uncompressed size of the entry `name`, in its local header and in
// the central directory, replaced by `claimed`. `patched` (when given) receives how many
// headers were changed: 2 for an entry that is there.
inline std::string ClaimEntrySize(std::string zip, std::string_view name, uint32_t claimed, int* patched = nullptr) {
  auto put32 = [&](size_t at) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(claimed >> (8 * i));
  };
  auto get16 = [&](size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  int count = 0;
  for (size_t at = 0; at + 46 <= zip.size(); ++at) {
    if (zip.compare(at, 4, "PK\3\4") == 0 && get16(at + 26) == name.size() && zip.compare(at + 30, name.size(), name) == 0) {
      put32(at + 22);
      ++count;
    } else if (zip.compare(at, 4, "PK\1\2") == 0 && get16(at + 28) == name.size() &&
               zip.compare(at + 46, name.size(), name) == 0) {
      put32(at + 24);
      ++count;
    }
  }
  if (patched) *patched = count;
  return zip;
}

}  // namespace testing_support
